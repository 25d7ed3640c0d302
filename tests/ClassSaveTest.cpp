// Saving a whole class: every row's file is worked out before anything is
// written, the same photo is never taken in twice, a stop says what it left.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/fsuid.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#endif

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "FakeWindow.h"
#include "FileIdentity.h"
#include "Fixtures.h"
#include "Intake.h"
#include "JpegEncoder.h"
#include "RepeatedPictures.h"
#include "ReplaceFile.h"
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

// A disk as a school's USB stick is on a machine without the kernel's driver:
// an image through a FUSE driver. exFAT ignores letter case; FAT through
// fusefat has no file modes (ENOSYS); a bindfs view of a folder refuses mode
// changes (EPERM), as the kernel's FAT driver does under a file mask. Needs
// root and /dev/fuse (exFAT a loop device too); says why when it cannot be had.
class FuseDisk {
public:
    enum Kind { ExFat, Fat, ModeDenyingView };
    FuseDisk(const QString& folder, Kind kind) : m_mount(folder + "/usb") {
        QDir().mkpath(m_mount);
        if (kind == ModeDenyingView) {
            const QString plain = folder + "/duz";
            QDir().mkpath(plain);
            m_mounted = Run("bindfs", {"--chmod-deny", plain, m_mount});
            return;
        }
        const QString image = folder + "/usb.img";
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(8 << 20)) {
            m_why = "cannot make the disk image";
            return;
        }
        file.close();
        if (kind == Fat) {
            m_mounted = Run("mkfs.vfat", {image}) && Run("fusefat", {"-o", "rw+", image, m_mount});
            return;
        }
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
    ~FuseDisk() {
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
    FuseDisk disk(m_dir.path(), FuseDisk::ExFat);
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

// Where the disk may have one folder under two spellings, the disk is asked:
// a photo under the save folder's other spelling is still a photo of the list,
// and one photo opened through both spellings is taken in once.
TEST_F(ClassSave, CaseBlindDisk_SaveFolderSpelledInAnotherCase_IsStillTheSourcesFolder) {
    FuseDisk disk(m_dir.path(), FuseDisk::ExFat);
    if (!disk.Mounted()) GTEST_SKIP() << "no exFAT disk: " << disk.Why().toStdString();
    TakeInPhoto("A/veli.jpg", Qt::red);
    m_base = disk.Folder();
    const QString photo = Photo("Sinif5/(r)veli.jpg", Qt::blue);
    TakeIn(photo);
    const QByteArray before = fixtures::ReadFile(photo);
    SaveInto(disk.Folder() + "/sinif5");

    EXPECT_FALSE(core::SaveThumbnails(m_pictures));
    EXPECT_EQ(
        m_window.messages,
        QStringList{ClashBox({Native(m_dir.filePath("A/veli.jpg")) + " küçük resmi, listedeki " +
                              Native(photo) + " resminin üzerine yazılacaktı."})});
    EXPECT_EQ(fixtures::ReadFile(photo), before);
    EXPECT_EQ(Listing(disk.Folder() + "/Sinif5"), QStringList{"(r)veli.jpg"});

    m_window.log.clear();
    const QString otherSpelling = disk.Folder() + "/sinif5/(r)veli.jpg";
    EXPECT_EQ(core::WithoutPicturesInList({otherSpelling}, m_pictures, m_window), QStringList());
    EXPECT_EQ(m_window.log, QStringList{"(r)veli.jpg atlandı: bu dosya zaten listede."});
    // Folders that only look alike stay apart.
    QDir().mkpath(m_dir.filePath("b/Sinif5"));
    QDir().mkpath(m_dir.filePath("b/sinif5"));
    EXPECT_FALSE(core::SameFolder(m_dir.filePath("b/Sinif5"), m_dir.filePath("b/sinif5")));
    QDir::setCurrent(m_dir.path());
}

// A file with a second name is never written in place: the other name is a
// pupil's photo too. The user nobody saves into a folder where it may not
// make files, and into a shared one where the old files are root's; a plain
// old thumbnail there is still written in place.
TEST_F(ClassSave, FileWithAnotherName_IsNeverWrittenInPlace_TheSaveSaysWhatItWroteAndWhatNot) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to save as the user nobody";
    const QString refused =
        "Bu dosyanın başka adları da var (sabit bağlantı); o adlardaki resim bozulmasın diye "
        "üzerine yazılmadı";
    const std::pair<const char*, mode_t> folders[] = {{"yalnızca okunabilir", 0555},
                                                      {"ortak", 0777}};
    int number = 0;
    for (const auto& [label, mode] : folders) {
        SCOPED_TRACE(label);
        m_base = m_dir.filePath(QString("baglanti%1").arg(++number));
        const QString veli = Photo("out/veli.jpg", Qt::blue);
        const QByteArray veliBefore = fixtures::ReadFile(veli);
        ASSERT_EQ(link(QFile::encodeName(veli).constData(),
                       QFile::encodeName(Path("out/(r)ali.jpg")).constData()),
                  0);
        ASSERT_TRUE(fixtures::WriteFile(Path("out/(r)zeki.jpg"), "eski"));
        for (const char* name : {"out/veli.jpg", "out/(r)zeki.jpg"})
            ASSERT_EQ(chmod(QFile::encodeName(Path(name)).constData(), 0666), 0);
        ASSERT_EQ(chmod(QFile::encodeName(Path("out")).constData(), mode), 0);
        SaveInto(Path("out"));
        m_pictures.Clear();
        m_window.DeleteAllRows();
        TakeInPhoto("s/zeki.jpg", Qt::green);
        TakeInPhoto("s/ali.jpg", Qt::red);
        m_window.log.clear();

        setfsuid(65534);
        const bool saved = core::SaveThumbnails(m_pictures);
        setfsuid(0);
        chmod(QFile::encodeName(Path("out")).constData(), 0755);
        EXPECT_FALSE(saved);
        const QString what = Native(Path("out/(r)ali.jpg")) + " dosyası kaydedilemedi: " + refused +
                             ".",
                      left = "Kaydedilen küçük resim: 1, kaydedilmeyen: 1.";
        EXPECT_EQ(m_window.messages, QStringList{"Hata|" + what + "\n" + left});
        EXPECT_EQ(m_window.log, QStringList({"(r)zeki.jpg Kaydedildi...", what, left}));
        EXPECT_EQ(fixtures::ReadFile(veli), veliBefore);
        EXPECT_TRUE(fixtures::ReadFile(Path("out/(r)zeki.jpg")).startsWith("\xFF\xD8"));
        EXPECT_EQ(Listing(Path("out")), QStringList({"(r)ali.jpg", "(r)zeki.jpg", "veli.jpg"}));
        m_window.messages.clear();
    }
}

// Where only a write in place is left, a photo of the list is refused by
// its identity, whatever name leads to it.
TEST_F(ClassSave, WriteInPlace_RefusesAPhotoOfTheList_AndWritesAnyOtherFile) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to save as the user nobody";
    const QString photo = Photo("out/(r)ali.jpg"), other = Photo("out/(r)veli.jpg");
    const QByteArray before = fixtures::ReadFile(photo);
    for (const QString& file : {photo, other})
        ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0666), 0);
    ASSERT_EQ(chmod(QFile::encodeName(Path("out")).constData(), 0555), 0);
    const QHash<QString, QString> photos = {
        {core::FileIdentity(photo), Path("s/../out/(r)ali.jpg")}};

    setfsuid(65534);
    // Named from the folder itself, as the save does: nobody may not pass the test's own folder.
    const QString toPhoto = core::ReplaceFile("(r)ali.jpg", "yeni", photos);
    const QString toOther = core::ReplaceFile("(r)veli.jpg", "yeni", photos);
    setfsuid(0);
    chmod(QFile::encodeName(Path("out")).constData(), 0755);
    EXPECT_EQ(toPhoto, "Bu dosya, listedeki " + Native(Path("s/../out/(r)ali.jpg")) +
                           " resminin kendisi; üzerine yazılmadı");
    EXPECT_EQ(fixtures::ReadFile(photo), before);
    EXPECT_EQ(toOther, QString());
    EXPECT_EQ(fixtures::ReadFile(other), "yeni");
}

