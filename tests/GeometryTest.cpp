#include <gtest/gtest.h>

#include "Geometry.h"

using namespace core;

TEST(Round, GoesToEvenOnExactHalvesAndNearestOtherwise) {
    struct Case {
        long long num, den;
        int want;
    };
    const Case cases[] = {{315, 10, 32}, {35, 10, 4},   {105, 10, 10}, {25, 10, 2},   {15, 10, 2},
                          {5, 10, 0},    {475, 100, 5}, {24, 10, 2},   {-35, 10, -4}, {-25, 10, -2},
                          {-26, 10, -3}, {0, 20, 0},    {7, -2, -4}};
    for (const Case& c : cases) EXPECT_EQ(Round(c.num, c.den), c.want) << c.num << "/" << c.den;
}

TEST(FrameOfFace, FollowsTheSevenAndEightTenthsRule) {
    struct Case {
        int width;
        QRect want;  // around centre (300, 200)
    };
    const Case cases[] = {{100, QRect(230, 120, 140, 160)},
                          {45, QRect(268, 164, 64, 72)},
                          {5, QRect(296, 196, 8, 8)},
                          {15, QRect(290, 188, 20, 24)},
                          {95, QRect(234, 124, 132, 152)}};
    for (const Case& c : cases) {
        facelib::TFacePosition face;
        face.CenterX = 300;
        face.CenterY = 200;
        face.FaceWidth = c.width;
        EXPECT_EQ(FrameOfFace(face), c.want) << c.width;
        // The centre a dragged frame implies gives the same frame back.
        EXPECT_EQ(CentreOfFrame(c.width, c.want.left(), c.want.top()), QPoint(300, 200));
    }
}

TEST(FrameOfFace, NearTheCornerGoesNegative) {
    facelib::TFacePosition face;
    face.CenterX = 10;
    face.CenterY = 20;
    face.FaceWidth = 100;
    EXPECT_EQ(FrameOfFace(face), QRect(-60, -60, 140, 160));
}

TEST(AdjustmentStep, RoundsTheTwentiethHalfToEven) {
    const std::pair<int, int> cases[] = {{10, 0},  {9, 0},  {30, 2}, {50, 2}, {70, 4},
                                         {100, 5}, {95, 5}, {48, 2}, {11, 1}};
    for (auto [width, step] : cases) EXPECT_EQ(AdjustmentStep(width), step) << width;
}

TEST(FitRatio, FitsIntoTheViewWithTheFourTenthsSlack) {
    EXPECT_DOUBLE_EQ(FitRatio(1000, 800, QSize(705, 476)), 476.4 / 800);
    EXPECT_NEAR(FitRatio(1000, 800, QSize(705, 476)), 0.5955, 1e-12);
    EXPECT_DOUBLE_EQ(FitRatio(320, 240, QSize(705, 476)), 476.4 / 240);  // scaled up
    EXPECT_DOUBLE_EQ(FitRatio(2000, 500, QSize(705, 476)), 705.4 / 2000);
}

TEST(LimitDraggedFrame, KeepsOneFromTheTopLeftThenInsideTheView) {
    const QSize view(705, 476);
    struct Case {
        QPoint at;
        QSize frame;
        QPoint want;
    };
    const Case cases[] = {
        {{-20, -5}, {140, 160}, {1, 1}},      {{0, 0}, {140, 160}, {1, 1}},
        {{600, 400}, {140, 160}, {565, 316}}, {{100, 100}, {140, 160}, {100, 100}},
        {{5, 5}, {800, 500}, {-95, -24}},  // larger than the view: the view's limits win
    };
    for (const Case& c : cases) EXPECT_EQ(LimitDraggedFrame(c.at, c.frame, view), c.want);
}

TEST(DisplaySize, UnscaledWhenItFitsOtherwiseShrunkWithAspectKept) {
    const QSize view(705, 476);
    struct Case {
        QSize picture, want;
    };
    const Case cases[] = {{{596, 476}, {596, 476}},  {{800, 400}, {705, 352}},
                          {{1000, 900}, {528, 476}}, {{300, 600}, {238, 476}},
                          {{476, 476}, {476, 476}},  {{600, 600}, {476, 476}}};
    for (const Case& c : cases)
        EXPECT_EQ(DisplaySize(c.picture, view), c.want) << c.picture.width();
}

TEST(FileNameOfPath, IsTheLastComponent) {
    EXPECT_EQ(FileNameOfPath("/home/öğretmen/Sınıf 5-A/ışıl.jpg"), "ışıl.jpg");
    EXPECT_EQ(FileNameOfPath("a.jpg"), "a.jpg");
    EXPECT_EQ(FileNameOfPath("/x/y/IMG_0001.JPG"), "IMG_0001.JPG");
}
