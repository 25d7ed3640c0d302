// Saving a whole class: every row's file is worked out before anything is
// written, the same photo is never taken in twice, a stop says what it left.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>
#include <utime.h>
#endif

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "FakeWindow.h"
#include "Fixtures.h"
#include "Intake.h"
#include "RepeatedPictures.h"
#include "SaveClashes.h"
#include "ScriptedFaceLibrary.h"
#include "ThumbnailExport.h"

namespace {

const QString kClashHeading = "Küçük resimler kaydedilmedi; hiçbir dosya yazılmadı:";

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QStringList Listing(const QString& folder) {
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden,
                                  QDir::Name);
}

// Whether the folder's own file system finds a file made under one name by
// the other: what a save there must go by.
bool FolderFindsOneByTheOther(const QString& folder, const QString& made, const QString& asked) {
    const QString scratch = QDir(folder).filePath("yoklama");
    QDir().mkpath(scratch);
    fixtures::WriteFile(scratch + "/" + made, "x");
    const bool found = QFileInfo::exists(scratch + "/" + asked);
    QDir(scratch).removeRecursively();
    return found;
}

class ClassSave : public ::testing::Test {
public:  // the table of cases below builds its expectations with these
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_base = m_dir.path();
        m_previousDir = QDir::currentPath();
        QDir(m_dir.path()).mkpath("out");
        SaveInto(m_dir.filePath("out"));
        m_library.Initialize({});
    }
    void TearDown() override { QDir::setCurrent(m_previousDir); }

    void SaveInto(const QString& folder) {
        m_out = folder;
        QDir::setCurrent(folder);
    }
    QString Path(const QString& relative) const { return m_base + "/" + relative; }
    // Writes a flat-coloured photo with a face in the middle.
    QString Photo(const QString& relative, QColor colour = Qt::red) {
        const QString path = Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(400, 300, QImage::Format_RGB888);
        image.fill(colour);
        EXPECT_TRUE(fixtures::WriteFile(path, fixtures::MakeJpeg(image)));
        return path;
    }
    void TakeIn(const QString& path) {
        m_library.Face(200, 150, 100);
        core::AddPicture(m_pictures, path, 2);
    }
    void TakeInPhoto(const QString& relative, QColor colour = Qt::red) {
        TakeIn(Photo(relative, colour));
    }
    QString ClashBox(const QStringList& lines) const {
        return "Hata|" + kClashHeading + "\n" + lines.join('\n') +
               "\n\nSınıfları ayrı ayrı kaydedin (Temizle, sonra yalnızca bir klasörün "
               "resimlerini açıp kaydedin) ya da dosya adlarını değiştirip resimleri yeniden "
               "açın.";
    }
    QString Clash(const QString& first, const QString& second, const QString& target) const {
        return Native(Path(first)) + " ve " + Native(Path(second)) +
               " aynı dosyaya kaydedilecekti: " + Native(m_out + "/" + target);
    }

    QTemporaryDir m_dir;
    QString m_base;  // where the photos of the case at hand lie
    QString m_previousDir;
    QString m_out;
    ScriptedFaceLibrary m_library;
    FakeWindow m_window;
    core::PictureList m_pictures{m_library, m_window};
};

}  // namespace

