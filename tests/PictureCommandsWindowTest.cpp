/*
 * Drives the picture commands through a real main window: going between rows whose frame leaves
 * the picture, fitting one or all such frames, and turning a picture left or right. The fixture's
 * tests take in five pictures with preset faces, trigger the commands by name or key, then compare
 * the list, the drawn frame, the thumbnails and the last log line. Rows must be taken in first,
 * since the commands are disabled while the list is empty. The last test builds its own window on
 * the OpenCV library, so its faces are found in the pixels of a photo.
 */
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>

#include "CropFrame.h"
#include "FaceList.h"
#include "Geometry.h"
#include "OpenCvFaceLibrary.h"
#include "ReadImage.h"
#include "ThumbnailDelegate.h"
#include "WindowTest.h"

namespace {

const char* const kCommands[] = {"PreviousMarkedRow", "NextMarkedRow", "FitFrame",
                                 "FitAllFrames",      "TurnLeft",      "TurnRight"};

// Five quadrant pictures whose faces (50 wide: a 70 x 80 frame) stand inside,
// past the left edge, at the left edge, past the bottom-right corner, and too
// tall for the picture: rows 1, 3 and 4 carry the corner sign.
class PictureCommandsWindowTest : public WindowTest {
protected:
    // The faces are given in the same order as the paths, so centre i belongs to row i. A failed
    // ASSERT here leaves only this helper, and the calling test runs on.
    void TakeInFiveRows() {
        const QPoint centres[] = {{300, 200}, {20, 200}, {35, 200}, {700, 470}, {300, 200}};
        QStringList paths;
        for (int i = 0; i < 5; ++i) {
            // With a 70 x 80 frame, centre x 20 puts the left side at 20 - 35 = -15, while 35 puts
            // it at exactly 0, which still counts as inside. Width 400 scales the frame to 560 x
            // 640.
            m_library.Face(centres[i].x(), centres[i].y(), i == 4 ? 400 : 50);
            paths << Picture(QString("p%1.jpg").arg(i));
        }
        // The answer to the file dialog has to be queued before the command that asks for it.
        m_dialogs.choices << paths;
        Trigger("EnrollPictures1");
        ASSERT_EQ(m_form.lbFaceList()->count(), 5);
    }
    // Whether row i shows the corner sign, as drawn on the screen.
    bool ShowsSign(int i) {
        QListWidget* list = m_form.lbFaceList();
        // The grab below holds only what the viewport shows, so the row must be scrolled into
        // sight, and the wait lets pending events run before it.
        list->scrollToItem(list->item(i));
        QTest::qWait(20);
        // Without an alpha channel each pixel is opaque, so the exact colour comparison below
        // works.
        const QImage shot =
            list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB888);
        const QPoint corner = list->visualItemRect(list->item(i)).topLeft() + QPoint(16 + 104, 8);
        return shot.pixelColor(corner + QPoint(-2, 2)) ==
               QColor(ui::ThumbnailDelegate::kSignColour);
    }
    std::vector<int> RowsWithSign() {
        std::vector<int> rows;
        for (int i = 0; i < m_form.lbFaceList()->count(); ++i)
            if (ShowsSign(i)) rows.push_back(i);
        return rows;
    }
    void SelectAsUser(int row) {
        QListWidget* list = m_form.lbFaceList();
        // The click goes to viewport coordinates, so a row out of sight would be missed.
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
        ASSERT_EQ(list->currentRow(), row);
    }
    QString LastLog() {
        // Skipping empty parts keeps a trailing line break from counting as the last entry. At
        // least one line must have been logged.
        return m_form.LogMemo()->toPlainText().split('\n', Qt::SkipEmptyParts).last();
    }
};

}  // namespace

TEST_F(PictureCommandsWindowTest, EachCommandIsOnTheMenuAndToolbarWithAHint_EnabledOnlyWithRows) {
    QMenu* menu = m_form.menuBar()->findChild<QMenu*>("Picture1");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "Resim");
    auto* bar = m_form.findChild<QToolBar*>("ToolBar1");
    for (const char* name : kCommands) {
        SCOPED_TRACE(name);
        QAction* action = m_form.Action(name);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(menu->actions().contains(action));
        // A toolbar returns a null widget for an action that was not added to it.
        EXPECT_NE(bar->widgetForAction(action), nullptr);
        EXPECT_FALSE(action->toolTip().isEmpty());
        EXPECT_FALSE(action->shortcut().isEmpty());
        EXPECT_FALSE(action->icon().isNull());
        EXPECT_FALSE(action->isEnabled());
    }
    TakeInFiveRows();
    for (const char* name : kCommands) EXPECT_TRUE(m_form.Action(name)->isEnabled()) << name;
    Trigger("ClearDatabase1");
    for (const char* name : kCommands) EXPECT_FALSE(m_form.Action(name)->isEnabled()) << name;
}

