// The allocator that hands a freed picture's memory to the next picture: a
// block is reused only when it covers the request, is not much larger, and is
// free; what it keeps stays within its bound counted at the blocks' real
// size, and memory a caller brings is left to the caller.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <malloc.h>
#endif

#include <thread>
#include <vector>

#include "RecyclingAllocator.h"
#include "Systems.h"

namespace {

using facelib::RecyclingAllocator;

cv::Mat Made(const RecyclingAllocator& allocator, int rows, int cols) {
    cv::Mat m;
    m.allocator = const_cast<RecyclingAllocator*>(&allocator);
    m.create(rows, cols, CV_8UC3);
    return m;
}

bool Holds(const cv::Mat& m, int value) {
    return cv::countNonZero(m.reshape(1) != value) == 0;
}

}  // namespace

TEST(RecyclingAllocator, AFreedBlockServesTheNextRequestItCovers_NeverOneInUse) {
    if (!RecyclingAllocator::kReuses) GTEST_SKIP() << "no reuse under the thread checker";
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
    EXPECT_TRUE(Holds(smaller, 1));
    EXPECT_TRUE(Holds(same, 2));
    EXPECT_TRUE(Holds(larger, 3));

    // Given back, the block counts at its whole size, not the smaller request's.
    smaller.release();
    EXPECT_EQ(allocator.KeptBytes(), 3000000u);
    // Small matrices are the heap's business: nothing kept for them.
    Made(allocator, 10, 10).release();
    EXPECT_EQ(allocator.KeptBytes(), 3000000u);
}

TEST(RecyclingAllocator, ABigBlockIsNotSpentOnASmallRequest_SoWhatIsKeptStaysBounded) {
    if (!RecyclingAllocator::kReuses) GTEST_SKIP() << "no reuse under the thread checker";
    RecyclingAllocator allocator;
    cv::Mat big = Made(allocator, 1000, 2800);  // 8.4 MB
    const uchar* block = big.data;
    big.release();
    // A 300 KB request would waste the 8 MB block: it gets one of its own.
    cv::Mat small = Made(allocator, 100, 1000);
    EXPECT_NE(small.data, block);
    small.release();

    // Pictures of many sizes come and go, as a class of mixed photos does.
    for (int i = 0; i < 80; ++i) {
        cv::Mat a = Made(allocator, 100 + i, 1000);
        cv::Mat b = Made(allocator, 1000, 2800);
        cv::Mat c = Made(allocator, 500 + 7 * i, 640);
    }
    EXPECT_LE(allocator.KeptBytes(), RecyclingAllocator::kKeptBytes);
}

TEST(RecyclingAllocator, KeepsNoMoreThanItsBound_AndLeavesACallersMemoryAlone) {
    if (!RecyclingAllocator::kReuses) GTEST_SKIP() << "no reuse under the thread checker";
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

// Workers make pictures while the window frees others: no block is ever in
// two matrices at once.
TEST(RecyclingAllocator, MatricesMadeAndFreedOnSeveralThreadsNeverShareABlock) {
    RecyclingAllocator allocator;
    auto work = [&allocator](int value, bool* intact) {
        for (int i = 0; i < 150; ++i) {
            cv::Mat a = Made(allocator, 300 + (i * 37) % 400, 400);
            cv::Mat b = Made(allocator, 300 + (i * 53) % 400, 400);
            a.setTo(cv::Scalar::all(value));
            b.setTo(cv::Scalar::all(value + 1));
            std::this_thread::yield();
            if (!Holds(a, value) || !Holds(b, value + 1)) *intact = false;
        }
    };
    bool intact[3] = {true, true, true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) threads.emplace_back(work, 10 * (t + 1), &intact[t]);
    for (std::thread& thread : threads) thread.join();
    for (bool each : intact) EXPECT_TRUE(each);
    EXPECT_LE(allocator.KeptBytes(), RecyclingAllocator::kKeptBytes);
}

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
// In a child process under an address-space limit: what is kept is given
// back when a new block does not fit, and the request then succeeds.
TEST(RecyclingAllocator, MemoryThatRunsShortTakesBackWhatIsKept) {
    if (!RecyclingAllocator::kReuses) GTEST_SKIP() << "no reuse under the thread checker";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto child = [] {
        // Blocks mapped one by one, so a freed one is room the limit sees.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        RecyclingAllocator allocator;
        std::vector<cv::Mat> blocks;
        for (int i = 0; i < 10; ++i) blocks.push_back(Made(allocator, 1000, 1000));
        blocks.clear();  // 30 MB kept
        if (allocator.KeptBytes() != 30000000u) return 2;
        fixtures::LimitAddressSpace(8u << 20);
        try {
            cv::Mat big = Made(allocator, 4000, 2000);  // 24 MB: no kept block covers it
            big.setTo(cv::Scalar::all(5));
            if (big.at<cv::Vec3b>(3999, 1999)[2] != 5) return 4;
            if (allocator.KeptBytes() != 0) return 6;
        } catch (const cv::Exception&) {
            return 5;
        }
        return 0;
    };
    EXPECT_EXIT(std::exit(child()), ::testing::ExitedWithCode(0), "");
}
#endif