// Each row: the photos taken in (from the test folder) and what the save must
// do. Every refused save writes nothing at all into the folder.
TEST_F(ClassSave, EveryClashIsFoundBeforeAnythingIsWritten) {
    struct Case {
        const char* label;
        QStringList photos;  // taken in, in order; "out/…" lies in the target folder
        std::function<QStringList(ClassSave&)> clashes;  // empty: everything is saved
        QStringList written;                             // the target folder afterwards
    };
    const bool turkishCaseIgnored =
        FolderFindsOneByTheOther(Path("out"), "Işıl Şahin.jpg", "ışıl şahin.jpg");
    const bool asciiCaseIgnored = FolderFindsOneByTheOther(Path("out"), "IMG_1.JPG", "img_1.jpg");
    const std::vector<Case> cases = {
        {"two folders, one pupil's name each: the later class's files are not touched",
         {"9-B/Ali Kaya.jpg", "9-B/Zeynep Er.jpg", "9-C/Ali Kaya.jpg", "9-C/İpek Ağaoğlu.jpg"},
         [](ClassSave& t) {
             return QStringList{t.Clash("9-B/Ali Kaya.jpg", "9-C/Ali Kaya.jpg", "(r)Ali Kaya.jpg")};
         },
         {}},
        {"one path in the list twice",
         {"s/ali.jpg", "s/veli.jpg", "s/ali.jpg"},
         [](ClassSave& t) { return QStringList{t.Clash("s/ali.jpg", "s/ali.jpg", "(r)ali.jpg")}; },
         {}},
        {"a target that is itself a photo of the list",
         {"C/ali.jpg", "out/(r)ali.jpg"},
         [](ClassSave& t) {
             return QStringList{Native(t.Path("C/ali.jpg")) + " küçük resmi, listedeki " +
                                Native(t.Path("out/(r)ali.jpg")) +
                                " resminin üzerine yazılacaktı."};
         },
         {"(r)ali.jpg"}},
        {"names that differ in letter case only, as far as this folder tells them apart",
         {"A/IMG_0001.JPG", "B/img_0001.jpg", "C/Işıl Şahin.jpg", "D/ışıl şahin.jpg"},
         [&](ClassSave& t) {
             QStringList lines;
             if (asciiCaseIgnored)
                 lines << t.Clash("A/IMG_0001.JPG", "B/img_0001.jpg", "(r)IMG_0001.JPG");
             if (turkishCaseIgnored)
                 lines << t.Clash("C/Işıl Şahin.jpg", "D/ışıl şahin.jpg", "(r)Işıl Şahin.jpg");
             return lines;
         },
         {}},
        {"three pupils on one name and a second clash, all in one box",
         {"a/x.jpg", "b/x.jpg", "c/y.jpg", "d/x.jpg", "e/y.jpg", "z.jpg"},
         [](ClassSave& t) {
             return QStringList{
                 Native(t.Path("a/x.jpg")) + ", " + Native(t.Path("b/x.jpg")) + " ve " +
                     Native(t.Path("d/x.jpg")) +
                     " aynı dosyaya kaydedilecekti: " + Native(t.m_out + "/(r)x.jpg"),
                 t.Clash("c/y.jpg", "e/y.jpg", "(r)y.jpg")};
         },
         {}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_base = m_dir.filePath(QString("durum%1").arg(++number));
        QDir().mkpath(Path("out"));
        SaveInto(Path("out"));
        m_pictures.Clear();
        m_window.DeleteAllRows();
        int colour = 0;
        QStringList photosInOut;
        for (const QString& photo : c.photos) {
            // Each path once on the disk; the same path again is the same photo.
            const QString path = QFileInfo::exists(Path(photo))
                                     ? Path(photo)
                                     : Photo(photo, QColor::fromHsv(colour++ * 40, 255, 255));
            if (photo.startsWith("out/")) photosInOut << photo.mid(4);
            TakeIn(path);
        }
        ASSERT_EQ(m_window.rows.size(), c.photos.size());
        QMap<QString, QByteArray> before;
        for (const QString& name : photosInOut)
            before[name] = fixtures::ReadFile(m_out + "/" + name);
        m_window.log.clear();
        m_window.messages.clear();

        const QStringList clashes = c.clashes(*this);
        const bool saved = core::SaveThumbnails(m_pictures);
        EXPECT_EQ(saved, clashes.isEmpty());
        if (clashes.isEmpty()) {
            EXPECT_TRUE(m_window.messages.isEmpty()) << m_window.messages.join('\n').toStdString();
            EXPECT_EQ(Listing(m_out).size(), c.photos.size());
        } else {
            EXPECT_EQ(m_window.messages, QStringList{ClashBox(clashes)});
            EXPECT_EQ(m_window.log, QStringList{kClashHeading} + clashes);
            EXPECT_EQ(Listing(m_out), c.written);
        }
        for (const QString& name : photosInOut)
            EXPECT_EQ(fixtures::ReadFile(m_out + "/" + name), before[name]) << name.toStdString();
    }
}

// Choosing the folder again to add a forgotten photo: the photos already in
// the list stay as the user left them, only the new one comes in.
TEST_F(ClassSave, SameFileChosenAgain_IsSkippedWithALogLine_AndItsRowKeepsItsFrame) {
    const QString ali = Photo("s/ali.jpg", Qt::red), veli = Photo("s/veli.jpg", Qt::blue);
    for (int i = 0; i < 3; ++i) m_library.Face(200, 150, 100);
    core::EnrollPictures(m_pictures,
                         core::WithoutPicturesInList({ali, veli}, m_pictures, m_window));
    ASSERT_EQ(m_window.rows, QStringList({"ali.jpg", "veli.jpg"}));
    m_pictures.MakeThumbnail(0, QRect(10, 10, 70, 80));  // the user's adjustment
    const QImage adjusted = *m_pictures.FaceRecords()[0].Thumbnail;
    const QString zeki = Photo("s/zeki.jpg", Qt::green);
    QStringList again = {ali, Path("s/../s/veli.jpg"), zeki, zeki};
#ifndef _WIN32
    ASSERT_TRUE(QFile::link(ali, Path("baglanti.jpg")));
    again << Path("baglanti.jpg");
#endif
    m_window.log.clear();

    const QStringList kept = core::WithoutPicturesInList(again, m_pictures, m_window);
    EXPECT_EQ(kept, QStringList{zeki});
    QStringList said = {"ali.jpg atlandı: bu dosya zaten listede.",
                        "veli.jpg atlandı: bu dosya zaten listede.",
                        "zeki.jpg atlandı: bu dosya bu seçimde iki kez var."};
#ifndef _WIN32
    said << "baglanti.jpg atlandı: bu dosya zaten listede.";
#endif
    EXPECT_EQ(m_window.log, said);
    core::EnrollPictures(m_pictures, kept);
    EXPECT_EQ(m_window.rows, QStringList({"ali.jpg", "veli.jpg", "zeki.jpg"}));
    EXPECT_EQ(*m_pictures.FaceRecords()[0].Thumbnail, adjusted);
    EXPECT_TRUE(core::SaveThumbnails(m_pictures));
    EXPECT_EQ(Listing(m_out), QStringList({"(r)ali.jpg", "(r)veli.jpg", "(r)zeki.jpg"}));
}

TEST_F(ClassSave, StaleTemporaries_OnlyOursGo_AndTheFolderIsListedOncePerSave) {
    const QByteArray jpegStart("\xFF\xD8\xFF\xE0 yarım", 10);
    const std::pair<const char*, QByteArray> files[] = {
        {".vesika-kayit-Ab3dE9.tmp", jpegStart},  // ours, cut off an hour ago: goes
        {".vesika-kayit-Cd4eF0.tmp", ""},         // ours, cut off right after it was made: goes
        {".vesika-kayit-Zz9yY8.tmp", jpegStart},  // ours, but a save may be writing it now
        {".vesika-kayit-Qq1wW2.tmp", "ayarlar"},  // our name, someone else's content
        {".vesika-backup", "yedek"},
        {".vesika-config", "ayarlar"},
        {".vesika-Ab3dE9", jpegStart},
    };
    for (const auto& [name, content] : files)
        ASSERT_TRUE(fixtures::WriteFile(m_out + "/" + name, content));
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const auto& [name, content] : files) {
        if (QByteArray(name) == ".vesika-kayit-Zz9yY8.tmp") continue;
        QFile file(m_out + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(hourAgo, QFileDevice::FileModificationTime));
    }
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) TakeInPhoto(name);

