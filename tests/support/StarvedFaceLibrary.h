#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <new>

#include "OpenCvFaceLibrary.h"

// The real library, finding a face in every picture, except that memory runs
// out at one step of one file's intake ("*": of every file), as on a full
// machine. Each worker's instance fails the same way at the same file, unless
// only some workers are starved.
class StarvedFaceLibrary : public facelib::OpenCvFaceLibrary {
public:
    enum class Step {
        Load,           // the load says so
        Bitmap,         // taking the scaled pixels out of the library
        DetectStatus,   // detection says so
        DetectThrows,   // detection throws, as an allocation in our own code would
        ThumbnailCrop,  // cutting the thumbnail
        WorkerModels,   // a worker's library loading its models
    };
    StarvedFaceLibrary(Step step, QString failingFile) : m_step(step), m_file(failingFile) {}

    facelib::Status Initialize(const QString& dataPath) override {
        if (m_starved && m_step == Step::WorkerModels && m_worker) throw std::bad_alloc();
        return OpenCvFaceLibrary::Initialize(dataPath);
    }
    facelib::Status LoadImageFromFile(facelib::ImageHandle* image, const QString& path) override {
        m_current = m_file == "*" || path.endsWith("/" + m_file);
        if (Fails(Step::Load)) return facelib::kOutOfMemory;
        return OpenCvFaceLibrary::LoadImageFromFile(image, path);
    }
    facelib::Status SaveImageToBitmap(facelib::ImageHandle image, QImage* bitmap) override {
        if (Fails(Step::Bitmap)) return facelib::kOutOfMemory;
        return OpenCvFaceLibrary::SaveImageToBitmap(image, bitmap);
    }
    facelib::Status DetectFace(facelib::ImageHandle, facelib::TFacePosition* position) override {
        if (Fails(Step::DetectStatus)) return facelib::kOutOfMemory;
        if (Fails(Step::DetectThrows)) throw std::bad_alloc();
        position->CenterX = 200;
        position->CenterY = 200;
        position->FaceWidth = 100;
        return facelib::kOk;
    }
    // Each file cuts one thumbnail in its intake, in batch order; the third
    // cut is the third file's. A worker cuts the first thumbnail of the file
    // it prepares, and fails at the failing file's.
    facelib::Status CopyRect(facelib::ImageHandle source, int x1, int y1, int x2, int y2,
                             facelib::ImageHandle destination) override {
        if (m_step == Step::ThumbnailCrop &&
            (m_worker ? Fails(Step::ThumbnailCrop) : ++m_crops == m_failingCrop))
            return facelib::kOutOfMemory;
        return OpenCvFaceLibrary::CopyRect(source, x1, y1, x2, y2, destination);
    }
    std::unique_ptr<facelib::FaceLibrary> NewInstance() const override {
        auto worker = std::make_unique<StarvedFaceLibrary>(m_step, m_file);
        worker->m_worker = true;
        worker->m_starvedWorkers = m_starvedWorkers;
        if (m_starvedWorkers) worker->m_starved = m_starvedWorkers->fetch_sub(1) > 0;
        return worker;
    }
    void FailAtCrop(int n) { m_failingCrop = n; }
    // Only the first n workers made from here on starve; this one does not.
    void StarveOnlyWorkers(int n) {
        m_starved = false;
        m_starvedWorkers = std::make_shared<std::atomic<int>>(n);
    }

private:
    bool Fails(Step step) const { return m_starved && m_step == step && m_current; }

    Step m_step;
    QString m_file;
    bool m_current = false;
    bool m_worker = false;
    int m_crops = 0;
    int m_failingCrop = 0;
    bool m_starved = true;
    std::shared_ptr<std::atomic<int>> m_starvedWorkers;
};
