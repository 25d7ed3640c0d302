#pragma once

#include <opencv2/core.hpp>

namespace facelib {

// Where a face's eyes and mouth are, in pixels of the picture searched; the
// eyes in the models' order, the subject's right eye first.
struct FaceKeypoints {
    cv::Point2d rightEye, leftEye, mouth;
};

// A drawing fills a face with flat colour; a photographed face has grain and
// shading between the eyes and the mouth even when it is dim, grey, soft or
// blocky. Only that part is looked at: a plain wall beside a close-up is as
// flat as a cartoon. The hardest real photo measured 0.048, cartoon faces
// 0.072 and more.
inline constexpr double kMaxFlatShare = 0.06;

// Share of the pixels from just above the eye line to just under the mouth,
// and a little beyond the eyes on either side, that are flat colour.
double FlatShare(const cv::Mat& bgr, const FaceKeypoints& keypoints);

}  // namespace facelib
