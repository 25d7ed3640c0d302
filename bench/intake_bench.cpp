// Prints what taking pictures in costs: per stage and whole for a 12-megapixel
// phone-like JPEG next to libjpeg-turbo decoding the same file at 1/4 scale,
// a 40-file batch, resident memory per entry, start-up to the first painted
// window, the Debian facedetect tool's time when it is installed, the
// detection cost on portraits, hard and small faces and pictures without one,
// and a class of 40 phone photos taken in with and without workers.
// A benchmark: it prints figures and asserts nothing.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#ifdef VESIKA_DETECTION_CASES
#include "DetectionCases.h"
#include "Fixtures.h"
#endif
#include "ClassBatch.h"
#include "Dialogs.h"
#include "Geometry.h"
#include "HeadlessWindow.h"
#include "ImageDecoder.h"
#include "Intake.h"
#include "IntakePipeline.h"
#include "MainForm.h"
#include "OpenCvFaceLibrary.h"
#include "PictureSteps.h"
#include "PictureView.h"
#include "SchoolBatch.h"
#include "TimingFaceLibrary.h"
#include "TurnedClass.h"

#ifdef VESIKA_DETECTION_CASES
#include <opencv2/core/utility.hpp>
#endif

// After the standard headers: jpeglib.h needs FILE and size_t declared.
#include <jpeglib.h>

namespace {

using Clock = std::chrono::steady_clock;

// Fractional milliseconds from since until now. The clock is steady, so a change of the system
// time during a run does not bend the figure.
double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Takes its samples by value, so sorting leaves the caller's order alone. An even count gives the
// upper of the two middle values (4 samples: index 2), and no samples give 0, which is why an
// empty group prints as zeros.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The index is size * 9 / 10 in whole numbers: 20 samples give index 18, while 9 give index 8,
// which is simply the slowest run. With few samples this is therefore the maximum.
double P90(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 9 / 10)];
}

// Resident memory of this process: the second field of statm counts pages, turned into KiB by the
// page size (25,000 pages of 4096 bytes are 100,000 KiB). Gives 0 where /proc cannot be read.
long RssKib() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The first of the two places that exists wins, so an installed facedetect goes before the shared
// copy. An empty result means neither is there; MakeCameraJpeg passes that on as an empty path and
// main stops.
QString SourcePortrait() {
    for (const QString& p :
         {QStringLiteral("/usr/share/doc/facedetect/examples/grace_hopper_512x512.jpg"),
          QStringLiteral(VESIKA_SHARED_PHOTOS "/grace_hopper_512x512.jpg")})
        if (QFile::exists(p)) return p;
    return {};
}

// A real portrait scaled up to 4000 x 3000 with sensor-like noise, stored on
// its side with EXIF orientation 6 as phones write it.
QString MakeCameraJpeg(const QString& folder, int sigma) {
    QImage portrait(SourcePortrait());
    if (portrait.isNull()) return {};
    // Three bytes per pixel with no alpha: the noise loop below counts on width * 3 bytes of
    // colour in each row.
    QImage upright(3000, 4000, QImage::Format_RGB888);
    // The portrait is square and will cover rows 500 to 3499, so bands of 500 rows stay free above
    // and below. Filling them with a colour from the portrait's corner avoids a hard edge there.
    upright.fill(portrait.pixelColor(2, 2));
    {
        // The block ends the painter before the noise loop writes to the same image through
        // scanLine.
        QPainter painter(&upright);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 500, 3000, 3000), portrait);
    }
    // A fixed seed gives the same noise, and so the same test picture, on each run; otherwise
    // figures from two runs would come from different files.
    QRandomGenerator random(42);
    for (int y = 0; y < upright.height(); ++y) {
        uchar* row = upright.scanLine(y);
        for (int x = 0; x < upright.width() * 3; ++x) {
            // Despite its name sigma is the half-width of an even spread, not a standard
            // deviation: with 14, a draw of 0.5 adds 0 and one of 0.75 adds 7. Each colour channel
            // gets a draw of its own.
            const int noisy =
                row[x] + static_cast<int>(random.generateDouble() * 2 * sigma - sigma);
            // Without the clamp a bright 250 with 13 added would wrap round to 7 and leave dark
            // specks.
            row[x] = static_cast<uchar>(std::clamp(noisy, 0, 255));
        }
    }
    // A quarter turn anticlockwise makes the stored picture 4000 x 3000. Orientation 6 asks the
    // reader for a quarter turn clockwise, which brings the 3000 x 4000 portrait upright again.
    const QImage stored = upright.transformed(QTransform().rotate(-90));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        stored.save(&buffer, "JPEG", 95);
    }
    const QString path = folder + "/IMG_0001.JPG";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(WithOrientation6(jpeg));
    return path;
}

