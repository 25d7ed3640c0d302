#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace facelib {

// Where a BMP's colours and pixels lie and how they are coded, read from its
// headers alone, so that a file can be measured against what it declares
// before any pixel is decoded.
struct BmpLayout {
    enum Compression { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

    long long width = 0, height = 0;
    bool topDown = false;
    int bits = 0;
    int compression = kRgb;
    long long paletteStart = 0;  // colour table, for 8 bits a pixel or fewer
    int paletteEntries = 0;
    int paletteEntryBytes = 4;  // 3 after the OS/2 core header
    long long headersEnd = 0;   // after the headers, masks and colour table
    long long dataStart = 0;    // where the pixel data begins
    quint32 masks[3] = {};      // red, green, blue, for 16 and 32 bits a pixel

    static std::optional<BmpLayout> Of(const QByteArray& bytes);

    bool RunLength() const { return compression == kRle8 || compression == kRle4; }
    long long RowBytes() const { return (width * bits + 31) / 32 * 4; }
    // Uncompressed: every row. Run-length coded: two bytes a pixel, each row
    // closed, is the most an encoder writes.
    long long DataBytes() const {
        return RunLength() ? 2 * (width + 1) * height + 2 : RowBytes() * height;
    }
    // The shortest file that holds what the headers declare.
    long long MinFileBytes() const { return dataStart + (RunLength() ? 2 : RowBytes() * height); }
};

}  // namespace facelib
