/*
 * Measures what it costs to take in a class of 40 generated phone photos, and prints the figures.
 * MakeClass writes the JPEGs into a folder, and PrintClassBatch then times a bare decode of them,
 * the intake without a pipeline and the intake with one, and sets the real window beside the
 * vesika-probe process. The bare decode is the divisor of the ratios to the floor, so it has to be
 * measured before they are printed. Every stage works on the same photos, so the temporary folder
 * must live until the last one ends.
 */
#include "ClassBatch.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

#include "Dialogs.h"
#include "HeadlessWindow.h"
#include "Intake.h"
#include "IntakePipeline.h"
#include "MainForm.h"
#include "OpenCvFaceLibrary.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// CPU time of all the threads of the process together, so over a parallel stretch it can grow
// faster than the wall clock. Child processes such as the probe are not in it.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Time on a CPU of each thread of this process so far, by thread id; the
// scheduler counts it in nanoseconds.
std::map<int, double> ThreadCpuMs() {
    std::map<int, double> times;
    // The kernel keeps one directory here for each live thread. A thread that has ended is gone
    // from the listing, so a caller must sample while the threads it asks about still run.
    const QDir tasks("/proc/self/task");
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(id + "/schedstat"));
        // A thread that ended after the listing has no file left to open and is simply left out of
        // the map.
        if (stat.open(QIODevice::ReadOnly))
            times[id.toInt()] = stat.readAll().split(' ').value(0).toDouble() / 1e6;
    }
    return times;
}

// Sorts its own copy, so the caller's order stays. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3. The result is one of the samples unchanged, never an average, and
// PrintClassBatch relies on that to find the run it came from. No samples give 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Gives a null image when the picture is found nowhere, since converting a null image leaves it
// null; callers test for that. The fixed format of three bytes a pixel is what AddNoise counts on.
QImage SharedPhoto(const QString& file) {
    QImage photo(QStringLiteral(VESIKA_SHARED_PHOTOS "/") + file);
    if (photo.isNull() && file == "grace_hopper_512x512.jpg")
        photo = QImage("/usr/share/doc/facedetect/examples/grace_hopper_512x512.jpg");
    if (photo.isNull() && file == "iceblock_640px.jpg")
        photo = QImage("/usr/share/doc/facedetect/examples/640px-IceBlockNearJoekullsarlon.jpg");
    return photo.convertToFormat(QImage::Format_RGB888);
}

// Sensor-like noise of about +-sigma on every channel; a table of random
// steps keeps 12 megapixels quick to make.
void AddNoise(QImage& image, quint32 seed, int sigma) {
    QRandomGenerator random(seed);
    // The size must stay a power of two, because the index below wraps with a mask: 65535 + 1 =
    // 65536, and 65536 & 65535 is 0.
    std::vector<int> steps(1 << 16);
    // The upper bound of bounded() is exclusive, hence the + 1: a sigma of 14 gives steps from -14
    // to 14.
    for (int& step : steps) step = random.bounded(-sigma, sigma + 1);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        // Each row starts at its own random place in the table, so neighbouring rows do not carry
        // the same pattern.
        size_t at = random.bounded(static_cast<quint32>(steps.size()));
        // Runs over the colour bytes, three a pixel, and leaves out any padding at the end of the
        // row. The clamp matters: 250 + 14 = 264 would wrap to 8 in a byte and turn a bright spot
        // dark.
        for (int x = 0; x < image.width() * 3; ++x, at = (at + 1) & (steps.size() - 1))
            row[x] = static_cast<uchar>(std::clamp(row[x] + steps[at], 0, 255));
    }
}

void Draw(QImage& canvas, const QImage& picture, const QRect& where) {
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(where, picture);
}

// The picture fitted into a 3000 x 4000 portrait on its own edge colour.
QImage PortraitPhoto(const QImage& picture) {
    QImage photo(3000, 4000, QImage::Format_RGB888);
    photo.fill(picture.pixelColor(2, 2));
    // A 512 x 512 picture becomes 3000 x 3000 and is drawn at (0, 500), leaving a band of 500 rows
    // of the fill colour above and below it.
    const QSize fitted = picture.size().scaled(photo.size(), Qt::KeepAspectRatio);
    Draw(photo, picture,
         QRect(QPoint((3000 - fitted.width()) / 2, (4000 - fitted.height()) / 2), fitted));
    return photo;
}

