// Object definitions: the list, properties read and dropped as frames need them, their
// resources, and the calls to the extension that serves a definition.
#include "player/runtime/ObjectDefinition.h"
#include "extension-interface/ExtensionEditHeader.h"
#include "extension-interface/ExtensionEntry.h"
#include "player/app/FrameLoader.h"
#include "player/display/ResourceBanks.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectProperties.h"
#include "tests/support/AppParts.h"
#include "tests/support/BankWriter.h"
#include "tests/support/PlayerSession.h"
#include "tests/support/RenderApp.h"
#include "tests/support/probe/ProbeApps.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

DefinitionSpec Active(uint16_t number, PropertiesSpec properties = {}) {
    DefinitionSpec d;
    d.number = number;
    d.name = "Object " + std::to_string(number);
    d.properties = PropertiesBody(properties);
    return d;
}

// Builds a frame whose items get the handles 0, 1, 2 and so on in list order. A definition may be
// named more than once: {1, 2, 2} gives three items, two of them from definition 2.
FrameSpec Placing(std::vector<uint16_t> definitions, uint32_t flags = 0) {
    FrameSpec f;
    f.flags = flags;
    uint16_t handle = 0;
    for (uint16_t d : definitions) f.items.push_back({handle++, d, 0, 0, 0, 0});
    return f;
}

// Writes the spec to a file, loads it as the main application and makes it the current one. A
// refused file gives null, leaves the current application alone and reports its reason through
// `error`.
AppRecord* Load(PlayerSession& session, const AppSpec& spec, int* error = nullptr) {
    AppRecord* app = session.loadMain(WriteApp(spec).file(), error);
    if (app) SetCurrentApp(app);
    return app;
}

// A frame loaded as the state machine does it: the previous one goes first.
FrameDefinition* Switch(AppRecord* app, int number, int* error = nullptr) {
    // The first call after a load has no frame to free, so the same helper serves for the opening
    // frame and for every later change.
    if (app->currentFrame) FreeFrame(app, app->currentFrame);
    return LoadFrame(app, number, error);
}

