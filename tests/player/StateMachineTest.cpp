/*
 * Drives the application state machine through real, generated applications and checks which frame
 * it picks, when it quits and what it resets. One group of cases sets a request on an open frame
 * by hand and ends the frame directly; others install a script that raises requests from inside
 * the loops while StepApplication moves from state to state. In both, the application record
 * carries the state, the next frame number and the open frame, so each check reads that record
 * after a step. StartApplication has to succeed before stepping, and StopApplication gives the
 * timer period back.
 */
#include "extension-interface/FrameRunState.h"
#include "platform/Clock.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/app/AppStateMachine.h"
#include "player/runtime/FrameDefinition.h"
#include "player/app/FrameLoader.h"
#include "player/runtime/PlayerGlobals.h"
#include "tests/support/AppParts.h"
#include "tests/support/FrameScript.h"
#include "tests/support/PlayerSession.h"

#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

// The handle table is indexed by handle and holds frame numbers, with 0xFFFF for a handle that has
// no frame. The result can be null, so callers assert it before use.
AppRecord* LoadFrames(PlayerSession& session, int frames, std::vector<uint16_t> handles = {},
                      uint16_t flagsB = 0) {
    AppSpec spec;
    spec.frames.assign(size_t(frames), FrameSpec{});
    spec.frameHandles = std::move(handles);
    spec.header.flagsB = flagsB;
    return session.loadMain(WriteApp(spec).file());
}

TEST(StateMachine, ChoosesTheNextFrame) {
    struct Case {
        const char* what;
        int frames, current;
        int16_t request;
        int32_t argument;
        int state, next;
        bool kept;
        uint16_t flagsB = 0;
    };
    const int kOpen = kAppStateOpenFrame, kQuit = kAppStateQuit, kStart = kAppStateStart;
    const Case kCases[] = {
        {"next", 3, 0, kRequestNextFrame, 0, kOpen, 1, false},
        {"next on the last frame quits", 3, 2, kRequestNextFrame, 0, kQuit, 3, false},
        {"previous", 3, 2, kRequestPreviousFrame, 0, kOpen, 1, false},
        {"previous on frame 0 keeps the frame", 3, 0, kRequestPreviousFrame, 0, kOpen, 0, true},
        {"jump by number", 5, 0, kRequestJumpToFrame, kJumpByNumber | 3, kOpen, 3, false},
        {"jump by number past the end goes to the last", 5, 0, kRequestJumpToFrame, 0x7FFF | kJumpByNumber,
         kOpen, 4, false},
        {"jump to the current frame keeps it", 5, 2, kRequestJumpToFrame, kJumpByNumber | 2, kOpen, 2, true},
        {"jump by handle", 5, 0, kRequestJumpToFrame, 0, kOpen, 4, false},
        {"jump by a handle without a frame goes on", 5, 1, kRequestJumpToFrame, 1, kOpen, 2, false},
        {"jump by a handle past the table goes on", 5, 1, kRequestJumpToFrame, 9, kOpen, 2, false},
        {"restart", 3, 2, kRequestRestartApp, 0, kStart, 0, false},
        {"quit", 3, 1, kRequestQuit, 0, kQuit, 1, false},
        {"terminate", 3, 1, kRequestTerminate, 0, kQuit, 1, false},
        {"unknown request quits", 3, 1, 55, 0, kQuit, 1, false},
        {"one-frame application ends whatever the request", 3, 0, kRequestNextFrame, 0, kQuit, 0, false,
         kAppFlagBOneFrame},
        {"one-frame application ends on restart too", 3, 0, kRequestRestartApp, 0, kQuit, 0, false,
         kAppFlagBOneFrame},
    };
    for (const Case& c : kCases) {
        PlayerSession session;
        // With this table handle 0 means frame 4, handle 1 has no frame and handle 9 lies past the
        // end. An argument without kJumpByNumber is such a handle; with it, the rest is a frame
        // number counted from 0.
        AppRecord* app = LoadFrames(session, c.frames, {4, 0xFFFF, 0}, c.flagsB);
        ASSERT_NE(app, nullptr) << c.what;
        SetCurrentApp(app);
        // OpenFrame takes the frame to open from nextFrame, so this has to be set first.
        app->nextFrame = c.current;
        ASSERT_EQ(OpenFrame(app), 0) << c.what;
        app->currentFrame->endRequest = c.request;
        app->currentFrame->runState->requestArgument = c.argument;
        // Kept only to compare addresses, because the frame may be gone once it has ended.
        FrameDefinition* before = app->currentFrame;
        EndFrameAndChooseNext();
        EXPECT_EQ(app->state, c.state) << c.what;
        // A quitting application opens nothing more, so the next column of those rows is not
        // compared.
        if (c.state != kQuit) {
            EXPECT_EQ(app->nextFrame, c.next) << c.what;
        }
        // The null test stops two null pointers from counting as a kept frame. A frame that was
        // not kept leaves the current number at -1.
        EXPECT_EQ(app->currentFrame == before && before != nullptr, c.kept) << c.what;
        EXPECT_EQ(app->currentFrameNumber, c.kept ? c.current : -1) << c.what;
    }
}

