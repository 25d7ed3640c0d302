#pragma once

#include <memory>

#include "DetectionReport.h"
#include "FaceLibrary.h"

namespace facelib {

// Which detector a library runs.
enum class Detector { BlazeFace, LbpCascade, None };

struct OpenCvOptions {
    // The close-range BlazeFace model file; empty means the usual places (next
    // to the program, then the installed data folder).
    QString modelPath;
    // The long-range model file; empty means the usual places, or the folder
    // of modelPath when that is given.
    QString backModelPath;
    // The LBP cascade that stands in when the model cannot be loaded; empty
    // means the one opencv-data installs.
    QString cascadePath;
};

// The face library on OpenCV: images are decoded and kept as 8-bit BGR matrices.
class OpenCvFaceLibrary : public FaceLibrary {
public:
    explicit OpenCvFaceLibrary(OpenCvOptions options = {});
    ~OpenCvFaceLibrary() override;

    Status Initialize(const QString& dataPath) override;
    Status LoadImageFromFile(ImageHandle* image, const QString& path) override;
    Status GetImageWidth(ImageHandle image, int* width) override;
    Status GetImageHeight(ImageHandle image, int* height) override;
    Status CreateEmptyImage(ImageHandle* image) override;
    Status ResizeImage(ImageHandle source, double ratio, ImageHandle destination) override;
    Status CopyRect(ImageHandle source, int x1, int y1, int x2, int y2,
                    ImageHandle destination) override;
    Status SaveImageToBitmap(ImageHandle image, QImage* bitmap) override;
    Status LoadImageFromBitmap(ImageHandle* image, const QImage& bitmap) override;
    Status FreeImage(ImageHandle image) override;
    Status TurnImage(ImageHandle image, int quarterTurns) override;
    Status SetFaceDetectionParameters(bool handleArbitraryRotations, bool determineRotationAngle,
                                      int internalResizeWidth) override;
    Status SetFaceDetectionThreshold(int threshold) override;
    Status DetectFace(ImageHandle image, TFacePosition* position) override;
    int LiveImageCount() const override;
    // Also leaves OpenCV's own thread pool at one thread: the caller's threads
    // share out the cores, and a pool would only compete with them.
    std::unique_ptr<FaceLibrary> NewInstance() const override;

    // DetectFace that also tells what each look of the models saw.
    Status DetectFace(ImageHandle image, TFacePosition* position, DetectionReport* report);

    // LoadImageFromFile on the file's content.
    Status LoadImageFromBytes(ImageHandle* image, const QByteArray& bytes);

    Detector ActiveDetector() const;

    // Gives back the memory held to be used again rather than in use: freed
    // pictures' blocks and file buffers, of every library in the process.
    void ReleaseHeld() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace facelib
