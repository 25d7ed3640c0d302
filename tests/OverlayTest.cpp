/*
 * Drives the main form's crop frame with made-up mouse events, then checks the about box and the
 * help page. The overlay tests take in a picture whose face is scripted, press, move and release
 * over the frame, and compare its place, its outline colour and the cuts the library was asked
 * for. The about box is measured widget by widget in several fonts, and again in child processes
 * at other display scales. Faces and file choices have to be queued before the menu action is
 * triggered, because the action uses them up while it runs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "About.h"
#include "CropFrame.h"
#include "Dialogs.h"
#include "FaceList.h"
#include "FakeDialogs.h"
#include "Fixtures.h"
#include "MainForm.h"
#include "PictureView.h"
#include "ScriptedFaceLibrary.h"
#include "Systems.h"
#include "WindowTest.h"

namespace {

// Mouse points are in the frame's own coordinates, so the same point means another place in the
// picture once the frame has moved.
class OverlayTest : public WindowTest {
protected:
    // Takes in one 705 x 476 quadrant picture with a face of the given width.
    void TakeIn(int centerX, int centerY, int width) {
        const QString path = Picture("a.jpg");
        // The frame is 1.4 times the face's width across and 1.6 times down, centred on the face:
        // a face 100 wide at (300, 200) gives 140 x 160 at (300 - 70, 200 - 80) = (230, 120).
        m_library.Face(centerX, centerY, width);
        m_dialogs.choices << QStringList{path};
        m_form.Action("EnrollPictures1")->trigger();
        ASSERT_EQ(m_form.lbFaceList()->count(), 1);
        // The intake makes a cut of its own; dropping it here leaves the tests with just the cuts
        // their drags cause.
        m_library.copies.clear();
    }

    // Hands the event straight to the frame, without the system's choice of the widget under the
    // pointer. A test can therefore give points outside the frame, or a move with no button held,
    // and the frame itself must decide what to do.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget* frame = Frame();
        QMouseEvent event(type, QPointF(at), QPointF(frame->mapTo(frame->window(), at)),
                          QPointF(frame->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(frame, &event);
    }
    void Press(QPoint at, Qt::MouseButton b = Qt::LeftButton) {
        // On a press the held buttons already include the one pressed; on a release they no longer
        // do. The frame's handlers may rely on this Qt convention, so the helpers keep to it.
        Send(QEvent::MouseButtonPress, at, b, b);
    }
    void Move(QPoint at, Qt::MouseButtons held = Qt::LeftButton) {
        Send(QEvent::MouseMove, at, Qt::NoButton, held);
    }
    void Release(QPoint at, Qt::MouseButton b = Qt::LeftButton) {
        Send(QEvent::MouseButtonRelease, at, b, Qt::NoButton);
    }
    QWidget* Frame() { return m_form.PaintBox1(); }
    // Converted to a format without alpha, so that colours compare by red, green and blue alone.
    QImage Grab() { return Frame()->grab().toImage().convertToFormat(QImage::Format_RGB888); }
};

const QColor kLime(0, 255, 0), kYellow(255, 255, 0);

}  // namespace

TEST_F(OverlayTest, EmptyList_PaintsNothingAndMouseChangesNothing) {
    const QImage image = Grab();
    const QColor first = image.pixelColor(0, 0);
    // Every pixel equals the first one, so no outline or picture remnant is drawn; that the one
    // colour is not lime is checked after.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixelColor(x, y), first);
    EXPECT_NE(first, kLime);
    Press({10, 10});
    Move({40, 40});
    Release({40, 40});
    // A drag of 30 pixels each way leaves the frame at its starting place and size.
    EXPECT_EQ(Frame()->geometry(), QRect(8, 8, 109, 124));
    EXPECT_EQ(m_library.detectCalls, 0);
}

TEST_F(OverlayTest, Outline_YellowWhileHeldLimeAfter_PictureBeneathInside) {
    TakeIn(300, 200, 100);  // frame (230, 120) 140 x 160 over the quadrant corner (352, 238)
    QImage idle = Grab();
    EXPECT_EQ(idle.pixelColor(0, 0), kLime);
    // The last pixel of a 140 x 160 frame is (139, 159), so the outline must lie inside the
    // frame's own bounds.
    EXPECT_EQ(idle.pixelColor(139, 159), kLime);
    EXPECT_EQ(idle.pixelColor(70, 0), kLime);
    // Inside, the picture pixel that lies beneath: the view is at (1, 1) in the panel.
    const QImage& picture = m_form.imgSource()->Picture();
    // One point in each quadrant: in the picture they are x 239 or 359, either side of 352, and y
    // 129 or 269, either side of 238. A frame that showed the picture shifted or plain would fail
    // at one of them at least.
    for (QPoint p : {QPoint(10, 10), QPoint(130, 10), QPoint(10, 150), QPoint(130, 150)})
        EXPECT_EQ(idle.pixelColor(p), picture.pixelColor(p + QPoint(230 - 1, 120 - 1)));

    Press({20, 20});
    EXPECT_EQ(Grab().pixelColor(0, 0), kYellow);
    Release({20, 20});
    EXPECT_EQ(Grab().pixelColor(0, 0), kLime);
}

TEST_F(OverlayTest, Drag_MovesTheCentreAndRecutsOncePerMove) {
    TakeIn(300, 200, 100);
    Press({20, 20});
    // Ten right and five down from the press point, so the frame goes from (230, 120) to (240,
    // 125).
    Move({30, 25});
    EXPECT_EQ(Frame()->pos(), QPoint(240, 125));
    // The start point stays; the frame moved, so (25, 25) is 5 right of it now.
    Move({25, 25});
    EXPECT_EQ(Frame()->pos(), QPoint(245, 130));
    Release({25, 25});
    // Two moves give two cuts, at the places the frame reached; the release adds none.
    EXPECT_EQ(m_library.copies,
              (std::vector<QRect>{QRect(240, 125, 140, 160), QRect(245, 130, 140, 160)}));
    const auto& face = m_form.Pictures().FaceRecords()[0].FacePosition;
    // The record follows the frame: 300 + 10 + 5 = 315 and 200 + 5 + 5 = 210, which is also the
    // centre of the last cut, (245 + 70, 130 + 80).
    EXPECT_EQ(QPoint(face.CenterX, face.CenterY), QPoint(315, 210));
    EXPECT_FALSE(m_form.Pictures().FrameDragging());
}

TEST_F(OverlayTest, Drag_StopsAtOneFromTheTopLeftAndInsideTheView) {
    TakeIn(300, 200, 100);
    Press({5, 5});
    // Asks for 405 pixels up and left, far past the corner; the near limit is 1, not 0.
    Move({-400, -400});
    EXPECT_EQ(Frame()->pos(), QPoint(1, 1));
    Move({5000, 5000});  // the left button holds the mouse: far outside still counts
    // At the far side the frame may lie flush with the view's edge, hence 705 - 140 = 565 and 476
    // - 160 = 316.
    EXPECT_EQ(Frame()->pos(), QPoint(705 - 140, 476 - 160));
    Release({5000, 5000});
    EXPECT_EQ(m_library.copies.back(), QRect(565, 316, 140, 160));
}

TEST_F(OverlayTest, FrameLargerThanTheView_DragEndsAtZeroOrBelow_GrowingIsNotLimited) {
    TakeIn(350, 240, 600);  // 840 x 960: larger than the view both ways
    // The corner is at (-70, -240): taking a picture in leaves a frame that sticks out where the
    // face puts it.
    EXPECT_EQ(Frame()->geometry(), QRect(350 - 420, 240 - 480, 840, 960));  // not limited
    m_form.Action("ToolButton11")->trigger();
    EXPECT_LT(Frame()->x(), -70);  // growing is not limited either
    Press({500, 500});
    // One pixel of movement is enough to bring the limits in, which then move the frame much
    // further than the pointer went.
    Move({501, 501});
    EXPECT_LE(Frame()->x(), 0);
    EXPECT_LE(Frame()->y(), 0);
    // With a frame wider than the view, the far limit 705 - width is below zero and wins over the
    // near limit of 1. The right edge ends flush and the left edge stays outside; the height
    // follows the same rule.
    EXPECT_EQ(Frame()->x(), 705 - Frame()->width());
    EXPECT_EQ(Frame()->y(), 476 - Frame()->height());
    Release({501, 501});
}

TEST_F(OverlayTest, RightOrMiddleDrag_FollowsOverTheFrameAndEndsOnItsReleaseAnywhere) {
    TakeIn(300, 200, 100);
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(button);
        // Read anew for each button, because the second drag starts where the first one left the
        // frame, five pixels further right.
        const QPoint start = Frame()->pos();
        Press({20, 20}, button);
        Move({25, 20}, button);
        EXPECT_EQ(Frame()->pos(), start + QPoint(5, 0));
        // The frame is 140 wide, so x = 400 lies outside it. A left drag would go on here; the
        // other buttons pause until the pointer is back.
        Move({400, 20}, button);  // the pointer left the frame: no capture, no move
        EXPECT_EQ(Frame()->pos(), start + QPoint(5, 0));
        Release({400, 20}, button);
        EXPECT_FALSE(m_form.Pictures().FrameDragging());
        // The press was at (20, 20), so a drag still alive would add another 5 and put the frame
        // at start + (10, 0).
        Move({25, 20}, Qt::NoButton);  // back over the frame: nothing follows
        EXPECT_EQ(Frame()->pos(), start + QPoint(5, 0));
    }
}

TEST_F(OverlayTest, RowChosenAfterOrDuringADrag_ShowsItsOwnPictureFrameAndThumbnail) {
    struct Case {
        const char* what;
        Qt::MouseButton button;
        bool releasedOutsideFirst;
    };
    for (const Case& c : {Case{"right drag released outside", Qt::RightButton, true},
                          Case{"left button still held", Qt::LeftButton, false}}) {
        SCOPED_TRACE(c.what);
        // Empties the list first, so both cases start from the same two rows.
        m_form.Action("ClearDatabase1")->trigger();
        m_library.Face(300, 200, 100);
        // Faces are handed out in the order of the files: the first goes to a.jpg, this one to
        // b.jpg. The sizes differ, so a frame kept from the wrong row would show in the geometry
        // below.
        m_library.Face(200, 200, 80);
        m_dialogs.choices << QStringList{Picture("a.jpg"), Picture("b.jpg")};
        m_form.Action("EnrollPictures1")->trigger();
        const auto& records = m_form.Pictures().FaceRecords();
        ASSERT_EQ(records.size(), 2u);
        const QImage first = *records[0].Thumbnail;
        // Counted rather than cleared, since the intake has already made its cuts; the count must
        // not grow from here on.
        const size_t copies = m_library.copies.size();
        Press({20, 20}, c.button);
        // Let go well to the right of the frame, so the release arrives from outside it.
        if (c.releasedOutsideFirst) Release({600, 20}, c.button);
        // The user picks the other row with the keys.
        QListWidget* list = m_form.lbFaceList();
        list->setFocus();
        // The last row taken in is the selected one, so one step up reaches row 0 while the drag
        // may still be under way.
        QTest::keyClick(list, Qt::Key_Up);
        EXPECT_EQ(list->currentRow(), 0);
        // If the drag outlived the change of row, this move would shift the first row's frame by
        // (10, 10) and recut its thumbnail.
        Move({30, 30}, c.button);
        if (!c.releasedOutsideFirst) Release({30, 30}, c.button);
        EXPECT_FALSE(m_form.Pictures().FrameDragging());
        EXPECT_EQ(Frame()->geometry(), QRect(230, 120, 140, 160));
        EXPECT_EQ(m_library.copies.size(), copies);
        EXPECT_EQ(*records[0].Thumbnail, first);
    }
}

TEST_F(OverlayTest, ReleaseThatNeverCame_EndsTheDrag) {
    struct Case {
        const char* what;
        bool boxOpens;
    };
    for (const Case& c : {Case{"a box opened while the frame was held", true},
                          Case{"another window took the release", false}}) {
        SCOPED_TRACE(c.what);
        TakeIn(300, 200, 100);
        // A copy kept aside, so that a recut of the record's own thumbnail can be told from it
        // later.
        const QImage thumbnail = *m_form.Pictures().FaceRecords().back().Thumbnail;
        Press({20, 20});
        if (c.boxOpens) {
            QDialog box(&m_form);
            box.setModal(true);
            box.show();
            // Checked before any further mouse event: opening the box must end the drag by itself,
            // not the next move. In the other case it is the move without a button that ends it.
            EXPECT_FALSE(m_form.Pictures().FrameDragging());
            box.close();
        }
        // The pointer passes over the frame with no button held.
        Move({40, 40}, Qt::NoButton);
        Move({60, 60}, Qt::NoButton);
        EXPECT_FALSE(m_form.Pictures().FrameDragging());
        EXPECT_EQ(Frame()->geometry(), QRect(230, 120, 140, 160));
        EXPECT_TRUE(m_library.copies.empty());
        EXPECT_EQ(*m_form.Pictures().FaceRecords().back().Thumbnail, thumbnail);
        EXPECT_EQ(Grab().pixelColor(0, 0), kLime);
        // TakeIn expects exactly one row after it, so the list has to be empty before the next
        // case.
        m_form.Action("ClearDatabase1")->trigger();
    }
}

TEST_F(OverlayTest, HiddenFrameTakesNoInput) {
    TakeIn(300, 200, 100);
    // Worked out while the frame is still shown, since clearing the list hides it.
    const QPoint middle = Frame()->mapTo(&m_form, Frame()->rect().center());
    m_form.Action("ClearDatabase1")->trigger();
    EXPECT_FALSE(Frame()->isVisible());
    // A real press through the window where the frame stood: it reaches
    // whatever lies beneath, never the hidden frame.
    QTest::mousePress(m_form.windowHandle(), Qt::LeftButton, {}, middle);
    EXPECT_FALSE(m_form.Pictures().FrameDragging());
    QTest::mouseRelease(m_form.windowHandle(), Qt::LeftButton, {}, middle);
}

TEST_F(OverlayTest, AfterTheWindowShrinks_FrameAndViewShowThePictureAlikeTheCutStays) {
    // Taken in at the window's first size, so the picture is wider than the
    // view once the window is made smaller: whatever the screen's size.
    ASSERT_EQ(m_form.imgSource()->width(), 705);
    m_library.Face(600, 200, 100);
    m_dialogs.choices << QStringList{Picture("a.jpg", 1200, 476)};
    m_form.Action("EnrollPictures1")->trigger();
    const QSize picture = m_form.imgSource()->Picture().size();
    ASSERT_EQ(picture.width(), 705);
    const QImage thumbnail = *m_form.Pictures().FaceRecords()[0].Thumbnail;
    // Taking 300 off the window takes the same off the view: 705 - 300 = 405. The wait lets the
    // new layout settle before it is measured.
    m_form.resize(m_form.width() - 300, m_form.height());
    QTest::qWait(20);
    ASSERT_EQ(m_form.imgSource()->width(), 405);

    // The view shows it 405 wide; the frame (530, 120) 140 x 160 shrinks with it.
    const double s = 405.0 / picture.width();
    // The height shown is a whole number of pixels with the fraction dropped, so the vertical
    // factor can differ slightly from s and is worked out apart.
    const double t = double(picture.height() * 405 / picture.width()) / picture.height();
    // A QRect built from two points includes the second one, hence the - 1 on the right and bottom
    // edges.
    EXPECT_EQ(Frame()->geometry(), QRect(QPoint(qRound(530 * s), qRound(120 * t)),
                                         QPoint(qRound(670 * s) - 1, qRound(280 * t) - 1)));
    const QImage view = m_form.imgSource()->grab().toImage().convertToFormat(QImage::Format_RGB888);
    const QImage frame = Grab();
    int differing = 0;
    // Leaves out the outermost row and column on each side, where the outline covers the picture.
    for (int y = 1; y < frame.height() - 1; ++y)
        for (int x = 1; x < frame.width() - 1; ++x) {
            const QColor a = frame.pixelColor(x, y);
            const QColor b = view.pixelColor(Frame()->pos() + QPoint(x, y) - QPoint(1, 1));
            // Adds up the differences of the three channels and counts the pixel only when they
            // exceed 30, so small rounding differences in scaling pass.
            differing += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                             std::abs(a.blue() - b.blue()) >
                         30;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(*m_form.Pictures().FaceRecords()[0].Thumbnail, thumbnail);

    // A drag of 10 screen pixels moves the cut by 10 / s picture pixels.
    m_library.copies.clear();
    Press({20, 20});
    Move({30, 20});
    Release({30, 20});
    ASSERT_EQ(m_library.copies.size(), 1u);
    // 10 / 0.574 is about 17.4, so the cut starts at 530 + 17 = 547. Its size stays 140 x 160
    // because the cut is kept in picture pixels, whatever the view shows.
    EXPECT_EQ(m_library.copies[0], QRect(530 + qRound(10 / s), 120, 140, 160));
}

namespace {

// What a user would see cut or overlapping in the about box, one line each;
// empty when every text shows whole.
QStringList AboutBoxFaults(ui::TfAbout& box) {
    QStringList faults;
    auto name = [](QWidget* w) { return w->objectName(); };
    auto rect = [](QRect r) {
        return QString("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QFrame* bevel = box.findChild<QFrame*>("Bevel1");
    // The bevel's own border is taken off, so a text drawn over the border counts as leaving it.
    const QRect inside =
        bevel->geometry().marginsRemoved(QMargins(1, 1, 1, 1) * bevel->frameWidth());
    QList<QWidget*> placed{box.findChild<QLabel*>("Image1")};
    for (const char* n : {"Label2", "Label3", "Label4", "Label5", "Label1"}) {
        QLabel* label = box.findChild<QLabel*>(n);
        placed << label;
        // A wrapping label is asked for the height its text needs at its present width, so only
        // its height can fall short; a single-line label is compared with its size hint both ways.
        const QSize needed = label->wordWrap()
                                 ? QSize(label->width(), label->heightForWidth(label->width()))
                                 : label->sizeHint();
        if (label->width() < needed.width() || label->height() < needed.height())
            faults << QString("%1 %2 needs %3x%4")
                          .arg(n, rect(label->geometry()))
                          .arg(needed.width())
                          .arg(needed.height());
    }
    // A widget that just touches the inner edge still counts as inside.
    for (QWidget* w : placed)
        if (!inside.contains(w->geometry()))
            faults << name(w) + " " + rect(w->geometry()) + " leaves the bevel " + rect(inside);
    for (int i = 0; i < placed.size(); ++i)
        for (int j = i + 1; j < placed.size(); ++j)
            if (placed[i]->geometry().intersects(placed[j]->geometry()))
                faults << name(placed[i]) + " " + rect(placed[i]->geometry()) + " overlaps " +
                              name(placed[j]) + " " + rect(placed[j]->geometry());
    QPushButton* ok = box.findChild<QPushButton*>("Button1");
    // Its text with a little room each side; the style's own least width is its choice.
    if (ok->width() < ok->fontMetrics().horizontalAdvance(ok->text()) + 8 ||
        ok->height() < ok->sizeHint().height())
        faults << "Button1 " + rect(ok->geometry()) + " is smaller than its text needs";
    if (ok->geometry().intersects(bevel->geometry())) faults << "Button1 overlaps the bevel";
    for (QWidget* w : QList<QWidget*>{bevel, ok})
        if (!box.rect().contains(w->geometry()))
            faults << name(w) + " " + rect(w->geometry()) + " leaves the box " + rect(box.rect());
    // An empty line between the paragraph's last line and the contact line.
    QLabel* paragraph = box.findChild<QLabel*>("Label3");
    QLabel* contactLine = box.findChild<QLabel*>("Label4");
    // Measured from the height the paragraph's text needs, not the label's bottom, which may be
    // lower. With the label at 80, a text 30 high and lines of 15, the contact line has to start
    // at 125 or below.
    if (contactLine->y() - (paragraph->y() + paragraph->heightForWidth(paragraph->width())) <
        contactLine->fontMetrics().lineSpacing())
        faults << "no empty line above the contact line";
    return faults;
}

}  // namespace

TEST(AboutBox, FixedSizeTurkishTextsAndOnlyTheButtonCloses) {
    // The box deletes itself once closed, so it lives on the heap, and the QPointer turns null
    // when that happens.
    QPointer<ui::TfAbout> box = new ui::TfAbout();
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    // As drawn where the program's font has the 13-pixel line it was drawn
    // for; a taller line makes it larger.
    if (box->fontMetrics().lineSpacing() <= 13) {
        EXPECT_EQ(box->size(), QSize(557, 273));
        EXPECT_EQ(box->findChild<QPushButton*>("Button1")->geometry(), QRect(456, 233, 75, 25));
    }
    EXPECT_GE(box->width(), 557);
    EXPECT_GE(box->height(), 273);
    // Equal least and greatest sizes are what keep the user from resizing it, whatever size the
    // font led to.
    EXPECT_EQ(box->minimumSize(), box->maximumSize());
    EXPECT_EQ(box->windowTitle(), "Program Hakkında");
    EXPECT_FALSE(box->windowFlags() & Qt::WindowMinMaxButtonsHint);
    auto text = [&](const char* name) { return box->findChild<QLabel*>(name)->text(); };
    EXPECT_EQ(text("Label2"),
              "Programın amacı e-okul için öğrenci fotoğraflarının otomatik olarak uygun "
              "boyutlarda hazırlanmasıdır.");
    EXPECT_EQ(
        text("Label3"),
        "\"Resim Dosyalarını Aç\" menüsünden pek çok resmi seçebilirsiniz. Program resimlerdeki "
        "yüzleri otomatik olarak algılayıp uygun boyutlarda kaydetmeye olanak sağlar.");
    EXPECT_EQ(text("Label4"), "Görüş, öneri ve sorularınız için iletişim adresi");
    EXPECT_TRUE(box->findChild<QLabel*>("Label5")->font().bold());
    EXPECT_EQ(box->findChild<QLabel*>("Label4")->x(), 52);
    EXPECT_GE(box->findChild<QLabel*>("Label4")->y(), 134);
    EXPECT_FALSE(box->findChild<QLabel*>("Image1")->pixmap().isNull());
    EXPECT_EQ(AboutBoxFaults(*box), QStringList());
    QPushButton* ok = box->findChild<QPushButton*>("Button1");
    EXPECT_EQ(ok->text(), "Tamam");

    QTest::keyClick(box, Qt::Key_Escape);
    // The pointer is tested first, because a box closed by Escape could already be gone.
    EXPECT_TRUE(box && box->isVisible());
    ok->click();
    QTest::qWait(20);
    // A deletion put off with deleteLater waits for an event loop; delivering it here makes the
    // check below certain.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());  // each showing uses a fresh box
}

// The program's font and larger or wider ones, as a user's settings give
// them; at whatever display scale this process runs (see the next test).
TEST(AboutBox, EveryTextShowsWholeInTheProgramsFontAndLargerOnes) {
    const QString screenshots = qEnvironmentVariable("VESIKA_TEST_SCREENSHOTS");
    const QFont program = ui::ProgramFont();
    QFont serif("DejaVu Serif");
    serif.setStyleHint(QFont::Serif);
    serif.setPixelSize(14);
    QFont wide = program;
    // Widens the text without making its lines taller, which tries the widths and the wrapping
    // apart from the height.
    wide.setLetterSpacing(QFont::PercentageSpacing, 130);
    struct Case {
        const char* name;
        QFont font;
    } cases[] = {{"program", program}, {"13px", program}, {"15px", program},
                 {"22px", program},    {"serif", serif},  {"wide", wide}};
    // The sizes are set by index, so these lines must follow the order of the list above.
    cases[1].font.setPixelSize(13);
    cases[2].font.setPixelSize(15);
    cases[3].font.setPixelSize(22);
    // Set by the next test: the system's scale times the one it adds.
    const QByteArray ratio = qgetenv("VESIKA_TEST_PIXEL_RATIO");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TfAbout box;
        box.setFont(c.font);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        // Unset when the test is run directly, and then any pixel ratio is accepted.
        if (!ratio.isEmpty()) {
            EXPECT_NEAR(box.devicePixelRatio(), ratio.toDouble(), 1e-6);
        }
        EXPECT_EQ(AboutBoxFaults(box), QStringList());
        EXPECT_EQ(box.minimumSize(), box.maximumSize());
        // One picture for the program's unchanged font; a ratio of 1.25 gives about-125.png, so
        // runs at different scales do not overwrite each other.
        if (!screenshots.isEmpty() && c.font == program)
            box.grab().save(
                QDir(screenshots)
                    .filePath(QString("about-%1.png").arg(box.devicePixelRatio() * 100)));
    }
}

TEST(AboutBox, EveryTextShowsWholeAtEachDisplayScale) {
    // Qt reads the scale factor when the application starts, so each scale needs a process of its
    // own.
    for (const char* scale : {"1.25", "1.5", "2"}) {
        SCOPED_TRACE(scale);
        QProcessEnvironment environment;
        environment.insert("QT_SCALE_FACTOR", scale);
        // The factor multiplies the ratio already in force: 1.5 on a screen of ratio 2 makes 3.
        environment.insert(
            "VESIKA_TEST_PIXEL_RATIO",
            QString::number(qApp->devicePixelRatio() * QByteArray(scale).toDouble()));
        const fixtures::SuiteRun run = fixtures::RunThisSuite(
            "AboutBox.EveryTextShowsWholeInTheProgramsFontAndLargerOnes", environment);
        EXPECT_TRUE(run.Passed()) << run.output.toStdString();
        // A filter that matches no test also ends in success, so the output must say that one test
        // ran. Renaming that test means changing the filter as well.
        EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
    }
}

TEST(WebPage, OpensTheInstalledHelpPage) {
    ScriptedFaceLibrary library;
    FakeDialogs dialogs;
    ui::TMainForm form(library, dialogs);
    form.Action("ToolButton13")->trigger();
    // Must hold before the first entry is taken below.
    ASSERT_EQ(dialogs.opened.size(), 1);
    const QUrl url = dialogs.opened[0];
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_TRUE(url.toLocalFile().endsWith("yardim.html"));
    // Reading a known piece of the page shows that the file really exists and is not just a
    // well-formed path.
    EXPECT_TRUE(fixtures::ReadFile(url.toLocalFile()).contains("(r)"));
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The opener fails, at once or seconds later: a box says so and where the page is.
    ASSERT_TRUE(dialogs.openFailed);
    // Calls the failure handler by hand, well after the opening itself, as a browser that fails
    // late would.
    dialogs.openFailed();
    // The path as the system writes it: "\\" on Windows.
    EXPECT_EQ(dialogs.messages, QStringList{"Hata|Web tarayıcısı başlatılamadı.\nYardım sayfası: " +
                                            QDir::toNativeSeparators(url.toLocalFile())});
}
