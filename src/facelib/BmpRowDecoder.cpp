#include "BmpRowDecoder.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace facelib {

BmpRowDecoder::BmpRowDecoder(const QByteArray& bytes, const BmpLayout& layout)
    : m_data(reinterpret_cast<const uchar*>(bytes.constData())),
      m_size(bytes.size()),
      m_layout(layout) {
    // Entries the table lacks, or the file cuts off, are black.
    for (int i = 0; i < layout.paletteEntries; ++i) {
        const long long at =
            layout.paletteStart + static_cast<long long>(i) * layout.paletteEntryBytes;
        if (at + 3 > m_size) break;
        std::memcpy(m_palette[i], m_data + at, 3);
    }
    for (int c = 0; c < 3; ++c) {
        // Red, green, blue masks; BGR order out.
        Channel& channel = m_channels[2 - c];
        channel.mask = layout.masks[c];
        if (!channel.mask) continue;
        while (!((channel.mask >> channel.shift) & 1)) ++channel.shift;
        const unsigned long long levels =
            (static_cast<unsigned long long>(channel.mask) >> channel.shift) + 1;
        // A field of n bits is scaled as 256 / 2^n, as Qt's reader did: 4 bits
        // of white are 240.
        channel.scale = static_cast<unsigned>(256 / levels);
        while ((levels >> channel.drop) > 256) ++channel.drop;
    }
    if (layout.bits == 16) {
        m_table16.resize(65536 * 3);
        for (quint32 p = 0; p < 65536; ++p)
            for (int c = 0; c < 3; ++c) m_table16[p * 3 + c] = m_channels[c].Of(p);
    }
}

bool BmpRowDecoder::Run(RowReducer& rows) {
    const BmpLayout& l = m_layout;
    if (l.compression == BmpLayout::kRle8) return l.bits == 8 && RunLength(rows);
    if (l.compression == BmpLayout::kRle4) return l.bits == 4 && RunLength(rows);
    const bool fields =
        l.compression == BmpLayout::kBitFields || l.compression == BmpLayout::kAlphaBitFields;
    if (fields ? l.bits != 16 && l.bits != 32 : l.compression != BmpLayout::kRgb) return false;
    switch (l.bits) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            return Uncompressed(rows);
        default:
            return false;
    }
}

// Pixels from..from+count of a stored row.
void BmpRowDecoder::Convert(const uchar* row, long long from, int count, uchar* bgr) const {
    const long long end = from + count;
    switch (m_layout.bits) {
        case 1:
            for (long long x = from; x < end; ++x, bgr += 3)
                std::memcpy(bgr, m_palette[(row[x >> 3] >> (7 - (x & 7))) & 1], 3);
            break;
        case 4:
            for (long long x = from; x < end; ++x, bgr += 3)
                std::memcpy(bgr, m_palette[(row[x >> 1] >> (x & 1 ? 0 : 4)) & 15], 3);
            break;
        case 8:
            for (long long x = from; x < end; ++x, bgr += 3) std::memcpy(bgr, m_palette[row[x]], 3);
            break;
        case 16:
            for (long long x = from; x < end; ++x, bgr += 3)
                std::memcpy(bgr, &m_table16[qFromLittleEndian<quint16>(row + 2 * x) * 3u], 3);
            break;
        case 24:
            std::memcpy(bgr, row + 3 * from, static_cast<size_t>(count) * 3);
            break;
        default:
            for (long long x = from; x < end; ++x, bgr += 3) {
                const quint32 pixel = qFromLittleEndian<quint32>(row + 4 * x);
                for (int c = 0; c < 3; ++c) bgr[c] = m_channels[c].Of(pixel);
            }
            break;
    }
}

// A row is converted a piece at a time, so a row of millions of pixels costs
// no more than a short one.
bool BmpRowDecoder::Uncompressed(RowReducer& rows) {
    const long long rowBytes = m_layout.RowBytes(), width = m_layout.width;
    if (m_layout.dataStart + rowBytes * m_layout.height > m_size) return false;
    std::vector<uchar> bgr(static_cast<size_t>(std::min(width, kPieceWidth)) * 3);
    for (long long r = 0; r < m_layout.height; ++r) {
        const uchar* row = m_data + m_layout.dataStart + r * rowBytes;
        for (long long x = 0; x < width; x += kPieceWidth) {
            const int count = static_cast<int>(std::min(kPieceWidth, width - x));
            Convert(row, x, count, bgr.data());
            rows.Put(x, bgr.data(), count);
        }
        rows.EndRow();
    }
    return true;
}

// Pixels the runs leave out (a jump, an early end) are colour 0. Runs hand on
// one colour and a count, so a row of millions of pixels in runs costs no
// row buffer and little time.
bool BmpRowDecoder::RunLength(RowReducer& rows) {
    const bool eight = m_layout.compression == BmpLayout::kRle8;
    const long long width = m_layout.width, height = m_layout.height;
    uchar pixels[255 * 3];
    long long row = 0, x = 0, at = m_layout.dataStart;
    long long done = 0;  // pixels of this row handed on
    auto blankTo = [&](long long end) {
        end = std::min(end, width);
        if (end > done) rows.Fill(done, end - done, m_palette[0]);
        done = std::max(done, end);
    };
    auto closeRow = [&] {
        blankTo(width);
        rows.EndRow();
        ++row;
        done = 0;
    };
    auto handedOn = [&](unsigned count) {
        x += count;
        done = std::min(x, width);
    };
    while (row < height) {
        if (at + 2 > m_size) return false;
        const unsigned count = m_data[at], code = m_data[at + 1];
        at += 2;
        if (count != 0) {  // a run of one value, or of two alternating nibbles
            blankTo(x);
            if (eight || code >> 4 == (code & 15)) {
                rows.Fill(x, count, m_palette[eight ? code : code & 15]);
            } else {
                for (unsigned i = 0; i < count; ++i)
                    std::memcpy(pixels + 3 * i, m_palette[i & 1 ? code & 15 : code >> 4], 3);
                rows.Put(x, pixels, count);
            }
            handedOn(count);
        } else if (code == 0) {  // end of the row
            closeRow();
            x = 0;
        } else if (code == 1) {  // end of the picture
            break;
        } else if (code == 2) {  // a jump right and down
            if (at + 2 > m_size) return false;
            const unsigned dx = m_data[at], dy = m_data[at + 1];
            at += 2;
            for (unsigned i = 0; i < dy && row < height; ++i) closeRow();
            x += dx;
        } else {  // literal pixels, padded to a whole word
            const long long bytes = eight ? code : (code + 1) / 2;
            if (at + bytes > m_size) return false;
            blankTo(x);
            for (unsigned i = 0; i < code; ++i) {
                const uchar b = m_data[at + (eight ? i : i / 2)];
                std::memcpy(pixels + 3 * i, m_palette[eight ? b : (i & 1 ? b & 15 : b >> 4)], 3);
            }
            rows.Put(x, pixels, code);
            handedOn(code);
            at += (bytes + 1) / 2 * 2;
        }
    }
    while (row < height) closeRow();
    return true;
}

}  // namespace facelib
