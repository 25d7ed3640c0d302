/*
 * Builds the key from device and inode numbers, which together single out a file; stat follows
 * links, and its failure gives an empty key.
 */
#include <sys/stat.h>

#include <QFile>

#include "FileIdentity.h"

namespace core {

QString FileIdentity(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return {};
    return FileIdentity(status.st_dev, status.st_ino);
}

QString FileIdentity(dev_t device, ino_t inode) {
    return QStringLiteral("%1:%2")
        .arg(static_cast<qulonglong>(device))
        .arg(static_cast<qulonglong>(inode));
}

}  // namespace core
