// The frame loop in virtual time: pacing at the frame rate, catch-up, pauses, the frame-rate
// history, and whole runs from frame to frame.
#include "player/app/FrameLoop.h"
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "player/app/AppLoader.h"
#include "player/app/AppRelease.h"
#include "player/app/AppStateMachine.h"
#include "player/app/FrameLoader.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/shell/FrameWindow.h"
#include "tests/support/AppParts.h"
#include "tests/support/FrameSteps.h"
#include "tests/support/PlayerSession.h"
#include "tests/support/probe/ProbeApps.h"
#include "zrvs2/ZsWindow.h"

#include <vector>

#include "platform/Input.h"
#include "player/runtime/PlayerControls.h"

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

// An application started and its first frame open, its loops run one by one by the test.
struct OpenApp {
    PlayerSession session;
    AppRecord* app = nullptr;
    FrameRunState* state = nullptr;

    explicit OpenApp(AppSpec spec) {
        app = session.loadMain(WriteApp(spec).file());
        if (!app || !StartApplication(app) || !StepApplication(app, true)) return;
        if (OpenFrame(app) == 0) state = app->currentFrame->runState;
    }
    ~OpenApp() {
        if (app) StopApplication(app);
    }
};

AppSpec Rate(uint32_t rate, uint16_t flagsA = 0) {
    AppSpec spec;
    spec.header.frameRate = rate;
    spec.header.flagsA = flagsA;
    return spec;
}

// Whether a loop was drawn, as the screen shows it: the frame window is marked changed before
// the loop, and its display update presents what changed.
class Presents {
public:
    explicit Presents(const AppRecord* app) : app_(app) {}
    void markChanged() {
        ZsWindow* window = FrameWindowObject(app_);
        ZsWindowInvalidate(window, nullptr);
        count_ = ZsWindowPresentCount(window);
    }
    bool presentedSince() const { return ZsWindowPresentCount(FrameWindowObject(app_)) > count_; }

private:
    const AppRecord* app_;
    uint64_t count_ = 0;
};

TEST(FrameLoop, OneLoopPerTick) {
    OpenApp open(Rate(50));
    ASSERT_NE(open.state, nullptr);
    FrameRunState* s = open.state;
    // As the frame starts the history reads 10 loops of 20 ms: 50 per second.
    EXPECT_EQ(GetFrameRate(s), 50);
    EXPECT_EQ(RunLoopStep(s), 0);
    EXPECT_EQ(RunLoopStep(s), 0); // called again within the same tick: no loop
    EXPECT_EQ(s->loopCount, 1);
    PlSleepMs(20);
    RunLoopStep(s);
    EXPECT_EQ(s->loopCount, 2);
    EXPECT_EQ(s->frameMilliseconds, 20);
    EXPECT_EQ(s->lastLoopDuration, 20);
    EXPECT_EQ(GetFrameRate(s), 10000 / (0 + 20 + 8 * 20)); // the first loop came at once
}

TEST(FrameLoop, AFrameRateOfZeroRunsOneLoopPerSecond) {
    OpenApp open(Rate(0));
    ASSERT_NE(open.state, nullptr);
    FrameRunState* s = open.state;
    RunLoopStep(s);
    PlSleepMs(999);
    RunLoopStep(s);
    EXPECT_EQ(s->loopCount, 1);
    PlSleepMs(1);
    RunLoopStep(s);
    EXPECT_EQ(s->loopCount, 2);
}

TEST(FrameLoop, SubApplicationsLoopAtEveryCall) {
    OpenApp parent(Rate(50));
    ASSERT_NE(parent.state, nullptr);
    const uint32_t options = 0;
    std::string path = parent.session.write("sub.pkd", WriteApp(Rate(50)).file());
    AppRecord* sub = LoadApplication(path.c_str(), 0, parent.app, &options, 0, 0);
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(StartApplication(sub), 1);
    ASSERT_EQ(StepApplication(sub, true), 1);
    ASSERT_EQ(OpenFrame(sub), 0);
    FrameRunState* s = sub->currentFrame->runState;
    for (int i = 0; i < 3; ++i) RunLoopStep(s);
    EXPECT_EQ(s->loopCount, 3);
    StopApplication(sub);
    FreeApplication(sub);
}