TEST(ObjectDefinitions, ListsThatLieAreRefused) {
    // Closes the chunks with the list's end mark, so that a case built with it is wrong only in
    // the chunks themselves. The case about the missing end builds its list without this helper.
    auto entry = [](std::function<void(ChunkList&)> chunks) {
        ChunkList l;
        chunks(l);
        l.end();
        return l.bytes();
    };
    // The header and properties are well formed by themselves. The cases below go wrong through
    // order, number or size, not through the content of these two blocks.
    const Bytes header = Bytes().u16(1).i16(2).zeros(12);
    const Bytes properties = PropertiesBody({});
    struct Case {
        const char* what;
        Bytes list;
        ChunkOptions options;
        int copies;
    };
    // Each case carries the whole body of the definition list. The count in front is a 32-bit
    // number, which lets the largest one, 0xFFFFFFFF, test that the count is held against the
    // bytes present before it is believed.
    const Case kCases[] = {
        {.what = "name before the header",
         .list = Bytes().u32(1).raw(entry([&](ChunkList& l) {
             l.textChunk(kIdDefinitionName, "x")
                 .chunk(kIdDefinitionHeader, header)
                 .chunk(kIdDefinitionProperties, properties);
         })),
         .options = {},
         .copies = 1},
        {.what = "two headers in one definition",
         .list = Bytes().u32(2).raw(entry([&](ChunkList& l) {
             // The count of 2 agrees with the two headers, but a single end mark closes both. A
             // reader that only counted headers would accept this list.
             l.chunk(kIdDefinitionHeader, header)
                 .chunk(kIdDefinitionHeader, header)
                 .chunk(kIdDefinitionProperties, properties);
         })),
         .options = {},
         .copies = 1},
        {.what = "no properties",
         .list = Bytes().u32(1).raw(entry([&](ChunkList& l) { l.chunk(kIdDefinitionHeader, header); })),
         .options = {},
         .copies = 1},
        {.what = "no header",
         .list =
             Bytes().u32(1).raw(entry([&](ChunkList& l) { l.chunk(kIdDefinitionProperties, properties); })),
         .options = {},
         .copies = 1},
        {.what = "count past the list",
         .list = Bytes().u32(40).raw(DefinitionChunks(Active(1))),
         .options = {},
         .copies = 1},
        {.what = "count of 2^32 - 1",
         .list = Bytes().u32(0xFFFFFFFF).raw(DefinitionChunks(Active(1))),
         .options = {},
         .copies = 1},
        {.what = "kind 20",
         .list = DefinitionListBody({[] {
             // Kind 20 lies in the gap between the kinds up to 9 that these tests use and the
             // extension kinds, which start at 32.
             DefinitionSpec d = Active(1);
             d.kind = 20;
             return d;
         }()}),
         .options = {},
         .copies = 1},
        {.what = "two definitions under one number",
         .list = DefinitionListBody({Active(3), Active(3)}),
         .options = {},
         .copies = 1},
        {.what = "a sub-chunk past the list",
         .list = Bytes().u32(1).raw(
             entry([&](ChunkList& l) { l.chunk(kIdDefinitionHeader, header, DeclaredSize(100000)); })),
         .options = {},
         .copies = 1},
        {.what = "a list without its end",
         .list = Bytes().u32(1).raw(ChunkList().chunk(kIdDefinitionHeader, header).bytes()),
         .options = {},
         .copies = 1},
        {.what = "a packed list",
         .list = DefinitionListBody({Active(1)}),
         .options =
             [] {
                 // The definition inside is in order; only the compression of the chunk is cause
                 // for refusal. The next case repeats a good list in the same way, with the second
                 // copy as the one thing wrong.
                 ChunkOptions o;
                 o.compress = true;
                 return o;
             }(),
         .copies = 1},
        {.what = "two lists", .list = DefinitionListBody({Active(1)}), .options = {}, .copies = 2},
    };
    for (const Case& c : kCases) {
        AppSpec spec;
        spec.definitionList = c.list;
        spec.definitionListOptions = c.options;
        spec.definitionListCopies = c.copies;
        PlayerSession session;
        // The error starts at 0, so finding kErrorFile afterwards proves that the load set it.
        int error = 0;
        EXPECT_EQ(Load(session, spec, &error), nullptr) << c.what;
        EXPECT_EQ(error, kErrorFile) << c.what;
    }
}

TEST(ObjectDefinitions, NumbersMapToDefinitions) {
    AppSpec spec;
    // The numbers are out of order and far apart on purpose: lookup must go by number and not by
    // position in the list.
    spec.definitions = {Active(700), Active(5), Active(0xFFFF)};
    PlayerSession session;
    AppRecord* app = Load(session, spec);
    ASSERT_NE(app, nullptr);
    // The bound is one more than the highest number, 0xFFFF + 1 = 0x10000. It no longer fits in 16
    // bits, so neither the bound nor a number looked up against it may be cut to that width.
    EXPECT_EQ(app->definitionBound, 0x10000u);
    ASSERT_NE(GetDefinition(app, 5), nullptr);
    EXPECT_EQ(GetDefinition(app, 5)->name, "Object 5");
    EXPECT_EQ(GetDefinition(app, 700)->number, 700);
    EXPECT_EQ(GetDefinition(app, 0xFFFF)->number, 0xFFFF);
    EXPECT_EQ(GetDefinition(app, 6), nullptr); // a gap names no definition
    EXPECT_EQ(GetDefinition(app, 0x10000), nullptr);
    EXPECT_EQ(GetDefinition(app, 5)->properties, nullptr); // read when a frame needs it
}

