#pragma once

#include <QByteArray>
#include <opencv2/core.hpp>
#include <optional>

#include "ImageHeader.h"

namespace facelib {

// A BMP read through Qt's own reader, which knows every header kind (core,
// info, V4, V5), bit fields, palettes and run-length coding.
class BmpFile {
public:
    // The size the reader finds in the header, within the pixel limit and no
    // more than the file's bytes can hold, and the longest file it can need.
    static std::optional<ImageHeader> ReadHeader(const QByteArray& bytes);

    // The pixels as 8-bit BGR; the header is checked again first, so nothing
    // over the pixel limit is ever allocated. Fails when the file lacks data
    // its headers declare; at most 4 bytes a pixel are held at once.
    static bool Decode(const QByteArray& bytes, cv::Mat* bgr);
};

}  // namespace facelib
