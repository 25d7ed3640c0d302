/*
 * Wraps another face library by reference and forwards each call to it, running a clock around
 * those made for a picture. DetectFace flips a flag, and calls with no fixed stage are charged by
 * that flag: to scale before it, to thumb after it. Times add up until they are cleared, so the
 * order of use is Reset(), one picture's intake, then Times().
 */
#pragma once

#include <chrono>

#include "FaceLibrary.h"

// Passes every call through to a real library and adds its time to the stage
// of the intake it belongs to: load, then scale until detection, detect, then
// thumbnail. It also notes the sizes the intake sees: the source's as first
// read, the view-sized copy's as first made. Reset() starts the next picture.
class TimingFaceLibrary : public facelib::FaceLibrary {
public:
    // A default QSize is -1 x -1, which serves here as "not noted yet"; the size checks below
    // depend on it.
    struct Stages {
        double load = 0, scale = 0, detect = 0, thumb = 0;  // milliseconds
        QSize source, scaled;
    };

    // The inner library is not owned and must outlive this object.
    explicit TimingFaceLibrary(facelib::FaceLibrary& inner) : m_inner(inner) {}

    void Reset() {
        m_stages = {};
        m_detected = false;
    }
    // Refers to the live totals: copy them to keep them past the next Reset().
    const Stages& Times() const { return m_stages; }

    // Setup belongs to no picture, so it is left untimed.
    facelib::Status Initialize(const QString& path) override { return m_inner.Initialize(path); }
    facelib::Status LoadImageFromFile(facelib::ImageHandle* image, const QString& path) override {
        return Timed(m_stages.load, [&] { return m_inner.LoadImageFromFile(image, path); });
    }
    facelib::Status GetImageWidth(facelib::ImageHandle image, int* width) override {
        const facelib::Status status =
            Timed(Current(), [&] { return m_inner.GetImageWidth(image, width); });
        // Only the first successful read finds -1 here; later reads, such as those of a thumbnail,
        // leave the source size alone. Width and height are noted separately.
        if (status == facelib::kOk && m_stages.source.width() < 0) m_stages.source.setWidth(*width);
        return status;
    }
    facelib::Status GetImageHeight(facelib::ImageHandle image, int* height) override {
        const facelib::Status status =
            Timed(Current(), [&] { return m_inner.GetImageHeight(image, height); });
        if (status == facelib::kOk && m_stages.source.height() < 0)
            m_stages.source.setHeight(*height);
        return status;
    }
    facelib::Status CreateEmptyImage(facelib::ImageHandle* image) override {
        return Timed(Current(), [&] { return m_inner.CreateEmptyImage(image); });
    }
    facelib::Status ResizeImage(facelib::ImageHandle s, double ratio,
                                facelib::ImageHandle d) override {
        const facelib::Status status =
            Timed(Current(), [&] { return m_inner.ResizeImage(s, ratio, d); });
        // The sizes are asked of m_inner directly, so the two extra reads add no time to a stage
        // and cannot be taken for the source's size.
        if (status == facelib::kOk && !m_stages.scaled.isValid()) {
            int w = 0, h = 0;
            m_inner.GetImageWidth(d, &w);
            m_inner.GetImageHeight(d, &h);
            m_stages.scaled = QSize(w, h);
        }
        return status;
    }
    facelib::Status CopyRect(facelib::ImageHandle s, int x1, int y1, int x2, int y2,
                             facelib::ImageHandle d) override {
        return Timed(Current(), [&] { return m_inner.CopyRect(s, x1, y1, x2, y2, d); });
    }
    facelib::Status SaveImageToBitmap(facelib::ImageHandle image, QImage* bitmap) override {
        return Timed(Current(), [&] { return m_inner.SaveImageToBitmap(image, bitmap); });
    }
    facelib::Status LoadImageFromBitmap(facelib::ImageHandle* image,
                                        const QImage& bitmap) override {
        return Timed(Current(), [&] { return m_inner.LoadImageFromBitmap(image, bitmap); });
    }
    facelib::Status FreeImage(facelib::ImageHandle image) override {
        return Timed(Current(), [&] { return m_inner.FreeImage(image); });
    }
    facelib::Status TurnImage(facelib::ImageHandle image, int quarterTurns) override {
        return Timed(Current(), [&] { return m_inner.TurnImage(image, quarterTurns); });
    }
    // Charged to detect by name, since the flag is still unset when this comes ahead of
    // DetectFace.
    facelib::Status SetFaceDetectionParameters(bool a, bool b, int width) override {
        return Timed(m_stages.detect,
                     [&] { return m_inner.SetFaceDetectionParameters(a, b, width); });
    }
    facelib::Status SetFaceDetectionThreshold(int threshold) override {
        return Timed(m_stages.detect, [&] { return m_inner.SetFaceDetectionThreshold(threshold); });
    }
    facelib::Status DetectFace(facelib::ImageHandle image,
                               facelib::TFacePosition* position) override {
        // Set before the call, so a detection that finds nothing still moves later calls, such as
        // FreeImage, to thumb.
        m_detected = true;
        return Timed(m_stages.detect, [&] { return m_inner.DetectFace(image, position); });
    }
    int LiveImageCount() const override { return m_inner.LiveImageCount(); }
    void ReleaseHeld() override { m_inner.ReleaseHeld(); }

private:
    // Returns a reference, so that Timed adds straight into the chosen total.
    double& Current() { return m_detected ? m_stages.thumb : m_stages.scale; }
    // Adds to the stage rather than replacing it: two resizes of 3 and 4 ms before detection leave
    // scale at 7. A failed status is timed like a good one, but a call that throws adds nothing.
    template <typename Call>
    facelib::Status Timed(double& stage, Call call) {
        const auto start = std::chrono::steady_clock::now();
        const facelib::Status status = call();
        stage += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
        return status;
    }

    facelib::FaceLibrary& m_inner;
    Stages m_stages;
    bool m_detected = false;
};
