#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdlib>

namespace core {

// What may differ from the thumbnails' format: a picture kept in memory to
// be shown again wants more quality and every chroma sample.
struct JpegQuality {
    int quality = 90;
    bool fullChroma = false;
};

// Encodes an image as a baseline JFIF 1.01 JPEG, by default at quality 90:
// YCbCr 4:2:0, standard Huffman tables, floating-point DCT, density 1:1
// without unit. Returns an empty array when libjpeg fails or memory runs out.
// grow makes and grows the output buffer as realloc does; tests hand in one
// that fails.
using Reallocate = void* (*)(void* buffer, size_t size);
QByteArray EncodeJpeg(const QImage& image, JpegQuality settings = {},
                      Reallocate grow = std::realloc);

// Decodes a JPEG this program encoded into out, already made as RGB888 at
// its size; false when libjpeg fails or the sizes differ.
bool DecodeJpeg(const QByteArray& jpeg, QImage* out);

}  // namespace core
