// Files built to hurt, and saves into places a careless writer would spoil:
// every case is made at test time with our own writers or ordinary tools, the
// large ones sparse or streamed into a temporary folder that goes with the test.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#endif

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <functional>

#include "FakeWindow.h"
#include "Fixtures.h"
#include "Intake.h"
#include "OpenCvFaceLibrary.h"
#include "PictureSteps.h"
#include "ReadImage.h"
#include "ReplaceFile.h"
#include "ScriptedFaceLibrary.h"
#include "Systems.h"
#include "ThumbnailExport.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr bool kSanitized = true;  // its shadow memory defeats an address-space limit
#else
constexpr bool kSanitized = false;
#endif

using fixtures::Le16;
using fixtures::Le32;

// File and info headers of a bottom-up BMP whose pixel data follows the
// colour table at once.
QByteArray BmpHeaders(int width, int height, int bits, int compression, qint64 dataBytes,
                      const QList<QRgb>& colours) {
    const qint64 offset = 14 + 40 + 4 * colours.size();
    QByteArray h = "BM" + Le32(offset + dataBytes) + Le32(0) + Le32(offset);
    h += Le32(40) + Le32(width) + Le32(height) + Le16(1) + Le16(bits) + Le32(compression) +
         Le32(dataBytes) + Le32(2835) + Le32(2835) + Le32(colours.size()) + Le32(colours.size());
    for (QRgb c : colours)
        h.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
    return h;
}

// Run-length coded 8-bit rows: each row the left half index 1 (red), the
// right half index 2 (blue), in runs of at most 255, each row closed; then the
// end marker. Index 0 is black, every other index grey, so bytes the file
// never set show. A picture of any width costs a few bytes a row.
void WriteRle8(QFile& out, int width, int height, int rows) {
    QByteArray row;
    auto run = [&](int count, char index) {
        for (; count > 0; count -= 255) row.append(char(std::min(count, 255))).append(index);
    };
    run(width / 2, 1);
    run(width - width / 2, 2);
    row += QByteArray(2, '\0');
    const QByteArray end("\0\1", 2);
    QList<QRgb> palette(256, qRgb(128, 128, 128));
    palette[0] = qRgb(0, 0, 0);
    palette[1] = qRgb(255, 0, 0);
    palette[2] = qRgb(0, 0, 255);
    out.write(BmpHeaders(width, height, 8, 1, row.size() * rows + 2, palette));
    for (int y = 0; y < rows; ++y) out.write(row);
    out.write(end);
}

// 1-bit rows: the left half red, the right half blue. Short rows are
// written many at a time.
void WriteMono(QFile& out, int width, int height) {
    const int stride = (width + 31) / 32 * 4;
    QByteArray row(stride, '\0');
    char* bits = row.data();
    for (int x = width / 2; x < width;) {
        if (x % 8 == 0 && x + 8 <= width) {
            bits[x / 8] = char(0xFF);
            x += 8;
        } else {
            bits[x / 8] = char(bits[x / 8] | (0x80 >> (x % 8)));
            ++x;
        }
    }
    out.write(BmpHeaders(width, height, 1, 0, qint64(stride) * height,
                         {qRgb(255, 0, 0), qRgb(0, 0, 255)}));
    const int perWrite = std::max(1, (1 << 20) / stride);
    const QByteArray rows = row.repeated(perWrite);
    for (int y = 0; y < height; y += perWrite)
        out.write(rows.constData(), qint64(stride) * std::min(perWrite, height - y));
}

