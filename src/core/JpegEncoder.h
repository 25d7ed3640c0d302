#pragma once

#include <QByteArray>
#include <QImage>

namespace core {

// Encodes an image as a baseline JFIF 1.01 JPEG at quality 90: YCbCr 4:2:0,
// standard Huffman tables, floating-point DCT, density 1:1 without unit.
// Returns an empty array when libjpeg fails.
QByteArray EncodeJpeg(const QImage& image);

}  // namespace core
