// Reading frames from the data file and opening them.
#include "extension-interface/FrameRunState.h"
#include "platform/Window.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/app/AppStateMachine.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/FrameDefinition.h"
#include "player/app/FrameLoader.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/shell/FrameWindow.h"
#include "player/shell/MainWindow.h"
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/PlayerSession.h"
#include "zrvs2/ZsSurface.h"
#include "zrvs2/ZsWindow.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

// An active object (1), an image backdrop (2) and a text object (3).
std::vector<DefinitionSpec> Definitions() {
    // No kind is set here, so the spec's default applies. ReadsEveryPartOfAFrame reads it back as
    // kind 2, against 1 for the backdrop and 3 for the text.
    DefinitionSpec active;
    active.number = 1;
    active.name = "Hero";
    DefinitionSpec backdrop;
    backdrop.number = 2;
    backdrop.kind = 1;
    backdrop.properties = ImageBackdropProperties(7, 1);
    DefinitionSpec text;
    text.number = 3;
    text.kind = 3;
    PropertiesSpec textProperties;
    textProperties.kindBlock = TextKindBlock({4});
    text.properties = PropertiesBody(textProperties);
    // Frame items name these definitions by number, so 1 to 3 are the numbers an item can use. The
    // refusal test relies on 99 being absent.
    return {active, backdrop, text};
}

// Two layers: the backdrop on layer 0, the objects on layer 1.
FrameSpec TwoLayerFrame() {
    FrameSpec f = NamedFrame("Level");
    f.layers = {NamedLayer("Back"), NamedLayer("Front")};
    // The fields of an item are handle, definition number, x, y, a value left at 0 here, and
    // layer. The items are deliberately out of layer order: handles 10, 11, 12 sit on layers 1, 0,
    // 1, so a loader that keeps layer order must yield 11, 10, 12.
    f.items = {{10, 1, 40, 50, 0, 1}, {11, 2, 0, 0, 0, 0}, {12, 3, 5, 6, 0, 1}};
    return f;
}

// Gives every application the same three definitions, so a test only describes its frames and its
// items can still name numbers 1 to 3. The vector is taken by value and moved into the spec.
AppSpec AppWith(std::vector<FrameSpec> frames) {
    AppSpec spec;
    spec.definitions = Definitions();
    spec.frames = std::move(frames);
    return spec;
}

// Outcome of a two-step load. A null app means the application itself was refused, while an app
// with a null frame means the application loaded and its first frame did not. In both cases error
// holds the code that the failing step reported.
struct Loaded {
    AppRecord* app = nullptr;
    FrameDefinition* frame = nullptr;
    int error = 0;
};

// Writes the spec as a data file, loads it as the session's main application, makes it current and
// then reads frame 0. Both steps report into the same error field, so callers need not know which
// one refused. A refused application returns early, because there is nothing to load a frame from.
Loaded LoadFirstFrame(PlayerSession& session, const AppSpec& spec) {
    Loaded l;
    l.app = session.loadMain(WriteApp(spec).file(), &l.error);
    if (!l.app) return l;
    SetCurrentApp(l.app);
    l.frame = LoadFrame(l.app, 0, &l.error);
    return l;
}

