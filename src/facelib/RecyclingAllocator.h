#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <opencv2/core.hpp>

namespace facelib {

// Gives OpenCV's matrices the memory of freed ones again instead of handing
// it back to the system. The Windows heap (and Wine's) returns the pages of a
// freed block of this size, so every photo's decoded picture came in fresh
// pages, each zeroed at its first touch, where glibc on Linux keeps such
// blocks for the next request. Blocks of at least kSmallest bytes are kept,
// at most kKeptBytes of them, the most recently freed first, and each goes to
// the next request it covers. Thread-safe: workers allocate, and a picture shown in the window
// may be freed on another thread.
class RecyclingAllocator : public cv::MatAllocator {
public:
    static constexpr std::size_t kSmallest = 256 * 1024;
    static constexpr std::size_t kKeptBytes = 32 * 1024 * 1024;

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
