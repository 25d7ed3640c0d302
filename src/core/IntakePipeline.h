#pragma once

#include <QImage>
#include <QSize>
#include <QStringList>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "FaceLibrary.h"
#include "ViewPicture.h"

namespace core {

// One file of a batch as a worker prepared it: loaded, scaled to the view and
// searched, with the statuses the intake would have got itself.
struct PreparedPicture {
    bool unprepared = false;  // no worker was left to prepare it
    QSize view;               // the view size it was scaled for
    int threshold = 0;
    facelib::Status scaled = facelib::kFailed;  // the load's failure, else the resize's status
    QSize source;                               // as loaded; empty when the load failed
    QImage picture;                             // the scaled pixels when scaled is kOk
    facelib::Status detected = facelib::kNoFace;
    facelib::TFacePosition face;
    // Quarter turns clockwise the face was found at, and the picture so turned;
    // picture stays the one searched first, as the intake shows it first.
    int turns = 0;
    QImage turnedPicture;
    // What the intake would otherwise make on its own thread: the row's kept
    // picture (and the turned one), each holding its pixels decoded to be
    // shown, and the first thumbnail. Null or none where memory ran short
    // here: the intake then makes them itself.
    ViewPicture kept, keptTurned;
    std::optional<QImage> thumbnail;
    // What either step threw, to be thrown again at the file's turn.
    std::exception_ptr scaleError, detectError;
    // The worker's time on loading and scaling, and on detection; for tools.
    double scaleMs = 0, detectMs = 0;
};

// Workers, each with a face library of its own, that read, scale and search
// the next files of a batch ahead of the intake. They never touch the list or
// the window: the intake takes their results one by one in batch order, on
// its own thread. At most one more file than there are workers is prepared
// ahead, so a class of 40 photos costs little more memory than one.
//
// Memory that runs short means fewer workers, not a stopped batch: a worker
// that cannot be made is not, and one whose library finds no room for its
// models or for a file gives its memory back and ends, its file tried again
// by the others. Only what the last one cannot take in ran out of memory.
// The next batch makes the missing workers again.
class IntakePipeline {
public:
    // Up to workers workers with a library each from like.NewInstance(),
    // which must outlive the pipeline; none when it has none to give. Each
    // initialises its library at once, on its own thread.
    IntakePipeline(const facelib::FaceLibrary& like, int workers);
    // Drops whatever is prepared and joins every worker.
    ~IntakePipeline();
    IntakePipeline(const IntakePipeline&) = delete;
    IntakePipeline& operator=(const IntakePipeline&) = delete;

    // One worker per core the program may run on, and at least one.
    static int DefaultWorkers();

    // The workers made; some may have ended since for want of memory.
    int Workers() const { return static_cast<int>(m_workers.size()); }
    // Those still at work.
    int LiveWorkers() const;
    // Between Start and Stop.
    bool Running() const;

    // Sets the workers on a new batch; what an earlier one left is dropped.
    void Start(const QStringList& paths, QSize view, int threshold);
    // The view size for the files no worker has begun yet.
    void SetView(QSize view);
    // The batch's next file in order, once a worker has it ready; calls
    // whileWaiting every few milliseconds until then. Only after Start, at
    // most once per file.
    PreparedPicture Next(const std::function<void()>& whileWaiting);
    // The same, but none once stop() says so while it waits; the file then
    // stays untaken.
    std::optional<PreparedPicture> NextUnless(const std::function<void()>& whileWaiting,
                                              const std::function<bool()>& stop);
    // Ends the batch: what is ready is dropped, a file in a worker's hands is
    // dropped when it is done.
    void Stop();

private:
    struct Worker {
        std::unique_ptr<facelib::FaceLibrary> library;
        std::thread thread;
        bool ended = false;  // guarded by m_mutex
    };
    // Makes workers up to m_wanted, as many as memory allows.
    void Hire();
    // Joins the threads of workers that ended, so their stacks are given back.
    void Reap();
    void Run(Worker& worker);
    bool HasWork() const;
    int TakeNextFile();
    void GiveBack(int index);

    const facelib::FaceLibrary& m_like;
    const int m_wanted;
    std::vector<std::unique_ptr<Worker>> m_workers;  // changed on the intake's thread only
    mutable std::mutex m_mutex;
    std::condition_variable m_workToDo;
    std::condition_variable m_resultReady;
    // Everything below is guarded by m_mutex.
    QStringList m_paths;
    QSize m_view;
    int m_threshold = 0;
    int m_nextToBegin = 0;
    int m_taken = 0;
    unsigned m_batch = 0;  // a result from an older batch is dropped
    bool m_running = false;
    std::map<int, PreparedPicture> m_ready;
    std::vector<char> m_retry;  // by file: given back by a worker for want of memory
    int m_retries = 0;          // files so given back and not begun again
    int m_live = 0;             // workers not ended
    int m_unreaped = 0;         // ended workers whose threads are not joined yet
    int m_outOfMemoryAt = -1;   // the first file whose result found no room
    bool m_quitting = false;
};

}  // namespace core
