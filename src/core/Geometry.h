#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "FaceLibrary.h"

namespace core {

// Thumbnails are cut to this size, from a crop scaled to kThumbnailScaleWidth.
constexpr int kThumbnailWidth = 105;
constexpr int kThumbnailHeight = 120;
constexpr int kThumbnailScaleWidth = 108;

// numerator / denominator to the nearest integer, exact halves to the even
// neighbour. Integer-only, so 45 * 7 / 10 = 31.5 reliably gives 32.
int Round(long long numerator, long long denominator);

// The crop frame around a face: Round(w * 7 / 10) either side of the centre,
// Round(w * 8 / 10) above and below. Never clipped to the picture.
QRect FrameOfFace(const facelib::TFacePosition& face);

// Whether the frame of the face reaches past a picture of this size; the
// thumbnail then has a white band where the frame lies outside.
bool FrameLeavesPicture(const facelib::TFacePosition& face, QSize picture);

// The face centre from which FrameOfFace gives back a frame at (left, top).
QPoint CentreOfFrame(int faceWidth, int left, int top);

// The face whose frame lies inside a picture of this size, the frame moved
// as a drag would; a frame larger than the picture is first shrunk to the
// largest one FrameOfFace gives that fits, around the same centre. A picture
// too small for any frame leaves the face as it is.
facelib::TFacePosition FaceFittedInside(const facelib::TFacePosition& face, QSize picture);

// Step by which shrink and grow change the face width.
int AdjustmentStep(int faceWidth);

// Ratio that fits a picture into the picture view (scaling up when smaller).
double FitRatio(int width, int height, QSize view);

// Where a dragged frame may stand: at least (1, 1), then inside the view; the
// view limits win, so a frame larger than the view may end at 0 or below.
QPoint LimitDraggedFrame(QPoint topLeft, QSize frame, QSize view);

// Size at which the picture view draws a picture: unscaled when it fits,
// otherwise shrunk with its aspect kept and the result cut to integers.
QSize DisplaySize(QSize picture, QSize view);

// The file name of a path: its last component.
QString FileNameOfPath(const QString& path);

}  // namespace core
