#pragma once

#include <QString>
#include <QStringList>

#include "WindowPort.h"

namespace core {

// The name the export gives a source's thumbnail: "(r)" + its file name.
QString ThumbnailName(const QString& sourcePath);

// The chosen paths without the thumbnails this program wrote: a file named
// "(r)" + the name of a file beside it, so a folder chosen whole after a save
// is not taken in twice. Those left out are logged in one line with their
// count.
QStringList WithoutOwnThumbnails(const QStringList& paths, WindowPort& window);

}  // namespace core
