/*
 * Does the library work for one picture: load, turn and scale it, search it for a face, cut a
 * thumbnail from a rectangle of it. The functions keep no state of their own and work on the
 * library handed in. Images made along the way are freed before returning; only LoadScaled's
 * result passes to the caller, who has to free it.
 */
#include "PictureSteps.h"

#include "Geometry.h"
#include "PictureList.h"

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
    // Measured after the turn, so that the ratio fits the turned picture to the view.
    int width = 0, height = 0;
    library.GetImageWidth(loaded, &width);
    library.GetImageHeight(loaded, &height);
    if (source) *source = QSize(width, height);
    library.CreateEmptyImage(scaled);
    const facelib::Status resized =
        library.ResizeImage(loaded, FitRatio(width, height, view), *scaled);
    library.FreeImage(loaded);
    // When the resize fails, *scaled can already hold an image, which the caller still has to
    // free.
    return resized;
}

facelib::Status FindFace(facelib::FaceLibrary& library, int threshold, facelib::ImageHandle image,
                         facelib::TFacePosition* face) {
    // Set before each search, so a changed threshold counts from the next one on.
    library.SetFaceDetectionParameters(false, true, 384);
    library.SetFaceDetectionThreshold(threshold);
    return library.DetectFace(image, face);
}

std::optional<QImage> CutThumbnail(facelib::FaceLibrary& library, facelib::ImageHandle source,
                                   const QRect& rect, facelib::ImageHandle* scratch) {
    // Every step's failure is memory: the handles and rectangle are ours.
    bool ok = true;
    auto check = [&](facelib::Status status) {
        if (status == facelib::kOutOfMemory) ok = false;
    };
    facelib::ImageHandle crop = 0;
    check(library.CreateEmptyImage(&crop));
    // The far edges are left + width and top + height: left 10 and width 50 give 60, where
    // QRect::right() would give 59.
    check(library.CopyRect(source, rect.left(), rect.top(), rect.left() + rect.width(),
                           rect.top() + rect.height(), crop));
    int cropWidth = 0;
    library.GetImageWidth(crop, &cropWidth);

    check(library.CreateEmptyImage(scratch));
    QImage face;
    // A zero-width crop has no ratio; the thumbnail then stays blank white.
    if (ok && cropWidth > 0) {
        // A crop twice kThumbnailScaleWidth wide gets ratio 0.5, one half as wide gets 2.
        check(library.ResizeImage(crop, static_cast<double>(kThumbnailScaleWidth) / cropWidth,
                                  *scratch));
        if (ok) check(library.SaveImageToBitmap(*scratch, &face));
    }
    // Reached on success and failure alike, so neither temporary image outlives the call.
    if (crop != 0) library.FreeImage(crop);
    if (*scratch != 0) library.FreeImage(*scratch);
    *scratch = 0;
    if (!ok) return std::nullopt;

    // The top-left 105 x 120 of the face image; rows it lacks come out white.
    QImage thumbnail = ResizeKeepingTopLeft(face, kThumbnailWidth, kThumbnailHeight);
    if (thumbnail.isNull()) return std::nullopt;  // Qt's word for memory that ran out
    return thumbnail;
}

}  // namespace core