TEST(ObjectDefinitions, PropertiesComeAndGoWithTheFrames) {
    AppSpec spec;
    spec.definitions = {Active(1), Active(2), Active(3)};
    // Definition 1 is used by frame 0 alone, definition 2 by frames 0 and 1, definition 3 by
    // frames 1 and 2. Each change of frame therefore has one definition to drop, one to keep or
    // one to read.
    spec.frames = {Placing({1, 2, 2}), Placing({2, 3}), Placing({3})};
    PlayerSession session;
    AppRecord* app = Load(session, spec);
    ASSERT_NE(app, nullptr);
    ObjectDefinition* a = GetDefinition(app, 1);
    ObjectDefinition* b = GetDefinition(app, 2);
    ObjectDefinition* c = GetDefinition(app, 3);

    ASSERT_NE(Switch(app, 0), nullptr);
    EXPECT_NE(a->properties, nullptr);
    EXPECT_NE(b->properties, nullptr);
    EXPECT_EQ(c->properties, nullptr);
    // The count is of items, not of definitions: the frame lists definition 2 twice.
    EXPECT_EQ(b->frameItemCount, 2);
    // A mark in the loaded properties shows whether they are read again.
    b->properties[60] = 0x5A;

    // The mark is still there after this call, so freeing frame 0 cannot have dropped the
    // properties of definition 2. What to drop depends on what the next frame uses.
    ASSERT_NE(Switch(app, 1), nullptr);
    EXPECT_EQ(a->properties, nullptr); // no longer used: freed
    ASSERT_NE(b->properties, nullptr);
    EXPECT_EQ(b->properties[60], 0x5A); // used by both frames: neither freed nor read again
    EXPECT_NE(c->properties, nullptr);
    EXPECT_EQ(a->frameItemCount, 0);

    // The reload flag has the properties read again at the next frame load.
    b->flags |= DefinitionFlags::kReload;
    // The same frame is loaded again, so without the flag the properties would stay as they are
    // and keep the mark.
    ASSERT_NE(Switch(app, 1), nullptr);
    ASSERT_NE(b->properties, nullptr);
    // The byte is 0 in the file, so the mark is gone once the block has been read anew. The flag
    // is cleared as well, and one setting causes one reload.
    EXPECT_EQ(b->properties[60], 0);
    EXPECT_EQ(b->flags & DefinitionFlags::kReload, 0u);

    // The frame's object definitions, each once, in definition order.
    std::vector<uint16_t> used;
    // The position is not passed between the two calls but kept for the application, so a walk
    // starts with the first call, and a second walk inside this loop would disturb it.
    for (ObjectDefinition* d = FirstFrameDefinition(app); d; d = NextFrameDefinition(app))
        used.push_back(d->number);
    EXPECT_EQ(used, (std::vector<uint16_t>{2, 3}));

    // Frame 2 uses definition 3 only, which ends the stay of definition 2 that began with frame 0.
    ASSERT_NE(Switch(app, 2), nullptr);
    EXPECT_EQ(b->properties, nullptr);
}

