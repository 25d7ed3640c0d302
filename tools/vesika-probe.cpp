// Developer's tool: runs the program's own intake over the files given, in a
// 705 x 476 view with no screen, and prints one CSV line per file with where
// the face was found and what each stage cost. With --out DIR it also writes
// the thumbnails there through the program's export. With --raw DIR it writes
// them there too, and beside each "(r)" JPEG the thumbnail's own pixels as a
// binary PPM named like it with the extension replaced: "(r)a.jpg" gives
// "(r)a.ppm". Other checks rely on that name and format. --workers N sets how
// many workers prepare the files ahead, as the window's do (default: one per
// core); 0 takes each file in from start to end before the next. With
// workers, scale_ms is the worker's load and scale, detect_ms its detection,
// and thumb_ms all the library time the intake's own thread spent.
//
// Memory that runs out stops the run at that file, as it stops the window's
// batch: its line says "outofmemory", the lines and thumbnails of the files
// before it are written, and the exit status is 3. Otherwise the status is 0,
// 1 when a thumbnail could not be written, and 2 for a wrong command line.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <optional>

#include "Geometry.h"
#include "HeadlessWindow.h"
#include "Intake.h"
#include "IntakePipeline.h"
#include "OpenCvFaceLibrary.h"
#include "PeakMemory.h"
#include "RepeatedPictures.h"
#include "ThumbnailExport.h"
#include "TimingFaceLibrary.h"

namespace {

QByteArray CsvField(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    if (!utf8.contains(',') && !utf8.contains('"') && !utf8.contains('\n')) return utf8;
    return '"' + utf8.replace("\"", "\"\"") + '"';
}

// Takes the option and its value out of the arguments; empty when absent.
QString TakeOption(QStringList& arguments, const QString& option) {
    const qsizetype at = arguments.indexOf(option);
    if (at < 0 || at + 1 >= arguments.size()) return {};
    const QString value = arguments[at + 1];
    arguments.remove(at, 2);
    return value;
}

QString TakeFolderOption(QStringList& arguments, const QString& option) {
    const QString folder = TakeOption(arguments, option);
    return folder.isEmpty() ? folder : QDir(folder).absolutePath();
}

// Milliseconds with a point whatever the locale, so every line keeps its columns.
QByteArray Ms(double ms) {
    return QByteArray::number(ms, 'f', 2);
}

bool WritePpm(const QString& path, const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QStringLiteral("P6\n%1 %2\n255\n").arg(rgb.width()).arg(rgb.height()).toLatin1());
    for (int y = 0; y < rgb.height(); ++y)
        file.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    return file.flush() && file.error() == QFileDevice::NoError;
}

// Every thumbnail through the program's export into folder; false after a
// failure, which goes to stderr.
bool Export(core::PictureList& pictures, HeadlessWindow& window, const QString& folder) {
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    window.DeleteAllRows();
    for (const auto& record : pictures.FaceRecords())
        window.AddRow(core::FileNameOfPath(record.SourcePath));
    if (core::SaveThumbnails(pictures)) return true;
    std::fprintf(stderr, "%s\n", window.messages.last().toUtf8().constData());
    return false;
}

bool WriteRawPixels(const core::PictureList& pictures, const QString& folder) {
    for (const auto& record : pictures.FaceRecords()) {
        if (!record.Thumbnail) continue;
        const QString jpegName = QStringLiteral("(r)") + core::FileNameOfPath(record.SourcePath);
        const QString ppm = QDir(folder).filePath(QFileInfo(jpegName).completeBaseName() + ".ppm");
        if (!WritePpm(ppm, *record.Thumbnail)) {
            std::fprintf(stderr, "%s: cannot write\n", ppm.toUtf8().constData());
            return false;
        }
    }
    return true;
}

