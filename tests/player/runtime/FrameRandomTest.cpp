#include "player/runtime/FrameRandom.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(FrameRandom, ReplaysTheSixteenBitSequence) {
    uint16_t seed = 0;
    EXPECT_EQ(FrameRandom(seed, 100), 0);
    EXPECT_EQ(seed, 1);
    EXPECT_EQ(FrameRandom(seed, 100), 47);
    EXPECT_EQ(seed, 31416);
    EXPECT_EQ(FrameRandom(seed, 100), 41);
    EXPECT_EQ(seed, 27017);

    // The same seed gives the same sequence, whatever the ranges asked for.
    auto run = [](uint16_t s) {
        std::vector<int> out;
        for (int n : {6, 65535, 1, 0, 1000, 2}) out.push_back(FrameRandom(s, n));
        return out;
    };
    EXPECT_EQ(run(4242), run(4242));
}

TEST(FrameRandom, RangeEdges) {
    uint16_t seed = 0xFFFF; // the next seed is the largest product's source
    struct Case {
        int n;
        int low, high;
    };
    const Case kCases[] = {{0, 0, 0}, {-5, 0, 0}, {1, 0, 0}, {65535, 0, 65534}, {70000, 0, 69999}};
    for (const Case& c : kCases) {
        for (int i = 0; i < 2000; ++i) {
            int r = FrameRandom(seed, c.n);
            ASSERT_GE(r, c.low) << c.n;
            ASSERT_LE(r, c.high) << c.n;
        }
    }
    // Ranges above 65535 are not cut to 16 bits: 70000 reaches past 4463.
    int highest = 0;
    for (int i = 0; i < 65536; ++i) highest = std::max(highest, FrameRandom(seed, 70000));
    EXPECT_GT(highest, 69000);
}

} // namespace