TEST(ObjectDefinitions, PropertiesThatLieStopTheFrame) {
    // Starts from a good properties block and overwrites one 16-bit field at byte `at`, so the
    // case is refused for that field and nothing else.
    auto patched = [](PropertiesSpec spec, size_t at, uint16_t value) {
        Bytes b = PropertiesBody(spec);
        b.patchU16(at, value);
        return b;
    };
    // The three specs each fill one optional block. The movement of type 14 is the plug-in one,
    // whose stored data has a larger minimum than the 20 bytes its case leaves it.
    PropertiesSpec moving;
    moving.movements = {{"Bounce", 1, 1, 3, Bytes().zeros(8)}};
    PropertiesSpec plugin;
    plugin.movements = {{"Plug", 1, 1, 14, Bytes().zeros(30)}};
    PropertiesSpec animated;
    animated.animations = {Animation{{0, {1, 2}}}};
    // Both blocks start at byte 62 because a spec here has either movements or animations, never
    // both. Giving one spec both would move one of the blocks and make the patches below hit other
    // fields.
    const size_t movementBlock = 62, animationBlock = 62;
    struct Case {
        const char* what;
        int16_t kind;
        Bytes properties;
    };
    // The first two blocks state their true size, 4 + 36 = 40 and 4 + 12 = 16 bytes, so they are
    // refused for being too short and not for a wrong size. The movement cases patch the block's
    // count at +0, the name offset at +4, the record offset at +12 and the record size at +16. The
    // animation cases patch the count at +2, an animation's offset at +4 and a direction's offset
    // at +6.
    const Case kCases[] = {
        {"shorter than the fields the frame start reads", 2, Bytes().u32(40).zeros(36)},
        {"image backdrop without its image", 1, Bytes().u32(16).zeros(12)},
        {"movement count past the block", 2, patched(moving, movementBlock, 500)},
        {"movement block offset past the end", 2, patched(moving, 4, 0xFFF0)},
        {"movement name past the block", 2, patched(moving, movementBlock + 4, 0x7000)},
        {"movement record past the block", 2, patched(moving, movementBlock + 12, 0x7000)},
        {"movement record shorter than its type", 2, patched(moving, movementBlock + 16, 2)},
        {"plug-in movement without its data", 2, patched(plugin, movementBlock + 16, 20)},
        {"animation count past the block", 2, patched(animated, animationBlock + 2, 900)},
        {"animation offset past the block", 2, patched(animated, animationBlock + 4, 0x7FF0)},
        {"direction offset past the block", 2, patched(animated, animationBlock + 6, 0x4000)},
        {"text entries past the block", 3,
         [] {
             PropertiesSpec p;
             p.kindBlock = TextKindBlock({1});
             Bytes b = PropertiesBody(p);
             b.patchU32(62 + 12, 1000);
             return b;
         }()},
        {"counter images past the block", 7,
         [] {
             PropertiesSpec p;
             p.kindBlock = CounterKindBlock(1, {1, 2});
             Bytes b = PropertiesBody(p);
             // The block holds two image numbers, and the patched field now speaks of 300.
             b.patchU16(62 + 20, 300);
             return b;
         }()},
        {"sub-application file name without its end", 9,
         [] {
             PropertiesSpec p;
             // The name starts 28 bytes into the kind block and is written without a closing zero,
             // so reading it as a string would run out of the properties.
             p.kindBlock = Bytes().zeros(28).text("subapp");
             return PropertiesBody(p);
         }()},
        {"extension without stored data", 32, PropertiesBody({})},
        {"stored data larger than the block", 32,
         [] {
             PropertiesSpec p;
             p.editData = ExtensionEditData(1, Bytes().zeros(4));
             Bytes b = PropertiesBody(p);
             // The stored data opens with its own size. It now says 5000 bytes, far more than the
             // block around it holds.
             b.patchU32(62, 5000);
             return b;
         }()},
        {"transition offset past the block", 2,
         [] {
             Bytes b = PropertiesBody({});
             // Byte 54 holds the offset of the transition record, counted from the start of the
             // properties.
             b.patchU32(54, 4000);
             return b;
         }()},
    };
    for (const Case& c : kCases) {
        DefinitionSpec d = Active(1);
        d.kind = c.kind;
        d.properties = c.properties;
        AppSpec spec;
        spec.definitions = {d};
        spec.frames = {Placing({1})};
        PlayerSession session;
        // The application itself must load, because properties are not looked at before a frame
        // needs them. The lie comes to light in LoadFrame.
        AppRecord* app = Load(session, spec);
        ASSERT_NE(app, nullptr) << c.what;
        int error = 0;
        EXPECT_EQ(LoadFrame(app, 0, &error), nullptr) << c.what;
        EXPECT_EQ(error, kErrorFile) << c.what;
        // A refused block must not stay attached to its definition, where later code would take it
        // for a checked one.
        EXPECT_EQ(GetDefinition(app, 1)->properties, nullptr) << c.what;
    }
}

std::vector<std::pair<uint16_t, int>> g_seen;
// Notes each resource number with its type, where the cases below have 0 for an image and 1 for a
// font. The callback is a plain function and cannot capture, so the notes go to a global that each
// use has to clear first. Answering 0 lets the enumeration go on to the next resource.
intptr_t Collect(uint16_t* item, intptr_t type, intptr_t, intptr_t) {
    g_seen.emplace_back(*item, int(type));
    return 0;
}
// The callback gets a pointer to the number inside the properties, so a change made here lasts
// beyond the enumeration.
intptr_t AddHundred(uint16_t* item, intptr_t, intptr_t, intptr_t) {
    *item = uint16_t(*item + 100);
    return 0;
}

