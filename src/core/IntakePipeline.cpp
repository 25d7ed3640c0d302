#include "IntakePipeline.h"

#include <QThread>
#include <chrono>

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/resource.h>
#endif

#include "Geometry.h"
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
    // The rest of the row's own work, here beside the window rather than on
    // its thread; whatever finds no memory is left to the intake.
    if (prepared.scaled == facelib::kOk) {
        try {
            auto keep = [](const QImage& picture) {
                ViewPicture kept(picture);
                kept.HoldDecoded();
                return kept;
            };
            prepared.kept = keep(prepared.picture);
            if (prepared.turns != 0) prepared.keptTurned = keep(prepared.turnedPicture);
            if (prepared.detected == facelib::kOk) {
                facelib::ImageHandle scratch = 0;
                prepared.thumbnail =
                    CutThumbnail(library, scaled, FrameOfFace(prepared.face), &scratch);
            }
        } catch (...) {
            prepared.kept = prepared.keptTurned = ViewPicture();
            prepared.thumbnail.reset();
        }
    }
    if (scaled != 0) library.FreeImage(scaled);
    return prepared;
}

// Whether a worker's result is memory that ran out, in any of the ways a
// library or our own code says so.
bool RanOutOfMemory(const PreparedPicture& prepared) {
    auto isBadAlloc = [](const std::exception_ptr& error) {
        if (!error) return false;
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            return true;
        } catch (...) {
            return false;
        }
    };
    return prepared.scaled == facelib::kOutOfMemory || prepared.detected == facelib::kOutOfMemory ||
           isBadAlloc(prepared.scaleError) || isBadAlloc(prepared.detectError);
}