TEST(FrameLoop, CatchUpRunsAtMostThreeLoopsAndDrawsTheLast) {
    OpenApp open(Rate(50, kAppFlagACatchUp));
    ASSERT_NE(open.state, nullptr);
    FrameRunState* s = open.state;
    ASSERT_TRUE(s->loopFlags & FrameLoopFlags::kCatchUp);
    RunLoopStep(s);
    PlSleepMs(200); // a stall of 10 ticks
    Presents presents(open.app);
    presents.markChanged();
    std::vector<int> drawn;
    for (int i = 0; i < 3; ++i) {
        RunLoopStep(s);
        drawn.push_back(presents.presentedSince() ? 1 : 0);
    }
    EXPECT_EQ(s->loopCount, 4);
    EXPECT_EQ(drawn, (std::vector<int>{0, 0, 1}));
    // The other 7 ticks are forgotten: nothing more is due until the next tick.
    RunLoopStep(s);
    EXPECT_EQ(s->loopCount, 4);
    PlSleepMs(20);
    RunLoopStep(s);
    EXPECT_EQ(s->loopCount, 5);
    // Back-to-back loops took no time; the measured rate is then the frame rate, not a division by 0.
    for (int32_t& d : s->loopDurations) d = 0;
    EXPECT_EQ(GetFrameRate(s), 50);
}

TEST(FrameLoop, WithoutCatchUpAStallCostsItsLoops) {
    OpenApp open(Rate(50));
    ASSERT_NE(open.state, nullptr);
    FrameRunState* s = open.state;
    RunLoopStep(s);
    PlSleepMs(200);
    RunLoopStep(s);
    RunLoopStep(s);
    EXPECT_EQ(s->loopCount, 2);
    EXPECT_EQ(s->lastLoopDuration, 200);
}

TEST(FrameLoop, PausesNestAndDoNotCount) {
    // A plug-in object hears of the pause and of the resume.
    AppSpec spec = Rate(50);
    AddProbeObject(spec, 1, 1);
    OpenApp open(spec);
    ProbeJournal journal(open.session.scratch.nativeFile("journal.txt"));
    ASSERT_NE(open.state, nullptr);
    FrameRunState* s = open.state;
    RunLoopStep(s);
    auto heard = [&](const std::string& call) { return journal.calls({call}).size(); };
    const size_t pauses = heard("PauseRunObject"), continues = heard("ContinueRunObject");
    PauseFrame(s);
    PauseFrame(s);
    PlSleepMs(300);
    RunLoopStep(s);
    EXPECT_EQ(s->loopCount, 1); // a paused frame runs no loops
    ResumeFrame(s);
    RunLoopStep(s);
    EXPECT_EQ(s->loopCount, 1); // one resume is not enough
    ResumeFrame(s);
    ResumeFrame(s); // a frame that is not paused ignores it
    EXPECT_EQ(heard("PauseRunObject") - pauses, 1u);
    EXPECT_EQ(heard("ContinueRunObject") - continues, 1u);
    PlSleepMs(20);
    RunLoopStep(s);
    EXPECT_EQ(s->loopCount, 2);
    EXPECT_EQ(s->frameMilliseconds, 20); // the 300 ms of the pause do not count
}

