/*
 * Tests the whole main window from start-up to closing, the system dialogs behind it, and the
 * separate probe program that must give the same results. The window tests queue faces, dialog
 * choices and exit answers, trigger a command, and read back the log, the list, the frame's
 * geometry and pixels grabbed from the screen. What must happen in the middle of a batch is hooked
 * to the log's textChanged signal, because the batch runs inside the trigger and returns when it
 * is over. Taking in pictures also changes the process's current directory, so tests that build
 * their own window put it back. The probe tests run a built program and skip themselves when it,
 * or a picture they need, is absent.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSessionManager>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QTreeView>
#include <clocale>
#include <string>

#include "CropFrame.h"
#include "FaceList.h"
#include "FakeDialogs.h"
#include "Fixtures.h"
#include "MainForm.h"
#include "OpenCvFaceLibrary.h"
#include "PictureView.h"
#include "ReadImage.h"
#include "ScriptedFaceLibrary.h"
#include "Systems.h"
#include "ThumbnailDelegate.h"
#include "WindowTest.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Empty lines are dropped, so a line break at the end of the log does not add an entry.
QStringList LogLines(ui::TMainForm& form) {
    return form.LogMemo()->toPlainText().split('\n', Qt::SkipEmptyParts);
}

// Adds a list of the enabled commands and a way to fill the list for the keyboard search tests.
class MainWindowTest : public WindowTest {
protected:
    QStringList EnabledActions() {
        QStringList names;
        // Actions without an object name are passed over, as Qt makes some of its own, such as
        // those of the menus.
        for (QAction* a : m_form.findChildren<QAction*>())
            if (!a->objectName().isEmpty() && a->isEnabled()) names << a->objectName();
        // Sorted so that the result can be compared with a fixed list, whatever order the actions
        // were created in.
        names.sort();
        return names;
    }
    // Takes in one picture per name, faces 10 pixels apart, and gives the
    // list the keyboard focus.
    QListWidget* EnrollForSearch(const QStringList& names) {
        QStringList paths;
        for (int i = 0; i < names.size(); ++i) {
            // A face 60 wide has a frame 84 wide, so row i has its frame's left edge at 100 + 10 *
            // i - 42: 58, 68, 78 and so on. The frame's position therefore tells which row is
            // shown.
            m_library.Face(100 + 10 * i, 100, 60);
            paths << Picture(names[i]);
        }
        m_dialogs.choices << paths;
        Trigger("EnrollPictures1");
        QListWidget* list = m_form.lbFaceList();
        list->setFocus();
        return list;
    }
};

// Must stay in the order QStringList sorts by, character by character, which puts ToolButton13
// before ToolButton2.
const QStringList kAlwaysEnabled = {"About1",       "EnrollPictures1", "Exit1",
                                    "ToolButton13", "ToolButton2",     "ToolButton8"};

// Pixels on the edge of a row that differ from the list's background.
int MarkedEdgePixels(const QImage& viewport, QRect row) {
    // Clipped to the grabbed image, since reading a pixel outside it is not valid.
    row &= viewport.rect();
    // Four pixels in lies between the row's edge and the band around a selected thumbnail, which
    // starts at (13, 5), so the sample is plain background in either state.
    const QColor background = viewport.pixelColor(row.topLeft() + QPoint(4, 4));
    int marked = 0;
    for (int x = row.left(); x <= row.right(); ++x)
        marked += (viewport.pixelColor(x, row.top()) != background) +
                  (viewport.pixelColor(x, row.bottom()) != background);
    // Starts one below the top and ends one above the bottom, because the corners were counted
    // with the horizontal edges.
    for (int y = row.top() + 1; y < row.bottom(); ++y)
        marked += (viewport.pixelColor(row.left(), y) != background) +
                  (viewport.pixelColor(row.right(), y) != background);
    return marked;
}

}  // namespace

TEST_F(MainWindowTest, StartUp_OneLogLineOnlyTheAlwaysOnCommandsAndTheLayout) {
    EXPECT_EQ(LogLines(m_form), QStringList{"Yüz Tanıma Kütüphanesi Yüklendi"});
    // With an empty list, the commands that need a face must be off.
    EXPECT_EQ(EnabledActions(), kAlwaysEnabled);
    EXPECT_EQ(m_form.windowTitle(), "E-OKUL için öğrenci fotoğrafı düzenleyicisi");
    EXPECT_EQ(m_form.lbFaceList()->count(), 0);
    EXPECT_EQ(m_form.lbFaceList()->RowHeight(), 144);
    EXPECT_EQ(m_form.Pictures().DetectionThreshold(), 5);

    EXPECT_EQ(m_form.imgSource()->geometry(), QRect(1, 1, 705, 476));
    EXPECT_EQ(m_form.LogMemo()->height(), 99);
    EXPECT_GT(m_form.LogMemo()->y(), m_form.imgSource()->geometry().bottom());
    EXPECT_EQ(m_form.findChild<QWidget*>("pnlFaceList")->width(), 146);
    EXPECT_EQ(m_form.findChild<QWidget*>("Panel1")->height(), 33);
    // The frame already has its place and size before any picture is taken in, although it frames
    // nothing yet.
    EXPECT_EQ(m_form.PaintBox1()->geometry(), QRect(8, 8, 109, 124));

    // Separators are written as "-", so the grouping of the menu is checked along with its texts.
    QStringList menu;
    for (QAction* a : m_form.menuBar()->actions().first()->menu()->actions())
        menu << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(menu, QStringList({"Resim Dosyalarını Aç", "Küçük Resimleri Kaydet", "Temizle", "-",
                                 "Program Hakkında", "-", "Programdan Çıkış"}));
    QStringList hints;
    for (const char* b : {"ToolButton2", "ToolButton1", "ToolButton3", "ToolButton9",
                          "ToolButton11", "ToolButton13", "ToolButton8"})
        hints << m_form.Action(b)->toolTip();
    EXPECT_EQ(hints, QStringList({"Resim dosyalarını aç (Ctrl+O)",
                                  "Küçük resimleri kaydet (Ctrl+S)", "Temizle (Ctrl+Shift+Del)",
                                  "Çerçeveyi küçült (Ctrl+-)", "Çerçeveyi büyüt (Ctrl++)",
                                  "Yardım sayfasını aç (F1)", "Programı Kapat (Ctrl+Q)"}));
}

TEST_F(MainWindowTest, PictureViewWidthFollowsTheWindowItsHeightStays476) {
    // The width drops from 705 to 605, while the 150 taken off the height must not come out of the
    // picture view.
    m_form.resize(m_form.width() - 100, m_form.height() - 150);
    QTest::qWait(20);
    EXPECT_EQ(m_form.imgSource()->size(), QSize(605, 476));
    EXPECT_EQ(m_form.findChild<QWidget*>("pnlFaceList")->width(), 146);
    // A picture taken in now fills the 476 rows, and a drag stops at them.
    m_library.Face(300, 200, 100);
    // 1000 × 800 is limited by the height here: 476 / 800 = 0.595, which gives 595 × 476 and fits
    // the 605 available.
    m_dialogs.choices << QStringList{Picture("a.jpg", 1000, 800)};
    Trigger("EnrollPictures1");
    EXPECT_EQ(m_form.imgSource()->Picture().size(), QSize(595, 476));
    QWidget* frame = m_form.PaintBox1();
    QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(5, 5));
    // Built by hand so that it carries the left button as held down and a position far below the
    // frame, which makes it a drag past the picture's edge.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 900), frame->mapToGlobal(QPointF(5, 900)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &move);
    QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(5, 900));
    // QRect's bottom() is the last row inside the rectangle, so one is added to get the edge.
    EXPECT_EQ(frame->geometry().bottom() + 1, 476);
}

// Follows one session from opening to resizing, saving and opening again, with one photo that has
// no face and one that has.
TEST_F(MainWindowTest, TypicalRun_ThroughTheRealWindow) {
    const QString b = Picture("Sınıf 5-Ç/b.jpg"), a = Picture("Sınıf 5-Ç/a.jpg");
    // Results are used in the order of the choice, which is b before a: b gets no face and a gets
    // the one at (300, 200).
    m_library.NoFace();
    m_library.Face(300, 200, 100);
    m_dialogs.choices << QStringList{b, a};
    // Has to be connected before the batch, or selections made during it would be missed.
    QSignalSpy userSelections(m_form.lbFaceList(), &ui::FaceList::userSelected);
    Trigger("ToolButton2");
    EXPECT_EQ(userSelections.count(), 0);  // the program's own selections are not the user's

    EXPECT_EQ(LogLines(m_form),
              QStringList({"Yüz Tanıma Kütüphanesi Yüklendi", "Taranıyor b.jpg",
                           "b.jpg: Yüz Bulunamadı.", "Taranıyor a.jpg", "Dosya: a.jpg Tarandı",
                           "Özet: 1 resim alındı; 1 resimde yüz bulunamadı (b.jpg)."}));
    EXPECT_TRUE(m_dialogs.messages.isEmpty());
    ASSERT_EQ(m_form.lbFaceList()->count(), 1);
    EXPECT_EQ(m_form.lbFaceList()->item(0)->text(), "a.jpg");
    EXPECT_EQ(m_form.lbFaceList()->currentRow(), 0);
    // A face 100 wide gives a frame of 140 × 160 centred on it: 300 - 70 = 230 and 200 - 80 = 120.
    EXPECT_EQ(m_form.PaintBox1()->geometry(), QRect(230, 120, 140, 160));
    EXPECT_TRUE(m_form.PaintBox1()->isVisible());
    EXPECT_EQ(m_form.imgSource()->Picture().size(), QSize(705, 476));
    // Every command: the twelve of the Dosya menu and toolbar, the six of the Resim menu and
    // the two of the Liste menu.
    EXPECT_EQ(EnabledActions().size(), 20);
    EXPECT_TRUE(m_form.centralWidget()->isEnabled());
    // The current directory moves to the folder of the chosen files.
    EXPECT_EQ(QDir::currentPath(), QFileInfo(a).absolutePath());

    Trigger("ToolButton9");
    // One step takes 4 pixels off each side, so the size falls by 8 both ways and the centre stays
    // at (300, 200).
    EXPECT_EQ(m_form.PaintBox1()->geometry(), QRect(234, 124, 132, 152));
    Trigger("ToolButton11");
    EXPECT_EQ(m_form.PaintBox1()->geometry(), QRect(230, 120, 140, 160));

    Trigger("KkResimleriKaydet1");
    // Looks at the end of the log alone, as the lines of the batch were checked above.
    EXPECT_EQ(LogLines(m_form).mid(LogLines(m_form).size() - 2),
              QStringList({"(r)a.jpg Kaydedildi...",
                           "1 küçük resim kaydedildi: " +
                               QDir::toNativeSeparators(m_dir.filePath("Sınıf 5-Ç"))}));
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath("Sınıf 5-Ç/(r)a.jpg")));

    // The next open dialog starts with the first file of this choice.
    Trigger("EnrollPictures1");
    // No further choice was queued, so this opening counts just for the name it was given. The
    // first opening had none; the second has b, although b had no face and made no row.
    EXPECT_EQ(m_dialogs.preselected, QStringList({"", b}));
}

TEST_F(MainWindowTest, BatchProgress_ShownBesideTheButtonsWhileItRunsHiddenAfter) {
    QToolBar* bar = m_form.findChild<QToolBar*>("ToolBar1");
    // Collects the buttons' places in the window's coordinates, so that they can be compared with
    // the progress bar, which may have another parent.
    auto buttons = [&] {
        QList<QRect> places;
        for (QAction* a : bar->actions())
            if (QWidget* w = bar->widgetForAction(a))
                places << QRect(w->mapTo(&m_form, QPoint()), w->size());
        return places;
    };
    // Taken before the batch, as the reference for the places during and after it.
    const QList<QRect> before = buttons();
    QProgressBar* progress = m_form.BatchProgress();
    EXPECT_FALSE(progress->isVisible());

    QStringList seen;
    QObject::connect(m_form.LogMemo(), &QPlainTextEdit::textChanged, &m_form, [&] {
        // The line announcing a file ends with its name, while "Dosya: a.jpg Tarandı" does not, so
        // one sample is taken per file as its work begins.
        if (!m_form.LogMemo()->toPlainText().endsWith(".jpg")) return;  // "Taranıyor x.jpg"
        seen << QString("%1 %2/%3")
                    .arg(progress->isVisible() ? "shown" : "hidden")
                    .arg(progress->value())
                    .arg(progress->maximum());
        // Showing the progress bar must not push the buttons aside, or a click aimed at one could
        // hit another.
        EXPECT_EQ(buttons(), before);
        EXPECT_TRUE(progress->isEnabled());
        const QRect place(progress->mapTo(&m_form, QPoint()), progress->size());
        for (const QRect& button : before) EXPECT_FALSE(place.intersects(button));
        // The bar must also stay inside the top panel's strip, which is 33 high.
        EXPECT_TRUE(QRect(m_form.findChild<QWidget*>("Panel1")->mapTo(&m_form, QPoint()),
                          QSize(m_form.width(), 33))
                        .contains(place));
    });
    for (int i = 0; i < 3; ++i) m_library.Face(300, 200, 100);
    m_dialogs.choices << QStringList{Picture("a.jpg"), Picture("b.jpg"), Picture("c.jpg")};
    Trigger("EnrollPictures1");
    // The value counts files already finished, so it is 0 at the first file and 2 at the third.
    EXPECT_EQ(seen, QStringList({"shown 0/3", "shown 1/3", "shown 2/3"}));
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(buttons(), before);
}

TEST_F(MainWindowTest, Clear_EmptiesTheListAndDisablesTheFaceCommands) {
    m_library.Face(300, 200, 100);
    m_library.Face(200, 200, 80);
    m_dialogs.choices << QStringList{Picture("a.jpg"), Picture("b.jpg")};
    Trigger("EnrollPictures1");
    ASSERT_EQ(m_form.lbFaceList()->count(), 2);

    Trigger("ToolButton3");
    EXPECT_EQ(m_form.lbFaceList()->count(), 0);
    EXPECT_TRUE(m_form.Pictures().FaceRecords().empty());
    EXPECT_EQ(EnabledActions(), kAlwaysEnabled);
    EXPECT_TRUE(m_form.imgSource()->Picture().isNull());
    EXPECT_FALSE(m_form.PaintBox1()->isVisible());
    // Clearing has to give back the images held by the library too, not just empty the list.
    EXPECT_EQ(m_library.LiveImageCount(), 0);
}

TEST_F(MainWindowTest, SelectingARow_ShowsThatPictureAndItsFrame) {
    m_library.Face(300, 200, 100);
    m_library.Face(100, 100, 50);
    m_dialogs.choices << QStringList{Picture("a.jpg"), Picture("b.jpg", 400, 300)};
    Trigger("EnrollPictures1");
    // Counted after the batch, so that any thumbnail cut by the click would show as a difference.
    const size_t copies = m_library.copies.size();

    // A user's click on row 0.
    QListWidget* list = m_form.lbFaceList();
    // The batch left the last row chosen, so clicking row 0 is a real change of selection.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(m_form.imgSource()->Picture().size(), QSize(705, 476));
    EXPECT_EQ(m_form.PaintBox1()->geometry(), QRect(230, 120, 140, 160));
    EXPECT_EQ(m_library.copies.size(), copies);  // selection does not recut
}

TEST_F(MainWindowTest, KeyboardSearch_SelectsByFileNameAndAPauseStartsAgain) {
    QListWidget* list = EnrollForSearch({"ahmet.jpg", "ayşe.jpg", "Mehmet.jpg", "mert.jpg"});
    // Row 0 has its face at x = 100 and a frame 84 wide, so the frame starts at 58.
    const int ahmetLeft = 100 - 42;

    // Both Mehmet and mert begin this way; the first of them in the list wins.
    QTest::keyClicks(list, "me");
    EXPECT_EQ(list->currentRow(), 2);  // letter case ignored
    // Row 2 has its face at 120, so the frame's place confirms that the picture followed the
    // selection.
    EXPECT_EQ(m_form.PaintBox1()->x(), 120 - 42);
    QTest::keyClicks(list, "r");  // quick: "mer"
    EXPECT_EQ(list->currentRow(), 3);
    // Longer than the pause after which typed letters no longer join the earlier ones; otherwise
    // the next key would search for "mera".
    QTest::qWait(ui::FaceList::kSearchPauseMs + 100);
    QTest::keyClicks(list, "a");  // a new prefix
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(m_form.PaintBox1()->x(), ahmetLeft);
    // Follows at once and so extends the prefix to "ay", which leaves ahmet and finds ayşe.
    QTest::keyClicks(list, "y");
    EXPECT_EQ(list->currentRow(), 1);
}

// In Turkish, i pairs with İ and ı with I. A name is tried by those pairs first, and by plain case
// when they find nothing.
TEST_F(MainWindowTest, KeyboardSearch_FoldsTurkishCase_ThenPlainCase) {
    QListWidget* list = EnrollForSearch(
        {"ahmet.jpg", "İbrahim.jpg", "Işık.jpg", "ilker.jpg", "Irmak.jpg", "IMG_0001.JPG"});
    struct Case {
        QString typed;
        int row;
    };
    // "i" finds İbrahim and "I" finds Işık, as the Turkish pairs demand. "img" has no match that
    // way, since IMG folds to "ımg", so plain case finds row 5.
    const Case cases[] = {{"i", 1},  {"ı", 2},  {"I", 2},  {"İ", 1},
                          {"il", 3}, {"IR", 4}, {"ıŞ", 2}, {"img", 5}};
    for (const Case& c : cases) {
        // Lets the previous case's letters expire, or they would be the start of this one's
        // prefix.
        QTest::qWait(ui::FaceList::kSearchPauseMs + 50);
        // Row 0 is the answer to none of the cases, so a search that finds nothing cannot pass by
        // staying where the last case ended.
        list->setCurrentRow(0);
        for (QChar ch : c.typed) {
            // The letter goes in as the event's text with key code 0, so characters outside ASCII
            // such as Ş arrive unchanged.
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(list, &key);
        }
        EXPECT_EQ(list->currentRow(), c.row) << c.typed.toStdString();
    }
}

TEST_F(MainWindowTest, FocusedRowIsMarked_AfterAClickAndAfterArrowKeys) {
    m_library.Face(300, 200, 100);
    m_library.Face(200, 200, 80);
    m_dialogs.choices << QStringList{Picture("a.jpg"), Picture("b.jpg")};
    Trigger("EnrollPictures1");
    m_form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_form));
    QListWidget* list = m_form.lbFaceList();
    // The short wait lets pending repaints happen before the list is grabbed. Both rows are
    // measured in one shot, so their counts belong to the same moment.
    auto marks = [&] {
        QTest::qWait(20);
        const QImage shot = list->viewport()->grab().toImage();
        return std::pair{MarkedEdgePixels(shot, list->visualItemRect(list->item(0))),
                         MarkedEdgePixels(shot, list->visualItemRect(list->item(1)))};
    };

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    ASSERT_TRUE(list->hasFocus());
    auto [first, second] = marks();
    EXPECT_GT(first, 100);  // a dotted line along all four sides of a 144-high row
    EXPECT_EQ(second, 0);

    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    // std::tie assigns to the two names already bound above, so the same variables serve for each
    // measurement.
    std::tie(first, second) = marks();
    EXPECT_EQ(first, 0);
    EXPECT_GT(second, 100);

    // The window takes the focus while the row stays selected, which separates the focus mark from
    // the selection band.
    m_form.setFocus();
    std::tie(first, second) = marks();
    EXPECT_EQ(first + second, 0);  // no keyboard focus, no mark
}

TEST_F(MainWindowTest, RowDrawing_AnUnselectedRowIsOnlyItsThumbnailAtSixteenEight) {
    m_library.Face(300, 200, 100);
    m_library.Face(200, 200, 80);
    m_dialogs.choices << QStringList{Picture("a.jpg"), Picture("b.jpg")};
    Trigger("EnrollPictures1");
    QListWidget* list = m_form.lbFaceList();
    // The last row taken in is the chosen one, so row 0 is the unselected row this test needs.
    ASSERT_EQ(list->currentRow(), 1);
    // Takes the focus away from the list so that no dotted mark can be drawn.
    list->clearFocus();
    m_form.setFocus();
    QTest::qWait(20);
    const QImage row = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB888);
    const QImage& thumb = *m_form.Pictures().FaceRecords()[0].Thumbnail;
    const QRect rowRect = list->visualItemRect(list->item(0));
    EXPECT_EQ(rowRect.height(), 144);
    const QPoint at = rowRect.topLeft() + QPoint(16, 8);
    // The thumbnail is 105 × 120, so (104, 119) is its last pixel. Matching both ends as well as
    // the middle shows that it is drawn unscaled and in the right place.
    for (QPoint p : {QPoint(0, 0), QPoint(50, 50), QPoint(104, 119), QPoint(100, 5)})
        EXPECT_EQ(row.pixelColor(at + p), thumb.pixelColor(p)) << p.x() << "," << p.y();
    // Outside the thumbnail everything is the list's plain background: no highlight, no text.
    const QColor background = row.pixelColor(rowRect.topLeft() + QPoint(3, 3));
    // Goes through the whole row and skips the thumbnail. The right end is limited to the width of
    // the grabbed image, as the row may be wider than the viewport.
    for (int y = rowRect.top(); y <= rowRect.bottom(); ++y)
        for (int x = rowRect.left(); x <= std::min(rowRect.right(), row.width() - 1); ++x) {
            if (QRect(at, thumb.size()).contains(x, y)) continue;
            // An ASSERT here stops at the first wrong pixel; an EXPECT could report thousands.
            ASSERT_EQ(row.pixelColor(x, y), background) << x << "," << y;
        }
}

TEST_F(MainWindowTest, FaceList_FileNameAsTooltip_SelectedRowMarkedWithOrWithoutFocus) {
    m_library.Face(300, 200, 100);
    m_library.Face(200, 200, 80);
    m_dialogs.choices << QStringList{Picture("Ayşe Yılmaz.jpg"), Picture("Ömer Çelik.jpg")};
    Trigger("EnrollPictures1");
    QListWidget* list = m_form.lbFaceList();
    for (int i : {0, 1}) {
        const QPoint at = list->visualItemRect(list->item(i)).center();
        // The help event is sent directly, which avoids waiting for the mouse to rest over the
        // row.
        QHelpEvent tip(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &tip);
        EXPECT_EQ(QToolTip::text(), list->item(i)->text());
    }
    QToolTip::hideText();

    // A band of the highlight colour around the selected row's thumbnail,
    // inside its 144-pixel row; the thumbnail stays at (16, 8).
    const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
    auto band = [&](int i) {
        QTest::qWait(20);
        const QImage shot =
            list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB888);
        const QRect thumb(list->visualItemRect(list->item(i)).topLeft() + QPoint(16, 8),
                          QSize(105, 120));
        int marked = 0;
        // The band is the ring 3 pixels wide between this rectangle and the thumbnail.
        const QRect outer = thumb.adjusted(-3, -3, 3, 3);
        for (int y = outer.top(); y <= outer.bottom(); ++y)
            for (int x = outer.left(); x <= outer.right(); ++x)
                marked += !thumb.contains(x, y) && shot.pixelColor(x, y) == highlight;
        return marked;
    };
    // Two strips of 111 × 3 above and below and two of 3 × 120 at the sides give 1386 pixels, the
    // same as 111 × 126 - 105 × 120. Equality therefore means an unbroken band.
    const int full = 2 * 3 * (111 + 120);
    list->setCurrentRow(0);
    list->setFocus();
    EXPECT_EQ(band(0), full);
    EXPECT_EQ(band(1), 0);
    // Moving the focus away must leave the band complete.
    m_form.setFocus();
    EXPECT_EQ(band(0), full);
    EXPECT_EQ(list->visualItemRect(list->item(1)).height(), 144);
    EXPECT_EQ(m_form.findChild<QWidget*>("pnlFaceList")->width(), 146);
}

TEST_F(MainWindowTest, FaceList_CornerSignOnRowsWhoseFrameReachesPastThePicture) {
    struct Case {
        const char* what;
        QPoint centre;
        bool sign;
    };
    // With a frame of 140 × 160, a centre at y = 60 puts the top at -20, and one at x = 660 puts
    // the right edge at 730, past 705. At (70, 80) the frame starts exactly at (0, 0), which still
    // counts as inside.
    const Case cases[] = {{"inside", {300, 200}, false},
                          {"above the head", {300, 60}, true},
                          {"past the right edge", {660, 200}, true},
                          {"touching the edges", {70, 80}, false}};
    QStringList paths;
    for (const Case& c : cases) {
        m_library.Face(c.centre.x(), c.centre.y(), 100);
        paths << Picture(QString(c.what) + ".jpg");
    }
    m_dialogs.choices << paths;
    Trigger("EnrollPictures1");
    QListWidget* list = m_form.lbFaceList();
    ASSERT_EQ(list->count(), 4);
    const QColor sign(ui::ThumbnailDelegate::kSignColour);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].what);
        // Rows are 144 high, so a later one may have to be scrolled into view before its pixels
        // can be grabbed.
        list->scrollToItem(list->item(i));
        QTest::qWait(20);
        const QImage shot =
            list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB888);
        // The thumbnail is drawn 16 in and 8 down, and 104 is its last column, so this is its
        // top-right pixel.
        const QPoint corner = list->visualItemRect(list->item(i)).topLeft() + QPoint(16 + 104, 8);
        EXPECT_EQ(shot.pixelColor(corner + QPoint(-2, 2)) == sign, cases[i].sign);
        // The thumbnail itself stays what the frame gives.
        const QImage& thumb = *m_form.Pictures().FaceRecords()[i].Thumbnail;
        // The same spot in the stored image, (102, 2), must lack the sign: it is painted over the
        // row and must not end up in a saved thumbnail.
        EXPECT_NE(thumb.pixelColor(102, 2), sign);
    }
}

TEST_F(MainWindowTest, FacelessPhoto_TheFrameOfEveryRowWithAFaceStillShows) {
    // The faceless photo comes last in the batch, so the frame must remain that of a.jpg and not
    // vanish with b.jpg.
    m_library.Face(300, 200, 100);
    m_library.NoFace();
    m_dialogs.choices << QStringList{Picture("a.jpg"), Picture("b.jpg")};
    Trigger("EnrollPictures1");
    QWidget* frame = m_form.PaintBox1();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->geometry(), QRect(230, 120, 140, 160));

    m_library.Face(100, 100, 50);
    m_dialogs.choices << QStringList{Picture("c.jpg")};
    Trigger("EnrollPictures1");
    m_library.NoFace();
    m_dialogs.choices << QStringList{Picture("d.jpg")};
    Trigger("EnrollPictures1");  // alone: a box says no face was found
    // A choice of one file without a face is reported in a message box, whereas in the batch above
    // it went to the log. That is why there is exactly one message.
    EXPECT_EQ(m_dialogs.messages, QStringList{"Hata|Yüz Bulunamadı."});
    EXPECT_TRUE(frame->isVisible());

    // Goes back to the first row after the failed photo, to see that its own frame returns.
    QListWidget* list = m_form.lbFaceList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->geometry(), QRect(230, 120, 140, 160));
    // Shrinking changes the frame the user sees.
    Trigger("ToolButton9");
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->geometry(), QRect(234, 124, 132, 152));
}

TEST_F(MainWindowTest, Close_DecliningKeepsEverythingAcceptingCloses) {
    // One answer is queued for each question; the counter shows that the question was really
    // asked.
    m_dialogs.exitAnswers << false;
    Trigger("Exit1");
    EXPECT_EQ(m_dialogs.exitQuestions, 1);
    EXPECT_TRUE(m_form.isVisible());

    m_dialogs.exitAnswers << true;
    m_form.close();  // the window manager's close goes the same way
    EXPECT_EQ(m_dialogs.exitQuestions, 2);
    EXPECT_FALSE(m_form.isVisible());
}

// A yes at the session's end is remembered and answers the window's own close, so the user is
// asked once and not twice.
TEST_F(MainWindowTest, SessionEnd_AsksFirst_HayirCancelsIt_EvetAnswersTheCloseThatFollows) {
    m_dialogs.exitAnswers << false;
    EXPECT_FALSE(m_form.SessionMayEnd());
    EXPECT_EQ(m_dialogs.exitQuestions, 1);
    EXPECT_TRUE(m_form.isVisible());

    m_dialogs.exitAnswers << true;
    EXPECT_TRUE(m_form.SessionMayEnd());
    EXPECT_EQ(m_dialogs.exitQuestions, 2);
    // No answer is queued for this close, and the counter must stay at 2.
    m_form.close();  // the session's close: no second question
    EXPECT_EQ(m_dialogs.exitQuestions, 2);
    EXPECT_FALSE(m_form.isVisible());
}

TEST_F(MainWindowTest, SessionEndWithoutQuestions_EndsAsOnEvet_NowOrAfterTheBatch) {
    SKIP_ON_WINDOWS("Windows always lets a program ask at the session's end (next test)");
    // The system's request reaches the window.
    QSessionManager* session = qApp->findChild<QSessionManager*>();
    ASSERT_TRUE(session);
    ASSERT_FALSE(session->allowsInteraction());  // as the offscreen platform has it
    // disconnect() returns true if there was such a connection, which proves that the window had
    // made it. The connection is put back right after, so the window is left as it was.
    EXPECT_TRUE(QObject::disconnect(qApp, &QGuiApplication::commitDataRequest, &m_form,
                                    &ui::TMainForm::CommitData));
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &m_form,
                     &ui::TMainForm::CommitData);
    struct Case {
        const char* when;
        bool duringABatch;
    };
    for (const Case& c : {Case{"idle", false}, Case{"during a batch", true}}) {
        SCOPED_TRACE(c.when);
        // Each case needs a window of its own, because the case ends with that window closed.
        ui::TMainForm form(m_library, m_dialogs);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        bool openAtTheLastFile = false;
        auto endSession = [&] {
            // Emits the application's own signal, so the request takes the path a real one would.
            emit qApp->commitDataRequest(*session);
            // The session then closes every window.
            QMetaObject::invokeMethod(&form, "close", Qt::QueuedConnection);
        };
        if (c.duringABatch) {
            for (int i = 0; i < 2; ++i) m_library.Face(300, 200, 100);
            bool asked = false;
            QObject::connect(form.LogMemo(), &QPlainTextEdit::textChanged, &form, [&] {
                const QString log = form.LogMemo()->toPlainText();
                // The flag is set before the session is ended, so log changes that follow cannot
                // end it a second time.
                if (!asked && log.contains("Taranıyor a.jpg")) asked = true, endSession();
                // Records whether the window was still open when the file in hand was finished;
                // closing earlier would cut that file short.
                if (log.endsWith("Dosya: a.jpg Tarandı")) openAtTheLastFile = form.isVisible();
            });
            m_dialogs.choices << QStringList{Picture("a.jpg"), Picture("b.jpg")};
            form.Action("EnrollPictures1")->trigger();
            EXPECT_TRUE(openAtTheLastFile);
            // Of the two files just the first is taken in: the batch stops between files.
            EXPECT_EQ(form.lbFaceList()->count(), 1);
        } else {
            endSession();
        }
        // The close was queued, so in the idle case it happens once the event loop runs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }));
        // A session that allows no interaction must end without a question, since nobody could
        // answer it.
        EXPECT_EQ(m_dialogs.exitQuestions, 0);
    }
}

// Windows asks every program first (WM_QUERYENDSESSION) and lets it ask its
// user; a refusal keeps the session, and Windows then says the end is off
// (WM_ENDSESSION, FALSE).
TEST_F(MainWindowTest, SessionEndOnWindows_AsksTheUser_HayirKeepsTheSession_EvetLetsItEnd) {
    SKIP_OFF_WINDOWS("the session manager's messages are Windows's");
#ifdef _WIN32
    // winId() gives the native window handle that the messages have to be sent to.
    const HWND window = reinterpret_cast<HWND>(m_form.winId());
    m_dialogs.exitAnswers << false;
    // A result of 0 refuses the end of the session, and SendMessageW returns after the question
    // has been answered.
    EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 0);
    EXPECT_EQ(m_dialogs.exitQuestions, 1);
    // After a refusal, this message says that the session goes on, so the window must stay open.
    SendMessageW(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    EXPECT_TRUE(m_form.isVisible());

    m_dialogs.exitAnswers << true;
    EXPECT_NE(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 0);
    EXPECT_EQ(m_dialogs.exitQuestions, 2);
    m_form.close();  // no second question
    EXPECT_EQ(m_dialogs.exitQuestions, 2);
    EXPECT_FALSE(m_form.isVisible());
    // Not the WM_ENDSESSION that follows for real: Qt quits the application on it.
#endif
}

TEST_F(MainWindowTest, ShortcutsCtrlOAndCtrlS_OnTheMenuItems) {
    EXPECT_EQ(m_form.Action("EnrollPictures1")->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(m_form.Action("KkResimleriKaydet1")->shortcut(), QKeySequence("Ctrl+S"));
    // Shortcuts are matched for the active window, so the keys would go astray without this.
    m_form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_form));
    m_library.Face(300, 200, 100);
    m_dialogs.choices << QStringList{Picture("a.jpg")};
    QTest::keyClick(&m_form, Qt::Key_O, Qt::ControlModifier);
    // One recorded opening shows that the key reached the command once.
    EXPECT_EQ(m_dialogs.preselected.size(), 1);
    ASSERT_EQ(m_form.lbFaceList()->count(), 1);
    // Save is disabled without a face, so this key can work just because the picture was taken in
    // first.
    QTest::keyClick(&m_form, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(LogLines(m_form).contains("(r)a.jpg Kaydedildi..."));
}

// The real box, answered from the keyboard once it is up.
TEST(ConfirmExit, OnayWithTheQuestion_EnterSaysEvet_EscSaysHayir) {
    struct Case {
        Qt::Key key;
        bool answer;
    };
    for (const Case& c : {Case{Qt::Key_Return, true}, Case{Qt::Key_Escape, false}}) {
        QStringList seen;
        // ConfirmExit blocks until the box is answered. The timer has to be set before the call
        // and fires in the box's own event loop, where the box is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            QStringList buttons;
            for (QAbstractButton* b : box->buttons()) buttons << b->text();
            // The order of the buttons depends on the platform's style, so they are sorted before
            // comparing.
            buttons.sort();
            seen << box->windowTitle() << box->text() << buttons.join(',')
                 << box->defaultButton()->text() << box->escapeButton()->text()
                 << QString::number(box->icon());
            // Enter presses the default button and Esc the escape button. Either one ends the box
            // and lets ConfirmExit return.
            QTest::keyClick(box, c.key);
        });
        ui::QtDialogs dialogs;
        EXPECT_EQ(dialogs.ConfirmExit(nullptr), c.answer);
        EXPECT_EQ(seen, QStringList({"Onay", "Programdan Çıkmak İstediğinizden Emin misiniz?",
                                     "&Evet,&Hayır", "&Evet", "&Hayır",
                                     QString::number(QMessageBox::Question)}));
    }
}

TEST(OpenUrl, WatchesXdgOpenWithoutWaitingAndReportsAnyFailureHoweverLate) {
    SKIP_ON_WINDOWS("Windows opens pages through its shell, not xdg-open (next test)");
#ifndef _WIN32
    // xdg-open starts whether or not it finds a browser; its exit status
    // decides (3: no tool to open with, 4: the action failed), and without a
    // browser it can take seconds to say so.
    QTemporaryDir bin;
    const QByteArray path = qgetenv("PATH");
    // The temporary folder comes first in the search path, so the script written below is found in
    // place of the system's xdg-open.
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
    struct Case {
        const char* script;
        bool fails;
    };
    // Covers failing statuses, success, a process killed by a signal, which has no ordinary exit
    // status, and a failure that comes after three seconds.
    for (const Case& c : {Case{"exit 3", true}, Case{"exit 4", true}, Case{"exit 0", false},
                          Case{"kill -9 $$", true}, Case{"sleep 3; exit 3", true}}) {
        SCOPED_TRACE(c.script);
        QFile opener(bin.filePath("xdg-open"));
        // The same file is written anew for each case, so the earlier script has to be truncated.
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly | QIODevice::Truncate));
        opener.write(QByteArray("#!/bin/sh\n") + c.script + "\n");
        opener.close();
        // Without the execute permission the script could not be started, and every case would
        // look like a failure to launch.
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ui::QtDialogs dialogs;
        int failures = 0;
        QElapsedTimer returned;
        returned.start();
        dialogs.OpenUrl(QUrl::fromLocalFile("/usr/share/vesika/yardim.html"), [&] { ++failures; });
        // Holds for the script that sleeps three seconds as well, so the call cannot be waiting
        // for the process.
        EXPECT_LT(returned.elapsed(), 1000);  // the window goes on meanwhile
        EXPECT_EQ(failures, 0);
        // The process object is a child of the application and goes away when it is done with.
        // Waiting for that, up to ten seconds, covers the slow case too.
        EXPECT_TRUE(
            QTest::qWaitFor([] { return qApp->findChildren<QProcess*>().isEmpty(); }, 10000));
        // Counted exactly, so a failure reported twice is also an error.
        EXPECT_EQ(failures, c.fails ? 1 : 0);
    }
    // The environment belongs to the whole test process, so later tests need the old path back.
    qputenv("PATH", path);
#endif
}

// The shell's "open" (ShellExecute) says at once whether it could.
TEST(OpenUrl, TheWindowsShellOpensThePageOrSaysAtOnceItCannot) {
    SKIP_OFF_WINDOWS("the shell's open action is Windows's; elsewhere xdg-open (test above)");
    QTemporaryDir dir;
    const QString unknown = dir.filePath("yardim.vesika-sayfasi");  // nothing opens this kind
    ASSERT_TRUE(fixtures::WriteFile(unknown, "x"));
    const QString script = dir.filePath("tamam.cmd");  // opens by running, and ends
    ASSERT_TRUE(fixtures::WriteFile(script, "@exit 0\r\n"));
    struct Case {
        QString path;
        bool fails;
    };
    // A missing file and an unknown kind must both fail, while a command file opens by being run.
    for (const Case& c :
         {Case{dir.filePath("yok.html"), true}, Case{unknown, true}, Case{script, false}}) {
        SCOPED_TRACE(c.path.toStdString());
        ui::QtDialogs dialogs;
        int failures = 0;
        dialogs.OpenUrl(QUrl::fromLocalFile(c.path), [&] { ++failures; });
        // Checked before any events are processed, so the answer must have come within the call.
        EXPECT_EQ(failures, c.fails ? 1 : 0);
        QTest::qWait(100);
        // Looks again after events have run, to catch a second or late report.
        EXPECT_EQ(failures, c.fails ? 1 : 0);
    }
}

TEST_F(MainWindowTest, CloseConfirmedDuringABatch_EndsItAfterTheFileInHandThenCloses) {
    m_library.Face(300, 200, 100);
    m_library.Face(300, 200, 100);
    m_library.Face(300, 200, 100);
    m_dialogs.exitAnswers << true;
    // The close arrives while the first picture's events are processed.
    bool asked = false;
    QObject::connect(m_form.LogMemo(), &QPlainTextEdit::textChanged, &m_form, [&] {
        if (!asked && m_form.LogMemo()->toPlainText().contains("Taranıyor a.jpg")) {
            asked = true;
            // Queued, so the close is handled when the batch processes events and not inside the
            // log's signal.
            QMetaObject::invokeMethod(&m_form, "close", Qt::QueuedConnection);
        }
    });
    m_dialogs.choices << QStringList{Picture("a.jpg"), Picture("b.jpg"), Picture("c.jpg")};
    Trigger("EnrollPictures1");
    EXPECT_EQ(m_dialogs.exitQuestions, 1);
    // Three files were chosen, but the batch ends after the first, so one row remains.
    EXPECT_EQ(m_form.lbFaceList()->count(), 1);
    EXPECT_FALSE(m_form.isVisible());
}

TEST_F(MainWindowTest, SessionEndDuringABatch_EndsItAfterTheFileInHandThenCloses) {
    for (int i = 0; i < 3; ++i) m_library.Face(300, 200, 100);
    m_dialogs.exitAnswers << true;
    bool asked = false, openAtTheLastFile = false;
    QObject::connect(m_form.LogMemo(), &QPlainTextEdit::textChanged, &m_form, [&] {
        const QString log = m_form.LogMemo()->toPlainText();
        if (!asked && log.contains("Taranıyor a.jpg")) {
            asked = true;
            // Asks in the middle of the batch and uses up the single queued answer.
            EXPECT_TRUE(m_form.SessionMayEnd());
            // The session then closes the window: no second question.
            QMetaObject::invokeMethod(&m_form, "close", Qt::QueuedConnection);
        }
        // The window must wait for the file in hand, so it has to be open when that file's closing
        // line is written.
        if (log.endsWith("Dosya: a.jpg Tarandı")) openAtTheLastFile = m_form.isVisible();
    });
    m_dialogs.choices << QStringList{Picture("a.jpg"), Picture("b.jpg"), Picture("c.jpg")};
    Trigger("EnrollPictures1");
    EXPECT_TRUE(openAtTheLastFile);
    EXPECT_EQ(m_dialogs.exitQuestions, 1);
    EXPECT_EQ(m_form.lbFaceList()->count(), 1);
    EXPECT_FALSE(m_form.isVisible());
}

TEST_F(MainWindowTest, OpenDialog_ListsPictureFilesInAnyLetterCase) {
    // Four names match the filter in different letter cases; the PNG and the text file must be
    // left out. The contents do not matter, since the dialog goes by name.
    for (const char* name : {"IMG_0001.JPG", "b.jpeg", "c.Bmp", "d.jpg", "e.png", "f.txt"})
        fixtures::WriteFile(m_dir.filePath(name), "x");
    std::unique_ptr<QFileDialog> dialog(ui::MakePictureDialog(nullptr, QString()));
    // Qt's own dialog is made of widgets that can be searched, which the platform's dialog is not.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setDirectory(m_dir.path());
    dialog->show();
    QListView* view = dialog->findChild<QListView*>("listView");
    ASSERT_TRUE(view);
    QStringList shown;
    // QTRY_ macros return silently under GoogleTest; a plain wait lets the checks run.
    QTest::qWaitFor(
        [&] {
            // Cleared at each poll, because the folder is read in the background and the rows
            // appear bit by bit.
            shown.clear();
            QAbstractItemModel* model = view->model();
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < model->rowCount(root); ++r)
                shown << model->index(r, 0, root).data().toString();
            // Sorting is case-sensitive, so the name in capitals comes before the small letters in
            // the expected list.
            shown.sort();
            return shown.size() == 4;
        },
        5000);
    EXPECT_EQ(shown, QStringList({"IMG_0001.JPG", "b.jpeg", "c.Bmp", "d.jpg"}));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
#ifdef _WIN32
    // Windows matches names without regard to case and knows no [jJ] classes.
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Resim Dosyaları (*.jpg *.jpeg *.bmp)"});
    // The program shows Windows's own dialog there: Qt makes none of its widgets.
    std::unique_ptr<QFileDialog> native(ui::MakePictureDialog(nullptr, QString()));
    native->setDirectory(m_dir.path());
    native->open();
    QTest::qWait(500);
    EXPECT_TRUE(native->isVisible());
    // No such list view exists when the system draws the dialog, so this tells the two kinds
    // apart.
    EXPECT_FALSE(native->findChild<QListView*>("listView"));
    native->reject();
    QTest::qWait(200);
#else
    EXPECT_EQ(dialog->nameFilters(),
              QStringList{"Resim Dosyaları (*.[jJ][pP][gG] *.[jJ][pP][eE][gG] *.[bB][mM][pP])"});
#endif
}

TEST_F(MainWindowTest, OpenCommand_TakesEveryChosenFileHoweverLongTheChoice) {
    // 330 names of 200 characters: far past the 65,519 characters a fixed
    // buffer once held. These files do not exist, so each one is tried and
    // reported.
    QStringList paths;
    const QString longName = QString(200, QChar('x')) + ".jpg";
    // Each name starts with its own number, so the last message can be tied to file 329.
    for (int i = 0; i < 330; ++i) paths << m_dir.filePath(QString::number(i) + longName);
    m_dialogs.choices << paths;
    Trigger("EnrollPictures1");
    // One message per file, so none of the choice was lost on the way.
    ASSERT_EQ(m_dialogs.messages.size(), 330);
    EXPECT_EQ(m_dialogs.messages.last(), "Hata|Dosya Yüklenirken Hata Oluştu\n329" + longName);
}

TEST_F(MainWindowTest, OpenCommand_SkipsOurOwnThumbnails) {
    // (r)a.jpg and (r)c.jpg have their pictures in the same folder, while there is no b.jpg for
    // (r)b.jpg.
    const QString a = Picture("a.jpg"), ownA = Picture("(r)a.jpg"), ownC = Picture("(r)c.jpg"),
                  loneR = Picture("(r)b.jpg"), c = Picture("c.jpg");
    // Faces for a, (r)b and c; the two skipped files must not use any up.
    for (int i = 0; i < 3; ++i) m_library.Face(300, 200, 100);
    // (r)c.jpg stands before c.jpg here, so recognising a thumbnail must not depend on its picture
    // coming first.
    m_dialogs.choices << QStringList{a, ownA, loneR, ownC, c};
    Trigger("EnrollPictures1");
    QStringList rows;
    for (int i = 0; i < m_form.lbFaceList()->count(); ++i)
        rows << m_form.lbFaceList()->item(i)->text();
    // A "(r)" file without its picture beside it is not provably ours.
    EXPECT_EQ(rows, QStringList({"a.jpg", "(r)b.jpg", "c.jpg"}));
    const QStringList log = LogLines(m_form);
    EXPECT_EQ(log.filter("atlandı").first(),
              "2 kaydedilmiş küçük resim atlandı: (r)a.jpg, (r)c.jpg");
    // The skipped files do not even reach the detector.
    EXPECT_EQ(m_library.detectCalls, 3);
}

TEST_F(MainWindowTest, OpenDialog_SizeTypeAndDateColumnsInTurkish) {
    SKIP_ON_WINDOWS("Windows shows its own open dialog, whose columns it writes itself");
    // A default-constructed QLocale copies the current default, which is put back at the end
    // because it holds for the whole process.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("Sınıf 5-Ç"));
    const QString file = Picture("a.jpg");
    std::unique_ptr<QFileDialog> dialog(ui::MakePictureDialog(nullptr, QString()));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setViewMode(QFileDialog::Detail);
    dialog->setDirectory(m_dir.path());
    dialog->show();
    // Cells are read through the dialog's proxy model, as that is where the texts of the columns
    // are worked out.
    QAbstractItemModel* model = dialog->proxyModel();
    ASSERT_TRUE(model);
    // Gives the size, type and date of the named entry, columns 1 to 3, or an empty list while the
    // entry has not been read yet.
    auto row = [&](const QString& name) {
        QStringList cells;
        const QModelIndex root = dialog->findChild<QTreeView*>("treeView")->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r)
            if (model->index(r, 0, root).data().toString() == name)
                for (int column = 1; column < 4; ++column)
                    cells << model->index(r, column, root).data().toString();
        return cells;
    };
    // Waits until both entries have all three cells; the checks below index into them.
    QTest::qWaitFor([&] { return row("a.jpg").size() == 3 && row("Sınıf 5-Ç").size() == 3; });
    const QLocale turkish;
    const QStringList folder = row("Sınıf 5-Ç"), picture = row("a.jpg");
    ASSERT_EQ(folder.size(), 3);
    ASSERT_EQ(picture.size(), 3);
    EXPECT_EQ(folder[1], "Klasör");
    // The expected texts come from the same Turkish locale, so the test does not depend on how it
    // writes sizes and dates.
    EXPECT_EQ(picture[0], turkish.formattedDataSize(QFileInfo(file).size()));
    EXPECT_EQ(picture[2], turkish.toString(QFileInfo(file).lastModified(), QLocale::ShortFormat));
    QLocale::setDefault(previous);
}

TEST(StartUp, WithoutAnyDetectorSaysSoInsteadOfReportingSuccess) {
    facelib::OpenCvOptions nothing;
    // Both paths lead nowhere, so neither the model nor the cascade can be loaded.
    nothing.modelPath = "/nonexistent/model.onnx";
    nothing.cascadePath = "/nonexistent/cascade.xml";
    facelib::OpenCvFaceLibrary library(nothing);
    FakeDialogs dialogs;
    // The message comes while the window is being built, so it need not be shown.
    ui::TMainForm form(library, dialogs);
    EXPECT_EQ(dialogs.messages, QStringList{"Hata|Yüz Tanıma Kütüphanesi Yüklenemedi"});
    // The line that reports a loaded library must be absent.
    EXPECT_TRUE(form.LogMemo()->toPlainText().isEmpty());
    EXPECT_EQ(library.ActiveDetector(), facelib::Detector::None);
}

TEST(StartUp, WithoutADisplaySaysSoInTurkishAndEnglishAndFails) {
    SKIP_ON_WINDOWS("a Windows program always has its desktop to show on");
    const QString program = fixtures::ProgramBeside("vesika");
    if (!QFileInfo::exists(program)) GTEST_SKIP() << "program not built";
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The platform variable goes too, since a setting such as offscreen would let the program
    // start without a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    process.setProcessEnvironment(env);
    process.start(program);
    ASSERT_TRUE(process.waitForFinished(30000));
    // It has to end by itself with an error status; a crash would also give a nonzero result.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(process.exitCode(), 0);
    const QString said = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(said.contains("ekran bulunamadı")) << said.toStdString();
    EXPECT_TRUE(said.contains("no display found")) << said.toStdString();
    // Qt's own message about a platform plugin that cannot start advises reinstalling, which would
    // mislead the user here.
    EXPECT_FALSE(said.contains("Reinstalling")) << said.toStdString();
}

// Runs the same photos through the probe and through a real window, both with the real face
// library, and compares the faces row by row.
TEST(Probe, ReportsWhatTheWindowDoesWithTheSamePhotos) {
    std::vector<fixtures::Photo> photos = fixtures::Photos();
    if (photos.empty()) GTEST_SKIP() << "no shared photos";
    const QString probe = fixtures::ProgramBeside("vesika-probe");
    if (!QFileInfo::exists(probe)) GTEST_SKIP() << "probe not built";
    QTemporaryDir dir;
    QStringList paths;
    for (const fixtures::Photo& photo : photos)
        paths << fixtures::PhotoAsJpegOrBmp(photo, dir.path());

    QProcess process;
    process.start(probe, paths);
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput())
                                  .remove('\r')
                                  .split('\n', Qt::SkipEmptyParts);
    // A header, one line per photo and a closing line on memory.
    ASSERT_EQ(lines.size(), paths.size() + 2);
    EXPECT_EQ(lines.first(),
              "file,status,src_w,src_h,view_w,view_h,CenterX,CenterY,FaceWidth,"
              "load_ms,scale_ms,detect_ms,thumb_ms,total_ms");
    EXPECT_TRUE(lines.last().startsWith("peak_rss_mib="));

    facelib::OpenCvFaceLibrary library;
    FakeDialogs dialogs;
    // Saved before the pictures are taken in, because that moves the current directory into the
    // temporary folder.
    const QString previous = QDir::currentPath();
    ui::TMainForm form(library, dialogs);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    dialogs.choices << paths;
    form.Action("EnrollPictures1")->trigger();
    QDir::setCurrent(previous);

    QStringList fromWindow, fromProbe;
    // The window keeps records just for photos with a face, and they are written here in the
    // probe's form of name, status and position.
    for (const auto& record : form.Pictures().FaceRecords()) {
        const auto& f = record.FacePosition;
        fromWindow << QString("%1,ok,%2,%3,%4")
                          .arg(QFileInfo(record.SourcePath).fileName())
                          .arg(f.CenterX)
                          .arg(f.CenterY)
                          .arg(f.FaceWidth);
    }
    // Leaves out the header and the memory line.
    for (const QString& line : lines.mid(1, paths.size())) {
        const QStringList cells = line.split(',');
        if (cells[1] == "ok")
            fromProbe << QStringList({cells[0], cells[1], cells[6], cells[7], cells[8]}).join(',');
        else
            EXPECT_TRUE(form.LogMemo()->toPlainText().contains(cells[0] + ": Yüz Bulunamadı."))
                << cells[0].toStdString();
    }
    // Compared as ordered lists, so the order of the photos must agree as well as the numbers.
    EXPECT_EQ(fromProbe, fromWindow);
}

// The probe saves through the window's rules: a file given twice is taken in
// once, and a thumbnail never replaces a photo of the batch, however its path
// is given.
TEST(Probe, FileGivenTwiceIsTakenInOnce_AndAPhotoOfTheBatchIsNeverOverwritten) {
    const QString probe = fixtures::ProgramBeside("vesika-probe");
    if (!QFileInfo::exists(probe)) GTEST_SKIP() << "probe not built";
    QImage portrait = fixtures::SharedPortrait();
    if (portrait.isNull()) GTEST_SKIP() << "no portrait";
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("s");
    QDir(dir.path()).mkpath("D");
    const QByteArray jpeg = fixtures::MakeJpeg(portrait);
    // All four files have the same bytes, so telling them apart has to rest on their paths and not
    // on their contents.
    for (const char* name : {"s/ali.jpg", "s/veli.jpg", "s/zeki.jpg", "D/(r)ali.jpg"})
        ASSERT_TRUE(fixtures::WriteFile(dir.filePath(name), jpeg));
    const QString ali = dir.filePath("s/ali.jpg"), veli = dir.filePath("s/veli.jpg"),
                  zeki = dir.filePath("s/zeki.jpg");

    QProcess twice;
    twice.start(probe, {"--out", dir.filePath("O"), ali, veli, ali, veli, zeki});
    ASSERT_TRUE(twice.waitForFinished(120000));
    // A repeated file is skipped with a message but is not an error.
    EXPECT_EQ(twice.exitCode(), 0);
    // Qt may say something of its own on stderr too; Windows ends lines with \r\n.
    EXPECT_TRUE(QString::fromUtf8(twice.readAllStandardError())
                    .remove('\r')
                    .contains("ali.jpg atlandı: bu dosya bu seçimde iki kez var.\n"
                              "veli.jpg atlandı: bu dosya bu seçimde iki kez var.\n"));
    // Five paths were given, two of them repeats, so three photos are reported.
    EXPECT_EQ(QString::fromUtf8(twice.readAllStandardOutput()).count(",ok,"), 3);
    EXPECT_EQ(QDir(dir.filePath("O")).entryList(QDir::Files),
              QStringList({"(r)ali.jpg", "(r)veli.jpg", "(r)zeki.jpg"}));

    QProcess over;
    // The thumbnail of ali.jpg would be saved as D/(r)ali.jpg, which is itself a photo of this
    // batch.
    over.start(probe, {"--out", dir.filePath("D"), ali, dir.filePath("D/(r)ali.jpg")});
    ASSERT_TRUE(over.waitForFinished(120000));
    EXPECT_EQ(over.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(over.readAllStandardError())
                    .contains(QDir::toNativeSeparators(ali) + " küçük resmi, listedeki " +
                              QDir::toNativeSeparators(dir.filePath("D/(r)ali.jpg")) +
                              " resminin üzerine yazılacaktı."));
    // The bytes must be those written at the start, so the photo was not replaced even for a
    // moment's result.
    EXPECT_EQ(fixtures::ReadFile(dir.filePath("D/(r)ali.jpg")), jpeg);
    // The folder must hold no further file, which also rules out a leftover from a broken-off
    // save.
    EXPECT_EQ(QDir(dir.filePath("D")).entryList(QDir::Files), QStringList{"(r)ali.jpg"});

    // Paths relative to where the probe was started name the same files.
    QDir(dir.path()).mkpath("A");
    QDir(dir.path()).mkpath("B");
    ASSERT_TRUE(fixtures::WriteFile(dir.filePath("A/ali.jpg"), jpeg));
    ASSERT_TRUE(fixtures::WriteFile(dir.filePath("B/(r)ali.jpg"), jpeg));
    QProcess relative;
    // Sets where the relative paths start from; the message must still name the files by their
    // full paths.
    relative.setWorkingDirectory(dir.path());
    relative.start(probe, {"--out", "B", "A/ali.jpg", "B/(r)ali.jpg"});
    ASSERT_TRUE(relative.waitForFinished(120000));
    EXPECT_EQ(relative.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(relative.readAllStandardError())
                    .contains(QDir::toNativeSeparators(dir.filePath("A/ali.jpg")) +
                              " küçük resmi, listedeki " +
                              QDir::toNativeSeparators(dir.filePath("B/(r)ali.jpg")) +
                              " resminin üzerine yazılacaktı."));
    EXPECT_EQ(fixtures::ReadFile(dir.filePath("B/(r)ali.jpg")), jpeg);
    EXPECT_EQ(QDir(dir.filePath("B")).entryList(QDir::Files), QStringList{"(r)ali.jpg"});
}

TEST(Probe, WritesItsTimesWithAPointUnderADecimalCommaLocale) {
    SKIP_ON_WINDOWS(
        "a Windows user's number format is no process setting; check-windows runs the "
        "installed probe under the Turkish locale");
    const QString probe = fixtures::ProgramBeside("vesika-probe");
    if (!QFileInfo::exists(probe)) GTEST_SKIP() << "probe not built";
    // Turkish, as on a school PC, writes 1,5 for one and a half.
    const char* turkish = "tr_TR.UTF-8";
    // Copied into a string, because the next call to setlocale may overwrite the text its result
    // points to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const bool available = std::setlocale(LC_NUMERIC, turkish) != nullptr;
    // The locale was set just to find out whether it exists. The test process goes back at once,
    // and the probe gets it through its environment.
    std::setlocale(LC_NUMERIC, before.c_str());
    if (!available) GTEST_SKIP() << "no tr_TR.UTF-8 locale on this system (scripts/setup makes it)";

    QTemporaryDir dir;
    // Two files: the same one given twice is taken in once.
    const QString photo = dir.filePath("Işıl, Şahin.jpg"),
                  other = dir.filePath("Işıl, Şahin 2.jpg");
    ASSERT_TRUE(fixtures::WriteFile(photo, fixtures::MakeJpeg(fixtures::Quadrants(640, 480))));
    ASSERT_TRUE(fixtures::WriteFile(other, fixtures::MakeJpeg(fixtures::Quadrants(480, 640))));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides the other locale variables, whatever the system has set.
    env.insert("LC_ALL", turkish);
    process.setProcessEnvironment(env);
    process.start(probe, {"--workers", "0", photo, other});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // A header, two photos and the memory line.
    ASSERT_EQ(lines.size(), 4);
    for (const QString& line : lines.mid(1, 2)) {
        SCOPED_TRACE(line.toStdString());
        // The quoted name holds the only comma that is not a separator.
        ASSERT_TRUE(line.startsWith("\"Işıl, Şahin"));
        // Skips the closing quote and the comma after it, so the split sees none of the name. Of
        // the 14 columns 13 are left.
        const QStringList cells = line.mid(line.indexOf("\",") + 2).split(',');
        ASSERT_EQ(cells.size(), 13);
        // After the name, cells 0 to 7 are the status, sizes and face; 8 to 12 are the five times.
        for (const QString& ms : cells.mid(8)) {
            bool number = false;
            ms.toDouble(&number);  // QString reads numbers with a point only
            // The point is asked for as well, since a whole number would also convert.
            EXPECT_TRUE(number && ms.contains('.')) << ms.toStdString();
        }
    }
}

TEST(Probe, RawPixelsThroughCjpegGiveTheProgramsJpegByteForByte) {
    const QString probe = fixtures::ProgramBeside("vesika-probe");
    if (!QFileInfo::exists(probe)) GTEST_SKIP() << "probe not built";
    const QString cjpeg = QStandardPaths::findExecutable("cjpeg");
    if (cjpeg.isEmpty()) GTEST_SKIP() << "no cjpeg";
    QImage portrait = fixtures::SharedPortrait();
    if (portrait.isNull()) GTEST_SKIP() << "no portrait";

    // Three pictures of one face, cut at different sizes, under each kind of name.
    QTemporaryDir dir;
    // The second name has two dots, to see that the last ending alone is replaced: b.c.jpeg gives
    // b.c.ppm.
    const QString a = dir.filePath("a.jpg"), b = dir.filePath("b.c.jpeg"),
                  bmp = dir.filePath("foto.bmp");
    ASSERT_TRUE(fixtures::WriteFile(a, fixtures::MakeJpeg(portrait)));
    ASSERT_TRUE(fixtures::WriteFile(b, fixtures::MakeJpeg(portrait.scaled(900, 900))));
    ASSERT_TRUE(portrait.scaled(300, 300).save(bmp, "BMP"));
    QProcess process;
    process.start(probe, {"--raw", dir.filePath("out"), a, b, bmp});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    const std::pair<QString, QString> pairs[] = {
        {"(r)a.jpg", "(r)a.ppm"}, {"(r)b.c.jpeg", "(r)b.c.ppm"}, {"(r)foto.bmp", "(r)foto.ppm"}};
    for (const auto& [jpeg, ppm] : pairs) {
        SCOPED_TRACE(ppm.toStdString());
        const QString ppmPath = dir.filePath("out/" + ppm);
        const QByteArray pixels = fixtures::ReadFile(ppmPath);
        // The header of a binary PPM: its kind, width and height, and the highest value of a
        // channel.
        const QByteArray header = "P6\n105 120\n255\n";
        EXPECT_TRUE(pixels.startsWith(header));
        // Three bytes per pixel make 37,800, and the header adds 15, so nothing else may be in the
        // file.
        EXPECT_EQ(pixels.size(), header.size() + 105 * 120 * 3);
        QProcess encoder;
        // These settings must match the program's own encoder, or the bytes would differ for
        // identical pixels.
        encoder.start(cjpeg, {"-quality", "90", "-dct", "float", ppmPath});
        ASSERT_TRUE(encoder.waitForFinished(10000));
        const QByteArray reference = encoder.readAllStandardOutput();
        // Without this, an encoder that wrote nothing could match a file that could not be read.
        ASSERT_FALSE(reference.isEmpty());
        // Compared inside EXPECT_TRUE so that a failure does not print two binary files. The
        // thumbnail of a BMP keeps its .bmp name, yet its bytes are compared with a JPEG too.
        EXPECT_TRUE(reference == fixtures::ReadFile(dir.filePath("out/" + jpeg)));
    }
}

// The same close in the middle of a batch, but with the real face library, so that work under way
// on further files has to be ended as well.
TEST(WindowWithWorkers, CloseConfirmedDuringABatch_TheBatchStopsThenTheWindowAndItsWorkersEnd) {
    QImage portrait = fixtures::SharedPortrait();
    if (portrait.isNull()) GTEST_SKIP() << "no portrait";
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
        paths << dir.filePath(QString("%1.jpg").arg(QChar('a' + i)));
        // The pictures grow from 400 to 900 pixels a side, so they take different times to work
        // on.
        ASSERT_TRUE(fixtures::WriteFile(
            paths.last(), fixtures::MakeJpeg(portrait.scaled(400 + 100 * i, 400 + 100 * i))));
    }
    const QString previous = QDir::currentPath();
    facelib::OpenCvFaceLibrary library;
    FakeDialogs dialogs;
    dialogs.exitAnswers << true;
    {
        // Lives in a block of its own, so the window is destroyed before the library's images are
        // counted.
        ui::TMainForm form(library, dialogs);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        bool asked = false;
        QObject::connect(form.LogMemo(), &QPlainTextEdit::textChanged, &form, [&] {
            if (!asked && form.LogMemo()->toPlainText().contains("Taranıyor a.jpg")) {
                asked = true;
                QMetaObject::invokeMethod(&form, "close", Qt::QueuedConnection);
            }
        });
        dialogs.choices << paths;
        form.Action("EnrollPictures1")->trigger();
        // The batch moved the current directory into the temporary folder, which is about to be
        // removed.
        QDir::setCurrent(previous);
        EXPECT_EQ(dialogs.exitQuestions, 1);
        // Files that were prepared ahead must not become rows once the close is confirmed.
        EXPECT_EQ(form.lbFaceList()->count(), 1);
        EXPECT_FALSE(form.isVisible());
    }
    // The library outlives the window, and everything the window and its batch took from it must
    // have been given back.
    EXPECT_EQ(library.LiveImageCount(), 0);
}

TEST_F(MainWindowTest, OpenDialog_OpensWideEnoughThatEveryColumnReadsWhole) {
    SKIP_ON_WINDOWS("Windows shows its own open dialog, which sizes its columns itself");
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("Sınıf 5-Ç"));
    // The bytes are no picture; the file is there for its long name and a size of several digits.
    ASSERT_TRUE(fixtures::WriteFile(m_dir.filePath("Ayşe Yılmaz 12.jpg"), QByteArray(51500, 'x')));
    std::unique_ptr<QFileDialog> dialog(ui::MakePictureDialog(nullptr, QString()));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setViewMode(QFileDialog::Detail);
    dialog->setDirectory(m_dir.path());
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto* tree = dialog->findChild<QTreeView*>("treeView");
    ASSERT_TRUE(tree);
    QAbstractItemModel* model = tree->model();
    (void)QTest::qWaitFor([&] { return model->rowCount(tree->rootIndex()) == 2; });
    // Checked again after the wait, because the wait can also end by running out of time.
    ASSERT_EQ(model->rowCount(tree->rootIndex()), 2);
    // Gives the dialog time to lay out its columns for the entries just read.
    QTest::qWait(50);
    // Fits a 1366 × 768 screen, and shows every column without scrolling.
    EXPECT_LE(dialog->width(), 1366);
    // Takes 70 off the screen's height for the taskbar and title bar.
    EXPECT_LE(dialog->height(), 768 - 70);
    // length() is the sum of all column widths, so if it fits the viewport there is nothing to
    // scroll sideways.
    EXPECT_LE(tree->header()->length(), tree->viewport()->width());
    const QFontMetrics metrics(tree->font());
    for (int r = 0; r < 2; ++r)
        for (int column = 0; column < 4; ++column) {
            const QString text = model->index(r, column, tree->rootIndex()).data().toString();
            SCOPED_TRACE(text.toStdString());
            // Asks for 8 pixels beyond the bare text, as a cell needs some margin before its text
            // is shown without being shortened.
            EXPECT_GT(tree->header()->sectionSize(column), metrics.horizontalAdvance(text) + 8);
        }
    QLocale::setDefault(previous);
}