#ifndef _WIN32
    // Each listing of the folder reads it; inotify tells each read apart
    // from the next by the files made in between.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(m_out).constData(), IN_ACCESS | IN_CREATE),
              0);
#endif
    EXPECT_TRUE(core::SaveThumbnails(m_pictures));
#ifndef _WIN32
    // One listing reads the folder in a few steps; the reads between two
    // files made are one listing.
    int listings = 0;
    bool listing = false;
    alignas(inotify_event) char buffer[64 * 1024];
    const ssize_t n = read(watch, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & IN_CREATE) listing = false;
        if ((event->mask & IN_ACCESS) && (event->mask & IN_ISDIR) && event->len == 0 && !listing) {
            ++listings;
            listing = true;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    close(watch);
    EXPECT_EQ(listings, 1);
#endif
    EXPECT_EQ(Listing(m_out),
              QStringList({"(r)a.jpg", "(r)b.jpg", "(r)c.jpg", "(r)d.jpg", "(r)e.jpg",
                           ".vesika-Ab3dE9", ".vesika-backup", ".vesika-config",
                           ".vesika-kayit-Qq1wW2.tmp", ".vesika-kayit-Zz9yY8.tmp"}));
}

#ifndef _WIN32
namespace {

// An exFAT disk image on a loop device through the FUSE driver, as a USB
// stick is: a file system that ignores letter case. Needs root, loop devices
// and /dev/fuse; says why when it cannot be had.
class CaseBlindDisk {
public:
    explicit CaseBlindDisk(const QString& folder) : m_mount(folder + "/usb") {
        const QString image = folder + "/usb.img";
        QDir().mkpath(m_mount);
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(8 << 20)) {
            m_why = "cannot make the disk image";
            return;
        }
        file.close();
        if (!Run("mkfs.exfat", {image})) return;
        QProcess losetup;
        losetup.start("losetup", {"-f", "--show", image});
        if (!losetup.waitForFinished(30000) || losetup.exitCode() != 0) {
            m_why =
                "no loop device here (losetup: " + losetup.readAllStandardError().trimmed() + ")";
            return;
        }
        m_device = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
        m_mounted = Run("mount.exfat-fuse", {m_device, m_mount});
    }
    ~CaseBlindDisk() {
        if (m_mounted) umount2(QFile::encodeName(m_mount).constData(), MNT_DETACH);
        if (!m_device.isEmpty()) QProcess::execute("losetup", {"-d", m_device});
    }
    bool Mounted() const { return m_mounted; }
    QString Why() const { return m_why; }
    QString Folder() const { return m_mount; }

private:
    bool Run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            m_why = program +
                    " failed: " + QString::fromLocal8Bit(process.readAllStandardError()).trimmed() +
                    process.errorString();
            return false;
        }
        return true;
    }
    QString m_mount;
    QString m_device;
    QString m_why;
    bool m_mounted = false;
};

}  // namespace

