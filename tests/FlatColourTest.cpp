#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "FlatColour.h"

namespace {

// Eyes 40 pixels apart, the mouth 45 below them: the rectangle measured runs
// from x 74 to 126 and from y 76 to 131.
const facelib::FaceKeypoints kFace{{80, 80}, {120, 80}, {100, 125}};
const cv::Rect kBetweenEyesAndMouth(74, 76, 53, 56);

cv::Mat Grain(cv::Size size, int level, int spread) {
    cv::Mat out(size, CV_8UC3);
    cv::RNG random(7);
    random.fill(out, cv::RNG::UNIFORM, cv::Scalar::all(level), cv::Scalar::all(level + spread + 1));
    return out;
}

}  // namespace

TEST(FlatColour, SharesCountOnlyFlatMidtonesBetweenTheEyesAndTheMouth) {
    const cv::Size size(200, 200);
    struct Case {
        const char* name;
        cv::Mat picture;
        double share;
    };
    cv::Mat closeUpOnPlainWall(size, CV_8UC3, cv::Scalar::all(128));
    Grain(kBetweenEyesAndMouth.size(), 120, 3).copyTo(closeUpOnPlainWall(kBetweenEyesAndMouth));
    cv::Mat halfDrawn = Grain(size, 120, 3);
    halfDrawn(cv::Rect(0, 0, 100, 200)).setTo(cv::Scalar(90, 140, 200));
    const Case cases[] = {
        {"one flat colour", cv::Mat(size, CV_8UC3, cv::Scalar(60, 120, 200)), 1.0},
        {"a plain wall around a grainy face", closeUpOnPlainWall, 0.0},
        {"varying by 1 is flat", Grain(size, 128, 1), 1.0},
        {"varying by 2 is not", Grain(size, 128, 2), 0.0},
        {"flat near-black shadow", cv::Mat(size, CV_8UC3, cv::Scalar(39, 30, 20)), 0.0},
        {"flat dark but not black", cv::Mat(size, CV_8UC3, cv::Scalar(40, 30, 20)), 1.0},
        {"flat blown-out skin", cv::Mat(size, CV_8UC3, cv::Scalar(250, 252, 255)), 0.0},
        {"flat light but not blown out", cv::Mat(size, CV_8UC3, cv::Scalar(249, 252, 255)), 1.0},
        // Columns 74 to 97: the two before the grain see it in their neighbourhood.
        {"the left half drawn", halfDrawn, 24.0 / 53},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(facelib::FlatShare(c.picture, kFace), c.share, 0.03);
    }
}

TEST(FlatColour, RectangleFollowsARolledHead) {
    // A face rolled 45 degrees, eyes 40 apart and the mouth 45 below them:
    // grain only on the face's own rectangle (and a little around it), flat
    // colour in the corners of its upright bounding box.
    const cv::Point2d across(std::sqrt(0.5), std::sqrt(0.5)), down(-across.y, across.x);
    const cv::Point2d eye(100, 100);
    const facelib::FaceKeypoints rolled{eye, eye + 40 * across, eye + 20 * across + 45 * down};
    const cv::Point2d centre = eye + 20 * across + 23.5 * down;
    auto grainOn = [&](const cv::RotatedRect& area) {
        cv::Mat picture(200, 200, CV_8UC3, cv::Scalar::all(128));
        cv::Point2f corners[4];
        area.points(corners);
        std::vector<cv::Point> polygon(corners, corners + 4);
        cv::Mat inside = cv::Mat::zeros(picture.size(), CV_8U);
        cv::fillConvexPoly(inside, polygon, cv::Scalar(255));
        Grain(picture.size(), 120, 3).copyTo(picture, inside);
        return picture;
    };
    EXPECT_LT(facelib::FlatShare(grainOn({centre, {58, 61}, 45}), rolled), 0.03);
    // Grain on a smaller upright square leaves the rolled
    // rectangle's ends flat.
    EXPECT_GT(facelib::FlatShare(grainOn({centre, {40, 40}, 0}), rolled), 0.2);
}