// Sets every optional part to a value different from its default and reads each one back, so a
// chunk that is skipped or stored in the wrong field shows up as a mismatch.
TEST(FrameLoad, ReadsEveryPartOfAFrame) {
    FrameSpec f = TwoLayerFrame();
    f.flags = 0x0001;
    f.background = 0x00336699;
    f.palette = GreyPalette();
    // The bottom of -1 must come back as -1: without the screen-size flag 0x100, a stored
    // rectangle is kept as written and not replaced by the frame's height.
    f.virtualRect = std::array<int32_t, 4>{0, 0, 2000, -1};
    f.randomSeed = 1234;
    f.movementRateBase = 60;
    // The path holds a drive, a parent step and a folder, and only the last component, run.rec,
    // may survive loading.
    f.recordingFile = "C:\\Games\\..\\records\\run.rec";
    // Two 32-bit values make the 8 bytes that the size check on fadeIn expects.
    f.fadeIn = Bytes().u32(1).u32(2);
    f.events.raw(EventProgramWriter()
                     .maxObjects(500)
                     .objectInfoCount(7)
                     .players(2)
                     .group(Group().condition(Always()).action(SetGlobal(0, "1")))
                     .bytes());
    // Layer 1 gets a coefficient that differs from layer 0's untouched one. 0.5 has an exact
    // binary form, so it survives the trip through the file unchanged.
    f.layers[1].coefficientX = 0.5f;
    PlayerSession session;
    Loaded l = LoadFirstFrame(session, AppWith({f}));
    ASSERT_NE(l.frame, nullptr) << l.error;
    const FrameDefinition& frame = *l.frame;
    EXPECT_EQ(frame.name, "Level");
    EXPECT_EQ(frame.header.width, 320);
    EXPECT_EQ(frame.header.background, 0x00336699u);
    ASSERT_EQ(frame.palette.size(), 256u);
    EXPECT_EQ(frame.palette[100].red, 100);
    EXPECT_EQ(frame.palette[5].flags, 0); // the system's entries
    EXPECT_EQ(frame.palette[100].flags, 4);
    // The frame's palette has to reach the global one as well, not just the frame's own copy.
    EXPECT_EQ(g_player.palette[100].red, 100); // a main application's frame palette is the player's
    EXPECT_EQ(frame.virtualRect.right, 2000);
    EXPECT_EQ(frame.virtualRect.bottom, -1);
    EXPECT_EQ(frame.randomSeed, 1234);
    EXPECT_EQ(frame.movementRateBase, 60u);
    EXPECT_EQ(frame.recordingFile, "run.rec"); // never a place the data file chooses
    EXPECT_EQ(frame.fadeIn.size(), 8u);
    // The event program is loaded, and the frame takes its counts from its header.
    EXPECT_TRUE(frame.events.loaded);
    // These three counts were given only to the event program writer (500, 7 and 2), so they can
    // reach the frame only from the event block.
    EXPECT_EQ(frame.maxObjects, 500);
    EXPECT_EQ(frame.objectInfoCount, 7);
    EXPECT_EQ(frame.playerCount, 2);

    // Items are kept in layer order, with their definitions' kinds and a map by handle.
    ASSERT_EQ(frame.items.size(), 3u);
    // Handle 11 was second in the file and is now first, because it is the one item on layer 0.
    // Handles 10 and 12 follow in their file order.
    EXPECT_EQ(frame.items[0].handle, 11);
    EXPECT_EQ(frame.items[0].kind, 1);
    EXPECT_EQ(frame.items[1].x, 40);
    EXPECT_EQ(frame.items[1].kind, 2);
    // One more than the highest handle in use: 12 + 1 = 13.
    EXPECT_EQ(frame.handleBound, 13u);
    // The lookup must return the address of the element inside the frame's item list, not of a
    // copy.
    EXPECT_EQ(GetFrameItem(l.frame, 12), &l.frame->items[2]);
    // Handle 5 is below the bound of 13 but belongs to no item, while 0xFFFF lies beyond the
    // bound. The two checks cover both ways a lookup can miss.
    EXPECT_EQ(GetFrameItem(l.frame, 5), nullptr);
    EXPECT_EQ(GetFrameItem(l.frame, 0xFFFF), nullptr);

    ASSERT_EQ(frame.layers.size(), 2u);
    EXPECT_EQ(frame.layers[0].name, "Back");
    // The layers' ranges index the reordered list: layer 0 covers index 0, and layer 1 starts at 1
    // with two items, so together they cover the three items without a gap.
    EXPECT_EQ(frame.layers[0].initial.itemCount, 1u);
    EXPECT_EQ(frame.layers[1].initial.firstItem, 1u);
    EXPECT_EQ(frame.layers[1].initial.itemCount, 2u);
    EXPECT_FLOAT_EQ(frame.layers[1].current.coefficientX, 0.5f);
}

// Leaves out layers, items, events, virtual rectangle and seed, so each expected value is one the
// loader has to fill in itself.
TEST(FrameLoad, DefaultsOfAFrameWithoutOptionalChunks) {
    FrameSpec f;
    f.layers.clear();
    f.itemsChunk = false;
    f.width = 800;
    f.height = 600;
    PlayerSession session;
    Loaded l = LoadFirstFrame(session, AppWith({f}));
    ASSERT_NE(l.frame, nullptr) << l.error;
    // One visible layer holds every item, the virtual area is the frame, the seed comes from the clock.
    ASSERT_EQ(l.frame->layers.size(), 1u);
    EXPECT_EQ(l.frame->layers[0].current.flags, 0x10u);
    // With no rectangle stored, right and bottom take the frame's 800 and 600.
    EXPECT_EQ(l.frame->virtualRect.right, 800);
    EXPECT_EQ(l.frame->virtualRect.bottom, 600);
    EXPECT_EQ(l.frame->randomSeed, -1);
    // No event block is given, so there is no object count to read and the minimum applies,
    // against the 500 read from the program in ReadsEveryPartOfAFrame.
    EXPECT_EQ(l.frame->maxObjects, kMinFrameObjects);
}

// Writes a layer list whose count is whatever the caller claims but which holds just one record:
// flags 0x10, two coefficients, item count, first item and a name. A count above 1 is therefore a
// lie unless the caller appends more bytes. With terminated false the name lacks its closing zero,
// so the caller can lengthen it or leave it open.
Bytes LayerChunk(uint32_t count, uint32_t itemCount, uint32_t firstItem, float coefficient, bool terminated) {
    Bytes b;
    b.u32(count).u32(0x10).f32(coefficient).f32(1.0f).u32(itemCount).u32(firstItem).text("Layer");
    if (terminated) b.u8(0);
    return b;
}

// A frame entry written chunk by chunk, for the lies a frame can tell.
Bytes Entry(const std::function<void(ChunkList&)>& chunks, bool header = true) {
    ChunkList list;
    // The default header is 16 bytes: width 320, height 240 and two zero words. Cases about the
    // header pass false, so that theirs is the only one or there is none.
    if (header) list.chunk(kIdFrameHeader, Bytes().i32(320).i32(240).u32(0).u32(0));
    chunks(list);
    // Closes the list with its end chunk. The case about a missing end chunk builds its own list,
    // since it cannot go through here.
    list.end();
    return list.bytes();
}