// Disks that keep no Unix modes: every thumbnail is written, new and over an
// old one, and keeps the mode the disk gives it.
TEST_F(ClassSave, DiskWithoutFileModes_SavesEveryThumbnail) {
    const std::pair<const char*, FuseDisk::Kind> disks[] = {
        {"FAT through fusefat: modes not supported", FuseDisk::Fat},
        {"a view that refuses mode changes", FuseDisk::ModeDenyingView}};
    int mounted = 0;
    QStringList why;
    int number = 0;
    for (const auto& [label, kind] : disks) {
        SCOPED_TRACE(label);
        const QString place = m_dir.filePath(QString("disk%1").arg(++number));
        QDir().mkpath(place);
        FuseDisk disk(place, kind);
        if (!disk.Mounted()) {
            why << QString(label) + ": " + disk.Why();
            continue;
        }
        ++mounted;
        SaveInto(disk.Folder());
        m_pictures.Clear();
        m_window.DeleteAllRows();
        TakeInPhoto("a.jpg", Qt::red);
        TakeInPhoto("b.jpg", Qt::blue);
        for (int round = 0; round < 2; ++round) {
            m_window.log.clear();
            EXPECT_TRUE(core::SaveThumbnails(m_pictures)) << round;
            EXPECT_EQ(m_window.messages, QStringList()) << round;
            EXPECT_EQ(m_window.log,
                      QStringList({"(r)a.jpg Kaydedildi...", "(r)b.jpg Kaydedildi..."}));
            EXPECT_EQ(Listing(disk.Folder()), QStringList({"(r)a.jpg", "(r)b.jpg"}));
            if (round == 0) m_pictures.MakeThumbnail(0, QRect(0, 0, 70, 80));
        }
        EXPECT_EQ(fixtures::ReadFile(disk.Folder() + "/(r)a.jpg"),
                  core::EncodeJpeg(*m_pictures.FaceRecords()[0].Thumbnail));
        m_window.messages.clear();
        QDir::setCurrent(m_dir.path());
    }
    if (mounted < 2) GTEST_SKIP() << why.join("; ").toStdString();
}
#endif
