#pragma once

#include <QByteArray>
#include <opencv2/core.hpp>

#include "ImageHeader.h"

namespace facelib {

// JPEG or BMP with a usable size within the pixel limit, in a file no longer
// than such a picture can need.
bool Loadable(const ImageHeader& header, long long fileBytes);

// Whether the content starts like a JPEG or a BMP; lets a caller refuse a
// foreign file after its first bytes.
ImageFormat FormatOf(const QByteArray& start);

// The format, size and orientation as the format's own reader sees them;
// Unknown when the content is neither JPEG nor BMP or its header is unusable.
ImageHeader ReadImageHeader(const QByteArray& bytes);

// Decodes JPEG or BMP content into 8-bit BGR with the EXIF orientation applied.
// reduction 2, 4 or 8 decodes straight to that fraction of the size (rounded
// up): a JPEG at its DCT scale, a BMP averaged as its rows are read. Returns
// false for anything else, an oversized header or a broken stream.
bool DecodeImage(const QByteArray& bytes, cv::Mat* bgr, int reduction = 1);

// The largest reduction that still decodes at least shownWidth x shownHeight
// (sizes as shown upright).
int ReductionFor(const ImageHeader& header, int shownWidth, int shownHeight);

}  // namespace facelib
