#include "IntakePipeline.h"

#include <QThread>
#include <chrono>

#include "PictureSteps.h"
#include "TurnedSearch.h"

namespace core {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What the intake would have got from the file: the same calls on a library
// of the worker's own, the pixels then taken out of it.
PreparedPicture Prepare(facelib::FaceLibrary& library, const QString& path, QSize view,
                        int threshold) {
    PreparedPicture prepared;
    prepared.view = view;
    prepared.threshold = threshold;
    auto start = Clock::now();
    facelib::ImageHandle scaled = 0;
    try {
        prepared.scaled = LoadScaled(library, path, view, &scaled, &prepared.source);
    } catch (...) {
        prepared.scaleError = std::current_exception();
    }
    prepared.scaleMs = MsSince(start);
    // The bitmaps keep the pixels after the images are given back.
    if (prepared.scaled == facelib::kOk) {
        if (const facelib::Status kept = library.SaveImageToBitmap(scaled, &prepared.picture);
            kept != facelib::kOk)
            prepared.scaled = kept;
    }
    if (prepared.scaled == facelib::kOk) {
        start = Clock::now();
        try {
            prepared.detected = TurnedSearch(library, threshold)
                                    .Find(path, view, &scaled, &prepared.face, &prepared.turns);
        } catch (...) {
            prepared.detectError = std::current_exception();
        }
        prepared.detectMs = MsSince(start);
        if (prepared.turns != 0) {
            if (const facelib::Status kept =
                    library.SaveImageToBitmap(scaled, &prepared.turnedPicture);
                kept != facelib::kOk)
                prepared.scaled = kept;
        }
    }
    if (scaled != 0) library.FreeImage(scaled);
    return prepared;
}

}  // namespace

IntakePipeline::IntakePipeline(const facelib::FaceLibrary& like, int workers) {
    for (int i = 0; i < workers; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->library = like.NewInstance();
        if (!worker->library) break;
        m_workers.push_back(std::move(worker));
    }
    for (auto& worker : m_workers)
        worker->thread = std::thread([this, w = worker.get()] { Run(*w); });
}

IntakePipeline::~IntakePipeline() {
    Stop();
    {
        std::lock_guard lock(m_mutex);
        m_quitting = true;
    }
    m_workToDo.notify_all();
    for (auto& worker : m_workers) worker->thread.join();
}

int IntakePipeline::DefaultWorkers() {
    // Counts only the cores this process may use (taskset, cgroups).
    return std::max(1, QThread::idealThreadCount());
}

void IntakePipeline::Start(const QStringList& paths, QSize view, int threshold) {
    std::map<int, PreparedPicture> dropped;
    {
        std::lock_guard lock(m_mutex);
        ++m_batch;
        m_running = true;
        m_paths = paths;
        m_view = view;
        m_threshold = threshold;
        m_nextToBegin = 0;
        m_taken = 0;
        m_outOfMemoryAt = -1;
        dropped.swap(m_ready);
    }
    m_workToDo.notify_all();
}

bool IntakePipeline::Running() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

void IntakePipeline::SetView(QSize view) {
    std::lock_guard lock(m_mutex);
    m_view = view;
}

PreparedPicture IntakePipeline::Next(const std::function<void()>& whileWaiting) {
    return *NextUnless(whileWaiting, [] { return false; });
}

std::optional<PreparedPicture> IntakePipeline::NextUnless(const std::function<void()>& whileWaiting,
                                                          const std::function<bool()>& stop) {
    std::unique_lock lock(m_mutex);
    const int index = m_taken;
    // A short wait, then the window's events, so it keeps repainting while
    // the workers are busy.
    auto failed = [&] { return m_outOfMemoryAt >= 0 && m_outOfMemoryAt <= index; };
    while (!m_resultReady.wait_for(lock, std::chrono::milliseconds(10),
                                   [&] { return m_ready.count(index) > 0 || failed(); })) {
        lock.unlock();
        whileWaiting();
        if (stop()) return std::nullopt;
        lock.lock();
    }
    PreparedPicture prepared;
    if (auto it = m_ready.find(index); it != m_ready.end()) {
        prepared = std::move(it->second);
        m_ready.erase(it);
    } else {
        prepared.view = m_view;
        prepared.threshold = m_threshold;
        prepared.scaled = facelib::kOutOfMemory;
    }
    ++m_taken;
    lock.unlock();
    m_workToDo.notify_all();
    return prepared;
}

void IntakePipeline::Stop() {
    std::map<int, PreparedPicture> dropped;
    std::lock_guard lock(m_mutex);
    ++m_batch;
    m_running = false;
    m_paths.clear();
    m_nextToBegin = m_taken = 0;
    m_outOfMemoryAt = -1;
    dropped.swap(m_ready);
}

bool IntakePipeline::HasWork() const {
    return m_nextToBegin < static_cast<int>(m_paths.size()) &&
           m_nextToBegin - m_taken < Workers() + 1;
}

void IntakePipeline::Run(Worker& worker) {
    // At once, so a batch chosen a moment later finds the models loaded. A
    // library that found no memory for its models answers every file so.
    bool initialized = true;
    try {
        worker.library->Initialize(QString());
    } catch (...) {
        initialized = false;
    }
    std::unique_lock lock(m_mutex);
    while (true) {
        m_workToDo.wait(lock, [&] { return m_quitting || HasWork(); });
        if (m_quitting) return;
        const int index = m_nextToBegin++;
        const QString path = m_paths[index];
        const QSize view = m_view;
        const int threshold = m_threshold;
        const unsigned batch = m_batch;
        lock.unlock();

        // Nothing a worker meets may end the program: what is thrown here is
        // the file's failure, and a result that finds no room is memory that
        // ran out at that file.
        std::map<int, PreparedPicture> result;
        try {
            if (initialized) result.emplace(index, Prepare(*worker.library, path, view, threshold));
        } catch (...) {
            result.clear();
        }

        lock.lock();
        if (batch != m_batch) continue;  // the batch ended meanwhile; dropped
        if (result.empty())
            m_outOfMemoryAt = m_outOfMemoryAt < 0 ? index : std::min(m_outOfMemoryAt, index);
        else
            m_ready.insert(result.extract(result.begin()));
        m_resultReady.notify_all();
    }
}

}  // namespace core
