#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "FoundFace.h"

namespace facelib {

// OpenCV's LBP frontal cascade, used when no model is available.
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