// A scene covering 4000 x 3000, with a face of about a tenth of its width
// standing in it when one is given.
QImage LandscapePhoto(const QImage& scene, const QImage& face) {
    QImage photo(4000, 3000, QImage::Format_RGB888);
    // The new image starts with undefined pixels and is not filled, so the scene has to reach
    // every edge. A 600 x 400 scene becomes 4500 x 3000 and is drawn from x = -250; the painter
    // cuts off what hangs over.
    const QSize covering = scene.size().scaled(photo.size(), Qt::KeepAspectRatioByExpanding);
    Draw(photo, scene,
         QRect(QPoint((4000 - covering.width()) / 2, (3000 - covering.height()) / 2), covering));
    if (!face.isNull())
        Draw(photo, face,
             QRect(QPoint(2600, 1100), face.size().scaled(500, 500, Qt::KeepAspectRatio)));
    return photo;
}

QByteArray Jpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 92);  // libjpeg's defaults: 4:2:0
    return bytes;
}

}  // namespace

// Works from fixed seeds, so the same shared photos give the same pictures in the same order each
// time with the same build. An empty list is the only sign of failure, also when a file cannot be
// written.
QStringList MakeClass(const QString& folder) {
    const QStringList faceFiles = {
        "grace_hopper_512x512.jpg", "fr_obama.jpg",         "astronaut.png",    "fr_biden_tall.jpg",
        "fr_obama_small.jpg",       "dlib_2008_001009.jpg", "fr_two_people.jpg"};
    const QStringList sceneFiles = {"iceblock_640px.jpg", "coffee.png", "rocket.jpg",
                                    "chelsea_cat.png", "dlib_dogs.jpg"};
    std::vector<QImage> faces, scenes;
    for (const QString& file : faceFiles)
        if (QImage p = SharedPhoto(file); !p.isNull()) faces.push_back(p);
    for (const QString& file : sceneFiles)
        if (QImage p = SharedPhoto(file); !p.isNull()) scenes.push_back(p);
    // One face and one scene are enough, as the loop below goes round them. With either list empty
    // its modulo would divide by zero.
    if (faces.empty() || scenes.empty()) return {};

    enum Kind { Upright, OnItsSide, Empty, SmallFace };
    std::vector<Kind> kinds;
    // The four counts add up to 40. PrintClassBatch has that total, the 27 portraits and the 13
    // landscapes written into its text and its per-photo division, so a change here must be made
    // there too.
    kinds.insert(kinds.end(), 14, Upright);
    kinds.insert(kinds.end(), 13, OnItsSide);
    kinds.insert(kinds.end(), 6, Empty);
    kinds.insert(kinds.end(), 7, SmallFace);
    QRandomGenerator order(7);
    std::shuffle(kinds.begin(), kinds.end(), order);

    QStringList paths;
    for (size_t i = 0; i < kinds.size(); ++i) {
        // Both indices follow the photo's place, whatever its kind: with 7 faces and 5 scenes, i =
        // 9 takes face 2 and scene 4.
        const QImage& face = faces[i % faces.size()];
        const QImage& scene = scenes[i % scenes.size()];
        QImage photo = kinds[i] == Upright || kinds[i] == OnItsSide
                           ? PortraitPhoto(face)
                           : LandscapePhoto(scene, kinds[i] == SmallFace ? face : QImage());
        // A seed for each photo makes two photos of the same picture differ in their bytes. The
        // noise goes in before the encoding, so it adds to the work of decoding as well as to the
        // file size.
        AddNoise(photo, static_cast<quint32>(i + 1), 14);
        // The pixels are turned a quarter anticlockwise, 3000 x 4000 to 4000 x 3000, and the
        // orientation tag asks for the clockwise quarter that undoes it. A reader that ignores the
        // tag sees the portrait lying down.
        const QByteArray jpeg =
            kinds[i] == OnItsSide
                ? WithOrientation6(Jpeg(photo.transformed(QTransform().rotate(-90))))
                : Jpeg(photo);
        const QString path =
            QDir(folder).filePath(QString("IMG_%1.jpg").arg(i + 1, 4, 10, QChar('0')));
        QFile file(path);
        // A short write counts as a failure too, so that no cut-off JPEG gets into the figures.
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()) return {};
        paths << path;
    }
    return paths;
}