TEST(ObjectDefinitions, ResourcesOfEachKind) {
    PropertiesSpec active;
    // Two animations: the first has images 3 and 4 in direction 0 and image 5 in direction 16, the
    // second has image 6 in direction 8. The expected order 3, 4, 5, 6 follows the animations and,
    // within each, the directions.
    active.animations = {Animation{{0, {3, 4}}, {16, {5}}}, Animation{{8, {6}}}};
    PropertiesSpec text, question, images, fonted, plain;
    text.kindBlock = TextKindBlock({9, 10});
    question.kindBlock = TextKindBlock({11, 12, 13});
    images.kindBlock = CounterKindBlock(1, {20, 21, 22});
    // This block names both an image, 20, and a font, 14. It is shown as text, so only the font
    // may be reported.
    fonted.kindBlock = CounterKindBlock(5, {20}, 14);
    using Seen = std::vector<std::pair<uint16_t, int>>;
    struct Case {
        const char* what;
        int16_t kind;
        Bytes properties;
        Seen resources;
    };
    // The text and question blocks hold one entry more than is expected back: font 10 of the text
    // and font 13 of the question must not turn up.
    const Case kCases[] = {
        {.what = "active: every image of every direction",
         .kind = 2,
         .properties = PropertiesBody(active),
         .resources = {{3, 0}, {4, 0}, {5, 0}, {6, 0}}},
        {.what = "text: the first entry's font",
         .kind = 3,
         .properties = PropertiesBody(text),
         .resources = {{9, 1}}},
        {.what = "question: the first two entries' fonts",
         .kind = 4,
         .properties = PropertiesBody(question),
         .resources = {{11, 1}, {12, 1}}},
        {.what = "counter shown as images",
         .kind = 7,
         .properties = PropertiesBody(images),
         .resources = {{20, 0}, {21, 0}, {22, 0}}},
        {.what = "score shown as text",
         .kind = 5,
         .properties = PropertiesBody(fonted),
         .resources = {{14, 1}}},
        {.what = "lives without a kind block",
         .kind = 6,
         .properties = PropertiesBody(plain),
         .resources = {}},
        {.what = "image backdrop",
         .kind = 1,
         .properties = ImageBackdropProperties(30),
         .resources = {{30, 0}}},
        {.what = "shape backdrop with a motif",
         .kind = 0,
         .properties = ShapeBackdropProperties(3, 31),
         .resources = {{31, 0}}},
        {.what = "shape backdrop with a solid fill",
         .kind = 0,
         .properties = ShapeBackdropProperties(1, 0x00FF00),
         .resources = {}},
    };
    for (const Case& c : kCases) {
        DefinitionSpec d = Active(1);
        d.kind = c.kind;
        d.properties = c.properties;
        AppSpec spec;
        spec.definitions = {d};
        spec.frames = {Placing({1})};
        PlayerSession session;
        AppRecord* app = Load(session, spec);
        ASSERT_NE(app, nullptr) << c.what;
        ASSERT_NE(LoadFrame(app, 0), nullptr) << c.what;
        ObjectDefinition* definition = GetDefinition(app, 1);
        g_seen.clear();
        // The list is compared whole, so a resource too many, one missing or one out of order
        // fails the case.
        EnumDefinitionResources(app, definition, Collect, 0, 0);
        EXPECT_EQ(g_seen, c.resources) << c.what;
        // The remapping pass writes the numbers back into the properties.
        EnumDefinitionResources(app, definition, AddHundred, 0, 0);
        // The second reading goes through the same enumeration, so images 3, 4, 5 and 6 have to
        // come back as 103, 104, 105 and 106.
        g_seen.clear();
        EnumDefinitionResources(app, definition, Collect, 0, 0);
        for (size_t i = 0; i < g_seen.size() && i < c.resources.size(); ++i)
            EXPECT_EQ(g_seen[i].first, c.resources[i].first + 100) << c.what;
    }
}

