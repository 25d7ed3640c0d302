#pragma once

#include <QByteArray>
#include <opencv2/core.hpp>

namespace facelib {

enum class ImageFormat { Unknown, Jpeg, Bmp };

// Pictures larger than this are refused before any pixel is decoded.
constexpr long long kMaxImagePixels = 250'000'000;

struct ImageHeader {
    ImageFormat format = ImageFormat::Unknown;
    int width = 0;   // as stored, before any EXIF rotation
    int height = 0;
};

// Reads the format and size from the first bytes; Unknown when the content is
// neither JPEG nor BMP or the header is unusable.
ImageHeader ReadImageHeader(const QByteArray& bytes);

// Decodes JPEG or BMP content into 8-bit BGR with the EXIF orientation applied.
// Returns false for anything else, an oversized header or a broken stream.
bool DecodeImage(const QByteArray& bytes, cv::Mat* bgr);

}  // namespace facelib
