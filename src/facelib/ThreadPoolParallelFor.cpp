#include "ThreadPoolParallelFor.h"

#include <QThread>
#include <algorithm>
#include <exception>
#include <memory>
#include <opencv2/core/utility.hpp>
#include <utility>

namespace facelib {
namespace {

thread_local int t_threadNum = 0;  // 0 for every thread outside a pool

}  // namespace

ThreadPoolParallelFor::ThreadPoolParallelFor(int threads)
    : m_maxThreads(std::max(1, threads)), m_threads(m_maxThreads) {
    for (int i = 1; i < m_maxThreads; ++i) m_helpers.emplace_back([this, i] { Help(i); });
}

ThreadPoolParallelFor::~ThreadPoolParallelFor() {
    {
        std::lock_guard lock(m_mutex);
        m_quitting = true;
    }
    m_wake.notify_all();
    for (std::thread& helper : m_helpers) helper.join();
}

void ThreadPoolParallelFor::parallel_for(int tasks, FN_parallel_for_body_cb_t body, void* data) {
    if (tasks <= 0) return;
    std::lock_guard loop(m_oneLoop);
    const int helpers = std::min(m_threads.load(), tasks) - 1;
    if (helpers <= 0) {
        body(0, tasks, data);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_body = body;
        m_data = data;
        m_tasks = tasks;
        m_nextTask = 0;
        m_helpersWanted = helpers;
        m_helpersBusy = helpers;
        m_failure = nullptr;
        ++m_loop;
    }
    m_wake.notify_all();
    TakeTasks();
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [&] { return m_helpersBusy == 0; });
    if (std::exception_ptr failure = std::exchange(m_failure, nullptr))
        std::rethrow_exception(failure);
}

void ThreadPoolParallelFor::TakeTasks() {
    try {
        for (int task; (task = m_nextTask.fetch_add(1)) < m_tasks;) m_body(task, task + 1, m_data);
    } catch (...) {
        // Thrown on a helper it would end the program; the caller rethrows it.
        m_nextTask = m_tasks;
        std::lock_guard lock(m_mutex);
        if (!m_failure) m_failure = std::current_exception();
    }
}

void ThreadPoolParallelFor::Help(int index) {
    t_threadNum = index;
    unsigned seen = 0;
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [&] { return m_quitting || m_loop != seen; });
        if (m_quitting) return;
        seen = m_loop;
        if (index > m_helpersWanted) continue;
        lock.unlock();
        TakeTasks();
        lock.lock();
        if (--m_helpersBusy == 0) m_finished.notify_all();
    }
}

int ThreadPoolParallelFor::getThreadNum() const {
    return t_threadNum;
}

int ThreadPoolParallelFor::getNumThreads() const {
    return m_threads;
}

int ThreadPoolParallelFor::setNumThreads(int threads) {
    // OpenCV asks for 0 or less to mean "as many as there are".
    return m_threads.exchange(threads <= 0 ? m_maxThreads : std::min(threads, m_maxThreads));
}

bool ThreadPoolParallelFor::InstallWhereNone() {
    static const bool installed = [] {
        // OpenCV without a framework of its own counts one thread, whatever
        // the machine; with one it counts the cores (nothing has lowered it yet).
        if (cv::getNumThreads() > 1) return false;
        // Never destroyed: at exit Windows has ended the helpers before static
        // objects go, and joining them then would hang the process forever.
        auto* pool = new ThreadPoolParallelFor(std::max(1, QThread::idealThreadCount()));
        cv::parallel::setParallelForBackend(
            std::shared_ptr<ThreadPoolParallelFor>(pool, [](ThreadPoolParallelFor*) {}));
        return true;
    }();
    return installed;
}

}  // namespace facelib
