#pragma once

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

}  // namespace facelib
