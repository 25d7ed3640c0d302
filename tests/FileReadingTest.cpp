// The files a school's folders hold, as phones, cameras, scanners and editors
// write them, each made by an ordinary tool or by our fixture code and read
// through the real library the way the intake reads it: the size, then the
// resize that decodes. Each loads upright at its shown size with the right
// colours, or is refused.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <array>
#include <cmath>

#include "Fixtures.h"
#include "OpenCvFaceLibrary.h"

namespace {

using Quadrants = std::array<int, 4>;  // stored quadrant shown TL, TR, BL, BR

// What each EXIF orientation makes of the stored quadrants.
const Quadrants kShown[9] = {{},           {0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1},
                             {0, 2, 1, 3}, {2, 0, 3, 1}, {3, 1, 2, 0}, {1, 3, 0, 2}};

struct Row {
    QString label;
    QString path;
    QSize shown;  // empty: the file is refused
    Quadrants quadrants = kShown[1];
    int tolerance = 12;
};

class FileReading : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Path(const QString& name) { return m_dir.filePath(name); }
    QString Write(const QString& name, const QByteArray& bytes) {
        EXPECT_TRUE(fixtures::WriteFile(Path(name), bytes)) << name.toStdString();
        return Path(name);
    }
    // The tools come with the setup script; a missing one fails here.
    void Run(const QString& program, const QStringList& args) {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(program, args);
        ASSERT_TRUE(process.waitForFinished(60000)) << program.toStdString();
        EXPECT_EQ(process.exitCode(), 0)
            << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    }

    std::vector<Row> JpegRows();
    std::vector<Row> BmpRows();
    std::vector<Row> OtherFileRows();

    QTemporaryDir m_dir;
};

