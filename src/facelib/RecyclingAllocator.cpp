#include "RecyclingAllocator.h"

#include <algorithm>

namespace facelib {

RecyclingAllocator::~RecyclingAllocator() {
    for (const Block& block : m_kept) cv::fastFree(block.data);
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
    void* memory = data ? data : Take(total);
    if (!memory) memory = cv::fastMalloc(total);  // throws StsNoMem when memory runs out
    auto* u = new cv::UMatData(this);
    u->data = u->origdata = static_cast<uchar*>(memory);
    u->size = total;
    if (data) u->flags |= cv::UMatData::USER_ALLOCATED;
    return u;
}

bool RecyclingAllocator::allocate(cv::UMatData*, cv::AccessFlag, cv::UMatUsageFlags) const {
    return false;  // host memory only: nothing to map
}

void RecyclingAllocator::deallocate(cv::UMatData* u) const {
    if (!u) return;
    if (!(u->flags & cv::UMatData::USER_ALLOCATED)) Keep(u->origdata, u->size);
    delete u;
}

std::size_t RecyclingAllocator::KeptBytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_keptBytes;
}

void* RecyclingAllocator::Take(std::size_t size) const {
    if (size < kSmallest) return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The smallest kept block that covers the request.
    auto best = m_kept.end();
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
        if (it->size >= size && (best == m_kept.end() || it->size < best->size)) best = it;
    if (best == m_kept.end()) return nullptr;
    void* data = best->data;
    m_keptBytes -= best->size;
    m_kept.erase(best);
    return data;
}

void RecyclingAllocator::Keep(void* data, std::size_t size) const {
    // size is what the matrix asked for, which may be less than the block
    // taken for it holds: the block is then kept as that smaller size.
    if (size < kSmallest || size > kKeptBytes) {
        cv::fastFree(data);
        return;
    }
    std::deque<Block> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_kept.push_front({data, size});
        m_keptBytes += size;
        while (m_keptBytes > kKeptBytes) {
            dropped.push_back(m_kept.back());
            m_keptBytes -= m_kept.back().size;
            m_kept.pop_back();
        }
    }
    for (const Block& block : dropped) cv::fastFree(block.data);
}

void RecyclingAllocator::InstallForProcess() {
    // Never destroyed: matrices may outlive every library and be freed at exit.
    static RecyclingAllocator* const allocator = [] {
        auto* made = new RecyclingAllocator;
        cv::Mat::setDefaultAllocator(made);
        return made;
    }();
    (void)allocator;
}

}  // namespace facelib
