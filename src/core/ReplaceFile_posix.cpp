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

#include "ReplaceFile.h"

namespace core {
namespace {

// An existing file refused for being read-only, apart from the errno values.
constexpr int kReadOnlyFile = -1;

// The causes a teacher meets, in Turkish; the system's own words for the rest.
QString Reason(int error) {
    switch (error) {
        case kReadOnlyFile:
            return QStringLiteral("Dosya yalnızca okunabilir, üzerine yazılamıyor");
        case EROFS:
            return QStringLiteral("Disk yalnızca okunabilir, üzerine yazılamıyor");
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("Diskte yer kalmadı");
        case EACCES:
        case EPERM:
            return QStringLiteral("Bu klasöre yazma izniniz yok");
        case EISDIR:
            return QStringLiteral("Bu adda bir klasör var");
        case ENAMETOOLONG:
            return QStringLiteral("Dosya adı çok uzun");
        case ENOENT:
        case ENOTDIR:
            return QStringLiteral("Klasör artık yok");
        case EFBIG:
            return QStringLiteral("Dosya, izin verilen boyutu aşıyor");
        default:
            return QString::fromLocal8Bit(std::strerror(error));
    }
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

// 0, or why a plain write to the existing file would fail: a read-only file
// is not silently replaced.
int CheckWritable(const QByteArray& target) {
    const int fd = ::open(target.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == EPERM ? kReadOnlyFile : errno;
    ::close(fd);
    return 0;
}

// For a folder we may not create files in: the existing file is written over,
// as a plain write would. The room is reserved first, so that a full disk is
// found before the old content is touched.
int WriteInPlace(const QByteArray& target, const QByteArray& bytes) {
    const int fd = ::open(target.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
#ifdef __linux__
    if (!bytes.isEmpty() && ::fallocate(fd, 0, 0, bytes.size()) != 0 && errno != EOPNOTSUPP)
        error = errno;
#endif
    if (!error) error = WriteAll(fd, bytes.constData(), bytes.size());
    if (!error && ::ftruncate(fd, bytes.size()) != 0) error = errno;
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    return error;
}

// The renamed file is durable only once its folder's entry is. A folder we
// may write in but not read cannot be opened for this; the save stands.
int SyncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    const int error = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    ::close(fd);
    return error;
}

// Written to a temporary file beside the target, synced and renamed over it,
// so a failed write never leaves a truncated file nor destroys the previous
// good one, and no temporary file stays behind. A link at the target is
// replaced, never followed. A replaced file keeps its owner, group and
// permissions, set-id bits aside; where that cannot be done, or no file may be
// created in the folder, the file is written in place. Returns 0, the errno
// of the step that failed, taken right after that step, or kReadOnlyFile.
int WriteReplacing(const QString& fileName, const QByteArray& bytes) {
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
        return replacing && (errno == EACCES || errno == EPERM) ? WriteInPlace(target, bytes)
                                                                : errno;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    int error = WriteAll(fd, bytes.constData(), bytes.size());
    if (!error && ::fchmod(fd, replacing ? existing.st_mode & 0777 : 0666 & ~mask) != 0)
        error = errno;
    struct stat made {};
    bool inPlace = false;
    if (!error && replacing && ::fstat(fd, &made) == 0 &&
        (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) &&
        ::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        if (errno == EPERM)
            inPlace = true;
        else
            error = errno;
    }
    if (!error && !inPlace && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && !inPlace && ::rename(temp.constData(), target.constData()) != 0) error = errno;
    if (error || inPlace) ::unlink(temp.constData());
    if (inPlace) return WriteInPlace(target, bytes);
    return error ? error : SyncFolder(folder);
}

}  // namespace

QString ReplaceFile(const QString& fileName, const QByteArray& bytes) {
    const int error = WriteReplacing(fileName, bytes);
    return error ? Reason(error) : QString();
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
