#pragma once

#include <QRect>
#include <QSize>

#include "PictureList.h"

namespace core {

// Moves frames that reach past their picture inside it, keeping their size,
// with the limits a drag has; a frame larger than its picture stays where it
// is. Each frame moved gets its thumbnail cut again.
class FrameFit {
public:
    explicit FrameFit(PictureList& pictures);

    // Where the frame of the face stands fitted into a picture of this size:
    // its own place when it lies inside already or is too large to fit.
    static QRect FittedFrame(const facelib::TFacePosition& face, QSize picture);

    // The selected row's frame; the outcome is logged.
    void FitSelected();
    // Every row's frame; one log line counts what was moved and what was not.
    void FitAll();

private:
    enum class Outcome { Inside, Moved, TooLarge };
    Outcome Fit(int entry);
    void ShowChanges();

    PictureList& m_pictures;
};

}  // namespace core
