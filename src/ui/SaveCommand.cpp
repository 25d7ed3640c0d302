/*
 * Runs a save and reports its result, marking the work as saved only after the thumbnails are
 * written.
 */
#include "SaveCommand.h"

#include <QDir>

#include "BatchNote.h"
#include "ReplaceFile.h"
#include "ThumbnailExport.h"
#include "UnsavedChanges.h"

namespace ui {

SaveCommand::SaveCommand(core::PictureList& pictures, core::UnsavedChanges& unsaved,
                         BatchNote& note)
    : m_pictures(pictures), m_unsaved(unsaved), m_note(note) {}

void SaveCommand::Run() {
    // The save reports into the log, which the last batch's note would hide.
    m_note.hide();
    // When this returns false, the unsaved state stays as it was, no total is logged and the note
    // remains hidden.
    if (!core::SaveThumbnails(m_pictures)) return;
    m_unsaved.MarkSaved();
    core::WindowPort& window = m_pictures.Window();
    // The count is the number of rows in the window.
    const QString total = QStringLiteral("%1 küçük resim kaydedildi: %2")
                              .arg(window.RowCount())
                              .arg(QDir::toNativeSeparators(core::CurrentFolder()));
    window.AppendLog(total);
    m_note.ShowText(total);
}

}  // namespace ui
