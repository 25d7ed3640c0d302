/*
 * Exercises an OpenCV-backed face library through its handle interface, checking loading,
 * resizing, rectangle copying, handle lifetime and face detection. Pictures are generated or read
 * by fixtures, mostly written to a temporary folder, loaded into integer handles, processed into a
 * destination handle made beforehand, and exported to a QImage whose quadrant colours or size are
 * compared. A status of 0 means success, and handles must be freed, because several tests end by
 * requiring a live count of zero. Detection needs its parameters and threshold set on the library
 * before the call, and found faces are compared with reference positions in the coordinates of the
 * scaled view. Tests that depend on photos or an installed package skip themselves when those are
 * absent.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>

#include "DetectionCases.h"
#include "Fixtures.h"
#include "Geometry.h"
#include "OpenCvFaceLibrary.h"
#include "PeakMemory.h"
#include "ReadImage.h"

using facelib::ImageHandle;
using facelib::OpenCvFaceLibrary;

namespace {

// Result of one load. When status is not 0, image stays a null QImage, so callers check status
// before they sample pixels.
struct Loaded {
    facelib::Status status;
    QImage image;
};

// Gives each test its own library and its own temporary folder, so file names may repeat between
// tests and handles do not carry over.
class FaceLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_library.Initialize({});
    }
    // The destructor body runs before the members are destroyed, so the library can still be asked
    // here. A test that forgets a FreeImage fails at this point, and so does one that an ASSERT
    // ends while it still holds a handle.
    ~FaceLibraryTest() override { EXPECT_EQ(m_library.LiveImageCount(), 0); }

    // Returns the full path so that it can be nested inside a load call. The check is an EXPECT
    // because an ASSERT can only be used in a function returning void; after a failed write the
    // path is still returned.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(fixtures::WriteFile(path, bytes));
        return path;
    }

    // Round trip from file to QImage. The handle is freed before returning, so callers have
    // nothing to release and the live count check in the destructor holds. A failed load skips the
    // export and the free, since there is no image to act on.
    Loaded Load(const QString& path) {
        ImageHandle h = 0;
        Loaded out{m_library.LoadImageFromFile(&h, path), {}};
        if (out.status == 0) {
            EXPECT_EQ(m_library.SaveImageToBitmap(h, &out.image), 0);
            EXPECT_EQ(m_library.FreeImage(h), 0);
        }
        return out;
    }

    QTemporaryDir m_dir;
    OpenCvFaceLibrary m_library;
};

// Compares channel by channel, with the tolerance included: at 8, a difference of 8 passes and 9
// fails. Alpha is ignored.
bool Near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Colour at the centre of each quadrant, TL, TR, BL, BR.
std::vector<QColor> QuadrantSamples(const QImage& image) {
    // Integer division keeps the points inside their quadrants even for tiny pictures: 8 x 6 gives
    // x of 2 and 6 and y of 1 and 4. Sampling away from the borders keeps JPEG blur at the edges
    // out of the result.
    const int w = image.width(), h = image.height();
    return {image.pixelColor(w / 4, h / 4), image.pixelColor(3 * w / 4, h / 4),
            image.pixelColor(w / 4, 3 * h / 4), image.pixelColor(3 * w / 4, 3 * h / 4)};
}

}  // namespace

TEST_F(FaceLibraryTest, Load_DecodesEveryBmpLayout) {
    using fixtures::Bmp;
    // The label serves both as the trace text and as the file name, so each label must be unique
    // and valid in a path.
    const std::pair<Bmp, const char*> cases[] = {
        {Bmp::Bits1, "1-bit"},   {Bmp::Bits4, "4-bit"},   {Bmp::Bits8, "8-bit"},
        {Bmp::Bits16, "16-bit"}, {Bmp::Bits24, "24-bit"}, {Bmp::Bits32, "32-bit"},
        {Bmp::Rle4, "RLE4"},     {Bmp::Rle8, "RLE8"},     {Bmp::TopDown24, "top-down"}};
    for (const auto& [kind, label] : cases) {
        SCOPED_TRACE(label);
        Loaded loaded = Load(Write(QString(label) + ".bmp", fixtures::MakeBmp(kind)));
        ASSERT_EQ(loaded.status, 0);
        // Size is asserted before sampling because the sample points are computed from it, and a
        // wrongly sized picture would make the colour checks meaningless.
        ASSERT_EQ(loaded.image.size(), QSize(8, 6));
        std::vector<QColor> got = QuadrantSamples(loaded.image);
        for (int q = 0; q < 4; ++q) {
            // One bit per pixel has only two colours, so that layout is expected to repeat the
            // upper pair: q & 1 maps quadrants 0, 1, 2, 3 to colours 0, 1, 0, 1. The other layouts
            // use all four.
            const QColor want = fixtures::QuadrantColour(kind == Bmp::Bits1 ? (q & 1) : q);
            EXPECT_TRUE(Near(got[q], want, 8))
                << "quadrant " << q << ": " << got[q].name().toStdString();
        }
    }
}

TEST_F(FaceLibraryTest, Load_DecodesEveryJpegKind) {
    using fixtures::Jpeg;
    const QImage picture = fixtures::Quadrants(64, 48);
    const std::pair<Jpeg, const char*> cases[] = {{Jpeg::Baseline, "baseline"},
                                                  {Jpeg::Progressive, "progressive"},
                                                  {Jpeg::Grey, "grey"},
                                                  {Jpeg::Cmyk, "cmyk"}};
    for (const auto& [kind, label] : cases) {
        SCOPED_TRACE(label);
        Loaded loaded = Load(Write(QString(label) + ".jpg", fixtures::MakeJpeg(picture, kind)));
        ASSERT_EQ(loaded.status, 0);
        ASSERT_EQ(loaded.image.size(), QSize(64, 48));
        std::vector<QColor> got = QuadrantSamples(loaded.image);
        for (int q = 0; q < 4; ++q) {
            QColor want = fixtures::QuadrantColour(q);
            if (kind == Jpeg::Grey) {
                // Luma in integer arithmetic with the usual JPEG weights; they sum to 1000 and the
                // added 500 rounds to nearest. Pure red (255, 0, 0) gives (76245 + 500) / 1000 =
                // 76.
                const int g =
                    (299 * want.red() + 587 * want.green() + 114 * want.blue() + 500) / 1000;
                want = QColor(g, g, g);
            }
            EXPECT_TRUE(Near(got[q], want, 12))
                << "quadrant " << q << ": " << got[q].name().toStdString();
        }
    }
}

TEST_F(FaceLibraryTest, Load_DecidesFormatByContentNotExtension) {
    // The same bytes are tried under a misleading name and under no extension at all, so a loader
    // that trusted the name would fail at least one of these.
    const QByteArray jpeg = fixtures::MakeJpeg(fixtures::Quadrants(16, 16));
    EXPECT_EQ(Load(Write("really-a-jpeg.bmp", jpeg)).status, 0);
    EXPECT_EQ(Load(Write("really-a-bmp.jpg", fixtures::MakeBmp(fixtures::Bmp::Bits24))).status, 0);
    EXPECT_EQ(Load(Write("no-extension", jpeg)).status, 0);
}

TEST_F(FaceLibraryTest, Load_TurnsPhoneOrientationsUpright) {
    // Stored quadrants TL red, TR green, BL blue, BR white; tag 6 means the
    // picture must be turned 90 degrees clockwise, 3 half a turn, 8 a quarter back.
    const QByteArray stored = fixtures::MakeJpeg(fixtures::Quadrants(64, 48));
    struct Case {
        int orientation;
        QSize size;
        int shown[4];  // stored quadrant that ends up TL, TR, BL, BR
    };
    // Reading the row for tag 6: after a clockwise quarter turn the stored bottom left (2) is
    // shown top left, top left (0) moves to top right, bottom right (3) to bottom left and top
    // right (1) to bottom right. Quarter turns also swap width and height. Tag 1 is the control
    // that must change nothing.
    const Case cases[] = {{1, {64, 48}, {0, 1, 2, 3}},
                          {6, {48, 64}, {2, 0, 3, 1}},
                          {3, {64, 48}, {3, 2, 1, 0}},
                          {8, {48, 64}, {1, 3, 0, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        Loaded loaded = Load(Write(QString("exif%1.jpg").arg(c.orientation),
                                   fixtures::WithExifOrientation(stored, c.orientation)));
        ASSERT_EQ(loaded.status, 0);
        ASSERT_EQ(loaded.image.size(), c.size);
        std::vector<QColor> got = QuadrantSamples(loaded.image);
        for (int q = 0; q < 4; ++q)
            EXPECT_TRUE(Near(got[q], fixtures::QuadrantColour(c.shown[q]), 12)) << "quadrant " << q;
    }
}

TEST_F(FaceLibraryTest, Load_AcceptsTurkishLettersInPath) {
    // Non-ASCII letters and spaces appear in both the folder and the file name, so both parts of
    // the path have to survive the conversion to whatever the library opens.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("çğıİöşü ÇĞÖŞÜ"));
    const QString path =
        Write("çğıİöşü ÇĞÖŞÜ/öğrenci ışık.jpg", fixtures::MakeJpeg(fixtures::Quadrants(16, 16)));
    EXPECT_EQ(Load(path).status, 0);
}

TEST_F(FaceLibraryTest, Load_FailsQuicklyOnAnythingElse) {
    QByteArray huge = fixtures::MakeJpeg(fixtures::Quadrants(16, 16));
    // Patch the frame header to claim 20000 x 20000 (400 megapixels).
    const qsizetype sof = huge.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    // After the two marker bytes come a two-byte length and one byte of precision, so height is at
    // offsets 5 and 6 and width at 7 and 8, high byte first. The file itself stays tiny; only its
    // claimed size grows.
    huge[sof + 5] = char(20000 >> 8);
    huge[sof + 6] = char(20000 & 0xFF);
    huge[sof + 7] = char(20000 >> 8);
    huge[sof + 8] = char(20000 & 0xFF);
    QImage png(16, 16, QImage::Format_RGB888);
    png.fill(Qt::red);
    png.save(m_dir.filePath("picture.png"));
    QDir(m_dir.path()).mkdir("folder.jpg");

    // The last case cuts 19 bytes after the start of the frame header: 2 for the marker and 17 for
    // a header with three components. The file then ends right behind a complete header, so its
    // size is readable but no image data follows. The PNG case hides valid image bytes of a format
    // that must be refused.
    const std::pair<QString, const char*> cases[] = {
        {Write("empty.jpg", {}), "empty file"},
        {m_dir.filePath("folder.jpg"), "a folder"},
        {m_dir.filePath("missing.jpg"), "no such file"},
        {Write("text.jpg", "just some words, not a picture"), "not an image"},
        {Write("png.jpg", fixtures::ReadFile(m_dir.filePath("picture.png"))), "PNG content"},
        {Write("huge.jpg", huge), "header over 250 megapixels"},
        {Write("header-only.jpg", fixtures::MakeJpeg(fixtures::Quadrants(16, 16)).left(sof + 19)),
         "JPEG cut before its image data"},
    };
    for (const auto& [path, label] : cases) {
        SCOPED_TRACE(label);
        const auto start = std::chrono::steady_clock::now();
        // Starts at 0 so the check below can show that a failed load hands out no handle the
        // caller would have to free.
        ImageHandle h = 0;
        EXPECT_NE(m_library.LoadImageFromFile(&h, path), 0);
        EXPECT_EQ(h, 0);
        // Generous: a refused file must not be decoded at all.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

TEST_F(FaceLibraryTest, Resize_GivesRoundedSizeOfAtLeastOnePixel) {
    ImageHandle src = 0;
    ASSERT_EQ(m_library.LoadImageFromFile(
                  &src, Write("src.jpg", fixtures::MakeJpeg(fixtures::Quadrants(1000, 800)))),
              0);
    struct Case {
        double ratio;
        QSize want;
    };
    // From 1000 x 800, ratio 0.5955 gives 595.5 x 476.4, rounded to 596 x 476. Ratio 0.0001 gives
    // 0.1 x 0.08, which would round to nothing and is raised to 1 x 1. Ratio 0.0015 gives 1.5 x
    // 1.2, so 2 x 1: each side is rounded on its own.
    const Case cases[] = {{0.5955, {596, 476}}, {0.7054, {705, 564}}, {2.0, {2000, 1600}},
                          {0.0001, {1, 1}},     {0.0011, {1, 1}},     {0.0015, {2, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        ImageHandle dst = 0;
        // Resizing writes into an existing image, so the destination handle has to be created
        // first. A fresh one per case keeps an earlier size from being mistaken for the new one.
        ASSERT_EQ(m_library.CreateEmptyImage(&dst), 0);
        ASSERT_EQ(m_library.ResizeImage(src, c.ratio, dst), 0);
        int w = 0, h = 0;
        m_library.GetImageWidth(dst, &w);
        m_library.GetImageHeight(dst, &h);
        EXPECT_EQ(QSize(w, h), c.want);
        m_library.FreeImage(dst);
    }
    m_library.FreeImage(src);
}

TEST_F(FaceLibraryTest, Resize_ReportsImageDataThatDoesNotDecode) {
    ImageHandle src = 0, dst = 0;
    // Its markers are sound, so it loads; the data fails when decoded.
    ASSERT_EQ(
        m_library.LoadImageFromFile(&src, Write("broken.jpg", fixtures::JpegBrokenInALaterScan())),
        0);
    m_library.CreateEmptyImage(&dst);
    // Decoding errors surface at first use and not at load, so both consumers must report them.
    // Both handles are still valid after the failures and must be freed.
    EXPECT_NE(m_library.ResizeImage(src, 0.5, dst), 0);
    facelib::TFacePosition face;
    EXPECT_NE(m_library.DetectFace(src, &face), 0);
    m_library.FreeImage(src);
    m_library.FreeImage(dst);
}

TEST_F(FaceLibraryTest, Resize_DecodesJpegAtAReducedScaleWithTheSameResult) {
    // 1600 x 1200 to 400 x 300 decodes at a quarter; the colours and the
    // orientation must come out as from a full decode.
    const QByteArray turned =
        fixtures::WithExifOrientation(fixtures::MakeJpeg(fixtures::Quadrants(1600, 1200)), 6);
    ImageHandle src = 0, dst = 0;
    ASSERT_EQ(m_library.LoadImageFromFile(&src, Write("big.jpg", turned)), 0);
    int w = 0, h = 0;
    m_library.GetImageWidth(src, &w);
    m_library.GetImageHeight(src, &h);
    // The size is reported after orientation: the file stores 1600 x 1200, but tag 6 turns it, so
    // callers see 1200 x 1600 before anything is resized.
    EXPECT_EQ(QSize(w, h), QSize(1200, 1600));
    m_library.CreateEmptyImage(&dst);
    ASSERT_EQ(m_library.ResizeImage(src, 0.25, dst), 0);
    QImage out;
    m_library.SaveImageToBitmap(dst, &out);
    ASSERT_EQ(out.size(), QSize(300, 400));
    std::vector<QColor> got = QuadrantSamples(out);
    // Same mapping as tag 6 in the orientation test. A reduced decode that skipped the turn would
    // show 0, 1, 2, 3 here, besides having width and height swapped.
    const int shown[] = {2, 0, 3, 1};
    for (int q = 0; q < 4; ++q)
        EXPECT_TRUE(Near(got[q], fixtures::QuadrantColour(shown[q]), 12)) << q;
    m_library.FreeImage(src);
    m_library.FreeImage(dst);
}

TEST_F(FaceLibraryTest, Resize_AveragesWhenShrinking) {
    // One-pixel stripes of black and white must become even grey, not stripes.
    QImage stripes(400, 400, QImage::Format_RGB888);
    for (int x = 0; x < 400; ++x)
        for (int y = 0; y < 400; ++y) stripes.setPixelColor(x, y, x % 2 ? Qt::white : Qt::black);
    ImageHandle src = 0, dst = 0;
    ASSERT_TRUE(stripes.save(m_dir.filePath("stripes.bmp")));
    ASSERT_EQ(m_library.LoadImageFromFile(&src, m_dir.filePath("stripes.bmp")), 0);
    m_library.CreateEmptyImage(&dst);
    // The ratio yields about 55 columns from 400, so each output pixel covers some seven stripes.
    // Picking single source pixels would give pure 0 or 255, far outside 127 plus or minus 20;
    // averaging lands near the middle.
    ASSERT_EQ(m_library.ResizeImage(src, 0.137, dst), 0);
    QImage out;
    m_library.SaveImageToBitmap(dst, &out);
    for (int x = 0; x < out.width(); ++x)
        EXPECT_NEAR(qGray(out.pixel(x, out.height() / 2)), 127, 20);
    m_library.FreeImage(src);
    m_library.FreeImage(dst);
}

TEST_F(FaceLibraryTest, CopyRect_FillsAreaOutsideTheSourceWithWhite) {
    ImageHandle src = 0, dst = 0;
    ASSERT_EQ(
        m_library.LoadImageFromFile(&src, Write("q.bmp", fixtures::MakeBmp(fixtures::Bmp::Bits24))),
        0);
    m_library.CreateEmptyImage(&dst);
    // 8 x 6 source; ask for (-2, -3)-(6, 5): two columns and three rows outside.
    ASSERT_EQ(m_library.CopyRect(src, -2, -3, 6, 5, dst), 0);
    QImage out;
    m_library.SaveImageToBitmap(dst, &out);
    ASSERT_EQ(out.size(), QSize(8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Output (x, y) comes from source (x - 2, y - 3). For example (6, 6) reads source (4,
            // 3), which is past both midlines of the 8 x 6 picture and so belongs to quadrant 3.
            // BMP is lossless, hence the exact comparison.
            const bool outside = x < 2 || y < 3;
            QColor want =
                outside ? QColor(Qt::white)
                        : fixtures::QuadrantColour((y - 3 >= 3 ? 2 : 0) + (x - 2 >= 4 ? 1 : 0));
            EXPECT_EQ(out.pixelColor(x, y), want) << x << "," << y;
        }
    // Entirely outside: all white.
    ASSERT_EQ(m_library.CopyRect(src, 100, 100, 104, 103, dst), 0);
    m_library.SaveImageToBitmap(dst, &out);
    EXPECT_EQ(out.size(), QSize(4, 3));
    EXPECT_EQ(out.pixelColor(0, 0), QColor(Qt::white));
    m_library.FreeImage(src);
    m_library.FreeImage(dst);
}

TEST_F(FaceLibraryTest, Handles_UnknownOnesFailAndFreedOnesAreGone) {
    ImageHandle h = 0;
    ASSERT_EQ(m_library.CreateEmptyImage(&h), 0);
    EXPECT_NE(h, 0);
    EXPECT_EQ(m_library.LiveImageCount(), 1);
    EXPECT_EQ(m_library.FreeImage(h), 0);
    // A second free must fail and not disturb the library, and the freed number must no longer
    // resolve in other calls either.
    EXPECT_NE(m_library.FreeImage(h), 0);
    int w = 0;
    EXPECT_NE(m_library.GetImageWidth(h, &w), 0);
    facelib::TFacePosition face;
    EXPECT_NE(m_library.DetectFace(12345, &face), 0);
}

namespace {

// What each look of the models saw, one look after the other; the look that
// decided is starred. Each candidate: score, box width as a share of the
// picture, flat share between eyes and mouth, verdict.
QString Describe(const facelib::DetectionReport& report) {
    using Verdict = facelib::CandidateReport::Verdict;
    QStringList looks;
    for (size_t i = 0; i < report.looks.size(); ++i) {
        const facelib::LookReport& look = report.looks[i];
        QStringList seen;
        for (const facelib::CandidateReport& c : look.candidates) {
            // The final arm takes any verdict not named before it, so a newly added verdict would
            // be printed as "drawn" until it gets its own arm.
            const char* verdict = c.verdict == Verdict::Kept         ? "kept"
                                  : c.verdict == Verdict::BelowScore ? "low"
                                  : c.verdict == Verdict::TooWide    ? "too wide"
                                                                     : "drawn";
            // A candidate comes out as, for example, "0.873 w42% f0.012 kept"; widthShare is a
            // fraction, so 0.42 is shown as 42.
            seen << QString("%1 w%2% f%3 %4")
                        .arg(c.score, 0, 'f', 3)
                        .arg(100 * c.widthShare, 0, 'f', 0)
                        .arg(c.flatShare, 0, 'f', 3)
                        .arg(verdict);
        }
        looks << QString("%1%2 (best %3)%4%5")
                     .arg(static_cast<int>(i) == report.decidingLook ? "*" : "")
                     .arg(look.name)
                     .arg(look.bestScore, 0, 'f', 2)
                     .arg(seen.isEmpty() ? "" : ": ")
                     .arg(seen.join(", "));
    }
    return looks.join(" | ");
}

// The face is in pixels of the scaled view. Multiply positions measured in the original picture by
// ratio before comparing them with it.
struct Detection {
    bool found = false;
    facelib::TFacePosition face{};
    double ratio = 1;  // of the view to the picture
    facelib::DetectionReport report;
};

// Detection as the program calls it: the picture first scaled to fit the
// 705 x 476 view.
Detection DetectInView(OpenCvFaceLibrary& library, const QString& path) {
    Detection out;
    ImageHandle image = 0, scaled = 0;
    EXPECT_EQ(library.LoadImageFromFile(&image, path), 0) << path.toStdString();
    int w = 0, h = 0;
    library.GetImageWidth(image, &w);
    library.GetImageHeight(image, &h);
    out.ratio = core::FitRatio(w, h, QSize(705, 476));
    library.CreateEmptyImage(&scaled);
    library.ResizeImage(image, out.ratio, scaled);
    library.FreeImage(image);
    library.SetFaceDetectionParameters(false, true, 384);
    library.SetFaceDetectionThreshold(5);
    // Any nonzero status counts as not found, so this flag does not tell an empty picture from a
    // failed detection.
    out.found = library.DetectFace(scaled, &out.face, &out.report) == 0;
    library.FreeImage(scaled);
    return out;
}

}  // namespace

// Detection on the real photos, as the program calls it: the picture first
// scaled to fit the 705 x 476 view.
class PhotoDetection : public ::testing::TestWithParam<bool> {};

TEST_P(PhotoDetection, FindsFacesWhereTheReferenceDoesAndNoneElsewhere) {
    const bool cascade = GetParam();
    std::vector<fixtures::Photo> photos = fixtures::Photos();
    if (photos.empty())
        GTEST_SKIP() << "no shared photos at " << fixtures::PhotosDir().toStdString();
    QTemporaryDir dir;
    facelib::OpenCvOptions options;
    // The path lies in a new, empty folder, so no model can be loaded from it and the library has
    // to fall back to the cascade. The ActiveDetector check below confirms which detector is
    // really under test.
    if (cascade) options.modelPath = dir.filePath("no-model.onnx");
    OpenCvFaceLibrary library(options);
    ASSERT_EQ(library.Initialize({}), 0);
    ASSERT_EQ(library.ActiveDetector(),
              cascade ? facelib::Detector::LbpCascade : facelib::Detector::BlazeFace);

    // The cascade stands in only for upright frontal faces; these it must find.
    const QStringList cascadeMustFind = {"grace_hopper_512x512.jpg", "grace_hopper_512x512.bmp",
                                         "fr_obama.jpg", "fr_obama_small.jpg"};
    for (const fixtures::Photo& photo : photos) {
        if (photo.face == "partial") continue;  // may or may not be found
        SCOPED_TRACE(photo.file.toStdString());
        const QString path = fixtures::PhotoAsJpegOrBmp(photo, dir.path());
        const Detection seen = DetectInView(library, path);
        const bool found = seen.found;
        const facelib::TFacePosition& face = seen.face;
        if (!cascade)
            std::printf("%-26s %s\n", qPrintable(photo.file), qPrintable(Describe(seen.report)));

        if (photo.face == "no") {
            EXPECT_FALSE(found);
            continue;
        }
        // The cascade may miss other photos without failing, but whatever it does report there is
        // still held to the position checks below. The other detector must find a face in each
        // photo that reaches this point.
        if (cascade && !cascadeMustFind.contains(photo.file)) {
            if (!found) continue;
        } else {
            // An ASSERT ends the whole test, so photos later in the list are not examined after a
            // miss here.
            ASSERT_TRUE(found);
        }
        if (photo.face == "multi") continue;  // either face will do
        // Photos that get this far must carry reference values, as they are dereferenced
        // unchecked. They are compared without applying the ratio, so they have to be in view
        // pixels. With a width of 100, the centre may be off by 10 on each axis and the width by
        // 20.
        const double refWidth = *photo.faceWidth;
        EXPECT_NEAR(face.CenterX, *photo.centerX, 0.10 * refWidth);
        EXPECT_NEAR(face.CenterY, *photo.centerY, 0.10 * refWidth);
        EXPECT_NEAR(face.FaceWidth, refWidth, 0.20 * refWidth);
    }
    EXPECT_EQ(library.LiveImageCount(), 0);
}

// The generator turns the flag into a readable suffix; suffixes must differ and contain only
// characters valid in a test name.
INSTANTIATE_TEST_SUITE_P(BothDetectors, PhotoDetection, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Cascade" : "BlazeFace"; });

TEST(FacedetectExamples, PortraitFoundAndLandscapeNot) {
    const QString dir = "/usr/share/doc/facedetect/examples/";
    const QString portrait = dir + "grace_hopper_512x512.jpg";
    const QString landscape = dir + "640px-IceBlockNearJoekullsarlon.jpg";
    if (!QFile::exists(portrait) || !QFile::exists(landscape))
        GTEST_SKIP() << "facedetect not installed";
    OpenCvFaceLibrary library;
    ASSERT_EQ(library.Initialize({}), 0);
    // Unlike the photo test, the pictures go to detection at their own size, without first being
    // scaled to the view.
    for (const auto& [path, wantFace] : {std::pair{portrait, true}, std::pair{landscape, false}}) {
        ImageHandle image = 0;
        ASSERT_EQ(library.LoadImageFromFile(&image, path), 0);
        library.SetFaceDetectionParameters(false, true, 384);
        library.SetFaceDetectionThreshold(5);
        facelib::TFacePosition face;
        EXPECT_EQ(library.DetectFace(image, &face) == 0, wantFace) << path.toStdString();
        library.FreeImage(image);
    }
}

TEST(FaceLibraryDetection, TiltedHeadIsStillFound) {
    std::vector<fixtures::Photo> photos = fixtures::Photos();
    if (photos.empty()) GTEST_SKIP() << "no shared photos";
    QImage upright = fixtures::ReadImage(fixtures::PhotosDir() + "/grace_hopper_512x512.jpg");
    ASSERT_FALSE(upright.isNull());
    QTemporaryDir dir;
    OpenCvFaceLibrary library;
    ASSERT_EQ(library.Initialize({}), 0);
    for (int degrees : {-30, 30}) {
        SCOPED_TRACE(degrees);
        // Positive degrees turn clockwise on screen, and the expected Angle uses the same sign.
        // The bounding box grows with the turn: 512 x 512 at 30 degrees becomes about 700 x 700,
        // with transparent corners.
        QImage turned = upright.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
        QImage canvas(turned.size(), QImage::Format_RGB888);
        canvas.fill(Qt::white);
        // JPEG has no alpha, so the corners are laid over white first. The temporary painter ends
        // with this statement, so the canvas is finished before it is encoded.
        QPainter(&canvas).drawImage(0, 0, turned);
        const QString path = dir.filePath(QString("tilt%1.jpg").arg(degrees));
        ASSERT_TRUE(fixtures::WriteFile(path, fixtures::MakeJpeg(canvas)));
        ImageHandle image = 0;
        ASSERT_EQ(library.LoadImageFromFile(&image, path), 0);
        library.SetFaceDetectionParameters(false, true, 384);
        library.SetFaceDetectionThreshold(5);
        facelib::TFacePosition face;
        EXPECT_EQ(library.DetectFace(image, &face), 0);
        EXPECT_NEAR(face.Angle, degrees, 10);
        library.FreeImage(image);
    }
}

// Small faces, group photos, hard real faces, drawings and animals, as the
// program calls detection. Prints what each look of the models saw.
TEST(FaceLibraryDetection, SmallGroupAndHardFacesFound_DrawingsAndAnimalsNot) {
    QTemporaryDir dir;
    std::vector<fixtures::DetectionCase> cases = fixtures::DetectionCases();
    // The generated files live in the temporary folder, which therefore has to outlast the loop
    // below. An empty file name marks a conversion that failed; it is reported and left out,
    // because further down an empty name means the picture is held in memory.
    for (fixtures::DetectionCase& c : fixtures::HardRealFaces(dir.path())) {
        EXPECT_FALSE(c.file.isEmpty()) << "convert did not make " << c.name.toStdString();
        if (!c.file.isEmpty()) cases.push_back(std::move(c));
    }
    if (cases.empty()) GTEST_SKIP() << "no shared photos and no openclipart-svg";
    OpenCvFaceLibrary library;
    ASSERT_EQ(library.Initialize({}), 0);
    ASSERT_EQ(library.ActiveDetector(), facelib::Detector::BlazeFace);

    for (const fixtures::DetectionCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString path = c.file;
        if (path.isEmpty()) {
            // The same name is overwritten for each in-memory picture, which works because a case
            // is fully processed before the next one is written.
            path = dir.filePath("case.jpg");
            ASSERT_TRUE(fixtures::WriteFile(
                path, fixtures::MakeJpeg(c.picture, fixtures::Jpeg::Baseline, 90)));
        }
        const Detection seen = DetectInView(library, path);
        QString outcome = seen.found ? "FRAMED" : "not found";
        double centreError = 0, widthError = 0;  // shares of the reference width
        if (seen.found && c.face) {
            // The reference is in original pixels and is scaled to the view. A width of 200 at
            // ratio 0.5 becomes 100; a centre off by 3 and 4 pixels is then 5 / 100 = 0.05, and a
            // found width of 110 gives +0.10. The width error keeps its sign so the printout shows
            // whether the frame is too large or too small.
            const double refWidth = c.face->width * seen.ratio;
            centreError = std::hypot(seen.face.CenterX - c.face->centerX * seen.ratio,
                                     seen.face.CenterY - c.face->centerY * seen.ratio) /
                          refWidth;
            widthError = (seen.face.FaceWidth - refWidth) / refWidth;
            outcome = QString("centre %1 %, width %2 %")
                          .arg(100 * centreError, 0, 'f', 1)
                          .arg(100 * widthError, 0, 'f', 1);
        }
        // Printed before the checks and for passing cases too, so the log shows how close each one
        // came.
        std::printf("%-50s %-28s %s\n", qPrintable(c.name + (c.face ? " (face)" : " (none)")),
                    qPrintable(outcome), qPrintable(Describe(seen.report)));
        // Works in both directions: a missed face and a frame drawn on a faceless picture both
        // fail.
        EXPECT_EQ(seen.found, c.face.has_value());
        if (seen.found && c.face) {
            EXPECT_LT(centreError, 0.10);
            EXPECT_LT(std::abs(widthError), 0.20);
        }
    }
    EXPECT_EQ(library.LiveImageCount(), 0);
}

TEST(FaceLibraryDetection, OnePixelWidePictureIsSearchedInLittleMemory) {
    // Searched at the internal width as it is, a 1 x 3000 picture would
    // become 384 x 1,152,000 (1.3 GB).
    QTemporaryDir dir;
    QImage strip(1, 3000, QImage::Format_RGB888);
    strip.fill(Qt::gray);
    const QString path = dir.filePath("strip.bmp");
    ASSERT_TRUE(strip.save(path));
    OpenCvFaceLibrary library;
    ASSERT_EQ(library.Initialize({}), 0);
    ImageHandle image = 0;
    ASSERT_EQ(library.LoadImageFromFile(&image, path), 0);
    library.SetFaceDetectionParameters(false, true, 384);
    library.SetFaceDetectionThreshold(5);
    // Taken after initializing and loading, so their memory is already counted and the difference
    // reflects the search itself.
    const long before = PeakRssMib();
    facelib::TFacePosition face;
    // Demands the specific no-face status, because an error such as a failed allocation would also
    // be nonzero and must not pass.
    EXPECT_EQ(library.DetectFace(image, &face), facelib::kNoFace);
    EXPECT_LT(PeakRssMib() - before, 64) << "peak grew, in MiB";
    library.FreeImage(image);
}
