#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "ReplaceFile.h"

namespace core {
namespace {

// The causes a teacher meets, in Turkish; the system's own words for the rest.
QString Reason(int error) {
    switch (error) {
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

// A new file gets the permissions an ordinary create would give it; a
// replaced one keeps its own.
mode_t ModeFor(const QByteArray& target) {
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0) return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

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

// Written to a temporary file beside the target, synced and renamed over it,
// so a failed write never leaves a truncated file nor destroys the previous
// good one, and no temporary file stays behind. Returns 0 or the errno of the
// step that failed, taken right after that step.
int WriteReplacing(const QString& fileName, const QByteArray& bytes) {
    QFileInfo info(fileName);
    if (info.isSymLink()) info.setFile(info.symLinkTarget());
    const QByteArray target = QFile::encodeName(info.filePath());
    // A short name of its own, so a long target name still fits.
    QByteArray temp = QFile::encodeName(info.path()) + "/.vesika-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return errno;
    int error = WriteAll(fd, bytes.constData(), bytes.size());
    if (!error && ::fchmod(fd, ModeFor(target)) != 0) error = errno;
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temp.constData(), target.constData()) != 0) error = errno;
    if (error) ::unlink(temp.constData());
    return error;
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

}  // namespace core