// Run-length coded 8-bit rows 2 wide, mostly jumped over: one red row, then
// a jump 255 rows down, over and over; four pixels a byte.
void WriteJumpingStrip(QFile& out, int height) {
    const QByteArray group("\x02\x01\x00\x00\x00\x02\x00\xFF", 8);
    const int groups = (height + 255) / 256;
    QList<QRgb> palette(256, qRgb(128, 128, 128));
    palette[0] = qRgb(0, 0, 0);
    palette[1] = qRgb(255, 0, 0);
    out.write(BmpHeaders(2, height, 8, 1, qint64(group.size()) * groups + 2, palette));
    const QByteArray many = group.repeated(4096);
    for (int g = 0; g < groups; g += 4096)
        out.write(many.constData(), qint64(group.size()) * std::min(4096, groups - g));
    out.write(QByteArray("\0\1", 2));
}

// The offsets of each scan's start marker; entropy-coded data never holds FF DA.
QList<qsizetype> ScanStarts(const QByteArray& jpeg) {
    QList<qsizetype> starts;
    for (qsizetype at = jpeg.indexOf("\xFF\xDA"); at >= 0; at = jpeg.indexOf("\xFF\xDA", at + 2))
        starts << at;
    return starts;
}

struct ReadRow {
    QString label;
    std::function<QString()> make;  // writes the file, returns its path
    QSize shown;                    // empty: refused as a file that did not load
    QColor first = {}, last = {};   // colours a quarter and three quarters in, both ways
};

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QString Write(const QString& name, const QByteArray& bytes) {
        EXPECT_TRUE(fixtures::WriteFile(Path(name), bytes)) << name.toStdString();
        return Path(name);
    }
    std::vector<ReadRow> JpegRows();
    std::vector<ReadRow> BmpRows();

    QTemporaryDir m_dir;
};

// Red left, blue right, 64 x 48, as a JPEG.
QByteArray HalvesJpeg(fixtures::Jpeg kind = fixtures::Jpeg::Baseline) {
    QImage image(64, 48, QImage::Format_RGB888);
    image.fill(Qt::red);
    for (int y = 0; y < 48; ++y)
        for (int x = 32; x < 64; ++x) image.setPixelColor(x, y, Qt::blue);
    return fixtures::MakeJpeg(image, kind);
}

std::vector<ReadRow> HostileFiles::JpegRows() {
    const QByteArray base = HalvesJpeg();
    std::vector<ReadRow> rows;
    for (int segments : {80'000, 200'000})
        rows.push_back(
            {QString("%1 empty APP1 segments, then EXIF 6").arg(segments),
             [=, this] {
                 QByteArray empty;
                 for (int i = 0; i < segments; ++i) empty += fixtures::JpegSegment(0xE1, {});
                 return Write("app1.jpg",
                              fixtures::InsertAfter(base, 0xD8, empty + fixtures::ExifSegment(6)));
             },
             {48, 64},
             Qt::red,
             Qt::blue});  // turned: red on top
    rows.push_back({"a photo followed by 3 GB of holes",
                    [=, this] {
                        const QString path = Write("holes.jpg", base);
                        QFile file(path);
                        EXPECT_TRUE(file.resize(3LL << 30));
                        return path;
                    },
                    {}});
    rows.push_back({"the same photo with a few bytes after its end",
                    [=, this] { return Write("tail.jpg", base + QByteArray(100, '\0')); },
                    {64, 48},
                    Qt::red,
                    Qt::blue});
    const QByteArray progressive = HalvesJpeg(fixtures::Jpeg::Progressive);
    rows.push_back({"progressive, whole",
                    [=, this] { return Write("p.jpg", progressive); },
                    {64, 48},
                    Qt::red,
                    Qt::blue});
    const QList<qsizetype> scans = ScanStarts(progressive);
    EXPECT_GE(scans.size(), 6);
    // libjpeg's ten scans send every band by the fifth; the rest refine them.
    for (int k = 1; k < scans.size(); ++k)
        rows.push_back(
            {QString("progressive cut before scan %1 of %2, end marker added")
                 .arg(k + 1)
                 .arg(scans.size()),
             [=, this] { return Write("p-cut.jpg", progressive.left(scans[k]) + "\xFF\xD9"); },
             k >= 5 ? QSize(64, 48) : QSize(), Qt::red, Qt::blue});
    return rows;
}

