/*
 * Reads regular files through POSIX descriptors: opening judges the descriptor it already holds,
 * and reading repeats until the count is met or the file ends.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "SystemFiles.h"

namespace facelib {

RegularFile::~RegularFile() {
    if (m_handle >= 0) ::close(static_cast<int>(m_handle));
}

bool RegularFile::Open(const QString& path) {
    // O_NONBLOCK makes opening a FIFO return at once, so the fstat check below gets to refuse it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    // The earlier file is closed only now, so a failed Open leaves it readable with its size
    // unchanged.
    if (m_handle >= 0) ::close(static_cast<int>(m_handle));
    m_handle = fd;
    m_size = status.st_size;
    return true;
}

qint64 RegularFile::Read(char* data, qint64 count) {
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::read(static_cast<int>(m_handle), data + done,
                                 static_cast<size_t>(std::min<qint64>(count - done, 1 << 30)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}

QString ProgramFolder() {
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

}  // namespace facelib
