#include "BlazeFaceSearch.h"

#include <algorithm>

namespace facelib {
namespace {

// The close-range model's look with a margin scores some round things, an
// alarm clock among them, higher than its first look; it has to be surer.
constexpr double kMarginLookExtra = 0.05;
// The lowest score a report lists.
constexpr double kReportFloor = 0.5;

}  // namespace

std::optional<FoundFace> BlazeFaceSearch::Find(const cv::Mat& bgr, double minScore,
                                               DetectionReport* report) {
    using Look = BlazeFaceDetector::Look;
    struct Step {
        const char* name;
        BlazeFaceDetector* model;
        Look look;
        double minScore;
    };
    // Each look only where the ones before kept nothing: the close-range
    // model frames portraits; its look with a margin rescues faces cut by the
    // picture's edge and close-ups that fill most of it; the long-range model
    // finds the small faces in a wide scene. One look of the long-range
    // model: a second one scores small faces lower, not animals.
    const Step steps[] = {
        {"close-range", &m_closeRange, Look::Plain, minScore},
        {"close-range with margin", &m_closeRange, Look::WithMargin,
         std::min(minScore + kMarginLookExtra, 0.999)},
        {"long-range", &m_longRange, Look::Plain, minScore},
    };
    std::optional<FoundFace> found;
    for (const Step& step : steps) {
        if (found && !report) break;
        LookReport* seen = nullptr;
        if (report && step.model->Loaded()) {
            seen = &report->looks.emplace_back();
            seen->name = QString::fromLatin1(step.name);
        }
        std::optional<FoundFace> face =
            step.model->Detect(bgr, step.look, step.minScore, seen, kReportFloor);
        if (face && !found) {
            found = face;
            found->longRange = step.model == &m_longRange;
            if (report) report->decidingLook = static_cast<int>(report->looks.size()) - 1;
        }
    }
    return found;
}

}  // namespace facelib