// libjpeg hands its callbacks only a pointer to the jpeg_error_mgr, which they cast back to this
// struct. That works only while base is the first member.
struct JpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// What djpeg -scale 1/4 does, without writing the output.
bool DecodeQuarter(const QByteArray& bytes) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.base);
    // libjpeg's own error_exit ends the process, and it must not return to its caller either.
    // Jumping back to the setjmp turns a fatal error into a plain return value.
    error.base.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
    };
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    jpeg_read_header(&info, TRUE);
    // The scale has to be set between these two calls: jpeg_read_header resets it to full size,
    // and jpeg_start_decompress fixes the output size from it.
    info.scale_num = 1;
    info.scale_denom = 4;
    jpeg_start_decompress(&info);
    // Sized only now because jpeg_start_decompress works out output_width: 4000 stored pixels
    // become 1000, so a colour row takes 3000 bytes. The same row is overwritten until the last
    // line is read.
    std::vector<unsigned char> row(info.output_width * info.output_components);
    JSAMPROW p = row.data();
    while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, &p, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The kind of file that once kept the intake busy for minutes: 1 MB of
// progressive JPEG declaring 15000 x 15000 grey pixels whose last scan (all
// blocks empty) is repeated 2000 times.
QString MakeScanBomb(const QString& folder) {
    const int side = 15000;
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
    };
    // A null buffer of size 0 makes jpeg_mem_dest allocate with malloc and grow the memory as it
    // needs. Address and size are final only after jpeg_finish_compress, and the memory is ours to
    // release with free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<unsigned char> row(side, 128);  // before setjmp: a jump skips destructors
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = info.image_height = side;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    // The first scan carries coefficient 0 of each block, the second coefficients 1 to 63, which
    // makes the file progressive. All pixels are the same grey, so the second scan has no detail
    // to store and stays tiny. It must be set after jpeg_set_defaults, which clears the scan
    // script.
    static const jpeg_scan_info scans[] = {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}};
    info.scan_info = scans;
    info.num_scans = 2;
    jpeg_start_compress(&info, TRUE);
    JSAMPROW p = row.data();
    while (info.next_scanline < info.image_height) jpeg_write_scanlines(&info, &p, 1);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copies the bytes, so the malloc'ed buffer can be freed right after.
    const QByteArray jpeg(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    // Entropy-coded data never holds FF DA or FF D9, so these find markers.
    const qsizetype scan = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    const QString path = folder + "/tarama.jpg";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    // The part up to the end marker already holds the last scan once; 2000 more copies follow it,
    // then the end marker. The header is untouched, so the declared size stays 15000 x 15000.
    file.write(jpeg.left(end) + jpeg.mid(scan, end - scan).repeated(2000) + jpeg.mid(end));
    return path;
}

// Median wall time of whole runs of a program, its start included. Gives -1 when the program is
// not on the PATH, does not start or takes over two minutes; callers print a line only for results
// of 0 or more.
double TimeProcess(const QString& program, const QStringList& args, int runs) {
    if (QStandardPaths::findExecutable(program).isEmpty()) return -1;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, args);
        if (!process.waitForFinished(120000)) return -1;
        times.push_back(Ms(start));
    }
    return Median(times);
}