namespace {

struct Timing {
    double wall = 0, cpu = 0;
};

// Work is timed from start to return, including the destructors of its own locals. A pipeline
// built inside it therefore counts with both its start-up and its shutdown.
template <typename Work>
Timing Measure(Work work) {
    const double cpu = ProcessCpuMs();
    const auto start = Clock::now();
    work();
    return {MsSince(start), ProcessCpuMs() - cpu};
}

// The probe's CSV without its timings, and the thumbnails it wrote, for one
// number of workers; empty after a failure.
struct ProbeRun {
    QStringList rows;
    // Keyed by file name, so comparing two runs does not depend on the order in which the
    // directory lists its files. The rows, in contrast, are compared in the order they were
    // printed.
    std::map<QString, QByteArray> files;
    QString peak;
};

ProbeRun RunProbe(const QStringList& paths, int workers, const QString& out) {
    QProcess probe;
    probe.start(QCoreApplication::applicationDirPath() + "/vesika-probe",
                QStringList{"--workers", QString::number(workers), "--raw", out} + paths);
    // A probe that does not start, takes more than ten minutes or exits with an error gives an
    // empty run, which the comparison in PrintClassBatch does not accept as a match.
    if (!probe.waitForFinished(600000) || probe.exitCode() != 0) return {};
    ProbeRun run;
    // The peak memory line is kept apart, because it varies between runs. Of every other line only
    // the first nine comma-separated fields stay.
    for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("peak_rss_mib="))
            run.peak = line.mid(13);
        else if (!line.isEmpty())
            run.rows << line.section(',', 0, 8);
    }
    const QDir dir(out);
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly)) run.files[name] = file.readAll();
    }
    return run;
}

// The open command in the real window, shown, with its default workers: from
// the command to the batch's end, workers' start-up included as in the probe.
double WindowBatchMs(const QStringList& paths) {
    // The form is built on the library and the dialogs. Locals are destroyed in reverse order, so
    // declaring it last makes it go first.
    facelib::OpenCvFaceLibrary library;
    ChosenClass dialogs(paths);
    ui::TMainForm form(library, dialogs);
    form.show();
    // Lets the events of showing the window run before the clock starts, so they do not count
    // towards the batch.
    QCoreApplication::processEvents();
    const auto start = Clock::now();
    form.Action("EnrollPictures1")->trigger();
    return MsSince(start);
}

// The probe with its default workers on the same files, as a process.
double ProbeMs(const QStringList& paths) {
    // The figure includes starting the process. A probe that fails or runs longer than ten minutes
    // gives -1 instead of a time.
    QProcess probe;
    const auto start = Clock::now();
    probe.start(QCoreApplication::applicationDirPath() + "/vesika-probe", paths);
    if (!probe.waitForFinished(600000) || probe.exitCode() != 0) return -1;
    return MsSince(start);
}

}  // namespace

QByteArray WithOrientation6(const QByteArray& jpeg) {
    // The length has to be given, because the block contains zero bytes and a plain C string would
    // end at the first of them.
    QByteArray tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    // A JPEG segment states its length high byte first and counts the two length bytes themselves.
    // Here the payload is 6 + 26 = 32 bytes, so 34 is written, as 0x00 0x22.
    app1.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF));
    // The first two bytes are the start marker, which must stay in front. The new segment follows
    // it at once, and the rest of the file is copied unchanged.
    return jpeg.left(2) + app1 + payload + jpeg.mid(2);
}

