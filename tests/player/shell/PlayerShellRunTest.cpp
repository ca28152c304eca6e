// The player program end to end, headless, around its windows: frames it cannot load, clicks
// that reach the objects under the pointer, and the frame kept stepping or paused while a modal
// loop runs.
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/RenderApp.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"
#include "tests/support/probe/ProbeApps.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

const std::string kPlayer = std::string(ZR_BIN_DIR) + "/player";
const std::vector<std::string> kStopSoon{"ZR_STOP_AFTER_MS=500"};

Bytes FrameHeaderBody(int32_t width, int32_t height) {
    return Bytes().i32(width).i32(height).u32(0x00FFFFFF).u32(0);
}

// A frame whose first loop asks for the next frame, so that a refused second frame is loaded
// while the application runs.
FrameSpec LeavingFrame() {
    EventProgramWriter events;
    events.group(Group().condition(std::move(Always().everyLoop())).action(Action(ObjectKind::kStoryboard, StoryboardActions::kNextFrame)));
    FrameSpec frame;
    frame.events.raw(events.bytes());
    return frame;
}

TEST(PlayerShellRun, AFrameThatCannotBeLoadedEndsThePlayerWithTheFileError) {
    ScratchFolder scratch;
    struct Case {
        const char* what;
        FrameSpec frame;
        bool second = false; // the refused frame comes after a frame that played
    };
    std::vector<Case> cases;
    const auto add = [&](const char* what, auto change, bool second = false) {
        FrameSpec frame;
        change(frame);
        cases.push_back({what, frame, second});
    };
    add("a header of width 0", [](FrameSpec& f) { f.width = 0; });
    add("no header at all", [](FrameSpec& f) {
        ChunkList list;
        list.textChunk(0x3335, "Nameless").end();
        f.rawEntry = list.bytes();
    });
    add("a header chunk too short", [](FrameSpec& f) {
        ChunkList list;
        list.chunk(0x3334, Bytes().i32(320)).end();
        f.rawEntry = list.bytes();
    });
    add("two layer lists", [](FrameSpec& f) {
        f.extraChunks.push_back({0x3341, LayersBody(f.layers, f.items)});
    });
    add("a layer list cut short", [](FrameSpec& f) {
        f.layers.clear();
        f.extraChunks.push_back({0x3341, Bytes().u32(3)});
    });
    add("a palette too short", [](FrameSpec& f) { f.extraChunks.push_back({0x3337, Bytes().u32(0x300)}); });
    add("an event block of garbage", [](FrameSpec& f) { f.events = Bytes().text("not an event block"); });
    add("an item of no definition", [](FrameSpec& f) { f.items = {{1, 77, 0, 0, 0, 0}}; });
    add("an item list shorter than its count", [](FrameSpec& f) {
        f.itemsChunk = false;
        f.extraChunks.push_back({0x3338, Bytes().u32(5)});
    });
    add("a packed chunk whose stream is broken", [](FrameSpec& f) {
        ChunkList list;
        list.chunk(0x3334, FrameHeaderBody(320, 240));
        ChunkOptions broken;
        broken.flagOnly = true;
        list.chunk(0x3335, Bytes().u32(64).u32(8).text("garbage!"), broken).end();
        f.rawEntry = list.bytes();
    });
    add("a chunk that runs past the frame's entry", [](FrameSpec& f) {
        ChunkList list;
        list.chunk(0x3334, FrameHeaderBody(320, 240));
        list.chunk(0x3335, Bytes().text("Frame"), DeclaredSize(4000)).end();
        f.rawEntry = list.bytes();
    });
    add("a list without its end", [](FrameSpec& f) {
        ChunkList list;
        list.chunk(0x3334, FrameHeaderBody(320, 240));
        f.rawEntry = list.bytes();
    });
    add(
        "the second frame refused while the first plays", [](FrameSpec& f) { f.width = -5; }, true);

    for (const Case& c : cases) {
        AppSpec spec;
        spec.frames =
            c.second ? std::vector<FrameSpec>{LeavingFrame(), c.frame} : std::vector<FrameSpec>{c.frame};
        const std::string app = scratch.nativeFile("frame.pkd");
        SaveBytes(app, WriteApp(spec).file());
        ProgramRun run = RunProgram(kPlayer, {"/F", app}, scratch.native(), kStopSoon);
        EXPECT_EQ(run.exitCode, 1) << c.what << ": " << run.errors;
        EXPECT_EQ(run.errors, "File error!\n") << c.what;
        // With messages off the run is silent, and still a failure.
        run = RunProgram(kPlayer, {"/F", app, "/R0"}, scratch.native(), kStopSoon);
        EXPECT_EQ(run.exitCode, 1) << c.what << " (messages off): " << run.errors;
        EXPECT_EQ(run.errors, "") << c.what << " (messages off)";
    }
}

