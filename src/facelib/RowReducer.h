#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace facelib {

// Builds a picture reduced by whole factors across and down from its
// full-size BGR rows, each block of across x down pixels averaged into one
// (blocks at the right and bottom edges may be smaller), so that only the
// reduced picture and one row of sums are ever held, however wide or tall the
// picture is. A row comes in pieces, each pixel once, then is closed; rows
// come one at a time, each once, from the top or from the bottom.
class RowReducer {
public:
    RowReducer(int width, int height, int across, int down, bool fromTop);

    // count pixels of the row being read from x on, 3 bytes each.
    void Put(long long x, const uchar* bgr, long long count);
    // count pixels of one colour from x on.
    void Fill(long long x, long long count, const uchar* bgr);
    // Ends the row being read; the next piece belongs to the next row.
    void EndRow();
    // The picture, once every row has come.
    cv::Mat Take() { return std::move(m_out); }

private:
    bool Whole() const { return m_across == 1 && m_down == 1; }
    int Y() const { return m_fromTop ? m_rowsDone : m_height - 1 - m_rowsDone; }

    int m_width, m_height, m_across, m_down;
    bool m_fromTop;
    cv::Mat m_out;
    std::vector<unsigned long long> m_sums;  // per reduced column, B G R
    int m_rowsDone = 0;
    int m_rowsInBlock = 0;
};

}  // namespace facelib
