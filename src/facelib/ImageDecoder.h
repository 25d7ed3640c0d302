#pragma once

#include <QByteArray>
#include <opencv2/core.hpp>

#include "ImageHeader.h"

namespace facelib {

// Whole factors by which a picture is decoded smaller, across and down.
struct Reduction {
    int across = 1;
    int down = 1;
    bool operator==(const Reduction&) const = default;
};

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
// A BMP may be reduced by different factors across and down (as stored); a
// JPEG only alike, by 1, 2, 4 or 8.
bool DecodeImage(const QByteArray& bytes, cv::Mat* bgr, Reduction reduction);

// The largest reduction that still decodes at least shownWidth x shownHeight
// (sizes as shown upright): the same factor, 2, 4 or 8, both ways, unless a
// BMP so reduced would still be far larger than what is shown, as one a few
// rows high and millions of pixels wide would be; then each of its sides is
// reduced on its own, as far as what is shown allows.
Reduction ReductionFor(const ImageHeader& header, int shownWidth, int shownHeight);

}  // namespace facelib
