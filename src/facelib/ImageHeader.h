#pragma once

namespace facelib {

enum class ImageFormat { Unknown, Jpeg, Bmp };

// Pictures larger than this are refused before any pixel is decoded.
constexpr long long kMaxImagePixels = 250'000'000;
// What may follow a picture's own data: padding, a second picture of a
// multi-picture file, a phone's motion clip. A file longer than its picture
// needs plus this is something else, and is refused unread.
constexpr long long kTrailingBytes = 16LL * 1024 * 1024;
// Nothing the pixel limit allows needs more: 32 bits a pixel, uncompressed.
constexpr long long kMaxFileBytes = kMaxImagePixels * 4 + kTrailingBytes;

struct ImageHeader {
    ImageFormat format = ImageFormat::Unknown;
    int width = 0;  // as stored, before any EXIF rotation
    int height = 0;
    int orientation = 1;         // EXIF orientation, 1..8; 5..8 turn the picture a quarter
    long long maxFileBytes = 0;  // the longest file this picture can need
    long long minFileBytes = 0;  // the shortest file that can hold its pixels

    bool Turned() const { return orientation >= 5 && orientation <= 8; }
    // The size the picture has once shown upright.
    int ShownWidth() const { return Turned() ? height : width; }
    int ShownHeight() const { return Turned() ? width : height; }
};

}  // namespace facelib
