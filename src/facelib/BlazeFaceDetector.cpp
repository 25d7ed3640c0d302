/*
 * Finds a face with an ONNX network. Run fits the picture into the square input, decodes the
 * outputs against a fixed grid of anchors, averages overlapping boxes and maps the results back to
 * picture pixels. Detect refuses what is too wide or looks drawn and keeps the widest of the rest.
 * It finds nothing until Load has succeeded. A report can cost a second pass through the network,
 * which never changes the face returned.
 */
#include "BlazeFaceDetector.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

namespace facelib {
namespace {

// Four box values, then x and y for each of six keypoints.
constexpr int kValuesPerAnchor = 16;
// Boxes that share more than this part of their union count as one face.
constexpr float kMergeOverlap = 0.3f;
// The margin of a look with one on each side, as a share of the input square.
constexpr double kLookMargin = 24.0 / 256.0;

struct Candidate {
    float score;
    float box[4];  // centre x, centre y, width, height; all in units of the input square
    // Six points as x, y pairs, in the same units as box.
    float keypoints[12];
};

// Both models: 16 x 16 cells with 2 anchors, then 8 x 8 cells with 6.
struct AnchorLayer {
    int cells;
    int perCell;
};
// 16 x 16 x 2 = 512 anchors and 8 x 8 x 6 = 384; Run tells the outputs apart by these counts, so
// they must differ.
constexpr AnchorLayer kLayers[] = {{16, 2}, {8, 6}};

// The clamp keeps exp within the range of a float.
float Sigmoid(float x) {
    return 1.0f / (1.0f + std::exp(-std::clamp(x, -80.0f, 80.0f)));
}

// Shared area over united area: two 10 x 10 boxes 5 apart share 50 of 150, a third, just enough to
// merge.
double Overlap(const cv::Rect2d& a, const cv::Rect2d& b) {
    const double inter = (a & b).area();
    const double uni = a.area() + b.area() - inter;
    return uni > 0 ? inter / uni : 0.0;
}

double Overlap(const Candidate& a, const Candidate& b) {
    auto box = [](const Candidate& c) {
        return cv::Rect2d(c.box[0] - c.box[2] / 2, c.box[1] - c.box[3] / 2, c.box[2], c.box[3]);
    };
    return Overlap(box(a), box(b));
}

// Overlapping boxes become one, averaged with their scores as weights; the
// best score stays the group's score.
std::vector<Candidate> MergeOverlapping(std::vector<Candidate> candidates) {
    // Surest first, so each group forms around its best candidate; the others are compared with
    // that one, not with the running average.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    std::vector<Candidate> merged;
    std::vector<bool> used(candidates.size(), false);
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (used[i]) continue;
        Candidate sum{};
        sum.score = candidates[i].score;
        float weight = 0;
        // Starting at i lets the candidate join its own group, so weight is never zero. Scores 0.9
        // and 0.6 with centres at 0.50 and 0.55 average to 0.52.
        for (size_t j = i; j < candidates.size(); ++j) {
            if (used[j] || Overlap(candidates[i], candidates[j]) <= kMergeOverlap) continue;
            used[j] = true;
            float w = candidates[j].score;
            for (int k = 0; k < 4; ++k) sum.box[k] += w * candidates[j].box[k];
            for (int k = 0; k < 12; ++k) sum.keypoints[k] += w * candidates[j].keypoints[k];
            weight += w;
        }
        for (float& v : sum.box) v /= weight;
        for (float& v : sum.keypoints) v /= weight;
        merged.push_back(sum);
    }
    return merged;
}

}  // namespace

struct BlazeFaceDetector::Net {
    cv::dnn::Net net;
    std::vector<cv::String> outputNames;
};

BlazeFaceDetector::BlazeFaceDetector(const BlazeFaceModel& model) : m_model(model) {}
// Defined here because unique_ptr needs the complete Net to delete it.
BlazeFaceDetector::~BlazeFaceDetector() = default;

int BlazeFaceDetector::Margin(Look look) const {
    if (look == Look::Plain) return 0;
    // 12 pixels for an input of 128, 24 for one of 256.
    return static_cast<int>(std::lround(kLookMargin * m_model.inputSize));
}

