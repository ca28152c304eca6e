// The display-mode choice for full screen, over lists of modes and over the modes the services
// library offers for the headless screen (1024 x 768).
#include "player/shell/DisplayModes.h"
#include "zrvs2/ZsScreen.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// Serves both as a mode fed to the search and as the result expected from it.
struct Mode {
    int width, height, depth;
};

// Feeds the modes in order, as the enumeration does, until the choice stops it.
DisplayModeSearch Choose(DisplayModeSearch search, const std::vector<Mode>& modes) {
    // The search is a copy, so one prepared search such as wanted can serve several cases without
    // keeping the best mode of an earlier one.
    for (const Mode& m : modes) {
        const ZsDisplayMode mode{m.width, m.height, m.depth};
        // A zero answer ends the feed. After the exact match 640 x 480 x 16, the 800 x 600 mode
        // behind it is not offered any more.
        if (!ChooseDisplayModeCallback(&mode, &search)) break;
    }
    return search;
}

TEST(DisplayModes, TheBestModeFitsTheWindowAtItsDepth) {
    struct Case {
        const char* what;
        DisplayModeSearch search;
        std::vector<Mode> modes;
        Mode best; // depth 0: none
    };
    DisplayModeSearch wanted = DisplayModeSearchFor(640, 480, 16, false, 0);
    // The wide mode has 480 / 800 = 0.6, which misses 0.75 by 0.15 and fails the tolerance; 512 /
    // 640 = 0.8 misses it by 0.05 and passes.
    DisplayModeSearch aspect = DisplayModeSearchFor(600, 400, 16, true, 10); // 4:3, tolerance 0.075
    const Case kCases[] = {
        {.what = "an exact match ends the search",
         .search = wanted,
         .modes = {{1024, 768, 16}, {640, 480, 16}, {800, 600, 16}},
         .best = {640, 480, 16}},
        {.what = "the smallest mode that holds the window",
         .search = wanted,
         .modes = {{1024, 768, 16}, {800, 600, 16}},
         .best = {800, 600, 16}},
        {.what = "a later equal mode replaces an earlier one",
         .search = wanted,
         .modes = {{800, 600, 32}, {800, 600, 16}, {800, 600, 16}},
         .best = {800, 600, 16}},
        {.what = "a lower depth is never chosen",
         .search = wanted,
         .modes = {{640, 480, 8}, {1024, 768, 32}},
         .best = {1024, 768, 32}},
        {.what = "nothing holds the window",
         .search = wanted,
         .modes = {{320, 240, 16}, {640, 400, 32}},
         .best = {0, 0, 0}},
        {.what = "the aspect test passes over a wide mode",
         .search = aspect,
         .modes = {{800, 480, 16}, {640, 512, 16}},
         .best = {640, 512, 16}},
    };
    for (const Case& c : kCases) {
        const DisplayModeSearch got = Choose(c.search, c.modes);
        EXPECT_EQ(got.bestDepth, c.best.depth) << c.what;
        // With no mode found the depth stays 0, and the size is not compared.
        if (c.best.depth) {
            EXPECT_EQ(got.bestWidth, c.best.width) << c.what;
            EXPECT_EQ(got.bestHeight, c.best.height) << c.what;
        }
    }
    // The tolerance is a percentage of the ratio 0.75, so 10 gives 0.075. A percentage of 0 gives
    // 0.005 instead of an exact comparison.
    EXPECT_DOUBLE_EQ(aspect.tolerance, 10 * 0.75 * 0.01);
    EXPECT_DOUBLE_EQ(DisplayModeSearchFor(600, 400, 16, true, 0).tolerance, 0.005);
}

TEST(DisplayModes, TheLibraryOffersTheScreensModes) {
    // The window is smaller than the modes on offer, so the smallest one at the asked depth is
    // taken.
    DisplayModeSearch small = DisplayModeSearchFor(320, 240, 32, false, 0);
    ASSERT_TRUE(ChooseDisplayMode(&small));
    EXPECT_EQ(small.bestWidth, 640);
    EXPECT_EQ(small.bestHeight, 480);
    EXPECT_EQ(small.bestDepth, 32);
    DisplayModeSearch screen = DisplayModeSearchFor(1024, 768, 24, false, 0);
    ASSERT_TRUE(ChooseDisplayMode(&screen));
    EXPECT_EQ(screen.bestWidth, 1024);
    EXPECT_EQ(screen.bestDepth, 24);
    DisplayModeSearch large = DisplayModeSearchFor(1600, 1200, 16, false, 0);
    EXPECT_FALSE(ChooseDisplayMode(&large)) << "no mode is larger than the screen";
    // The enumeration stops when the routine says so.
    int seen = 0;
    // The first call counts to 1 and answers 1 to go on; the second counts to 2 and answers 0 to
    // stop. The mode that stopped the enumeration is included in the returned number, hence 2 and
    // not 1.
    const int offered = ZsScreenEnumModes(
        nullptr, [](const ZsDisplayMode*, void* count) { return ++*static_cast<int*>(count) < 2 ? 1 : 0; },
        &seen);
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(seen, 2);
}

} // namespace