#ifdef VESIKA_DETECTION_CASES
// CPU time used by the calling thread alone, so only the difference of two readings on the same
// thread means something. Work handed to other threads is not in it.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// DetectFace on each picture scaled to the view, as the intake calls it, by
// kind of picture: the shared portraits, where the first look should decide;
// group photos, small faces and hard real faces; and pictures without a face
// (landscapes, animals, drawings), where every look runs. The kind comes from
// the photos' manifest and the cases, not from what a model found. CPU time
// is the detecting thread's with OpenCV kept to that thread, so it is the
// whole work and a busy machine cannot inflate it; wall time is beside it.
void PrintDetectionTimes(int runs) {
    // kKinds is not a kind but their number: it sizes the arrays below, which are indexed by kind,
    // so a new kind goes before it and needs a name at the same place in kindNames.
    enum Kind { kPortrait, kSmallOrGroup, kNoFace, kKinds };
    const char* kindNames[kKinds] = {"portraits", "group, small and hard faces",
                                     "no face (every look runs)"};
    struct Picture {
        QString path;
        Kind kind;
    };
    QTemporaryDir dir;
    std::vector<Picture> pictures;
    // With an empty path the image is written to the folder as a BMP and that file is used; a null
    // image is then skipped. With a path the file is used as it is and the image is not looked at.
    auto add = [&](const QImage& image, Kind kind, QString path) {
        if (path.isEmpty()) {
            if (image.isNull()) return;
            // The number is the picture's place in the list. It moves on with each push_back, so
            // two pictures cannot share a file name.
            path = dir.filePath(QString("p%1.bmp").arg(pictures.size()));
            image.convertToFormat(QImage::Format_RGB888).save(path);
        }
        pictures.push_back({path, kind});
    };
    QStringList shared;
    for (const fixtures::Photo& photo : fixtures::Photos()) {
        // Noted before the skip below, so a photo left out as partial does not come back in
        // through DetectionCases under the same name.
        shared << photo.file;
        if (photo.face == "partial") continue;  // a face mostly hidden: either outcome is right
        add(QImage(fixtures::PhotosDir() + "/" + photo.file),
            photo.face == "yes"  ? kPortrait
            : photo.face == "no" ? kNoFace
                                 : kSmallOrGroup,
            {});
    }
    for (const fixtures::DetectionCase& c : fixtures::DetectionCases())
        if (!shared.contains(c.name)) add(c.picture, c.face ? kSmallOrGroup : kNoFace, {});
    for (const fixtures::DetectionCase& c : fixtures::HardRealFaces(dir.path()))
        add(c.picture, kSmallOrGroup, c.file);
    if (pictures.empty()) {
        std::printf("detection by kind of picture: no shared photos\n");
        return;
    }

    // OpenCV's thread count holds for the whole process. It is kept here and put back after the
    // loop, or the measurements main makes later would also run on one thread.
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    facelib::OpenCvFaceLibrary library;
    library.Initialize({});
    std::vector<double> wall[kKinds], cpu[kKinds];
    QStringList lookNames;
    std::vector<std::vector<int>> decidedBy(kKinds);  // per kind, per look; the last: none
    int count[kKinds] = {};
    for (const Picture& picture : pictures) {
        facelib::ImageHandle image = 0, scaled = 0;
        library.LoadImageFromFile(&image, picture.path);
        int w = 0, h = 0;
        library.GetImageWidth(image, &w);
        library.GetImageHeight(image, &h);
        library.CreateEmptyImage(&scaled);
        library.ResizeImage(image, core::FitRatio(w, h, QSize(705, 476)), scaled);
        // The full picture is needed only for the scaling, so it goes before the timing starts;
        // the scaled one is freed after the last run. Each handle made in this loop is released in
        // it.
        library.FreeImage(image);
        library.SetFaceDetectionParameters(false, true, 384);
        library.SetFaceDetectionThreshold(5);
        facelib::TFacePosition face;
        // Which look decided; this also sets the networks up before timing.
        facelib::DetectionReport report;
        library.DetectFace(scaled, &face, &report);
        if (lookNames.empty())
            for (const facelib::LookReport& look : report.looks) lookNames << look.name;
        std::vector<int>& decided = decidedBy[picture.kind];
        decided.resize(static_cast<size_t>(lookNames.size()) + 1);
        // The slot after the last look counts pictures without a face: with 4 looks, a
        // decidingLook of -1 is counted in slot 4. Only this untimed call is counted, so a picture
        // counts once however many runs follow.
        ++decided[report.decidingLook < 0 ? lookNames.size() : report.decidingLook];
        ++count[picture.kind];
        for (int i = 0; i < runs; ++i) {
            const double cpuStart = ThreadCpuMs();
            const auto start = Clock::now();
            library.DetectFace(scaled, &face);
            // Runs of all pictures of a kind go into one pool: 20 pictures at 9 runs make 180
            // samples. The p90 thus shows the slower pictures of the kind more than the odd slow
            // run.
            wall[picture.kind].push_back(Ms(start));
            cpu[picture.kind].push_back(ThreadCpuMs() - cpuStart);
        }
        library.FreeImage(scaled);
    }
    cv::setNumThreads(threads);

    std::printf(
        "detection per picture (%d runs each), median / p90, CPU time on one thread and wall "
        "time:\n",
        runs);
    for (int k = 0; k < kKinds; ++k) {
        std::printf("  %-28s %6.2f / %6.2f ms CPU, %6.2f / %6.2f ms wall (%d pictures)\n",
                    kindNames[k], Median(cpu[k]), P90(cpu[k]), Median(wall[k]), P90(wall[k]),
                    count[k]);
        QStringList decided;
        // A kind without pictures was never resized and has no slots, so the loop goes by the
        // vector's own size, not by the number of looks.
        for (size_t look = 0; look < decidedBy[k].size(); ++look)
            if (decidedBy[k][look])
                decided << QString("%1 %2")
                               .arg(look < static_cast<size_t>(lookNames.size()) ? lookNames[look]
                                                                                 : "no face")
                               .arg(decidedBy[k][look]);
        std::printf("    found by: %s\n", qPrintable(decided.join(", ")));
    }
}
#endif