// Each row breaks one rule of the frame format and keeps the rest plausible, so a refusal points
// to that rule. A refusal means a null frame, the file error code, and no current frame left on an
// application that did load.
TEST(FrameLoad, RefusesFramesThatLie) {
    struct Case {
        const char* what;
        std::function<void(FrameSpec&)> change;
        int code;
    };
    // Turns a chunk writer into a change of the spec by replacing the frame's whole entry with
    // hand-written bytes. The inner lambda copies chunks and header because it runs later, after
    // this call has returned.
    auto raw = [](std::function<void(ChunkList&)> chunks, bool header = true) {
        return [chunks, header](FrameSpec& f) { f.rawEntry = Entry(chunks, header); };
    };
    // Every row expects kErrorFile. Rows that edit the FrameSpec go through the normal writer, and
    // rows made with raw write the bytes themselves.
    const Case kCases[] = {
        {"no header", raw([](ChunkList&) {}, false), kErrorFile},
        {"zero width", [](FrameSpec& f) { f.width = 0; }, kErrorFile},
        {"negative height", [](FrameSpec& f) { f.height = -5; }, kErrorFile},
        {"huge width", [](FrameSpec& f) { f.width = 0x7FFFFFFF; }, kErrorFile},
        {"header longer than 16 bytes",
         raw([](ChunkList& l) { l.chunk(kIdFrameHeader, Bytes().i32(320).i32(240).zeros(12)); }, false),
         kErrorFile},
        {"layer count past the chunk",
         raw([](ChunkList& l) { l.chunk(kIdFrameLayers, LayerChunk(1000, 0, 0, 1, true)); }), kErrorFile},
        {"layer count of 2^32 - 1",
         raw([](ChunkList& l) { l.chunk(kIdFrameLayers, LayerChunk(0xFFFFFFFF, 0, 0, 1, true)); }),
         kErrorFile},
        {"a long first name leaves no room for the second layer", raw([](ChunkList& l) {
             // The first name becomes "Layer" plus 30 letters, so the chunk takes 4 + 20 + 35 + 1
             // = 60 bytes. Two records with empty names would need only 4 + 2 x 21 = 46, so a
             // check of the count against the smallest record size passes. The lack of space shows
             // only once the first name has been read.
             Bytes b = LayerChunk(2, 0, 0, 1, false);
             b.text(std::string(30, 'x')).u8(0);
             l.chunk(kIdFrameLayers, b);
         }),
         kErrorFile},
        {"layer name without its end",
         raw([](ChunkList& l) { l.chunk(kIdFrameLayers, LayerChunk(1, 0, 0, 1, false)); }), kErrorFile},
        {"layer coefficient not a number",
         raw([](ChunkList& l) { l.chunk(kIdFrameLayers, LayerChunk(1, 0, 0, std::nanf(""), true)); }),
         kErrorFile},
        {"layer items past the item list",
         [](FrameSpec& f) {
             f = TwoLayerFrame();
             // Layer 1 starts at item 1, so three items would end at 4 in a list of three.
             f.layers[1].itemCount = 3;
         },
         kErrorFile},
        {"layer first item far past the list",
         [](FrameSpec& f) {
             f = TwoLayerFrame();
             // Read as a signed number this is -16, which would pass a signed test against the
             // list's length of 3. It has to be compared unsigned.
             f.layers[0].firstItem = 0xFFFFFFF0;
         },
         kErrorFile},
        {"two layer chunks", raw([](ChunkList& l) {
             // Both copies are well formed and identical, so the repetition is the sole fault. The
             // same second chunk with size 0 is accepted, as
             // SubChunksOfSizeZeroAreSkippedWhateverTheirId shows.
             l.chunk(kIdFrameLayers, LayerChunk(1, 0, 0, 1, true));
             l.chunk(kIdFrameLayers, LayerChunk(1, 0, 0, 1, true));
         }),
         kErrorFile},
        {"item on a layer that does not exist",
         [](FrameSpec& f) {
             f = TwoLayerFrame();
             // Only layers 0 and 1 exist. Moving handle 10 to layer 2 leaves one item on layer 1,
             // so that layer's count is set to 1 to match; otherwise the frame could be refused
             // for its count and not for the item's layer.
             f.items[0].layer = 2;
             f.layers[1].itemCount = 1;
         },
         kErrorFile},
        {"item naming a missing definition",
         [](FrameSpec& f) {
             f.items = {{1, 99, 0, 0, 0, 0}};
         },
         kErrorFile},
        {"two items under one handle",
         [](FrameSpec& f) {
             // Both items name existing definitions, 1 and 2, so the shared handle 4 is the only
             // thing wrong. A map by handle has room for one of them.
             f.items = {{4, 1, 0, 0, 0, 0}, {4, 2, 0, 0, 0, 0}};
         },
         kErrorFile},
        {"item count past the chunk",
         raw([](ChunkList& l) { l.chunk(kIdFrameItems, Bytes().u16(50).u16(0).zeros(24)); }), kErrorFile},
        {"item list shorter than its count field",
         raw([](ChunkList& l) { l.chunk(kIdFrameItems, Bytes().u16(0)); }), kErrorFile},
        {"palette too short",
         raw([](ChunkList& l) { l.chunk(kIdFramePalette, Bytes().u16(0x300).u16(256).zeros(40)); }),
         kErrorFile},
        {"seed larger than its field", raw([](ChunkList& l) { l.chunk(kIdFrameRandomSeed, Bytes().u32(7)); }),
         kErrorFile},
        {"rate base larger than its field",
         raw([](ChunkList& l) { l.chunk(kIdFrameMovementRate, Bytes().u32(60).u32(0)); }), kErrorFile},
        {"virtual rectangle too long",
         raw([](ChunkList& l) { l.chunk(kIdFrameVirtualRect, Bytes().zeros(20)); }), kErrorFile},
        {"chunk running past the frame's entry",
         raw([](ChunkList& l) { l.chunk(kIdFrameName, Bytes().cstr("x"), DeclaredSize(5000)); }), kErrorFile},
        {"event block that lies",
         [](FrameSpec& f) {
             f.events.raw(EventProgramWriter().announcedSize(5).group(Group().condition(Always())).bytes());
         },
         kErrorFile},
        {"two event blocks",
         [](FrameSpec& f) {
             // The same valid block is used twice, once as the frame's events and once as an extra
             // chunk, so neither copy gives a reason of its own for refusal.
             const std::vector<uint8_t> block =
                 EventProgramWriter().group(Group().condition(Always())).bytes();
             f.events.raw(block);
             f.extraChunks = {{kIdFrameEvents, Bytes().raw(block)}};
         },
         kErrorFile},
        {"no end chunk",
         [](FrameSpec& f) {
             // The list is written without the call to end. Its header is the same valid one that
             // Entry writes, so only the missing end chunk is at fault.
             ChunkList l;
             l.chunk(kIdFrameHeader, Bytes().i32(320).i32(240).u32(0).u32(0));
             f.rawEntry = l.bytes();
         },
         kErrorFile},
    };
    for (const Case& c : kCases) {
        FrameSpec f;
        c.change(f);
        // A new session for each row keeps a failed load from affecting the next one.
        PlayerSession session;
        Loaded l = LoadFirstFrame(session, AppWith({f}));
        // The application's loader reads a frame's first chunks already: it may refuse first.
        EXPECT_EQ(l.frame, nullptr) << c.what;
        EXPECT_EQ(l.error, c.code) << c.what;
        // The application can be null when its own loader refused the file, so its current frame
        // is checked only when there is one.
        if (l.app) {
            EXPECT_EQ(l.app->currentFrame, nullptr) << c.what;
        }
    }
}

