#pragma once

#include <QString>
#ifndef _WIN32
#include <sys/types.h>
#endif

// Which file a path names, asked of the file system that holds it, one file
// per system.
namespace core {

// The same key for every spelling of one file: through a link, "..", or in
// another letter case where its folder ignores case. Empty when no file is
// there.
QString FileIdentity(const QString& path);

#ifndef _WIN32
// The same key for a file already opened and asked with fstat.
QString FileIdentity(dev_t device, ino_t inode);
#endif

}  // namespace core
