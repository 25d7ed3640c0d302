#pragma once

#include <QString>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

namespace facelib {

// A face as the program wants it: centre and frame width in pixels of the
// image searched, and the roll of the eye line in degrees.
struct FoundFace {
    cv::Point2d center;
    double width = 0;
    double angle = 0;
};

// MediaPipe's BlazeFace short-range model run with cv::dnn.
class BlazeFaceDetector {
public:
    BlazeFaceDetector();
    ~BlazeFaceDetector();
    bool Load(const QString& modelPath);
    // Largest face of score >= minScore in an 8-bit BGR image, if any.
    std::optional<FoundFace> Detect(const cv::Mat& bgr, double minScore);

private:
    struct Scored {
        FoundFace face;
        double boxWidth;
    };
    // All faces of score >= minScore with the picture placed at (margin, margin).
    std::vector<Scored> Run(const cv::Mat& bgr, int margin, double minScore);

    struct Net;
    std::unique_ptr<Net> m_net;
};

// OpenCV's LBP frontal cascade, used when the model is not available.
class CascadeDetector {
public:
    CascadeDetector();
    ~CascadeDetector();
    bool Load(const QString& cascadePath);
    std::optional<FoundFace> Detect(const cv::Mat& bgr, int minNeighbors);

private:
    struct Classifier;
    std::unique_ptr<Classifier> m_classifier;
};

}  // namespace facelib
