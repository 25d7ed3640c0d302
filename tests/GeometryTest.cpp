/*
 * The arithmetic of the frame around a face is checked here, along with scaling a picture to a
 * view and taking a file name from a path. A frame follows from a face's centre and width, and the
 * rounding tested first shows in the expected frame sizes and adjustment steps, so a change to
 * that rule shifts them too. The limits on a dragged frame return in the fitting of a face inside
 * a picture, which shrinks the face if it must and then places it as a drag would. The tests share
 * no state.
 */
#include <gtest/gtest.h>

#include "Geometry.h"

using namespace core;

TEST(Round, GoesToEvenOnExactHalvesAndNearestOtherwise) {
    struct Case {
        long long num, den;
        int want;
    };
    // 315/10 is 31.5 and goes up to 32, but 105/10 is 10.5 and goes down to 10, where rounding
    // halves up would give 11. A negative denominator counts too: 7/-2 is -3.5, whose even
    // neighbour is -4.
    const Case cases[] = {{315, 10, 32}, {35, 10, 4},   {105, 10, 10}, {25, 10, 2},   {15, 10, 2},
                          {5, 10, 0},    {475, 100, 5}, {24, 10, 2},   {-35, 10, -4}, {-25, 10, -2},
                          {-26, 10, -3}, {0, 20, 0},    {7, -2, -4}};
    for (const Case& c : cases) EXPECT_EQ(Round(c.num, c.den), c.want) << c.num << "/" << c.den;
}

// Half the frame's width is 0.7 of the face's and half its height 0.8, each rounded before it is
// doubled, so both sides are even. Width 45 gives 31.5, rounded to 32, and 36: a frame of 64 x 72.
// Rounding 1.4 x 45 in one go would give 63.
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

// 10 - 70 and 20 - 80 both give -60: the frame is not clipped here, and keeping it inside a
// picture is left to FaceFittedInside.
TEST(FrameOfFace, NearTheCornerGoesNegative) {
    facelib::TFacePosition face;
    face.CenterX = 10;
    face.CenterY = 20;
    face.FaceWidth = 100;
    EXPECT_EQ(FrameOfFace(face), QRect(-60, -60, 140, 160));
}

// 30/20 is 1.5 and 50/20 is 2.5, and both give 2. Widths 9 and 10 give 0, so a caller cannot count
// on a step that moves anything.
TEST(AdjustmentStep, RoundsTheTwentiethHalfToEven) {
    const std::pair<int, int> cases[] = {{10, 0},  {9, 0},  {30, 2}, {50, 2}, {70, 4},
                                         {100, 5}, {95, 5}, {48, 2}, {11, 1}};
    for (auto [width, step] : cases) EXPECT_EQ(AdjustmentStep(width), step) << width;
}

// The smaller ratio decides: for 1000 x 800, 705.4/1000 is 0.7054 and 476.4/800 is 0.5955, so the
// height does. Unlike DisplaySize, this enlarges small pictures.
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
    // The far limit is the view less the frame: 705 - 140 holds 600 back to 565. For the 800 x 500
    // frame it is -95 and -24, and being applied last it overrides the 1.
    const Case cases[] = {
        {{-20, -5}, {140, 160}, {1, 1}},      {{0, 0}, {140, 160}, {1, 1}},
        {{600, 400}, {140, 160}, {565, 316}}, {{100, 100}, {140, 160}, {100, 100}},
        {{5, 5}, {800, 500}, {-95, -24}},  // larger than the view: the view's limits win
    };
    for (const Case& c : cases) EXPECT_EQ(LimitDraggedFrame(c.at, c.frame, view), c.want);
}

namespace {

facelib::TFacePosition FaceAt(int x, int y, int width) {
    facelib::TFacePosition face;
    face.CenterX = x;
    face.CenterY = y;
    face.FaceWidth = width;
    return face;
}

}  // namespace

