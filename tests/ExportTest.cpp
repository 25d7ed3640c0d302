#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>

#include "FakeWindow.h"
#include "Fixtures.h"
#include "Intake.h"
#include "JpegEncoder.h"
#include "ReplaceFile.h"
#include "ScriptedFaceLibrary.h"
#include "ThumbnailExport.h"

namespace {

// The IJG quantisation tables in natural order and the zigzag order DQT uses.
constexpr int kLuminance[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
constexpr int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                  24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

QByteArray ScaledForQuality90(const int (&table)[64]) {
    QByteArray out;
    for (int k = 0; k < 64; ++k)
        out.append(char(std::clamp((table[kZigzag[k]] * 20 + 50) / 100, 1, 255)));
    return out;
}

#ifndef _WIN32
// A small tmpfs of its own, for a full or read-only disk. Needs the right to
// mount (root here); tests skip without it.
class MountedFolder {
public:
    MountedFolder(const QString& path, const char* options) : m_path(path) {
        QDir().mkpath(path);
        m_mounted = mount("tmpfs", path.toLocal8Bit().constData(), "tmpfs", 0, options) == 0;
    }
    ~MountedFolder() {
        if (m_mounted) umount2(m_path.toLocal8Bit().constData(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }
    bool MakeReadOnly() {
        return mount("tmpfs", m_path.toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                     nullptr) == 0;
    }

private:
    QString m_path;
    bool m_mounted = false;
};
#endif

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_previousDir = QDir::currentPath();
        QDir(m_dir.path()).mkpath("out");
        QDir::setCurrent(m_dir.filePath("out"));
        m_library.Initialize({});
    }
    void TearDown() override { QDir::setCurrent(m_previousDir); }

    // Takes in a flat-coloured picture with a face in the middle; a noisy one
    // when colour is invalid, whose thumbnail makes a JPEG of many kilobytes.
    void TakeIn(const QString& relativePath, QColor colour = Qt::red) {
        const QString path = m_dir.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(400, 300, QImage::Format_RGB888);
        image.fill(colour.isValid() ? colour : QColor(Qt::black));
        QRandomGenerator noise(13);
        for (int y = 0; y < 300 && !colour.isValid(); ++y)
            for (int x = 0; x < 400; ++x) image.setPixel(x, y, noise.generate() | 0xFF000000u);
        ASSERT_TRUE(fixtures::WriteFile(path, fixtures::MakeJpeg(image)));
        m_library.Face(200, 150, 100);
        core::AddPicture(m_pictures, path, 2);
    }
    QString Out(const QString& name) { return m_dir.filePath("out/" + name); }
    // Everything in a folder, hidden files too, so a temporary file left behind shows.
    static QStringList Listing(const QString& folder) {
        return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden,
                                      QDir::Name);
    }
    QStringList OutFolder() { return Listing(m_dir.filePath("out")); }
    // The box for a file that could not be written: its full path, the reason
    // and how many thumbnails were written and how many not.
    static QString Failure(const QString& folder, const QString& file, const QString& reason,
                           int written = 0, int left = 1) {
        return "Hata|" + QDir::toNativeSeparators(folder + "/" + file) +
               " dosyası kaydedilemedi: " + reason + ".\n" +
               QString("Kaydedilen küçük resim: %1, kaydedilmeyen: %2.").arg(written).arg(left);
    }
    QImage Decode(const QString& path) {
        facelib::ImageHandle h = 0;
        QImage image;
        if (m_library.LoadImageFromFile(&h, path) == 0) {
            m_library.SaveImageToBitmap(h, &image);
            m_library.FreeImage(h);
        }
        return image;
    }

    QTemporaryDir m_dir;
    QString m_previousDir;
    ScriptedFaceLibrary m_library;
    FakeWindow m_window;
    core::PictureList m_pictures{m_library, m_window};
};

}  // namespace

