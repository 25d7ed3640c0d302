#pragma once

#include "PictureList.h"

namespace core {

// Whether the list holds thumbnails or frames made since the last save that
// wrote them all, so clearing it would lose work.
class UnsavedChanges {
public:
    explicit UnsavedChanges(const PictureList& pictures);

    bool Any() const;
    // After a save that wrote every thumbnail.
    void MarkSaved();

private:
    const PictureList& m_pictures;
    quint64 m_savedAt;
};

}  // namespace core