// The run itself; its exit status.
int Probe(QStringList files, const QString& outDir, const QString& rawDir, int workers) {
    facelib::OpenCvFaceLibrary library;
    TimingFaceLibrary timed(library);
    HeadlessWindow window;
    core::PictureList pictures(timed, window);
    timed.Initialize(QString());
    // A file named twice is taken in once, as in the window; each one left
    // out is said on stderr.
    files = core::WithoutPicturesInList(files, pictures, window);
    for (const QString& line : window.log) std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    window.log.clear();
    core::IntakePipeline pipeline(library, workers);
    const bool ahead = pipeline.Workers() > 0;
    if (ahead) pipeline.Start(files, window.PictureViewSize(), pictures.DetectionThreshold());

    std::printf(
        "file,status,src_w,src_h,view_w,view_h,CenterX,CenterY,FaceWidth,"
        "load_ms,scale_ms,detect_ms,thumb_ms,total_ms\n");
    bool outOfMemory = false;
    for (const QString& path : files) {
        timed.Reset();
        const size_t before = pictures.FaceRecords().size();
        const qsizetype messagesBefore = window.messages.size();
        const auto start = std::chrono::steady_clock::now();
        std::optional<core::PreparedPicture> prepared;
        if (ahead) {
            prepared = pipeline.Next([] {});
            outOfMemory =
                !core::AddPicture(pictures, path, static_cast<int>(files.size()), *prepared);
        } else {
            outOfMemory = !core::AddPicture(pictures, path, static_cast<int>(files.size()));
        }
        const double total =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();

        const bool taken = pictures.FaceRecords().size() > before;
        const bool loadError =
            !taken && window.messages.size() > messagesBefore &&
            window.messages.last().startsWith(QStringLiteral("Dosya Yüklenirken Hata Oluştu"));
        const char* status = taken         ? "ok"
                             : outOfMemory ? "outofmemory"
                             : loadError   ? "loaderror"
                                           : "noface";

        facelib::TFacePosition face;
        if (taken) face = pictures.FaceRecords().back().FacePosition;
        TimingFaceLibrary::Stages t = timed.Times();
        // One no worker was left to prepare was taken in on this thread, timed as such.
        if (prepared && !prepared->unprepared) {
            t.source = prepared->source;
            t.scaled = prepared->scaled == facelib::kOk ? prepared->picture.size() : QSize();
            t.thumb += t.load + t.scale + t.detect;
            t.load = 0;
            t.scale = prepared->scaleMs;
            t.detect = prepared->detectMs;
        }
        // A photo found turned shows its picture turned, whichever way it was prepared.
        if (taken && pictures.FaceRecords().back().ScaledBitmap)
            t.scaled = pictures.FaceRecords().back().ScaledBitmap->size();
        // Sizes the intake itself read and made; 0 where it never got that far.
        const int srcW = std::max(0, t.source.width()), srcH = std::max(0, t.source.height());
        const int viewW = std::max(0, t.scaled.width()), viewH = std::max(0, t.scaled.height());
        std::printf("%s,%s,%d,%d,%d,%d,%d,%d,%d,%s,%s,%s,%s,%s\n",
                    CsvField(core::FileNameOfPath(path)).constData(), status, srcW, srcH, viewW,
                    viewH, face.CenterX, face.CenterY, face.FaceWidth, Ms(t.load).constData(),
                    Ms(t.scale).constData(), Ms(t.detect).constData(), Ms(t.thumb).constData(),
                    Ms(total).constData());
        std::fflush(stdout);
        if (outOfMemory) break;
    }
    // What the workers hold ahead is given back before the thumbnails are written.
    pipeline.Stop();

    int exitCode = 0;
    if (!outDir.isEmpty() && !Export(pictures, window, outDir)) exitCode = 1;
    if (!rawDir.isEmpty() && rawDir != outDir && !Export(pictures, window, rawDir)) exitCode = 1;
    if (!rawDir.isEmpty() && !WriteRawPixels(pictures, rawDir)) exitCode = 1;
    pictures.Clear();
    std::printf("peak_rss_mib=%ld\n", PeakRssMib());
    if (outOfMemory) {
        std::fprintf(stderr, "%s\n", window.messages.last().toUtf8().constData());
        return 3;
    }
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32  // the Windows build carries only the windows platform plugin
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QGuiApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    const QString outDir = TakeFolderOption(files, "--out");
    const QString rawDir = TakeFolderOption(files, "--raw");
    const QString workersText = TakeOption(files, "--workers");
    bool workersValid = true;
    const int workers = workersText.isEmpty() ? core::IntakePipeline::DefaultWorkers()
                                              : workersText.toInt(&workersValid);
    if (files.isEmpty() || !workersValid || workers < 0) {
        std::fprintf(stderr,
                     "usage: vesika-probe [--out DIR] [--raw DIR] [--workers N] FILE...\n"
                     "exit status: 0 done, 1 a thumbnail not written, 2 usage, 3 memory ran "
                     "out (the files before it are written)\n");
        return 2;
    }
    // The export changes folder; the sources must still name the files given,
    // so the save checks them as the window's do.
    for (QString& file : files) file = QFileInfo(file).absoluteFilePath();

    // Memory that runs out outside a file's intake (writing the thumbnails)
    // still ends the run with its status, not an abort.
    try {
        return Probe(files, outDir, rawDir, workers);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Bellek yetmedi.\n");
        return 3;
    }
}