constexpr int16_t kKeyboard = -6, kPluginKind = 32;
constexpr uint16_t kProbe = 1, kTarget = 2;

Group EveryLoop(Element first = Always()) {
    return Group().condition(std::move(first.everyLoop()));
}

// Journals two values through the probe's object.
Element Journal(const std::string& a, const std::string& b) {
    return Action(kPluginKind, ExtensionActionNumber(probe::Action::kJournalValues), kProbe)
        .param(Expr(a))
        .param(Expr(b));
}

// An application with the probe's object (the journal) and an active object of a 20 x 20 image
// at (100, 60) of a 320 x 240 frame.
AppSpec ProbedApp(const EventProgramWriter& events) {
    AppSpec spec;
    spec.extensionLists = {ExtensionListBody({{0, "probe"}}, 1)};
    std::string square;
    for (int row = 0; row < 20; ++row) square += std::string(20, 'a') + "\n";
    AddBankChunks(spec, kBankImages, {std::nullopt, ImageItem(Picture(square))});
    DefinitionSpec plugin, active;
    plugin.number = kProbe, plugin.kind = kPluginKind, plugin.name = "Probe";
    PropertiesSpec p;
    p.editData = Bytes().u32(24).u32(0).u32(2).u32(0).u32(0).u32(0);
    plugin.properties = PropertiesBody(p);
    active.number = kTarget, active.kind = 2, active.properties = ActiveBody(1);
    spec.definitions = {plugin, active};
    FrameSpec frame;
    frame.items = {{1, kProbe, 0, 0, 0, 0}, {2, kTarget, 100, 60, 0, 0}};
    frame.events.raw(events.bytes());
    spec.frames = {frame};
    return spec;
}

std::vector<std::string> JournalledActions(const ProbeJournal& journal) {
    return journal.calls({"Action"});
}

} // namespace

