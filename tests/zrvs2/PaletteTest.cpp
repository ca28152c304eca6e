// Palettes loaded for drawing and mapped onto another palette.
#include "zrvs2/ZsPalette.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Entries = std::array<ZsPaletteEntry, kZsPaletteSize>;

Entries Grey() {
    Entries e;
    for (int i = 0; i < kZsPaletteSize; ++i) e[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 4};
    return e;
}

TEST(Palette, LoadedEntriesAreColourValues) {
    Entries e = Grey();
    e[7] = {0x11, 0x22, 0x33, 0x04}; // the flags are no part of the colour
    ZsPalette* p = ZsPaletteLoad(kZsPaletteFormatEntries, e.data());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ZsPaletteColour(p, 7), 0x332211u);
    EXPECT_EQ(ZsPaletteColour(p, 255), 0xFFFFFFu);
    EXPECT_EQ(ZsPaletteColour(p, 256), 0u);
    EXPECT_EQ(ZsPaletteColour(p, -1), 0u);
    ZsPaletteFree(p);
    EXPECT_EQ(ZsPaletteLoad(2, e.data()), nullptr);
    EXPECT_EQ(ZsPaletteLoad(kZsPaletteFormatEntries, nullptr), nullptr);
    ZsPaletteFree(nullptr);
}

TEST(Palette, EachEntryMapsToTheNearestEntryOfTheTarget) {
    Entries source = Grey(), target{};
    target.fill({0, 0, 0, 0});
    target[3] = {200, 0, 0, 0};
    target[4] = {0, 0, 250, 0};
    target[5] = {0, 0, 250, 0}; // equal to 4: the lower index wins
    target[9] = {255, 255, 255, 0};
    source[1] = {190, 20, 10, 0};
    source[2] = {10, 10, 240, 0};
    std::vector<uint8_t> table(256, 0xEE);
    ASSERT_EQ(ZsPaletteCreate(table.data(), source.data(), target.data()), 0);
    EXPECT_EQ(table[0], 0);   // black: the first black entry
    EXPECT_EQ(table[1], 3);   // reddish
    EXPECT_EQ(table[2], 4);   // bluish
    EXPECT_EQ(table[255], 9); // white
    EXPECT_EQ(table[60], 0);  // dark grey: nearer black than any other
    EXPECT_EQ(table[200], 9); // light grey: nearer white

    std::vector<uint8_t> untouched(256, 0xEE);
    EXPECT_NE(ZsPaletteCreate(untouched.data(), source.data(), nullptr), 0);
    EXPECT_NE(ZsPaletteCreate(untouched.data(), nullptr, target.data()), 0);
    EXPECT_NE(ZsPaletteCreate(nullptr, source.data(), target.data()), 0);
    EXPECT_EQ(untouched, std::vector<uint8_t>(256, 0xEE));
}

} // namespace
