#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "FoundFace.h"

namespace facelib {

// What sets MediaPipe's two BlazeFace models apart; their anchors and outputs
// are laid out alike.
struct BlazeFaceModel {
    int inputSize;
    // From the eye keypoints to a frame that runs from the top of the hair to
    // just under the chin.
    double centreShiftPerEyeDistance;
    double widthPerEyeDistance;
    // A face counts only when the first look scores it minScore and both
    // looks together do on average: the long-range model also scores animals
    // and round things high in one look now and then.
    bool confirmInBothLooks;
    // The widest box taken, as a share of the picture's longer side.
    double maxFaceShare;
};

// Close-range: frames portraits.
inline constexpr BlazeFaceModel kShortRangeModel{128, 0.152, 2.80, false, 1.0};
// Long-range: finds the small faces the close-range model cannot see. It
// looks only where that model found nothing, so a face as wide as a
// close-up is one the other passed over rightly: a cat's head in a blocky
// JPEG, half the picture wide. The widest real face it found was a fifth.
inline constexpr BlazeFaceModel kLongRangeModel{256, 0.125, 2.95, true, 0.4};

// A BlazeFace model run with cv::dnn.
class BlazeFaceDetector {
public:
    explicit BlazeFaceDetector(const BlazeFaceModel& model);
    ~BlazeFaceDetector();
    bool Load(const QString& modelPath);
    bool Loaded() const;
    // Widest face of score >= minScore in an 8-bit BGR image, if any.
    std::optional<FoundFace> Detect(const cv::Mat& bgr, double minScore);

private:
    struct Scored {
        FoundFace face;
        cv::Rect2d box;  // the model's box, in pixels of the image searched
        double score;
    };
    // All faces of score >= minScore with the picture placed at (margin, margin).
    std::vector<Scored> Run(const cv::Mat& bgr, int margin, double minScore);
    std::vector<Scored> ConfirmedInBothLooks(const cv::Mat& bgr, double minScore);
    // The margin of the second look, in input pixels.
    int SecondLookMargin() const;

    BlazeFaceModel m_model;
    struct Net;
    std::unique_ptr<Net> m_net;
};

}  // namespace facelib
