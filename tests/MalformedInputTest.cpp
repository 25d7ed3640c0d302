/*
 * Runs the picture intake on damaged files, on a folder named like a photo and on a thousand
 * repeats, then checks what the user would see and which images stay alive. For each parameter
 * SetUp writes the bytes into a fresh folder; the test builds a PictureList on a FakeWindow, runs
 * the intake and reads the outcome back from the window's messages, log and rows. The
 * parameterised tests share one library, so each has to clear its list before it ends, or its
 * images would count against the next case.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "FakeWindow.h"
#include "Fixtures.h"
#include "Intake.h"
#include "OpenCvFaceLibrary.h"
#include "PeakMemory.h"
#include "ReadImage.h"

namespace {

const QString kLoadError = "Hata|Dosya Yüklenirken Hata Oluştu";

// Every malformed file alone and between two good photos, through the real
// library: no crash, the load-failure box or an ordinary intake, and the good
// entries untouched.
class MalformedInput : public ::testing::TestWithParam<fixtures::Malformed> {
protected:
    // One library serves every parameter, so state that a damaged file leaves behind in it can
    // show up in a later case.
    static void SetUpTestSuite() {
        s_library = new facelib::OpenCvFaceLibrary();
        s_library->Initialize({});
    }
    static void TearDownTestSuite() {
        delete s_library;
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory would count too
        // Checked once the whole suite has run, so the peak covers all the damaged files together
        // and cannot be pinned on one of them.
        EXPECT_LT(PeakRssMib(), 1024) << "peak resident MiB";
#endif
    }
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_bad = m_dir.filePath(GetParam().name);
        ASSERT_TRUE(fixtures::WriteFile(m_bad, GetParam().bytes));
    }
    QString Good(const QString& name) {
        QImage portrait = fixtures::SharedPortrait();
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(fixtures::WriteFile(path, fixtures::MakeJpeg(portrait)));
        return path;
    }
    void ExpectOutcome(const FakeWindow& window, const QString& name) {
        // The box must name the file as well, so a load failure reported for another file of the
        // batch does not count.
        const bool loadError = window.messages.contains(kLoadError + '\n' + name);
        const bool scanned = window.log.contains("Taranıyor " + name);
        switch (GetParam().outcome) {
            case fixtures::Malformed::LoadError:
                EXPECT_TRUE(loadError);
                EXPECT_FALSE(scanned);
                break;
            case fixtures::Malformed::Loads:
                EXPECT_FALSE(loadError);
                EXPECT_TRUE(scanned);
                break;
            case fixtures::Malformed::Either:
                // Whichever it is, the user never sees a file scanned that
                // then failed to load.
                EXPECT_NE(loadError, scanned);
                // Two bools that differ mean exactly one is true: both at once fails, and so does
                // neither.
                break;
        }
    }

    static facelib::OpenCvFaceLibrary* s_library;
    QTemporaryDir m_dir;
    QString m_bad;
};

facelib::OpenCvFaceLibrary* MalformedInput::s_library = nullptr;

}  // namespace

TEST_P(MalformedInput, AloneGivesTheLoadBoxOrAnOrdinaryIntake) {
    FakeWindow window;
    core::PictureList pictures(*s_library, window);
    core::EnrollPictures(pictures, {m_bad});
    ExpectOutcome(window, GetParam().name);
    // Holds for either outcome: a file that gave no record must have left no row behind.
    EXPECT_EQ(window.rows.size(), static_cast<qsizetype>(pictures.FaceRecords().size()));
    EXPECT_TRUE(window.windowEnabled);
    pictures.Clear();
    EXPECT_EQ(s_library->LiveImageCount(), 0);
}

TEST_P(MalformedInput, InABatchLeavesTheGoodPhotosAsTheyWere) {
    const QString first = Good("birinci.jpg"), last = Good("sonuncu.jpg");
    FakeWindow window;
    core::PictureList pictures(*s_library, window);
    core::EnrollPictures(pictures, {first, m_bad, last});
    ExpectOutcome(window, GetParam().name);

    QStringList good;
    // The bad file may or may not have given records, so its own are left out before the order of
    // the good ones is compared.
    for (const auto& record : pictures.FaceRecords())
        if (record.SourcePath != m_bad) good << record.SourcePath;
    EXPECT_EQ(good, QStringList({first, last}));
    EXPECT_EQ(window.rows.size(), static_cast<qsizetype>(pictures.FaceRecords().size()));
    const auto& records = pictures.FaceRecords();
    // Stops here when a good photo is missing, since front() and back() need a record to refer to.
    ASSERT_GE(records.size(), 2u);
    // Both good files hold the same portrait, so a face found elsewhere in the second would mean
    // the bad file between them had an effect.
    EXPECT_EQ(records.front().FacePosition.CenterX, records.back().FacePosition.CenterX);
    EXPECT_EQ(records.front().Thumbnail->size(), QSize(105, 120));
    EXPECT_EQ(window.selected, static_cast<int>(records.size()) - 1);
    pictures.Clear();
    EXPECT_EQ(s_library->LiveImageCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedInput, ::testing::ValuesIn(fixtures::MalformedFiles()),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "a-b.jpg" becomes "a_b_jpg"; names must still differ after that.
                             QString name = info.param.name;
                             name.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
                             return name.toStdString();
                         });

TEST(MalformedFolder, AFolderNamedLikeAPhotoIsAFailedLoad) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("x.jpg");
    facelib::OpenCvFaceLibrary library;
    library.Initialize({});
    FakeWindow window;
    core::PictureList pictures(library, window);
    core::EnrollPictures(pictures, {dir.filePath("x.jpg")});
    EXPECT_EQ(window.messages, QStringList{kLoadError + "\nx.jpg"});
    EXPECT_TRUE(window.log.isEmpty());
    EXPECT_TRUE(pictures.FaceRecords().empty());
}

TEST(LongBatch, ThousandIntakesThenClearLeaveNoImage) {
    QTemporaryDir dir;
    QImage portrait = fixtures::SharedPortrait();
    if (portrait.isNull()) GTEST_SKIP() << "no portrait";
    const QString path = dir.filePath("vesikalik.jpg");
    ASSERT_TRUE(fixtures::WriteFile(path, fixtures::MakeJpeg(portrait.scaled(160, 160))));
    facelib::OpenCvFaceLibrary library;
    library.Initialize({});
    FakeWindow window;
    window.viewSize = QSize(160, 160);
    core::PictureList pictures(library, window);
    for (int i = 0; i < 1000; ++i) core::AddPicture(pictures, path, 2);
    EXPECT_EQ(pictures.FaceRecords().size(), 1000u);
    // The same path a thousand times gives a thousand records, yet one live image.
    EXPECT_EQ(library.LiveImageCount(), 1);  // only the last row holds its pixels
    pictures.Clear();
    window.DeleteAllRows();
    EXPECT_EQ(library.LiveImageCount(), 0);
}
