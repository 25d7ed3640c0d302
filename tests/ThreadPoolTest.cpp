/*
 * Checks the thread pool that runs OpenCV's parallel loops: how it shares out tasks, changes its
 * thread count and passes on exceptions. Loop is both the task body and its record, and the pool
 * hands it back to Body as an untyped pointer. Tasks that wait for one another prove that threads
 * truly run together, as no thread could get past such a wait alone before its deadline. The last
 * test does the same through cv::parallel_for_.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <mutex>
#include <opencv2/core/utility.hpp>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "OpenCvFaceLibrary.h"
#include "ThreadPoolParallelFor.h"

namespace {

struct Loop {
    facelib::ThreadPoolParallelFor* pool;
    // Sized once in the constructor, since atomics can be neither copied nor moved when a vector
    // grows.
    std::vector<std::atomic<int>> runs;
    std::mutex mutex;
    std::set<int> threads;
    std::atomic<int> arrived{0};
    int waitFor = 0;  // tasks that wait until this many have arrived
    int throwAt = -1;

    explicit Loop(facelib::ThreadPoolParallelFor* p, int tasks) : pool(p), runs(tasks) {}

    static void Body(int start, int end, void* data) {
        auto& loop = *static_cast<Loop*>(data);
        for (int task = start; task < end; ++task) {
            {
                // The lock guards the set and ends with this block. Held through the wait below,
                // it would keep the other tasks from ever arriving.
                std::lock_guard lock(loop.mutex);
                loop.threads.insert(loop.pool->getThreadNum());
            }
            ++loop.runs[task];
            if (task == loop.throwAt) throw std::runtime_error("task failed");
            if (task < loop.waitFor) {
                // Only a loop run on several threads at once gets past this.
                ++loop.arrived;
                // The deadline turns a loop that never spreads over threads into a failed check
                // instead of a hang.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (loop.arrived < loop.waitFor && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
            }
        }
    }
};

}  // namespace

TEST(ThreadPool, RunsEachTaskOnceWithItsThreadsAtOnce) {
    facelib::ThreadPoolParallelFor pool(3);
    for (int round = 0; round < 50; ++round) {
        Loop loop(&pool, 7 + round);
        // In the first round tasks 0, 1 and 2 each hold their thread until all three have arrived,
        // so each needs a thread of its own. Later rounds run 8 to 56 tasks without waiting.
        loop.waitFor = round == 0 ? 3 : 0;
        pool.parallel_for(static_cast<int>(loop.runs.size()), Loop::Body, &loop);
        for (size_t task = 0; task < loop.runs.size(); ++task)
            ASSERT_EQ(loop.runs[task], 1) << "round " << round << ", task " << task;
        if (round == 0) {
            EXPECT_EQ(loop.arrived, 3);
            EXPECT_EQ(loop.threads, std::set<int>({0, 1, 2}));
        }
    }
}

TEST(ThreadPool, OneThreadRunsTheLoopOnTheCallersThread) {
    facelib::ThreadPoolParallelFor pool(4);
    // setNumThreads returns the count that held before the call: 4 here, and 1 when it is set back
    // below.
    EXPECT_EQ(pool.setNumThreads(1), 4);
    Loop loop(&pool, 20);
    pool.parallel_for(20, Loop::Body, &loop);
    EXPECT_EQ(loop.threads, std::set<int>{0});
    for (auto& runs : loop.runs) EXPECT_EQ(runs, 1);
    EXPECT_EQ(pool.setNumThreads(0), 1);  // back to every thread
    EXPECT_EQ(pool.getNumThreads(), 4);
}

TEST(ThreadPool, ATaskThatThrowsOnAnyThreadReachesTheCaller) {
    facelib::ThreadPoolParallelFor pool(3);
    // These are the first three tasks and the last of ten, so the throw comes from different
    // places in the range.
    for (int throwAt : {0, 1, 2, 9}) {
        Loop loop(&pool, 10);
        loop.throwAt = throwAt;
        EXPECT_THROW(pool.parallel_for(10, Loop::Body, &loop), std::runtime_error);
    }
    Loop after(&pool, 5);  // and the pool goes on working
    pool.parallel_for(5, Loop::Body, &after);
    for (auto& runs : after.runs) EXPECT_EQ(runs, 1);
}

TEST(ThreadPool, OpenCvLoopsUseSeveralCoresOnceALibraryExists) {
    facelib::OpenCvFaceLibrary library;
    if (QThread::idealThreadCount() < 2) GTEST_SKIP() << "one core: nothing to share out";
    // Workers' libraries leave OpenCV at one thread for the whole process.
    const int before = cv::getNumThreads();
    // A negative count makes OpenCV go back to its default number of threads.
    cv::setNumThreads(-1);
    // Ours where OpenCV was built without one (the Windows library stack).
    EXPECT_GT(cv::getNumThreads(), 1);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> arrived{0};
    // Two stripes split the range into two calls, each waiting for the other; on a single thread
    // the set would end with one id.
    cv::parallel_for_(
        cv::Range(0, 2),
        [&](const cv::Range& range) {
            {
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            ++arrived;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (arrived < 2 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            (void)range;
        },
        2);
    cv::setNumThreads(before);
    EXPECT_EQ(threads.size(), 2u);
}