TEST(FrameLoop, ControlsOfPlayersBeyondTheCountReadZero) {
    OpenApp open(Rate(50));
    ASSERT_NE(open.state, nullptr);
    FrameRunState* s = open.state;
    s->playerCount = 2;
    InitFrameRunState(s);
    EXPECT_EQ(s->playerCountMask, 0xFFFFu);
    // Every player on the keyboard, right on R, held while the frame's window is active.
    for (int p = 0; p < 4; ++p) {
        SetPlayerControlType(s->app, p, kControlKeyboard);
        SetPlayerControlKey(s->app, p, 3, 'R');
    }
    ASSERT_NE(s->mainWindow, nullptr);
    PlSetFocus(s->mainWindow);
    PlSimulateKey('R', true);
    RunLoopStep(s);
    PlSimulateKey('R', false);
    EXPECT_EQ(s->playerControls[1], 0x08);
    EXPECT_EQ(s->playerControls[2], 0);
    EXPECT_EQ(s->playerControls[3], 0);
}

TEST(FrameLoop, MovementFactor) {
    struct Case {
        uint32_t rateBase;
        int32_t duration;
        uint32_t frameRate;
        double factor;
    };
    const Case kCases[] = {
        {.rateBase = 50,
         .duration = 20,
         .frameRate = 50,
         .factor = 1.0}, // a loop of one period of the rate base
        {.rateBase = 60, .duration = 10, .frameRate = 100, .factor = 0.6}, //
        {.rateBase = 50, .duration = 60, .frameRate = 50, .factor = 3.0},  // three periods
        {.rateBase = 50,
         .duration = 10000,
         .frameRate = 50,
         .factor = 3.0}, // a stall of 10 s moves as far as three loops
        {.rateBase = 50, .duration = -5, .frameRate = 50, .factor = 0.0}, //
        {.rateBase = 0,
         .duration = 20,
         .frameRate = 50,
         .factor = 0.0}, // no rate base: nothing moves by time
    };
    for (const Case& c : kCases)
        EXPECT_DOUBLE_EQ(MovementFactor(c.rateBase, c.duration, c.frameRate), c.factor)
            << c.rateBase << " " << c.duration << " " << c.frameRate;
}

// What one frame of a whole run did.
struct FrameRecord {
    int number = -1;
    int loops = 0;
    uint32_t firstLoop = 0, lastLoop = 0;
};

uintptr_t g_resumeTimer = 0;

void ResumeAfterTimer(PlWindow*, unsigned, uintptr_t id, uint32_t) {
    PlKillTimer(nullptr, id);
    if (g_player.currentRunState) ResumeFrame(g_player.currentRunState);
}

// Plays a run of three frames, each lasting 1000 ms of frame time. Before each step the running
// frame's next loop is prepared: the whole screen changes (a loop that is drawn draws the
// plug-in's object); frame 1 stalls 200 ms after its 10th loop; frame 2 is paused for 500 ms
// after its 5th; the loop that reaches 1000 ms asks for the next frame. A frame's first loop
// runs as it opens, at its start time.
std::vector<FrameRecord> PlayScriptedRun(AppRecord* app) {
    std::vector<FrameRecord> frames;
    bool stalled = false, paused = false;
    for (int steps = 0; steps < 10000; ++steps) {
        if (FrameRunState* s = RunningFrame(app); s && s->pauseCount == 0) {
            ZsWindowInvalidate(s->frameWindowObject, nullptr);
            if (s->frame->number == 1 && s->loopCount == 10 && !stalled) {
                stalled = true;
                PlSleepMs(200);
            }
            if (s->frame->number == 2 && s->loopCount == 5 && !paused) {
                paused = true;
                PauseFrame(s);
                g_resumeTimer = PlSetTimer(nullptr, 0, 500, ResumeAfterTimer);
            } else if (int32_t(PlTimeMs() - uint32_t(s->frameStartTime)) >= 1000) {
                s->loopRequest = kRequestNextFrame;
                frames.back().loops = s->loopCount + 1;
                frames.back().lastLoop = PlTimeMs();
            }
        }
        if (!StepApplication(app, false)) break;
        if (FrameRunState* s = RunningFrame(app)) {
            if (frames.empty() || frames.back().number != s->frame->number)
                frames.push_back({.number = s->frame->number, .loops = 0, .firstLoop = uint32_t(s->frameStartTime)});
            frames.back().loops = s->loopCount;
        }
    }
    return frames;
}

