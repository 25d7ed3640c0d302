#include "CascadeDetector.h"

#include <QFile>
#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <vector>

namespace facelib {
namespace {

// Calibration of the cascade's square box to the frame the models give.
constexpr double kCascadeCentreLift = 0.039;
constexpr double kCascadeWidthFactor = 1.060;

}  // namespace

struct CascadeDetector::Classifier {
    cv::CascadeClassifier cascade;
};

CascadeDetector::CascadeDetector() = default;
CascadeDetector::~CascadeDetector() = default;

bool CascadeDetector::Load(const QString& cascadePath) {
    auto classifier = std::make_unique<Classifier>();
    try {
        // Read through Qt and parsed from memory: OpenCV would open the path
        // with the narrow API, which on Windows loses letters outside the
        // ANSI code page.
        QFile file(cascadePath);
        if (!file.open(QIODevice::ReadOnly)) return false;
        const cv::FileStorage storage(file.readAll().toStdString(),
                                      cv::FileStorage::READ | cv::FileStorage::MEMORY);
        if (!storage.isOpened() || !classifier->cascade.read(storage.getFirstTopLevelNode()))
            return false;
    } catch (const cv::Exception&) {
        return false;
    }
    m_classifier = std::move(classifier);
    return true;
}

std::optional<FoundFace> CascadeDetector::Detect(const cv::Mat& bgr, int minNeighbors) {
    if (!m_classifier || bgr.empty()) return std::nullopt;
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::equalizeHist(grey, grey);
    std::vector<cv::Rect> faces;
    try {
        m_classifier->cascade.detectMultiScale(grey, faces, 1.1, std::max(minNeighbors, 0), 0,
                                               cv::Size(24, 24));
    } catch (const cv::Exception& e) {
        // Memory that ran out is not a picture without a face.
        if (e.code == cv::Error::StsNoMem) throw;
        return std::nullopt;
    }
    if (faces.empty()) return std::nullopt;
    const cv::Rect& r =
        *std::max_element(faces.begin(), faces.end(),
                          [](const cv::Rect& a, const cv::Rect& b) { return a.width < b.width; });
    FoundFace found;
    found.center =
        cv::Point2d(r.x + r.width / 2.0, r.y + r.height / 2.0 - kCascadeCentreLift * r.width);
    found.width = kCascadeWidthFactor * r.width;
    return found;
}

}  // namespace facelib
