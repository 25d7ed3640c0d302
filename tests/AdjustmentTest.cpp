/*
 * Runs the frame commands on a list holding one picture, with a scripted face library and a fake
 * window in place of the real ones. TakeIn sets up the picture and its face; the tests then call
 * shrink, grow or move and compare the face record, the window's frame and the rectangles cut for
 * the thumbnail.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "FakeWindow.h"
#include "Fixtures.h"
#include "FrameAdjustment.h"
#include "Geometry.h"
#include "Intake.h"
#include "ScriptedFaceLibrary.h"

namespace {

class AdjustmentTest : public ::testing::Test {
protected:
    // One picture taken in with a face of the given width at (300, 200).
    void TakeIn(int faceWidth) {
        // A failed ASSERT here leaves TakeIn only; the test that called it goes on.
        const QString path = m_dir.filePath("a.jpg");
        ASSERT_TRUE(fixtures::WriteFile(path, fixtures::MakeJpeg(fixtures::Quadrants(705, 476))));
        m_library.Initialize({});
        m_library.Face(300, 200, faceWidth);
        core::AddPicture(m_pictures, path, 1);
        // Forgets the cuts made during intake, so a test sees just those its own commands cause.
        m_library.copies.clear();
    }
    facelib::TFacePosition& Face() { return m_pictures.FaceRecords().at(0).FacePosition; }

    QTemporaryDir m_dir;
    ScriptedFaceLibrary m_library;
    FakeWindow m_window;
    // Built from the library and the window, so it must be declared after both.
    core::PictureList m_pictures{m_library, m_window};
};

}  // namespace

TEST_F(AdjustmentTest, ShrinkAndGrowStepByARoundedTwentieth) {
    struct Case {
        int width, shrunk, grown;
    };
    // Halves round to the even step: a twentieth of 50 is 2.5 and gives 2, of 70 is 3.5 and gives
    // 4. At 10 the step is 0, so the width stays.
    const Case cases[] = {{10, 10, 10}, {8, 8, 8},      {30, 28, 32},   {50, 48, 52},
                          {70, 66, 74}, {100, 95, 105}, {600, 570, 630}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TakeIn(c.width);
        core::ShrinkFrame(m_pictures);
        EXPECT_EQ(Face().FaceWidth, c.shrunk);
        // Growing must start from the case's width, not from the shrunk one.
        Face().FaceWidth = c.width;
        core::GrowFrame(m_pictures);
        EXPECT_EQ(Face().FaceWidth, c.grown);
        m_pictures.Clear();
        m_window = FakeWindow();
    }
}

TEST_F(AdjustmentTest, ShrinkAndGrowNeedNotBeInverse) {
    TakeIn(100);
    core::ShrinkFrame(m_pictures);
    EXPECT_EQ(Face().FaceWidth, 95);
    core::GrowFrame(m_pictures);
    // A twentieth of 95 is 4.75, rounded to 5, which leads back to 100.
    EXPECT_EQ(Face().FaceWidth, 100);
    Face().FaceWidth = 50;
    core::ShrinkFrame(m_pictures);
    EXPECT_EQ(Face().FaceWidth, 48);
    core::GrowFrame(m_pictures);
    EXPECT_EQ(Face().FaceWidth, 50);
}

TEST_F(AdjustmentTest, Shrink_PlacesTheFrameAroundTheSameCentreAndRecutsOnce) {
    TakeIn(100);
    const QImage before = *m_pictures.FaceRecords()[0].Thumbnail;
    m_window.journal.clear();
    core::ShrinkFrame(m_pictures);
    // The frame is 132 x 152 around (300, 200): 300 - 66 = 234 and 200 - 76 = 124.
    EXPECT_EQ(m_window.frame, QRect(234, 124, 132, 152));
    EXPECT_EQ(m_library.copies, std::vector<QRect>{QRect(234, 124, 132, 152)});
    EXPECT_NE(*m_pictures.FaceRecords()[0].Thumbnail, before);
    EXPECT_FALSE(m_pictures.FrameDragging());
    EXPECT_EQ(m_window.journal.count("repaint list"), 1);
    EXPECT_EQ(Face().CenterX, 300);
    EXPECT_EQ(Face().CenterY, 200);
}

TEST_F(AdjustmentTest, GrowIsNotLimitedByThePicture) {
    TakeIn(600);
    for (int i = 0; i < 5; ++i) core::GrowFrame(m_pictures);
    // The picture is 705 wide, so the frame now reaches past it, while the thumbnail keeps its
    // fixed size.
    EXPECT_GT(m_window.frame.width(), 705);
    EXPECT_LT(m_window.frame.left(), 0);
    EXPECT_EQ(m_library.copies.back(), m_window.frame);
    EXPECT_EQ(m_pictures.FaceRecords()[0].Thumbnail->size(), QSize(105, 120));
}

TEST_F(AdjustmentTest, Move_CentreFollowsSoReselectingShowsTheFrameWhereItWasLeft) {
    TakeIn(45);  // odd tenths: half width 32, half height 36
    m_pictures.SetFrameDragging(true);
    m_window.frame.moveTo(17, 9);
    core::MoveFrame(m_pictures, 17, 9);
    m_pictures.SetFrameDragging(false);
    EXPECT_EQ(Face().CenterX, 17 + 32);
    EXPECT_EQ(Face().CenterY, 9 + 36);
    EXPECT_EQ(m_library.copies, std::vector<QRect>{QRect(17, 9, 64, 72)});

    // A different frame is put in first, so the refresh has to work the place out from the record.
    m_window.frame = QRect(8, 8, 109, 124);
    m_pictures.RefreshSelection();
    EXPECT_EQ(m_window.frame, QRect(17, 9, 64, 72));
}

TEST_F(AdjustmentTest, NothingSelected_CommandsChangeNothing) {
    TakeIn(100);
    // The record is still there, so a command that ignored the missing selection would show.
    m_window.selected = -1;
    core::ShrinkFrame(m_pictures);
    core::GrowFrame(m_pictures);
    core::MoveFrame(m_pictures, 5, 5);
    EXPECT_EQ(Face().FaceWidth, 100);
    EXPECT_EQ(Face().CenterX, 300);
    EXPECT_TRUE(m_library.copies.empty());
}
