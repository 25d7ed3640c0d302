#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace core {

// Everything the picture processing needs from the main window. The window
// implements it; tests implement it with a fake that records the calls.
class WindowPort {
public:
    virtual ~WindowPort() = default;

    virtual QSize PictureViewSize() const = 0;
    virtual void ShowPicture(const QImage& picture) = 0;
    virtual void ClearPicture() = 0;

    // The crop frame overlay; its bounds are a rectangle in picture pixels.
    virtual QRect FrameBounds() const = 0;
    virtual void SetFrameBounds(const QRect& bounds) = 0;
    virtual void HideFrame() = 0;
    virtual void ShowFrame() = 0;

    // Face-list rows; selecting from here never counts as the user's selection.
    virtual void AddRow(const QString& text) = 0;
    virtual void SelectRow(int row) = 0;  // -1: nothing selected
    virtual int SelectedRow() const = 0;
    virtual void DeleteRow(int row) = 0;
    virtual void DeleteAllRows() = 0;
    virtual int RowCount() const = 0;
    virtual void RepaintFaceList() = 0;

    virtual void AppendLog(const QString& line) = 0;
    virtual void ShowMessage(const QString& caption, const QString& text) = 0;
    virtual void ProcessPendingEvents() = 0;
    virtual void SetWindowEnabled(bool enabled) = 0;
    // How far a batch has got: done of total files; total 0 hides it.
    virtual void ShowBatchProgress(int done, int total) = 0;
    // Save, clear, shrink and grow.
    virtual void SetFaceCommandsEnabled(bool enabled) = 0;

    // Whether the user has taken a row in hand during the batch (chosen one,
    // scrolled the list, held the frame): the intake then adds its rows
    // without selecting them, so the picture and frame stay the user's.
    virtual bool UserHoldsSelection() const { return false; }
    // Whether the user asked the batch to stop; the file in hand is finished.
    virtual bool BatchStopRequested() const { return false; }
};

}  // namespace core