TEST(ObjectDefinitions, ResourcesLoadOnDemand) {
    PropertiesSpec first, second, third;
    first.animations = {Animation{{0, {5, 6}}}};
    second.animations = {Animation{{0, {7}}}};
    third.animations = {Animation{{0, {8}}}};
    AppSpec spec;
    spec.definitions = {Active(1, first), Active(2, second), Active(3, third)};
    // The definitions differ in when their images load. Definition 1 leaves it to the frame,
    // definition 2 is counted at the start of every frame that uses it, and definition 3 waits
    // until an object is made.
    spec.definitions[1].headerWord = DefinitionHeaderWord::kAlwaysCounted;
    spec.definitions[2].headerWord = DefinitionHeaderWord::kResourcesOnCreate;
    // Frame 0 carries the flag 0x0400 and the other two carry none, so the waiting of definition 3
    // in frame 2 can come only from its own header word.
    spec.frames = {Placing({1, 2, 3}, 0x0400), Placing({2}), Placing({3})};
    // Images 5 to 8 and 99 in the image bank; what is loaded is what the bank holds.
    std::vector<std::optional<Bytes>> images(100);
    // No definition names image 99. It is in the bank so that a wrong second enumeration would
    // find something to load and be noticed.
    for (size_t i : {5, 6, 7, 8, 99}) images[i] = ImageItem(Picture("ab\ncd\n"));
    AddBankChunks(spec, kBankImages, images);
    PlayerSession session;
    AppRecord* app = Load(session, spec);
    ASSERT_NE(app, nullptr);
    ObjectDefinition* lazy = GetDefinition(app, 1);
    // The bank may be shorter than the item number asked for, so the size is checked first. A
    // handle of 0 means that the item is not loaded.
    auto ImageLoaded = [app](int, uint32_t item) {
        const ResourceBank& bank = ResourceBanksOf(app)->banks[kResourceImage];
        return item < bank.handles.size() && bank.handles[item] != 0;
    };

    ASSERT_NE(Switch(app, 0), nullptr);
    EXPECT_FALSE(ImageLoaded(0, 5)); // waits for its first object
    EXPECT_TRUE(ImageLoaded(0, 7));  // counted at frame start whatever the frame says
    EXPECT_FALSE(ImageLoaded(0, 8));
    EXPECT_EQ(lazy->flags & DefinitionFlags::kCounted, 0u);

    // Stands for the making of the first object: it loads images 5 and 6 and sets kCounted, which
    // is what later calls go by.
    EXPECT_EQ(LoadObjectResources(app, lazy), 0);
    EXPECT_TRUE(ImageLoaded(0, 5));
    EXPECT_TRUE(ImageLoaded(0, 6));
    EXPECT_NE(lazy->flags & DefinitionFlags::kCounted, 0u);
    // Loaded once: a second object adds nothing.
    lazy->properties[62 + 6 + 64 + 8] = 99; // the first image number, were it enumerated again
    // The write above hits byte 140, the low byte of the first image number. The block starts at
    // 62, its first direction offset is 6 bytes on, and 64 + 8 more bytes lead to the images.
    // Image 99 would load now if the flag did not stop the second enumeration.
    EXPECT_EQ(LoadObjectResources(app, lazy), 0);
    EXPECT_FALSE(ImageLoaded(0, 99));

    // Released with their frame.
    ASSERT_NE(Switch(app, 1), nullptr);
    // Definition 1 is not in frame 1, so its image goes. Image 7 is there because definition 2 is
    // used by this frame too.
    EXPECT_FALSE(ImageLoaded(0, 5));
    EXPECT_TRUE(ImageLoaded(0, 7));
    // A definition that waits for its objects waits in any frame.
    ASSERT_NE(Switch(app, 2), nullptr);
    EXPECT_FALSE(ImageLoaded(0, 8));
}

