#include "RowReducer.h"

#include <algorithm>
#include <cstring>

namespace facelib {

RowReducer::RowReducer(int width, int height, int factor)
    : m_width(width), m_height(height), m_factor(std::max(1, factor)) {
    m_out.create((height + m_factor - 1) / m_factor, (width + m_factor - 1) / m_factor, CV_8UC3);
    if (m_factor > 1) m_sums.assign(static_cast<size_t>(m_out.cols) * 3, 0);
}

void RowReducer::Add(int y, const uchar* bgr) {
    if (m_factor == 1) {
        std::memcpy(m_out.ptr(y), bgr, static_cast<size_t>(m_width) * 3);
        return;
    }
    unsigned* sums = m_sums.data();
    for (int x = 0, block = 0; x < m_width; x += m_factor, ++block) {
        const int end = std::min(m_width, x + m_factor);
        unsigned b = 0, g = 0, r = 0;
        for (const uchar* p = bgr + 3 * x; p < bgr + 3 * end; p += 3)
            b += p[0], g += p[1], r += p[2];
        sums[3 * block] += b;
        sums[3 * block + 1] += g;
        sums[3 * block + 2] += r;
    }
    const int blockRow = y / m_factor;
    const int rowsInBlock = std::min(m_factor, m_height - blockRow * m_factor);
    if (++m_rowsIn < rowsInBlock) return;
    uchar* out = m_out.ptr(blockRow);
    for (int block = 0; block < m_out.cols; ++block) {
        const int cols = std::min(m_factor, m_width - block * m_factor);
        const unsigned count = static_cast<unsigned>(cols * rowsInBlock);
        for (int c = 0; c < 3; ++c)
            out[3 * block + c] = static_cast<uchar>((sums[3 * block + c] + count / 2) / count);
    }
    std::fill(m_sums.begin(), m_sums.end(), 0u);
    m_rowsIn = 0;
}

}  // namespace facelib
