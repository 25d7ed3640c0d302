#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "DetectionReport.h"
#include "FlatColour.h"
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
    // The widest box taken, as a share of the picture's longer side.
    double maxFaceShare;
};

// Close-range: frames portraits.
inline constexpr BlazeFaceModel kShortRangeModel{128, 0.152, 2.80, 1.0};
// Long-range: finds the small faces the close-range model cannot see. It
// looks only where that model found nothing, so a face as wide as a
// close-up is one the other passed over rightly: a cat's head in a blocky
// JPEG, half the picture wide. The widest real face it found was a fifth.
inline constexpr BlazeFaceModel kLongRangeModel{256, 0.125, 2.95, 0.4};

// A BlazeFace model run with cv::dnn.
class BlazeFaceDetector {
public:
    // A look with a margin gives a face cut by the picture's edge, or one
    // filling most of it, the context it lacks at the input's edge.
    enum class Look { Plain, WithMargin };

    explicit BlazeFaceDetector(const BlazeFaceModel& model);
    ~BlazeFaceDetector();
    bool Load(const QString& modelPath);
    bool Loaded() const;
    void Unload();
    // The widest face of score >= minScore in an 8-bit BGR image that is
    // neither wider than the model takes nor drawn, if any. With a report,
    // also lists what scored at least reportFloor and why it was refused.
    std::optional<FoundFace> Detect(const cv::Mat& bgr, Look look, double minScore,
                                    LookReport* report = nullptr, double reportFloor = 1.0);

private:
    struct Scored {
        FoundFace face;
        FaceKeypoints keypoints;
        cv::Rect2d box;  // the model's box, in pixels of the image searched
        double score;
    };
    // All faces of score >= minScore with the picture placed at (margin, margin).
    std::vector<Scored> Run(const cv::Mat& bgr, int margin, double minScore, double* bestScore);
    // The margin of a look, in input pixels.
    int Margin(Look look) const;

    BlazeFaceModel m_model;
    struct Net;
    std::unique_ptr<Net> m_net;
};

}  // namespace facelib