// A header sum that differs from its copy is not a load error: the frame still loads, but with an
// empty item list. The file header's sum field can exempt a file from this. The rows show 200 and
// 244 as exempt, and 0 and 245 as checked.
TEST(FrameLoad, HeaderSumCopyDecidesWhetherItemsCount) {
    struct Case {
        const char* what;
        uint32_t corruptBy;
        uint32_t headerSumField;
        size_t items;
    };
    const Case kCases[] = {
        {.what = "matching copy", .corruptBy = 0, .headerSumField = 0, .items = 3},
        {.what = "differing copy: no items", .corruptBy = 1, .headerSumField = 0, .items = 0},
        {.what = "differing copy in a file exempt from the check",
         .corruptBy = 1,
         .headerSumField = 200,
         .items = 3},
        {.what = "exempt range ends at 244", .corruptBy = 1, .headerSumField = 244, .items = 3},
        {.what = "245 is checked again", .corruptBy = 1, .headerSumField = 245, .items = 0},
    };
    for (const Case& c : kCases) {
        FrameSpec f = TwoLayerFrame();
        f.corruptHeaderSumBy = c.corruptBy;
        // Layers that name items would not fit a frame without items.
        for (LayerSpec& layer : f.layers) layer.itemCount = layer.firstItem = 0;
        AppSpec spec = AppWith({f});
        spec.fileHeader.headerSumField = c.headerSumField;
        PlayerSession session;
        Loaded l = LoadFirstFrame(session, spec);
        // The frame must load in every row, including those that lose their items; only the number
        // of items tells the cases apart.
        ASSERT_NE(l.frame, nullptr) << c.what << " " << l.error;
        EXPECT_EQ(l.frame->items.size(), c.items) << c.what;
    }
}