// The old network goes first and the new one is stored only after every check, so a failed load
// leaves the detector unloaded.
bool BlazeFaceDetector::Load(const QString& modelPath) {
    m_net.reset();
    QFile file(modelPath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.readAll();
    try {
        auto net = std::make_unique<Net>();
        net->net = cv::dnn::readNetFromONNX(bytes.constData(), static_cast<size_t>(bytes.size()));
        if (net->net.empty()) return false;
        net->net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        net->net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
        net->outputNames = net->net.getUnconnectedOutLayersNames();
        // Scores and boxes for each of the two anchor layers.
        if (net->outputNames.size() != 4) return false;
        m_net = std::move(net);
    } catch (const cv::Exception&) {
        return false;
    }
    return true;
}

bool BlazeFaceDetector::Loaded() const {
    return m_net != nullptr;
}

void BlazeFaceDetector::Unload() {
    m_net.reset();
}

// Needs a loaded network and a picture that is not empty; Detect checks both.
std::vector<BlazeFaceDetector::Scored> BlazeFaceDetector::Run(const cv::Mat& bgr, int margin,
                                                              double minScore, double* bestScore) {
    // The picture goes into the square input at (margin, margin), its longer
    // side filling what the margins leave; the rest stays black.
    const int inputSize = m_model.inputSize;
    // A 4000 x 3000 picture in an input of 128 with margin 12 gets content 104 and scale 0.026, so
    // it is fitted to 104 x 78.
    const int content = inputSize - 2 * margin;
    const int side = std::max(bgr.cols, bgr.rows);
    const double scale = static_cast<double>(content) / side;
    cv::Mat square(inputSize, inputSize, CV_8UC3, cv::Scalar::all(0));
    // A very narrow picture could round to zero pixels across; it keeps at least one.
    const cv::Size fitted(std::clamp(static_cast<int>(std::lround(bgr.cols * scale)), 1, content),
                          std::clamp(static_cast<int>(std::lround(bgr.rows * scale)), 1, content));
    cv::resize(bgr, square(cv::Rect(cv::Point(margin, margin), fitted)), fitted, 0, 0,
               cv::INTER_AREA);

    // Channel-last RGB in [-1, 1].
    const int shape[] = {1, inputSize, inputSize, 3};
    cv::Mat input(4, shape, CV_32F);
    cv::cvtColor(square, square, cv::COLOR_BGR2RGB);
    // The temporary Mat only wraps input's memory. Its size and type match the result exactly, so
    // convertTo writes into input instead of allocating elsewhere.
    square.convertTo(cv::Mat(inputSize, inputSize, CV_32FC3, input.ptr<float>()), CV_32F, 1 / 127.5,
                     -1.0);

    std::vector<cv::Mat> outputs;
    try {
        m_net->net.setInput(input);
        m_net->net.forward(outputs, m_net->outputNames);
    } catch (const cv::Exception& e) {
        // Memory that ran out is not a picture without a face.
        if (e.code == cv::Error::StsNoMem) throw;
        return {};
    }

    std::vector<Candidate> candidates;
    for (const AnchorLayer& layer : kLayers) {
        const size_t anchors = static_cast<size_t>(layer.cells) * layer.cells * layer.perCell;
        const cv::Mat* scores = nullptr;
        const cv::Mat* boxes = nullptr;
        // Matched by element count, so the order of the outputs does not matter: 512 scores go
        // with 8192 box values, 384 with 6144.
        for (const cv::Mat& out : outputs) {
            if (out.total() == anchors) scores = &out;
            if (out.total() == anchors * kValuesPerAnchor) boxes = &out;
        }
        if (!scores || !boxes) return {};
        const float* s = scores->ptr<float>();
        const float* r = boxes->ptr<float>();
        for (size_t a = 0; a < anchors; ++a) {
            const float score = Sigmoid(s[a]);
            // Taken before the threshold, so a report can tell the best score even when nothing
            // passes.
            if (bestScore) *bestScore = std::max(*bestScore, static_cast<double>(score));
            if (score < minScore) continue;
            // A cell's anchors lie next to each other, cells row by row. In the first layer anchor
            // 35 is in cell 17, column 1 of row 1, with its centre at 1.5 / 16 both ways.
            const int cell = static_cast<int>(a) / layer.perCell;
            const float ax = (cell % layer.cells + 0.5f) / layer.cells;
            const float ay = (cell / layer.cells + 0.5f) / layer.cells;
            const float* v = r + a * kValuesPerAnchor;
            Candidate c{};
            c.score = score;
            // The network gives offsets from the anchor's centre in input pixels; dividing turns
            // them into shares of the input.
            c.box[0] = ax + v[0] / inputSize;
            c.box[1] = ay + v[1] / inputSize;
            c.box[2] = v[2] / inputSize;
            c.box[3] = v[3] / inputSize;
            for (int k = 0; k < 6; ++k) {
                c.keypoints[2 * k] = ax + v[4 + 2 * k] / inputSize;
                c.keypoints[2 * k + 1] = ay + v[5 + 2 * k] / inputSize;
            }
            // A box without area would not overlap even itself, and its group's weight would stay
            // zero.
            if (c.box[2] > 0 && c.box[3] > 0) candidates.push_back(c);
        }
    }

    std::vector<Scored> faces;
    for (const Candidate& c : MergeOverlapping(std::move(candidates))) {
        // Undoes the placing: in the 4000 wide example, x = 0.5 is input pixel 64, and (64 - 12) /
        // 0.026 = 2000, the picture's middle.
        auto toPixels = [&](float x, float y) {
            return cv::Point2d((x * inputSize - margin) / scale, (y * inputSize - margin) / scale);
        };
        // Keypoints 0 and 1 are the eyes, the subject's right eye first.
        const cv::Point2d e1 = toPixels(c.keypoints[0], c.keypoints[1]);
        const cv::Point2d e2 = toPixels(c.keypoints[2], c.keypoints[3]);
        const cv::Point2d eyeLine = e2 - e1;
        const double eyeDistance = std::hypot(eyeLine.x, eyeLine.y);
        // Eyes in one point give no direction and would divide by zero below; the negated test
        // also drops NaN.
        if (!(eyeDistance > 0)) continue;
        // The eye line turned a quarter: level eyes, the second to the right, give (0, 1), which
        // is down because y grows downwards.
        const cv::Point2d towardsChin(-eyeLine.y / eyeDistance, eyeLine.x / eyeDistance);
        Scored found;
        // The frame comes from the eyes, not the model's box. Eyes 100 pixels apart with the
        // close-range model put the centre 15.2 pixels below their midpoint and make the width
        // 280.
        found.face.center =
            (e1 + e2) * 0.5 + towardsChin * (m_model.centreShiftPerEyeDistance * eyeDistance);
        found.face.width = m_model.widthPerEyeDistance * eyeDistance;
        // Degrees, 0 for level eyes and positive when the second eye is the lower one.
        found.face.angle = std::atan2(eyeLine.y, eyeLine.x) * 180.0 / CV_PI;
        found.face.score = c.score;
        const cv::Point2d corner = toPixels(c.box[0] - c.box[2] / 2, c.box[1] - c.box[3] / 2);
        found.box = cv::Rect2d(corner.x, corner.y, c.box[2] * inputSize / scale,
                               c.box[3] * inputSize / scale);
        found.score = c.score;
        // Keypoint 3 is the centre of the mouth.
        found.keypoints = {e1, e2, toPixels(c.keypoints[6], c.keypoints[7])};
        faces.push_back(found);
    }
    return faces;
}

std::optional<FoundFace> BlazeFaceDetector::Detect(const cv::Mat& bgr, Look look, double minScore,
                                                   LookReport* report, double reportFloor) {
    if (!m_net || bgr.empty()) return std::nullopt;
    using Verdict = CandidateReport::Verdict;
    const double longerSide = std::max(bgr.cols, bgr.rows);
    const int margin = Margin(look);
    auto check = [&](const Scored& f) {
        const bool tooWide = f.box.width > m_model.maxFaceShare * longerSide;
        // A box that is too wide is refused whatever its colours, so they are measured only when a
        // report will list them.
        const double flat = tooWide && !report ? 0 : FlatShare(bgr, f.keypoints);
        const Verdict verdict = tooWide                ? Verdict::TooWide
                                : flat > kMaxFlatShare ? Verdict::Drawn
                                                       : Verdict::Kept;
        return CandidateReport{f.score, f.box.width / longerSide, flat, verdict};
    };

    double best = 0;
    std::optional<Scored> widest;
    for (const Scored& f : Run(bgr, margin, minScore, &best)) {
        const CandidateReport seen = check(f);
        if (report) report->candidates.push_back(seen);
        // Run returns the surest first, so of two equally wide faces the surer one stays.
        if (seen.verdict == Verdict::Kept && (!widest || f.box.width > widest->box.width))
            widest = f;
    }
    if (report) {
        report->minScore = minScore;
        report->bestScore = best;
        // What came close, measured by a look that keeps less certain faces too.
        if (reportFloor < minScore)
            for (const Scored& f : Run(bgr, margin, reportFloor, nullptr)) {
                // The first pass has already listed these.
                if (f.score >= minScore) continue;
                CandidateReport seen = check(f);
                // The low score replaces whatever verdict check gave; the width and flat share it
                // measured stay in the report.
                seen.verdict = Verdict::BelowScore;
                report->candidates.push_back(seen);
            }
    }
    if (!widest) return std::nullopt;
    return widest->face;
}

}  // namespace facelib
