// Memory that runs out while photos are taken in: the batch stops at that
// photo with the box and a log line, what came before keeps its frame, and
// nothing is called face-less for it.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "FakeWindow.h"
#include "Fixtures.h"
#include "Intake.h"
#include "IntakePipeline.h"
#include "ReadImage.h"
#include "StarvedFaceLibrary.h"
#include "Systems.h"

namespace {

const QString kOutOfMemoryBox =
    "Hata|Bellek yetmedi; bu dosya ve sonrakiler alınamadı. Alınmış resimler duruyor, "
    "kaydedilebilir.\n";

using Step = StarvedFaceLibrary::Step;

struct Starving {
    const char* name;
    Step step;
};

class ShortMemory : public ::testing::TestWithParam<std::tuple<Starving, int>> {
protected:
    QStringList Batch() {
        const QStringList paths =
            fixtures::WriteQuadrantJpegs(m_dir.path(), {"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
        EXPECT_FALSE(paths.isEmpty());
        return paths;
    }
    QTemporaryDir m_dir;
};

}  // namespace

TEST_P(ShortMemory, BatchStopsAtThePhoto_EarlierRowsKeepTheirFrames_NoneCalledFaceless) {
    const auto [starving, workers] = GetParam();
    StarvedFaceLibrary library(starving.step, "c.jpg");
    // The third file's cut on the intake's thread; with workers the first it
    // makes itself, once the worker's cut of c.jpg found no memory.
    library.FailAtCrop(workers == 0 ? 3 : 1);
    FakeWindow window;
    core::PictureList pictures(library, window);
    core::IntakePipeline pipeline(library, workers);
    core::BatchSummary summary;
    core::EnrollPictures(pictures, Batch(), &pipeline, &summary);

    EXPECT_EQ(window.messages, QStringList{kOutOfMemoryBox + "c.jpg"});
    EXPECT_EQ(window.rows, QStringList({"a.jpg", "b.jpg"}));
    ASSERT_EQ(pictures.FaceRecords().size(), 2u);
    for (const core::TFaceRecord& record : pictures.FaceRecords()) {
        EXPECT_EQ(record.FacePosition.FaceWidth, 100);
        ASSERT_TRUE(record.Thumbnail);
        EXPECT_EQ(record.Thumbnail->size(), QSize(105, 120));
    }
    const QString log = window.log.join('\n');
    EXPECT_TRUE(log.contains("c.jpg: Bellek yetmedi; toplu alım bu dosyada durdu."))
        << log.toStdString();
    EXPECT_FALSE(log.contains("Yüz Bulunamadı")) << log.toStdString();
    EXPECT_FALSE(log.contains("d.jpg")) << log.toStdString();
    EXPECT_TRUE(summary.NoFaceNames().isEmpty());
    EXPECT_TRUE(summary.NotLoadedNames().isEmpty());
    EXPECT_EQ(summary.OutOfMemoryAt(), "c.jpg");
    EXPECT_TRUE(summary.LogLine().contains(
        "bellek yetmediği için c.jpg dosyasında duruldu, o ve sonraki 1 dosya alınmadı"))
        << summary.LogLine().toStdString();
    EXPECT_TRUE(window.windowEnabled);
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, ShortMemory,
    ::testing::Combine(::testing::Values(Starving{"Load", Step::Load},
                                         Starving{"Bitmap", Step::Bitmap},
                                         Starving{"DetectStatus", Step::DetectStatus},
                                         Starving{"DetectThrows", Step::DetectThrows},
                                         Starving{"ThumbnailCrop", Step::ThumbnailCrop}),
                       ::testing::Values(0, 2)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_Workers" +
               std::to_string(std::get<1>(info.param));
    });

// Workers that found no room for their models, all of them: the window's
// own thread takes the batch in, not a box about memory or an abort.
TEST(ShortMemoryWorkers, ModelsThatDoNotFitAnyWorker_TheIntakesOwnThreadTakesTheBatchIn) {
    QTemporaryDir dir;
    const QStringList written = fixtures::WriteQuadrantJpegs(dir.path(), {"a.jpg"});
    ASSERT_FALSE(written.isEmpty());
    const QString path = written[0];
    StarvedFaceLibrary library(Step::WorkerModels, "");
    FakeWindow window;
    core::PictureList pictures(library, window);
    core::IntakePipeline pipeline(library, 2);
    core::EnrollPictures(pictures, {path, path + ".yok"}, &pipeline);
    EXPECT_EQ(window.rows, QStringList{"a.jpg"});
    EXPECT_EQ(window.messages, QStringList{"Hata|Dosya Yüklenirken Hata Oluştu\na.jpg.yok"});
    EXPECT_EQ(pipeline.LiveWorkers(), 0);
    EXPECT_TRUE(window.windowEnabled);
}

// Two of three workers run out of memory at whichever file they take first,
// at each step a worker takes: they end, their files go to the third, and
// the whole batch comes in with no box, the next one too. Two that found no
// room for their models are made again when a batch starts.
class StarvedWorkers : public ::testing::TestWithParam<Starving> {};

TEST_P(StarvedWorkers, TheirFilesGoToTheOthers_EveryPhotoTakenIn_ThoseEndedAreMadeAgain) {
    QTemporaryDir dir;
    const QStringList paths =
        fixtures::WriteQuadrantJpegs(dir.path(), {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
    ASSERT_FALSE(paths.isEmpty());
    StarvedFaceLibrary library(GetParam().step, "*");
    library.StarveOnlyWorkers(2);
    FakeWindow window;
    core::PictureList pictures(library, window);
    core::IntakePipeline pipeline(library, 3);
    if (GetParam().step == Step::WorkerModels) {
        for (int waited = 0; pipeline.LiveWorkers() > 1 && waited < 10000; waited += 10)
            QThread::msleep(10);
        ASSERT_EQ(pipeline.LiveWorkers(), 1);
    }
    core::BatchSummary summary;
    core::EnrollPictures(pictures, paths.mid(0, 3), &pipeline, &summary);
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join('\n').toStdString();
    EXPECT_EQ(window.rows, QStringList({"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(summary.OutOfMemoryAt(), "");
    if (GetParam().step == Step::WorkerModels) {
        EXPECT_EQ(pipeline.LiveWorkers(), 3);
    }

    core::EnrollPictures(pictures, paths.mid(3), &pipeline);
    EXPECT_EQ(window.rows, QStringList({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}));
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join('\n').toStdString();
    for (const core::TFaceRecord& record : pictures.FaceRecords()) {
        ASSERT_TRUE(record.Thumbnail);
        EXPECT_EQ(record.Thumbnail->size(), QSize(105, 120));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWorkerStep, StarvedWorkers,
                         ::testing::Values(Starving{"Models", Step::WorkerModels},
                                           Starving{"Load", Step::Load},
                                           Starving{"Bitmap", Step::Bitmap},
                                           Starving{"DetectStatus", Step::DetectStatus},
                                           Starving{"DetectThrows", Step::DetectThrows}),
                         [](const auto& info) { return std::string(info.param.name); });

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
namespace {

// In a child process: the portrait taken in again and again, each time with
// a little more room left, from none to 48 MiB, the memory the library holds
// for reuse given back first, so that memory runs out at every step of the
// intake in turn: detection among them. 0 when each try
// either took it in or stopped with the box, and never said "no face".
int TakeInWithLittleRoom(const QString& portrait) {
    // Large blocks mapped and unmapped one by one, as the Windows heap does,
    // so that memory given back is room the limit below sees.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    facelib::OpenCvFaceLibrary library;
    library.Initialize({});
    FakeWindow window;
    core::PictureList pictures(library, window);
    core::EnrollPictures(pictures, {portrait});  // everything warmed up first
    if (pictures.FaceRecords().size() != 1) return 2;
    int stopped = 0, taken = 0;
    for (unsigned long long room = 0; room <= (48u << 20); room += 1u << 19) {
        pictures.Clear();
        window.DeleteAllRows();
        window.messages.clear();
        window.log.clear();
        library.ReleaseHeld();
        fixtures::LimitAddressSpace(room);
        core::EnrollPictures(pictures, {portrait});
        fixtures::LiftAddressSpaceLimit();
        if (window.log.join('\n').contains("Yüz Bulunamadı")) return 3;
        if (pictures.FaceRecords().size() == 1 && window.messages.isEmpty())
            ++taken;
        else if (pictures.FaceRecords().empty() && window.messages.size() == 1 &&
                 window.messages[0].startsWith(kOutOfMemoryBox))
            ++stopped;
        else
            return 4;
    }
    return stopped > 0 && taken > 0 ? 0 : 5;
}

// In a child process: fifteen workers asked for where the address space
// holds the stacks of only a few threads. Those that cannot be made are not,
// and the batch comes in whole or, where even the last worker finds no room,
// stops with the memory box. 0 when it did.
int FewerWorkersThanAsked(const QStringList& paths) {
    StarvedFaceLibrary library(Step::Load, "none");  // nothing starves but the limit
    FakeWindow window;
    core::PictureList pictures(library, window);
    fixtures::LimitAddressSpace(64u << 20);
    core::IntakePipeline pipeline(library, 15);
    const int made = pipeline.Workers();
    core::EnrollPictures(pictures, paths, &pipeline);
    fixtures::LiftAddressSpaceLimit();
    if (made < 1 || made >= 15) return 4;
    if (window.messages.isEmpty())
        return pictures.FaceRecords().size() == static_cast<size_t>(paths.size()) ? 0 : 3;
    return window.messages.size() == 1 && window.messages[0].startsWith(kOutOfMemoryBox) ? 0 : 2;
}

}  // namespace

TEST(ShortMemoryUnderALimit, WorkersWhoseThreadsFindNoRoom_AreNotMade_TheBatchComesInWhole) {
    QTemporaryDir dir;
    const QStringList paths =
        fixtures::WriteQuadrantJpegs(dir.path(), {"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    ASSERT_FALSE(paths.isEmpty());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(FewerWorkersThanAsked(paths)), ::testing::ExitedWithCode(0), "");
}

TEST(ShortMemoryUnderALimit, RealLibrary_TakesInOrStopsWithTheBox_NeverNoFace) {
    QImage portrait =
        fixtures::ReadImage("/usr/share/doc/facedetect/examples/grace_hopper_512x512.jpg");
    if (portrait.isNull())
        portrait = fixtures::ReadImage(fixtures::PhotosDir() + "/grace_hopper_512x512.jpg");
    if (portrait.isNull()) GTEST_SKIP() << "no portrait";
    QTemporaryDir dir;
    const QString path = dir.filePath("vesikalik.jpg");
    ASSERT_TRUE(fixtures::WriteFile(path, fixtures::MakeJpeg(portrait)));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(TakeInWithLittleRoom(path)), ::testing::ExitedWithCode(0), "");
}
#endif