TEST(FaceFittedInside, MovesAFrameThatFitsAndShrinksOneThatDoesNotAroundItsCentre) {
    struct Case {
        const char* what;
        facelib::TFacePosition face;
        QSize picture;
        QRect want;
    };
    // Width 125 gives halves of 88 and 100, just the picture's height of 200; 126 gives 100.8,
    // rounded to 101, so 202 is too tall. The top is then 0, not 1, because the far limit, 200 -
    // 200, wins. In the 1 x 1 picture even width 1 needs 2 x 2, so the face comes back unchanged.
    const Case cases[] = {
        {"inside: stays", FaceAt(100, 100, 50), {300, 200}, {65, 60, 70, 80}},
        {"past the left edge: moved as a drag", FaceAt(20, 100, 50), {300, 200}, {1, 60, 70, 80}},
        {"exactly as tall: stays", FaceAt(150, 100, 125), {300, 200}, {62, 0, 176, 200}},
        {"one step taller: shrunk to the one above",
         FaceAt(150, 100, 126),
         {300, 200},
         {62, 0, 176, 200}},
        {"far taller, centred", FaceAt(150, 100, 400), {300, 200}, {62, 0, 176, 200}},
        {"taller and near the left edge", FaceAt(20, 100, 200), {300, 200}, {1, 0, 176, 200}},
        {"wider only: 72 wide gives 100 x 116",
         FaceAt(50, 200, 100),
         {100, 400},
         {0, 142, 100, 116}},
        {"the smallest frame", FaceAt(5, 5, 10), {2, 2}, {0, 0, 2, 2}},
        {"no frame fits: stays", FaceAt(0, 0, 10), {1, 1}, {-7, -8, 14, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const facelib::TFacePosition fitted = FaceFittedInside(c.face, c.picture);
        EXPECT_EQ(FrameOfFace(fitted), c.want);
        EXPECT_EQ(fitted.Angle, c.face.Angle);
    }
}

// Pictures start at 2 x 2 because that is the frame of width 1, so some frame fits in each of
// them.
TEST(FaceFittedInside, EveryFrameEndsInsideAsLargeAsCanBe) {
    // Pictures of every shape a close-up may have, faces of every size and place.
    for (int w = 2; w <= 120; w += 7)
        for (int h = 2; h <= 120; h += 11)
            for (int width : {1, 9, 40, 77, 150, 400})
                for (QPoint centre : {QPoint(0, 0), QPoint(w / 2, h / 2), QPoint(w + 30, h - 3)}) {
                    const QSize picture(w, h);
                    const facelib::TFacePosition face = FaceAt(centre.x(), centre.y(), width);
                    const facelib::TFacePosition fitted = FaceFittedInside(face, picture);
                    SCOPED_TRACE(QString("%1x%2 face %3 at %4,%5")
                                     .arg(w)
                                     .arg(h)
                                     .arg(width)
                                     .arg(centre.x())
                                     .arg(centre.y())
                                     .toStdString());
                    ASSERT_FALSE(FrameLeavesPicture(fitted, picture));
                    ASSERT_LE(fitted.FaceWidth, width);
                    const QSize frame = FrameOfFace(fitted).size();
                    // A frame's sides never get smaller as the width grows, so one width up being
                    // too large rules out the larger ones as well.
                    if (fitted.FaceWidth < width) {
                        // The next width up would not fit.
                        const QSize larger = FrameOfFace(FaceAt(0, 0, fitted.FaceWidth + 1)).size();
                        ASSERT_TRUE(larger.width() > w || larger.height() > h);
                    }
                    // Where the face's own frame fitted, only its place changed.
                    if (FrameOfFace(face).width() <= w && FrameOfFace(face).height() <= h) {
                        ASSERT_EQ(frame, FrameOfFace(face).size());
                    }
                }
}

// A scaled side is cut down, not rounded: 1000 x 900 shrinks to 476 high and 528.9 wide, which
// becomes 528.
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