std::vector<Row> FileReading::JpegRows() {
    const QByteArray base = fixtures::MakeJpeg(fixtures::Quadrants(64, 48));
    Write("base.jpg", base);
    const QSize stored(64, 48), turned(48, 64);
    std::vector<Row> rows;

    // exiftool writes a new EXIF block big-endian unless told otherwise.
    QStringList args;
    for (int o = 1; o <= 8; ++o) {
        args << "-n" << QString("-Orientation=%1").arg(o) << "-o" << QString("o%1.jpg").arg(o)
             << "base.jpg"
             << "-execute";
        rows.push_back({QString("exiftool, big-endian, orientation %1").arg(o),
                        Path(QString("o%1.jpg").arg(o)), o >= 5 ? turned : stored, kShown[o]});
    }
    args << "-n"
         << "-ExifByteOrder=II"
         << "-Orientation=8"
         << "-o"
         << "ii8.jpg"
         << "base.jpg";
    rows.push_back({"exiftool, little-endian, orientation 8", Path("ii8.jpg"), turned, kShown[8]});
    Run("exiftool", args);

    using fixtures::ExifSegment;
    using fixtures::InsertAfter;
    using fixtures::JpegSegment;
    rows.push_back({"EXIF 6 after the frame header",
                    Write("after-frame.jpg", InsertAfter(base, 0xC0, ExifSegment(6))), turned,
                    kShown[6]});
    rows.push_back({"big-endian EXIF 6 of our own",
                    Write("mm6.jpg", InsertAfter(base, 0xD8, ExifSegment(6, true))), turned,
                    kShown[6]});
    rows.push_back({"two EXIF blocks, 1 then 6: the first counts",
                    Write("two-exif.jpg", InsertAfter(base, 0xD8, ExifSegment(1) + ExifSegment(6))),
                    stored, kShown[1]});
    const QByteArray xmp =
        QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) +
        R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
        R"(<rdf:Description xmlns:tiff="http://ns.adobe.com/tiff/1.0/" tiff:Orientation="3"/>)"
        R"(</rdf:RDF></x:xmpmeta>)";
    rows.push_back(
        {"XMP saying 3 before EXIF saying 6",
         Write("xmp-exif.jpg", InsertAfter(base, 0xD8, JpegSegment(0xE1, xmp) + ExifSegment(6))),
         turned, kShown[6]});
    QByteArray metadata;
    for (int i = 0; i < 5; ++i)
        metadata += JpegSegment(0xE2, QByteArray("ICC_PROFILE\0", 12) + QByteArray(60000, 'p'));
    rows.push_back({"300 KiB of ICC data, then EXIF 6, before the frame header",
                    Write("big-metadata.jpg", InsertAfter(base, 0xD8, metadata + ExifSegment(6))),
                    turned, kShown[6]});
    rows.push_back({"stray bytes between two segments",
                    Write("stray.jpg", InsertAfter(base, 0xE0, QByteArray("\x00\x12\x34", 3))),
                    stored});

    const QByteArray progressive =
        fixtures::MakeJpeg(fixtures::Quadrants(64, 48), fixtures::Jpeg::Progressive);
    rows.push_back(
        {"progressive in libjpeg's ten scans", Write("progressive.jpg", progressive), stored});
    // Large enough that the cut falls well inside the image data.
    const QByteArray large = fixtures::MakeJpeg(fixtures::Quadrants(640, 480));
    rows.push_back(
        {"baseline cut off in its data", Write("cut.jpg", large.left(large.size() * 3 / 5)), {}});
    Write("large.jpg", large);
    Run("jpegtran", {"-arithmetic", "-outfile", "arithmetic.jpg", "large.jpg"});
    const QByteArray arithmetic = fixtures::ReadFile(Path("arithmetic.jpg"));
    rows.push_back({"arithmetic-coded", Path("arithmetic.jpg"), {640, 480}});
    rows.push_back({"arithmetic-coded without its end marker",
                    Write("arithmetic-no-end.jpg", arithmetic.chopped(2)),
                    {640, 480}});
    rows.push_back({"arithmetic-coded cut off in its data",
                    Write("arithmetic-cut.jpg", arithmetic.left(arithmetic.size() * 3 / 5)),
                    {}});
    // That decoder goes on quietly after damage, out of step with the data;
    // grain gives the damage data to fall out of step with.
    QImage grainy = fixtures::Quadrants(640, 480);
    for (int y = 0; y < grainy.height(); ++y)
        for (int x = 0; x < grainy.width(); ++x)
            grainy.setPixelColor(x, y, grainy.pixelColor(x, y).darker(100 + (x * 7 + y * 13) % 41));
    Write("grainy.jpg", fixtures::MakeJpeg(grainy));
    Run("jpegtran", {"-arithmetic", "-outfile", "grainy-arithmetic.jpg", "grainy.jpg"});
    QByteArray damaged = fixtures::ReadFile(Path("grainy-arithmetic.jpg"));
    const qsizetype at = damaged.size() * 3 / 5;  // where it says nothing of bad codes
    damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
    rows.push_back({"arithmetic-coded with one byte damaged", Write("damaged.jpg", damaged), {}});
    rows.push_back({"two bytes after the image data, as webcams leave them",
                    Write("padded.jpg", large.chopped(2) + QByteArray(2, '\0') + large.right(2)),
                    {640, 480}});
    rows.push_back({"progressive cut off in its data",
                    Write("cut-progressive.jpg", progressive.left(progressive.size() * 3 / 5)),
                    {}});
    // Sequential, but one scan per component: cut between scans and closed
    // with an end marker, it decodes cleanly, grey or green-tinted.
    Write("scans.txt", "0;\n1;\n2;\n");
    Run("jpegtran", {"-scans", "scans.txt", "-outfile", "per-component.jpg", "large.jpg"});
    const QByteArray perComponent = fixtures::ReadFile(Path("per-component.jpg"));
    rows.push_back({"sequential in one scan per component", Path("per-component.jpg"), {640, 480}});
    for (int scan : {2, 3}) {
        QList<qsizetype> starts;
        for (qsizetype at = perComponent.indexOf("\xFF\xDA"); at >= 0;
             at = perComponent.indexOf("\xFF\xDA", at + 2))
            starts << at;
        EXPECT_EQ(starts.size(), 3);
        rows.push_back({QString("sequential in one scan per component, cut before scan %1 of 3, "
                                "end marker added")
                            .arg(scan),
                        Write(QString("per-component-cut%1.jpg").arg(scan),
                              perComponent.left(starts.value(scan - 1)) + "\xFF\xD9"),
                        {}});
    }
    rows.push_back({"progressive repeating its last scan 150 times",
                    Write("repeated-scan.jpg",
                          fixtures::JpegRepeatingItsLastScan(fixtures::Quadrants(64, 48), 150)),
                    {}});
    return rows;
}

