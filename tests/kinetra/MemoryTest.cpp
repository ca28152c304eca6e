/*
 * Checks the byte accounting of the heap functions and the behaviour of the block and stack
 * allocators built beside them. The tests share the global counter kn_byteCount: each one that
 * uses it takes a reading first and compares later readings with that, so leaks show as a
 * difference. Allocators are created with new where their destruction must happen before the last
 * check. Refused requests are observed through a ReportRecorder, which has to exist before the
 * call that reports.
 */
#include "Common/knBlockAllocator.h"
#include "Common/knStackAllocator.h"
#include "KinetraSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace kntest;

TEST(Heap, CountsEveryByteWithItsHeader) {
    std::int32_t before = kn_byteCount;
    void* p = knAlloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(kn_byteCount - before, 100 + kn_allocHeaderSize);
    knFree(p);
    knFree(nullptr);
    EXPECT_EQ(kn_byteCount, before);
}

TEST(BlockAllocator, RequestsTakeTheSmallestClassThatFits) {
    struct Case {
        std::int32_t request, block;
    };
    // The pairs sit at the edges of the size classes: 16 still fits the class of 16 while 17 moves
    // up to 32. 65 giving 96 and 257 giving 320 show that classes are not just powers of two.
    const Case kCases[] = {{1, 16}, {16, 16}, {17, 32}, {65, 96}, {257, 320}, {640, 640}};
    for (const Case& c : kCases) EXPECT_EQ(knBlockAllocator::BlockSizeOf(c.request), c.block) << c.request;
}

TEST(BlockAllocator, ChunksAreCountedAndShared) {
    std::int32_t before = kn_byteCount;
    auto* allocator = new knBlockAllocator;
    EXPECT_EQ(kn_byteCount - before,
              std::int32_t(kn_chunkArrayIncrement * sizeof(knChunk)) + kn_allocHeaderSize);

    // A second baseline, taken after construction, keeps the chunk array out of the chunk's own
    // byte count.
    std::int32_t afterConstruction = kn_byteCount;
    std::vector<void*> blocks;
    for (int i = 0; i < 6; ++i) blocks.push_back(allocator->Allocate(640)); // a 640 chunk holds six
    EXPECT_EQ(allocator->GetChunkCount(), 1);
    EXPECT_EQ(kn_byteCount - afterConstruction, kn_chunkSize + kn_allocHeaderSize);
    // 600 rounds up to the class of 640, whose six blocks are all taken, so a second chunk is
    // needed.
    blocks.push_back(allocator->Allocate(600));
    EXPECT_EQ(allocator->GetChunkCount(), 2);

    // A freed block is the next one handed out.
    allocator->Free(blocks[2], 640);
    // 630 and 640 share a class, so the freed block is reused although the sizes differ.
    EXPECT_EQ(allocator->Allocate(630), blocks[2]);
    EXPECT_EQ(allocator->Allocate(0), nullptr);
    {
        ReportRecorder recorder;
        EXPECT_EQ(allocator->Allocate(-8), nullptr);
        EXPECT_TRUE(
            recorder.SawIn("0 < size && size <= kn_maxBlockSize", "Source\\Common\\knBlockAllocator"));
    }

    // The 129th chunk grows the chunk array by 128 records.
    while (allocator->GetChunkCount() < 128) allocator->Allocate(640);
    EXPECT_EQ(allocator->GetChunkSpace(), 128);
    while (allocator->GetChunkCount() < 129) allocator->Allocate(640);
    EXPECT_EQ(allocator->GetChunkSpace(), 256);

    delete allocator;
    EXPECT_EQ(kn_byteCount, before);
}

TEST(BlockAllocator, LargeRequestsAreServedAndGoWithTheAllocator) {
    // A block above the largest class used to index past the class table.
    std::int32_t before = kn_byteCount;
    auto* allocator = new knBlockAllocator;
    void* a = allocator->Allocate(5000);
    void* b = allocator->Allocate(700);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::memset(a, 0xAB, 5000);
    allocator->Free(b, 700);
    delete allocator; // still holds a
    EXPECT_EQ(kn_byteCount, before);
}

TEST(BlockAllocator, RandomUseNeverHandsOutALiveBlock) {
    knBlockAllocator allocator;
    std::mt19937 rng(7);
    std::map<unsigned char*, std::int32_t> live;
    for (int step = 0; step < 20000; ++step) {
        // Two draws in three allocate, so the live set keeps growing, and sizes from 1 to 800
        // reach both the classes and the large requests above 640.
        if (live.empty() || rng() % 3) {
            std::int32_t size = 1 + std::int32_t(rng() % 800);
            auto* p = static_cast<unsigned char*>(allocator.Allocate(size));
            ASSERT_NE(p, nullptr);
            // The low byte of the size is the fill pattern, for example 44 for a size of 300, so
            // the map needs no separate record of it.
            std::memset(p, int(size & 0xFF), std::size_t(size));
            live[p] = size;
        } else {
            auto it = std::next(live.begin(), std::ptrdiff_t(rng() % live.size()));
            for (std::int32_t i = 0; i < it->second; ++i)
                ASSERT_EQ(it->first[i], (unsigned char)(it->second & 0xFF));
            allocator.Free(it->first, it->second);
            live.erase(it);
        }
    }
}

TEST(StackAllocator, SpillsToTheHeapAndFreesInOrder) {
    ReportRecorder recorder;
    auto* stack = new knStackAllocator;
    void* a = stack->Allocate(100000);
    EXPECT_EQ(stack->GetIndex(), 100000);
    std::int32_t heapBefore = kn_byteCount;
    void* b = stack->Allocate(4096); // would pass the end of the area
    EXPECT_GT(kn_byteCount, heapBefore);
    void* c = stack->Allocate(800); // still fits
    EXPECT_EQ(stack->GetIndex(), 100800);

    stack->Free(b); // out of order: refused
    EXPECT_TRUE(recorder.Saw("p == entry->data"));
    EXPECT_EQ(stack->GetEntryCount(), 3);

    stack->Free(c);
    // b lives on the heap, so freeing it restores the byte count and leaves the index at 100000.
    stack->Free(b);
    EXPECT_EQ(kn_byteCount, heapBefore);
    EXPECT_EQ(stack->GetIndex(), 100000);
    stack->Free(a);
    EXPECT_EQ(stack->GetIndex(), 0);
    // Drops the report of the refused free, so the last check counts only what the destructor
    // reports.
    recorder.Clear();
    delete stack;
    EXPECT_EQ(recorder.Count(), 0u);
}

TEST(StackAllocator, RefusesAnEntryBeyondItsTable) {
    // A 33rd live allocation used to write past the entry table.
    ReportRecorder recorder;
    knStackAllocator stack;
    std::vector<void*> blocks;
    for (int i = 0; i < kn_maxStackEntries; ++i) blocks.push_back(stack.Allocate(8));
    EXPECT_EQ(stack.Allocate(8), nullptr);
    EXPECT_TRUE(recorder.Saw("m_entryCount < kn_maxStackEntries"));
    // Frees must run newest first, hence the reverse walk.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) stack.Free(*it);
    EXPECT_EQ(stack.GetEntryCount(), 0);
}