// glibc gives each new thread a malloc arena of its own, each reserving 64 MB
// of address space. That costs nothing until the address space is limited
// (ulimit -v): then a worker a core spends the limit on reservations before
// any photo, so there every thread allocates from the main heap.
void ShareArenasUnderALimit() {
#ifdef __GLIBC__
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace

IntakePipeline::IntakePipeline(const facelib::FaceLibrary& like, int workers)
    : m_like(like), m_wanted(workers) {
    Hire();
}

IntakePipeline::~IntakePipeline() {
    Stop();
    {
        std::lock_guard lock(m_mutex);
        m_quitting = true;
    }
    m_workToDo.notify_all();
    for (auto& worker : m_workers)
        if (worker->thread.joinable()) worker->thread.join();
}

void IntakePipeline::Hire() {
    Reap();
    {
        std::lock_guard lock(m_mutex);
        // One that ended since is left to the next time: its thread is not joined.
        std::erase_if(m_workers, [](const auto& worker) {
            return worker->ended && !worker->thread.joinable();
        });
    }
    ShareArenasUnderALimit();
    // A library or a thread that finds no memory means fewer workers.
    while (static_cast<int>(m_workers.size()) < m_wanted) {
        try {
            auto worker = std::make_unique<Worker>();
            worker->library = m_like.NewInstance();
            if (!worker->library) return;
            m_workers.reserve(m_workers.size() + 1);
            {
                std::lock_guard lock(m_mutex);
                ++m_live;
            }
            try {
                worker->thread = std::thread([this, w = worker.get()] { Run(*w); });
            } catch (...) {
                std::lock_guard lock(m_mutex);
                --m_live;
                return;
            }
            m_workers.push_back(std::move(worker));
        } catch (...) {
            return;
        }
    }
}

int IntakePipeline::LiveWorkers() const {
    std::lock_guard lock(m_mutex);
    return m_live;
}

int IntakePipeline::DefaultWorkers() {
    // Counts only the cores this process may use (taskset, cgroups).
    return std::max(1, QThread::idealThreadCount());
}

void IntakePipeline::Start(const QStringList& paths, QSize view, int threshold) {
    Hire();
    std::map<int, PreparedPicture> dropped;
    // Made here, so that a worker that finds no memory never needs any to
    // give its file back.
    std::vector<char> retry(paths.size(), 0);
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
        m_retry.swap(retry);
        m_retries = 0;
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
    auto failed = [&] { return (m_outOfMemoryAt >= 0 && m_outOfMemoryAt <= index) || m_live == 0; };
    while (!m_resultReady.wait_for(lock, std::chrono::milliseconds(10),
                                   [&] { return m_ready.count(index) > 0 || failed(); })) {
        lock.unlock();
        Reap();
        whileWaiting();
        if (stop()) return std::nullopt;
        lock.lock();
    }
    PreparedPicture prepared;
    if (auto it = m_ready.find(index); it != m_ready.end()) {
        prepared = std::move(it->second);
        m_ready.erase(it);
    } else if (m_outOfMemoryAt < 0 || m_outOfMemoryAt > index) {
        // No worker is left (none found room for its models): the intake's
        // own thread takes the file in.
        prepared.unprepared = true;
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
    std::fill(m_retry.begin(), m_retry.end(), 0);
    m_retries = 0;
    dropped.swap(m_ready);
}

bool IntakePipeline::HasWork() const {
    return m_retries > 0 || (m_nextToBegin < static_cast<int>(m_paths.size()) &&
                             m_nextToBegin - m_taken < m_live + 1);
}

void IntakePipeline::GiveBack(int index) {
    m_retry[index] = 1;
    ++m_retries;
}

// A file given back by a worker comes first: the intake waits for it.
int IntakePipeline::TakeNextFile() {
    if (m_retries == 0) return m_nextToBegin++;
    const auto first = std::find(m_retry.begin(), m_retry.end(), 1);
    *first = 0;
    --m_retries;
    return static_cast<int>(first - m_retry.begin());
}

void IntakePipeline::Reap() {
    // Only this thread changes the list and the thread objects.
    for (auto& worker : m_workers) {
        {
            std::lock_guard lock(m_mutex);
            if (m_unreaped == 0) return;
            if (!worker->ended || !worker->thread.joinable()) continue;
        }
        worker->thread.join();
        {
            std::lock_guard lock(m_mutex);
            --m_unreaped;
        }
        m_workToDo.notify_all();
    }
}

void IntakePipeline::Run(Worker& worker) {
    // A worker that ends leaves the file in its hands to the others, then
    // gives its library's memory back. It counts as ended at once, so two
    // that fail together never both leave the file to nobody.
    auto end = [&](std::unique_lock<std::mutex>& lock, int index) {
        if (index >= 0) GiveBack(index);
        worker.ended = true;
        --m_live;
        ++m_unreaped;
        lock.unlock();
        m_workToDo.notify_all();
        m_resultReady.notify_all();
        worker.library.reset();
    };
    // The last worker tries once more what found no memory, once the others
    // that ended have given theirs back (their threads' stacks too).
    auto othersGone = [&](std::unique_lock<std::mutex>& lock) {
        m_workToDo.wait(lock, [&] { return m_quitting || m_unreaped == 0; });
        return !m_quitting;
    };
    // At once, so a batch chosen a moment later finds the models loaded. One
    // that finds no room for them ends; with none left, the intake's own
    // thread takes the files in.
    bool initialized = false;
    try {
        initialized = worker.library->Initialize(QString()) != facelib::kOutOfMemory;
    } catch (...) {
    }
    std::unique_lock lock(m_mutex);
    if (!initialized) return end(lock, -1);
    std::pair<unsigned, int> triedAgain{0, -1};  // batch and file
    while (true) {
        m_workToDo.wait(lock, [&] { return m_quitting || HasWork(); });
        if (m_quitting) return;
        const int index = TakeNextFile();
        const QString path = std::as_const(m_paths)[index];
        const QSize view = m_view;
        const int threshold = m_threshold;
        const unsigned batch = m_batch;
        lock.unlock();

        // Nothing a worker meets may end the program: what is thrown here is
        // the file's failure, and a result that finds no room is memory that
        // ran out at that file.
        std::map<int, PreparedPicture> result;
        try {
            result.emplace(index, Prepare(*worker.library, path, view, threshold));
        } catch (...) {
            result.clear();
        }
        const bool outOfMemory = result.empty() || RanOutOfMemory(result.begin()->second);

        lock.lock();
        if (batch != m_batch) continue;  // the batch ended meanwhile; dropped
        if (outOfMemory && m_live > 1) {
            result.clear();
            return end(lock, index);
        }
        if (outOfMemory && triedAgain != std::pair(batch, index)) {
            result.clear();
            triedAgain = {batch, index};
            GiveBack(index);
            if (!othersGone(lock)) return;
            continue;
        }
        if (result.empty())
            m_outOfMemoryAt = m_outOfMemoryAt < 0 ? index : std::min(m_outOfMemoryAt, index);
        else
            m_ready.insert(result.extract(result.begin()));
        m_resultReady.notify_all();
    }
}

}  // namespace core
