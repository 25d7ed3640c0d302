#include "RecyclingAllocator.h"

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif
namespace facelib {
namespace {

// The address checker sees a kept block as freed memory and a taken one as
// new, as it sees the heap's: a read of a freed picture is still caught.
void MarkKept([[maybe_unused]] unsigned char* data, [[maybe_unused]] std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(data, size);
#endif
}

void MarkTaken([[maybe_unused]] unsigned char* data, [[maybe_unused]] std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(data, size);
#endif
}

// A block this allocator makes for a large matrix starts with its capacity;
// the matrix's data follows, keeping the fast allocator's alignment.
constexpr std::size_t kHeader = 64;

std::size_t CapacityOf(const unsigned char* data) {
    std::size_t capacity = 0;
    std::memcpy(&capacity, data - kHeader, sizeof capacity);
    return capacity;
}

}  // namespace

void RecyclingAllocator::Free(const Block& block) {
    MarkTaken(block.start + kHeader, block.capacity);
    cv::fastFree(block.start);
}

RecyclingAllocator::~RecyclingAllocator() {
    ReleaseKept();
}

cv::UMatData* RecyclingAllocator::allocate(int dims, const int* sizes, int type, void* data,
                                           size_t* step, cv::AccessFlag /*flags*/,
                                           cv::UMatUsageFlags /*usage*/) const {
    // Rows are laid out as OpenCV's own allocator lays them out: packed, unless
    // the caller brings its own memory with its own steps.
    size_t total = CV_ELEM_SIZE(type);
    for (int i = dims - 1; i >= 0; --i) {
        if (step) {
            if (data && step[i] != cv::Mat::AUTO_STEP)
                total = step[i];
            else
                step[i] = total;
        }
        total *= static_cast<size_t>(sizes[i]);
    }
    unsigned char* memory = static_cast<unsigned char*>(data);
    if (!memory && total >= kSmallest) {
        memory = Take(total);
        if (!memory) memory = Fresh(total);
    }
    if (!memory) memory = static_cast<unsigned char*>(cv::fastMalloc(total));
    auto* u = new cv::UMatData(this);
    u->data = u->origdata = memory;
    u->size = total;
    if (data) u->flags |= cv::UMatData::USER_ALLOCATED;
    return u;
}

bool RecyclingAllocator::allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const {
    return u != nullptr;  // host memory: already there
}

void RecyclingAllocator::deallocate(cv::UMatData* u) const {
    if (!u) return;
    if (!(u->flags & cv::UMatData::USER_ALLOCATED)) {
        if (u->size >= kSmallest)
            Keep(u->origdata);
        else
            cv::fastFree(u->origdata);
    }
    delete u;
}

std::size_t RecyclingAllocator::KeptBytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_keptBytes;
}

unsigned char* RecyclingAllocator::Take(std::size_t size) const {
    if (!kReuses) return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The smallest kept block that covers the request without wasting more
    // than the request itself.
    std::size_t best = m_count;
    for (std::size_t i = 0; i < m_count; ++i) {
        const std::size_t capacity = m_kept[i].capacity;
        if (capacity >= size && capacity / 2 <= size &&
            (best == m_count || capacity < m_kept[best].capacity))
            best = i;
    }
    if (best == m_count) return nullptr;
    const Block block = m_kept[best];
    for (std::size_t i = best; i + 1 < m_count; ++i) m_kept[i] = m_kept[i + 1];
    --m_count;
    m_keptBytes -= block.capacity;
    MarkTaken(block.start + kHeader, block.capacity);
    return block.start + kHeader;
}

unsigned char* RecyclingAllocator::Fresh(std::size_t size) const {
    unsigned char* start = nullptr;
    try {
        start = static_cast<unsigned char*>(cv::fastMalloc(size + kHeader));
    } catch (const cv::Exception&) {
        // What is kept may be what is missing; a second failure is the caller's.
        ReleaseKept();
        start = static_cast<unsigned char*>(cv::fastMalloc(size + kHeader));
    }
    std::memcpy(start, &size, sizeof size);
    return start + kHeader;
}

void RecyclingAllocator::Keep(unsigned char* data) const {
    const std::size_t capacity = CapacityOf(data);
    unsigned char* start = data - kHeader;
    if (!kReuses || capacity > kKeptBytes) {
        cv::fastFree(start);
        return;
    }
    std::array<Block, kSlots + 1> dropped{};
    std::size_t droppedCount = 0;
    MarkKept(data, capacity);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The oldest make room, as many as it takes.
        std::size_t oldest = 0;
        while (m_count - oldest == kSlots || m_keptBytes + capacity > kKeptBytes) {
            dropped[droppedCount++] = m_kept[oldest];
            m_keptBytes -= m_kept[oldest].capacity;
            ++oldest;
        }
        for (std::size_t i = oldest; i < m_count; ++i) m_kept[i - oldest] = m_kept[i];
        m_count -= oldest;
        m_kept[m_count++] = {start, capacity};
        m_keptBytes += capacity;
    }
    for (std::size_t i = 0; i < droppedCount; ++i) Free(dropped[i]);
}

void RecyclingAllocator::ReleaseKept() const {
    std::array<Block, kSlots> kept;
    std::size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        kept = m_kept;
        count = m_count;
        m_count = 0;
        m_keptBytes = 0;
    }
    for (std::size_t i = 0; i < count; ++i) Free(kept[i]);
}

RecyclingAllocator& RecyclingAllocator::ForProcess() {
    // Never destroyed: matrices may outlive every library and be freed at exit.
    static RecyclingAllocator* const allocator = [] {
        auto* made = new RecyclingAllocator;
        cv::Mat::setDefaultAllocator(made);
        return made;
    }();
    return *allocator;
}

}  // namespace facelib
