#pragma once

#include <optional>

#include "BlazeFaceDetector.h"
#include "DetectionReport.h"
#include "FoundFace.h"

namespace facelib {

// The two BlazeFace models in the order that frames every portrait and finds
// small faces without framing drawings, animals or round things.
class BlazeFaceSearch {
public:
    BlazeFaceDetector& CloseRange() { return m_closeRange; }
    BlazeFaceDetector& LongRange() { return m_longRange; }
    bool Loaded() const { return m_closeRange.Loaded() || m_longRange.Loaded(); }
    // The face in an 8-bit BGR image, if any. With a report every look runs
    // and lists what it saw, also below minScore.
    std::optional<FoundFace> Find(const cv::Mat& bgr, double minScore,
                                  DetectionReport* report = nullptr);

private:
    BlazeFaceDetector m_closeRange{kShortRangeModel};
    BlazeFaceDetector m_longRange{kLongRangeModel};
};

}  // namespace facelib