// The displayed size is the smaller of window and frame on each axis, and at least 1: a window of
// 320 with a frame of 640 gives 320, a window of 640 with a frame of 200 gives 200, and a height
// of -3 gives 1. Flag 0x100 puts the screen's 1024 x 768 in place of both.
TEST(FrameLoad, SizesOfTheFrameWindow) {
    struct Case {
        const char* what;
        // Window sizes are signed 16-bit values, so a negative one can occur, as the row with -3
        // does.
        int16_t windowWidth, windowHeight;
        int32_t frameWidth, frameHeight;
        uint32_t flags;
        // Left empty, no rectangle is given and the virtual size is expected to follow the frame,
        // or the screen under flag 0x100. In that mode a stored 3000 or 5000 is larger than the
        // screen and stays as it is.
        std::optional<std::array<int32_t, 4>> virtualRect;
        int32_t displayWidth, displayHeight;
        int32_t virtualRight, virtualBottom;
    };
    // The headless screen is 1024 x 768.
    const Case kCases[] = {
        {.what = "window smaller than the frame",
         .windowWidth = 320,
         .windowHeight = 240,
         .frameWidth = 640,
         .frameHeight = 480,
         .flags = 0,
         .virtualRect = std::nullopt,
         .displayWidth = 320,
         .displayHeight = 240,
         .virtualRight = 640,
         .virtualBottom = 480},
        {.what = "frame smaller than the window",
         .windowWidth = 640,
         .windowHeight = 480,
         .frameWidth = 200,
         .frameHeight = 100,
         .flags = 0,
         .virtualRect = std::nullopt,
         .displayWidth = 200,
         .displayHeight = 100,
         .virtualRight = 200,
         .virtualBottom = 100},
        {.what = "a window size of 0 still gives a pixel",
         .windowWidth = 0,
         .windowHeight = -3,
         .frameWidth = 200,
         .frameHeight = 100,
         .flags = 0,
         .virtualRect = std::nullopt,
         .displayWidth = 1,
         .displayHeight = 1,
         .virtualRight = 200,
         .virtualBottom = 100},
        {.what = "screen-size frame",
         .windowWidth = 320,
         .windowHeight = 240,
         .frameWidth = 640,
         .frameHeight = 480,
         .flags = 0x100,
         .virtualRect = std::nullopt,
         .displayWidth = 1024,
         .displayHeight = 768,
         .virtualRight = 1024,
         .virtualBottom = 768},
        {.what = "screen-size frame: a virtual width equal to the stored one becomes the screen's",
         .windowWidth = 320,
         .windowHeight = 240,
         .frameWidth = 640,
         .frameHeight = 480,
         .flags = 0x100,
         .virtualRect = std::array<int32_t, 4>{0, 0, 640, 3000},
         .displayWidth = 1024,
         .displayHeight = 768,
         .virtualRight = 1024,
         .virtualBottom = 3000},
        {.what = "screen-size frame: a smaller virtual height becomes the screen's",
         .windowWidth = 320,
         .windowHeight = 240,
         .frameWidth = 640,
         .frameHeight = 480,
         .flags = 0x100,
         .virtualRect = std::array<int32_t, 4>{10, 0, 5000, 400},
         .displayWidth = 1024,
         .displayHeight = 768,
         .virtualRight = 5000,
         .virtualBottom = 768},
    };
    for (const Case& c : kCases) {
        FrameSpec f;
        f.width = c.frameWidth;
        f.height = c.frameHeight;
        f.flags = c.flags;
        f.virtualRect = c.virtualRect;
        AppSpec spec = AppWith({f});
        spec.header.windowWidth = c.windowWidth;
        spec.header.windowHeight = c.windowHeight;
        PlayerSession session;
        Loaded l = LoadFirstFrame(session, spec);
        ASSERT_NE(l.frame, nullptr) << c.what;
        EXPECT_EQ(l.frame->displayWidth, c.displayWidth) << c.what;
        EXPECT_EQ(l.frame->displayHeight, c.displayHeight) << c.what;
        EXPECT_EQ(l.frame->virtualRect.right, c.virtualRight) << c.what;
        EXPECT_EQ(l.frame->virtualRect.bottom, c.virtualBottom) << c.what;
    }
}

