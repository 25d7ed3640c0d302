#pragma once

#include "PictureList.h"

namespace core {

// Rows whose frame reaches past their picture, so that their thumbnail has a
// white band: the face list marks them, and these commands go from one to the
// next, as a search does, round the end of the list.
class MarkedRows {
public:
    explicit MarkedRows(PictureList& pictures);

    // Whether the entry's frame reaches past its picture. Only an entry with a
    // thumbnail counts: one still being taken in has no frame yet.
    static bool IsMarked(const TFaceRecord& record);

    // The marked row after (before) the selected one, round the end of the
    // list; -1 when no row is marked.
    int Next() const;
    int Previous() const;

    // Selects that row and shows it as a user's selection would; with no row
    // marked, says so in the log and changes nothing.
    void SelectNext();
    void SelectPrevious();

private:
    int Find(int step) const;
    void Select(int row);

    PictureList& m_pictures;
};

}  // namespace core