// Clicks of the input script become the window system's own mouse messages: a click on the
// object raises its click event with the pointer in frame coordinates; a click beside it raises
// only the button's own event.
TEST(PlayerShellRun, AClickOnAnObjectRaisesItsClickEvent) {
    ScratchFolder scratch;
    ProbeJournal journal(scratch.nativeFile("journal.txt"));
    EventProgramWriter events;
    events.group(Group()
                     .condition(Condition(kKeyboard, -7).param(Short(0)).param(ObjectParam(kTarget, 2)))
                     .action(Journal("7000 + $-6.0[65535]", "$-6.1[65535]")));
    events.group(Group()
                     .condition(Condition(kKeyboard, -5).param(Short(0)))
                     .action(Journal("5000 + $-6.0[65535]", "$-6.1[65535]")));
    const std::string app = scratch.nativeFile("click.pkd");
    SaveBytes(app, WriteApp(ProbedApp(events)).file());
    ProgramRun run = RunProgram(kPlayer, {"/F", app}, scratch.native(),
                                {"ZR_STOP_AFTER_MS=600", "ZR_TEST_INPUT=200 click 110 70; 400 click 30 200"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(JournalledActions(journal),
              (std::vector<std::string>{"Action 0 object=0 a=5110 b=70", "Action 0 object=0 a=7110 b=70",
                                        "Action 0 object=0 a=5030 b=200"}))
        << run.errors;
}

// A display stretched over a bigger window: the pointer is scaled from the window's client area
// to the frame. Headless, the maximised window's frame and caption lie outside the screen, so its
// client area is the screen (1024 x 768).
TEST(PlayerShellRun, OnAStretchedDisplayThePointerAnswersFrameCoordinates) {
    ScratchFolder scratch;
    ProbeJournal journal(scratch.nativeFile("journal.txt"));
    EventProgramWriter events;
    events.group(Group()
                     .condition(Condition(kKeyboard, -5).param(Short(0)))
                     .action(Journal("$-6.0[65535]", "$-6.1[65535]")));
    AppSpec spec = ProbedApp(events);
    spec.header.flagsA = 0x0010 | 0x0200; // stretched, maximised
    const std::string app = scratch.nativeFile("stretch.pkd");
    SaveBytes(app, WriteApp(spec).file());
    ProgramRun run =
        RunProgram(kPlayer, {"/F", app}, scratch.native(),
                   {"ZR_STOP_AFTER_MS=600", "ZR_TEST_INPUT=200 click 512 374; 300 click 1000 700"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(JournalledActions(journal),
              (std::vector<std::string>{"Action 0 object=0 a=160 b=116", "Action 0 object=0 a=312 b=218"}))
        << run.errors;
}

// A move of the main window runs the window system's modal loop for 500 ms of the 1000 played.
// By default the frame is paused meanwhile and its time stands still; with header flag B 0x8000
// timer 11 keeps it stepping. G0 counts the loops.
TEST(PlayerShellRun, AModalLoopPausesTheFrameUnlessTheHeaderAsksToKeepRunning) {
    ScratchFolder scratch;
    ProbeJournal journal(scratch.nativeFile("journal.txt"));
    struct Case {
        const char* what;
        uint16_t flagsB;
        int minLoops, maxLoops;
        bool endsAt20 = false; // its events end it in its 20th loop, inside the move
    };
    const Case kCases[] = {
        {.what = "paused while the window moves", .flagsB = 0, .minLoops = 20, .maxLoops = 30},
        {.what = "kept stepping by timer 11", .flagsB = 0x8000, .minLoops = 45, .maxLoops = 52},
        {.what = "ended by its events in a step of timer 11",
         .flagsB = 0x8000,
         .minLoops = 20,
         .maxLoops = 20,
         .endsAt20 = true},
    };
    for (const Case& c : kCases) {
        EventProgramWriter events;
        events.group(EveryLoop().action(AddToGlobal(0, "1")));
        if (c.endsAt20) events.group(EveryLoop(CompareGlobal(0, kEqual, "20")).action(Action(ObjectKind::kStoryboard, StoryboardActions::kEndApplication)));
        // The end of the application journals the count.
        events.group(Group().condition(Condition(ObjectKind::kStoryboard, StoryboardConditions::kEndOfApplication)).action(Journal("G#0", "0")));
        AppSpec spec = ProbedApp(events);
        spec.header.flagsB = c.flagsB;
        const std::string app = scratch.nativeFile("modal.pkd");
        SaveBytes(app, WriteApp(spec).file());
        std::remove(scratch.nativeFile("journal.txt").c_str());
        ProgramRun run = RunProgram(kPlayer, {"/F", app}, scratch.native(),
                                    {"ZR_STOP_AFTER_MS=1000", "ZR_TEST_INPUT=200 move 500"});
        EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.errors;
        EXPECT_EQ(run.errors, "") << c.what;
        const std::vector<std::string> lines = JournalledActions(journal);
        ASSERT_EQ(lines.size(), 1u) << c.what;
        int loops = -1;
        ASSERT_EQ(std::sscanf(lines[0].c_str(), "Action 0 object=0 a=%d", &loops), 1) << lines[0];
        EXPECT_GE(loops, c.minLoops) << c.what;
        EXPECT_LE(loops, c.maxLoops) << c.what;
        EXPECT_EQ(journal.calls({"EndFrame", "EndApp", "Free"}),
                  (std::vector<std::string>{"EndFrame 0", "EndApp", "Free"}))
            << c.what;
    }
}
