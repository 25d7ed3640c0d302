#pragma once

#include "PictureList.h"

namespace core {

// Writes every row's thumbnail as "(r)" + file name into the current folder.
// Stops at the first file that cannot be written and reports it in a box;
// returns whether every file was written.
bool SaveThumbnails(PictureList& pictures);

}  // namespace core