std::vector<Row> FileReading::BmpRows() {
    // Odd sizes, as a scanner or a cropping editor leaves them.
    const QSize size(33, 25);
    EXPECT_TRUE(fixtures::Quadrants(size.width(), size.height()).save(Path("quad.png")));
    Run("convert", {"quad.png", "-type", "Palette", "-compress", "RLE", "BMP3:rle8.bmp"});
    Run("convert",
        {"quad.png", "-type", "TrueColor", "-define", "bmp:subtype=RGB565", "rgb565.bmp"});
    Run("convert",
        {"quad.png", "-type", "TrueColorAlpha", "-define", "bmp:subtype=ARGB4444", "argb4444.bmp"});
    Run("convert", {"quad.png", "-type", "TrueColorAlpha", "BMP:argb32.bmp"});
    // Bit fields narrower than a byte come out as Qt scales them: 4 bits of
    // white are 240.
    std::vector<Row> rows = {
        {"ImageMagick, 8-bit RLE of odd width", Path("rle8.bmp"), size, kShown[1], 16},
        {"ImageMagick, 16-bit RGB565 in a V5 header", Path("rgb565.bmp"), size, kShown[1], 16},
        {"ImageMagick, 16-bit 4-4-4-4 bit fields", Path("argb4444.bmp"), size, kShown[1], 16},
        {"ImageMagick, 32-bit with colour masks", Path("argb32.bmp"), size, kShown[1], 16},
    };
    using fixtures::Bmp;
    const std::pair<Bmp, const char*> ours[] = {
        {Bmp::Masks16Rgb444, "4-4-4 bit fields after an info header"},
        {Bmp::Masks16Rgb565V5, "5-6-5 bit fields in a V5 header"},
        {Bmp::Masks32Rgbx, "32-bit with red in the lowest byte"},
        {Bmp::Core24, "24-bit with the OS/2 core header"},
        {Bmp::TopDown24, "24-bit stored top-down"},
    };
    int i = 0;
    for (const auto& [kind, label] : ours)
        rows.push_back({label,
                        Write(QString("ours-%1.bmp").arg(i++), fixtures::MakeBmp(kind)),
                        {8, 6},
                        kShown[1],
                        16});
    return rows;
}

std::vector<Row> FileReading::OtherFileRows() {
#ifdef _WIN32
    return {};
#else
    // Opening either for reading would wait forever or never end.
    EXPECT_EQ(::mkfifo(Path("fifo.jpg").toLocal8Bit().constData(), 0600), 0);
    EXPECT_TRUE(QFile::link("/dev/zero", Path("zero.jpg")));
    return {{"a FIFO named like a photo", Path("fifo.jpg"), {}},
            {"a link to /dev/zero named like a photo", Path("zero.jpg"), {}}};
#endif
}

// Colour at the centre of each quadrant, TL, TR, BL, BR.
std::array<QColor, 4> QuadrantSamples(const QImage& image) {
    const int w = image.width(), h = image.height();
    return {image.pixelColor(w / 4, h / 4), image.pixelColor(3 * w / 4, h / 4),
            image.pixelColor(w / 4, 3 * h / 4), image.pixelColor(3 * w / 4, 3 * h / 4)};
}

bool Near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

TEST_F(FileReading, EachKindLoadsUprightWithItsColoursOrIsRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "its fixtures come from Linux tools (exiftool, jpegtran, convert) and FIFOs";
#endif
    std::vector<Row> rows = JpegRows();
    for (std::vector<Row> more : {BmpRows(), OtherFileRows()})
        rows.insert(rows.end(), more.begin(), more.end());

    facelib::OpenCvFaceLibrary library;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label.toStdString());
        facelib::ImageHandle image = 0, scaled = 0;
        QSize size;
        QImage half;
        bool read = library.LoadImageFromFile(&image, row.path) == facelib::kOk;
        if (read) {
            library.GetImageWidth(image, &size.rwidth());
            library.GetImageHeight(image, &size.rheight());
            library.CreateEmptyImage(&scaled);
            read = library.ResizeImage(image, 0.5, scaled) == facelib::kOk;
            library.SaveImageToBitmap(scaled, &half);
            library.FreeImage(scaled);
            library.FreeImage(image);
        }
        if (row.shown.isEmpty()) {
            EXPECT_FALSE(read);
            continue;
        }
        EXPECT_TRUE(read);
        if (!read) continue;
        EXPECT_EQ(size, row.shown);
        EXPECT_EQ(half.size(), QSize(std::lround(row.shown.width() * 0.5),
                                     std::lround(row.shown.height() * 0.5)));
        const std::array<QColor, 4> got = QuadrantSamples(half);
        for (int q = 0; q < 4; ++q)
            EXPECT_TRUE(Near(got[q], fixtures::QuadrantColour(row.quadrants[q]), row.tolerance))
                << "quadrant " << q << ": " << got[q].name().toStdString();
    }
    EXPECT_EQ(library.LiveImageCount(), 0);
}

