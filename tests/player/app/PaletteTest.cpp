// Palettes of applications written with frame palettes, read by the loader and the frames that
// open: the application palette, each frame's prepared palette, a sub-application's mapping of
// its palette, and palette chunks the player refuses.
#include "player/app/AppDisplay.h"
#include "player/app/AppRelease.h"
#include "player/runtime/AppList.h"
#include "player/app/AppLoader.h"
#include "player/runtime/AppRecord.h"
#include "player/app/AppStateMachine.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/FrameDefinition.h"
#include "player/app/FrameLoader.h"
#include "player/runtime/PlayerGlobals.h"
#include "tests/support/AppParts.h"
#include "tests/support/PlayerSession.h"
#include "zrvs2/ZsInstance.h"
#include "zrvs2/ZsPalette.h"

#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

// Entry i is (i, 255 - i, 7); entries 100 and 200 are black.
Palette Ramp() {
    Palette p;
    for (int i = 0; i < 256; ++i) p[size_t(i)] = {uint8_t(i), uint8_t(255 - i), 7, 0x01};
    p[100] = p[200] = {0, 0, 0, 0};
    return p;
}

Palette Flat(uint8_t red, uint8_t green, uint8_t blue) {
    Palette p;
    p.fill({red, green, blue, 0});
    return p;
}

FrameSpec WithPalette(const Palette& palette) {
    FrameSpec f;
    f.palette = palette;
    return f;
}

// What a prepared copy of the stored palette holds, entry by entry.
void ExpectPrepared(const ZsPaletteEntry* prepared, const Palette& stored) {
    ZsPaletteEntry system[20];
    ASSERT_EQ(ZsGetSystemColours(system), 1);
    for (int i = 0; i < 256; ++i) {
        const ZsPaletteEntry& e = prepared[i];
        SCOPED_TRACE(i);
        if (i < 10 || i >= 246) {
            const ZsPaletteEntry& s = system[i < 10 ? i : i - 236];
            EXPECT_EQ((std::vector<int>{e.red, e.green, e.blue, e.flags}),
                      (std::vector<int>{s.red, s.green, s.blue, 0}));
            continue;
        }
        const PaletteEntry& s = stored[size_t(i)];
        const bool black = s.red == 0 && s.green == 0 && s.blue == 0;
        EXPECT_EQ((std::vector<int>{e.red, e.green, e.blue, e.flags}),
                  (std::vector<int>{black ? 8 : s.red, s.green, s.blue, 4}));
    }
}

// The main application's player palette is the first frame palette the loader met, prepared;
// the frame that opens keeps its own prepared palette and hands it to the library.
TEST(Palettes, TheApplicationPaletteIsTheFirstFramePalettePrepared) {
    PlayerSession session;
    AppSpec spec;
    spec.frames = {FrameSpec{}, WithPalette(Ramp()), WithPalette(Flat(1, 2, 3))};
    int code = -99;
    AppRecord* app = session.loadMain(WriteApp(spec).file(), &code);
    ASSERT_NE(app, nullptr) << code;
    ASSERT_EQ(g_player.palette.size(), 256u);
    ExpectPrepared(g_player.palette.data(), Ramp());
    ExpectPrepared(ZsInstanceGetPalette(g_player.instance), Ramp());

    // A frame's palette is prepared as it is read, and becomes the player palette.
    FrameDefinition* third = LoadFrame(app, 2, &code);
    ASSERT_NE(third, nullptr) << code;
    ExpectPrepared(third->palette.data(), Flat(1, 2, 3));
    ExpectPrepared(ZsInstanceGetPalette(g_player.instance), Flat(1, 2, 3));
    EXPECT_EQ(third->paletteLoaded, nullptr); // the main application has no mapping
    EXPECT_TRUE(third->paletteTable.empty());
    FreeFrame(app, third);
}

// A palette the loader does not meet at load (not the first) is read when its frame loads: a bad
// one is then the frame's file error.
TEST(Palettes, ABadPaletteOfALaterFrameFailsThatFrame) {
    struct Case {
        const char* what;
        Bytes body;
    };
    const Case kCases[] = {
        {"short", Bytes().u16(0x300).u16(256).zeros(1020)},
        {"another count", Bytes().u16(0x300).u16(16).zeros(1024)},
    };
    for (const Case& c : kCases) {
        PlayerSession session;
        AppSpec spec;
        FrameSpec bad;
        bad.extraChunks = {{kIdFramePalette, c.body}};
        spec.frames = {WithPalette(Ramp()), bad};
        int code = -99;
        AppRecord* app = session.loadMain(WriteApp(spec).file(), &code);
        ASSERT_NE(app, nullptr) << c.what << ": " << code;
        g_player.errorMessages = false;
        EXPECT_EQ(LoadFrame(app, 1, &code), nullptr) << c.what;
        EXPECT_EQ(code, kErrorFile) << c.what;
    }
}

// A sub-application that asks for 256 colours maps its frame palette: for a display of more
// colours the library loads it; on a 256-colour display each entry names the nearest entry of
// the root application's current frame palette.
TEST(Palettes, ASubApplicationOf256ColoursMapsItsFramePalette) {
    for (const bool display256 : {false, true}) {
        SCOPED_TRACE(display256);
        PlayerSession session;
        AppSpec root;
        root.frames = {WithPalette(Ramp())};
        AppRecord* main = session.loadMain(WriteApp(root).file());
        ASSERT_NE(main, nullptr);
        ASSERT_NE(LoadFrame(main, 0), nullptr); // the root's current frame

        AppSpec child;
        child.header.displayMode = 3;
        child.frames = {WithPalette(Flat(255, 0, 0))};
        const uint32_t options = 0;
        const std::string path = session.write("sub.pkd", WriteApp(child).file());
        AppRecord* sub = LoadApplication(path.c_str(), 0, main, &options, 0, 0);
        ASSERT_NE(sub, nullptr);
        ASSERT_EQ(StartApplication(sub), 1);
        ASSERT_EQ(StepApplication(sub, true), 1);
        // The display is always granted 32 bits here; a 256-colour one is what a mode would give.
        if (display256) g_player.displayModeWord = kModeCode256 << 16 | kModeCode256;
        ASSERT_EQ(OpenFrame(sub), 0);
        const FrameDefinition* frame = sub->currentFrame;
        const ZsPaletteEntry* ownPrepared = frame->palette.data();
        if (!display256) {
            ASSERT_NE(frame->paletteLoaded, nullptr);
            EXPECT_TRUE(frame->paletteTable.empty());
            EXPECT_EQ(ZsPaletteColour(frame->paletteLoaded, 20), 0x0000FFu); // red in the low byte
            EXPECT_EQ(ZsPaletteColour(frame->paletteLoaded, 0),
                      uint32_t(ownPrepared[0].red | ownPrepared[0].green << 8 | ownPrepared[0].blue << 16));
        } else {
            EXPECT_EQ(frame->paletteLoaded, nullptr);
            ASSERT_EQ(frame->paletteTable.size(), 256u);
            // Red is the system's entry 249 in every prepared palette; black its entry 0.
            EXPECT_EQ(frame->paletteTable[20], 249);
            EXPECT_EQ(frame->paletteTable[0], 0);
        }
        StopApplication(sub);
        FreeApplication(sub);
    }
}

} // namespace
