#include "player/app/AppDisplay.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerGlobals.h"
#include "tests/support/Bytes.h"
#include "tests/support/PlayerSession.h"

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

TEST(AppDisplay, RequestedModeAndNegotiation) {
    struct Case {
        uint16_t flagsA, flagsC, preferred;
        DisplaySwitches display;
        uint32_t requested;
    };
    const Case kCases[] = {
        {0, 0, 3, {}, 0},
        {kAppFlagAFullScreen, 0, 6, {}, 6},
        {kAppFlagAFullScreen, 0, 6, {.noFullScreen = true}, 0},
        {0, kAppFlagCDirect, 8, {}, 0x20},
        {0, kAppFlagCDirect | kAppFlagCVideoMemory, 8, {}, 0x60},
        {kAppFlagAFullScreen, 0, 6, {.overrideMode = true, .requestedMode = 4}, 4},
    };
    for (const Case& c : kCases) {
        PlayerSession session;
        g_player.display = c.display;
        AppRecord* app = NewAppRecord();
        AddApp(app);
        app->header.flagsA = c.flagsA;
        app->header.flagsC = c.flagsC;
        app->header.displayMode = c.preferred;
        EXPECT_EQ(ComputeRequestedDisplayMode(app), c.requested);
        // Every request ends with 32-bit surfaces: the library has no other kind.
        ASSERT_EQ(SetDisplayMode(app), 0);
        EXPECT_EQ(g_player.displayModeWord >> 16, 8u);
        EXPECT_EQ(g_player.displayModeWord & 0x60, 0u);
        ASSERT_TRUE(BuildSurfacePrototype(app));
        EXPECT_EQ(app->surfaceDepth, 32);
        // A second application keeps the mode of the first.
        uint32_t word = g_player.displayModeWord;
        AppRecord* second = NewAppRecord();
        AddApp(second);
        second->header.displayMode = 3;
        SetDisplayMode(second);
        EXPECT_EQ(g_player.displayModeWord, word);
    }
    EXPECT_EQ(DepthOfModeCode(4), 24);
    EXPECT_EQ(DepthOfModeCode(6), 15);
    EXPECT_EQ(DepthOfModeCode(7), 16);
    EXPECT_EQ(DepthOfModeCode(5), 8);
}

TEST(AppDisplay, PreparePalette) {
    ZsPaletteEntry source[256];
    for (int i = 0; i < 256; ++i) source[i] = {uint8_t(i), 0, 0, 0x7F};
    source[50] = {0, 0, 0, 0};
    ZsPaletteEntry out[256];
    PreparePalette(out, source);
    ZsPaletteEntry system[20];
    ASSERT_EQ(ZsGetSystemColours(system), 1);
    EXPECT_EQ(out[9].red, system[9].red);
    EXPECT_EQ(out[246].blue, system[10].blue);
    EXPECT_EQ(out[5].flags, 0);
    EXPECT_EQ(out[250].flags, 0);
    EXPECT_EQ(out[100].red, 100);
    EXPECT_EQ(out[100].flags, 4);
    EXPECT_EQ(out[50].red, 8);      // pure black in the middle would collapse onto entry 0
    PreparePalette(source, source); // in place
    EXPECT_EQ(source[50].red, 8);
}

// A 16 x 16 icon bitmap: header (height doubled), colour table, bottom-up rows, mask.
Bytes Dib(int bits, bool cutMask = false) {
    Bytes b;
    b.u32(40).i32(16).i32(32).u16(1).u16(uint16_t(bits)).zeros(24);
    int colours = bits == 4 ? 16 : 256;
    for (int i = 0; i < colours; ++i)
        b.u8(uint8_t(i)).u8(uint8_t(2 * i)).u8(uint8_t(3 * i)).u8(0); // blue, green, red
    int stride = bits == 4 ? 8 : 16;
    for (int row = 0; row < 16; ++row)
        for (int x = 0; x < stride; ++x)
            b.u8(bits == 4 ? uint8_t(0x12) : uint8_t(row)); // 4 bpp: indexes 1 and 2
    for (int row = 0; row < (cutMask ? 8 : 16); ++row)
        b.u8(row == 0 ? 0x80 : 0).zeros(3); // bottom row, x 0: see-through
    return b;
}

TEST(AppDisplay, IconFromBitmap) {
    for (int bits : {4, 8}) {
        Bytes dib = Dib(bits);
        auto icon = CreateIconFromDib(dib.view().data(), dib.size());
        ASSERT_NE(icon, nullptr) << bits;
        EXPECT_EQ(icon->width, 16);
        EXPECT_EQ(icon->height, 16);
        uint32_t bottomLeft = icon->pixels[15 * 16 + 0], bottomNext = icon->pixels[15 * 16 + 1];
        EXPECT_EQ(bottomLeft >> 24, 0u) << bits; // masked
        EXPECT_EQ(bottomNext >> 24, 0xFFu) << bits;
        if (bits == 4) {
            EXPECT_EQ(bottomNext & 0xFFFFFF, 0x060402u); // index 2: red 6, green 4, blue 2
        } else {
            EXPECT_EQ(icon->pixels[0] & 0xFFFFFF, 0x2D1E0Fu); // top row is stored last: index 15
        }
        // The mask of a 4-bit bitmap starts right after its 128 bytes of pixels: a bitmap cut in
        // its mask does not fit.
        Bytes cut = Dib(bits, true);
        EXPECT_EQ(CreateIconFromDib(cut.view().data(), cut.size()), nullptr) << bits;
    }
    Bytes odd = Dib(8);
    odd.patchU16(14, 24);
    EXPECT_EQ(CreateIconFromDib(odd.view().data(), odd.size()), nullptr);
    EXPECT_EQ(CreateIconFromDib(odd.view().data(), 39), nullptr);
}

} // namespace
