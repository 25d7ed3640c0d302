#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

#include "FaceLibrary.h"

// The face-library calls of taking one picture in that need neither the list
// nor the window. The intake makes them on the window's thread, the workers
// on their own libraries; both get the same pixels and the same face.
namespace core {

// Loads the file and scales it to fit view into a new image *scaled, which
// stays 0 when the load fails. Gives the first failure: a picture whose data
// breaks off is found only when the resize decodes it. source, when given,
// receives the picture's size as loaded. quarterTurns turns the picture
// clockwise on top of its own orientation before it is scaled.
facelib::Status LoadScaled(facelib::FaceLibrary& library, const QString& path, QSize view,
                           facelib::ImageHandle* scaled, QSize* source = nullptr,
                           int quarterTurns = 0);

// Runs detection on image with the program's parameters and threshold.
facelib::Status FindFace(facelib::FaceLibrary& library, int threshold, facelib::ImageHandle image,
                         facelib::TFacePosition* face);

// Cuts a thumbnail from rect of source (Left, Top, Width, Height in its
// pixels): the crop scaled to the thumbnail's width, its top-left 105 x 120,
// white where the crop falls short. None when memory ran out. *scratch holds
// the scaled crop while it is made.
std::optional<QImage> CutThumbnail(facelib::FaceLibrary& library, facelib::ImageHandle source,
                                   const QRect& rect, facelib::ImageHandle* scratch);

}  // namespace core
