#include "FlatColour.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace facelib {
namespace {

// Flat: no channel varies by more than kFlatSpread over the pixel's
// kNeighbourhood x kNeighbourhood square. Grain and JPEG noise in a photo
// move it by more even on smooth skin.
constexpr int kNeighbourhood = 5;
constexpr int kFlatSpread = 1;
// Shadows crushed to black and skin blown out to white by a flash are flat
// in a photo too; they do not count as drawn.
constexpr int kNearBlack = 40;  // the lightest channel below this
constexpr int kBlownOut = 250;  // the darkest channel at least this
// How far the rectangle reaches past the eyes and the mouth, in eye distances.
constexpr double kBesideEyes = 0.15;
constexpr double kAboveEyes = 0.1;
constexpr double kBelowMouth = 0.15;

}  // namespace

double FlatShare(const cv::Mat& bgr, const FaceKeypoints& keypoints) {
    // The rectangle lies in the face's own axes, so a rolled head is measured
    // on the same part of its face as an upright one.
    const cv::Point2d eyeLine = keypoints.leftEye - keypoints.rightEye;
    const double eyeDistance = std::hypot(eyeLine.x, eyeLine.y);
    if (!(eyeDistance > 0)) return 0;
    const cv::Point2d across = eyeLine / eyeDistance;
    const cv::Point2d down(-across.y, across.x);
    const cv::Point2d toMouth = keypoints.mouth - keypoints.rightEye;
    const double mouthAcross = toMouth.dot(across), mouthDown = toMouth.dot(down);
    const double left = std::min(0.0, mouthAcross) - kBesideEyes * eyeDistance;
    const double right = std::max(eyeDistance, mouthAcross) + kBesideEyes * eyeDistance;
    const double top = std::min(0.0, mouthDown) - kAboveEyes * eyeDistance;
    const double bottom = std::max(0.0, mouthDown) + kBelowMouth * eyeDistance;
    std::vector<cv::Point> corners;
    for (const auto& [a, d] :
         {std::pair{left, top}, {right, top}, {right, bottom}, {left, bottom}}) {
        const cv::Point2d p = keypoints.rightEye + across * a + down * d;
        corners.emplace_back(static_cast<int>(std::lround(std::clamp(p.x, -1e6, 1e6))),
                             static_cast<int>(std::lround(std::clamp(p.y, -1e6, 1e6))));
    }
    const cv::Rect picture(0, 0, bgr.cols, bgr.rows);
    const cv::Rect bounds = cv::boundingRect(corners) & picture;
    if (bounds.empty()) return 0;

    // The neighbourhoods of the rectangle's border pixels reach past it.
    const int reach = kNeighbourhood / 2;
    const cv::Rect grown = cv::Rect(bounds.x - reach, bounds.y - reach, bounds.width + 2 * reach,
                                    bounds.height + 2 * reach) &
                           picture;
    // Filled plainly: Mat::ones and Mat::zeros share one object OpenCV builds
    // on first use, racing when two workers' first searches come at once.
    const cv::Mat kernel(kNeighbourhood, kNeighbourhood, CV_8U, cv::Scalar(1));
    cv::Mat highest, lowest;
    cv::dilate(bgr(grown), highest, kernel);
    cv::erode(bgr(grown), lowest, kernel);
    const cv::Rect inner = bounds - grown.tl();
    std::vector<cv::Mat> spread, channels;
    cv::split(highest(inner) - lowest(inner), spread);
    cv::split(bgr(bounds), channels);
    const cv::Mat widest = cv::max(cv::max(spread[0], spread[1]), spread[2]);
    const cv::Mat lightest = cv::max(cv::max(channels[0], channels[1]), channels[2]);
    const cv::Mat darkest = cv::min(cv::min(channels[0], channels[1]), channels[2]);

    cv::Mat inside(bounds.size(), CV_8U, cv::Scalar(0));
    for (cv::Point& c : corners) c -= bounds.tl();
    cv::fillConvexPoly(inside, corners, cv::Scalar(255));
    const int counted = cv::countNonZero(inside);
    if (counted == 0) return 0;
    const cv::Mat flat =
        (widest <= kFlatSpread) & (lightest >= kNearBlack) & (darkest < kBlownOut) & inside;
    return static_cast<double>(cv::countNonZero(flat)) / counted;
}

}  // namespace facelib
