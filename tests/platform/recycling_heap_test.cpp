// The recycling heap hands out blocks that hold what was asked for, each apart from the others, aligned,
// and takes a freed block back for the next request of its size; from several threads at once too.
#include "platform/recycling_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace tz {
namespace {

struct Block {
    std::byte* at;
    std::size_t size;
};

/// Fills each block with a byte of its own, then checks that no block wrote over another.
void expectApart(std::vector<Block>& blocks) {
    for (std::size_t i = 0; i < blocks.size(); ++i)
        std::memset(blocks[i].at, static_cast<int>(i % 251), blocks[i].size);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t b = 0; b < blocks[i].size; ++b)
            ASSERT_EQ(std::to_integer<int>(blocks[i].at[b]), static_cast<int>(i % 251)) << "block " << i;
}

TEST(RecyclingHeap, BlocksOfEverySizeAreAlignedAndApart) {
    std::pmr::memory_resource& heap = recyclingHeap();
    // Sizes in every kind of class, at their edges, and beyond the largest (straight from the system).
    const std::size_t sizes[] = {1, 8, 16, 17, 100, 432, 512, 513, 1000, 1024, 4097, 65536, 65537, 300000};
    std::vector<Block> blocks;
    for (int round = 0; round < 40; ++round)
        for (std::size_t size : sizes)
            blocks.push_back({static_cast<std::byte*>(heap.allocate(size, alignof(std::max_align_t))), size});
    // Enough blocks of sizes that do not divide a chunk to fill several chunks of their classes.
    for (int i = 0; i < 1000; ++i)
        for (std::size_t size : {48, 432})
            blocks.push_back({static_cast<std::byte*>(heap.allocate(size, alignof(std::max_align_t))), size});
    for (const Block& b : blocks)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.at) % alignof(std::max_align_t), 0u);
    expectApart(blocks);
    // A wider alignment than the classes give is kept as well.
    void* wide = heap.allocate(256, 64);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 64, 0u);
    heap.deallocate(wide, 256, 64);
    for (const Block& b : blocks)
        heap.deallocate(b.at, b.size, alignof(std::max_align_t));
}

TEST(RecyclingHeap, AFreedBlockServesTheNextRequestOfItsSize) {
    if (!kRecyclingHeapRecycles)
        GTEST_SKIP() << "under the address sanitizer every block comes from the system heap";
    std::pmr::memory_resource& heap = recyclingHeap();
    void* first = heap.allocate(200, alignof(std::max_align_t));
    heap.deallocate(first, 200, alignof(std::max_align_t));
    void* again = heap.allocate(200, alignof(std::max_align_t));
    EXPECT_EQ(again, first);
    heap.deallocate(again, 200, alignof(std::max_align_t));
}

TEST(RecyclingHeap, ThreadsAllocateAndFreeAtOnce) {
    std::pmr::memory_resource& heap = recyclingHeap();
    std::atomic<int> overwritten{0}; // blocks another thread wrote into
    auto churn = [&heap, &overwritten](std::size_t seed) {
        std::vector<Block> kept;
        for (std::size_t i = 0; i < 20000; ++i) {
            const std::size_t size = 16 + (seed * 7919 + i * 104729) % 2000;
            kept.push_back({static_cast<std::byte*>(heap.allocate(size, alignof(std::max_align_t))), size});
            std::memset(kept.back().at, static_cast<int>(seed), size);
            if (kept.size() > 64) {
                const Block old = kept[i % kept.size()];
                if (std::any_of(old.at, old.at + old.size,
                                [seed](std::byte b) { return std::to_integer<std::size_t>(b) != seed; }))
                    ++overwritten;
                heap.deallocate(old.at, old.size, alignof(std::max_align_t));
                kept[i % kept.size()] = kept.back();
                kept.pop_back();
            }
        }
        for (const Block& b : kept)
            heap.deallocate(b.at, b.size, alignof(std::max_align_t));
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t <= 4; ++t)
        threads.emplace_back(churn, t);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(overwritten.load(), 0);
}

} // namespace
} // namespace tz