std::vector<ReadRow> HostileFiles::BmpRows() {
    QImage halves(100, 60, QImage::Format_RGB888);
    halves.fill(Qt::red);
    for (int y = 0; y < 60; ++y)
        for (int x = 50; x < 100; ++x) halves.setPixelColor(x, y, Qt::blue);
    EXPECT_TRUE(halves.save(Path("whole.bmp")));
    const QByteArray bmp = fixtures::ReadFile(Path("whole.bmp"));
    const qint64 offset = qFromLittleEndian<quint32>(bmp.constData() + 10);
    auto cut = [=](int percent) {
        return bmp.left(offset + (bmp.size() - offset) * percent / 100);
    };
    std::vector<ReadRow> rows = {
        {"24-bit BMP, whole",
         [=, this] { return Path("whole.bmp"); },
         {100, 60},
         Qt::red,
         Qt::blue},
    };
    for (int percent : {99, 90, 50})
        rows.push_back({QString("24-bit BMP cut at %1 % of its pixels").arg(percent),
                        [=, this] { return Write("cut.bmp", cut(percent)); },
                        {}});
    rows.push_back({"BMP whose pixel offset lies past the end",
                    [=, this] {
                        QByteArray moved = bmp;
                        qToLittleEndian<quint32>(quint32(bmp.size() + 100), moved.data() + 10);
                        return Write("offset.bmp", moved);
                    },
                    {}});
    // The pixels moved on by gap bytes, the offset saying so; a gigabyte as a
    // hole, so that only a reader that trusts the offset pays for it.
    auto gapped = [=, this](qint64 gap) {
        QByteArray head = bmp.left(offset);
        qToLittleEndian<quint32>(quint32(offset + gap), head.data() + 10);
        QFile out(Path("gap.bmp"));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(head);
        EXPECT_TRUE(out.resize(offset + gap));
        EXPECT_TRUE(out.seek(offset + gap));
        out.write(bmp.mid(offset));
        return Path("gap.bmp");
    };
    rows.push_back({"BMP whose pixels start 100 bytes past its headers",
                    [=] { return gapped(100); },
                    {100, 60},
                    Qt::red,
                    Qt::blue});
    for (qint64 gap : {2LL << 20, 1'000'000'000LL})
        rows.push_back(
            {QString("BMP whose pixels are said to start %1 bytes past its headers").arg(gap),
             [=] { return gapped(gap); },
             {}});
    auto rle = [this](const QString& name, int width, int height, bool half) {
        QFile out(Path(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        WriteRle8(out, width, height, height);
        if (half) out.resize(out.size() / 2);
        return Path(name);
    };
    rows.push_back({"RLE8 BMP, whole",
                    [=] { return rle("r.bmp", 100, 60, false); },
                    {100, 60},
                    Qt::red,
                    Qt::blue});
    rows.push_back({"RLE8 BMP cut in half", [=] { return rle("r.bmp", 100, 60, true); }, {}});
    // 250 megapixels in little space: memory and time are the bench's; here
    // they must simply load right.
    rows.push_back({"1-bit BMP of 15800 x 15800 (31 MB)",
                    [this] {
                        QFile out(Path("mono.bmp"));
                        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
                        WriteMono(out, 15800, 15800);
                        return Path("mono.bmp");
                    },
                    {15800, 15800},
                    Qt::red,
                    Qt::blue});
    rows.push_back({"RLE8 BMP of 15800 x 15800 (2 MB)",
                    [=] { return rle("big-rle.bmp", 15800, 15800, false); },
                    {15800, 15800},
                    Qt::red,
                    Qt::blue});
    return rows;
}

bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 16 && std::abs(a.green() - b.green()) <= 16 &&
           std::abs(a.blue() - b.blue()) <= 16;
}

}  // namespace

TEST_F(HostileFiles, EachIsRefusedAsAFileThatDidNotLoadOrLoadsRight) {
    std::vector<ReadRow> rows = JpegRows();
    for (ReadRow& row : BmpRows()) rows.push_back(std::move(row));
    facelib::OpenCvFaceLibrary library;
    for (const ReadRow& row : rows) {
        SCOPED_TRACE(row.label.toStdString());
        const QString path = row.make();
        facelib::ImageHandle image = 0, scaled = 0;
        QSize size;
        QImage small;
        bool read = library.LoadImageFromFile(&image, path) == facelib::kOk;
        if (read) {
            library.GetImageWidth(image, &size.rwidth());
            library.GetImageHeight(image, &size.rheight());
            library.CreateEmptyImage(&scaled);
            read = library.ResizeImage(image, 40.0 / size.width(), scaled) == facelib::kOk;
            library.SaveImageToBitmap(scaled, &small);
            library.FreeImage(scaled);
            library.FreeImage(image);
        }
        QFile::remove(path);
        EXPECT_EQ(read, !row.shown.isEmpty());
        if (!read || row.shown.isEmpty()) continue;
        EXPECT_EQ(size, row.shown);
        const int w = small.width(), h = small.height();
        EXPECT_TRUE(Near(small.pixelColor(w / 4, h / 4), row.first));
        EXPECT_TRUE(Near(small.pixelColor(w * 3 / 4, h * 3 / 4), row.last));
    }
    EXPECT_EQ(library.LiveImageCount(), 0);
}

// Run-length data may end early on purpose; the rows it leaves out come out in
// colour 0, never in what an earlier picture left in memory.
TEST_F(HostileFiles, RowsARunLengthBmpLeavesOutAreColourZeroNotEarlierMemory) {
    facelib::OpenCvFaceLibrary library;
    QImage white(400, 300, QImage::Format_RGB888);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(Path("white.bmp")));
    QFile out(Path("short.bmp"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    WriteRle8(out, 400, 300, 1);  // one row, then the end marker
    out.close();
    for (int round = 0; round < 3; ++round) {
        facelib::ImageHandle image = 0;
        ASSERT_EQ(library.LoadImageFromFile(&image, Path("white.bmp")), facelib::kOk);
        library.FreeImage(image);
        ASSERT_EQ(library.LoadImageFromFile(&image, Path("short.bmp")), facelib::kOk);
        QImage shown;
        library.SaveImageToBitmap(image, &shown);
        library.FreeImage(image);
        EXPECT_EQ(shown.pixelColor(10, 299), QColor(Qt::red));  // the one row, at the bottom
        for (int y = 0; y < 299; y += 13)
            EXPECT_EQ(shown.pixelColor(300, y), QColor(Qt::black)) << "row " << y;
    }
}

#ifndef _WIN32
namespace {

// 250 megapixels in one row, or in a strip a few pixels wide.
QStringList WriteBmpsOfExtremeShapes(const QString& folder) {
    const std::vector<std::pair<QString, std::function<void(QFile&)>>> shapes = {
        {"rle-row.bmp", [](QFile& out) { WriteRle8(out, 250'000'000, 1, 1); }},
        {"mono-row.bmp", [](QFile& out) { WriteMono(out, 250'000'000, 1); }},
        {"mono-strip.bmp", [](QFile& out) { WriteMono(out, 32, 7'812'500); }},
        {"rle-strip.bmp", [](QFile& out) { WriteJumpingStrip(out, 125'000'000); }},
    };
    QStringList paths;
    for (const auto& [name, write] : shapes) {
        QFile out(folder + "/" + name);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << name.toStdString();
        write(out);
        paths << out.fileName();
    }
    return paths;
}

// In a child process: with the library warmed up on the portrait, then 300
// MiB of room, each shape is scaled to the view at its shape, and the whole
// intake (scaling, detection) of them and the portrait again finds no face
// in the shapes and takes the portrait in. 0 when all of that holds.
int ShapesUnderALimit(const QString& portrait, const QStringList& shapes) {
    facelib::OpenCvFaceLibrary library;
    library.Initialize({});
    FakeWindow window;
    core::PictureList pictures(library, window);
    core::EnrollPictures(pictures, {portrait});
    pictures.Clear();
    window.DeleteAllRows();
    fixtures::LimitAddressSpace(300ULL << 20);
    int faults = 0;
    // The view's longer side is kept; the other is what the shape leaves, at least 1.
    const QSize wanted[] = {{705, 1}, {705, 1}, {1, 476}, {1, 476}};
    for (int i = 0; i < shapes.size(); ++i) {
        facelib::ImageHandle scaled = 0;
        QSize source;
        const facelib::Status status =
            core::LoadScaled(library, shapes[i], window.viewSize, &scaled, &source);
        QImage picture;
        library.SaveImageToBitmap(scaled, &picture);
        library.FreeImage(scaled);
        if (status != facelib::kOk || picture.size() != wanted[i]) {
            std::fprintf(stderr, "%s: status %d, %dx%d\n", qPrintable(shapes[i]), status,
                         picture.width(), picture.height());
            ++faults;
        }
    }
    core::EnrollPictures(pictures, shapes + QStringList{portrait});
    if (window.rows != QStringList{QFileInfo(portrait).fileName()} || !window.messages.isEmpty())
        ++faults;
    for (const QString& shape : shapes)
        if (!window.log.contains(QFileInfo(shape).fileName() + ": Yüz Bulunamadı.")) ++faults;
    if (faults) std::fprintf(stderr, "%s\n", qPrintable(window.log.join('\n')));
    return faults;
}

}  // namespace

// Memory and time are the bench's; here a picture of any shape must go
// through with no more room than an ordinary photo needs.
TEST_F(HostileFiles, BmpsOfExtremeShapes_GoThroughTheIntakeIn300MibOfRoom) {
    if (kSanitized) GTEST_SKIP() << "an address-space limit breaks the sanitizer";
    const QImage portrait = fixtures::SharedPortrait();
    if (portrait.isNull()) GTEST_SKIP() << "no portrait";
    const QString face = Write("vesikalik.jpg", fixtures::MakeJpeg(portrait));
    const QStringList shapes = WriteBmpsOfExtremeShapes(m_dir.path());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(ShapesUnderALimit(face, shapes)), ::testing::ExitedWithCode(0), "");
}
#else
TEST_F(HostileFiles, BmpsOfExtremeShapes_GoThroughTheIntakeIn300MibOfRoom) {
    GTEST_SKIP() << "needs an address-space limit (setrlimit), which Windows lacks";
}
#endif

namespace {

const QString kOutOfMemoryBox =
    "Hata|Bellek yetmedi; bu dosya ve sonrakiler alınamadı. Alınmış resimler duruyor, "
    "kaydedilebilir.\n";

}  // namespace

#ifndef _WIN32
namespace {

// In a child process: 0 when the file is refused as one that did not load.
int LoadUnderTwoGib(const QString& path) {
    rlimit limit{2LL << 30, 2LL << 30};
    setrlimit(RLIMIT_AS, &limit);
    facelib::OpenCvFaceLibrary library;
    facelib::ImageHandle image = 0;
    return library.LoadImageFromFile(&image, path) == facelib::kFailed ? 0 : 1;
}

// In a child process: takes the good photo in, then, with 300 MB of room
// left, the batch good, big, good; 0 when the big one stopped the batch with
// the box and the two good entries were saved.
int BatchUnderALimit(const QString& good, const QString& second, const QString& big) {
    facelib::OpenCvFaceLibrary library;
    library.Initialize({});
    FakeWindow window;
    core::PictureList pictures(library, window);
    core::EnrollPictures(pictures, {good});  // everything warmed up before the limit
    fixtures::LimitAddressSpace(300ULL << 20);
    core::EnrollPictures(pictures, {second, big, good});
    QDir::setCurrent(QFileInfo(good).path());
    const bool saved = core::SaveThumbnails(pictures);
    const bool stopped =
        window.messages == QStringList{kOutOfMemoryBox + QFileInfo(big).fileName()};
    return stopped && pictures.FaceRecords().size() == 2 && saved ? 0 : 1;
}

}  // namespace

// A file of gigabytes, under a memory limit far below it: refused, not an
// allocation failure that aborts the program.
TEST_F(HostileFiles, PhotoFollowedBy8GbOfHolesUnderAMemoryLimitIsRefused) {
    if (kSanitized) GTEST_SKIP() << "an address-space limit breaks the sanitizer";
    const QString path = Write("holes8.jpg", HalvesJpeg());
    {
        QFile file(path);
        ASSERT_TRUE(file.resize(8LL << 30));
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(LoadUnderTwoGib(path)), ::testing::ExitedWithCode(0), "");
}

#else
TEST_F(HostileFiles, PhotoFollowedBy8GbOfHolesUnderAMemoryLimitIsRefused) {
    GTEST_SKIP() << "needs an address-space limit (setrlimit), which Windows lacks";
}
#endif

namespace {

// Runs out of memory at the given load, as a full machine would.
class MemoryStarvedLibrary : public ScriptedFaceLibrary {
public:
    int loads = 0;
    int failingLoad = 0;
    facelib::Status LoadImageFromFile(facelib::ImageHandle* image, const QString& path) override {
        if (++loads == failingLoad) return facelib::kOutOfMemory;
        return ScriptedFaceLibrary::LoadImageFromFile(image, path);
    }
};

}  // namespace

TEST_F(HostileFiles, BatchThatRunsOutOfMemory_StopsWithABox_AndKeepsWhatItTookInForSaving) {
    QStringList batch;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        batch << Write(name, HalvesJpeg());
    MemoryStarvedLibrary library;
    library.failingLoad = 3;
    for (int i = 0; i < 4; ++i) library.Face(32, 24, 20);
    FakeWindow window;
    core::PictureList pictures(library, window);
    core::EnrollPictures(pictures, batch);

    EXPECT_EQ(window.messages, QStringList{kOutOfMemoryBox + "c.jpg"});
    EXPECT_EQ(library.loads, 3);  // d.jpg never tried
    EXPECT_EQ(window.rows, QStringList({"a.jpg", "b.jpg"}));
    EXPECT_EQ(pictures.FaceRecords().size(), 2u);
    EXPECT_TRUE(window.windowEnabled);
    const QString previous = QDir::currentPath();
    QDir(m_dir.path()).mkdir("out");
    QDir::setCurrent(Path("out"));
    EXPECT_TRUE(core::SaveThumbnails(pictures));
    QDir::setCurrent(previous);
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files), QStringList({"(r)a.jpg", "(r)b.jpg"}));
}

