#include "player/runtime/SpareBlocks.h"

#include "player/runtime/AppRecord.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// A kept block goes out again only for its own size, and cleared as a new one would be.
TEST(SpareBlocks, HandsBackKeptBlocksOfTheirSizeCleared) {
    SpareBlocks spare;
    void* a = std::malloc(96);
    void* b = std::malloc(48);
    std::memset(a, 0xA5, 96);
    std::memset(b, 0x5A, 48);
    ASSERT_TRUE(spare.keep(a, 96));
    ASSERT_TRUE(spare.keep(b, 48));
    EXPECT_EQ(spare.take(64), nullptr);
    void* again = spare.take(96);
    ASSERT_EQ(again, a);
    const auto* bytes = static_cast<const uint8_t*>(again);
    for (size_t i = 0; i < 96; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_EQ(spare.take(96), nullptr);
    std::free(again);
    // b is freed with the set.
}

// Released, the blocks not handed out go back to the heap; those handed out stay their owners'.
TEST(SpareBlocks, ReleaseFreesOnlyWhatIsNotHandedOut) {
    SpareBlocks spare;
    void* a = std::malloc(64);
    void* b = std::malloc(64);
    ASSERT_TRUE(spare.keep(a, 64));
    ASSERT_TRUE(spare.keep(b, 64));
    void* taken = spare.take(64);
    ASSERT_EQ(taken, a);
    EXPECT_TRUE(spare.release());
    EXPECT_EQ(spare.take(64), nullptr) << "b went back to the heap";
    EXPECT_FALSE(spare.release()) << "nothing left";
    std::memset(taken, 1, 64); // still its owner's
    std::free(taken);
    void* c = std::malloc(64);
    ASSERT_TRUE(spare.keep(c, 64));
    EXPECT_EQ(spare.take(64), c) << "kept again after a release";
    std::free(c);
}

// The size comes from a record a plug-in can write: a size larger than the block is refused, so
// that no later object gets a block smaller than its record.
TEST(SpareBlocks, RefusesASizeTheBlockDoesNotHold) {
    SpareBlocks spare;
    void* small = std::malloc(16);
    EXPECT_FALSE(spare.keep(small, 4096));
    EXPECT_EQ(spare.take(4096), nullptr);
    std::free(small);

    AppRecord app;
    app.spareBlocks = &spare;
    void* record = std::malloc(32);
    FreeObjectBlock(&app, 1 << 20, &record); // freed, not kept
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(spare.take(1 << 20), nullptr);
}

// Blocks are kept only while the application has a set; without one they are freed.
TEST(SpareBlocks, ObjectBlocksGoThroughTheApplicationsSet) {
    AppRecord app;
    void* first = nullptr;
    ASSERT_TRUE(AllocObjectBlock(&app, 200, &first));
    FreeObjectBlock(&app, 200, &first);
    EXPECT_EQ(first, nullptr);

    SpareBlocks spare;
    app.spareBlocks = &spare;
    void* block = nullptr;
    ASSERT_TRUE(AllocObjectBlock(&app, 200, &block));
    std::memset(block, 0xFF, 200);
    void* kept = block;
    FreeObjectBlock(&app, 200, &block);
    EXPECT_EQ(block, nullptr);
    void* next = nullptr;
    ASSERT_TRUE(AllocObjectBlock(&app, 200, &next));
    EXPECT_EQ(next, kept);
    EXPECT_EQ(static_cast<const uint8_t*>(next)[199], 0);
    app.spareBlocks = nullptr;
    FreeObjectBlock(&app, 200, &next);
}

} // namespace
