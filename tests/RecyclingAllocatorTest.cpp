// The allocator that hands a freed picture's memory to the next picture: a
// block is reused only when it covers the request and only once it is free,
// what it keeps stays within its bound, and memory a caller brings is left
// to the caller.
#include <gtest/gtest.h>

#include <vector>

#include "RecyclingAllocator.h"

namespace {

using facelib::RecyclingAllocator;

cv::Mat Made(const RecyclingAllocator& allocator, int rows, int cols) {
    cv::Mat m;
    m.allocator = const_cast<RecyclingAllocator*>(&allocator);
    m.create(rows, cols, CV_8UC3);
    return m;
}

}  // namespace

TEST(RecyclingAllocator, AFreedBlockServesTheNextRequestItCovers_NeverOneInUse) {
    RecyclingAllocator allocator;
    cv::Mat first = Made(allocator, 1000, 1000);
    const uchar* block = first.data;
    first.release();
    EXPECT_EQ(allocator.KeptBytes(), 3000000u);

    // Smaller: the kept block serves it. Same size while that one is in use:
    // a block of its own. Larger than anything kept: a new block.
    cv::Mat smaller = Made(allocator, 900, 1000);
    cv::Mat same = Made(allocator, 1000, 1000);
    cv::Mat larger = Made(allocator, 1100, 1000);
    EXPECT_EQ(smaller.data, block);
    EXPECT_NE(same.data, block);
    EXPECT_EQ(allocator.KeptBytes(), 0u);

    smaller.setTo(cv::Scalar::all(1));
    same.setTo(cv::Scalar::all(2));
    larger.setTo(cv::Scalar::all(3));
    EXPECT_EQ(cv::countNonZero(smaller.reshape(1) != 1), 0);
    EXPECT_EQ(cv::countNonZero(same.reshape(1) != 2), 0);
    EXPECT_EQ(cv::countNonZero(larger.reshape(1) != 3), 0);

    // Small matrices are the heap's business: nothing kept for them.
    smaller.release();
    const size_t kept = allocator.KeptBytes();
    Made(allocator, 10, 10).release();
    EXPECT_EQ(allocator.KeptBytes(), kept);
}

TEST(RecyclingAllocator, KeepsNoMoreThanItsBound_AndLeavesACallersMemoryAlone) {
    RecyclingAllocator allocator;
    std::vector<cv::Mat> live;
    for (int i = 0; i < 40; ++i) live.push_back(Made(allocator, 1000, 1000));  // 120 MB
    live.clear();
    EXPECT_LE(allocator.KeptBytes(), RecyclingAllocator::kKeptBytes);
    EXPECT_GT(allocator.KeptBytes(), RecyclingAllocator::kKeptBytes - 3000000);

    // The caller's memory is neither kept nor freed (a sanitizer build would
    // report freeing it).
    const size_t kept = allocator.KeptBytes();
    std::vector<uchar> own(1000 * 1000 * 3, 7);
    const int sizes[] = {1000, 1000};
    size_t steps[] = {3000, 3};
    cv::UMatData* u =
        allocator.allocate(2, sizes, CV_8UC3, own.data(), steps, cv::ACCESS_RW, cv::USAGE_DEFAULT);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->data, own.data());
    allocator.deallocate(u);
    EXPECT_EQ(allocator.KeptBytes(), kept);
    EXPECT_EQ(own[12345], 7);
}
