#pragma once

#include <QStringList>

#include "PictureList.h"

namespace core {

// The chosen paths without the files already in the list or chosen earlier in
// the same choice: the same file, however its path is spelled (a link, "..",
// another letter case where the disk ignores it). Each one left out is logged
// on a line of its own, so choosing a folder again to add a forgotten photo
// brings in only the new ones and the rows already there keep their frames.
QStringList WithoutPicturesInList(const QStringList& paths, const PictureList& pictures,
                                  WindowPort& window);

}  // namespace core
