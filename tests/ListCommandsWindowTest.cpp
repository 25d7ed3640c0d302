/*
 * Drives the main window with real mouse and key events while scripted dialogs and scripted faces
 * stand behind it, then compares the list, the picture on show and the log. A window test queues
 * one face per picture and one list of paths for the open dialog, and then triggers the enroll
 * command, which has taken in the whole batch by the time the trigger returns. The order matters,
 * because the batch uses up what was queued before it. The overview grid and the main list share
 * one chosen row, so most checks change it on one side and read it on the other. The test of name
 * splitting stands apart and needs no window.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <map>
#include <set>

#include "ClassOverview.h"
#include "CropFrame.h"
#include "FaceList.h"
#include "OverviewDelegate.h"
#include "PictureView.h"
#include "ThumbnailDelegate.h"
#include "WindowTest.h"

namespace {

// Adds the steps these tests share to the window fixture: filling the list, reading its rows,
// opening the overview, and checking that the list, picture view and frame agree on one row.
class ListCommandsWindowTest : public WindowTest {
protected:
    // One row per name; a face 50 wide at x = 20 leaves its picture (the
    // orange sign), at 300 it stands inside.
    void TakeIn(const QStringList& names, const std::function<int(int)>& faceX = {}) {
        // The frame is 1.4 times as wide as the face, so a face 50 wide has one of 70, reaching 35
        // to each side of its centre. At x = 20 its left edge is 20 - 35 = -15, outside the
        // picture; at 300 it is 265, well inside.
        QStringList paths;
        for (int i = 0; i < names.size(); ++i) {
            m_library.Face(faceX ? faceX(i) : 300, 200, 50);
            paths << Picture(names[i]);
        }
        // The whole list of paths is one entry, because an entry answers one opening of the
        // dialog.
        m_dialogs.choices << paths;
        Trigger("EnrollPictures1");
        // A failed ASSERT leaves this helper but not the test that called it, so the count here
        // tells where a later failure began.
        ASSERT_EQ(m_form.lbFaceList()->count(), names.size());
    }
    // Pads the number to three digits, so 7 gives "Öğrenci 007.jpg" and the names are equally
    // long.
    static QStringList Names(int n) {
        QStringList names;
        for (int i = 0; i < n; ++i) names << QString("Öğrenci %1.jpg").arg(i, 3, 10, QChar('0'));
        return names;
    }
    QStringList Rows() {
        QStringList rows;
        for (int i = 0; i < m_form.lbFaceList()->count(); ++i)
            rows << m_form.lbFaceList()->item(i)->text();
        return rows;
    }
    // Returns a value, so it has to use EXPECT: the ASSERT macros compile only in functions
    // returning void. Waiting until the window is active matters because the key presses that
    // follow depend on focus.
    ui::ClassOverview* OpenOverview() {
        Trigger("ClassOverview1");
        auto* overview = m_form.findChild<ui::ClassOverview*>("ClassOverview");
        EXPECT_TRUE(overview && QTest::qWaitForWindowExposed(overview));
        overview->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(overview));
        return overview;
    }
    // The picture on show is that of the row the list has chosen.
    bool ShowsRow(int row) {
        // The images are compared by content, so two rows with identical pictures are told apart
        // by the row number alone. A test that wants the picture itself to prove the row must give
        // its pictures different sizes or contents.
        const auto& records = m_form.Pictures().FaceRecords();
        return m_form.lbFaceList()->currentRow() == row &&
               m_form.imgSource()->Picture() == records[row].ScaledBitmap->Image() &&
               m_form.PaintBox1()->isVisible();
    }
    // Needs at least one line in the log, since last() must not be called on an empty list.
    QString LastLog() {
        return m_form.LogMemo()->toPlainText().split('\n', Qt::SkipEmptyParts).last();
    }
};

}  // namespace

TEST_F(ListCommandsWindowTest, Overview_ItsChoiceSetsTheWindowsRowAndFollowsIt) {
    // Pictures of their own sizes, so each row's picture is told apart.
    QStringList paths;
    // Widths run from 600 to 629 at one height, so no two rows can pass for each other in
    // ShowsRow.
    for (int i = 0; i < 30; ++i) {
        m_library.Face(300, 200, 50);
        paths << Picture(Names(30)[i], 600 + i, 476);
    }
    m_dialogs.choices << paths;
    Trigger("EnrollPictures1");
    ui::ClassOverview* overview = OpenOverview();
    QListView* grid = overview->Grid();
    EXPECT_TRUE(overview->isMaximized());
    EXPECT_EQ(overview->windowTitle(), "Sınıfa Genel Bakış: 30 öğrenci");
    // Opened on the window's row.
    EXPECT_EQ(grid->currentIndex().row(), m_form.lbFaceList()->currentRow());

    // The index is turned into a point in the viewport, so the click goes through the grid's own
    // hit testing as a user's would.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(3, 0)).center());
    EXPECT_TRUE(ShowsRow(3));
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_TRUE(ShowsRow(4));
    // Worked out before the key is pressed: one grid step straight below the present cell.
    // Comparing positions instead of row numbers keeps the check independent of how many columns
    // fit on the screen.
    const QPoint below = grid->visualRect(grid->model()->index(4, 0)).center() +
                         QPoint(0, grid->gridSize().height());
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->visualRect(grid->currentIndex()).center(), below);
    EXPECT_TRUE(ShowsRow(grid->currentIndex().row()));
    QTest::keyClick(grid, Qt::Key_PageDown);
    // From a row past 4, a page must lead beyond row 14, further than a few single steps would.
    EXPECT_GT(grid->currentIndex().row(), 4 + 2 * 5);
    EXPECT_TRUE(ShowsRow(grid->currentIndex().row()));
    QTest::keyClick(grid, Qt::Key_End);
    EXPECT_TRUE(ShowsRow(29));

    // Enter goes to the window with that row; the window's row is followed.
    QTest::keyClick(grid, Qt::Key_Home);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_FALSE(overview->isVisible());
    EXPECT_TRUE(ShowsRow(0));
    // The overview is hidden at this point, and its grid must still follow the main list.
    m_form.lbFaceList()->setCurrentRow(17);
    EXPECT_EQ(grid->currentIndex().row(), 17);
    EXPECT_TRUE(ShowsRow(17));
    // Esc closes it without changing the row.
    OpenOverview();
    EXPECT_EQ(grid->currentIndex().row(), 17);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(overview->isVisible());
    EXPECT_TRUE(ShowsRow(17));
}

TEST_F(ListCommandsWindowTest, Overview_FortyOrMoreWholeCellsAtAMaximised1366x768_WithNameAndSign) {
    // Rows 0, 7, 14 and so on get a frame that leaves the picture and therefore a sign; the others
    // stay inside.
    TakeIn(Names(60), [](int i) { return i % 7 == 0 ? 20 : 300; });
    ui::ClassOverview* overview = OpenOverview();
    // 1366 × 768 less a taskbar and a title bar.
    overview->showNormal();
    // Leaves 1366 × 698 for the contents.
    overview->resize(1366, 768 - 40 - 30);
    QTest::qWait(50);
    QListView* grid = overview->Grid();
    // The overview opens on the window's row, which after a batch is the last one taken in.
    // Without scrolling back, the first cells would lie outside the viewport and not be counted or
    // sampled.
    grid->scrollToTop();
    int whole = 0;
    // contains() is true just for a cell that lies wholly inside the viewport, so one cut off at
    // the bottom adds nothing to the count.
    for (int i = 0; i < grid->model()->rowCount(); ++i)
        whole += grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(i, 0)));
    EXPECT_GE(whole, 40);

    const QImage shot = grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB888);
    const QColor sign(ui::ThumbnailDelegate::kSignColour);
    // Rows 0 and 7 should carry the sign and row 1 should not, so both outcomes are sampled.
    for (int i : {0, 1, 7}) {
        SCOPED_TRACE(i);
        const QRect cell = grid->visualRect(grid->model()->index(i, 0));
        // The thumbnail's top-right corner, 8 in from the cell's left.
        const QPoint corner = cell.topLeft() + QPoint(8 + 104 - 2, 4 + 2);
        EXPECT_EQ(shot.pixelColor(corner) == sign, i % 7 == 0);
        // Text in the line under the thumbnail.
        const QRect line(cell.left() + 4, cell.top() + 4 + 120 + 2, cell.width() - 8, 16);
        // A blank line has one colour along its middle; letters crossing it add others. The test
        // thus proves that something is written without depending on the font.
        std::set<QRgb> colours;
        for (int x = line.left(); x <= line.right(); ++x)
            colours.insert(shot.pixel(x, line.center().y()));
        EXPECT_GT(colours.size(), 1u);
    }
}

TEST_F(ListCommandsWindowTest, Delete_DropsTheChosenRow_LogsIt_TheFileStays_TheNextRowShows) {
    TakeIn({"a.jpg", "b.jpg", "c.jpg"});
    // The bytes are read before the deletion and again after it, so a rewritten file would be
    // noticed as well as a missing one.
    QFile b(m_dir.filePath("b.jpg"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    const QByteArray bytes = b.readAll();
    b.close();
    // The key press needs an active window and a focused list to reach the delete command.
    m_form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_form));
    QListWidget* list = m_form.lbFaceList();
    list->setFocus();
    list->setCurrentRow(1);

    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(Rows(), QStringList({"a.jpg", "c.jpg"}));
    EXPECT_EQ(m_form.Pictures().FaceRecords().size(), 2u);
    EXPECT_EQ(m_form.Pictures().FaceRecords()[1].SourcePath, m_dir.filePath("c.jpg"));
    EXPECT_EQ(LastLog(), "b.jpg listeden çıkarıldı; diskteki dosyasına dokunulmadı.");
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), bytes);
    // Row 1 is still the chosen number, but it now holds c.jpg, which moved up into the gap.
    EXPECT_TRUE(ShowsRow(1));

    // The last row gone, the one before it shows; the last of all, nothing.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(Rows(), QStringList({"a.jpg"}));
    EXPECT_TRUE(ShowsRow(0));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(m_form.imgSource()->Picture().isNull());
    EXPECT_FALSE(m_form.PaintBox1()->isVisible());
    // These commands need at least one row, so they must go off with the last one.
    for (const char* name : {"RemoveRow1", "KkResimleriKaydet1", "ClassOverview1"})
        EXPECT_FALSE(m_form.Action(name)->isEnabled()) << name;
    EXPECT_TRUE(QFile::exists(m_dir.filePath("a.jpg")));

    // A dropped photo may be taken in again.
    m_library.Face(300, 200, 50);
    m_dialogs.choices << QStringList{m_dir.filePath("b.jpg")};
    Trigger("EnrollPictures1");
    EXPECT_EQ(Rows(), QStringList({"b.jpg"}));
}

TEST_F(ListCommandsWindowTest, Delete_InTheOverviewDropsItsRow_NotWhileABatchRuns) {
    TakeIn({"a.jpg", "b.jpg", "c.jpg"});
    ui::ClassOverview* overview = OpenOverview();
    QTest::keyClick(overview->Grid(), Qt::Key_Home);
    QTest::keyClick(overview->Grid(), Qt::Key_Delete);
    EXPECT_EQ(Rows(), QStringList({"b.jpg", "c.jpg"}));
    EXPECT_EQ(overview->Grid()->currentIndex().row(), 0);
    EXPECT_EQ(overview->windowTitle(), "Sınıfa Genel Bakış: 2 öğrenci");
    overview->hide();

    // Pressed while the next batch's second file is being taken in.
    QString during;
    // The log changes while the batch is still inside Trigger, so this handler runs in the middle
    // of it. A filled "during" makes it act once, although later log lines call it again.
    QObject::connect(m_form.LogMemo(), &QPlainTextEdit::textChanged, &m_form, [&] {
        if (!during.isEmpty() || !m_form.LogMemo()->toPlainText().endsWith("Taranıyor e.jpg"))
            return;
        during = m_form.Action("RemoveRow1")->isEnabled() ? "enabled" : "disabled";
        // A row is chosen first, so that the key would have something to delete if the command
        // were still on.
        m_form.lbFaceList()->setCurrentRow(0);
        QTest::keyClick(m_form.lbFaceList(), Qt::Key_Delete);
    });
    for (int i = 0; i < 3; ++i) m_library.Face(300, 200, 50);
    m_dialogs.choices << QStringList{Picture("d.jpg"), Picture("e.jpg"), Picture("f.jpg")};
    Trigger("EnrollPictures1");
    EXPECT_EQ(during, "disabled");
    EXPECT_EQ(Rows(), QStringList({"b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"}));
    EXPECT_TRUE(m_form.Action("RemoveRow1")->isEnabled());
}

// Works in two passes: first it records which command owns each key, then it checks every hint
// against the key of its owner.
TEST_F(ListCommandsWindowTest, EveryCommandHasAHintNamingItsKey_NoKeyStartsTwo) {
    // Toolbar buttons that repeat a menu item show the item's key.
    const std::map<QString, QString> repeats = {{"ToolButton2", "EnrollPictures1"},
                                                {"ToolButton1", "KkResimleriKaydet1"},
                                                {"ToolButton3", "ClearDatabase1"},
                                                {"ToolButton8", "Exit1"}};
    std::map<QString, QString> owners;  // key -> command
    // The EXPECT lets the loop go on after a clash, so one run reports all keys that two commands
    // share.
    auto own = [&](const QString& name, const QKeySequence& key) {
        const QString text = key.toString(QKeySequence::NativeText);
        EXPECT_FALSE(owners.count(text))
            << text.toStdString() << " starts " << owners[text].toStdString() << " and "
            << name.toStdString();
        owners[text] = name;
    };
    std::map<QString, QString> hints;
    for (QAction* action : m_form.findChildren<QAction*>()) {
        if (action->objectName().isEmpty()) continue;  // Qt's own, e.g. the menus'
        hints[action->objectName()] = action->toolTip();
        // A repeating button is left out here, as its key belongs to the menu item and would
        // otherwise count as a clash.
        if (!repeats.count(action->objectName())) {
            EXPECT_FALSE(action->shortcut().isEmpty()) << action->objectName().toStdString();
            own(action->objectName(), action->shortcut());
        }
    }
    // These two are plain buttons and not actions, so the loop above does not find them. They are
    // found even while hidden.
    for (const char* name : {"BatchStop", "BatchNoteClose"}) {
        auto* button = m_form.findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        hints[name] = button->toolTip();
        own(name, button->shortcut());
    }
    // Twenty named actions and the two batch buttons make 22.
    EXPECT_GE(hints.size(), 22u);
    for (const auto& [name, hint] : hints) {
        SCOPED_TRACE(name.toStdString());
        const QString owner = repeats.count(name) ? repeats.at(name) : name;
        QString key;
        // Looks the map up backwards, from command to key text, as it is keyed by the text.
        for (const auto& [text, command] : owners)
            if (command == owner) key = text;
        ASSERT_FALSE(key.isEmpty());
        EXPECT_TRUE(hint.endsWith(" (" + key + ")")) << hint.toStdString();
        // The space and brackets take three characters, so this asks for at least four characters
        // of description before the key.
        EXPECT_GT(hint.size(), key.size() + 6);
    }
}

TEST_F(ListCommandsWindowTest, ZoomKeys_ShrinkAndGrowTheFrame) {
    TakeIn({"a.jpg"});
    m_form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_form));
    const QRect start = m_form.PaintBox1()->geometry();
    QTest::keyClick(&m_form, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_LT(m_form.PaintBox1()->width(), start.width());
    QTest::keyClick(&m_form, Qt::Key_Plus, Qt::ControlModifier);
    // One step down and one step up must cancel out exactly, in position as well as size.
    EXPECT_EQ(m_form.PaintBox1()->geometry(), start);
}

// Checks the split of a file name over the two lines under a thumbnail, measured with the
// application's font.
TEST(OverviewNames, OrdinaryNamesShowWhole_OnlyAnOverlongOneLosesItsMiddle) {
    const QFontMetrics metrics(QApplication::font());
    const int width = ui::OverviewDelegate::CellSize().width() - 4;
    for (const QString name :
         {QStringLiteral("Zeynep Polat 362.jpg"), QStringLiteral("Mustafa Özdemir 165.jpg"),
          QStringLiteral("Gülşen Korkmaz 12.jpg"), QStringLiteral("İpek Şimşek.jpg"),
          QStringLiteral("Ali.jpg")}) {
        SCOPED_TRACE(name.toStdString());
        const QStringList lines = ui::OverviewDelegate::TwoLines(metrics, name, width);
        ASSERT_LE(lines.size(), 2);
        // Joining the lines with one space gives the name back, so the break falls on a space and
        // no character is lost.
        EXPECT_EQ(lines.join(QLatin1Char(' ')), name);
        for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), width);
    }
    const QString overlong = QStringLiteral("Ayşe Gülizar Nur Karaosmanoğlu Büyükkahraman 401.jpg");
    const QStringList lines = ui::OverviewDelegate::TwoLines(metrics, overlong, width);
    ASSERT_EQ(lines.size(), 2);
    // The start and the number at the end are what tell two long names apart, so both must survive
    // the cut.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Ayşe")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("401.jpg")));
    EXPECT_LE(metrics.horizontalAdvance(lines[1]), width);
}
