#pragma once

#include <QByteArray>
#include <opencv2/core.hpp>
#include <optional>

#include "ImageHeader.h"

namespace facelib {

// A BMP of any header kind (core, info, V4, V5), with a colour table, colour
// masks or run-length coding, decoded row by row.
class BmpFile {
public:
    // The size in the header, within the pixel limit and no more than the
    // file's bytes can hold, the longest file it can need and the shortest
    // that holds its pixels.
    static std::optional<ImageHeader> ReadHeader(const QByteArray& bytes);

    // Whether the file holds every pixel its headers declare; walks the runs
    // of run-length data, decodes nothing.
    static bool Complete(const QByteArray& bytes);

    // The pixels as 8-bit BGR, reduced by whole factors across and down (each
    // block of across x down pixels averaged, the size rounded up) as they are
    // read, so that the full-size picture is never held. Fails when the file
    // lacks data its headers declare.
    static bool Decode(const QByteArray& bytes, int across, int down, cv::Mat* bgr);
};

}  // namespace facelib
