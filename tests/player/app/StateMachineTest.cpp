/*
 * Drives an application's state machine step by step and checks which state and frame follow each
 * way a frame can end. The table test opens one frame directly, plants a request in it and calls
 * EndFrameAndChooseNext once. The run tests go through StartApplication, repeated steps and
 * StopApplication, in that order, so they also cover the timer period, the player data and the
 * stopped flag. The last test checks the pure helpers that turn a frame rate into a timer period
 * and pack a request into an end code. Each test that needs an application builds its own
 * PlayerSession, because the current application and the timer are shared player state.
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
#include "tests/support/FrameSteps.h"
#include "tests/support/PlayerSession.h"

#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

// Builds an application of identical default frames and loads it as the session's main one. Entry
// h of the handle table holds the frame number that handle h stands for. The result can be null,
// so callers assert on it before use.
AppRecord* LoadFrames(PlayerSession& session, int frames, std::vector<uint16_t> handles = {},
                      uint16_t flagsB = 0) {
    AppSpec spec;
    spec.frames.assign(size_t(frames), FrameSpec{});
    spec.frameHandles = std::move(handles);
    spec.header.flagsB = flagsB;
    return session.loadMain(WriteApp(spec).file());
}

TEST(StateMachine, ChoosesTheNextFrame) {
    // The rows use designated initialisers, which must name members in declaration order. A new
    // field therefore has to be placed where the existing rows still compile; flagsB comes last
    // with a default so that most rows can omit it.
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
        {.what = "next",
         .frames = 3,
         .current = 0,
         .request = kRequestNextFrame,
         .argument = 0,
         .state = kOpen,
         .next = 1,
         .kept = false},
        {.what = "next on the last frame quits",
         .frames = 3,
         .current = 2,
         .request = kRequestNextFrame,
         .argument = 0,
         .state = kQuit,
         .next = 3,
         .kept = false},
        {.what = "previous",
         .frames = 3,
         .current = 2,
         .request = kRequestPreviousFrame,
         .argument = 0,
         .state = kOpen,
         .next = 1,
         .kept = false},
        {.what = "previous on frame 0 keeps the frame",
         .frames = 3,
         .current = 0,
         .request = kRequestPreviousFrame,
         .argument = 0,
         .state = kOpen,
         .next = 0,
         .kept = true},
        {.what = "jump by number",
         .frames = 5,
         .current = 0,
         .request = kRequestJumpToFrame,
         .argument = kJumpByNumber | 3,
         .state = kOpen,
         .next = 3,
         .kept = false},
        {.what = "jump by number past the end goes to the last",
         .frames = 5,
         .current = 0,
         .request = kRequestJumpToFrame,
         .argument = 0x7FFF | kJumpByNumber,
         .state = kOpen,
         .next = 4,
         .kept = false},
        {.what = "jump to the current frame keeps it",
         .frames = 5,
         .current = 2,
         .request = kRequestJumpToFrame,
         .argument = kJumpByNumber | 2,
         .state = kOpen,
         .next = 2,
         .kept = true},
        {.what = "jump by handle",
         .frames = 5,
         .current = 0,
         .request = kRequestJumpToFrame,
         .argument = 0,
         .state = kOpen,
         .next = 4,
         .kept = false},
        {.what = "jump by a handle without a frame goes on",
         .frames = 5,
         .current = 1,
         .request = kRequestJumpToFrame,
         .argument = 1,
         .state = kOpen,
         .next = 2,
         .kept = false},
        {.what = "jump by a handle past the table goes on",
         .frames = 5,
         .current = 1,
         .request = kRequestJumpToFrame,
         .argument = 9,
         .state = kOpen,
         .next = 2,
         .kept = false},
        {.what = "restart",
         .frames = 3,
         .current = 2,
         .request = kRequestRestartApp,
         .argument = 0,
         .state = kStart,
         .next = 0,
         .kept = false},
        {.what = "quit",
         .frames = 3,
         .current = 1,
         .request = kRequestQuit,
         .argument = 0,
         .state = kQuit,
         .next = 1,
         .kept = false},
        {.what = "terminate",
         .frames = 3,
         .current = 1,
         .request = kRequestTerminate,
         .argument = 0,
         .state = kQuit,
         .next = 1,
         .kept = false},
        {.what = "unknown request quits",
         .frames = 3,
         .current = 1,
         .request = 55,
         .argument = 0,
         .state = kQuit,
         .next = 1,
         .kept = false},
        {.what = "one-frame application ends whatever the request",
         .frames = 3,
         .current = 0,
         .request = kRequestNextFrame,
         .argument = 0,
         .state = kQuit,
         .next = 0,
         .kept = false,
         .flagsB = kAppFlagBOneFrame},
        {.what = "one-frame application ends on restart too",
         .frames = 3,
         .current = 0,
         .request = kRequestRestartApp,
         .argument = 0,
         .state = kQuit,
         .next = 0,
         .kept = false,
         .flagsB = kAppFlagBOneFrame},
    };
    for (const Case& c : kCases) {
        PlayerSession session;
        // Handle 0 leads to frame 4, handle 1 holds 0xFFFF and so has no frame, and handle 9 lies
        // past the three entries. An argument without the kJumpByNumber bit is looked up here,
        // which is why the plain argument 0 ends at frame 4.
        AppRecord* app = LoadFrames(session, c.frames, {4, 0xFFFF, 0}, c.flagsB);
        ASSERT_NE(app, nullptr) << c.what;
        // EndFrameAndChooseNext takes no application and works on the current one, so this must
        // come before it.
        SetCurrentApp(app);
        // OpenFrame opens the frame named by nextFrame; setting it by hand puts the case on its
        // starting frame without running the start state.
        app->nextFrame = c.current;
        ASSERT_EQ(OpenFrame(app), 0) << c.what;
        app->currentFrame->endRequest = c.request;
        app->currentFrame->runState->requestArgument = c.argument;
        FrameDefinition* before = app->currentFrame;
        EndFrameAndChooseNext();
        EXPECT_EQ(app->state, c.state) << c.what;
        // The next values in the quitting rows are not compared, so the 3 in the row that runs off
        // the last frame is only informative.
        if (c.state != kQuit) {
            EXPECT_EQ(app->nextFrame, c.next) << c.what;
        }
        // The old pointer is only compared, not followed, since the frame may be gone by now. A
        // kept frame is the very same record with its number intact; otherwise the number is -1,
        // also after a quit or restart.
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
    std::vector<int> frames;
    // The first step finds no running frame, hence the null check, and asks for nothing. A step
    // that ends a frame also opens the next and runs its first loop, so each successful step adds
    // one number: 0, 1, 2. The fourth step ends frame 2 and returns 0, which leaves the loop.
    for (;;) {
        const FrameRunState* s = RunningFrame(app);
        if (!StepAsking(app, s && s->loopCount == 1 ? kRequestNextFrame : kRequestNone)) break;
        frames.push_back(app->currentFrameNumber);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(app->state, kAppStateQuit);
    // Stepping again after the quit is harmless to the result: it still answers 0.
    EXPECT_EQ(StepApplication(app, false), 0);
    StopApplication(app);
    EXPECT_EQ(PlTimerPeriod(), 0u);
}

TEST(StateMachine, StartOnlyRestartAndStop) {
    PlayerSession session;
    AppRecord* app = LoadFrames(session, 2);
    ASSERT_NE(app, nullptr);
    // Changed after loading but before the start, because the start state copies this value into
    // lives as it stands, complement included.
    app->header.initialLives = ~3;
    ASSERT_EQ(StartApplication(app), 1);
    EXPECT_EQ(StepApplication(app, true), 1); // only the start state ran
    EXPECT_EQ(app->state, kAppStateOpenFrame);
    EXPECT_EQ(app->lives[0], ~3);

    // A restart goes through the start state again: player data comes back from the header.
    app->lives[0] = ~0;
    EXPECT_EQ(StepApplication(app, false), 1);
    EXPECT_EQ(StepAsking(app, kRequestRestartApp), 1);
    EXPECT_EQ(StepApplication(app, false), 1);
    EXPECT_EQ(app->lives[0], ~3);
    EXPECT_EQ(app->currentFrameNumber, 0);

    // A stopped application whose frame ended waits in the running state.
    app->stopped = 1;
    EXPECT_EQ(StepAsking(app, kRequestNextFrame), 1);
    EXPECT_EQ(app->state, kAppStateRunning);
    EXPECT_EQ(StepApplication(app, false), 1);
    // No new request is made after the flag is cleared: the one given while stopped is still
    // pending, and this step acts on it.
    app->stopped = 0;
    EXPECT_EQ(StepApplication(app, false), 1); // frame 1 opens
    EXPECT_EQ(StepAsking(app, kRequestNextFrame), 0); // and ends: past the last frame the application quits
    StopApplication(app);
}

// The record comes straight from NewAppRecord instead of the loader, so nothing has given it a
// display, and the start answers 0 where a successful one answers 1.
TEST(StateMachine, RefusesAnApplicationWithoutDisplay) {
    PlayerSession session;
    AppRecord* app = NewAppRecord();
    AddApp(app);
    EXPECT_EQ(StartApplication(app), 0);
}

// The expected periods follow 500 / rate, rounded down and held between 1 and 50: rate 11 gives
// 45, rate 60 gives 8, rate 1 is cut from 500 to 50, and rate 1000 is raised from 0 to 1.
TEST(StateMachine, TimerPeriods) {
    EXPECT_EQ(TimerPeriodForRate(1), 50u);
    EXPECT_EQ(TimerPeriodForRate(10), 50u);
    EXPECT_EQ(TimerPeriodForRate(11), 45u);
    EXPECT_EQ(TimerPeriodForRate(60), 8u);
    EXPECT_EQ(TimerPeriodForRate(1000), 1u);
    // 0xFFFE must compare as 65534, not -2, while a jump by number must come out negative, so the
    // packed code needs a signed type wider than 16 bits.
    EXPECT_EQ(PackFrameEndCode(kRequestRestartFrame, 0), 0xFFFE);
    EXPECT_LT(PackFrameEndCode(kRequestJumpToFrame, kJumpByNumber | 2), 0);
}

} // namespace
