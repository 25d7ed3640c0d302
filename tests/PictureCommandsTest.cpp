/*
 * Tests the commands that work on pictures already taken in: stepping through rows whose frame
 * leaves the picture, bringing such frames back inside, and turning a picture by quarter turns.
 * The fixture takes in four-coloured pictures with scripted faces, then wipes the cuts and the log
 * so that what a test finds there comes from the command alone. Each command changes the records,
 * and the selected row's picture and frame are then read back from the fake window. The four
 * colours show which way round a picture is and where a thumbnail was cut.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>

#include "FakeWindow.h"
#include "Fixtures.h"
#include "FrameFit.h"
#include "Geometry.h"
#include "Intake.h"
#include "MarkedRows.h"
#include "PictureTurn.h"
#include "ScriptedFaceLibrary.h"

using facelib::TFacePosition;

namespace {

// A JPEG's flat colour, give or take its compression.
bool Near(const QColor& got, const QColor& want) {
    // Each channel may be off by up to 16; the comparison suits flat areas, not the borders
    // between colours.
    return std::abs(got.red() - want.red()) <= 16 && std::abs(got.green() - want.green()) <= 16 &&
           std::abs(got.blue() - want.blue()) <= 16;
}

TFacePosition Face(int x, int y, int width) {
    TFacePosition face;
    face.CenterX = x;
    face.CenterY = y;
    face.FaceWidth = width;
    return face;
}

// Pictures of 705 x 476 quadrants, each taken in with the given face; the
// frame of a face 50 wide is 70 x 80.
class PictureCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_library.Initialize({});
    }
    void TakeIn(const std::vector<TFacePosition>& faces) {
        for (size_t i = 0; i < faces.size(); ++i) {
            // Files are named p0.jpg, p1.jpg and so on by row, and the log texts expected below
            // rely on it.
            const QString path = m_dir.filePath(QString("p%1.jpg").arg(i));
            ASSERT_TRUE(
                fixtures::WriteFile(path, fixtures::MakeJpeg(fixtures::Quadrants(705, 476))));
            // Scripted just before its own picture, because the intake on the next step searches
            // for it.
            m_library.Face(faces[i].CenterX, faces[i].CenterY, faces[i].FaceWidth);
            core::AddPicture(m_pictures, path, 2);
        }
        ASSERT_EQ(m_pictures.FaceRecords().size(), faces.size());
        m_library.copies.clear();
        m_window.log.clear();
    }
    core::TFaceRecord& Record(int i) { return m_pictures.FaceRecords().at(i); }
    // Returns the row numbers in rising order.
    std::vector<int> Marked() {
        std::vector<int> rows;
        for (int i = 0; i < static_cast<int>(m_pictures.FaceRecords().size()); ++i)
            if (core::MarkedRows::IsMarked(Record(i))) rows.push_back(i);
        return rows;
    }

    QTemporaryDir m_dir;
    ScriptedFaceLibrary m_library;
    FakeWindow m_window;
    // Declared last because it is built on the library and the window: members are destroyed in
    // reverse order, so it goes before both.
    core::PictureList m_pictures{m_library, m_window};
};

// Inside; past the left edge; at the left edge and inside; past the
// bottom-right corner; taller than the picture.
const std::vector<TFacePosition> kFiveRows = {Face(300, 200, 50), Face(20, 200, 50),
                                              Face(35, 200, 50), Face(700, 470, 50),
                                              Face(300, 200, 400)};

}  // namespace

TEST(FrameFitRule, MovesAFrameInsideAsADragWouldAndShrinksOneLargerThanThePicture) {
    struct Case {
        TFacePosition face;
        QRect fitted;
    };
    const QSize picture(300, 200);
    // For (290, 190) the corner would be (255, 150), so it is pulled back to 300 - 70 = 230 and
    // 200 - 80 = 120. A frame as tall as the picture has just one place, y = 0, so the limit of 1
    // gives way there.
    const Case cases[] = {
        {Face(100, 100, 50), {65, 60, 70, 80}},    // inside: stays
        {Face(35, 40, 50), {0, 0, 70, 80}},        // touching the corner, inside: stays at 0
        {Face(20, 100, 50), {1, 60, 70, 80}},      // past the left edge: the drag's limit of 1
        {Face(100, 10, 50), {65, 1, 70, 80}},      // past the top
        {Face(290, 190, 50), {230, 120, 70, 80}},  // past the bottom-right corner: flush with it
        {Face(100, 90, 125), {12, 0, 176, 200}},   // exactly as tall as the picture: fits at 0
        {Face(100, 90, 126), {12, 0, 176, 200}},   // one pixel taller: shrunk to fit
        {Face(20, 100, 250), {1, 0, 176, 200}},    // wider and taller: shrunk, then moved in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face.CenterX * 1000 + c.face.CenterY);
        EXPECT_EQ(core::FrameFit::FittedFrame(c.face, picture), c.fitted);
    }
}

TEST_F(PictureCommandsTest, NextAndPreviousGoRoundTheMarkedRows) {
    TakeIn(kFiveRows);
    // With frames of 70 x 80, row 1 starts at 20 - 35 = -15, row 2 exactly at 0, and row 3 ends at
    // 665 + 70 = 735, past 705. Row 4 is 640 high against 476. Touching the edge, as row 2 does,
    // is not leaving it.
    ASSERT_EQ(Marked(), (std::vector<int>{1, 3, 4}));
    core::MarkedRows marked(m_pictures);
    struct Case {
        int selected, next, previous;
    };
    // A selection of -1 means none: next gives the first marked row and previous the last. From
    // the unmarked row 2 the neighbours are 3 and 1, and both ends wrap round.
    const Case cases[] = {{-1, 1, 4}, {0, 1, 4}, {1, 3, 4}, {2, 3, 1}, {3, 4, 1}, {4, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        m_window.selected = c.selected;
        EXPECT_EQ(marked.Next(), c.next);
        EXPECT_EQ(marked.Previous(), c.previous);
    }
    // Selecting shows the row as a user's selection would: its picture and frame.
    m_window.selected = 0;
    marked.SelectNext();
    EXPECT_EQ(m_window.selected, 1);
    EXPECT_EQ(m_window.frame, core::FrameOfFace(kFiveRows[1]));
    marked.SelectPrevious();
    EXPECT_EQ(m_window.selected, 4);
    EXPECT_EQ(m_window.frame, core::FrameOfFace(kFiveRows[4]));
    // A step that finds a row writes nothing to the log.
    EXPECT_TRUE(m_window.log.isEmpty());
}

TEST_F(PictureCommandsTest, WithNoRowMarkedTheSelectionStaysAndTheLogSaysSo) {
    TakeIn({Face(300, 200, 50), Face(35, 200, 50)});
    core::MarkedRows marked(m_pictures);
    m_window.selected = 1;
    marked.SelectNext();
    marked.SelectPrevious();
    EXPECT_EQ(m_window.selected, 1);
    // Two lines, one for each of the two calls.
    EXPECT_EQ(m_window.log, QStringList(2, "Çerçevesi resmin dışına taşan resim yok."));
}

TEST_F(PictureCommandsTest, FitAll_MovesOrShrinksEveryFrameThatLeavesRecutsOnlyThoseAndCounts) {
    TakeIn(kFiveRows);
    const QImage untouched = *Record(0).Thumbnail;
    m_window.selected = 1;
    // Works through all rows whatever is selected; the selected one matters only for the frame
    // shown at the end.
    core::FrameFit(m_pictures).FitAll();

    // Row 1 moves from -15 to 1, and row 3 to (705 - 70, 476 - 80). Row 4 shrinks to the picture's
    // height of 476, keeps its centre at x = 300 and so starts at 300 - 209 = 91.
    const QRect left(1, 160, 70, 80), corner(635, 396, 70, 80), shrunk(91, 0, 418, 476);
    EXPECT_EQ(core::FrameOfFace(Record(1).FacePosition), left);
    EXPECT_EQ(core::FrameOfFace(Record(3).FacePosition), corner);
    EXPECT_EQ(core::FrameOfFace(Record(4).FacePosition), shrunk);
    EXPECT_EQ(Record(1).FacePosition.FaceWidth, 50);
    EXPECT_EQ(Record(4).FacePosition.FaceWidth, 298);
    EXPECT_EQ(core::FrameOfFace(Record(2).FacePosition), core::FrameOfFace(kFiveRows[2]));
    // In row order and without rows 0 and 2, which were inside already and need no new cut.
    EXPECT_EQ(m_library.copies, (std::vector<QRect>{left, corner, shrunk}));
    EXPECT_EQ(*Record(0).Thumbnail, untouched);
    EXPECT_TRUE(Marked().empty());
    // The thumbnails have lost their white band: the left column of one and
    // the top row of the other are the picture's red.
    EXPECT_TRUE(Near(Record(1).Thumbnail->pixelColor(0, 10), fixtures::QuadrantColour(0)));
    EXPECT_TRUE(Near(Record(4).Thumbnail->pixelColor(10, 0), fixtures::QuadrantColour(0)));
    EXPECT_EQ(m_window.frame, left);
    // Row 4 was shrunk and also ended at another height, yet it counts once, as shrunk.
    EXPECT_EQ(m_window.log,
              QStringList{"2 çerçeve resmin içine kaydırıldı; 1 çerçeve resme sığacak kadar "
                          "küçültüldü."});
}

TEST_F(PictureCommandsTest, FitSelected_ChangesOnlyThatRowAndLogsWhatItDid) {
    TakeIn(kFiveRows);
    core::FrameFit fit(m_pictures);
    m_window.selected = 3;
    fit.FitSelected();
    EXPECT_EQ(m_window.frame, QRect(635, 396, 70, 80));
    EXPECT_EQ(Marked(), (std::vector<int>{1, 4}));
    m_window.selected = 4;
    fit.FitSelected();
    EXPECT_EQ(m_window.frame, QRect(91, 0, 418, 476));
    EXPECT_EQ(Marked(), (std::vector<int>{1}));
    m_window.selected = 0;
    fit.FitSelected();
    // Three calls but two cuts: for the row already inside, the command only logs.
    EXPECT_EQ(m_library.copies.size(), 2u);
    EXPECT_EQ(m_window.log,
              (QStringList{"p3.jpg: Çerçeve resmin içine kaydırıldı.",
                           "p4.jpg: Çerçeve resimden büyüktü; resme sığacak kadar küçültüldü.",
                           "p0.jpg: Çerçeve zaten resmin içinde."}));
}

TEST(FaceTurnedWithPicture, FollowsThePictureAndItsNewScale) {
    struct Case {
        int turns;
        QSize turned;
        TFacePosition expected;
    };
    // A face at (50, 20), 10 wide, in a picture of 200 x 100.
    const Case cases[] = {
        {0, {200, 100}, Face(50, 20, 10)},  {1, {100, 200}, Face(80, 50, 10)},
        {2, {200, 100}, Face(150, 80, 10)}, {-1, {100, 200}, Face(20, 150, 10)},
        {3, {100, 200}, Face(20, 150, 10)}, {1, {50, 100}, Face(40, 25, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turns);
        // For one turn to the right, the new x is the old height less y, 100 - 20 = 80, and the
        // new y is the old x, 50. Three turns right equal one left. When the turned picture is 50
        // x 100 instead of 100 x 200, position and width halve to (40, 25) and 5.
        const TFacePosition face =
            core::FaceTurnedWithPicture(Face(50, 20, 10), QSize(200, 100), c.turns, c.turned);
        EXPECT_EQ(face.CenterX, c.expected.CenterX);
        EXPECT_EQ(face.CenterY, c.expected.CenterY);
        EXPECT_EQ(face.FaceWidth, c.expected.FaceWidth);
    }
}

TEST_F(PictureCommandsTest, Turn_ReadsTheFileAgainTurnedSearchesAndRecutsLeavingTheFileAlone) {
    TakeIn({Face(300, 200, 50)});
    const QString path = Record(0).SourcePath;
    const QByteArray before = fixtures::ReadFile(path);
    m_window.selected = 0;
    core::PictureTurn turn(m_pictures);

    // This face answers the search made after the turn, so its position is in the turned picture's
    // coordinates.
    m_library.Face(160, 300, 60);
    turn.TurnSelected(+1);
    const QImage right = Record(0).ScaledBitmap->Image();
    EXPECT_EQ(right.height(), 476);
    // Turned, the file is 476 x 705; shrunk to a height of 476 it is about 321 wide.
    EXPECT_LT(right.width(), 476);
    // Turned right, the picture's bottom-left (blue) comes to the top left.
    EXPECT_TRUE(Near(right.pixelColor(10, 10), fixtures::QuadrantColour(2)));
    EXPECT_TRUE(Near(m_window.picture.pixelColor(10, 10), fixtures::QuadrantColour(2)));
    EXPECT_EQ(Record(0).FacePosition.CenterX, 160);
    EXPECT_EQ(Record(0).QuarterTurns, 1);
    EXPECT_EQ(m_library.copies, std::vector<QRect>{core::FrameOfFace(Face(160, 300, 60))});
    EXPECT_EQ(m_window.frame, core::FrameOfFace(Face(160, 300, 60)));
    EXPECT_TRUE(m_window.frameVisible);

    // No face this time: the row stays and its frame turns with the picture.
    const TFacePosition expected =
        core::FaceTurnedWithPicture(Record(0).FacePosition, right.size(), -1, QSize(705, 476));
    // No face was scripted for this turn, so the search comes back empty. The expected position
    // had to be worked out beforehand, as the turn overwrites the record.
    turn.TurnSelected(-1);
    EXPECT_EQ(m_window.rows.size(), 1);
    EXPECT_EQ(Record(0).QuarterTurns, 0);
    // The full size returns because the picture is read from the file again; turning the 476-high
    // version back would have stayed smaller.
    EXPECT_EQ(Record(0).ScaledBitmap->size(), QSize(705, 476));
    EXPECT_TRUE(
        Near(Record(0).ScaledBitmap->Image().pixelColor(10, 10), fixtures::QuadrantColour(0)));
    EXPECT_EQ(Record(0).FacePosition.CenterX, expected.CenterX);
    EXPECT_EQ(Record(0).FacePosition.CenterY, expected.CenterY);
    EXPECT_EQ(m_window.frame, core::FrameOfFace(expected));
    EXPECT_EQ(m_window.log, (QStringList{"p0.jpg sağa döndürüldü.",
                                         "p0.jpg sola döndürüldü: Yüz Bulunamadı; çerçeve "
                                         "resimle birlikte döndü."}));
    EXPECT_EQ(fixtures::ReadFile(path), before);
    EXPECT_TRUE(m_window.messages.isEmpty());
}

TEST_F(PictureCommandsTest, Turn_AFileGoneSinceLeavesTheRowAsItWas) {
    TakeIn({Face(300, 200, 50)});
    m_window.selected = 0;
    // Taken after the intake, so a turn that fails halfway and keeps an image would raise the
    // count.
    const int images = m_library.LiveImageCount();
    const QImage thumbnail = *Record(0).Thumbnail;
    // The turn loads from the source path again, so without the file it has to fail before it
    // changes anything in the record.
    ASSERT_TRUE(QFile::remove(Record(0).SourcePath));
    core::PictureTurn(m_pictures).TurnSelected(+1);
    EXPECT_EQ(m_window.messages, QStringList{"Hata|Dosya Yüklenirken Hata Oluştu\np0.jpg"});
    EXPECT_EQ(Record(0).QuarterTurns, 0);
    EXPECT_EQ(Record(0).ScaledBitmap->size(), QSize(705, 476));
    EXPECT_EQ(Record(0).FacePosition.CenterX, 300);
    EXPECT_EQ(*Record(0).Thumbnail, thumbnail);
    EXPECT_EQ(m_library.LiveImageCount(), images);
    EXPECT_TRUE(m_window.log.isEmpty());
}
