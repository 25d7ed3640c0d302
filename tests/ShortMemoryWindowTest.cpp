// Memory that runs short, seen by a user: in the window and the probe the
// batch stops at the photo with the box, and a class of thousands keeps each
// row's picture compressed yet shows it as it was when the row is chosen.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "BatchNote.h"
#include "FaceList.h"
#include "FakeDialogs.h"
#include "Fixtures.h"
#include "Geometry.h"
#include "MainForm.h"
#include "OpenCvFaceLibrary.h"
#include "PictureSteps.h"
#include "PictureView.h"
#include "ReadImage.h"
#include "ScriptedFaceLibrary.h"
#include "StarvedFaceLibrary.h"
#include "Systems.h"

namespace {

const QString kOutOfMemoryBox =
    "Bellek yetmedi; bu dosya ve sonrakiler alınamadı. Alınmış resimler duruyor, "
    "kaydedilebilir.\n";

// The largest difference of any channel, and the mean one, between two
// pictures of one size.
std::pair<int, double> Difference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    int worst = 0;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int i = 0; i < x.width() * 3; ++i) {
            const int d = std::abs(x.constScanLine(row)[i] - y.constScanLine(row)[i]);
            worst = std::max(worst, d);
            sum += d;
        }
    return {worst, sum / (x.width() * 3.0 * x.height())};
}

}  // namespace

