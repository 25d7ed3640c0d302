#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "FileIdentity.h"
#include "ReplaceFile.h"
#include "SaveReasons.h"

namespace core {
namespace {

// Causes of our own, apart from the errno values.
constexpr int kReadOnlyFile = -1;       // an existing file refused for being read-only
constexpr int kOtherNamesShareIt = -2;  // in place would write through its other names
constexpr int kPhotoOfTheList = -3;     // in place would write over a photo of the list

SaveCause Cause(int error) {
    switch (error) {
        case kReadOnlyFile:
            return SaveCause::ReadOnlyFile;
        case kOtherNamesShareIt:
            return SaveCause::OtherNamesShareIt;
        case kPhotoOfTheList:
            return SaveCause::PhotoOfTheList;
        case EROFS:
            return SaveCause::ReadOnlyDisk;
        case ENOSPC:
        case EDQUOT:
            return SaveCause::DiskFull;
        case EACCES:
        case EPERM:
            return SaveCause::NoPermission;
        case EISDIR:
            return SaveCause::FolderUnderTheName;
        case ENAMETOOLONG:
            return SaveCause::NameTooLong;
        case ENOENT:
        case ENOTDIR:
            return SaveCause::FolderGone;
        case EFBIG:
            return SaveCause::FileTooLarge;
        case ETXTBSY:
        case EBUSY:
            return SaveCause::InUse;
        case EINVAL:
        case EILSEQ:
            return SaveCause::NameNotAllowed;
        case EIO:
        case ENODEV:
        case ENXIO:
        case ENOTCONN:
            return SaveCause::DiskUnreachable;
        case ENOSYS:
        case EOPNOTSUPP:
            return SaveCause::NotSupported;
        default:
            return SaveCause::Other;
    }
}

// Disks without Unix owners and modes (FAT and exFAT, through FUSE or with a
// mount's file mask) refuse or do not know a mode change; the file then
// keeps what the disk gives it, which is no reason to fail the save.
bool DiskKeepsNoModes(int error) {
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP;
}

// The temporary files of our saves: this prefix, mkstemps's six letters and
// this suffix, a name no user gives a file of their own.
constexpr char kTemporaryPrefix[] = ".vesika-kayit-";
constexpr char kTemporarySuffix[] = ".tmp";
constexpr int kTemporaryLetters = 6;
// A temporary file this old belongs to no save still running: a save lasts
// milliseconds from mkstemps to rename.
constexpr int kStaleSeconds = 60;

// 0, or the errno of the write that failed: a short write followed by a
// failing one must still tell why.
int WriteAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= written;
    }
    return 0;
}

bool OurTemporaryName(const char* name) {
    const size_t prefix = sizeof kTemporaryPrefix - 1, suffix = sizeof kTemporarySuffix - 1;
    if (std::strlen(name) != prefix + kTemporaryLetters + suffix ||
        std::strncmp(name, kTemporaryPrefix, prefix) != 0 ||
        std::strcmp(name + prefix + kTemporaryLetters, kTemporarySuffix) != 0)
        return false;
    for (int i = 0; i < kTemporaryLetters; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[prefix + i]))) return false;
    return true;
}

// What our save writes into its temporary file: nothing yet, or a JPEG.
bool OurTemporaryContent(int folder, const char* name) {
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char start[2] = {};
    const ssize_t n = ::read(fd, start, sizeof start);
    ::close(fd);
    return n == 0 || (n == 2 && start[0] == 0xFF && start[1] == 0xD8);
}

