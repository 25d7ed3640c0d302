#pragma once

#include <QRect>
#include <deque>
#include <optional>
#include <set>
#include <vector>

#include "OpenCvFaceLibrary.h"

// The real image operations with detection scripted: each DetectFace takes the
// next answer from the queue (no face once it runs dry); a search of an image
// turned in place (the search of a photo turned) takes its answer from a queue
// of its own. Copies are recorded so tests can see which rectangles
// thumbnails were cut from.
class ScriptedFaceLibrary : public facelib::OpenCvFaceLibrary {
public:
    std::deque<std::optional<facelib::TFacePosition>> detections;
    std::vector<QRect> copies;  // as passed: x1, y1 and the width and height they span
    int detectCalls = 0;
    std::deque<std::optional<facelib::TFacePosition>> turnedDetections;
    int turnedDetectCalls = 0;

    void Face(int centerX, int centerY, int width) {
        facelib::TFacePosition p;
        p.CenterX = centerX;
        p.CenterY = centerY;
        p.FaceWidth = width;
        detections.push_back(p);
    }
    void NoFace() { detections.push_back(std::nullopt); }

    facelib::Status CopyRect(facelib::ImageHandle source, int x1, int y1, int x2, int y2,
                             facelib::ImageHandle destination) override {
        copies.push_back(QRect(x1, y1, x2 - x1, y2 - y1));
        return OpenCvFaceLibrary::CopyRect(source, x1, y1, x2, y2, destination);
    }
    // Its answers come from one queue, in the order of the calls.
    std::unique_ptr<facelib::FaceLibrary> NewInstance() const override { return nullptr; }
    facelib::Status TurnImage(facelib::ImageHandle image, int quarterTurns) override {
        const facelib::Status status = OpenCvFaceLibrary::TurnImage(image, quarterTurns);
        if (status == facelib::kOk) m_turned.insert(image);
        return status;
    }
    facelib::Status FreeImage(facelib::ImageHandle image) override {
        m_turned.erase(image);
        return OpenCvFaceLibrary::FreeImage(image);
    }
    facelib::Status DetectFace(facelib::ImageHandle image,
                               facelib::TFacePosition* position) override {
        const bool turned = m_turned.count(image) > 0;
        ++(turned ? turnedDetectCalls : detectCalls);
        auto& queue = turned ? turnedDetections : detections;
        if (queue.empty()) return facelib::kNoFace;
        std::optional<facelib::TFacePosition> next = queue.front();
        queue.pop_front();
        if (!next) return facelib::kNoFace;
        *position = *next;
        return facelib::kOk;
    }

private:
    std::set<facelib::ImageHandle> m_turned;
};
