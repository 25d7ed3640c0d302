/*
 * Tells JPEG from BMP by the first bytes and hands the content to the matching reader, for the
 * header as for the pixels. A caller reads the header, checks it against the file's length, picks
 * a reduction from it and then decodes. Nothing is kept between calls: decoding looks at the first
 * bytes again.
 */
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
    // A reader's nullopt becomes a default header, whose Unknown format Loadable refuses.
    return header.value_or(ImageHeader());
}

bool Loadable(const ImageHeader& header, long long fileBytes) {
    return header.format != ImageFormat::Unknown && header.width > 0 && header.height > 0 &&
           static_cast<long long>(header.width) * header.height <= kMaxImagePixels &&
           fileBytes <= std::min(header.maxFileBytes, kMaxFileBytes) &&
           fileBytes >= header.minFileBytes;
}

namespace {

// A BMP reduced alike both ways up to this many pixels (12 MB) is decoded so;
// no picture within the pixel limit whose sides both reach 64 gets near it.
constexpr long long kMaxEvenlyReducedPixels = 4LL * 1024 * 1024;

long long CeilDiv(long long a, long long b) {
    return (a + b - 1) / b;
}

// The largest factor that still leaves at least `wanted` of `length` pixels.
int LargestFactor(long long length, long long wanted) {
    // One pixel is left even when the whole side is averaged into it.
    if (wanted <= 1) return static_cast<int>(length);
    // ceil(length / k) >= wanted holds just when k * (wanted - 1) < length. For 10 pixels and 4
    // wanted, 9 / 3 gives 3, which leaves 4; a factor of 4 would leave 3.
    return static_cast<int>(std::max(1LL, (length - 1) / (wanted - 1)));
}

}  // namespace

Reduction ReductionFor(const ImageHeader& header, int shownWidth, int shownHeight) {
    if (header.format == ImageFormat::Unknown) return {};
    // The factors apply to the stored rows and columns, so a quarter turn swaps the wanted sides.
    const int width = header.Turned() ? shownHeight : shownWidth;
    const int height = header.Turned() ? shownWidth : shownHeight;
    int even = 1;
    for (int k : {8, 4, 2})
        if (CeilDiv(header.width, k) >= width && CeilDiv(header.height, k) >= height) {
            even = k;
            break;
        }
    if (header.format != ImageFormat::Bmp ||
        CeilDiv(header.width, even) * CeilDiv(header.height, even) <= kMaxEvenlyReducedPixels)
        return {even, even};
    // A 50,000,000 x 4 BMP shown at 384 x 1 gets even = 8, still 6,250,000 pixels; across becomes
    // 49,999,999 / 383 = 130,548, while down stays 8, since LargestFactor gives only 4.
    return {std::max(even, LargestFactor(header.width, width)),
            std::max(even, LargestFactor(header.height, height))};
}

bool DecodeImage(const QByteArray& bytes, cv::Mat* bgr, int reduction) {
    return DecodeImage(bytes, bgr, Reduction{reduction, reduction});
}

bool DecodeImage(const QByteArray& bytes, cv::Mat* bgr, Reduction reduction) {
    switch (FormatOf(bytes)) {
        case ImageFormat::Jpeg:
            // Unequal factors fail here, before *bgr is touched.
            return reduction.across == reduction.down &&
                   JpegFile::Decode(bytes, reduction.across, bgr);
        case ImageFormat::Bmp:
            return BmpFile::Decode(bytes, reduction.across, reduction.down, bgr);
        case ImageFormat::Unknown:
            break;
    }
    return false;
}

}  // namespace facelib
