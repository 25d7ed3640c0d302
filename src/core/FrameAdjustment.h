#pragma once

#include "PictureList.h"

namespace core {

// Shrink and grow the selected entry's frame by Round(w / 20) around the same
// centre, then rebuild its thumbnail.
void ShrinkFrame(PictureList& pictures);
void GrowFrame(PictureList& pictures);

// The frame now stands at (left, top): move the face centre under it and
// rebuild the thumbnail. Called while the frame is being dragged.
void MoveFrame(PictureList& pictures, int left, int top);

}  // namespace core
