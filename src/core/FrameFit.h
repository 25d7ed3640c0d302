#pragma once

#include <QRect>
#include <QSize>

#include "PictureList.h"

namespace core {

// The command that fits every frame, as the window shows it and its key, so
// that a note can name it.
inline constexpr char kFitAllFramesText[] = "Tüm Çerçeveleri Resimlere Sığdır";
inline constexpr char kFitAllFramesKey[] = "Ctrl+Shift+I";

// Moves frames that reach past their picture inside it, keeping their size,
// with the limits a drag has; a frame larger than its picture is shrunk to
// the largest that fits, as near its face's centre as it can stand. Each
// frame changed gets its thumbnail cut again.
class FrameFit {
public:
    explicit FrameFit(PictureList& pictures);

    // Where the frame of the face stands fitted into a picture of this size.
    static QRect FittedFrame(const facelib::TFacePosition& face, QSize picture);

    // The selected row's frame; the outcome is logged.
    void FitSelected();
    // Every row's frame; one log line counts what was moved and what shrunk.
    void FitAll();

private:
    enum class Outcome { Inside, Moved, Shrunk, Unfit };
    Outcome Fit(int entry);
    void ShowChanges();

    PictureList& m_pictures;
};

}  // namespace core