TEST_F(ClassSave, CaseBlindDisk_TwoNamesOfOneFileStopTheSave_TurkishLettersAsTheDiskHasThem) {
    CaseBlindDisk disk(m_dir.path());
    if (!disk.Mounted()) GTEST_SKIP() << "no exFAT disk: " << disk.Why().toStdString();
    SaveInto(disk.Folder());
    TakeInPhoto("A/IMG_0001.JPG", Qt::red);
    TakeInPhoto("B/img_0001.jpg", Qt::blue);
    TakeInPhoto("C/Işıl Şahin.jpg", Qt::green);
    TakeInPhoto("D/ışıl şahin.jpg", Qt::yellow);
    QStringList clashes = {Clash("A/IMG_0001.JPG", "B/img_0001.jpg", "(r)IMG_0001.JPG")};
    if (FolderFindsOneByTheOther(disk.Folder(), "Işıl Şahin.jpg", "ışıl şahin.jpg"))
        clashes << Clash("C/Işıl Şahin.jpg", "D/ışıl şahin.jpg", "(r)Işıl Şahin.jpg");

    EXPECT_FALSE(core::SaveThumbnails(m_pictures));
    EXPECT_EQ(m_window.messages, QStringList{ClashBox(clashes)});
    EXPECT_EQ(Listing(disk.Folder()), QStringList());

    // A file saved earlier under one spelling is the same file under the other.
    ASSERT_TRUE(fixtures::WriteFile(disk.Folder() + "/(r)img_0001.jpg", "eski"));
    EXPECT_TRUE(core::SameFileInFolder(disk.Folder(), "(r)IMG_0001.JPG", "(r)img_0001.jpg"));
    EXPECT_FALSE(core::SameFileInFolder(disk.Folder(), "(r)IMG_0001.JPG", "(r)img_0002.jpg"));
    QDir::setCurrent(m_dir.path());
}
#endif
