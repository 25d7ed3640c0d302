/*
 * Finds one face in a BGR picture in two independent ways, and gives both results as the same kind
 * of frame around the head. The neural detector fits the picture into a small square, runs the
 * network, decodes its anchors, merges overlapping boxes and maps the eyes back to picture pixels,
 * from which the frame is derived. The cascade detector searches an equalised grey copy and
 * corrects the box it gets. Each keeps its own loaded model, and Detect finds nothing until Load
 * has succeeded.
 */
#include "FaceDetectors.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <vector>

namespace facelib {
namespace {

constexpr int kInputSize = 128;
// Four box values, then six keypoints of x and y.
constexpr int kValuesPerAnchor = 16;
constexpr float kMergeOverlap = 0.3f;
// Leaves 128 - 2 * 12 = 104 input pixels for the picture's longer side.
constexpr int kSecondLookMargin = 12;

// Calibration from the eye keypoints to a frame that runs from the top of the
// hair to just under the chin.
constexpr double kCentreShiftPerEyeDistance = 0.152;
constexpr double kWidthPerEyeDistance = 2.80;

// Calibration of the cascade's square box to the same frame.
constexpr double kCascadeCentreLift = 0.039;
// A box 100 pixels wide becomes a frame 106 wide, its centre 3.9 pixels higher.
constexpr double kCascadeWidthFactor = 1.060;

struct Candidate {
    float score;
    float box[4];  // centre x, centre y, width, height; all in units of the input square
    float keypoints[12];
};

struct AnchorLayer {
    int cells;
    int perCell;
};
// Gives 16 * 16 * 2 = 512 and 8 * 8 * 6 = 384 anchors; Run tells the network's outputs apart by
// these counts, so they must match the model.
constexpr AnchorLayer kLayers[] = {{16, 2}, {8, 6}};

float Sigmoid(float x) {
    // The clamp keeps exp within what a float can hold.
    return 1.0f / (1.0f + std::exp(-std::clamp(x, -80.0f, 80.0f)));
}

float Overlap(const Candidate& a, const Candidate& b) {
    float ax0 = a.box[0] - a.box[2] / 2, ax1 = a.box[0] + a.box[2] / 2;
    float ay0 = a.box[1] - a.box[3] / 2, ay1 = a.box[1] + a.box[3] / 2;
    float bx0 = b.box[0] - b.box[2] / 2, bx1 = b.box[0] + b.box[2] / 2;
    float by0 = b.box[1] - b.box[3] / 2, by1 = b.box[1] + b.box[3] / 2;
    float iw = std::max(0.0f, std::min(ax1, bx1) - std::max(ax0, bx0));
    float ih = std::max(0.0f, std::min(ay1, by1) - std::max(ay0, by0));
    float inter = iw * ih;
    float uni = a.box[2] * a.box[3] + b.box[2] * b.box[3] - inter;
    return uni > 0 ? inter / uni : 0.0f;
}

// Overlapping boxes become one, averaged with their scores as weights.
std::vector<Candidate> MergeOverlapping(std::vector<Candidate> candidates) {
    // Strongest first, so each group forms around its best box; the others are compared with that
    // box, not with the growing average.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    std::vector<Candidate> merged;
    std::vector<bool> used(candidates.size(), false);
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (used[i]) continue;
        // The merged score stays 0; Run uses only the box and keypoints afterwards.
        Candidate sum{};
        float weight = 0;
        // Starts at i itself, which overlaps itself fully. Weight is therefore above 0 at the
        // division, as long as boxes have a positive size, which Run sees to.
        for (size_t j = i; j < candidates.size(); ++j) {
            if (used[j] || Overlap(candidates[i], candidates[j]) <= kMergeOverlap) continue;
            used[j] = true;
            float w = candidates[j].score;
            // Scores 0.9 and 0.6 with centres at 0.40 and 0.50 give (0.36 + 0.30) / 1.5 = 0.44.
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

BlazeFaceDetector::BlazeFaceDetector() = default;
// Defined here, where Net is complete, because unique_ptr needs the full type to delete it.
BlazeFaceDetector::~BlazeFaceDetector() = default;

bool BlazeFaceDetector::Load(const QString& modelPath) {
    // Dropped before anything can fail, so a failed Load leaves no model behind, not the previous
    // one.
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

std::vector<BlazeFaceDetector::Scored> BlazeFaceDetector::Run(const cv::Mat& bgr, int margin,
                                                              double minScore) {
    // The picture goes into the square input at (margin, margin), its longer
    // side filling what the margins leave; the rest stays black.
    const int content = kInputSize - 2 * margin;
    const int side = std::max(bgr.cols, bgr.rows);
    // A 640 x 480 picture with margin 12 gets scale 104 / 640 = 0.1625 and becomes 104 x 78.
    const double scale = static_cast<double>(content) / side;
    cv::Mat square(kInputSize, kInputSize, CV_8UC3, cv::Scalar::all(0));
    // At least 1 pixel each way: the short side of a very long, thin picture would otherwise round
    // to 0, which resize rejects.
    const cv::Size fitted(std::clamp(static_cast<int>(std::lround(bgr.cols * scale)), 1, content),
                          std::clamp(static_cast<int>(std::lround(bgr.rows * scale)), 1, content));
    // The target is a view into square. Its size and type already match the result for 8-bit BGR,
    // so resize writes into square itself.
    cv::resize(bgr, square(cv::Rect(cv::Point(margin, margin), fitted)), fitted, 0, 0,
               cv::INTER_AREA);

    // Channel-last RGB in [-1, 1].
    const int shape[] = {1, kInputSize, kInputSize, 3};
    cv::Mat input(4, shape, CV_32F);
    float* in = input.ptr<float>();
    for (int y = 0; y < kInputSize; ++y) {
        const cv::Vec3b* row = square.ptr<cv::Vec3b>(y);
        for (int x = 0; x < kInputSize; ++x) {
            *in++ = row[x][2] / 127.5f - 1.0f;
            *in++ = row[x][1] / 127.5f - 1.0f;
            *in++ = row[x][0] / 127.5f - 1.0f;
        }
    }

    std::vector<cv::Mat> outputs;
    try {
        m_net->net.setInput(input);
        m_net->net.forward(outputs, m_net->outputNames);
    } catch (const cv::Exception&) {
        // A failed run looks like a picture without faces to the caller.
        return {};
    }

    std::vector<Candidate> candidates;
    for (const AnchorLayer& layer : kLayers) {
        const size_t anchors = static_cast<size_t>(layer.cells) * layer.cells * layer.perCell;
        const cv::Mat* scores = nullptr;
        const cv::Mat* boxes = nullptr;
        // Matched by element count, so the order of the outputs does not matter.
        for (const cv::Mat& out : outputs) {
            if (out.total() == anchors) scores = &out;
            if (out.total() == anchors * kValuesPerAnchor) boxes = &out;
        }
        if (!scores || !boxes) return {};
        const float* s = scores->ptr<float>();
        const float* r = boxes->ptr<float>();
        for (size_t a = 0; a < anchors; ++a) {
            const float score = Sigmoid(s[a]);
            if (score < minScore) continue;
            // Anchors run cell by cell along each row. In the 16-cell layer, anchor 100 is cell
            // 50, column 2, row 3, centred at (0.156, 0.219).
            const int cell = static_cast<int>(a) / layer.perCell;
            const float ax = (cell % layer.cells + 0.5f) / layer.cells;
            const float ay = (cell / layer.cells + 0.5f) / layer.cells;
            const float* v = r + a * kValuesPerAnchor;
            Candidate c{};
            c.score = score;
            // The network gives offsets from the anchor's centre in input pixels; dividing by 128
            // makes them shares of the square.
            c.box[0] = ax + v[0] / kInputSize;
            c.box[1] = ay + v[1] / kInputSize;
            c.box[2] = v[2] / kInputSize;
            c.box[3] = v[3] / kInputSize;
            for (int k = 0; k < 6; ++k) {
                c.keypoints[2 * k] = ax + v[4 + 2 * k] / kInputSize;
                c.keypoints[2 * k + 1] = ay + v[5 + 2 * k] / kInputSize;
            }
            if (c.box[2] > 0 && c.box[3] > 0) candidates.push_back(c);
        }
    }

    std::vector<Scored> faces;
    for (const Candidate& c : MergeOverlapping(std::move(candidates))) {
        // Undoes the placement: with margin 12 and scale 0.1625, x = 0.5 gives (64 - 12) / 0.1625
        // = 320, the middle of a picture 640 wide.
        auto toPixels = [&](float x, float y) {
            return cv::Point2d((x * kInputSize - margin) / scale,
                               (y * kInputSize - margin) / scale);
        };
        // Keypoints 0 and 1 are the eyes, the subject's right eye first.
        const cv::Point2d e1 = toPixels(c.keypoints[0], c.keypoints[1]);
        const cv::Point2d e2 = toPixels(c.keypoints[2], c.keypoints[3]);
        const cv::Point2d eyeLine = e2 - e1;
        const double eyeDistance = std::hypot(eyeLine.x, eyeLine.y);
        // Eyes at one point give no direction and would divide by zero; written this way, the test
        // drops NaN too.
        if (!(eyeDistance > 0)) continue;
        // The eye line turned a quarter. With y pointing down, level eyes (1, 0) give (0, 1), and
        // the order of the eyes decides which side the chin is on.
        const cv::Point2d towardsChin(-eyeLine.y / eyeDistance, eyeLine.x / eyeDistance);
        FoundFace face;
        // Eyes at (100, 100) and (150, 100) give centre (125, 107.6), width 140 and angle 0.
        face.center = (e1 + e2) * 0.5 + towardsChin * (kCentreShiftPerEyeDistance * eyeDistance);
        face.width = kWidthPerEyeDistance * eyeDistance;
        face.angle = std::atan2(eyeLine.y, eyeLine.x) * 180.0 / CV_PI;
        // The box width only ranks faces of the same run; it is not in pixels.
        faces.push_back({face, c.box[2] / scale});
    }
    return faces;
}

std::optional<FoundFace> BlazeFaceDetector::Detect(const cv::Mat& bgr, double minScore) {
    if (!m_net || bgr.empty()) return std::nullopt;
    // A face cut by the picture's edge scores low when it also touches the
    // input's edge; a second look with a margin gives it the context it lacks.
    for (int margin : {0, kSecondLookMargin}) {
        std::vector<Scored> faces = Run(bgr, margin, minScore);
        // The second look runs only when the first found nothing.
        if (faces.empty()) continue;
        // The widest model box wins, whatever its score.
        return std::max_element(
                   faces.begin(), faces.end(),
                   [](const Scored& a, const Scored& b) { return a.boxWidth < b.boxWidth; })
            ->face;
    }
    return std::nullopt;
}

struct CascadeDetector::Classifier {
    cv::CascadeClassifier cascade;
};

CascadeDetector::CascadeDetector() = default;
CascadeDetector::~CascadeDetector() = default;

bool CascadeDetector::Load(const QString& cascadePath) {
    auto classifier = std::make_unique<Classifier>();
    try {
        if (!classifier->cascade.load(cascadePath.toStdString())) return false;
    } catch (const cv::Exception&) {
        return false;
    }
    // Replaced only after success, so a failed Load keeps an earlier classifier.
    m_classifier = std::move(classifier);
    return true;
}

std::optional<FoundFace> CascadeDetector::Detect(const cv::Mat& bgr, int minNeighbors) {
    if (!m_classifier || bgr.empty()) return std::nullopt;
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    // Evens out the contrast, so dim or flat pictures are searched on a similar footing.
    cv::equalizeHist(grey, grey);
    std::vector<cv::Rect> faces;
    try {
        // The search window grows by a tenth per step from 24 x 24 pixels, so smaller faces are
        // not found.
        m_classifier->cascade.detectMultiScale(grey, faces, 1.1, std::max(minNeighbors, 0), 0,
                                               cv::Size(24, 24));
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    if (faces.empty()) return std::nullopt;
    const cv::Rect& r =
        *std::max_element(faces.begin(), faces.end(),
                          [](const cv::Rect& a, const cv::Rect& b) { return a.width < b.width; });
    // The angle stays 0, as the cascade reports no roll.
    FoundFace found;
    found.center =
        cv::Point2d(r.x + r.width / 2.0, r.y + r.height / 2.0 - kCascadeCentreLift * r.width);
    found.width = kCascadeWidthFactor * r.width;
    return found;
}

}  // namespace facelib