// The probe plug-in in slot 0: it journals every call, and upgrades stored data older than
// version 2 to a 24-byte block.
struct ProbeInSlot {
    ProbeJournal journal;
    explicit ProbeInSlot(const PlayerSession& session) : journal(session.scratch.nativeFile("journal.txt")) {}
    std::vector<std::string> calls() const {
        // Keeps only the four entry points that deal with definitions, so other journal lines do
        // not upset the counts and orders compared below.
        return journal.calls({"UpdateEditStructure", "LoadObject", "UpdateFileNames", "UnloadObject"});
    }
};

// An extension definition (kind 32) whose stored data a transition record follows.
DefinitionSpec ProbeDefinition(uint32_t version, uint32_t dataSize) {
    PropertiesSpec p;
    // The stored data has 20 bytes in front of its private part, and a `dataSize` above 20 adds
    // one 32-bit word. The result is therefore 20 or 24 bytes, whatever other number is passed.
    p.editData = ExtensionEditData(version, dataSize > 20 ? Bytes().u32(0) : Bytes());
    Bytes properties = PropertiesBody(p);
    // The offset is taken before the record is appended, when the end of the block is exactly
    // where the record will start. The total size at byte 0 is patched last, so that it covers the
    // eight bytes of the record.
    properties.patchU32(54, uint32_t(properties.size()));
    properties.u32(0xA1B2C300).u32(0xD4E5F600);
    properties.patchU32(0, uint32_t(properties.size()));
    DefinitionSpec d = Active(1);
    d.kind = 32;
    d.properties = properties;
    return d;
}

TEST(ObjectDefinitions, ExtensionsUpgradeTheirStoredData) {
    using Lines = std::vector<std::string>;
    const std::string fileNames = "UpdateFileNames ";
    struct Case {
        const char* what;
        uint32_t version, size;
        Lines calls;
    };
    // Version 2 with 24 bytes is what the probe takes as current. Both older blocks must reach
    // LoadObject in that form, and the 20-byte one can do so only if four bytes are inserted in
    // the middle of the properties.
    const Case kCases[] = {
        {.what = "current data: no upgrade",
         .version = 2,
         .size = 24,
         .calls = {"LoadObject version=2 size=24 one=1"}},
        {.what = "older data of the same size: upgraded in place",
         .version = 1,
         .size = 24,
         .calls = {"UpdateEditStructure version=1 size=24", "LoadObject version=2 size=24 one=1"}},
        {.what = "older, shorter data: the block grows",
         .version = 1,
         .size = 20,
         .calls = {"UpdateEditStructure version=1 size=20", "LoadObject version=2 size=24 one=1"}},
    };
    for (const Case& c : kCases) {
        AppSpec spec;
        spec.extensionLists = {ExtensionListBody({{0, "probe"}}, 1)};
        spec.definitions = {ProbeDefinition(c.version, c.size)};
        // The second frame is empty, so changing to it leaves the definition unused and brings on
        // the unload call.
        spec.frames = {Placing({1}), Placing({})};
        PlayerSession session;
        ProbeInSlot probe(session);
        AppRecord* app = Load(session, spec);
        ASSERT_NE(app, nullptr) << c.what;
        ASSERT_NE(Switch(app, 0), nullptr) << c.what;
        Lines calls = probe.calls();
        // One call more than the case lists: UpdateFileNames comes last each time and is checked
        // apart, by its opening words, as the rest of its line is not fixed here.
        ASSERT_EQ(calls.size(), c.calls.size() + 1) << c.what;
        EXPECT_EQ(Lines(calls.begin(), calls.end() - 1), c.calls) << c.what;
        EXPECT_EQ(calls.back().rfind(fileNames, 0), 0u) << c.what; // its paths remapped
        ObjectDefinition* definition = GetDefinition(app, 1);
        PropertiesView view(definition->properties, definition->propertiesSize);
        EXPECT_EQ(view.editDataSize(), 24u) << c.what;
        // Whatever followed the stored data is still there, where its offset says.
        const uint32_t record = view.u32(54);
        EXPECT_EQ(view.u32(record), 0xA1B2C300u) << c.what;
        EXPECT_EQ(view.u32(record + 4), 0xD4E5F600u) << c.what;
        EXPECT_EQ(view.u32(0), view.size()) << c.what;

        ASSERT_NE(Switch(app, 1), nullptr) << c.what;
        EXPECT_EQ(probe.calls().back(), "UnloadObject one=1") << c.what;
    }
}

