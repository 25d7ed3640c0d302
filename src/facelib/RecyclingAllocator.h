#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <opencv2/core.hpp>

namespace facelib {

// Gives OpenCV's matrices the memory of freed ones again instead of handing
// it back to the system. The Windows heap (and Wine's) returns the pages of a
// freed block of this size, so every photo's decoded picture came in fresh
// pages, each zeroed at its first touch, where glibc on Linux keeps such
// blocks for the next request. Blocks of at least kSmallest bytes are kept,
// at most kKeptBytes of them, the most recently freed first; each goes to the
// next request it covers that needs at least half of it. Memory that runs out
// first gives every kept block back. Thread-safe: workers allocate, and a
// picture shown in the window may be freed on another thread.
class RecyclingAllocator : public cv::MatAllocator {
public:
    static constexpr std::size_t kSmallest = 256 * 1024;
    static constexpr std::size_t kKeptBytes = 32 * 1024 * 1024;
#if defined(__SANITIZE_THREAD__)
    // The thread checker cannot see OpenCV's pool threads hand a picture
    // back, so their reads of a block would be held against its next owner:
    // under it every block goes back to the heap, whose reuse it understands.
    static constexpr bool kReuses = false;
#else
    static constexpr bool kReuses = true;
#endif

    ~RecyclingAllocator() override;

    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step,
                           cv::AccessFlag flags, cv::UMatUsageFlags usage) const override;
    bool allocate(cv::UMatData* data, cv::AccessFlag flags,
                  cv::UMatUsageFlags usage) const override;
    void deallocate(cv::UMatData* data) const override;

    // The bytes held for reuse now, counted at the blocks' whole size.
    std::size_t KeptBytes() const;
    // Gives every kept block back to the system.
    void ReleaseKept() const;

    // The process's own: on the first call made the allocator of every matrix
    // made from then on.
    static RecyclingAllocator& ForProcess();

private:
    struct Block {
        unsigned char* start;  // as allocated, its capacity written there
        std::size_t capacity;  // bytes usable after the header
    };
    // Fixed slots: keeping a block never allocates, so a matrix freed while
    // memory is short cannot fail.
    static constexpr std::size_t kSlots = kKeptBytes / kSmallest;

    unsigned char* Take(std::size_t size) const;
    unsigned char* Fresh(std::size_t size) const;
    void Keep(unsigned char* data) const;
    static void Free(const Block& block);

    mutable std::mutex m_mutex;
    mutable std::array<Block, kSlots> m_kept{};  // [0, m_count), the most recent last
    mutable std::size_t m_count = 0;
    mutable std::size_t m_keptBytes = 0;
};

}  // namespace facelib
