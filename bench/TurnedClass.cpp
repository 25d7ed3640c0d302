/*
 * Measures what it costs to search also for faces in photos stored turned without EXIF, and what
 * that search finds. Two classes of 40 generated portraits, one upright and one with two photos
 * turned, go through the sequential and the pipelined intake, and then through the plain and the
 * turned search alone. A further pass stores each shared portrait turned three ways and counts how
 * many each search finds. The figures of the two classes can be compared because they are built
 * from the same pictures and noise.
 */
#include "TurnedClass.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "HeadlessWindow.h"
#include "Intake.h"
#include "IntakePipeline.h"
#include "OpenCvFaceLibrary.h"
#include "PictureSteps.h"
#include "TurnedSearch.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The real library, counting its searches.
class CountingLibrary : public facelib::OpenCvFaceLibrary {
public:
    // Measure sets this to zero before each sequential intake and reads it right after, so the
    // later stages do not count in the printed figure.
    int detections = 0;
    facelib::Status DetectFace(facelib::ImageHandle image,
                               facelib::TFacePosition* position) override {
        ++detections;
        // The class name in front is needed: a plain DetectFace would call this override again
        // without end.
        return OpenCvFaceLibrary::DetectFace(image, position);
    }
};

// A 2250 x 3000 phone portrait of the picture on its own edge colour, with
// sensor-like noise.
QImage PhonePortrait(const QImage& picture, quint32 seed) {
    QImage photo(2250, 3000, QImage::Format_RGB888);
    photo.fill(picture.pixelColor(2, 2));
    const QSize fitted = picture.size().scaled(photo.size(), Qt::KeepAspectRatio);
    {
        // The inner block ends the painter before the noise loop writes to the pixels directly.
        QPainter painter(&photo);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint((photo.width() - fitted.width()) / 2,
                                       (photo.height() - fitted.height()) / 2),
                                fitted),
                          picture);
    }
    QRandomGenerator random(seed);
    for (int y = 0; y < photo.height(); ++y) {
        uchar* row = photo.scanLine(y);
        // Changes every seventh byte only, which keeps it quick. As 7 is no multiple of 3, bytes
        // 0, 7 and 14 fall on the first, second and third channel, so all three get noise.
        for (int x = 0; x < photo.width() * 3; x += 7)
            row[x] = static_cast<uchar>(std::clamp(row[x] + random.bounded(-12, 13), 0, 255));
    }
    return photo;
}

QByteArray Jpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 92);
    return bytes;
}

// 40 portraits cycling through the shared ones; the photos at the given
// places stored turned by the given degrees, without EXIF.
QStringList MakeClass(const QString& folder, const std::vector<QImage>& faces,
                      const std::vector<std::pair<int, int>>& turned) {
    // The two classes go to subfolders that do not exist yet, and opening a file would not create
    // them.
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < 40; ++i) {
        // The seed depends on the place alone, so two classes made from the same faces differ only
        // at the places that are turned.
        QImage photo = PhonePortrait(faces[i % faces.size()], static_cast<quint32>(i + 1));
        // Places count from 0 while file names count from 1, so place 7 is IMG_0008.jpg.
        for (const auto& [at, degrees] : turned)
            if (at == i) photo = photo.transformed(QTransform().rotate(degrees));
        const QString path =
            QDir(folder).filePath(QString("IMG_%1.jpg").arg(i + 1, 4, 10, QChar('0')));
        QFile file(path);
        const QByteArray bytes = Jpeg(photo);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
        paths << path;
    }
    return paths;
}

struct ClassFigures {
    double sequential = 0, pipelined = 0;  // wall ms, medians
    // Counts from the last sequential run, as each run overwrites them. Only the times are
    // gathered over the runs and reduced to medians.
    int detections = 0, rows = 0, turnedRows = 0;
    double searchOnly = 0, searchTurned = 0;  // ms summed over the class, medians
};

