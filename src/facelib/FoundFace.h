#pragma once

#include <opencv2/core.hpp>

namespace facelib {

// A face as the program wants it: centre and frame width in pixels of the
// image searched, and the roll of the eye line in degrees.
struct FoundFace {
    cv::Point2d center;
    double width = 0;
    double angle = 0;
};

}  // namespace facelib