TEST(EncodeJpeg, WritesExactlyTheBaselineJfifLayout) {
    QImage thumb = fixtures::Quadrants(105, 120);
    const QByteArray jpeg = core::EncodeJpeg(thumb);
    std::vector<fixtures::Segment> segments = fixtures::JpegSegments(jpeg);
    std::vector<int> markers;
    for (const auto& s : segments) markers.push_back(s.marker);
    EXPECT_EQ(markers,
              (std::vector<int>{0xD8, 0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA, 0xD9}));
    ASSERT_EQ(segments.size(), 11u);

    EXPECT_EQ(segments[1].payload, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    EXPECT_EQ(segments[2].payload, QByteArray(1, '\0') + ScaledForQuality90(kLuminance));
    EXPECT_EQ(segments[3].payload, QByteArray(1, '\1') + ScaledForQuality90(kChrominance));
    // 8-bit, 120 rows, 105 columns, Y 2x2 on table 0, Cb and Cr 1x1 on table 1.
    EXPECT_EQ(segments[4].payload,
              QByteArray("\x08\x00\x78\x00\x69\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 15));

    // Standard tables: DC with 12 symbols, AC with 162, and the luminance DC code lengths.
    std::vector<int> symbols;
    for (int i = 5; i <= 8; ++i) {
        int count = 0;
        for (int k = 1; k <= 16; ++k) count += static_cast<unsigned char>(segments[i].payload[k]);
        symbols.push_back(count);
    }
    EXPECT_EQ(symbols, (std::vector<int>{12, 162, 12, 162}));
    EXPECT_EQ(
        segments[5].payload.mid(0, 17),
        QByteArray("\x00\x00\x01\x05\x01\x01\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00", 17));
    // One scan of all three components: sequential, no restart interval (no DRI above).
    EXPECT_EQ(static_cast<unsigned char>(segments[9].payload[0]), 3);
    EXPECT_EQ(segments[9].payload.right(3), QByteArray("\x00\x3F\x00", 3));
}

// The face library's pictures are BGR and are encoded as they are: the same
// bytes as the same picture in RGB, no channel swapped.
TEST(EncodeJpeg, ABgrPictureEncodesAsTheSamePictureInRgb) {
    const QImage rgb = fixtures::Quadrants(105, 120).convertToFormat(QImage::Format_RGB888);
    const QImage bgr = rgb.convertToFormat(QImage::Format_BGR888);
    for (const core::JpegQuality quality : {core::JpegQuality{}, core::JpegQuality{95, true}}) {
        const QByteArray fromRgb = core::EncodeJpeg(rgb, quality);
        ASSERT_FALSE(fromRgb.isEmpty());
        EXPECT_EQ(core::EncodeJpeg(bgr, quality), fromRgb) << quality.quality;
    }
}

namespace {

// realloc that works a given number of times, then fails as on a full machine.
int g_growthsLeft = 0;
int g_growthCalls = 0;
void* GrowOrFail(void* buffer, size_t size) {
    ++g_growthCalls;
    return g_growthsLeft-- > 0 ? std::realloc(buffer, size) : nullptr;
}

QImage Noise(int width, int height) {
    QImage noise(width, height, QImage::Format_RGB888);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        random.fillRange(reinterpret_cast<quint32*>(noise.scanLine(y)), noise.bytesPerLine() / 4);
    return noise;
}

}  // namespace

// Noise at quality 95 outgrows the first buffer several times. Memory that
// runs out at each growth gives an empty result and frees exactly what was
// taken (the sanitized build sees a double free or a leak); enough memory
// gives the picture.
TEST(EncodeJpeg, AnOutputBufferThatCannotGrowIsAFailure_NothingFreedTwice) {
    const QImage noise = Noise(320, 240);
    const core::JpegQuality kept{95, true};
    g_growthsLeft = 1000;
    g_growthCalls = 0;
    const QByteArray whole = core::EncodeJpeg(noise, kept, GrowOrFail);
    ASSERT_FALSE(whole.isEmpty());
    const int growths = g_growthCalls;
    ASSERT_GE(growths, 3);
    QImage decoded(noise.size(), QImage::Format_RGB888);
    ASSERT_TRUE(core::DecodeJpeg(whole, &decoded));
    EXPECT_LT(fixtures::MeanDifference(decoded, noise), 8.0);
    for (int succeeding = 0; succeeding < growths; ++succeeding) {
        g_growthsLeft = succeeding;
        EXPECT_TRUE(core::EncodeJpeg(noise, kept, GrowOrFail).isEmpty()) << succeeding;
    }
}

TEST_F(ExportTest, WritesEveryThumbnailAsRPlusTheFileNameHere) {
    TakeIn("a.jpg", Qt::red);
    TakeIn("sınıf/foto.bmp", Qt::blue);
    TakeIn("x.jpeg", Qt::green);
    TakeIn("öğrenci Şükrü Çelik.jpg", Qt::yellow);
    ASSERT_EQ(m_window.rows.size(), 4);
    m_window.log.clear();

    EXPECT_TRUE(core::SaveThumbnails(m_pictures));
    EXPECT_EQ(m_window.log,
              QStringList({"(r)a.jpg Kaydedildi...", "(r)foto.bmp Kaydedildi...",
                           "(r)x.jpeg Kaydedildi...", "(r)öğrenci Şükrü Çelik.jpg Kaydedildi..."}));
    EXPECT_TRUE(m_window.messages.isEmpty());
    EXPECT_EQ(OutFolder(),
              QStringList({"(r)a.jpg", "(r)foto.bmp", "(r)x.jpeg", "(r)öğrenci Şükrü Çelik.jpg"}));
#ifndef _WIN32
    // New files get the permissions any new file gets here.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat made {};
    ASSERT_EQ(stat(QFile::encodeName(Out("(r)a.jpg")).constData(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0666 & ~mask);
#endif
    const std::pair<QString, QColor> written[] = {{"(r)a.jpg", Qt::red},
                                                  {"(r)foto.bmp", Qt::blue},
                                                  {"(r)x.jpeg", Qt::green},
                                                  {"(r)öğrenci Şükrü Çelik.jpg", Qt::yellow}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(written[i].first.toStdString());
        // JPEG content whatever the extension, matching the thumbnail within JPEG tolerance.
        EXPECT_TRUE(fixtures::ReadFile(Out(written[i].first)).startsWith("\xFF\xD8\xFF"));
        const QImage decoded = Decode(Out(written[i].first));
        const QImage& thumb = *m_pictures.FaceRecords()[i].Thumbnail;
        ASSERT_EQ(decoded.size(), QSize(105, 120));
        long long diff = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 105; ++x) {
                const QColor a = decoded.pixelColor(x, y), b = thumb.pixelColor(x, y);
                diff += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                        std::abs(a.blue() - b.blue());
            }
        EXPECT_LT(diff / (105.0 * 120 * 3), 3.0);
    }
}

TEST_F(ExportTest, FolderUnderTheOutputName_StopsThereWithTheFullPathAndReason) {
    TakeIn("a.jpg");
    TakeIn("b.jpg");
    TakeIn("c.jpg");
    ASSERT_TRUE(QDir().mkpath(Out("(r)b.jpg")));
    m_window.log.clear();

    EXPECT_FALSE(core::SaveThumbnails(m_pictures));
    // The box and the log say the save stopped with two thumbnails unwritten.
    const QString box = Failure(m_dir.filePath("out"), "(r)b.jpg", "Bu adda bir klasör var", 1, 2);
    EXPECT_EQ(m_window.messages, QStringList{box});
    EXPECT_EQ(m_window.log, QStringList{"(r)a.jpg Kaydedildi..."} + box.mid(5).split('\n'));
    // Written files stay, nothing half-written is left, the entries are untouched.
    EXPECT_EQ(OutFolder(), QStringList({"(r)a.jpg", "(r)b.jpg"}));
    EXPECT_TRUE(QFileInfo(Out("(r)b.jpg")).isDir());
    EXPECT_EQ(m_pictures.FaceRecords().size(), 3u);
    EXPECT_EQ(m_window.rows.size(), 3);
}

TEST_F(ExportTest, WriteCutShortByAFileSizeLimit_NamesTheLimitAndKeepsThePreviousGoodFile) {
    TakeIn("a.jpg", Qt::red);
    ASSERT_TRUE(core::SaveThumbnails(m_pictures));
    const QByteArray good = fixtures::ReadFile(Out("(r)a.jpg"));
    ASSERT_FALSE(good.isEmpty());
    m_library.Face(100, 100, 150);  // a different crop, so the new file would differ
    m_pictures.MakeThumbnail(0, QRect(0, 0, 50, 50));

#ifdef _WIN32
    GTEST_SKIP() << "Windows has no per-process file size limit (RLIMIT_FSIZE)";
#else
    // The first 100 bytes are written, the next write fails with EFBIG
    // instead of killing the process.
    struct rlimit before {};
    getrlimit(RLIMIT_FSIZE, &before);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = core::SaveThumbnails(m_pictures);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(m_window.messages, QStringList{Failure(m_dir.filePath("out"), "(r)a.jpg",
                                                     "Dosya, izin verilen boyutu aşıyor")});
    EXPECT_EQ(fixtures::ReadFile(Out("(r)a.jpg")), good);
    EXPECT_EQ(OutFolder(), QStringList{"(r)a.jpg"});
#endif
}

TEST_F(ExportTest, FolderGone_SaysSoWithTheFolderItWas) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows does not let the current folder be removed";
#endif
    TakeIn("a.jpg");
    ASSERT_TRUE(QDir(m_dir.filePath("out")).removeRecursively());
    EXPECT_FALSE(core::SaveThumbnails(m_pictures));
    EXPECT_EQ(m_window.messages,
              QStringList{Failure(m_dir.filePath("out"), "(r)a.jpg", "Klasör artık yok")});
    EXPECT_FALSE(m_window.log.contains("(r)a.jpg Kaydedildi..."));
}

TEST_F(ExportTest, NoWritePermission_SaysSoAndWritesNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "needs POSIX folder permissions and setfsuid; Windows uses ACLs";
#else
    TakeIn("a.jpg");
    ASSERT_TRUE(QFile::setPermissions(m_dir.filePath("out"), QFile::ReadOwner | QFile::ExeOwner |
                                                                 QFile::ReadOther |
                                                                 QFile::ExeOther));
    // Root passes every permission check; as another user for the files it does not.
    const bool root = geteuid() == 0;
    if (root) setfsuid(65534);
    const bool saved = core::SaveThumbnails(m_pictures);
    if (root) setfsuid(0);
    QFile::setPermissions(m_dir.filePath("out"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(saved);
    EXPECT_EQ(m_window.messages, QStringList{Failure(m_dir.filePath("out"), "(r)a.jpg",
                                                     "Bu klasöre yazma izniniz yok")});
    EXPECT_TRUE(OutFolder().isEmpty());
#endif
}

TEST_F(ExportTest, NameTooLongForTheFolder_SaysSoAndLeavesNothing) {
    const QString source = QString(249, QChar('x')) + ".jpg";  // 253 characters: it fits
    TakeIn(source);
    EXPECT_FALSE(core::SaveThumbnails(m_pictures));  // "(r)" makes it 256: it does not
    EXPECT_EQ(m_window.messages,
              QStringList{Failure(m_dir.filePath("out"), "(r)" + source, "Dosya adı çok uzun")});
    EXPECT_TRUE(OutFolder().isEmpty());
}

TEST_F(ExportTest, DiskFillsDuringTheWrite_SaysSoAndKeepsThePreviousGoodFile) {
#ifdef _WIN32
    GTEST_SKIP() << "needs mount for a small tmpfs";
#else
    MountedFolder disk(m_dir.filePath("disk"), "size=128k");
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const QString folder = m_dir.filePath("disk");
    QDir::setCurrent(folder);
    TakeIn("a.jpg", QColor());
    ASSERT_TRUE(core::SaveThumbnails(m_pictures));
    const QByteArray good = fixtures::ReadFile("(r)a.jpg");

    // Fill the disk, then free one page: the next file's first write is cut
    // short there and the write after it fails.
    QFile filler("dolgu");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(1024, 'x');
    while (filler.write(block) == block.size()) {
    }
    ASSERT_TRUE(filler.resize(filler.size() - 4096));
    filler.close();
    m_library.Face(150, 150, 120);
    m_pictures.MakeThumbnail(0, QRect(10, 10, 120, 140));
    ASSERT_GT(core::EncodeJpeg(*m_pictures.FaceRecords()[0].Thumbnail).size(), 2 * 4096);
    m_window.log.clear();

    EXPECT_FALSE(core::SaveThumbnails(m_pictures));
    EXPECT_EQ(m_window.messages, QStringList{Failure(folder, "(r)a.jpg", "Diskte yer kalmadı")});
    EXPECT_FALSE(m_window.log.contains("(r)a.jpg Kaydedildi..."));
    EXPECT_EQ(fixtures::ReadFile("(r)a.jpg"), good);
    EXPECT_EQ(Listing("."), QStringList({"(r)a.jpg", "dolgu"}));  // no temporary file behind
    QDir::setCurrent(m_dir.path());
#endif
}

TEST_F(ExportTest, ReadOnlyDisk_SaysSoAndKeepsThePreviousGoodFile) {
#ifdef _WIN32
    GTEST_SKIP() << "needs mount for a read-only tmpfs";
#else
    MountedFolder disk(m_dir.filePath("ro"), "size=1m");
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const QString folder = m_dir.filePath("ro");
    QDir::setCurrent(folder);
    TakeIn("a.jpg", Qt::red);
    ASSERT_TRUE(core::SaveThumbnails(m_pictures));
    const QByteArray good = fixtures::ReadFile("(r)a.jpg");
    ASSERT_TRUE(disk.MakeReadOnly());
    m_pictures.MakeThumbnail(0, QRect(0, 0, 60, 60));

    EXPECT_FALSE(core::SaveThumbnails(m_pictures));
    EXPECT_EQ(
        m_window.messages,
        QStringList{Failure(folder, "(r)a.jpg", "Disk yalnızca okunabilir, üzerine yazılamıyor")});
    EXPECT_EQ(fixtures::ReadFile("(r)a.jpg"), good);
    EXPECT_EQ(Listing("."), QStringList{"(r)a.jpg"});
    QDir::setCurrent(m_dir.path());
#endif
}