// Needs the files of one class to stay on disk throughout, since each run reads them again for
// both intakes and for the searches. With no runs, every figure stays 0.
ClassFigures Measure(const QStringList& paths, int runs) {
    ClassFigures figures;
    CountingLibrary library;
    library.Initialize(QString());
    const QSize view(705, 476);
    std::vector<double> sequential, pipelined, searchOnly, searchTurned;
    // The first pipeline leaves OpenCV's own pool at one thread for the rest
    // of the process: made first, so every figure is taken alike.
    { core::IntakePipeline first(library, 1); }
    for (int run = 0; run < runs; ++run) {
        {
            HeadlessWindow window;
            core::PictureList pictures(library, window);
            library.detections = 0;
            const auto start = Clock::now();
            core::EnrollPictures(pictures, paths, nullptr);
            sequential.push_back(MsSince(start));
            figures.detections = library.detections;
            figures.rows = static_cast<int>(pictures.FaceRecords().size());
            // Set back for each run, or the turned rows of all runs would add up. The comparison
            // below adds 1 for a row that was turned and 0 for one that was not.
            figures.turnedRows = 0;
            for (const core::TFaceRecord& record : pictures.FaceRecords())
                figures.turnedRows += record.QuarterTurns != 0;
            pictures.Clear();
        }
        {
            HeadlessWindow window;
            core::PictureList pictures(library, window);
            // The clock starts before the pipeline is built, so starting the workers counts. It is
            // read before the block ends, so taking the pipeline down does not.
            const auto start = Clock::now();
            core::IntakePipeline pipeline(library, core::IntakePipeline::DefaultWorkers());
            core::EnrollPictures(pictures, paths, &pipeline);
            pipelined.push_back(MsSince(start));
            pictures.Clear();
        }
        // Each photo's search alone: the one search it had, then the search
        // that also turns it where that finds no upright face.
        double only = 0, turned = 0;
        for (const QString& path : paths) {
            facelib::ImageHandle scaled = 0;
            // A photo that cannot be loaded is left out of both sums, so they still cover the same
            // photos. The loading itself is in neither.
            if (core::LoadScaled(library, path, view, &scaled) != facelib::kOk) continue;
            facelib::TFacePosition face;
            auto start = Clock::now();
            // Only the time matters here, so the status is dropped and the face is written again
            // by the next search.
            core::FindFace(library, 5, scaled, &face);
            only += MsSince(start);
            int turns = 0;
            start = Clock::now();
            // Takes the address of the handle and may leave another one in it. The handle freed
            // below is therefore whatever it holds after the call.
            core::TurnedSearch(library, 5).Find(path, view, &scaled, &face, &turns);
            turned += MsSince(start);
            library.FreeImage(scaled);
        }
        searchOnly.push_back(only);
        searchTurned.push_back(turned);
    }
    figures.sequential = Median(sequential);
    figures.pipelined = Median(pipelined);
    figures.searchOnly = Median(searchOnly);
    figures.searchTurned = Median(searchTurned);
    return figures;
}

// The shared portraits stored turned a quarter, a half and three quarters
// without EXIF: how many the one search frames (and how many of those as the
// upright photo), and how many the turned search brings in turned back.
void PrintTurnedPortraits(const QString& folder, const std::vector<QImage>& faces) {
    facelib::OpenCvFaceLibrary library;
    library.Initialize(QString());
    const QSize view(705, 476);
    int photos = 0, foundBefore = 0, uprightBefore = 0, foundAfter = 0, uprightAfter = 0;
    for (size_t i = 0; i < faces.size(); ++i)
        for (int turn = 1; turn < 4; ++turn) {
            // The names p0-1.jpg, p0-2.jpg and so on give the picture and its quarter turns, so no
            // two files share a path.
            const QString path = QDir(folder).filePath(QString("p%1-%2.jpg").arg(i).arg(turn));
            QFile file(path);
            // The picture keeps its own size here and gets no noise, unlike the photos of the
            // class.
            const QByteArray bytes = Jpeg(faces[i].transformed(QTransform().rotate(turn * 90)));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return;
            // Closing writes out what is still buffered. LoadScaled opens the file by its path and
            // could otherwise read a cut-off JPEG.
            file.close();
            ++photos;
            facelib::ImageHandle scaled = 0;
            // The photo is already counted, so one that cannot be loaded lowers the share found in
            // both searches.
            if (core::LoadScaled(library, path, view, &scaled) != facelib::kOk) continue;
            facelib::TFacePosition face;
            if (core::FindFace(library, 5, scaled, &face) == facelib::kOk) {
                ++foundBefore;
                // A face framed in a turned photo need not be a sound find, so those that stand
                // upright are counted apart; the bool adds 1 or 0.
                uprightBefore += core::TurnedSearch::StandsUpright(face);
            }
            int turns = 0;
            if (core::TurnedSearch(library, 5).Find(path, view, &scaled, &face, &turns) ==
                facelib::kOk) {
                ++foundAfter;
                // Stored turn and correction must make a full circle: one quarter needs 3 more,
                // two need 2, three need 1. A face found after any other turn counts as found, but
                // not as upright.
                uprightAfter += turns == (4 - turn) % 4 && core::TurnedSearch::StandsUpright(face);
            }
            library.FreeImage(scaled);
        }
    std::printf(
        "  the %zu shared portraits stored turned 90, 180, 270 degrees without EXIF (%d photos): "
        "the one search frames %d (%d of them upright), the turned search %d (%d turned back "
        "upright)\n",
        faces.size(), photos, foundBefore, uprightBefore, foundAfter, uprightAfter);
}

}  // namespace

