#pragma once

#include <opencv2/core.hpp>

namespace facelib {

// A face as the program wants it: centre and frame width in pixels of the
// image searched, the roll of the eye line in degrees, and how sure the
// detector is (0 to 1; 0 when it cannot say).
struct FoundFace {
    cv::Point2d center;
    double width = 0;
    double angle = 0;
    double score = 0;
    bool longRange = false;  // found by the long-range model
};

}  // namespace facelib
