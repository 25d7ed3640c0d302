/*
 * Changes the selected record's face in place and then refreshes the selection, the frame being
 * derived from the face. With nothing selected, nothing happens.
 */
#include "FrameAdjustment.h"

#include "Geometry.h"

namespace core {
namespace {

void ChangeFaceWidth(PictureList& pictures, int direction) {
    TFaceRecord* record = pictures.SelectedRecord();
    if (!record) return;
    const int width = record->FacePosition.FaceWidth;
    // A width of 100 changes by 5. From 10 down the step rounds to 0, 10 / 20 being a half that
    // goes to the even 0, so the width stays.
    record->FacePosition.FaceWidth = width + direction * AdjustmentStep(width);
    pictures.RefreshSelection();
    pictures.SetFrameDragging(true);
    pictures.RefreshSelection();
    pictures.SetFrameDragging(false);
}

}  // namespace

void ShrinkFrame(PictureList& pictures) {
    ChangeFaceWidth(pictures, -1);
}

void GrowFrame(PictureList& pictures) {
    ChangeFaceWidth(pictures, +1);
}

void MoveFrame(PictureList& pictures, int left, int top) {
    TFaceRecord* record = pictures.SelectedRecord();
    if (!record) return;
    const QPoint centre = CentreOfFrame(record->FacePosition.FaceWidth, left, top);
    record->FacePosition.CenterX = centre.x();
    record->FacePosition.CenterY = centre.y();
    pictures.RefreshSelection();
}

}  // namespace core