void PrintTurnedSearchCost(int runs) {
    const QStringList files = {
        "grace_hopper_512x512.jpg", "fr_obama.jpg",       "astronaut.png",
        "fr_biden_tall.jpg",        "fr_obama_small.jpg", "fr_obama_partial_face.jpg"};
    std::vector<QImage> faces;
    for (const QString& file : files) {
        QImage photo(QStringLiteral(VESIKA_SHARED_PHOTOS "/") + file);
        if (!photo.isNull()) faces.push_back(photo.convertToFormat(QImage::Format_RGB888));
    }
    // At least one face is needed, because MakeClass goes round the list with a modulo.
    if (faces.empty()) {
        std::printf("the turned search: no shared portraits to make a class from\n");
        return;
    }
    QTemporaryDir dir;
    const QStringList upright = MakeClass(dir.filePath("upright"), faces, {});
    // One photo stands on its head and one lies on its side: 2 of 40, the 5 % named in the output.
    const QStringList fivePercent = MakeClass(dir.filePath("turned"), faces, {{7, 180}, {23, 90}});
    if (upright.isEmpty() || fivePercent.isEmpty()) return;
    std::printf(
        "the turned search on a class of 40 portraits (2250 x 3000, no EXIF), %d runs, medians:\n",
        runs);
    // The two classes are measured one after the other, so a change in the machine's load between
    // them shows up in the comparison.
    const ClassFigures a = Measure(upright, runs);
    const ClassFigures b = Measure(fivePercent, runs);
    // The last figure of the line is the extra cost of the turned search over the whole class, not
    // for one photo.
    auto line = [](const char* what, const ClassFigures& f) {
        std::printf(
            "  %-28s rows %d (turned %d), detections %d; intake %6.0f ms sequential, %6.0f ms "
            "pipelined; searches alone %5.0f ms, with the turned search %5.0f ms (+%.0f ms)\n",
            what, f.rows, f.turnedRows, f.detections, f.sequential, f.pipelined, f.searchOnly,
            f.searchTurned, f.searchTurned - f.searchOnly);
    };
    // Runs after both measurements, but prints above their lines. Its files go to the top folder,
    // beside the two class folders.
    PrintTurnedPortraits(dir.path(), faces);
    line("every photo upright:", a);
    line("2 of 40 (5 %) turned:", b);
    // The percentage is the ratio less one: 1050 ms against 1000 ms gives +50 ms and +5.0 %. The
    // sign is always printed, so a faster run shows as a minus.
    std::printf(
        "  the 5 %% class against the upright one: sequential %+.0f ms (%+.1f %%), pipelined "
        "%+.0f ms (%+.1f %%)\n",
        b.sequential - a.sequential, 100 * (b.sequential / a.sequential - 1),
        b.pipelined - a.pipelined, 100 * (b.pipelined / a.pipelined - 1));
}
