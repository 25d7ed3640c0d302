/*
 * Drives the whole main window through batches with scripted faces and dialog answers, and checks
 * rows, log, note and commands. Triggering EnrollPictures1 returns only when the batch is over,
 * while the window handles events in between. So whatever a test does in the middle must be
 * planted beforehand: OnLogLine waits for a photo's log line, and WhenIdle queues the action for
 * the next time events are handled. Faces, chosen files and answers are likewise queued before the
 * trigger. The last test uses the real detector instead.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "BatchNote.h"
#include "BatchRun.h"
#include "CropFrame.h"
#include "FaceList.h"
#include "OpenCvFaceLibrary.h"
#include "PictureView.h"
#include "ReadImage.h"
#include "WindowTest.h"

namespace {

QStringList LogLines(ui::TMainForm& form) {
    return form.LogMemo()->toPlainText().split('\n', Qt::SkipEmptyParts);
}

// Reads the items' own text, which the list does not paint.
QStringList RowTexts(ui::TMainForm& form) {
    QStringList rows;
    for (int i = 0; i < form.lbFaceList()->count(); ++i) rows << form.lbFaceList()->item(i)->text();
    return rows;
}

// Runs once the window next handles its events, as a user's input would be.
void WhenIdle(ui::TMainForm& form, std::function<void()> act) {
    // Queued, so act runs from the event loop and not inside the code that asked for it; if the
    // form is destroyed first, the call is dropped.
    QMetaObject::invokeMethod(&form, std::move(act), Qt::QueuedConnection);
}

// Runs act (once) when the log gets a line that ends with text.
void OnLogLine(ui::TMainForm& form, const QString& text, std::function<void()> act) {
    // On the heap because the slot outlives this call, and a lambda that is not mutable could not
    // change a flag it held by value.
    auto done = std::make_shared<bool>(false);
    QObject::connect(form.LogMemo(), &QPlainTextEdit::textChanged, &form, [&form, text, act, done] {
        // Compares the end of the whole log, so the line must be the last one at the moment the
        // text changes. The flag is set before act runs, so lines that act itself logs cannot
        // start it again.
        if (*done || !form.LogMemo()->toPlainText().endsWith(text)) return;
        *done = true;
        act();
    });
}

// The item's rectangle is in viewport coordinates, so the click goes to the viewport. The row must
// be scrolled into view, or its centre lies outside.
void ClickRow(ui::TMainForm& form, int row) {
    QListWidget* list = form.lbFaceList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

// Sends a press, two moves and a release straight to the frame. Points are mapped at each send, so
// they shift along if an earlier move has shifted the frame. The distance travelled therefore need
// not equal by; tests compare like drags instead.
void DragFrame(ui::TMainForm& form, QPoint by) {
    QWidget* frame = form.PaintBox1();
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(frame->mapTo(&form, at)),
                          QPointF(frame->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(frame, &event);
    };
    const QPoint start(20, 20);
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // A move changes no button, so the left one appears only among those held; at the release it
    // is the other way round.
    send(QEvent::MouseMove, start + by / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, start + by, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + by, Qt::LeftButton, Qt::NoButton);
}

class BatchWindowTest : public WindowTest {
protected:
    // Calls Picture for each name and keeps the order, which is also the order the rows are
    // expected in.
    QStringList Class(const QStringList& names) {
        QStringList paths;
        for (const QString& name : names) paths << Picture(name);
        return paths;
    }
    void Trigger(const char* action) { m_form.Action(action)->trigger(); }
    bool Enabled(const char* action) { return m_form.Action(action)->isEnabled(); }
};

}  // namespace

// Does the same click, drag and shrink in two windows, once in the middle of a batch and once
// after it, and expects equal records and thumbnails.
TEST_F(BatchWindowTest, RowDraggedMidBatch_StaysSelected_SameThumbnailAsTheSameDragAfter) {
    const QStringList paths = Class({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    auto faces = [](ScriptedFaceLibrary& library) {
        // Centres at 300, 320, 340 and 360 tell the four records apart.
        for (int i = 0; i < 4; ++i) library.Face(300 + 20 * i, 200, 100);
    };
    faces(m_library);
    // Collected during the batch and compared after it; if the planted action never ran, the list
    // is empty and the comparison fails.
    QStringList during;
    // While c.jpg is being taken in, the user picks row 0 and drags its frame.
    OnLogLine(m_form, "Taranıyor c.jpg", [&] {
        WhenIdle(m_form, [&] {
            during << QString("open %1 save %2 clear %3 shrink %4 list %5")
                          .arg(Enabled("ToolButton2"))
                          .arg(Enabled("ToolButton1"))
                          .arg(Enabled("ClearDatabase1"))
                          .arg(Enabled("ToolButton9"))
                          .arg(m_form.lbFaceList()->isEnabled());
            // The click comes first because the drag and the shrink act on the selected row.
            ClickRow(m_form, 0);
            DragFrame(m_form, QPoint(-30, 25));
            Trigger("ToolButton9");
        });
    });
    m_dialogs.choices << paths;
    Trigger("EnrollPictures1");
    EXPECT_EQ(during, QStringList({"open 0 save 0 clear 0 shrink 1 list 1"}));
    EXPECT_EQ(RowTexts(m_form), QStringList({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
    // The list stayed on the user's row; the rows after it came in unselected.
    EXPECT_EQ(m_form.lbFaceList()->currentRow(), 0);
    // The view must show the first picture, not the one taken in last.
    EXPECT_EQ(m_form.imgSource()->Picture(),
              m_form.Pictures().FaceRecords()[0].ScaledBitmap->Image());
    EXPECT_TRUE(Enabled("ToolButton2") && Enabled("ToolButton1") && Enabled("ClearDatabase1"));

    // The same drag and shrink once the batch is over, in a second window.
    ScriptedFaceLibrary library;
    // Each window needs a library of its own, as the first batch has used up its scripted faces.
    faces(library);
    FakeDialogs dialogs;
    dialogs.choices << paths;
    ui::TMainForm after(library, dialogs);
    after.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&after));
    after.Action("EnrollPictures1")->trigger();
    ClickRow(after, 0);
    DragFrame(after, QPoint(-30, 25));
    after.Action("ToolButton9")->trigger();
    // The three rows the user left alone are compared too, so a change that landed on the wrong
    // record shows.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const core::TFaceRecord& mine = m_form.Pictures().FaceRecords()[i];
        const core::TFaceRecord& theirs = after.Pictures().FaceRecords()[i];
        EXPECT_EQ(mine.FacePosition.CenterX, theirs.FacePosition.CenterX);
        EXPECT_EQ(mine.FacePosition.CenterY, theirs.FacePosition.CenterY);
        EXPECT_EQ(mine.FacePosition.FaceWidth, theirs.FacePosition.FaceWidth);
        EXPECT_TRUE(*mine.Thumbnail == *theirs.Thumbnail);
    }
    // Without this the test would also pass if the drag did nothing in either window.
    EXPECT_NE(m_form.Pictures().FaceRecords()[0].FacePosition.CenterX, 300);
}

// Clicks the stop button while b.jpg is in hand. That photo is still finished, so two of the five
// come in and 5 - 2 = 3 are reported as left out.
TEST_F(BatchWindowTest, Iptal_EndsTheBatchAfterThePhotoInHand_RowsInStay) {
    for (int i = 0; i < 5; ++i) m_library.Face(300, 200, 100);
    QPushButton* stop = m_form.Batch().StopButton();
    EXPECT_FALSE(stop->isVisible());
    // Stays false if the planted action never runs, so the test cannot pass without the click.
    bool shownWithProgress = false;
    OnLogLine(m_form, "Taranıyor b.jpg", [&] {
        WhenIdle(m_form, [&] {
            shownWithProgress = stop->isVisible() && stop->isEnabled() && stop->text() == "İptal" &&
                                !stop->toolTip().isEmpty() && m_form.BatchProgress()->isVisible();
            QTest::mouseClick(stop, Qt::LeftButton);
        });
    });
    m_dialogs.choices << Class({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
    Trigger("EnrollPictures1");
    EXPECT_TRUE(shownWithProgress);
    EXPECT_EQ(RowTexts(m_form), QStringList({"a.jpg", "b.jpg"}));
    // Two detections for two rows: c.jpg was not even begun.
    EXPECT_EQ(m_library.detectCalls, 2);
    EXPECT_FALSE(stop->isVisible());
    EXPECT_FALSE(m_form.BatchProgress()->isVisible());
    EXPECT_TRUE(Enabled("EnrollPictures1"));
    EXPECT_EQ(LogLines(m_form).last(), "Özet: 2 resim alındı; 3 dosya iptal nedeniyle alınmadı.");
    EXPECT_TRUE(m_form.Note()->isVisible());
    // Each of the note's lines reads as a sentence of its own.
    EXPECT_EQ(m_form.Note()->Text(), "2 resim alındı\n3 dosya iptal nedeniyle alınmadı");
}

// Mixes the outcomes a file can have: taken in, an own thumbnail, no face, not loadable.
TEST_F(BatchWindowTest, Summary_CountsAndNamesInOneLogLineAndANoteOverTheLog) {
    const QString a = Picture("a.jpg"), own = Picture("(r)a.jpg"), b = Picture("b.jpg"),
                  c = m_dir.filePath("Çilek.jpg"), d = Picture("d.jpg");
    fixtures::WriteFile(c, "not a picture");
    // Three scripted results serve five files: (r)a.jpg is skipped and Çilek.jpg cannot be
    // decoded, so neither reaches the detector. The results go to a.jpg, b.jpg and d.jpg in turn.
    m_library.Face(300, 200, 100);
    m_library.NoFace();
    m_library.Face(300, 200, 100);
    m_dialogs.choices << QStringList{a, own, b, c, d};
    Trigger("EnrollPictures1");
    EXPECT_EQ(RowTexts(m_form), QStringList({"a.jpg", "d.jpg"}));
    const QStringList log = LogLines(m_form);
    EXPECT_EQ(log.filter("küçük resim atlandı: ").size(), 1);
    EXPECT_EQ(log.last(),
              "Özet: 2 resim alındı; 1 resimde yüz bulunamadı (b.jpg); 1 dosya yüklenemedi "
              "(Çilek.jpg); 1 kaydedilmiş küçük resim atlandı.");
    ui::BatchNote* note = m_form.Note();
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->Text(),
              "2 resim alındı\n1 resimde yüz bulunamadı (b.jpg)\n1 dosya yüklenemedi "
              "(Çilek.jpg)\n1 kaydedilmiş küçük resim atlandı");
    // geometry() is relative to the parent widget, so this comparison relies on the note and the
    // log sharing one.
    EXPECT_TRUE(m_form.LogMemo()->geometry().contains(note->geometry()));

    // Closed by the user; a new batch or a clear takes it away too.
    QTest::mouseClick(note->findChild<QWidget*>("BatchNoteClose"), Qt::LeftButton);
    EXPECT_FALSE(note->isVisible());
}

TEST_F(BatchWindowTest, Save_TheNoteAndTheLogEndWithTheTotal_AFailedSaveHidesTheNote) {
    m_library.Face(300, 200, 100);
    m_library.Face(300, 200, 100);
    m_dialogs.choices << Class({"a.jpg", "b.jpg"});
    Trigger("EnrollPictures1");
    ASSERT_TRUE(m_form.Note()->isVisible());
    Trigger("KkResimleriKaydet1");
    EXPECT_TRUE(QFile::exists(m_dir.filePath("(r)b.jpg")));
    // Built the way the log shows it, with the platform's separators, so the text matches on
    // Windows as well.
    const QString total =
        "2 küçük resim kaydedildi: " + QDir::toNativeSeparators(QDir(m_dir.path()).path());
    // The total has to come after the line of the last file, hence the last three lines in order.
    EXPECT_EQ(LogLines(m_form).mid(LogLines(m_form).size() - 3),
              QStringList({"(r)a.jpg Kaydedildi...", "(r)b.jpg Kaydedildi...", total}));
    EXPECT_TRUE(m_form.Note()->isVisible());
    EXPECT_EQ(m_form.Note()->Text(), total);

    // A save that writes nothing gives no total, and leaves no note over its report.
    ASSERT_TRUE(QFile::remove(m_dir.filePath("(r)b.jpg")));
    // A folder of that name stands where the file should go, so it cannot be written, whatever
    // rights the test runs with.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("(r)b.jpg"));
    Trigger("KkResimleriKaydet1");
    EXPECT_FALSE(m_form.Note()->isVisible());
    // The one total is that of the first save.
    EXPECT_EQ(LogLines(m_form).filter("küçük resim kaydedildi").size(), 1);
}

TEST_F(BatchWindowTest, OwnThumbnailsSkipped_OneLogLineWithTheirCount) {
    const QString a = Picture("a.jpg"), ownA = Picture("(r)a.jpg"), c = Picture("c.jpg"),
                  ownC = Picture("(r)c.jpg");
    // Two faces for four files: the skipped thumbnails use up none.
    m_library.Face(300, 200, 100);
    m_library.Face(300, 200, 100);
    m_dialogs.choices << QStringList{a, ownA, ownC, c};
    Trigger("EnrollPictures1");
    // The word occurs in the skip line and in the summary, so this also proves there is no line
    // per skipped file.
    EXPECT_EQ(LogLines(m_form).filter("atlandı"),
              QStringList({"2 kaydedilmiş küçük resim atlandı: (r)a.jpg, (r)c.jpg",
                           "Özet: 2 resim alındı; 2 kaydedilmiş küçük resim atlandı."}));
}

// Each case enrols two pictures, may save and may change a frame, then clears. The window and
// dialogs are shared by the cases, so each must end with an empty list.
TEST_F(BatchWindowTest, Temizle_AsksOnlyWhenThumbnailsChangedSinceTheLastSave) {
    struct Case {
        const char* what;
        bool save;
        const char* thenAction;  // after the save, or nullptr
        // Handed to the dialogs as their replies; it is empty where no question is expected.
        QList<bool> answers;
        int questions;
        bool cleared;
    };
    const Case cases[] = {
        {"not saved, Hayır", false, nullptr, {false}, 1, false},
        {"not saved, Evet", false, nullptr, {true}, 1, true},
        {"saved", true, nullptr, {}, 0, true},
        {"shrunk after the save, Hayır", true, "ToolButton9", {false}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_dialogs.clearAnswers = c.answers;
        // The counter runs on in the shared dialogs, so it starts again at 0 here.
        m_dialogs.clearQuestions = 0;
        for (int i = 0; i < 2; ++i) m_library.Face(300, 200, 100);
        m_dialogs.choices << Class({"a.jpg", "b.jpg"});
        Trigger("EnrollPictures1");
        ASSERT_EQ(m_form.lbFaceList()->count(), 2);
        if (c.save) Trigger("KkResimleriKaydet1");
        // The shrink changes a thumbnail after the save, so the question is due again.
        if (c.thenAction) Trigger(c.thenAction);
        Trigger("ToolButton3");
        EXPECT_EQ(m_dialogs.clearQuestions, c.questions);
        // A refused clear must leave both rows in place.
        EXPECT_EQ(m_form.lbFaceList()->count(), c.cleared ? 0 : 2);
        // Put back to empty for the next case without another question.
        m_dialogs.clearAnswers = {true};
        Trigger("ToolButton3");
        ASSERT_EQ(m_form.lbFaceList()->count(), 0);
    }
}

// Closes the window while a.jpg is in hand and answers the exit question with yes. That photo
// still gets its row, the other three do not, and the question comes once.
TEST_F(BatchWindowTest, CloseConfirmedMidBatch_EndsTheBatchAfterThePhotoInHand) {
    for (int i = 0; i < 4; ++i) m_library.Face(300, 200, 100);
    m_dialogs.exitAnswers << true;
    OnLogLine(m_form, "Taranıyor a.jpg", [&] { WhenIdle(m_form, [&] { m_form.close(); }); });
    m_dialogs.choices << Class({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    Trigger("EnrollPictures1");
    EXPECT_EQ(m_dialogs.exitQuestions, 1);
    EXPECT_EQ(RowTexts(m_form), QStringList({"a.jpg"}));
    EXPECT_FALSE(m_form.isVisible());
}

// With the real detector and its workers: "Evet" mid-batch has the window
// gone within a second, its workers ended with it.
TEST(BatchWithWorkers, CloseConfirmedMidBatch_WindowGoneWithinASecond) {
    QImage portrait = fixtures::SharedPortrait();
    // The portrait is a shared fixture that may be absent; the test is then skipped, not failed.
    if (portrait.isNull()) GTEST_SKIP() << "no portrait";
    QTemporaryDir dir;
    QStringList paths;
    // Thirty photos of 1200 x 1200 leave plenty of the batch undone when the window closes at the
    // third.
    for (int i = 0; i < 30; ++i) {
        paths << dir.filePath(QString("p%1.jpg").arg(i));
        ASSERT_TRUE(
            fixtures::WriteFile(paths.last(), fixtures::MakeJpeg(portrait.scaled(1200, 1200))));
    }
    const QString previous = QDir::currentPath();
    facelib::OpenCvFaceLibrary library;
    FakeDialogs dialogs;
    dialogs.exitAnswers << true;
    qint64 closeMs = -1;
    {
        // The inner scope destroys the form before the library's images are counted, and the
        // library, declared earlier, outlives it.
        ui::TMainForm form(library, dialogs);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QElapsedTimer sinceEvet;
        OnLogLine(form, "Taranıyor p2.jpg", [&] {
            WhenIdle(form, [&] {
                // Started just before close(), so the time taken by the photos before it is not
                // counted.
                sinceEvet.start();
                form.close();  // the question says "Evet" at once
            });
        });
        dialogs.choices << paths;
        form.Action("EnrollPictures1")->trigger();
        EXPECT_FALSE(form.isVisible());
        // Read once the trigger has returned, so it covers the closing and the batch's winding
        // down, but not the form's destruction.
        closeMs = sinceEvet.elapsed();
        // Put back before dir is removed, since Windows does not delete a folder that is the
        // process's current one.
        QDir::setCurrent(previous);
        EXPECT_EQ(dialogs.exitQuestions, 1);
        // The close comes at the third photo; the bound leaves some room but is far from all 30.
        EXPECT_LT(form.lbFaceList()->count(), 10);
    }
    EXPECT_LT(closeMs, 1000);
    // With the form gone, the library must hold no image that the batch left behind.
    EXPECT_EQ(library.LiveImageCount(), 0);
}