// A disk that cannot sync (some FUSE drivers) has written what it could.
bool SyncUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// 0, or why a plain write to the existing file would fail: a read-only file
// is not silently replaced.
int CheckWritable(const QByteArray& target) {
    const int fd = ::open(target.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == EPERM ? kReadOnlyFile : errno;
    ::close(fd);
    return 0;
}

// For a folder we may not create files in: the existing file is written over,
// as a plain write would. Never a file that is also known by another name nor
// a photo of the list: their pictures would be lost. The room is reserved
// first, so that a full disk is found before the old content is touched.
int WriteInPlace(const QByteArray& target, const QByteArray& bytes,
                 const QHash<QString, QString>& photos, QString* photo) {
    const int fd = ::open(target.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat status {};
    int error = ::fstat(fd, &status) != 0 ? errno : 0;
    if (!error && status.st_nlink > 1) error = kOtherNamesShareIt;
    if (!error) {
        *photo = photos.value(FileIdentity(status.st_dev, status.st_ino));
        if (!photo->isEmpty()) error = kPhotoOfTheList;
    }
#ifdef __linux__
    if (!error && !bytes.isEmpty() && ::fallocate(fd, 0, 0, bytes.size()) != 0 &&
        errno != EOPNOTSUPP)
        error = errno;
#endif
    if (!error) error = WriteAll(fd, bytes.constData(), bytes.size());
    if (!error && ::ftruncate(fd, bytes.size()) != 0) error = errno;
    if (!error && ::fsync(fd) != 0 && !SyncUnsupported(errno)) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    return error;
}

// The renamed file is durable only once its folder's entry is. A folder we
// may write in but not read cannot be opened for this; the save stands.
int SyncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    const int error = ::fsync(fd) != 0 && !SyncUnsupported(errno) ? errno : 0;
    ::close(fd);
    return error;
}

// Written to a temporary file beside the target, synced and renamed over it,
// so a failed write never leaves a truncated file nor destroys the previous
// good one, and no temporary file stays behind. A link at the target is
// replaced, never followed. A replaced file keeps its owner, group and
// permissions, set-id bits aside, where the disk keeps them; where the owner
// cannot be kept, or no file may be created in the folder, the file is written
// in place. Returns 0, the errno of the step that failed, taken right after
// that step, or one of our own causes.
int WriteReplacing(const QString& fileName, const QByteArray& bytes,
                   const QHash<QString, QString>& photos, QString* photo) {
    const QByteArray target = QFile::encodeName(fileName);
    const QByteArray folder = QFile::encodeName(QFileInfo(fileName).path());
    struct stat existing {};
    const bool replacing = ::lstat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    if (replacing) {
        if (const int error = CheckWritable(target)) return error;
    }
    // A short name of its own, so a long target name still fits.
    QByteArray temp =
        folder + "/" + kTemporaryPrefix + QByteArray(kTemporaryLetters, 'X') + kTemporarySuffix;
    const int fd = ::mkstemps(temp.data(), sizeof kTemporarySuffix - 1);
    if (fd < 0)
        return replacing && (errno == EACCES || errno == EPERM)
                   ? WriteInPlace(target, bytes, photos, photo)
                   : errno;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    int error = WriteAll(fd, bytes.constData(), bytes.size());
    if (!error && ::fchmod(fd, replacing ? existing.st_mode & 0777 : 0666 & ~mask) != 0 &&
        !DiskKeepsNoModes(errno))
        error = errno;
    struct stat made {};
    bool inPlace = false;
    if (!error && replacing && ::fstat(fd, &made) == 0 &&
        (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) &&
        ::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        if (errno == EPERM)
            inPlace = true;
        else if (errno != ENOSYS && errno != EOPNOTSUPP)
            error = errno;
    }
    if (!error && !inPlace && ::fsync(fd) != 0 && !SyncUnsupported(errno)) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && !inPlace && ::rename(temp.constData(), target.constData()) != 0) error = errno;
    if (error || inPlace) ::unlink(temp.constData());
    if (inPlace) return WriteInPlace(target, bytes, photos, photo);
    return error ? error : SyncFolder(folder);
}

}  // namespace

QString ReplaceFile(const QString& fileName, const QByteArray& bytes,
                    const QHash<QString, QString>& photos) {
    QString photo;
    const int error = WriteReplacing(fileName, bytes, photos, &photo);
    if (!error) return {};
    const SaveCause cause = Cause(error);
    if (cause == SaveCause::PhotoOfTheList) return SaveReason(cause, photo);
    return SaveReason(cause, cause == SaveCause::Other
                                 ? QString::fromLocal8Bit(std::strerror(error))
                                 : QString());
}

QString CurrentFolder() {
    QString folder = QDir::currentPath();
    if (folder.isEmpty()) {
        char link[4096];
        const ssize_t n = ::readlink("/proc/self/cwd", link, sizeof link);
        if (n > 0) folder = QFile::decodeName(QByteArray(link, static_cast<int>(n)));
        const QString deleted = QStringLiteral(" (deleted)");
        if (folder.endsWith(deleted)) folder.chop(deleted.size());
    }
    return folder;
}

// A save killed between writing and renaming leaves its temporary file
// behind; the next save in that folder removes what no running save can own.
void RemoveStaleTemporaries(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir) return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!OurTemporaryName(entry->d_name)) continue;
        struct stat status {};
        if (::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
            now - status.st_mtime > kStaleSeconds &&
            OurTemporaryContent(::dirfd(dir), entry->d_name))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace core
