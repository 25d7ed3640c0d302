// The operating system's side of saving and reading: each system's file
// (ReplaceFile_*.cpp, SystemFiles_*.cpp) is held to the same promises, and the
// Windows one to the ways Windows differs (files held open by viewers, the
// read-only attribute, device names).
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
// windows.h names its own ReplaceFile API a macro; ours keeps its name.
#undef ReplaceFile
#endif

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Fixtures.h"
#include "Geometry.h"
#include "ReplaceFile.h"
#include "SystemFiles.h"

namespace {

// Each test gets a folder of its own whose name holds a space and Turkish letters in both cases,
// so every path built with Path carries letters outside ASCII even when the file's name is plain.
class SystemFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath("sınıf ÇĞİÖŞÜ çğıöşü");
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }
    QString Path(const QString& name) const { return m_folder + "/" + name; }
    // Hidden entries count because the temporary names start with a dot, which hides them on
    // POSIX; without that flag a leftover would go unseen. Sorting by name lets a test compare the
    // whole list at once.
    QStringList Listing() const {
        return QDir(m_folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden,
                                        QDir::Name);
    }

    QTemporaryDir m_dir;
    QString m_folder;
};

#ifdef _WIN32
// A picture viewer's hold on a file: reading, others may read and write, but
// nobody may delete or rename it.
class ViewerHold {
public:
    explicit ViewerHold(const QString& path) {
        // FILE_SHARE_DELETE is absent from the sharing flags, and that is what makes Windows
        // refuse a delete or rename while the handle is open. A failed open leaves
        // INVALID_HANDLE_VALUE, so a test checks Held before it relies on the hold.
        m_handle = ::CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(),
                                 GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~ViewerHold() { Release(); }
    bool Held() const { return m_handle != INVALID_HANDLE_VALUE; }
    // Resetting the handle lets this run twice: a test may release early, and the destructor then
    // finds nothing to close.
    void Release() {
        if (Held()) ::CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

bool SetReadOnly(const QString& path, bool readOnly) {
    // The call replaces the whole set of attributes, so passing false clears the others along with
    // the read-only one.
    return ::SetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str(),
                                readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}
#endif

}  // namespace

// An empty string from ReplaceFile means success, and other text is the reason for failure. The
// first call creates the file and the second replaces it.
TEST_F(SystemFiles, ReplaceFile_TurkishLettersInFolderAndName_WritesAndReplacesLeavingNoTemp) {
    const QString target = Path("(r)öğrenci Şükrü Çelik İĞDIR.jpg");
    EXPECT_EQ(core::ReplaceFile(target, "ilk"), QString());
    EXPECT_EQ(fixtures::ReadFile(target), QByteArray("ilk"));
    EXPECT_EQ(core::ReplaceFile(target, "ikinci"), QString());
    EXPECT_EQ(fixtures::ReadFile(target), QByteArray("ikinci"));
    EXPECT_EQ(Listing(), QStringList{"(r)öğrenci Şükrü Çelik İĞDIR.jpg"});
}

TEST_F(SystemFiles, CurrentFolder_KeepsTurkishLetters) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_folder));
    const QString current = core::CurrentFolder();
    // The current folder belongs to the whole process, so it goes back before the check. Both
    // sides are then resolved, and a name with damaged letters would resolve to an empty path and
    // fail the comparison.
    QDir::setCurrent(before);
    EXPECT_EQ(QFileInfo(current).canonicalFilePath(), QFileInfo(m_folder).canonicalFilePath());
}

