/*
 * Averages full-size BGR rows into a smaller picture, or copies them straight through when both
 * factors are 1. Put and Fill add pixels to per-column sums, which EndRow turns into an output row
 * once a block's last row is in. Only EndRow moves to another row, so it must follow all of a
 * row's pieces.
 */
#include "RowReducer.h"

#include <algorithm>
#include <cstring>

namespace facelib {

RowReducer::RowReducer(int width, int height, int across, int down, bool fromTop)
    : m_width(width),
      m_height(height),
      m_across(std::max(1, across)),
      m_down(std::max(1, down)),
      m_fromTop(fromTop) {
    // Rounding up gives a partial edge block its own pixel: width 10 with across 4 makes 3
    // columns.
    m_out.create((height + m_down - 1) / m_down, (width + m_across - 1) / m_across, CV_8UC3);
    if (!Whole()) m_sums.assign(static_cast<size_t>(m_out.cols) * 3, 0);
}

void RowReducer::Put(long long x, const uchar* bgr, long long count) {
    count = std::min(count, m_width - x);
    if (count <= 0) return;
    if (Whole()) {
        std::memcpy(m_out.ptr(Y()) + 3 * x, bgr, static_cast<size_t>(count) * 3);
        return;
    }
    const long long end = x + count;
    while (x < end) {
        // A piece may start or end inside a block: x 5, count 6, across 4 puts pixels 5 to 7 in
        // block 1 and 8 to 10 in block 2.
        const long long block = x / m_across;
        const long long stop = std::min(end, (block + 1) * m_across);
        unsigned long long b = 0, g = 0, r = 0;
        for (; x < stop; ++x, bgr += 3) b += bgr[0], g += bgr[1], r += bgr[2];
        unsigned long long* sums = &m_sums[3 * block];
        sums[0] += b, sums[1] += g, sums[2] += r;
    }
}

// A run costs its blocks, not its pixels: a row of millions in runs of 255.
void RowReducer::Fill(long long x, long long count, const uchar* bgr) {
    count = std::min(count, m_width - x);
    if (count <= 0) return;
    if (Whole()) {
        uchar* out = m_out.ptr(Y()) + 3 * x;
        for (long long i = 0; i < count; ++i, out += 3) std::memcpy(out, bgr, 3);
        return;
    }
    const long long end = x + count;
    while (x < end) {
        const long long block = x / m_across;
        const long long stop = std::min(end, (block + 1) * m_across);
        unsigned long long* sums = &m_sums[3 * block];
        for (int c = 0; c < 3; ++c) sums[c] += static_cast<unsigned long long>(bgr[c]) * (stop - x);
        x = stop;
    }
}

void RowReducer::EndRow() {
    const int y = Y();
    ++m_rowsDone;
    if (Whole()) return;
    const int blockRow = y / m_down;
    // Bottom-up, the short block comes first: with height 10 and down 4, rows 9 and 8 alone
    // complete block row 2.
    const int rowsInBlock = std::min(m_down, m_height - blockRow * m_down);
    if (++m_rowsInBlock < rowsInBlock) return;
    uchar* out = m_out.ptr(blockRow);
    for (int block = 0; block < m_out.cols; ++block) {
        const long long cols = std::min<long long>(m_across, m_width - 1LL * block * m_across);
        // The divisor is the pixels the block covers, not those received, so a skipped pixel
        // counts as black; adding half of it rounds to nearest.
        const unsigned long long count = static_cast<unsigned long long>(cols) * rowsInBlock;
        for (int c = 0; c < 3; ++c)
            out[3 * block + c] = static_cast<uchar>((m_sums[3 * block + c] + count / 2) / count);
    }
    std::fill(m_sums.begin(), m_sums.end(), 0ULL);
    m_rowsInBlock = 0;
}

}  // namespace facelib
