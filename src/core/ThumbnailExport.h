#pragma once

#include "PictureList.h"

namespace core {

// Writes every row's thumbnail as "(r)" + file name into the current folder.
// Writes nothing when two rows would land in one file or a row's file is one
// of the list's own photos, and says which in a box. Otherwise stops at the
// first file that cannot be written and reports it in a box, with how many
// were written and how many not; returns whether every file was written.
bool SaveThumbnails(PictureList& pictures);

}  // namespace core