// The title is put together in a fixed order: application name, frame name if frame flag 1 is set
// and the name is not empty, then in debug mode the direct display note, the colour depth and the
// build. In the row with long names, 400 + 3 + 108 = 511 characters remain, which with the closing
// zero fill 512 bytes.
TEST(FrameLoad, WindowTitles) {
    struct Case {
        const char* what;
        std::string appName, frameName;
        uint32_t frameFlags;
        bool debug;
        uint32_t modeWord;
        std::string title;
    };
    // The mode code sits in the upper 16 bits of the mode word, and the lower bits carry the
    // options: 0x20 for direct display and 0x40 for video memory. The rows use codes 3, 4, 6, 7
    // and 8 for 8, 24, 15, 16 and 32 bits.
    const uint32_t k16Bit = 7u << 16, k32Bit = 8u << 16;
    const Case kCases[] = {
        {.what = "application name",
         .appName = "Game",
         .frameName = "Level",
         .frameFlags = 0,
         .debug = false,
         .modeWord = k32Bit,
         .title = "Game"},
        {.what = "with the frame name",
         .appName = "Game",
         .frameName = "Level",
         .frameFlags = 1,
         .debug = false,
         .modeWord = k32Bit,
         .title = "Game - Level"},
        {.what = "an empty frame name is not shown",
         .appName = "Game",
         .frameName = "",
         .frameFlags = 1,
         .debug = false,
         .modeWord = k32Bit,
         .title = "Game"},
        {.what = "no application name",
         .appName = "",
         .frameName = "Level",
         .frameFlags = 0,
         .debug = false,
         .modeWord = k32Bit,
         .title = "Untitled"},
        {.what = "debug title",
         .appName = "Game",
         .frameName = "Level",
         .frameFlags = 0,
         .debug = true,
         .modeWord = k32Bit,
         .title = "Game - 16M colors (32 bit) - DLL Build #1"},
        {.what = "debug title, direct display in video memory, 16 bits",
         .appName = "Game",
         .frameName = "Level",
         .frameFlags = 0,
         .debug = true,
         .modeWord = k16Bit | 0x20 | 0x40,
         .title = "Game - Direct Draw Mode (VRAM) - 65536 colors - DLL Build #1"},
        {.what = "debug title, direct display",
         .appName = "Game",
         .frameName = "Level",
         .frameFlags = 1,
         .debug = true,
         .modeWord = (3u << 16) | 0x20,
         .title = "Game - Level - Direct Draw Mode - 256 colors - DLL Build #1"},
        {.what = "debug title, 24 bits",
         .appName = "G",
         .frameName = "",
         .frameFlags = 0,
         .debug = true,
         .modeWord = 4u << 16,
         .title = "G - 16M colors (24 bit) - DLL Build #1"},
        {.what = "debug title, 15 bits",
         .appName = "G",
         .frameName = "",
         .frameFlags = 0,
         .debug = true,
         .modeWord = 6u << 16,
         .title = "G - 32768 colors - DLL Build #1"},
        {.what = "a long name is cut to the window's buffer",
         .appName = std::string(400, 'a'),
         .frameName = std::string(400, 'b'),
         .frameFlags = 1,
         .debug = false,
         .modeWord = k32Bit,
         .title = std::string(400, 'a') + " - " + std::string(108, 'b')},
    };
    for (const Case& c : kCases) {
        FrameSpec f = NamedFrame(c.frameName);
        f.flags = c.frameFlags;
        AppSpec spec = AppWith({f});
        spec.name = c.appName;
        PlayerSession session;
        Loaded l = LoadFirstFrame(session, spec);
        ASSERT_NE(l.frame, nullptr) << c.what;
        // Both globals are set after the load and just before the title is made, so the title
        // reflects the row's values and not whatever mode the session had.
        g_player.debugTitle = c.debug;
        g_player.displayModeWord = c.modeWord;
        SetWindowTitle(l.app);
        EXPECT_EQ(PlGetWindowText(MainWindowHandle()), c.title) << c.what;
    }
}

// Asks the window for its surface, not the frame. The two differ for a frame with flag 0x0800,
// whose own surface is null while the window keeps the earlier one.
ZsSurface* WindowSurface(AppRecord* app) {
    return ZsWindowGetSurface(FrameWindowObject(app));
}

// What the frame window's collision map was set to cover.
struct ScrollArea {
    bool area = false; // else margins, in rect.left and rect.top
    ZsRect rect{};
    int value = 0;
};
ScrollArea ScrollAreaOf(AppRecord* app) {
    ScrollArea a;
    // A result of 1 means an area was set. With any other result the rectangle is still read, as
    // margins, so a caller must look at area before interpreting rect.
    a.area = ZsWindowGetScrollArea(FrameWindowObject(app), &a.rect, &a.value) == 1;
    return a;
}

// The sprite capacity the window was given (setting it answers the one before).
intptr_t SpriteCapacityOf(AppRecord* app) {
    ZsWindow* window = FrameWindowObject(app);
    const intptr_t capacity = ZsWindowOption(window, kZsOptionSpriteCapacity, 0, 0);
    // Reading works by setting the capacity to 0, so the old value has to be put back. Without
    // this the window would stay at 0 and a second query would answer 0.
    ZsWindowOption(window, kZsOptionSpriteCapacity, 0, capacity);
    return capacity;
}

