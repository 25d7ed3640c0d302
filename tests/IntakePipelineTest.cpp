#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>
#include <functional>
#include <utility>

#include "FakeWindow.h"
#include "Fixtures.h"
#include "Geometry.h"
#include "Intake.h"
#include "IntakePipeline.h"
#include "OpenCvFaceLibrary.h"
#include "PictureList.h"
#include "ReadImage.h"
#include "RecyclingAllocator.h"

namespace {

QImage Portrait() {
    QImage portrait = fixtures::SharedPortrait();
    return portrait.convertToFormat(QImage::Format_RGB888);
}

// A small batch of what a class brings: portraits of several sizes, one
// stored on its side, a BMP, a landscape with a small face, one without any,
// a file that is no picture, one whose data breaks off inside and a portrait
// stored upside down without EXIF.
QStringList MakeBatch(const QString& folder) {
    const QImage portrait = Portrait();
    if (portrait.isNull()) return {};
    auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = folder + "/" + name;
        return fixtures::WriteFile(path, bytes) ? path : QString();
    };
    QImage landscape(1600, 900, QImage::Format_RGB888);
    landscape.fill(QColor(90, 120, 80));
    {
        QPainter painter(&landscape);
        painter.drawImage(QRect(1100, 300, 180, 180), portrait);
    }
    const QImage upright = portrait.scaled(900, 1200);
    QStringList paths = {
        write("a.jpg", fixtures::MakeJpeg(portrait)),
        write("yan.jpg", fixtures::WithExifOrientation(
                             fixtures::MakeJpeg(upright.transformed(QTransform().rotate(-90))), 6)),
        write("manzara.jpg", fixtures::MakeJpeg(landscape)),
        write("bozuk.jpg", "not a picture"),
        write("boş.jpg", fixtures::MakeJpeg(fixtures::Quadrants(640, 480))),
        write("içi bozuk.jpg", fixtures::JpegBrokenInALaterScan()),
        write("küçük.jpg", fixtures::MakeJpeg(portrait.scaled(200, 200))),
        write("ters.jpg", fixtures::MakeJpeg(upright.transformed(QTransform().rotate(180)))),
    };
    const QString bmp = folder + "/b.bmp";
    if (!portrait.save(bmp, "BMP")) return {};
    paths << bmp;
    return paths;
}

// What a user of the window sees of a batch: every step the window was asked
// for but the processing of its events, which workers add while they are
// waited for, and the entries with their pictures and thumbnails.
struct Seen {
    QStringList journal, log, messages, rows;
    std::vector<std::tuple<QString, int, int, int>> faces;
    std::vector<QImage> pictures, thumbnails;
    int liveImages = 0;
    size_t keptBytes = 0;  // picture memory kept for reuse once the batches ended
};

// Opens another batch from within the first one's events, once a.jpg is in,
// as a shortcut reaching the window during a batch would.
class NestingWindow : public FakeWindow {
public:
    QStringList inner;
    std::function<void(const QStringList&)> open;
    void ProcessPendingEvents() override {
        FakeWindow::ProcessPendingEvents();
        if (open && log.contains("Dosya: a.jpg Tarandı")) std::exchange(open, nullptr)(inner);
    }
};

Seen TakeIn(const std::vector<QStringList>& batches, int workers, FakeWindow& window) {
    facelib::OpenCvFaceLibrary library;
    library.Initialize({});
    core::PictureList pictures(library, window);
    core::IntakePipeline pipeline(library, workers);
    if (auto* nesting = dynamic_cast<NestingWindow*>(&window))
        nesting->open = [&](const QStringList& inner) {
            core::EnrollPictures(pictures, inner, &pipeline);
        };
    for (const QStringList& batch : batches) core::EnrollPictures(pictures, batch, &pipeline);
    Seen seen;
    for (const QString& step : window.journal)
        if (step != "events") seen.journal << step;
    seen.log = window.log;
    seen.messages = window.messages;
    seen.rows = window.rows;
    for (const core::TFaceRecord& r : pictures.FaceRecords()) {
        seen.faces.emplace_back(core::FileNameOfPath(r.SourcePath), r.FacePosition.CenterX,
                                r.FacePosition.CenterY, r.FacePosition.FaceWidth);
        seen.pictures.push_back(r.ScaledBitmap->Image());
        seen.thumbnails.push_back(*r.Thumbnail);
    }
    seen.liveImages = library.LiveImageCount();
    seen.keptBytes = facelib::RecyclingAllocator::ForProcess().KeptBytes();
    return seen;
}

void ExpectSame(const Seen& a, const Seen& b) {
    EXPECT_EQ(a.journal, b.journal);
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.messages, b.messages);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.faces, b.faces);
    ASSERT_EQ(a.pictures.size(), b.pictures.size());
    for (size_t i = 0; i < a.pictures.size(); ++i) {
        EXPECT_EQ(a.pictures[i], b.pictures[i]) << i;
        EXPECT_EQ(a.thumbnails[i], b.thumbnails[i]) << i;
    }
    EXPECT_EQ(a.liveImages, b.liveImages);
    EXPECT_EQ(a.keptBytes, 0u);
    EXPECT_EQ(b.keptBytes, 0u);
}

// Turns the window narrower once the first picture is in, as a user
// dragging its edge while the batch runs.
class ResizedWindow : public FakeWindow {
public:
    void ProcessPendingEvents() override {
        FakeWindow::ProcessPendingEvents();
        if (log.contains("Dosya: a.jpg Tarandı")) viewSize = QSize(605, 476);
    }
};

}  // namespace

