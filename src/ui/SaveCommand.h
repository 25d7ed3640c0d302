#pragma once

namespace core {
class PictureList;
class UnsavedChanges;
}  // namespace core

namespace ui {

class BatchNote;

// The save command as the window runs it: the thumbnails written, then one
// line with how many and where, in the log and in the note, so a class of
// hundreds need not be counted in the per-file lines.
class SaveCommand {
public:
    SaveCommand(core::PictureList& pictures, core::UnsavedChanges& unsaved, BatchNote& note);

    void Run();

private:
    core::PictureList& m_pictures;
    core::UnsavedChanges& m_unsaved;
    BatchNote& m_note;
};

}  // namespace ui