namespace {

// libjpeg's own progression for colour, one scan a line: DC, then the AC
// bands at reduced precision, then the refinement scans.
const char kTenScans[] =
    "0,1,2: 0-0, 0, 1;\n"
    "0: 1-5, 0, 2;\n"
    "2: 1-63, 0, 1;\n"
    "1: 1-63, 0, 1;\n"
    "0: 6-63, 0, 2;\n"
    "0: 1-63, 2, 1;\n"
    "0,1,2: 0-0, 1, 0;\n"
    "2: 1-63, 1, 0;\n"
    "1: 1-63, 1, 0;\n"
    "0: 1-63, 1, 0;\n";

QByteArray FirstLines(const char* text, int lines) {
    return QByteArray(text).split('\n').mid(0, lines).join('\n') + '\n';
}

struct ProgressiveRow {
    QString label;
    QString path;
    bool loads;
};

// The full picture as the library decodes it; null when it is refused.
QImage Decoded(facelib::OpenCvFaceLibrary& library, const QString& path) {
    facelib::ImageHandle image = 0;
    if (library.LoadImageFromFile(&image, path) != facelib::kOk) return {};
    QImage out;
    if (library.SaveImageToBitmap(image, &out) != facelib::kOk) out = QImage();
    library.FreeImage(image);
    return out.copy();
}

}  // namespace

// Phones and web tools stop a progressive file short of its last refinement
// bits; every band is there, some a bit coarser, and viewers show it whole.
// A file in which some band never came shows a mosaic or wrong colours.
TEST_F(FileReading, ProgressiveFilesLackingOnlyRefinementLoad_OnesLackingABandAreRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "its files come from cjpeg";
#endif
    QImage picture = fixtures::Quadrants(320, 240);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y,
                                  picture.pixelColor(x, y).darker(100 + (x * 7 + y * 13) % 60));
    ASSERT_TRUE(picture.save(Path("source.ppm")));
    auto encode = [this](const QString& name, const QByteArray& script) {
        Write(name + ".txt", script);
        Run("cjpeg", {"-quality", "90", "-scans", name + ".txt", "-outfile", name, "source.ppm"});
        return Path(name);
    };
    const QString whole = encode("whole.jpg", kTenScans);
    const QByteArray wholeBytes = fixtures::ReadFile(whole);
    QList<qsizetype> scans;
    for (qsizetype at = wholeBytes.indexOf("\xFF\xDA"); at >= 0;
         at = wholeBytes.indexOf("\xFF\xDA", at + 2))
        scans << at;
    ASSERT_EQ(scans.size(), 10);
    const std::vector<ProgressiveRow> rows = {
        {"every band, without the last refinement of any",
         encode("unrefined.jpg", FirstLines(kTenScans, 6)), true},
        {"every band, the colour refined but not the brightness",
         encode("half-refined.jpg", FirstLines(kTenScans, 9)), true},
        {"cut before its first refinement scan, end marker added",
         Write("cut-refinement.jpg", wholeBytes.left(scans[6]) + "\xFF\xD9"), true},
        {"cut before the brightness's upper band, end marker added",
         Write("cut-band.jpg", wholeBytes.left(scans[4]) + "\xFF\xD9"), false},
        {"the brightness's upper band never sent",
         encode("no-upper.jpg",
                "0,1,2: 0-0, 0, 0;\n0: 1-5, 0, 0;\n1: 1-63, 0, 0;\n"
                "2: 1-63, 0, 0;\n"),
         false},
        {"no detail of the red difference (component 2) ever sent",
         encode("no-red-detail.jpg", "0,1,2: 0-0, 0, 0;\n0: 1-63, 0, 0;\n1: 1-63, 0, 0;\n"), false},
        {"a mosaic: DC alone", encode("mosaic.jpg", "0,1,2: 0-0, 0, 0;\n"), false},
    };
    facelib::OpenCvFaceLibrary library;
    const QImage reference = Decoded(library, whole);
    ASSERT_EQ(reference.size(), QSize(320, 240));
    for (const ProgressiveRow& row : rows) {
        SCOPED_TRACE(row.label.toStdString());
        const QImage got = Decoded(library, row.path);
        EXPECT_EQ(!got.isNull(), row.loads);
        if (got.isNull() || !row.loads) continue;
        ASSERT_EQ(got.size(), reference.size());
        // A bit less precision is about 4.5 off on this grain; the mosaic, 14.
        EXPECT_LT(fixtures::MeanDifference(got, reference), 7.0);
    }
    EXPECT_EQ(library.LiveImageCount(), 0);
}
