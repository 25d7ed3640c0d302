#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <opencv2/core/parallel/parallel_backend.hpp>
#include <thread>
#include <vector>

namespace facelib {

// Runs OpenCV's parallel loops on a few threads of our own. Where OpenCV was
// built without a threading framework (the Windows library stack) its loops,
// the face detector's among them, would otherwise take one core only. The
// calling thread takes tasks too; one loop runs at a time.
class ThreadPoolParallelFor : public cv::parallel::ParallelForAPI {
public:
    explicit ThreadPoolParallelFor(int threads);
    ~ThreadPoolParallelFor() override;

    void parallel_for(int tasks, FN_parallel_for_body_cb_t body, void* data) override;
    int getThreadNum() const override;
    int getNumThreads() const override;
    int setNumThreads(int threads) override;
    const char* getName() const override { return "vesika"; }

    // Gives OpenCV such a pool, one thread per core, when it has no framework
    // of its own; once per process, before any loop runs. True when installed.
    static bool InstallWhereNone();

private:
    void Help(int index);
    void TakeTasks();

    const int m_maxThreads;
    std::atomic<int> m_threads;
    std::mutex m_oneLoop;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_finished;
    std::vector<std::thread> m_helpers;
    // The loop under way.
    FN_parallel_for_body_cb_t m_body = nullptr;
    void* m_data = nullptr;
    int m_tasks = 0;
    std::atomic<int> m_nextTask{0};
    int m_helpersWanted = 0;
    int m_helpersBusy = 0;
    unsigned m_loop = 0;
    bool m_quitting = false;
    std::exception_ptr m_failure;  // the first a task threw
};

}  // namespace facelib
