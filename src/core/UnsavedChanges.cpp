/*
 * Compares the list's change counter with its value at construction or the last MarkSaved, but
 * reports a change only while some row has a thumbnail.
 */
#include "UnsavedChanges.h"

namespace core {

UnsavedChanges::UnsavedChanges(const PictureList& pictures)
    : m_pictures(pictures), m_savedAt(pictures.Changes()) {}

bool UnsavedChanges::Any() const {
    for (const TFaceRecord& record : m_pictures.FaceRecords())
        if (record.Thumbnail) return m_pictures.Changes() != m_savedAt;
    return false;
}

void UnsavedChanges::MarkSaved() {
    m_savedAt = m_pictures.Changes();
}

}  // namespace core