TEST(FrameLoop, AWholeRunVisitsTheFramesAtTheirRate) {
    struct Case {
        const char* what;
        bool catchUp;
        int loops[3];
        int draws[3];
    };
    const Case kCases[] = {
        // Loops at 0, 20, ... 1000 ms; the stall, from 200 to 400 ms, loses the 10 loops due
        // meanwhile; the paused frame loses none.
        {.what = "without catch-up", .catchUp = false, .loops = {51, 41, 51}, .draws = {51, 41, 51}},
        // The stall is made up by three loops run back to back at 400 ms (lost time beyond
        // three loops is dropped), the first two of them not drawn.
        {.what = "with catch-up", .catchUp = true, .loops = {51, 43, 51}, .draws = {51, 41, 51}},
    };
    for (const Case& c : kCases) {
        AppSpec spec = Rate(50, c.catchUp ? kAppFlagACatchUp : 0);
        spec.frames = {NamedFrame("A"), NamedFrame("B"), NamedFrame("C")};
        // The plug-in's object in each frame is drawn with every drawn loop.
        AddProbeObject(spec, 1, 1, probe::Switch::kSized, ObjectFlags::kSprite);
        PlayerSession session;
        ProbeJournal journal(session.scratch.nativeFile("journal.txt"));
        AppRecord* app = session.loadMain(WriteApp(spec).file());
        ASSERT_NE(app, nullptr);
        ASSERT_EQ(StartApplication(app), 1);
        const uint32_t start = PlTimeMs();
        const std::vector<FrameRecord> frames = PlayScriptedRun(app);
        StopApplication(app);
        EXPECT_EQ(app->state, kAppStateQuit) << c.what;
        ASSERT_EQ(frames.size(), 3u) << c.what;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(frames[size_t(i)].number, i) << c.what;
            EXPECT_EQ(frames[size_t(i)].loops, c.loops[i]) << c.what << " frame " << i;
        }
        // The draws of each frame: the plug-in's object drawn between the frame's start and the next.
        int draws[3] = {}, frame = -1;
        for (const std::string& line : journal.calls({"StartFrame", "DisplayRunObject"}))
            if (line.rfind("StartFrame", 0) == 0)
                ++frame;
            else if (frame >= 0 && frame < 3)
                ++draws[frame];
        for (size_t i = 0; i < 2; ++i) EXPECT_EQ(draws[i], c.draws[i]) << c.what << " frame " << i;
        // The pause is 500 ms of the frame's wall time that the frame's clock does not see.
        EXPECT_EQ(frames[0].lastLoop - frames[0].firstLoop, 1000u) << c.what;
        EXPECT_EQ(frames[2].lastLoop - frames[2].firstLoop, 1500u) << c.what;
        // Each frame waits one more period after its last loop before the next one opens.
        EXPECT_EQ(frames[1].firstLoop - start, 1020u) << c.what;
    }
}

TEST(FrameLoop, TheQuitMessageEndsTheRunningFrame) {
    AppSpec spec = Rate(50);
    spec.frames = {NamedFrame("A"), NamedFrame("B")};
    PlayerSession session;
    AppRecord* app = session.loadMain(WriteApp(spec).file());
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(StartApplication(app), 1);
    int steps = 0;
    bool posted = false;
    while (StepApplication(app, false) && ++steps < 1000) {
        if (const FrameRunState* s = RunningFrame(app); s && s->loopCount == 5 && !posted) {
            posted = true;
            PlPostQuitMessage(0);
        }
    }
    StopApplication(app);
    EXPECT_EQ(app->state, kAppStateQuit);
    EXPECT_LT(steps, 10);
    EXPECT_TRUE(g_player.quitPosted);
}

} // namespace