// Walks one application through four openings: frame 0, frame 0 again by a jump, then the next two
// frames. Each step depends on the surface the step before it left in the window, so the order
// cannot be changed.
TEST(FrameLoad, OpeningMakesTheSurfaceAndScrollArea) {
    FrameSpec plain = TwoLayerFrame();
    plain.background = 0x000000FF; // red
    FrameSpec copying = NamedFrame("Copy");
    copying.flags = 0x0004 | 0x0020;
    // Green, unlike the first frame's red, so the pixel at (10, 10) tells whether the surface was
    // copied from the previous display or filled with this frame's own background.
    copying.background = 0x0000FF00;
    FrameSpec noSurface = NamedFrame("None");
    noSurface.flags = 0x0800;
    PlayerSession session;
    AppRecord* app = session.loadMain(WriteApp(AppWith({plain, copying, noSurface, plain})).file());
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(StartApplication(app), 1);
    ASSERT_EQ(StepApplication(app, true), 1);

    // OpenFrame opens the frame whose index is in nextFrame. The later steps do not set it by hand
    // but leave a request and let EndFrameAndChooseNext pick the frame.
    app->nextFrame = 0;
    ASSERT_EQ(OpenFrame(app), 0);
    EXPECT_EQ(app->state, kAppStateRunning);
    ZsSurface* first = WindowSurface(app);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ZsSurfaceGetWidth(first), 320);
    EXPECT_EQ(ZsSurfaceGetPixel(first, 10, 10), 0x000000FFu);
    // Margins around the view; 2 x 300 objects and one backdrop shown above layer 0 (none here).
    EXPECT_FALSE(ScrollAreaOf(app).area);
    EXPECT_EQ(ScrollAreaOf(app).rect.left, 64);
    EXPECT_EQ(ScrollAreaOf(app).value, 1); // the obstacle of the layer-0 backdrop
    EXPECT_EQ(SpriteCapacityOf(app), 600);

    // The same frame again: the definition stays, the surface is made anew.
    FrameDefinition* definition = app->currentFrame;
    // A jump needs two values: the kind of request on the frame, and the target in the run state,
    // here number 0 combined with the flag that says it is a number. Both must be in place before
    // EndFrameAndChooseNext reads them.
    app->currentFrame->endRequest = kRequestJumpToFrame;
    app->currentFrame->runState->requestArgument = kJumpByNumber | 0;
    EndFrameAndChooseNext();
    ASSERT_EQ(OpenFrame(app), 0);
    // The pointer must be the same one, which shows that returning to the same frame reuses its
    // definition and does not read it again.
    EXPECT_EQ(app->currentFrame, definition);
    EXPECT_NE(WindowSurface(app), nullptr);

    // Flag 0x0004 starts from the previous display; 0x0020 sets a scroll area round the frame.
    ZsSurfaceSetPixel(WindowSurface(app), 3, 3, 0x00123456);
    app->currentFrame->endRequest = kRequestNextFrame;
    EndFrameAndChooseNext();
    ASSERT_EQ(OpenFrame(app), 0);
    EXPECT_EQ(ZsSurfaceGetPixel(WindowSurface(app), 3, 3), 0x00123456u);
    EXPECT_EQ(ZsSurfaceGetPixel(WindowSurface(app), 10, 10), 0x000000FFu);
    EXPECT_TRUE(ScrollAreaOf(app).area);
    // The area reaches 64 pixels past the frame on either side: from -64 to 320 + 64 = 384.
    EXPECT_EQ(ScrollAreaOf(app).rect.left, -64);
    EXPECT_EQ(ScrollAreaOf(app).rect.right, 320 + 64);

    // Flag 0x0800: no surface of its own, the previous one stays.
    ZsSurface* kept = WindowSurface(app);
    app->currentFrame->endRequest = kRequestNextFrame;
    EndFrameAndChooseNext();
    ASSERT_EQ(OpenFrame(app), 0);
    // The frame has no surface of its own, yet the window must still return the very pointer saved
    // before the change.
    EXPECT_EQ(app->currentFrame->surface, nullptr);
    EXPECT_EQ(WindowSurface(app), kept);
    StopApplication(app);
}

// The items in layer order are 11, 10, 12 and 20, on layers 0, 1, 1 and 2. Freeing with -1 clears
// the sprites of layers 1 and 2 and returns the current state of all three layers to their initial
// one. Layer 0 is reset too but keeps its sprites.
TEST(FrameLoad, FreeingLayerSpritesSparesLayerZero) {
    FrameSpec f = TwoLayerFrame();
    f.layers.push_back(NamedLayer("Top"));
    f.items.push_back({20, 1, 0, 0, 0, 2});
    PlayerSession session;
    Loaded l = LoadFirstFrame(session, AppWith({f}));
    ASSERT_NE(l.frame, nullptr) << l.error;
    // The address does not belong to a real sprite. The test only compares it, and the call under
    // test must not read through it.
    auto* sprite = reinterpret_cast<ZsSprite*>(uintptr_t(0x1000));
    for (FrameItem& item : l.frame->items) item.sprites = {sprite, sprite, nullptr, nullptr};
    for (LayerRecord& layer : l.frame->layers) {
        // Flags and offset are moved away from their initial values, so the later checks for 0x10
        // and 0 can pass only if the call resets them.
        layer.current.flags = 0;
        layer.offsetX = 9;
    }
    // The frame has 4 items, so a loop that trusted this count would run far past the list. The
    // call has to stay within the items and also restore the count.
    l.frame->layers[2].current.itemCount = 1000; // moved by the events past the items
    FreeLayerSprites(l.frame, -1, false);
    EXPECT_EQ(l.frame->items[0].sprites[0], sprite); // layer 0 keeps its sprites
    // Starts at 1 because index 0 is the backdrop, the only item on layer 0.
    for (size_t i = 1; i < l.frame->items.size(); ++i) EXPECT_EQ(l.frame->items[i].sprites[0], nullptr) << i;
    for (const LayerRecord& layer : l.frame->layers) {
        EXPECT_EQ(layer.current.flags, 0x10u) << layer.name;
        EXPECT_EQ(layer.current.itemCount, layer.initial.itemCount) << layer.name;
        EXPECT_EQ(layer.offsetX, 0) << layer.name;
    }
    EXPECT_EQ(l.frame->layers[1].name, "Front");
    // Clears the false pointers that layer 0 kept, so that nothing releasing the frame later comes
    // across the address 0x1000.
    l.frame->items[0].sprites = {};
}

} // namespace

