#pragma once

#include <QString>

// Which file a path names, asked of the file system that holds it, one file
// per system.
namespace core {

// The same key for every spelling of one file: through a link, "..", or in
// another letter case where its folder ignores case. Empty when no file is
// there.
QString FileIdentity(const QString& path);

}  // namespace core