namespace {

// Runs out of memory in the intake's own work, adding the row of the given
// file, as a full machine would there too.
class MemoryStarvedWindow : public FakeWindow {
public:
    QString failingRow;
    void AddRow(const QString& text) override {
        if (text == failingRow) throw std::bad_alloc();
        FakeWindow::AddRow(text);
    }
};

}  // namespace

TEST_F(HostileFiles, BatchThatRunsOutOfMemoryInTheIntakesOwnWork_StopsWithABoxLikeTheLibrarys) {
    QStringList batch;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        batch << Write(name, HalvesJpeg());
    ScriptedFaceLibrary library;
    for (int i = 0; i < 4; ++i) library.Face(32, 24, 20);
    MemoryStarvedWindow window;
    window.failingRow = "c.jpg";
    core::PictureList pictures(library, window);
    core::EnrollPictures(pictures, batch);

    EXPECT_EQ(window.messages, QStringList{kOutOfMemoryBox + "c.jpg"});
    EXPECT_EQ(window.rows, QStringList({"a.jpg", "b.jpg"}));
    EXPECT_FALSE(window.log.join('\n').contains("d.jpg"));  // never tried
    ASSERT_EQ(pictures.FaceRecords().size(), 2u);
    EXPECT_EQ(library.LiveImageCount(),
              1);  // b.jpg's pixels; a.jpg's compressed, c.jpg's given back
    EXPECT_TRUE(window.windowEnabled);
}