TEST(StateMachine, RunsFromFrameToFrameToItsEnd) {
    PlayerSession session;
    AppRecord* app = LoadFrames(session, 3);
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(StartApplication(app), 1);
    EXPECT_EQ(PlTimerPeriod(), TimerPeriodForRate(50));
    // Each frame runs one loop that asks for nothing, then one that ends it.
    FrameScript script([](FrameRunState* s) {
        if (s->loopCount == 2) s->loopRequest = kRequestNextFrame;
    });
    // The step that ends a frame also opens the following one and runs its first loop, so each
    // frame number is pushed once; the fourth step ends frame 2 and answers 0.
    std::vector<int> frames;
    while (StepApplication(app, false)) frames.push_back(app->currentFrameNumber);
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(app->state, kAppStateQuit);
    EXPECT_EQ(StepApplication(app, false), 0);
    StopApplication(app);
    EXPECT_EQ(PlTimerPeriod(), 0u);
}

TEST(StateMachine, StartOnlyRestartAndStop) {
    PlayerSession session;
    AppRecord* app = LoadFrames(session, 2);
    ASSERT_NE(app, nullptr);
    // Lives are held as a bitwise complement, and the start state copies the header value as it
    // is: ~3 arrives as ~3.
    app->header.initialLives = ~3;
    ASSERT_EQ(StartApplication(app), 1);
    EXPECT_EQ(StepApplication(app, true), 1); // only the start state ran
    EXPECT_EQ(app->state, kAppStateOpenFrame);
    EXPECT_EQ(app->lives[0], ~3);

    // A restart goes through the start state again: player data comes back from the header.
    int16_t request = kRequestNone;
    // The request is captured by reference and cleared after one loop, so each assignment below
    // acts on a single loop.
    FrameScript script([&request](FrameRunState* s) {
        s->loopRequest = request;
        request = kRequestNone;
    });
    // Changed on purpose, so that the value restored by the restart can be told from one never
    // touched.
    app->lives[0] = ~0;
    EXPECT_EQ(StepApplication(app, false), 1);
    request = kRequestRestartApp;
    EXPECT_EQ(StepApplication(app, false), 1);
    EXPECT_EQ(StepApplication(app, false), 1);
    EXPECT_EQ(app->lives[0], ~3);
    EXPECT_EQ(app->currentFrameNumber, 0);

    // A stopped application whose frame ended waits in the running state.
    app->stopped = 1;
    request = kRequestNextFrame;
    EXPECT_EQ(StepApplication(app, false), 1);
    EXPECT_EQ(app->state, kAppStateRunning);
    EXPECT_EQ(StepApplication(app, false), 1);
    app->stopped = 0;
    EXPECT_EQ(StepApplication(app, false), 1); // frame 1 opens
    request = kRequestNextFrame;
    EXPECT_EQ(StepApplication(app, false), 0); // and ends: past the last frame the application quits
    StopApplication(app);
}

TEST(StateMachine, RefusesAnApplicationWithoutDisplay) {
    PlayerSession session;
    AppRecord* app = NewAppRecord();
    AddApp(app);
    EXPECT_EQ(StartApplication(app), 0);
}

TEST(StateMachine, TimerPeriods) {
    // The period is half a frame, kept between 1 and 50 ms: rate 1 gives 500, cut to 50; rate 11
    // gives 45; rate 60 gives 8; rate 1000 gives 0, raised to 1.
    EXPECT_EQ(TimerPeriodForRate(1), 50u);
    EXPECT_EQ(TimerPeriodForRate(10), 50u);
    EXPECT_EQ(TimerPeriodForRate(11), 45u);
    EXPECT_EQ(TimerPeriodForRate(60), 8u);
    EXPECT_EQ(TimerPeriodForRate(1000), 1u);
    // The restart code is the positive number 65534, so the request is not sign-extended over the
    // upper bits. A jump by number packs to a negative value.
    EXPECT_EQ(PackFrameEndCode(kRequestRestartFrame, 0), 0xFFFE);
    EXPECT_LT(PackFrameEndCode(kRequestJumpToFrame, kJumpByNumber | 2), 0);
}

} // namespace