TEST_F(SystemFiles, RegularFile_ReadsTurkishNamesAndRefusesFoldersAndDevices) {
    const QString photo = Path("öğrenci ŞÜKRÜ.jpg");
    const QByteArray content("\xFF\xD8\xFF içerik");
    ASSERT_TRUE(fixtures::WriteFile(photo, content));
    facelib::RegularFile file;
    ASSERT_TRUE(file.Open(photo));
    EXPECT_EQ(file.Size(), content.size());
    // A read past the end gives what there is; the next gives nothing.
    QByteArray read(100, '\0');
    EXPECT_EQ(file.Read(read.data(), 3), 3);
    // The content is 11 bytes in UTF-8: three, a space, and seven for the word, whose ç takes two.
    // After the first three are read, this call asks for 97 and gets 8.
    EXPECT_EQ(file.Read(read.data() + 3, 97), content.size() - 3);
    EXPECT_EQ(read.left(content.size()), content);
    EXPECT_EQ(file.Read(read.data(), 10), 0);

    ASSERT_TRUE(QDir().mkpath(Path("klasör.jpg")));
    // The name looks like a photo's, so the refusal has to come from the kind of the entry. On
    // POSIX a plain open for reading succeeds on a folder.
    EXPECT_FALSE(facelib::RegularFile().Open(Path("klasör.jpg")));
    EXPECT_FALSE(facelib::RegularFile().Open(Path("yok.jpg")));
#ifdef _WIN32
    // Any folder's "nul.jpg" is the null device on Windows.
    EXPECT_FALSE(facelib::RegularFile().Open(Path("nul.jpg")));
#endif
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgram) {
    EXPECT_EQ(QFileInfo(facelib::ProgramFolder()).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
}

TEST(FileNameOfPath, SplitsOnTheSystemsSeparators) {
#ifdef _WIN32
    EXPECT_EQ(core::FileNameOfPath("C:\\Users\\öğretmen\\Resimler\\a.jpg"), "a.jpg");
    // With both separators in one path, the last one of either kind ends the folder part.
    EXPECT_EQ(core::FileNameOfPath("C:/Users/öğretmen\\b.jpg"), "b.jpg");
#else
    // A backslash is an ordinary letter of a POSIX file name.
    EXPECT_EQ(core::FileNameOfPath("/home/öğretmen/a\\b.jpg"), "a\\b.jpg");
#endif
}

TEST_F(SystemFiles, ReplaceFile_TargetHeldOpenByAViewer_SaysSoAndKeepsIt) {
#ifndef _WIN32
    GTEST_SKIP() << "POSIX lets a file be replaced while others hold it open";
#else
    const QString target = Path("(r)görüntülenen.jpg");
    ASSERT_EQ(core::ReplaceFile(target, "eski"), QString());
    ViewerHold viewer(target);
    ASSERT_TRUE(viewer.Held());
    EXPECT_EQ(core::ReplaceFile(target, "yeni"),
              "Dosya başka bir programda açık; o programı kapatıp yeniden deneyin");
    viewer.Release();
    EXPECT_EQ(fixtures::ReadFile(target), QByteArray("eski"));
    EXPECT_EQ(Listing(), QStringList{"(r)görüntülenen.jpg"});
    // The same call now succeeds, so the refused attempt left nothing behind that stands in the
    // way of a retry.
    EXPECT_EQ(core::ReplaceFile(target, "yeni"), QString());
    EXPECT_EQ(fixtures::ReadFile(target), QByteArray("yeni"));
#endif
}

TEST_F(SystemFiles, ReplaceFile_ReadOnlyTarget_IsRefusedAndKept) {
#ifndef _WIN32
    GTEST_SKIP()
        << "the read-only attribute is Windows's; POSIX permissions are tested with saving";
#else
    const QString target = Path("(r)korunan.jpg");
    ASSERT_EQ(core::ReplaceFile(target, "eski"), QString());
    ASSERT_TRUE(SetReadOnly(target, true));
    EXPECT_EQ(core::ReplaceFile(target, "yeni"), "Dosya yalnızca okunabilir, üzerine yazılamıyor");
    EXPECT_EQ(fixtures::ReadFile(target), QByteArray("eski"));
    EXPECT_EQ(Listing(), QStringList{"(r)korunan.jpg"});
    // Windows does not delete a read-only file, so the attribute is cleared to let the temporary
    // directory be removed.
    SetReadOnly(target, false);
#endif
}

TEST_F(SystemFiles, StaleTemporaries_OnlyOursAreRemoved) {
#ifndef _WIN32
    GTEST_SKIP() << "the POSIX save names and cleans its temporary files its own way";
#else
    // The length is in bytes: two, a space, and six for the word, whose ı takes two in UTF-8.
    const QByteArray jpegStart("\xFF\xD8 yarım", 9);
    // Removal depends on name, content and age together. The second file fails on content alone,
    // the third on its name alone, and the one written after the loop on its age alone.
    const std::pair<const char*, QByteArray> files[] = {
        {".vesika-kayit-12ab3C.tmp", jpegStart},  // ours, stale: goes
        {".vesika-kayit-56cd7D.tmp", "ayarlar"},  // our name, someone else's content
        {".vesika-config.tmp", jpegStart},        // a user's own
    };
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const auto& [name, content] : files) {
        ASSERT_TRUE(fixtures::WriteFile(Path(name), content));
        // The time is set after the content is written, because writing would make the file fresh
        // again; setFileTime needs the file open.
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(hourAgo, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(fixtures::WriteFile(Path(".vesika-kayit-9eF0ab.tmp"), jpegStart));  // fresh
    EXPECT_EQ(core::ReplaceFile(Path("(r)a.jpg"), "tam"), QString());
    core::RemoveStaleTemporaries(QFileInfo(Path("(r)a.jpg")).absolutePath());
    EXPECT_EQ(Listing(), QStringList({"(r)a.jpg", ".vesika-config.tmp", ".vesika-kayit-56cd7D.tmp",
                                      ".vesika-kayit-9eF0ab.tmp"}));
#endif
}

TEST_F(SystemFiles, ReplaceFile_PathPastTheSystemLimit_SaysTheNameIsTooLong) {
#ifndef _WIN32
    GTEST_SKIP()
        << "POSIX has no whole-path limit of this size; too long a name is tested with saving";
#else
    // Each name fits the file system; together they pass the 260 characters
    // of a Windows path.
    const QString folder = Path(QString(120, QChar(u'ö')));
    // The fixture's folder name has 19 characters, so even without the temporary root the path
    // comes to 19 + 1 + 120 + 1 + 124 = 265. The longest single name is only 124.
    const QString target = folder + "/" + QString(120, QChar(u'ş')) + ".jpg";
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(core::ReplaceFile(target, "x"), "Dosya adı çok uzun");
    // The refusal must also leave no temporary file in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList());
#endif
}
