// The frame run state: its tables, the start of a frame, the requests a loop handles itself, and
// the end of a frame.
#include "player/app/FrameRun.h"
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "extension-interface/ObjectLayout.h"
#include "platform/Clock.h"
#include "player/app/AppStateMachine.h"
#include "player/app/FrameLoader.h"
#include "player/app/FrameLoop.h"
#include "player/objects/TextObject.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/PlayerGlobals.h"
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/PlayerSession.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

struct OpenApp {
    PlayerSession session;
    AppRecord* app = nullptr;

    explicit OpenApp(const AppSpec& spec) {
        app = session.loadMain(WriteApp(spec).file());
        if (app && StartApplication(app) && StepApplication(app, true)) OpenFrame(app);
    }
    ~OpenApp() {
        if (app) StopApplication(app);
    }
    FrameRunState* state() const { return app && app->currentFrame ? app->currentFrame->runState : nullptr; }
};

TEST(FrameRun, ScratchBuffersSwapEveryLoop) {
    EXPECT_EQ(ScratchBufferSize(300), size_t(15 * 1024));
    EXPECT_EQ(ScratchBufferSize(1), size_t(0x3000)); // never below 12 KB
    EXPECT_EQ(ScratchBufferSize(32767), size_t(1600 * 1024));

    AppSpec spec;
    OpenApp open(spec);
    FrameRunState* s = open.state();
    ASSERT_NE(s, nullptr);
    // Room is taken only once loops run.
    EXPECT_EQ(AllocScratch(s, 16), nullptr);
    // Each loop's buffer holds until the loop after next: what a loop wrote is still there in
    // the next one, and the buffer it wrote into is the one after.
    int32_t* previous = nullptr;
    const size_t size = ScratchBufferSize(s->maxObjects);
    for (int i = 0; i < 4; ++i) {
        PlSleepMs(20);
        RunLoopStep(s);
        ASSERT_EQ(s->loopCount, i + 1);
        if (previous) {
            EXPECT_EQ(previous[0], s->loopCount - 1);
        }
        auto* list = static_cast<int32_t*>(AllocScratch(s, 3 * sizeof(int32_t)));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(list) % 8, 0u);
        list[0] = s->loopCount;
        previous = list;
        EXPECT_EQ(AllocScratch(s, size), nullptr); // no more than the buffer holds
        EXPECT_NE(AllocScratch(s, size - 16), nullptr);
        EXPECT_EQ(AllocScratch(s, 1), nullptr);
    }
}

DefinitionSpec Object(uint16_t number, int16_t kind, uint16_t displayFlags, uint32_t objectFlags = 0) {
    DefinitionSpec d;
    d.number = number;
    d.kind = kind;
    d.name = "Definition " + std::to_string(number);
    PropertiesSpec p;
    p.displayFlags = displayFlags;
    p.objectFlags = objectFlags;
    if (kind == 3 || kind == 4) p.kindBlock = TextKindBlock({1, 2});
    d.properties = PropertiesBody(p);
    return d;
}