TEST(IntakePipeline, AnyNumberOfWorkersGivesWhatTheWindowsOwnThreadGives) {
    QTemporaryDir dir;
    const QStringList batch = MakeBatch(dir.path());
    if (batch.isEmpty()) GTEST_SKIP() << "no portrait";
    // Then one face-less picture alone, which asks for a box, on the same workers.
    const std::vector<QStringList> batches = {batch, {batch[4]}};

    FakeWindow sequentialWindow;
    const Seen sequential = TakeIn(batches, 0, sequentialWindow);
    // The batch holds what it should, so the comparisons below mean something.
    EXPECT_EQ(sequential.messages, QStringList({"Hata|Dosya Yüklenirken Hata Oluştu\nbozuk.jpg",
                                                "Hata|Dosya Yüklenirken Hata Oluştu\niçi bozuk.jpg",
                                                "Hata|Yüz Bulunamadı."}));
    EXPECT_TRUE(sequential.log.contains("boş.jpg: Yüz Bulunamadı."));
    EXPECT_GE(sequential.rows.size(), 4);
    EXPECT_TRUE(sequential.rows.contains("yan.jpg"));
    EXPECT_TRUE(sequential.log.contains(
        "ters.jpg: Yüz ancak resim 180° döndürülünce bulundu; resim döndürülmüş olarak alındı."));
    EXPECT_EQ(sequential.liveImages, 1);  // only the last row holds its pixels

    for (int workers : {1, 2, 15}) {
        SCOPED_TRACE(workers);
        FakeWindow window;
        ExpectSame(TakeIn(batches, workers, window), sequential);
        // The window was kept responsive while the workers were waited for.
        EXPECT_GT(window.journal.count("events"), sequentialWindow.journal.count("events"));
    }
}

TEST(IntakePipeline, PicturesPreparedForTheOldViewSizeAreTakenInForTheNewOne) {
    QTemporaryDir dir;
    const QStringList batch = MakeBatch(dir.path());
    if (batch.isEmpty()) GTEST_SKIP() << "no portrait";
    ResizedWindow sequentialWindow;
    const Seen sequential = TakeIn({batch}, 0, sequentialWindow);
    ResizedWindow window;
    const Seen pipelined = TakeIn({batch}, 2, window);
    ExpectSame(pipelined, sequential);
    // The landscape after a.jpg is as wide as the view: 605, not 705.
    EXPECT_TRUE(pipelined.journal.contains("show 476x476"));
    EXPECT_TRUE(pipelined.journal.contains("show 605x341"));
}

TEST(IntakePipeline, ANewBatchNeverGetsWhatWasPreparedForTheOneBefore) {
    QTemporaryDir dir;
    const QStringList batch = MakeBatch(dir.path());
    if (batch.isEmpty()) GTEST_SKIP() << "no portrait";
    QStringList reversed = batch;
    std::reverse(reversed.begin(), reversed.end());
    facelib::OpenCvFaceLibrary library;
    auto takeAll = [&](core::IntakePipeline& pipeline) {
        pipeline.Start(reversed, QSize(705, 476), 5);
        std::vector<core::PreparedPicture> all;
        for (int i = 0; i < reversed.size(); ++i) all.push_back(pipeline.Next([] {}));
        return all;
    };
    core::IntakePipeline fresh(library, 2);
    const std::vector<core::PreparedPicture> want = takeAll(fresh);

    // Stopped after one file, with the workers busy on the next, larger ones.
    const QString large = dir.filePath("büyük.jpg");
    ASSERT_TRUE(fixtures::WriteFile(large, fixtures::MakeJpeg(Portrait().scaled(3000, 3000))));
    core::IntakePipeline pipeline(library, 2);
    ASSERT_EQ(pipeline.Workers(), 2);
    pipeline.Start({batch[0], large, large, large}, QSize(705, 476), 5);
    EXPECT_EQ(pipeline.Next([] {}).source, QSize(512, 512));
    pipeline.Stop();
    const std::vector<core::PreparedPicture> got = takeAll(pipeline);
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(reversed[i].toStdString());
        EXPECT_EQ(got[i].source, want[i].source);
        EXPECT_EQ(got[i].scaled, want[i].scaled);
        EXPECT_EQ(got[i].picture, want[i].picture);
        EXPECT_EQ(got[i].detected, want[i].detected);
        EXPECT_EQ(got[i].face.CenterX, want[i].face.CenterX);
    }

    // Ended in the middle of a batch: the workers are joined with files in hand.
    pipeline.Start(batch, QSize(705, 476), 5);
    EXPECT_EQ(pipeline.Next([] {}).source, QSize(512, 512));
}

TEST(IntakePipeline, ABatchOpenedFromWithinAnotherLeavesTheWorkersToTheOuterOne) {
    QTemporaryDir dir;
    const QStringList batch = MakeBatch(dir.path());
    if (batch.isEmpty()) GTEST_SKIP() << "no portrait";
    NestingWindow sequentialWindow, window;
    sequentialWindow.inner = window.inner = {batch[6], batch[2]};
    const Seen sequential = TakeIn({batch}, 0, sequentialWindow);
    const Seen pipelined = TakeIn({batch}, 2, window);
    ExpectSame(pipelined, sequential);
    EXPECT_EQ(pipelined.log.count("Taranıyor küçük.jpg"), 2);
}
