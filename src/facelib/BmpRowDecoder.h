#pragma once

#include <QByteArray>
#include <vector>

#include "BmpLayout.h"
#include "RowReducer.h"

namespace facelib {

// Decodes a BMP's pixels one row at a time into BGR and hands each row on in
// pieces, so that neither the whole picture nor a whole row is ever held:
// every uncompressed bit depth with its colour table or colour masks, and 8-
// and 4-bit run-length coding.
class BmpRowDecoder {
public:
    BmpRowDecoder(const QByteArray& bytes, const BmpLayout& layout);

    // Every row once, in the order the file stores them; false when the file
    // lacks data its headers declare or codes its pixels in a way we do not read.
    bool Run(RowReducer& rows);

private:
    struct Channel {
        quint32 mask = 0;
        int shift = 0;
        unsigned scale = 0;  // a field of up to 8 bits, widened as 8 bits
        int drop = 0;        // a wider field, narrowed
        uchar Of(quint32 pixel) const {
            const quint32 v = (pixel & mask) >> shift;
            return static_cast<uchar>(scale ? v * scale : v >> drop);
        }
    };

    // Pixels converted at a time from an uncompressed row.
    static constexpr long long kPieceWidth = 4096;

    bool Uncompressed(RowReducer& rows);
    bool RunLength(RowReducer& rows);
    void Convert(const uchar* row, long long from, int count, uchar* bgr) const;

    const uchar* m_data;
    long long m_size;
    BmpLayout m_layout;
    uchar m_palette[256][3] = {};
    Channel m_channels[3];
    std::vector<uchar> m_table16;  // 16-bit pixel to BGR
};

}  // namespace facelib