// Needs at least one run, since the figures by thread are taken from an entry that only a
// pipelined run adds.
void PrintClassBatch(int runs, bool (*decodeQuarter)(const QByteArray& jpeg)) {
    QTemporaryDir dir;
    const auto making = Clock::now();
    const QStringList paths = MakeClass(dir.path());
    if (paths.isEmpty()) {
        std::printf("a class of 40 phone photos: no shared photos to make it from\n");
        return;
    }
    // The files are read into memory beforehand, so the floor loop times decoding with no disk
    // reads in it. The intakes get the paths and do their own reading.
    std::vector<QByteArray> files;
    double megabytes = 0;
    for (const QString& path : paths) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.push_back(file.readAll());
        megabytes += files.back().size() / 1e6;
    }
    std::printf(
        "a class of 40 phone photos (12 MP, quality 92, 4:2:0, noise; 27 portraits, 13 of them "
        "stored on their side; 13 landscapes, 6 without a face, 7 with a small one; %.0f MB, "
        "made in %.0f s):\n",
        megabytes, MsSince(making) / 1000);

    // One library serves every intake run in this process. It is initialised before any clock
    // starts, so that cost falls into no figure.
    facelib::OpenCvFaceLibrary library;
    library.Initialize(QString());
    const int workers = core::IntakePipeline::DefaultWorkers();
    std::vector<Timing> floor, sequential, pipelined;
    std::vector<std::map<int, double>> threads;  // the pipelined runs' CPU by thread
    // Takes the class in with a fresh window and list, so no run finds rows of the one before. A
    // null pipeline selects the sequential intake.
    auto intake = [&](core::IntakePipeline* pipeline) {
        HeadlessWindow window;
        core::PictureList pictures(library, window);
        core::EnrollPictures(pictures, paths, pipeline);
    };
    for (int run = 0; run < runs; ++run) {
        floor.push_back(Measure([&] {
            for (const QByteArray& bytes : files) decodeQuarter(bytes);
        }));
        sequential.push_back(Measure([&] { intake(nullptr); }));
    }
    // After every sequential run: workers leave OpenCV's pool at one thread
    // for the rest of the process.
    for (int run = 0; run < runs; ++run) {
        // A new pipeline each run: the workers' libraries start up inside
        // the figure (the window starts its workers while the open dialog shows).
        const std::map<int, double> before = ThreadCpuMs();
        // Filled inside the measured work, while the pipeline still exists. After its destruction,
        // threads that have ended would be missing from the sample.
        std::map<int, double> after;
        pipelined.push_back(Measure([&] {
            core::IntakePipeline pipeline(library, workers);
            intake(&pipeline);
            after = ThreadCpuMs();
        }));
        std::map<int, double> used;
        // A thread that already ran before counts only its increase: 120 ms before and 200 ms
        // after give 80. One that is new since then counts in full.
        for (const auto& [id, ms] : after) used[id] = ms - (before.count(id) ? before.at(id) : 0);
        threads.push_back(used);
    }

    // The member pointer chooses wall or CPU time. The two medians are taken separately and may
    // come from different runs.
    auto median = [](const std::vector<Timing>& t, double Timing::*field) {
        std::vector<double> v;
        for (const Timing& x : t) v.push_back(x.*field);
        return Median(v);
    };
    const double floorWall = median(floor, &Timing::wall), floorCpu = median(floor, &Timing::cpu);
    const double seqWall = median(sequential, &Timing::wall),
                 seqCpu = median(sequential, &Timing::cpu);
    const double pipeWall = median(pipelined, &Timing::wall),
                 pipeCpu = median(pipelined, &Timing::cpu);
    auto line = [](const char* what, double wall, double cpu) {
        std::printf("  %-44s %7.0f ms wall %7.0f ms CPU  (%5.1f / %5.1f ms a photo)\n", what, wall,
                    cpu, wall / 40, cpu / 40);
    };
    std::printf("  %d runs, medians; %d workers (one per core this process may use)\n", runs,
                workers);
    line("one-core floor: libjpeg-turbo 1/4 decode", floorWall, floorCpu);
    line("sequential intake (--workers 0)", seqWall, seqCpu);
    line("pipelined intake", pipeWall, pipeCpu);

    // The intake's own thread and the busiest others (the workers), from the
    // run with the median wall time; on free cores the batch takes about the
    // longer of the busiest thread and the whole CPU time shared out.
    const size_t middle = std::distance(
        pipelined.begin(), std::find_if(pipelined.begin(), pipelined.end(),
                                        [&](const Timing& t) { return t.wall == pipeWall; }));
    // The exact comparison of doubles above finds its run because Median hands back one of the
    // stored values untouched. The bound only keeps the index inside the vector.
    const std::map<int, double>& used = threads[std::min(middle, threads.size() - 1)];
    std::vector<double> others;
    double own = 0, all = 0;
    // On Linux the main thread's id equals the process id, which is how the intake's own thread is
    // told from the others. Threads under 1 ms are not listed as workers, but their time still
    // goes into the total.
    for (const auto& [id, ms] : used) {
        all += ms;
        if (id == QCoreApplication::applicationPid())
            own = ms;
        else if (ms >= 1)
            others.push_back(ms);
    }
    std::sort(others.rbegin(), others.rend());
    // The list is sorted longest first, so the cut keeps the busiest threads, at most one for each
    // worker.
    others.resize(std::min<size_t>(others.size(), workers));
    std::printf("  pipelined CPU by thread: intake's own %.0f ms, workers", own);
    for (double ms : others) std::printf(" %.0f", ms);
    double busiest = own;
    for (double ms : others) busiest = std::max(busiest, ms);
    const int cores = std::max(1, workers);
    // With 900 ms on the busiest thread and 3000 ms in all, four cores give max(900, 750) = 900
    // ms, and two cores give max(900, 1500) = 1500 ms.
    const double estimate = std::max(busiest, all / cores);
    std::printf(" ms\n  estimate on %d free core(s) from per-thread CPU: %.0f ms\n", cores,
                estimate);
    std::printf(
        "  ratios to the floor (wall, CPU): sequential %.2f, %.2f; pipelined %.2f, %.2f; "
        "estimate %.2f of the floor's CPU\n",
        seqWall / floorWall, seqCpu / floorCpu, pipeWall / floorWall, pipeCpu / floorCpu,
        estimate / floorCpu);
    std::printf("  pipelined / sequential: wall %.2f, CPU %.2f\n", pipeWall / seqWall,
                pipeCpu / seqCpu);
    // Whatever the cores, the batch cannot beat its intake's own thread: its
    // share of the floor is where more cores stop helping.
    std::printf(
        "  the intake's own thread: %.3f of the floor's CPU, the bound on any number of "
        "cores\n",
        own / floorCpu);
    // The class against the floor with 1, 2, 4 and one worker a core.
    std::vector<int> counts{1, 2, 4};
    // Adds the default number only if it is not there yet: 8 workers give 1, 2, 4, 8, while 2
    // workers leave the list as it is.
    if (std::find(counts.begin(), counts.end(), workers) == counts.end()) counts.push_back(workers);
    std::printf("  pipelined wall / floor by workers:");
    for (int n : counts) {
        std::vector<double> walls;
        for (int run = 0; run < runs; ++run)
            walls.push_back(Measure([&] {
                                core::IntakePipeline pipeline(library, n);
                                intake(&pipeline);
                            }).wall);
        std::printf(" %d: %.2f%s", n, Median(walls) / floorWall,
                    n > workers ? " (more than the cores)" : "");
    }
    std::printf("\n");
    double load[3] = {};
    // The call returns how many averages it filled in, or -1 on failure. The first one covers the
    // last minute.
    if (getloadavg(load, 3) > 0)
        std::printf("  load average meanwhile (other programs included): %.2f\n", load[0]);

    if (!QFile::exists(QCoreApplication::applicationDirPath() + "/vesika-probe")) return;
    // The window's batch against the probe's, alternating so a change in the
    // machine's load falls on both alike.
    std::vector<double> windowMs, probeMs;
    for (int run = 0; run < runs; ++run) {
        probeMs.push_back(ProbeMs(paths));
        windowMs.push_back(WindowBatchMs(paths));
    }
    std::printf(
        "  the window's batch against vesika-probe (default workers, same files), medians: "
        "window %.0f ms, probe %.0f ms, window / probe %.2f\n",
        Median(windowMs), Median(probeMs), Median(windowMs) / Median(probeMs));
    if (getloadavg(load, 3) > 0) std::printf("  load average meanwhile: %.2f\n", load[0]);

    // Each run writes to a folder of its own, out0 to out2, so the thumbnails of one never mix
    // with those of another.
    std::vector<ProbeRun> probes;
    for (int n : {0, 1, 2})
        probes.push_back(RunProbe(paths, n, dir.filePath(QString("out%1").arg(n))));
    // The run without workers is the reference. It must have rows and files, or three failed runs,
    // all of them empty, would pass as identical.
    const bool same = !probes[0].rows.isEmpty() && !probes[0].files.empty() &&
                      probes[1].rows == probes[0].rows && probes[2].rows == probes[0].rows &&
                      probes[1].files == probes[0].files && probes[2].files == probes[0].files;
    std::printf(
        "  vesika-probe --workers 0 / 1 / 2: CSV but timings and %zu thumbnail files %s; "
        "peak memory %s / %s / %s MiB\n",
        probes[0].files.size(), same ? "identical" : "DIFFER", qPrintable(probes[0].peak),
        qPrintable(probes[1].peak), qPrintable(probes[2].peak));
}