// The window's own workers meet the failure: the box names the photo, the log
// says it, the rows before keep their frames and the note says why it stopped.
TEST(ShortMemoryWindow, BatchStopsAtThePhotoWithTheBox_RowsBeforeKeepTheirFrames) {
    QTemporaryDir dir;
    const QStringList paths =
        fixtures::WriteQuadrantJpegs(dir.path(), {"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    ASSERT_FALSE(paths.isEmpty());
    StarvedFaceLibrary library(StarvedFaceLibrary::Step::DetectThrows, "c.jpg");
    FakeDialogs dialogs;
    ui::TMainForm form(library, dialogs);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    dialogs.choices << paths;
    form.Action("EnrollPictures1")->trigger();

    EXPECT_EQ(dialogs.messages, QStringList{"Hata|" + kOutOfMemoryBox + "c.jpg"});
    ASSERT_EQ(form.lbFaceList()->count(), 2);
    EXPECT_EQ(form.lbFaceList()->item(1)->text(), "b.jpg");
    for (const core::TFaceRecord& record : form.Pictures().FaceRecords()) {
        EXPECT_EQ(record.FacePosition.FaceWidth, 100);
        EXPECT_TRUE(record.Thumbnail);
    }
    const QString log = form.LogMemo()->toPlainText();
    EXPECT_TRUE(log.contains("c.jpg: Bellek yetmedi; toplu alım bu dosyada durdu."))
        << log.toStdString();
    EXPECT_FALSE(log.contains("Yüz Bulunamadı")) << log.toStdString();
    EXPECT_FALSE(log.contains("d.jpg")) << log.toStdString();
    EXPECT_TRUE(form.Note()->Text().contains("bellek yetmediği için c.jpg dosyasında duruldu"))
        << form.Note()->Text().toStdString();
    EXPECT_TRUE(form.Action("EnrollPictures1")->isEnabled());
}

namespace {

// Why the probe cannot be run here under an address-space limit; empty when it can.
QString NoProbeUnderALimit() {
#ifdef _WIN32
    return "needs an address-space limit (ulimit -v), which Windows lacks";
#elif defined(__SANITIZE_ADDRESS__)
    return "an address-space limit breaks the sanitizer";
#else
    return QFileInfo::exists(fixtures::ProgramBeside("vesika-probe")) ? QString()
                                                                      : "probe not built";
#endif
}

}  // namespace

// The probe under a real address-space limit that holds the photos but not a
// file of 324 MB: the rows before it are written, its own says so, the one
// after is never tried, and the exit status is 3.
TEST(ShortMemoryWindow, ProbeUnderALimit_WritesTheRowsSoFar_AndExitsWithThree) {
    if (const QString why = NoProbeUnderALimit(); !why.isEmpty()) GTEST_SKIP() << qPrintable(why);
    const QString probe = fixtures::ProgramBeside("vesika-probe");
    const QImage portrait = fixtures::SharedPortrait();
    if (portrait.isNull()) GTEST_SKIP() << "no portrait";
    QTemporaryDir dir;
    const QString first = dir.filePath("ali.jpg"), last = dir.filePath("veli.jpg");
    ASSERT_TRUE(fixtures::WriteFile(first, fixtures::MakeJpeg(portrait)));
    ASSERT_TRUE(fixtures::WriteFile(last, fixtures::MakeJpeg(portrait)));
    const QString big = dir.filePath("buyuk.bmp");
    {
        // 12000 x 9000 at 24 bits, the pixels as holes: the file alone does not fit.
        const qint64 pixels = 12000LL * 3 * 9000;
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray head = "BM" + fixtures::Le32(54 + pixels) + fixtures::Le32(0) +
                          fixtures::Le32(54) + fixtures::Le32(40) + fixtures::Le32(12000) +
                          fixtures::Le32(9000) + fixtures::Le16(1) + fixtures::Le16(24) +
                          fixtures::Le32(0) + fixtures::Le32(pixels) + fixtures::Le32(2835) +
                          fixtures::Le32(2835) + fixtures::Le32(0) + fixtures::Le32(0);
        file.write(head);
        ASSERT_TRUE(file.resize(head.size() + pixels));
    }
    auto run = [&](qint64 limitMib, const QStringList& files, QProcess* process) {
        process->start(
            "bash",
            QStringList{"-c", QString("ulimit -v %1; exec \"$0\" \"$@\"").arg(limitMib * 1024),
                        probe, "--workers", "0", "--out", dir.filePath("O")} +
                files);
        EXPECT_TRUE(process->waitForFinished(120000));
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    };
    // The least room (within 32 MiB) in which the probe takes one photo in.
    qint64 low = 64, high = 16384;
    while (high - low > 32) {
        const qint64 middle = (low + high) / 2;
        QProcess one;
        (run(middle, {first}, &one) == 0 ? high : low) = middle;
    }
    QDir(dir.filePath("O")).removeRecursively();

    QProcess batch;
    EXPECT_EQ(run(high + 128, {first, big, last}, &batch), 3);
    const QStringList lines =
        QString::fromUtf8(batch.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[1].startsWith("ali.jpg,ok,"));
    EXPECT_TRUE(lines[2].startsWith("buyuk.bmp,outofmemory,"));
    EXPECT_TRUE(lines[3].startsWith("peak_rss_mib="));
    EXPECT_TRUE(
        QString::fromUtf8(batch.readAllStandardError()).contains(kOutOfMemoryBox + "buyuk.bmp"));
    EXPECT_EQ(QDir(dir.filePath("O")).entryList(QDir::Files), QStringList{"(r)ali.jpg"});
}

// Many workers under a real address-space limit: the probe ends with 0 or 3,
// never a signal, and every line it writes before a stop is the free run's,
// so no face is lost to memory. From 450 MB on, fifteen workers take every
// photo in.
TEST(ShortMemoryWindow, ProbeWithManyWorkersUnderALimit_NeverASignal_NoFaceLost) {
    if (const QString why = NoProbeUnderALimit(); !why.isEmpty()) GTEST_SKIP() << qPrintable(why);
    const QString probe = fixtures::ProgramBeside("vesika-probe");
    const QImage portrait = fixtures::SharedPortrait();
    if (portrait.isNull()) GTEST_SKIP() << "no portrait";
    // Phone-sized photos: upright, turned in their pixels, a face-less one.
    QTemporaryDir dir;
    QStringList files;
    const QImage phone = portrait.scaled(1500, 2000);
    for (int i = 0; i < 16; ++i) {
        const QImage photo = i % 8 == 7 ? fixtures::Quadrants(2000, 1500)
                                        : phone.transformed(QTransform().rotate(90 * (i % 4)));
        files << dir.filePath(QString("öğrenci%1.jpg").arg(i, 2, 10, QChar('0')));
        ASSERT_TRUE(fixtures::WriteFile(files.last(), fixtures::MakeJpeg(photo)));
    }
    auto run = [&](qint64 limitMib, int workers, int* exitCode) {
        QProcess process;
        const QString limit = limitMib > 0 ? QString("ulimit -v %1; ").arg(limitMib * 1024) : "";
        process.start("bash", QStringList{"-c", limit + "exec \"$0\" \"$@\"", probe, "--workers",
                                          QString::number(workers)} +
                                  files);
        EXPECT_TRUE(process.waitForFinished(120000));
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // The columns that say where the face is, not what it cost.
        QStringList rows;
        for (const QString& line :
             QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            if (!line.startsWith("peak_rss")) rows << line.section(',', 0, 8);
        return rows;
    };
    int exitCode = 0;
    const QStringList free = run(0, 2, &exitCode);
    ASSERT_EQ(exitCode, 0);
    ASSERT_EQ(free.size(), files.size() + 1);
    for (const qint64 limitMib : {250, 450, 800}) {
        for (const int workers : {1, 2, 15}) {
            const QStringList rows = run(limitMib, workers, &exitCode);
            const QString what = QString("%1 MB, %2 workers").arg(limitMib).arg(workers);
            EXPECT_TRUE(exitCode == 0 || exitCode == 3) << what.toStdString() << ": " << exitCode;
            const qsizetype stop = exitCode == 3 ? rows.size() - 1 : rows.size();
            ASSERT_GE(stop, 1) << what.toStdString();
            EXPECT_EQ(rows.mid(0, stop), free.mid(0, stop)) << what.toStdString();
            if (exitCode == 3) EXPECT_TRUE(rows.last().contains(",outofmemory,"));
            if (limitMib >= 450) EXPECT_EQ(exitCode, 0) << what.toStdString();
        }
    }
}

// Only the row last worked on holds its pixels; choosing any row shows its
// picture as the intake made it, within what a JPEG of quality 95 changes,
// and a thumbnail cut again matches the first within the same bounds.
TEST(ShortMemoryWindow, ChosenRowShowsItsPictureAsTakenIn_OnlyOneRowHoldsPixels) {
    QImage portrait = fixtures::SharedPortrait();
    if (portrait.isNull()) portrait = fixtures::Quadrants(512, 512);
    const std::vector<QImage> pictures = {portrait, portrait.mirrored(true, false),
                                          fixtures::Quadrants(900, 500)};
    QTemporaryDir dir;
    QStringList paths;
    for (size_t i = 0; i < pictures.size(); ++i) {
        paths << dir.filePath(QString("p%1.jpg").arg(i));
        ASSERT_TRUE(fixtures::WriteFile(paths.last(), fixtures::MakeJpeg(pictures[i])));
    }
    ScriptedFaceLibrary library;
    for (size_t i = 0; i < pictures.size(); ++i) library.Face(250, 230, 140);
    FakeDialogs dialogs;
    ui::TMainForm form(library, dialogs);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    dialogs.choices << paths;
    form.Action("EnrollPictures1")->trigger();
    ASSERT_EQ(form.lbFaceList()->count(), 3);
    EXPECT_EQ(library.LiveImageCount(), 1);

    // The pixels each row had when taken in, from a library of its own.
    facelib::OpenCvFaceLibrary reference;
    std::vector<QImage> scaled;
    for (const QString& path : paths) {
        facelib::ImageHandle image = 0;
        ASSERT_EQ(core::LoadScaled(reference, path, form.PictureViewSize(), &image), 0);
        QImage bitmap;
        reference.SaveImageToBitmap(image, &bitmap);
        scaled.push_back(bitmap.copy());
        reference.FreeImage(image);
    }
    std::vector<QImage> firstThumbnails;
    for (const core::TFaceRecord& record : form.Pictures().FaceRecords())
        firstThumbnails.push_back(*record.Thumbnail);

    for (int row : {0, 2, 1, 0}) {
        SCOPED_TRACE(row);
        form.lbFaceList()->setCurrentRow(row);
        const QImage shown = form.imgSource()->Picture();
        ASSERT_EQ(shown.size(), scaled[row].size());
        const auto [worst, mean] = Difference(shown, scaled[row]);
        EXPECT_LE(worst, 16);
        EXPECT_LT(mean, 1.5);
        ASSERT_TRUE(form.Pictures().MakeThumbnail(
            row, core::FrameOfFace(form.Pictures().FaceRecords()[row].FacePosition)));
        const auto [thumbWorst, thumbMean] =
            Difference(*form.Pictures().FaceRecords()[row].Thumbnail, firstThumbnails[row]);
        EXPECT_LE(thumbWorst, 16);
        EXPECT_LT(thumbMean, 1.5);
        EXPECT_EQ(library.LiveImageCount(), 1);
    }
}