// A plain baseline JPEG of side x side, written a row at a time.
bool WriteLargeJpeg(const QString& path, int side) {
    // libjpeg writes straight to this file a row at a time. At a side of 15800 the pixels would
    // take about 750 MB if they were held in memory at once.
    std::FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out) return false;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = info.image_height = static_cast<JDIMENSION>(side);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(side) * 3);
    // One row serves for the whole picture: red and blue rise from 0 at the left to 254 at the
    // right, and green keeps the vector's 0.
    for (int x = 0; x < side; ++x)
        row[3 * x] = row[3 * x + 2] = static_cast<JSAMPLE>(x * 255 / side);
    while (info.next_scanline < info.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // A failure reported on closing counts as a file not made, and PrintHostileFileCosts then
    // leaves that case out.
    return std::fclose(out) == 0;
}

// Hostile files: a JPEG of 200,000 empty APP1 segments, and 250-megapixel
// BMPs in small files (1-bit, and run-length coded). Each is taken in by the
// probe tool in a process of its own, so its peak memory is its own.
void PrintHostileFileCosts(const QString& folder) {
    const QString probe = QCoreApplication::applicationDirPath() + "/vesika-probe";
    if (!QFile::exists(probe)) {
        std::printf("hostile files: no vesika-probe next to the bench\n");
        return;
    }
    // The lowest n bytes of v, least significant first, as BMP stores its numbers: le(1000, 4)
    // gives E8 03 00 00.
    auto le = [](qint64 v, int n) {
        QByteArray b;
        for (int i = 0; i < n; ++i) b.append(char((v >> (8 * i)) & 0xFF));
        return b;
    };
    auto shapedHeaders = [&](int width, int height, int bits, int compression, qint64 data,
                             int colours) {
        // Pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per
        // palette colour: at 62 with 2 colours, at 1078 with 256. The data argument must match the
        // bytes written afterwards, since it goes into both size fields.
        const qint64 offset = 14 + 40 + 4 * colours;
        QByteArray h = "BM" + le(offset + data, 4) + le(0, 4) + le(offset, 4) + le(40, 4) +
                       le(width, 4) + le(height, 4) + le(1, 2) + le(bits, 2) + le(compression, 4) +
                       le(data, 4) + le(2835, 4) + le(2835, 4) + le(colours, 4) + le(colours, 4);
        // Multiplying by 0x010101 puts the same value into blue, green and red: entry 5 is stored
        // as 05 05 05 00.
        for (int i = 0; i < colours; ++i) h += le(i * 0x010101, 4);
        return h;
    };
    auto bmpHeaders = [&](int side, int bits, int compression, qint64 data, int colours) {
        return shapedHeaders(side, side, bits, compression, data, colours);
    };
    // 15800 x 15800 is 249.64 million pixels, just under 250 million.
    const int side = 15800;
    QFile mono(folder + "/mono.bmp"), rle(folder + "/rle8.bmp"), app1(folder + "/app1.jpg");
    if (!mono.open(QIODevice::WriteOnly) || !rle.open(QIODevice::WriteOnly) ||
        !app1.open(QIODevice::WriteOnly))
        return;
    // BMP rows are padded to whole groups of 32 bits: 15800 pixels at one bit need 1975 bytes and
    // take 1976. Over 15800 rows that makes the 31 MB of the label.
    const int stride = (side + 31) / 32 * 4;
    mono.write(bmpHeaders(side, 1, 0, qint64(stride) * side, 2));
    const QByteArray monoRow(stride, '\x0F');
    for (int y = 0; y < side; ++y) mono.write(monoRow);
    QByteArray rleRow;
    // RLE8 pairs of length and colour, at most 255 pixels each: a row takes 61 full runs and one
    // of 245, with colours falling from 61 to 0. The two zero bytes added next end the row, which
    // comes to 126 bytes.
    for (int left = side; left > 0; left -= 255)
        rleRow.append(char(std::min(left, 255))).append(char(left / 255));
    rleRow += QByteArray(2, '\0');
    // The 2 extra bytes are the end-of-bitmap mark written after the last row.
    rle.write(bmpHeaders(side, 8, 1, rleRow.size() * qint64(side) + 2, 256));
    for (int y = 0; y < side; ++y) rle.write(rleRow);
    rle.write(QByteArray("\0\1", 2));
    QFile portrait(SourcePortrait());
    portrait.open(QIODevice::ReadOnly);
    const QByteArray jpeg = portrait.readAll();
    // The segments go right after the two bytes of the start marker. A segment's length counts its
    // own two bytes, so 2 means empty, and 200,000 of them add 800,000 bytes.
    app1.write(jpeg.left(2) + QByteArray("\xFF\xE1\x00\x02", 4).repeated(200000) + jpeg.mid(2));
    // Closing flushes what is still buffered; the probe is another process and would otherwise
    // read cut-off files.
    for (QFile* f : {&mono, &rle, &app1}) f->close();
    // 16 x 16 pixels said to start a gigabyte in, the gigabyte a hole.
    QFile gap(folder + "/gap.bmp");
    if (!gap.open(QIODevice::WriteOnly)) return;
    QByteArray gapHead = bmpHeaders(16, 24, 0, 16 * 16 * 3, 0);
    // Bytes 10 to 13 of a BMP say where the pixels start. The honest value would be 54; the pixels
    // are written at the new place below, so the file can still be read in full.
    gapHead.replace(10, 4, le(1'000'000'000, 4));
    gap.write(gapHead);
    gap.resize(1'000'000'000);
    gap.seek(1'000'000'000);
    gap.write(QByteArray(16 * 16 * 3, '\x7F'));
    gap.close();
    const QString largeJpeg = folder + "/large.jpg";
    const bool jpegMade = WriteLargeJpeg(largeJpeg, side);
    // 250 megapixels in one row, and in strips a few pixels wide.
    const int wide = 250'000'000;
    QFile wideRle(folder + "/rle-row.bmp"), wideMono(folder + "/mono-row.bmp"),
        monoStrip(folder + "/mono-strip.bmp"), rleStrip(folder + "/rle-strip.bmp");
    for (QFile* f : {&wideRle, &wideMono, &monoStrip, &rleStrip})
        if (!f->open(QIODevice::WriteOnly)) return;
    QByteArray runs;
    // 980,392 runs of 255 pixels and a last one of 40 make up the 250,000,000, in about 2 MB. The
    // colour changes from 1 to 2 halfway along the row. The four bytes added next end the row and
    // then the bitmap.
    for (int left = wide; left > 0; left -= 255)
        runs.append(char(std::min(left, 255))).append(char(left > wide / 2 ? 1 : 2));
    runs += QByteArray("\0\0\0\1", 4);
    wideRle.write(shapedHeaders(wide, 1, 8, 1, runs.size(), 256) + runs);
    const qint64 wideStride = (wide + 31LL) / 32 * 4;
    wideMono.write(shapedHeaders(wide, 1, 1, 0, wideStride, 2));
    wideMono.write(QByteArray(wideStride / 2, '\0') +
                   QByteArray(wideStride - wideStride / 2, '\xFF'));
    // 32 pixels at one bit fill exactly 4 bytes, so rows need no padding, and 7,812,500 of them
    // are again 250,000,000 pixels.
    const int stripRows = 7'812'500;
    monoStrip.write(shapedHeaders(32, stripRows, 1, 0, 4LL * stripRows, 2));
    monoStrip.write(QByteArray("\x00\x00\xFF\xFF", 4).repeated(stripRows));
    // One row of a run, then a jump 255 rows down, over and over.
    const int jumpRows = 125'000'000, groups = (jumpRows + 255) / 256;
    // Two pixels of colour 1, end of row, then a jump of 0 to the right and 255 down: 8 bytes that
    // move on 256 rows. 125,000,000 rows therefore take 488,282 groups, about 4 MB.
    const QByteArray group("\x02\x01\x00\x00\x00\x02\x00\xFF", 8);
    rleStrip.write(shapedHeaders(2, jumpRows, 8, 1, group.size() * qint64(groups) + 2, 256));
    rleStrip.write(group.repeated(groups) + QByteArray("\0\1", 2));
    for (QFile* f : {&wideRle, &wideMono, &monoStrip, &rleStrip}) f->close();

    std::printf("hostile files, each taken in by vesika-probe alone (wall time, peak resident):\n");
    const std::pair<QString, const char*> cases[] = {
        {SourcePortrait(), "512x512 portrait, for comparison"},
        {app1.fileName(), "JPEG with 200,000 empty APP1 segments"},
        {largeJpeg, "JPEG 15800x15800, for comparison"},
        {mono.fileName(), "1-bit BMP 15800x15800 (31 MB)"},
        {rle.fileName(), "RLE8 BMP 15800x15800 (2 MB)"},
        {gap.fileName(), "16x16 BMP, pixels said to be 1 GB in"},
        {wideRle.fileName(), "RLE8 BMP 250,000,000x1 (2 MB)"},
        {wideMono.fileName(), "1-bit BMP 250,000,000x1 (31 MB)"},
        {monoStrip.fileName(), "1-bit BMP 32x7,812,500 (31 MB)"},
        {rleStrip.fileName(), "RLE8 BMP 2x125,000,000, jumps (4 MB)"}};
    for (const auto& [path, label] : cases) {
        if (path == largeJpeg && !jpegMade) continue;
        QProcess process;
        const auto start = Clock::now();
        // Through a small shell, whose fresh child does not count the bench's
        // own memory as its peak.
        process.start("/bin/sh", {"-c", "\"$0\" \"$1\"; exit $?", probe, path});
        // A file that takes more than five minutes gets no line in the table.
        if (!process.waitForFinished(300000)) continue;
        const double ms = Ms(start);
        const QByteArray out = process.readAllStandardOutput();
        const qsizetype at = out.indexOf("peak_rss_mib=");
        // 13 is the length of "peak_rss_mib=". The number must be the last thing the probe prints,
        // as toLong gives 0 when other text follows it; -1 means the probe printed no such figure.
        const long mib = at < 0 ? -1 : out.mid(at + 13).trimmed().toLong();
        const QList<QByteArray> lines = out.trimmed().split('\n');
        // The status is the second comma-separated field of the line before the last; it stays
        // empty when that line is missing or has no comma.
        const QByteArray status =
            lines.size() > 1 ? lines[lines.size() - 2].split(',').value(1) : "";
        std::printf("  %-40s %7.0f ms %6ld MiB  %s\n", label, ms, mib, status.constData());
    }
    // The folder belongs to the caller and is still in use after this call, so these large files
    // are removed here and not left until it goes.
    for (QFile* f : {&mono, &rle, &app1, &gap, &wideRle, &wideMono, &monoStrip, &rleStrip})
        f->remove();
    QFile::remove(largeJpeg);
}

#ifdef VESIKA_DETECTION_CASES
// How far decoding a BMP straight at the reduced size moves what the user
// sees, against decoding it whole and scaling that, as before: each shared
// photo saved as a 24-bit and an 8-bit BMP, as it is and three times larger
// (as a camera's), taken in both ways; the scaled picture, the face found and
// the thumbnail compared.
void PrintBmpReductionDrift(const QString& folder) {
    QDir photos(fixtures::PhotosDir());
    const QStringList files = photos.entryList({"*.jpg", "*.png", "*.bmp"}, QDir::Files);
    if (files.isEmpty()) {
        std::printf("BMP reduced decode against whole: no shared photos\n");
        return;
    }
    auto greatest = [](const QImage& a, const QImage& b, double* mean) {
        // Both are brought to three bytes per pixel first, so the difference is in colour levels
        // whatever format each came in. Only width * 3 bytes of a row are compared, which leaves
        // out the padding at its end.
        const QImage x = a.convertToFormat(QImage::Format_RGB888);
        const QImage y = b.convertToFormat(QImage::Format_RGB888);
        if (x.size() != y.size()) return -1;
        int most = 0;
        double sum = 0;
        for (int row = 0; row < x.height(); ++row)
            for (int i = 0; i < x.width() * 3; ++i) {
                const int d = std::abs(x.constScanLine(row)[i] - y.constScanLine(row)[i]);
                most = std::max(most, d);
                sum += d;
            }
        *mean = sum / (x.width() * 3.0 * x.height());
        return most;
    };
    int pictures = 0, reduced = 0, compared = 0, worstPicture = 0, worstThumb = 0;
    double worstFace = 0, meanPicture = 0, meanThumb = 0;
    facelib::OpenCvFaceLibrary library;
    library.Initialize({});
    for (const QString& file : files) {
        const QImage photo(photos.filePath(file));
        if (photo.isNull()) continue;
        for (int times : {1, 3}) {
            const QImage sized = times == 1
                                     ? photo
                                     : photo.scaled(photo.size() * times, Qt::IgnoreAspectRatio,
                                                    Qt::SmoothTransformation);
            for (QImage::Format format : {QImage::Format_RGB888, QImage::Format_Indexed8}) {
                const QString path = folder + "/drift.bmp";
                if (!sized.convertToFormat(format).save(path, "BMP")) continue;
                // A new window and list for each BMP, so records 0 and 1 can only be the two ways
                // of taking in this one file.
                HeadlessWindow window;
                core::PictureList list(library, window);
                core::AddPicture(list, path, 2);
                // As before: Qt's whole picture, scaled by the library.
                core::PreparedPicture before;
                // View and threshold are those the list itself uses, so a difference between the
                // two records comes from the decoding and scaling, not from other settings.
                before.view = window.PictureViewSize();
                before.threshold = list.DetectionThreshold();
                const QImage whole(path);
                facelib::ImageHandle full = 0, scaled = 0;
                library.LoadImageFromBitmap(&full, whole);
                library.CreateEmptyImage(&scaled);
                before.scaled = library.ResizeImage(
                    full, core::FitRatio(whole.width(), whole.height(), before.view), scaled);
                library.SaveImageToBitmap(scaled, &before.picture);
                before.detected = core::FindFace(library, before.threshold, scaled, &before.face);
                library.FreeImage(full);
                library.FreeImage(scaled);
                // The same file again, this time with the picture and face prepared above; it
                // becomes the second record.
                core::AddPicture(list, path, 2, before);
                const auto& records = list.FaceRecords();
                ++pictures;
                // Asks the decoder's own rule whether it would shrink this file for the scaled
                // size. A default Reduction means it decodes whole, and then both ways start from
                // the full picture.
                if (facelib::ReductionFor(facelib::ReadImageHeader(fixtures::ReadFile(path)),
                                          before.picture.width(),
                                          before.picture.height()) != facelib::Reduction{})
                    ++reduced;
                double mean = 0;
                // Two records are there only when both ways took the picture in; otherwise there
                // is nothing to compare.
                if (records.size() == 2) {
                    ++compared;
                    worstPicture =
                        std::max(worstPicture, greatest(records[0].ScaledBitmap->Image(),
                                                        records[1].ScaledBitmap->Image(), &mean));
                    meanPicture = std::max(meanPicture, mean);
                    const auto& a = records[0].FacePosition;
                    const auto& b = records[1].FacePosition;
                    // The larger of how far the face's centre moved and how much its width
                    // changed: a centre moved by 3 and 4 pixels counts 5, even if the width
                    // changed by 2.
                    worstFace = std::max({worstFace,
                                          std::hypot(a.CenterX - b.CenterX, a.CenterY - b.CenterY),
                                          double(std::abs(a.FaceWidth - b.FaceWidth))});
                    worstThumb = std::max(
                        worstThumb, greatest(*records[0].Thumbnail, *records[1].Thumbnail, &mean));
                    meanThumb = std::max(meanThumb, mean);
                }
                list.Clear();
            }
        }
    }
    std::printf(
        "BMP reduced decode against whole, %d BMPs (%d of them reduced, %d with a face both "
        "ways): scaled picture max %d, worst mean %.3f; face moved at most %.0f px; thumbnail "
        "max %d, worst mean %.3f (levels of 255)\n",
        pictures, reduced, compared, worstPicture, meanPicture, worstFace, worstThumb, meanThumb);
}

#endif

}  // namespace

int main(int argc, char** argv) {
    // Lets the bench run without a display, yet keeps a platform chosen by the caller. Qt reads
    // the variable when QApplication is made, so it must be set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Q_INIT_RESOURCE(resources);
    // Taken before QApplication is built, so the start-up figure includes Qt's own start.
    const auto processStart = Clock::now();
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, which the max turns into 1 run; without an
    // argument there are 9.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    // "intake_bench RUNS class": only the class of 40 phone photos.
    if (argc > 2 && QByteArray(argv[2]) == "class") {
        PrintClassBatch(runs, DecodeQuarter);
        PrintTurnedSearchCost(runs);
        return 0;
    }
    // "intake_bench RUNS turned": only the cost of searching turned photos.
    if (argc > 2 && QByteArray(argv[2]) == "turned") {
        PrintTurnedSearchCost(runs);
        return 0;
    }
    // "intake_bench 1 school [PHOTOS [LIMIT_KIB]]": only the whole school.
    if (argc > 2 && QByteArray(argv[2]) == "school") {
        // RUNS has no effect in this mode; without further arguments it takes 3000 photos and a
        // limit of 800,000 KiB.
        PrintSchoolBatch(argc > 3 ? std::max(1, atoi(argv[3])) : 3000,
                         argc > 4 ? atol(argv[4]) : 800000);
        return 0;
    }

    // Start-up: the real window with the real library, to its first paint.
    double startupMs = 0;
    {
        // The block takes the window and its library down again before the other measurements,
        // which use a library of their own.
        facelib::OpenCvFaceLibrary library;
        ui::QtDialogs dialogs;
        ui::TMainForm form(library, dialogs);
        // Only watches: returning false lets the paint event go on to the picture view as usual.
        struct PaintSpy : QObject {
            bool painted = false;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint) painted = true;
                return false;
            }
        } spy;
        form.imgSource()->installEventFilter(&spy);
        form.show();
        while (!spy.painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        startupMs = Ms(processStart);
    }

    QTemporaryDir dir;
    const QString photo = MakeCameraJpeg(dir.path(), 14);
    if (photo.isEmpty()) {
        std::fprintf(stderr, "no portrait to build the test photo from (install facedetect)\n");
        return 1;
    }
    QFile photoFile(photo);
    photoFile.open(QIODevice::ReadOnly);
    // The 1/4 decode works from these bytes in memory, while AddPicture is given the path and has
    // the file's reading in its time.
    const QByteArray bytes = photoFile.readAll();

    facelib::OpenCvFaceLibrary library;
    // The list is given this wrapper and not the library, which is how the time of each stage
    // inside AddPicture can be read afterwards.
    TimingFaceLibrary timed(library);
    HeadlessWindow window;
    core::PictureList pictures(timed, window);
    timed.Initialize(QString());

    std::vector<double> load, scale, detect, thumb, total, quarter;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        // Decoded in the same loop as the intake, so a machine that slows down or speeds up over
        // the runs affects both sides of the ratio alike.
        DecodeQuarter(bytes);
        quarter.push_back(Ms(start));

        // Clears the stage times of the run before, so each sample covers one picture.
        timed.Reset();
        start = Clock::now();
        core::AddPicture(pictures, photo, 1);
        total.push_back(Ms(start));
        load.push_back(timed.Times().load);
        scale.push_back(timed.Times().scale);
        detect.push_back(timed.Times().detect);
        thumb.push_back(timed.Times().thumb);
        // Each run starts with an empty list and an empty table; the clearing lies outside the
        // timed part.
        pictures.Clear();
        window.DeleteAllRows();
    }
    const double djpegProcess =
        TimeProcess("djpeg", {"-scale", "1/4", "-outfile", "/dev/null", photo}, runs);

    std::printf(
        "test photo: 3000x4000 (stored 4000x3000, EXIF orientation 6), %.1f MB, %d runs, medians\n",
        bytes.size() / 1e6, runs);
    std::printf("  load         %7.2f ms\n", Median(load));
    std::printf("  scale        %7.2f ms\n", Median(scale));
    std::printf("  detect       %7.2f ms\n", Median(detect));
    std::printf("  thumbnail    %7.2f ms\n", Median(thumb));
    std::printf("  intake       %7.2f ms (whole AddPicture)\n", Median(total));
    std::printf("  libjpeg 1/4  %7.2f ms (in this process, same file)\n", Median(quarter));
    if (djpegProcess >= 0)
        std::printf("  djpeg -scale 1/4 %7.2f ms (as a process)\n", djpegProcess);
    std::printf("  ratio intake / 1/4 decode: %.2f\n", Median(total) / Median(quarter));

    // A class: 40 files in one batch.
    QStringList batch;
    for (int i = 0; i < 40; ++i) {
        const QString copy = dir.filePath(QString("ogrenci_%1.jpg").arg(i, 2, 10, QChar('0')));
        QFile::copy(photo, copy);
        batch << copy;
    }
    auto start = Clock::now();
    core::EnrollPictures(pictures, batch);
    const double batchMs = Ms(start);
    std::printf("40-file batch: %.0f ms, %.1f ms per picture (%zu taken in)\n", batchMs,
                batchMs / 40, pictures.FaceRecords().size());
    pictures.Clear();
    window.DeleteAllRows();

    // Memory: 1000 entries of a 1600 x 1200 photo.
    QImageReader reader(photo);
    // QImageReader ignores the EXIF orientation unless told otherwise. Turned upright the photo is
    // 3000 x 4000, which fits 1200 x 1600 exactly.
    reader.setAutoTransform(true);
    const QImage smaller =
        reader.read().scaled(1200, 1600, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString small = dir.filePath("small.jpg");
    smaller.save(small, "JPEG", 90);
    const long before = RssKib();
    for (int i = 0; i < 1000; ++i) core::AddPicture(pictures, small, 2);
    const long after = RssKib();
    // The growth is in KiB: 512,000 KiB over the 1000 entries would print as 0.50 MiB per entry
    // and 500 MiB in all.
    std::printf("memory: %zu entries, %.2f MiB resident per entry (%.0f MiB in all)\n",
                pictures.FaceRecords().size(), (after - before) / 1024.0 / 1000,
                (after - before) / 1024.0);
    pictures.Clear();
    // Asked of the wrapped library itself once the list is empty, so a count above 0 means that
    // image handles are still held.
    std::printf("live images after clearing: %d\n", library.LiveImageCount());

#ifdef VESIKA_DETECTION_CASES
    PrintDetectionTimes(runs);
#endif
    const QString bomb = MakeScanBomb(dir.path());
    if (!bomb.isEmpty()) {
        // A refusal is recognised by a new message in the window, so the messages already there
        // have to be counted first.
        const qsizetype messages = window.messages.size();
        start = Clock::now();
        core::AddPicture(pictures, bomb, 1);
        std::printf(
            "15000x15000 progressive repeating a scan 2000 times (%.1f MB): %s in %.0f ms\n",
            QFileInfo(bomb).size() / 1e6,
            window.messages.size() > messages ? "refused" : "taken in", Ms(start));
        pictures.Clear();
        window.DeleteAllRows();
    }

    PrintHostileFileCosts(dir.path());
#ifdef VESIKA_DETECTION_CASES
    PrintBmpReductionDrift(dir.path());
#endif
    // At most 3 runs here, so the default 9 become 3; the "class" and "turned" modes above use the
    // full number.
    PrintClassBatch(std::min(runs, 3), DecodeQuarter);
    PrintTurnedSearchCost(std::min(runs, 3));
    std::printf("start-up to the first painted window: %.0f ms\n", startupMs);
    // Gives -1 when facedetect is not installed, and the line is then left out.
    const double peer = TimeProcess("facedetect", {photo}, 3);
    if (peer >= 0) std::printf("facedetect (Debian) on the same file: %.0f ms\n", peer);
    return 0;
}
