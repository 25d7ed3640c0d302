#include "ImageDecoder.h"

#include <algorithm>

#include "BmpFile.h"
#include "JpegFile.h"

namespace facelib {

ImageFormat FormatOf(const QByteArray& start) {
    if (start.startsWith(QByteArray("\xFF\xD8\xFF", 3))) return ImageFormat::Jpeg;
    if (start.startsWith("BM")) return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

ImageHeader ReadImageHeader(const QByteArray& bytes) {
    std::optional<ImageHeader> header;
    switch (FormatOf(bytes)) {
        case ImageFormat::Jpeg:
            header = JpegFile::ReadHeader(bytes);
            break;
        case ImageFormat::Bmp:
            header = BmpFile::ReadHeader(bytes);
            break;
        case ImageFormat::Unknown:
            break;
    }
    return header.value_or(ImageHeader());
}

bool Loadable(const ImageHeader& header, long long fileBytes) {
    return header.format != ImageFormat::Unknown && header.width > 0 && header.height > 0 &&
           static_cast<long long>(header.width) * header.height <= kMaxImagePixels &&
           fileBytes <= std::min(header.maxFileBytes, kMaxFileBytes) &&
           fileBytes >= header.minFileBytes;
}

int ReductionFor(const ImageHeader& header, int shownWidth, int shownHeight) {
    if (header.format == ImageFormat::Unknown) return 1;
    const int width = header.Turned() ? shownHeight : shownWidth;
    const int height = header.Turned() ? shownWidth : shownHeight;
    for (int k : {8, 4, 2})
        if ((header.width + k - 1) / k >= width && (header.height + k - 1) / k >= height) return k;
    return 1;
}

bool DecodeImage(const QByteArray& bytes, cv::Mat* bgr, int reduction) {
    switch (FormatOf(bytes)) {
        case ImageFormat::Jpeg:
            return JpegFile::Decode(bytes, reduction, bgr);
        case ImageFormat::Bmp:
            return BmpFile::Decode(bytes, reduction, bgr);
        case ImageFormat::Unknown:
            break;
    }
    return false;
}

}  // namespace facelib