TEST_F(PictureCommandsWindowTest, F3AndShiftF3_GoRoundTheRowsWithTheCornerSign) {
    TakeInFiveRows();
    ASSERT_EQ(RowsWithSign(), (std::vector<int>{1, 3, 4}));
    m_form.activateWindow();
    // Key shortcuts reach their actions only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_form));
    SelectAsUser(0);
    QListWidget* list = m_form.lbFaceList();
    // From row 0 the search passes over row 2, which has no sign, and after row 4 it wraps round
    // to row 1.
    const int expected[] = {1, 3, 4, 1};
    for (int row : expected) {
        QTest::keyClick(&m_form, Qt::Key_F3);
        ASSERT_EQ(list->currentRow(), row);
        // Shown as a user's selection: its picture, its frame, the row in sight.
        const auto& record = m_form.Pictures().FaceRecords()[row];
        EXPECT_EQ(m_form.PaintBox1()->Bounds(), core::FrameOfFace(record.FacePosition));
        EXPECT_TRUE(list->viewport()->rect().intersects(list->visualItemRect(list->item(row))));
    }
    // The loop ended on row 1, so going backwards wraps to row 4.
    QTest::keyClick(&m_form, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(list->currentRow(), 4);
    Trigger("PreviousMarkedRow");
    EXPECT_EQ(list->currentRow(), 3);
    Trigger("NextMarkedRow");
    EXPECT_EQ(list->currentRow(), 4);
}

TEST_F(PictureCommandsWindowTest, FitFrame_MovesTheSelectedFrameInsideAndItsSignGoes) {
    TakeInFiveRows();
    SelectAsUser(1);
    // A copy, because the record's thumbnail changes with the command.
    const QImage before = *m_form.Pictures().FaceRecords()[1].Thumbnail;
    Trigger("FitFrame");
    // The frame keeps its size and its top, 200 - 40 = 160; only the left side moves, from -15 to
    // 1.
    EXPECT_EQ(m_form.PaintBox1()->Bounds(), QRect(1, 160, 70, 80));
    const QImage& after = *m_form.Pictures().FaceRecords()[1].Thumbnail;
    // The white band on the left is gone.
    EXPECT_EQ(before.pixelColor(2, 10), QColor(Qt::white));
    EXPECT_NE(after.pixelColor(2, 10), QColor(Qt::white));
    EXPECT_EQ(RowsWithSign(), (std::vector<int>{3, 4}));
    EXPECT_EQ(LastLog(), "p1.jpg: Çerçeve resmin içine kaydırıldı.");
    // A frame too large to fit is shrunk to the largest that fits, and loses its sign.
    SelectAsUser(4);
    Trigger("FitFrame");
    // The frame reached from 200 - 320 = -120 down to 520. The shrunk one keeps its centre at x
    // 300, as 91 + 418 / 2, and fills the height from 0 to 476.
    EXPECT_EQ(m_form.PaintBox1()->Bounds(), QRect(91, 0, 418, 476));
    EXPECT_EQ(RowsWithSign(), std::vector<int>{3});
    EXPECT_EQ(LastLog(), "p4.jpg: Çerçeve resimden büyüktü; resme sığacak kadar küçültüldü.");
}

TEST_F(PictureCommandsWindowTest, FitAllFrames_EverySignGoes) {
    TakeInFiveRows();
    SelectAsUser(3);
    const QImage inside = *m_form.Pictures().FaceRecords()[0].Thumbnail;
    Trigger("FitAllFrames");
    EXPECT_TRUE(RowsWithSign().empty());
    // The selected row's frame moves up and left from (665, 430), and its bottom, 396 + 80, meets
    // the same 476 as the shrunk frame's.
    EXPECT_EQ(m_form.PaintBox1()->Bounds(), QRect(635, 396, 70, 80));
    // A frame already inside is left as it was, down to the thumbnail's pixels.
    EXPECT_EQ(*m_form.Pictures().FaceRecords()[0].Thumbnail, inside);
    // Rows 1 and 3 were moved and row 4 shrunk; rows 0 and 2 had no sign and are not counted.
    EXPECT_EQ(LastLog(),
              "2 çerçeve resmin içine kaydırıldı; 1 çerçeve resme sığacak kadar küçültüldü.");
}

// A portrait stored on its side without EXIF, turned away and back by the
// commands the user would choose, comes out as the same portrait stored
// upright: its face found upright, its frame and thumbnail those of the
// upright file.
TEST(PictureTurnWindow, ASidewaysPhotoTurnedBackFindsTheFaceUpright) {
    const QImage portrait = fixtures::ReadImage(fixtures::PhotosDir() + "/fr_obama.jpg");
    if (portrait.isNull()) GTEST_SKIP() << "no shared portrait fr_obama.jpg";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString previous = QDir::currentPath();
    facelib::OpenCvFaceLibrary library;
    FakeDialogs dialogs;
    ui::TMainForm form(library, dialogs);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    struct Case {
        const char* file;
        int storedTurn;  // degrees clockwise the pixels were stored turned
        const char* command;
        const char* away;
    };
    // A positive rotation is clockwise in Qt, so pixels stored at 90 are set upright by a left
    // turn.
    const Case cases[] = {{"yan-sag.jpg", 90, "TurnLeft", "TurnRight"},
                          {"yan-sol.jpg", -90, "TurnRight", "TurnLeft"}};
    QStringList paths{dir.filePath("dik.jpg")};
    ASSERT_TRUE(fixtures::WriteFile(paths[0], fixtures::MakeJpeg(portrait)));
    for (const Case& c : cases) {
        paths << dir.filePath(c.file);
        ASSERT_TRUE(fixtures::WriteFile(paths.last(), fixtures::MakeJpeg(portrait.transformed(
                                                          QTransform().rotate(c.storedTurn)))));
    }
    dialogs.choices << paths;
    form.Action("EnrollPictures1")->trigger();
    // Puts back the directory saved above, whatever taking the files in did to it.
    QDir::setCurrent(previous);
    const auto& records = form.Pictures().FaceRecords();
    ASSERT_EQ(records.size(), 3u) << form.LogMemo()->toPlainText().toStdString();
    // A reference into the record list, so no row may be added or removed while it is used.
    const core::TFaceRecord& upright = records[0];

    for (int i = 1; i <= 2; ++i) {
        // Record 0 is the upright file, so record i belongs to case i - 1.
        const Case& c = cases[i - 1];
        SCOPED_TRACE(c.file);
        // Read before any turn, to show at the end that turning leaves the file on disk unchanged.
        const QByteArray stored = fixtures::ReadFile(paths[i]);
        // Its face lay on its side, so it came in turned back already.
        EXPECT_LT(fixtures::MeanDifference(*records[i].Thumbnail, *upright.Thumbnail), 12);
        // Turned away by one command, then back by the other.
        form.lbFaceList()->setCurrentRow(i);
        form.Action(c.away)->trigger();
        // The gap between 12 and 20 separates the small differences of JPEG coding and face
        // detection from a picture that really is turned.
        EXPECT_GT(fixtures::MeanDifference(*records[i].Thumbnail, *upright.Thumbnail), 20);
        form.Action(c.command)->trigger();
        const core::TFaceRecord& turned = records[i];
        EXPECT_EQ(turned.ScaledBitmap->size(), upright.ScaledBitmap->size());
        // Detection on separately encoded pixels need not agree exactly, so a tenth of the face
        // width is allowed: 8 pixels for a face 80 wide.
        const int tolerance = upright.FacePosition.FaceWidth / 10;
        EXPECT_NEAR(turned.FacePosition.CenterX, upright.FacePosition.CenterX, tolerance);
        EXPECT_NEAR(turned.FacePosition.CenterY, upright.FacePosition.CenterY, tolerance);
        EXPECT_NEAR(turned.FacePosition.FaceWidth, upright.FacePosition.FaceWidth, tolerance);
        EXPECT_LT(fixtures::MeanDifference(*turned.Thumbnail, *upright.Thumbnail), 12);
        EXPECT_EQ(form.PaintBox1()->Bounds(), core::FrameOfFace(turned.FacePosition));
        EXPECT_EQ(fixtures::ReadFile(paths[i]), stored);
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
}
