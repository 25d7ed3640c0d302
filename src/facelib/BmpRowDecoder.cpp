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

int BmpRowDecoder::Y(long long stored) const {
    return static_cast<int>(m_layout.topDown ? stored : m_layout.height - 1 - stored);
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

void BmpRowDecoder::Convert(const uchar* in, uchar* bgr) const {
    const int width = static_cast<int>(m_layout.width);
    switch (m_layout.bits) {
        case 1:
            for (int x = 0; x < width; ++x, bgr += 3)
                std::memcpy(bgr, m_palette[(in[x >> 3] >> (7 - (x & 7))) & 1], 3);
            break;
        case 4:
            for (int x = 0; x < width; ++x, bgr += 3)
                std::memcpy(bgr, m_palette[(in[x >> 1] >> (x & 1 ? 0 : 4)) & 15], 3);
            break;
        case 8:
            for (int x = 0; x < width; ++x, bgr += 3) std::memcpy(bgr, m_palette[in[x]], 3);
            break;
        case 16:
            for (int x = 0; x < width; ++x, bgr += 3)
                std::memcpy(bgr, &m_table16[qFromLittleEndian<quint16>(in + 2 * x) * 3u], 3);
            break;
        case 24:
            std::memcpy(bgr, in, static_cast<size_t>(width) * 3);
            break;
        default:
            for (int x = 0; x < width; ++x, bgr += 3) {
                const quint32 pixel = qFromLittleEndian<quint32>(in + 4 * x);
                for (int c = 0; c < 3; ++c) bgr[c] = m_channels[c].Of(pixel);
            }
            break;
    }
}

bool BmpRowDecoder::Uncompressed(RowReducer& rows) {
    const long long rowBytes = m_layout.RowBytes();
    if (m_layout.dataStart + rowBytes * m_layout.height > m_size) return false;
    std::vector<uchar> bgr(static_cast<size_t>(m_layout.width) * 3);
    for (long long r = 0; r < m_layout.height; ++r) {
        Convert(m_data + m_layout.dataStart + r * rowBytes, bgr.data());
        rows.Add(Y(r), bgr.data());
    }
    return true;
}

// Pixels the runs leave out (a jump, an early end) are colour 0.
bool BmpRowDecoder::RunLength(RowReducer& rows) {
    const bool eight = m_layout.compression == BmpLayout::kRle8;
    const long long width = m_layout.width, height = m_layout.height;
    std::vector<uchar> index(static_cast<size_t>(width), 0);
    std::vector<uchar> bgr(static_cast<size_t>(width) * 3);
    long long row = 0, x = 0, at = m_layout.dataStart;
    auto closeRow = [&] {
        for (long long i = 0; i < width; ++i) std::memcpy(&bgr[3 * i], m_palette[index[i]], 3);
        rows.Add(Y(row++), bgr.data());
        std::fill(index.begin(), index.end(), 0);
    };
    auto put = [&](uchar value) {
        if (x < width) index[x] = value;
        ++x;
    };
    while (row < height) {
        if (at + 2 > m_size) return false;
        const unsigned count = m_data[at], code = m_data[at + 1];
        at += 2;
        if (count != 0) {  // a run of one value, or of two alternating nibbles
            for (unsigned i = 0; i < count; ++i)
                put(static_cast<uchar>(eight ? code : (i & 1 ? code & 15 : code >> 4)));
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
            for (unsigned i = 0; i < code; ++i) {
                const uchar b = m_data[at + (eight ? i : i / 2)];
                put(static_cast<uchar>(eight ? b : (i & 1 ? b & 15 : b >> 4)));
            }
            at += (bytes + 1) / 2 * 2;
        }
    }
    while (row < height) closeRow();
    return true;
}

}  // namespace facelib
