#include "PictureSteps.h"

#include "Geometry.h"

namespace core {

facelib::Status LoadScaled(facelib::FaceLibrary& library, const QString& path, QSize view,
                           facelib::ImageHandle* scaled, QSize* source, int quarterTurns) {
    facelib::ImageHandle loaded = 0;
    const facelib::Status status = library.LoadImageFromFile(&loaded, path);
    if (status != facelib::kOk) return status;
    if (quarterTurns != 0) {
        if (const facelib::Status turned = library.TurnImage(loaded, quarterTurns);
            turned != facelib::kOk) {
            library.FreeImage(loaded);
            return turned;
        }
    }
    int width = 0, height = 0;
    library.GetImageWidth(loaded, &width);
    library.GetImageHeight(loaded, &height);
    if (source) *source = QSize(width, height);
    library.CreateEmptyImage(scaled);
    const facelib::Status resized =
        library.ResizeImage(loaded, FitRatio(width, height, view), *scaled);
    library.FreeImage(loaded);
    return resized;
}

facelib::Status FindFace(facelib::FaceLibrary& library, int threshold, facelib::ImageHandle image,
                         facelib::TFacePosition* face) {
    library.SetFaceDetectionParameters(false, true, 384);
    library.SetFaceDetectionThreshold(threshold);
    return library.DetectFace(image, face);
}

}  // namespace core