// The real library under a real limit: a picture whose pixels do not fit is
// refused with the box, the batch stops and what came before can be saved.
#ifndef _WIN32
TEST_F(HostileFiles, RealLibraryUnderAMemoryLimit_StopsTheBatchInsteadOfAborting) {
    if (kSanitized) GTEST_SKIP() << "an address-space limit breaks the sanitizer";
    QImage portrait =
        fixtures::ReadImage("/usr/share/doc/facedetect/examples/grace_hopper_512x512.jpg");
    if (portrait.isNull())
        portrait = fixtures::ReadImage(fixtures::PhotosDir() + "/grace_hopper_512x512.jpg");
    if (portrait.isNull()) GTEST_SKIP() << "no portrait";
    const QString good = Write("vesikalik.jpg", fixtures::MakeJpeg(portrait));
    const QString second = Write("vesikalik2.jpg", fixtures::MakeJpeg(portrait));
    QFile big(Path("buyuk.bmp"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 324 MB of 24-bit pixels, as holes: the file alone does not fit.
    big.write(BmpHeaders(12000, 9000, 24, 0, 12000LL * 3 * 9000, {}));
    ASSERT_TRUE(big.resize(big.size() + 12000LL * 3 * 9000));
    big.close();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(BatchUnderALimit(good, second, big.fileName())),
                ::testing::ExitedWithCode(0), "");
}

#else
TEST_F(HostileFiles, RealLibraryUnderAMemoryLimit_StopsTheBatchInsteadOfAborting) {
    GTEST_SKIP() << "needs an address-space limit (setrlimit), which Windows lacks";
}
#endif

#ifndef _WIN32
namespace {

struct SaveRow {
    QString label;
    std::function<void(const QString& folder)> prepare;
    QString reason;                                    // empty: saved
    std::function<void(const QString& folder)> check;  // what must hold afterwards
    bool needsRoot = false;
    bool asOtherUser = false;  // root's checks skipped, as for a teacher's account
};

const QString kTarget = "(r)x.jpg";

QString Listing(const QString& folder) {
    return QDir(folder)
        .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden, QDir::Name)
        .join(' ');
}

}  // namespace

