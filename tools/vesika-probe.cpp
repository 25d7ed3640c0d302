// Developer's tool: runs the program's own intake over the files given, in a
// 705 x 476 view with no screen, and prints one CSV line per file with where
// the face was found and what each stage cost. With --out DIR it also writes
// the thumbnails there through the program's export.
#include <sys/resource.h>

#include <QDir>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>

#include "Geometry.h"
#include "HeadlessWindow.h"
#include "Intake.h"
#include "OpenCvFaceLibrary.h"
#include "ThumbnailExport.h"
#include "TimingFaceLibrary.h"

namespace {

QByteArray CsvField(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    if (!utf8.contains(',') && !utf8.contains('"') && !utf8.contains('\n')) return utf8;
    return '"' + utf8.replace("\"", "\"\"") + '"';
}

long PeakRssMib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    QString outDir;
    if (const qsizetype at = files.indexOf("--out"); at >= 0 && at + 1 < files.size()) {
        outDir = QDir(files[at + 1]).absolutePath();
        files.remove(at, 2);
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: vesika-probe [--out DIR] FILE...\n");
        return 2;
    }

    facelib::OpenCvFaceLibrary library;
    TimingFaceLibrary timed(library);
    HeadlessWindow window;
    core::PictureList pictures(timed, window);
    timed.Initialize(QString());

    std::printf(
        "file,status,src_w,src_h,view_w,view_h,CenterX,CenterY,FaceWidth,"
        "load_ms,scale_ms,detect_ms,thumb_ms,total_ms\n");
    for (const QString& path : files) {
        timed.Reset();
        const size_t before = pictures.FaceRecords().size();
        const qsizetype messagesBefore = window.messages.size();
        const auto start = std::chrono::steady_clock::now();
        core::AddPicture(pictures, path, static_cast<int>(files.size()));
        const double total =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();

        const bool taken = pictures.FaceRecords().size() > before;
        const bool loadError =
            !taken && window.messages.size() > messagesBefore &&
            window.messages.last().startsWith(QStringLiteral("Dosya Yüklenirken Hata Oluştu"));
        const char* status = taken ? "ok" : loadError ? "loaderror" : "noface";

        facelib::TFacePosition face;
        if (taken) face = pictures.FaceRecords().back().FacePosition;
        const auto& t = timed.Times();
        // Sizes the intake itself read and made; 0 where it never got that far.
        const int srcW = std::max(0, t.source.width()), srcH = std::max(0, t.source.height());
        const int viewW = std::max(0, t.scaled.width()), viewH = std::max(0, t.scaled.height());
        std::printf("%s,%s,%d,%d,%d,%d,%d,%d,%d,%.2f,%.2f,%.2f,%.2f,%.2f\n",
                    CsvField(core::FileNameOfPath(path)).constData(), status, srcW, srcH, viewW,
                    viewH, face.CenterX, face.CenterY, face.FaceWidth, t.load, t.scale, t.detect,
                    t.thumb, total);
        std::fflush(stdout);
    }

    int exitCode = 0;
    if (!outDir.isEmpty()) {
        QDir().mkpath(outDir);
        QDir::setCurrent(outDir);
        window.DeleteAllRows();
        for (const auto& record : pictures.FaceRecords())
            window.AddRow(core::FileNameOfPath(record.SourcePath));
        if (!core::SaveThumbnails(pictures)) {
            std::fprintf(stderr, "%s\n", window.messages.last().toUtf8().constData());
            exitCode = 1;
        }
    }
    pictures.Clear();
    std::printf("peak_rss_mib=%ld\n", PeakRssMib());
    return exitCode;
}
