#pragma once

#include <QByteArray>
#include <opencv2/core.hpp>

namespace facelib {

enum class ImageFormat { Unknown, Jpeg, Bmp };

// Pictures larger than this are refused before any pixel is decoded.
constexpr long long kMaxImagePixels = 250'000'000;

struct ImageHeader {
    ImageFormat format = ImageFormat::Unknown;
    int width = 0;  // as stored, before any EXIF rotation
    int height = 0;
    int orientation = 1;  // EXIF orientation, 1..8; 5..8 turn the picture a quarter

    bool Turned() const { return orientation >= 5 && orientation <= 8; }
    // The size the picture has once shown upright.
    int ShownWidth() const { return Turned() ? height : width; }
    int ShownHeight() const { return Turned() ? width : height; }
};

// JPEG or BMP with a usable size within the pixel limit.
bool Loadable(const ImageHeader& header);

// Reads the format and size from the first bytes; Unknown when the content is
// neither JPEG nor BMP or the header is unusable.
ImageHeader ReadImageHeader(const QByteArray& bytes);

// Whether libjpeg reads a JPEG's markers up to its image data without error:
// the frame, tables and first scan header are sound and supported.
bool JpegHeaderReads(const QByteArray& bytes);

// Decodes JPEG or BMP content into 8-bit BGR with the EXIF orientation applied.
// reduction 2, 4 or 8 lets a JPEG decode straight to that fraction of its size
// (rounded up). Returns false for anything else, an oversized header or a
// broken stream.
bool DecodeImage(const QByteArray& bytes, cv::Mat* bgr, int reduction = 1);

// The largest JPEG reduction that still decodes at least shownWidth x
// shownHeight (sizes as shown upright); 1 for anything but JPEG.
int ReductionFor(const ImageHeader& header, int shownWidth, int shownHeight);

}  // namespace facelib