namespace {

// A sub-chunk of size 0 is skipped whatever its id, in a frame, in a definition and in a frame's
// directory entry: each of these loads as it does without it.
TEST(FrameLoad, SubChunksOfSizeZeroAreSkippedWhateverTheirId) {
    // Builds a bare chunk header of 8 bytes: the id, a zero word and a 32-bit size of 0, with no
    // data after it.
    auto empty = [](uint16_t id) { return Bytes().u16(id).u16(0).u32(0); };
    struct Case {
        const char* what;
        std::function<void(AppSpec&)> change;
    };
    const Case kCases[] = {
        {"a second layer list",
         [](AppSpec& a) {
             // With content, a second layer list or a second event block makes the frame invalid,
             // as RefusesFramesThatLie shows. Size 0 alone makes the difference here.
             a.frames[0].extraChunks = {{kIdFrameLayers, Bytes()}};
         }},
        {"a second event block",
         [](AppSpec& a) {
             a.frames[0].extraChunks = {{kIdFrameEvents, Bytes()}};
         }},
        {"a second frame header",
         [](AppSpec& a) {
             a.frames[0].extraChunks = {{kIdFrameHeader, Bytes()}};
         }},
        {"a definition header before the definition's own",
         [&](AppSpec& a) {
             // Rebuilds the definition list by hand: the number of definitions, then for each one
             // an empty chunk followed by its normal chunks. A loader that took the empty chunk
             // for the header would lose the number, name or kind that the checks at the end look
             // up.
             Bytes list = Bytes().u32(uint32_t(a.definitions.size()));
             for (const DefinitionSpec& d : a.definitions) list.raw(empty(0x4444)).raw(DefinitionChunks(d));
             a.definitionList = list;
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        FrameSpec f = TwoLayerFrame();
        // A real event program comes first, so the row with an empty second block can show that
        // the loaded program is neither replaced nor dropped.
        f.events.raw(EventProgramWriter().group(Group().condition(Always())).bytes());
        AppSpec spec = AppWith({f});
        c.change(spec);
        PlayerSession session;
        Loaded l = LoadFirstFrame(session, spec);
        ASSERT_NE(l.frame, nullptr) << l.error;
        EXPECT_EQ(l.frame->header.width, 320);
        ASSERT_EQ(l.frame->layers.size(), 2u);
        EXPECT_EQ(l.frame->layers[1].name, "Front");
        EXPECT_TRUE(l.frame->events.loaded);
        ASSERT_NE(GetDefinition(l.app, 1), nullptr);
        EXPECT_EQ(GetDefinition(l.app, 1)->name, "Hero");
        EXPECT_EQ(GetDefinition(l.app, 3)->kind, 3);
    }
}

} // namespace

namespace {

// Kept at namespace scope because the hook receives only the message's own arguments and has no
// other way to reach a test's data. It has to be cleared before each opening that is measured.
std::vector<int> g_mainWindowShows; // 1 shown, 0 hidden, in order

void WatchMainWindowShows(PlWindow* window, unsigned message, PlWParam wparam, PlLParam) {
    // Messages for other windows, such as the frame window, are ignored, so the record holds the
    // main window's changes alone.
    if (message == kPlMsgShowWindow && window == MainWindowHandle()) g_mainWindowShows.push_back(int(wparam));
}

// A frame with flag 0x0002 re-places its window and repaints with the main window hidden, also
// when the main window shows already: the main window goes and comes back once while it opens. A
// frame without the flag leaves it shown.
TEST(FrameLoad, AFrameThatReplacesItsWindowRepaintsWithTheMainWindowHidden) {
    FrameSpec plain = NamedFrame("Plain");
    FrameSpec replacing = NamedFrame("Replacing");
    replacing.flags = 0x0002;
    PlayerSession session;
    AppRecord* app = session.loadMain(WriteApp(AppWith({plain, replacing, plain})).file());
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(StartApplication(app), 1);
    ASSERT_EQ(StepApplication(app, true), 1);
    app->nextFrame = 0;
    // The first opening happens before the hook is added, so the initial showing of the main
    // window is not recorded.
    ASSERT_EQ(OpenFrame(app), 0);
    // The rows mean something only if the main window is visible at the start: the expected 0 then
    // stands for a real hiding of a shown window.
    ASSERT_TRUE(PlIsWindowVisible(MainWindowHandle()));
    ASSERT_TRUE(PlAddCallHook(WatchMainWindowShows));
    struct Case {
        const char* what;
        std::vector<int> shows;
    };
    // The rows follow the order of the frames in the application, since each pass moves on by one:
    // first the replacing frame, then the second plain one.
    const Case kCases[] = {{"the frame that re-places its window", {0, 1}}, {"a plain frame", {}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        g_mainWindowShows.clear();
        app->currentFrame->endRequest = kRequestNextFrame;
        EndFrameAndChooseNext();
        ASSERT_EQ(OpenFrame(app), 0);
        // Compares the whole sequence, so a missing hide, a second flash or the wrong order fails,
        // and the plain frame must cause no change at all.
        EXPECT_EQ(g_mainWindowShows, c.shows);
        EXPECT_TRUE(PlIsWindowVisible(MainWindowHandle()));
    }
    // The hook comes off before the application stops, so that closing the windows no longer
    // reaches the record and later tests run without it.
    PlRemoveCallHook(WatchMainWindowShows);
    StopApplication(app);
}

} // namespace