TEST(HostileSaves, EachSavesAsAPlainWriteWouldOrIsRefusedWithTheReason) {
    const QByteArray jpeg = fixtures::MakeJpeg(fixtures::Quadrants(105, 120));
    const bool root = geteuid() == 0;
    auto read = [](const QString& path) { return fixtures::ReadFile(path); };
    auto isOurJpeg = [&](const QString& path) {
        return QFileInfo(path).isFile() && !QFileInfo(path).isSymLink() && read(path) == jpeg;
    };
    const std::vector<SaveRow> rows = {
        {"the name is a link to a file in another folder",
         [](const QString& f) {
             QDir(f).mkpath("../elsewhere");
             fixtures::WriteFile(f + "/../elsewhere/notes.txt", "notlar");
             QFile::link("../elsewhere/notes.txt", f + "/" + kTarget);
         },
         "",
         [&](const QString& f) {
             EXPECT_EQ(read(f + "/../elsewhere/notes.txt"), "notlar");
             EXPECT_TRUE(isOurJpeg(f + "/" + kTarget));
         }},
        {"the name is a dangling link",
         [](const QString& f) { QFile::link("../elsewhere/new.jpg", f + "/" + kTarget); }, "",
         [&](const QString& f) {
             EXPECT_FALSE(QFileInfo::exists(f + "/../elsewhere/new.jpg"));
             EXPECT_TRUE(isOurJpeg(f + "/" + kTarget));
         }},
        {"a read-only file in a writable folder",
         [](const QString& f) {
             QFile(f).setPermissions(QFileDevice::Permissions(0x7777));
             fixtures::WriteFile(f + "/" + kTarget, "eski");
             chmod(QFile::encodeName(f + "/" + kTarget).constData(), 0444);
         },
         "Dosya yalnızca okunabilir, üzerine yazılamıyor",
         [&](const QString& f) {
             EXPECT_EQ(read(f + "/" + kTarget), "eski");
             EXPECT_EQ(Listing(f), kTarget);
         },
         false, true},
        {"a writable file in a read-only folder",
         [](const QString& f) {
             fixtures::WriteFile(f + "/" + kTarget, QByteArray(50000, 'e'));
             chmod(QFile::encodeName(f + "/" + kTarget).constData(), 0666);
             chmod(QFile::encodeName(f).constData(), 0555);
         },
         "", [&](const QString& f) { EXPECT_TRUE(isOurJpeg(f + "/" + kTarget)); }, false, true},
        {"a temporary file left by a save that was killed, beside one file's save",
         [](const QString& f) {
             for (const char* name : {".vesika-kayit-Ab3dE9.tmp", ".vesika-kendi"})
                 fixtures::WriteFile(f + "/" + name, "\xFF\xD8 yarım");
             const utimbuf hourAgo{time(nullptr) - 3600, time(nullptr) - 3600};
             utime(QFile::encodeName(f + "/.vesika-kayit-Ab3dE9.tmp").constData(), &hourAgo);
         },
         "",
         [&](const QString& f) {
             // Left for the save of the whole class, which lists the folder
             // once; one file's save does not.
             EXPECT_EQ(Listing(f), kTarget + " .vesika-kayit-Ab3dE9.tmp .vesika-kendi");
         }},
        {"a file of another user with set-id bits, saved as root",
         [](const QString& f) {
             fixtures::WriteFile(f + "/" + kTarget, "eski");
             const QByteArray path = QFile::encodeName(f + "/" + kTarget);
             EXPECT_EQ(chown(path.constData(), 65534, 65534), 0);
             chmod(path.constData(), 06755);
         },
         "",
         [&](const QString& f) {
             struct stat made {};
             ASSERT_EQ(lstat(QFile::encodeName(f + "/" + kTarget).constData(), &made), 0);
             EXPECT_EQ(made.st_uid, 65534u);
             EXPECT_EQ(made.st_gid, 65534u);
             EXPECT_EQ(made.st_mode & 07777, 0755u);
             EXPECT_TRUE(isOurJpeg(f + "/" + kTarget));
         },
         true},
    };
    const QString previous = QDir::currentPath();
    for (const SaveRow& row : rows) {
        SCOPED_TRACE(row.label.toStdString());
        if (row.needsRoot && !root) {
            std::printf("skipped without root: %s\n", row.label.toStdString().c_str());
            continue;
        }
        QTemporaryDir dir;
        chmod(QFile::encodeName(dir.path()).constData(), 0755);  // open to the other user
        const QString folder = dir.filePath("sinif");
        QDir().mkpath(folder);
        row.prepare(folder);
        QDir::setCurrent(folder);
        if (row.asOtherUser && root) setfsuid(65534);
        const QString reason = core::ReplaceFile(kTarget, jpeg);
        if (row.asOtherUser && root) setfsuid(0);
        QDir::setCurrent(previous);
        EXPECT_EQ(reason, row.reason);
        row.check(folder);
        chmod(QFile::encodeName(folder).constData(), 0755);
    }
}
#else
TEST(HostileSaves, EachSavesAsAPlainWriteWouldOrIsRefusedWithTheReason) {
    GTEST_SKIP()
        << "links, modes, owners and setfsuid are POSIX; SystemFiles tests the Windows save";
}
#endif
