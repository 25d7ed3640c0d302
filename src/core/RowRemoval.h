#pragma once

#include "PictureList.h"

namespace core {

// Takes one row out of the list: its entry and images go, the photo on disk
// stays. A doll or a painted portrait found as a face is dropped this way
// instead of clearing the whole class.
class RowRemoval {
public:
    explicit RowRemoval(PictureList& pictures);

    // Removes the selected row, says so in the log and selects the row that
    // took its place (the new last one when it was last). The last row gone,
    // the row commands are disabled as after a clear. Returns whether a row
    // was removed.
    bool RemoveSelected();

private:
    PictureList& m_pictures;
};

}  // namespace core