TEST(FrameRun, TheFrameStartMakesItsObjects) {
    // Every object has a sprite block, whose state tells whether it was made hidden.
    constexpr uint32_t kSprite = ObjectFlags::kSprite;
    AppSpec spec;
    spec.definitions = {
        Object(1, 2, 8, kSprite),           Object(2, 2, 0, kSprite), Object(3, 3, 8, kSprite),
        Object(4, 3, 0, kSprite),           Object(5, 4, 0, kSprite), Object(6, 4, 8, kSprite),
        Object(7, 2, 8, kSprite | 0x20000), Object(9, 2, 8, kSprite),
    };
    DefinitionSpec backdrop;
    backdrop.number = 8;
    backdrop.kind = 1;
    spec.definitions.push_back(backdrop);
    FrameSpec f;
    for (uint16_t d = 1; d <= 9; ++d) f.items.push_back({uint16_t(100 + d), d, 0, 0, uint16_t(d == 9), 0});
    spec.frames = {f};
    OpenApp open(spec);
    FrameRunState* s = open.state();
    ASSERT_NE(s, nullptr);
    struct Made {
        uint16_t item;
        uint16_t flags;
        bool operator==(const Made&) const = default;
    };
    // The objects in the order they were made (each took the first free number), with the
    // create flags they show: made hidden (2), a text object of the frame's start (4).
    std::vector<Made> made;
    for (int32_t n = 0; n < s->maxObjects; ++n) {
        ObjectHeader* o = ObjectByNumber(s, n);
        if (!o) continue;
        const SpriteBlock* sprite = SpriteBlockOf(o);
        ASSERT_NE(sprite, nullptr);
        uint16_t flags = (sprite->spriteState & SpriteState::kHidden) ? 2 : 0;
        if (const TextObject* text = o->kind == 3 ? TextObjectOf(o) : nullptr)
            flags |= text->creationFlags & ObjectCreateFlags::kTextFromFrameStart;
        made.push_back({uint16_t(o->frameItem), flags});
    }
    const std::vector<Made> expected = {
        {101, 0}, // visible active
        {102, 2}, // hidden active
        {103, 4}, // text
        {104, 6}, // hidden text
                  // a question hidden at start is not made
        {106, 0}, // visible question
                  // 7: no object for its item; 8: a backdrop; 9: made by the events
    };
    EXPECT_EQ(made, expected);
}

TEST(FrameRun, TheObjectInfoListDescribesTheFramesDefinitions) {
    DefinitionSpec hero;
    hero.number = 4;
    hero.name = std::string(30, 'h');
    hero.headerWord = 0x40;
    hero.inkEffect = 0x10000009;
    PropertiesSpec p;
    p.objectFlags = 0x200;
    p.displayFlags = 0x18;
    p.inkParameter = 0x80;
    p.qualifiers = {3, 7, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    p.movements = {{"Mouse", 0, 2, 1, Bytes().zeros(4)}};
    hero.properties = PropertiesBody(p);
    DefinitionSpec label = Object(2, 3, 8);
    DefinitionSpec unused = Object(3, 2, 8);
    AppSpec spec;
    spec.definitions = {unused, hero, label};
    FrameSpec f;
    f.items = {{7, 2, 0, 0, 0, 0}, {8, 4, 0, 0, 0, 0}, {9, 2, 0, 0, 0, 0}};
    spec.frames = {f};
    OpenApp open(spec);
    FrameRunState* s = open.state();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->objectInfoCount, 3); // two definitions and the empty entry after them
    const ObjectInfoEntry& first = s->objectInfos[0];
    EXPECT_EQ(first.number, 4);
    EXPECT_EQ(first.kind, 2);
    EXPECT_EQ(first.headerWord, 0x40);
    EXPECT_EQ(first.inkEffect, 0x10000009u);
    EXPECT_EQ(first.definitionFlags, 0x210u);
    EXPECT_EQ(first.displayFlags, 0x18);
    EXPECT_EQ(first.inkParameter, 0x80u);
    EXPECT_EQ(first.qualifiers[1], 7);
    EXPECT_EQ(std::string(first.name), std::string(23, 'h'));
    // The hero's frame item made its object (after the text object of the item before it),
    // which lends the entry its frame item.
    EXPECT_EQ(first.firstObject, 1);
    EXPECT_EQ(first.objectCount, 1);
    EXPECT_EQ(first.frameItem, 8);
    EXPECT_EQ(s->objectInfos[1].number, 2);
    EXPECT_EQ(s->objectInfos[1].frameItem, 7); // a text object's first frame item
    EXPECT_EQ(s->objectInfos[2].number, -1);
    EXPECT_EQ(s->mousePlayers, 0x02); // player 2 moves with the mouse
    EXPECT_EQ(s->maxObjects, kMinFrameObjects);
}

