#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <opencv2/core.hpp>

namespace facelib {

// Gives OpenCV's matrices blocks of memory back for reuse instead of to the
// system. Windows' heap hands every block over half a megabyte back to the
// system when it is freed, so each photo's decoded picture arrived as fresh
// pages, each zeroed on first touch; glibc keeps such blocks, which is why the
// same decode cost less on Linux. Blocks of at least kSmallest bytes are kept,
// at most kKeptBytes of them and the most recently freed first, and handed to
// the next request they cover. Thread-safe: workers allocate, and a picture
// shown in the window may be freed on another thread.
class RecyclingAllocator : public cv::MatAllocator {
public:
    static constexpr std::size_t kSmallest = 256 * 1024;
    static constexpr std::size_t kKeptBytes = 64 * 1024 * 1024;

    ~RecyclingAllocator() override;

    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step,
                           cv::AccessFlag flags, cv::UMatUsageFlags usage) const override;
    bool allocate(cv::UMatData* data, cv::AccessFlag flags,
                  cv::UMatUsageFlags usage) const override;
    void deallocate(cv::UMatData* data) const override;

    // What is held for reuse now: for tests and benchmarks.
    std::size_t KeptBytes() const;

    // Makes this the allocator of every matrix made from now on in the process,
    // once; later calls do nothing.
    static void InstallForProcess();

private:
    struct Block {
        void* data;
        std::size_t size;
    };
    void* Take(std::size_t size) const;
    void Keep(void* data, std::size_t size) const;

    mutable std::mutex m_mutex;
    mutable std::deque<Block> m_kept;  // most recently freed at the front
    mutable std::size_t m_keptBytes = 0;
};

}  // namespace facelib
