#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

namespace facelib {

// Names an image held inside the library; 0 is never a valid handle.
using ImageHandle = std::int32_t;
// 0 means success; anything else is a failure.
using Status = std::int32_t;

constexpr Status kOk = 0;
constexpr Status kFailed = -1;
constexpr Status kBadHandle = -2;
constexpr Status kBadArgument = -3;
constexpr Status kNoFace = -4;
// Memory ran out during the operation; nothing was made, and what the library
// held before is intact.
constexpr Status kOutOfMemory = -5;

// Face position in pixels of the searched image. Only the first three fields are
// read by the program; the rest is what the detector knows besides.
struct TFacePosition {
    std::int32_t CenterX = 0;
    std::int32_t CenterY = 0;
    std::int32_t FaceWidth = 0;
    double Angle = 0.0;  // roll of the eye line, degrees, clockwise in image coordinates
    double Score = 0.0;  // how sure the detector is, 0 to 1; 0 when it cannot say
    // Found only by the model for small faces far off, which also takes
    // turned pictures for faces.
    bool LongRange = false;
};

// The image and face operations the program calls, in the order and with the
// values it calls them. Abstract so that tests can script detection.
class FaceLibrary {
public:
    virtual ~FaceLibrary() = default;

    virtual Status Initialize(const QString& dataPath) = 0;
    virtual Status LoadImageFromFile(ImageHandle* image, const QString& path) = 0;
    virtual Status GetImageWidth(ImageHandle image, int* width) = 0;
    virtual Status GetImageHeight(ImageHandle image, int* height) = 0;
    virtual Status CreateEmptyImage(ImageHandle* image) = 0;
    virtual Status ResizeImage(ImageHandle source, double ratio, ImageHandle destination) = 0;
    // Copies (x1, y1)-(x2, y2), right and bottom exclusive; area outside the
    // source comes out white.
    virtual Status CopyRect(ImageHandle source, int x1, int y1, int x2, int y2,
                            ImageHandle destination) = 0;
    virtual Status SaveImageToBitmap(ImageHandle image, QImage* bitmap) = 0;
    // An image holding a copy of the bitmap's pixels: a picture another
    // instance loaded and scaled joins this one without its file being read again.
    virtual Status LoadImageFromBitmap(ImageHandle* image, const QImage& bitmap) = 0;
    virtual Status FreeImage(ImageHandle image) = 0;
    // Turns the image by quarterTurns quarter turns clockwise (negative:
    // anticlockwise). On a picture just loaded it acts as one more turn of its
    // EXIF orientation, so the result is that of the same photo stored so.
    virtual Status TurnImage(ImageHandle image, int quarterTurns) = 0;
    virtual Status SetFaceDetectionParameters(bool handleArbitraryRotations,
                                              bool determineRotationAngle,
                                              int internalResizeWidth) = 0;
    virtual Status SetFaceDetectionThreshold(int threshold) = 0;
    virtual Status DetectFace(ImageHandle image, TFacePosition* position) = 0;

    // Images currently held; lets tests and tools prove nothing leaks.
    virtual int LiveImageCount() const = 0;

    // Gives back memory kept to be used again, once a batch is done with it.
    virtual void ReleaseHeld() {}

    // A fresh library of the same kind and settings, not yet initialised, for
    // another thread; nullptr when this one's answers cannot be repeated there.
    virtual std::unique_ptr<FaceLibrary> NewInstance() const { return nullptr; }
};

}  // namespace facelib