TEST(FrameRun, RequestsTheLoopHandlesItself) {
    struct Case {
        const char* what;
        int16_t request;
        int16_t result;
        bool paused, restarted;
    };
    const Case kCases[] = {
        {.what = "pause", .request = kRequestPause, .result = 0, .paused = true, .restarted = false},
        {.what = "load another position, none chosen: the frame goes on",
         .request = kRequestLoadOtherPosition,
         .result = 0,
         .paused = false,
         .restarted = false},
        {.what = "load a position that is refused: the frame goes on",
         .request = kRequestLoadPosition,
         .result = 0,
         .paused = false,
         .restarted = false},
        {.what = "restart the frame",
         .request = kRequestRestartFrame,
         .result = 0,
         .paused = false,
         .restarted = true},
        {.what = "quit",
         .request = kRequestQuit,
         .result = kRequestQuit,
         .paused = false,
         .restarted = false},
        {.what = "next frame",
         .request = kRequestNextFrame,
         .result = kRequestNextFrame,
         .paused = false,
         .restarted = false},
    };
    for (const Case& c : kCases) {
        AppSpec spec;
        OpenApp open(spec);
        ASSERT_NE(open.state(), nullptr) << c.what;
        FrameDefinition* frame = open.app->currentFrame;
        // The third loop asks: the request is left for it before it runs.
        int16_t result = 0;
        for (int i = 0; i < 3; ++i) {
            if (i == 2) frame->runState->loopRequest = c.request;
            result = RunFrameLoop(open.app);
        }
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(open.app->currentFrame, frame) << c.what; // the definition is kept in every case
        FrameRunState* s = frame->runState;
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_EQ(s->pauseCount > 0, c.paused) << c.what;
        // A restart starts the counters again.
        EXPECT_EQ(s->loopCount, c.restarted ? 0 : 3) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(s->loopRequest, 0) << c.what;
        }
    }
}

TEST(FrameRun, FinishingAFramePacksItsEndCode) {
    AppSpec spec;
    spec.frames = {NamedFrame("A"), NamedFrame("B")};
    OpenApp open(spec);
    ASSERT_NE(open.state(), nullptr);
    open.state()->requestArgument = 5;
    EXPECT_EQ(FinishFrame(open.app, kRequestRestartFrame, false), int32_t(5 << 16 | 0xFFFE));
    EXPECT_EQ(open.app->currentFrame->runState, nullptr);
    EXPECT_FALSE(open.app->currentFrame->hasRunState);
    EXPECT_EQ(FinishFrame(open.app, kRequestNextFrame, false), 1); // no run state left: argument 0
}

TEST(FrameRun, AFrameWithAFadeInRunsOneLoopBeforeIt) {
    // The per-loop list counts its runs in global 0.
    AppSpec spec;
    FrameSpec f;
    f.fadeIn = Bytes().u32(0).u32(1000);
    f.events.raw(EventProgramWriter()
                     .group(Group().condition(std::move(Always().everyLoop())).action(AddToGlobal(0, "1")))
                     .bytes());
    spec.frames = {f};
    spec.globalValues = {0};
    PlayerSession session;
    AppRecord* app = session.loadMain(WriteApp(spec).file());
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(StartApplication(app), 1);
    ASSERT_EQ(StepApplication(app, true), 1);
    ASSERT_EQ(OpenFrame(app), 0);
    // The one loop ran before the fade-in without the per-loop events; when the fade-in ended the
    // frame was completed.
    FrameRunState* s = app->currentFrame->runState;
    EXPECT_EQ(s->loopCount, 1);
    EXPECT_EQ(GetGlobalValue(app, 0).integer, 0);
    EXPECT_EQ(app->state, kAppStateRunning);
    EXPECT_FALSE(s->loopFlags & FrameLoopFlags::kWaitingForFadeIn);
    PlSleepMs(20);
    RunLoopStep(s);
    EXPECT_EQ(GetGlobalValue(app, 0).integer, 1);
    StopApplication(app);
}

} // namespace
