#pragma once

#include <QByteArray>
#include <opencv2/core.hpp>
#include <optional>

#include "ImageHeader.h"

namespace facelib {

// A JPEG read through libjpeg alone: the size from its frame header, the
// orientation from its first EXIF block, the pixels from its (scaled) decode,
// turned upright here so size and pixels always agree. Memory that runs out
// is thrown as std::bad_alloc, not taken for a broken file.
class JpegFile {
public:
    // Progressive files need their whole coefficient buffer; past this they are
    // refused instead of decoded (about 89 megapixels of 4:2:0 colour).
    static constexpr long kMaxDecoderMemory = 256L * 1024 * 1024;
    // Ordinary encoders write about ten scans; a file with many more repeats
    // work over the whole picture for every one of them.
    static constexpr int kMaxScans = 100;

    // Everything up to the first scan must read cleanly and describe a
    // picture libjpeg can turn into colour; nullopt otherwise.
    static std::optional<ImageHeader> ReadHeader(const QByteArray& bytes);

    // Decodes at 1/reduction (1, 2, 4 or 8, rounded up) into 8-bit BGR, upright.
    // Fails on data that ends early or is corrupt enough for libjpeg to fill
    // in grey, on a progressive file in which some coefficient never came in
    // any scan (one that lacks only refinement bits is taken), and on files
    // past the scan or memory caps.
    static bool Decode(const QByteArray& bytes, int reduction, cv::Mat* bgr);
};

}  // namespace facelib
