#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace facelib {

// Builds a picture reduced by a whole factor from its full-size BGR rows,
// each block of factor x factor pixels averaged into one (blocks at the right
// and bottom edges may be smaller), so that only the reduced picture and one
// row of sums are ever held. Rows come one at a time, each once, in order
// from the top or from the bottom.
class RowReducer {
public:
    RowReducer(int width, int height, int factor);

    void Add(int y, const uchar* bgr);
    // The picture, once every row has come.
    cv::Mat Take() { return std::move(m_out); }

private:
    int m_width, m_height, m_factor;
    cv::Mat m_out;
    std::vector<unsigned> m_sums;
    int m_rowsIn = 0;
};

}  // namespace facelib
