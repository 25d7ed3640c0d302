// Bytes in through the loader's own path, then the resize that decodes a JPEG
// and the conversion to a bitmap.
#include <cstddef>
#include <cstdint>

#include "Geometry.h"
#include "OpenCvFaceLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static facelib::OpenCvFaceLibrary library;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    facelib::ImageHandle image = 0;
    if (library.LoadImageFromBytes(&image, bytes) != 0) return 0;
    int width = 0, height = 0;
    library.GetImageWidth(image, &width);
    library.GetImageHeight(image, &height);
    facelib::ImageHandle scaled = 0;
    library.CreateEmptyImage(&scaled);
    library.ResizeImage(image, core::FitRatio(width, height, QSize(160, 120)), scaled);
    QImage bitmap;
    library.SaveImageToBitmap(scaled, &bitmap);
    library.FreeImage(image);
    library.FreeImage(scaled);
    if (library.LiveImageCount() != 0) __builtin_trap();
    return 0;
}