// A slot the list counts but leaves without a plug-in: its definitions make no objects and call
// nothing, and the frame opens. A kind past the list's slots is a damaged file.
TEST(ObjectDefinitions, AnExtensionKindWithoutItsPluginMakesNoObjects) {
    for (int16_t kind : {33, 34}) {
        AppSpec spec;
        // The list counts two slots but fills only slot 0. The slot is the kind less 32, so kind
        // 33 asks for slot 1 and kind 34 for slot 2.
        spec.extensionLists = {ExtensionListBody({{0, "probe"}}, 2)};
        spec.definitions = {ProbeDefinition(2, 24)};
        spec.definitions[0].kind = kind; // slot 1 is empty, slot 2 is past the list
        spec.frames = {Placing({1})};
        PlayerSession session;
        ProbeInSlot probe(session);
        AppRecord* app = Load(session, spec);
        ASSERT_NE(app, nullptr);
        int error = 0;
        FrameDefinition* frame = LoadFrame(app, 0, &error);
        if (kind == 33) {
            EXPECT_NE(frame, nullptr);
            EXPECT_EQ(error, 0);
        } else {
            EXPECT_EQ(frame, nullptr);
            EXPECT_EQ(error, kErrorFile);
        }
        // The probe in slot 0 must not be called in place of the plug-in that the kind names.
        EXPECT_TRUE(probe.calls().empty()) << kind;
    }
}

TEST(ObjectDefinitions, SubApplicationFileNameIsRemapped) {
    PropertiesSpec p;
    const std::string stored = "C:\\Build\\levels\\second.pkd";
    p.kindBlock = SubAppKindBlock(stored);
    DefinitionSpec d = Active(1, p);
    d.kind = 9;
    AppSpec spec;
    spec.definitions = {d};
    spec.frames = {Placing({1})};
    PlayerSession session;
    AppRecord* app = Load(session, spec);
    ASSERT_NE(app, nullptr);
    ASSERT_NE(LoadFrame(app, 0), nullptr);
    const ObjectDefinition* definition = GetDefinition(app, 1);
    // The folder "C:\Build" gives way to the player's own, and the rest of the path is kept. The
    // result lives in the definition as a separate string, so it may be longer than the stored
    // one.
    EXPECT_EQ(definition->subAppFileName, session.scratch.player() + "\\levels\\second.pkd");
    // The stored name is left as it was: it has no room to grow.
    PropertiesView view(definition->properties, definition->propertiesSize);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(definition->properties + view.kindBlock() + 28)),
              stored);
}

TEST(ObjectDefinitions, EffectNames) {
    struct Case {
        const char* name;
        int answer;
        int32_t effect;
    };
    // Names match whatever their case, but only as a whole: "An" does not pass for "And". An empty
    // or null name is a valid way to ask for no effect and answers 1, while an unknown one answers
    // 0.
    const Case kCases[] = {{"Add", 1, 9},   {"invert", 1, 2}, {"SUB", 1, 11}, {"Mono", 1, 10},
                           {"blend", 1, 1}, {"xor", 1, 3},    {"Or", 1, 5},   {"AND", 1, 4},
                           {"", 1, 0},      {nullptr, 1, 0},  {"Glow", 0, 0}, {"An", 0, 0}};
    for (const Case& c : kCases) {
        // Both start at -1, so the zeros expected for an unknown name show that the outputs are
        // written even then.
        int32_t effect = -1, parameter = -1;
        EXPECT_EQ(ParseEffectName(nullptr, c.name, &effect, &parameter), c.answer)
            << (c.name ? c.name : "null");
        EXPECT_EQ(effect, c.effect) << (c.name ? c.name : "null");
        EXPECT_EQ(parameter, 0);
    }
}

} // namespace
