// Event programs that would never end a loop, played by the real player program under its stop
// time: fast loops without end, events that raise themselves through the physics object's
// enumerations, a text doubled in every loop, frames and applications begun again in every loop.
// The probe journals what each loop did; the player must end at its stop time, and each loop
// must be cut at the same amount of work.
#include "fuzz/PluginApp.h"
#include "player/events/Evaluation.h"
#include "player/runtime/EventCodes.h"
#include "player/events/Expression.h"
#include "tests/player/events/EnumerationWork.h"
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"
#include "tests/support/probe/ProbeApps.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

const std::string kPlayer = std::string(ZR_BIN_DIR) + "/player";
// Only a guard against a hang: a bounded run ends long before it, even on a loaded machine.
constexpr int kDeadlineSeconds = 240;
constexpr int16_t kPhysicsKind = 32, kProbeKind = 33;
constexpr uint16_t kPhysics = 1, kProbe = 2;
const char* const kForever = "2147483647";

Element ProbeJournal2(const std::string& a, const std::string& b = "0") {
    return Action(kProbeKind, ExtensionActionNumber(probe::Action::kJournalValues), kProbe)
        .param(Expr(a))
        .param(Expr(b));
}
Element RunLoop(const std::string& name, const std::string& count) {
    return SystemAction(SystemActions::kRunFastLoop).param(StringExpr("\"" + name + "\"")).param(Expr(count));
}
Group OnLoop(const std::string& name) {
    return Group().condition(SystemCondition(SystemConditions::kOnFastLoop).param(StringExpr("\"" + name + "\"")));
}
Group EveryLoop() {
    return Group().condition(std::move(Always().everyLoop()));
}
Element Physics(int code) {
    return Action(kPhysicsKind, ExtensionActionNumber(code), kPhysics);
}
Element PhysicsEvent(int code) {
    return Condition(kPhysicsKind, ExtensionConditionNumber(code), kPhysics);
}

// The physics object and the probe, one item each, in every frame given.
AppSpec LoopApp(std::vector<EventProgramWriter> frames) {
    AppSpec spec;
    spec.extensionLists = {ExtensionListBody({{0, "kinetra"}, {1, "probe"}}, 2)};
    spec.definitions = {
        zrfuzz::PluginAppDefinition(kPhysics, kPhysicsKind, zrfuzz::PhysicsEditData()),
        zrfuzz::PluginAppDefinition(kProbe, kProbeKind, Bytes().u32(24).u32(0).u32(2).u32(0).u32(0).u32(0))};
    spec.frames.clear();
    for (size_t i = 0; i < frames.size(); ++i) {
        FrameSpec frame = NamedFrame("Frame " + std::to_string(i + 1));
        frame.items = {{1, kPhysics, 0, 0, 0, 0}, {2, kProbe, 5, 5, 0, 0}};
        frame.events.raw(frames[i].bytes());
        spec.frames.push_back(frame);
    }
    return spec;
}

struct Played {
    ProgramRun run;
    std::vector<std::pair<long, long>> values; // what each journalling action was handed
    double seconds = 0;
};

// Plays the application headless until its stop time.
Played Play(const AppSpec& spec, int stopMs) {
    ScratchFolder scratch;
    ProbeJournal journal(scratch.nativeFile("journal.txt"));
    const std::string app = scratch.nativeFile("loops.pkd");
    SaveBytes(app, WriteApp(spec).file());
    Played played;
    const auto start = std::chrono::steady_clock::now();
    played.run = RunProgram(kPlayer, {"/F", app}, scratch.native(), {"ZR_STOP_AFTER_MS=" + std::to_string(stopMs)},
                            kDeadlineSeconds);
    played.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const std::string& line : journal.calls({"Action"})) {
        long a = 0, b = 0;
        if (std::sscanf(line.c_str(), "Action 0 object=%*d a=%ld b=%ld", &a, &b) == 2) played.values.push_back({a, b});
    }
    std::printf("    (played in %.1f s of wall time)\n", played.seconds);
    return played;
}

void ExpectEndedAtItsStopTime(const Played& played) {
    EXPECT_FALSE(played.run.timedOut) << "the player did not end";
    EXPECT_EQ(played.run.exitCode, 0) << played.run.errors;
    EXPECT_EQ(played.run.errors, "");
}

// Every loop's count, as the journal gives it, from loop `from` on (earlier ones do more of
// their own): the same in every loop, within [low, high].
void ExpectCutTheSameInEveryLoop(const Played& played, long low, long high, size_t from = 0) {
    ASSERT_GE(played.values.size(), from + 3) << "loops journalled";
    for (size_t loop = from; loop < played.values.size(); ++loop) {
        const long count = played.values[loop].first;
        EXPECT_EQ(count, played.values[from].first) << "each loop is cut at the same point";
        EXPECT_GE(count, low);
        EXPECT_LE(count, high);
    }
}

// Fast loops that would run for ever: the 32-bit maximum of passes, a loop restarted from its
// own pass, two loops that start each other. Each pass adds one to global 0, journalled and
// cleared in every loop.
TEST(HostileLoops, FastLoopsWithoutEndAreCutAtTheLoopsWork) {
    // A pass costs a unit of its own, its event's list, that list's one pair and its action; the
    // loop step's own lists take a few units more.
    const long passes = long(kLoopWorkBudget) / 4;
    // A loop started again from each pass nests one event deeper each time, until the depth
    // bound drops the events; the passes of the deepest loop then raise nothing until the budget
    // ends them.
    const long nested = kMaxEventDepth - 1;
    struct Case {
        const char* what;
        std::vector<Group> passes;
        long low, high;
    };
    std::vector<Case> cases;
    cases.push_back({"the 32-bit maximum of passes", {}, passes - 3, passes});
    cases.back().passes.push_back(OnLoop("a").action(AddToGlobal(0, "1")));
    cases.push_back({"restarted from its own pass", {}, nested, nested});
    cases.back().passes.push_back(OnLoop("a").action(AddToGlobal(0, "1")).action(RunLoop("a", kForever)));
    cases.push_back({"two loops that start each other", {}, nested, nested});
    cases.back().passes.push_back(OnLoop("a").action(AddToGlobal(0, "1")).action(RunLoop("b", kForever)));
    cases.back().passes.push_back(OnLoop("b").action(AddToGlobal(0, "1")).action(RunLoop("a", kForever)));
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventProgramWriter events;
        events.group(EveryLoop().action(SetGlobal(0, "0")).action(RunLoop("a", kForever)));
        for (Group& g : c.passes) events.group(std::move(g));
        events.group(EveryLoop().action(ProbeJournal2("Global(1)")));
        const Played played = Play(LoopApp({events}), 300);
        ExpectEndedAtItsStopTime(played);
        ExpectCutTheSameInEveryLoop(played, c.low, c.high);
    }
}

// A text doubled in every loop, and one doubled in every pass of an endless fast loop: it
// stops growing at the longest text, or where the loop's work ends, and the loop goes on.
TEST(HostileLoops, ATextDoubledWithoutEndStopsAtTheLongestText) {
    const std::string doubled = "GlobalString(1) + GlobalString(1)";
    {
        EventProgramWriter events;
        events.group(Group()
                         .condition(CompareGlobal(9, kEqual, "0").everyLoop())
                         .action(SetGlobal(9, "1"))
                         .action(SetGlobalString(0, "\"ab\"")));
        events.group(EveryLoop().action(SetGlobalString(0, doubled)));
        events.group(EveryLoop().action(ProbeJournal2("Len(GlobalString(1))")));
        const Played played = Play(LoopApp({events}), 600);
        ExpectEndedAtItsStopTime(played);
        ASSERT_GE(played.values.size(), 25u);
        long length = 2;
        for (size_t loop = 0; loop < played.values.size(); ++loop) {
            length = std::min<long>(length * 2, long(kMaxTempString));
            EXPECT_EQ(played.values[loop].first, length) << "loop " << loop + 1;
        }
    }
    {
        EventProgramWriter events;
        events.group(EveryLoop().action(SetGlobalString(0, "\"ab\"")).action(SetGlobal(0, "0")).action(RunLoop("a", kForever)));
        events.group(OnLoop("a").action(SetGlobalString(0, doubled)).action(AddToGlobal(0, "1")));
        events.group(EveryLoop().action(ProbeJournal2("Global(1)", "Len(GlobalString(1))")));
        const Played played = Play(LoopApp({events}), 300);
        ExpectEndedAtItsStopTime(played);
        ASSERT_GE(played.values.size(), 3u);
        for (const auto& [passes, length] : played.values) {
            EXPECT_EQ(passes, played.values.front().first) << "each loop is cut at the same point";
            // Each pass doubled the text, up to the longest text; the bytes made are work, so the
            // loop ends within its budget of them.
            ASSERT_LT(passes, 40);
            EXPECT_EQ(length, std::min(2L << passes, long(kMaxTempString)));
            EXPECT_LE(length / long(kTextBytesPerWorkUnit), long(kLoopWorkBudget));
            // Each pass past the longest text makes two texts of its length.
            EXPECT_LE(passes, 22 + long(kLoopWorkBudget / (2 * (kMaxTempString / kTextBytesPerWorkUnit))));
        }
    }
}

// The physics object's enumerations, each started again from the event it raises for each body
// or joint: by depth alone each loop would run bodies^15 events.
TEST(HostileLoops, AnEnumerationStartedFromItsOwnEventIsCutAtTheLoopsWork) {
    constexpr int kCreateBody = 11, kAddBox = 29, kMouseJointToBody = 143;
    constexpr int kEnumerateBodies = 349, kEnumerateJoints = 351, kOnBody = 57, kOnJoint = 59;
    struct Case {
        const char* what;
        int enumerate, onEach;
    };
    for (const Case& c : {Case{"bodies", kEnumerateBodies, kOnBody}, Case{"joints", kEnumerateJoints, kOnJoint}}) {
        SCOPED_TRACE(c.what);
        EventProgramWriter events;
        Group make = Group().condition(CompareGlobal(9, kEqual, "0").everyLoop()).action(SetGlobal(9, "1"));
        for (int i = 0; i < 8; ++i) {
            make.action(Physics(kCreateBody).param(Expr(std::to_string(40 + 30 * i))).param(Expr("100")).param(Expr("0")));
            // A box of density 1 on the body just made, and a mouse joint that holds it.
            Element box = Physics(kAddBox);
            for (const char* v : {"-1", "20", "20", "0", "0", "0", "1", "0.5", "0"}) box.param(Expr(v));
            make.action(std::move(box));
            make.action(Physics(kMouseJointToBody)
                            .param(Expr("-1"))
                            .param(Expr(std::to_string(40 + 30 * i)))
                            .param(Expr("100"))
                            .param(Expr("1000")));
        }
        events.group(std::move(make));
        events.group(EveryLoop().action(SetGlobal(0, "0")).action(Physics(c.enumerate)));
        events.group(Group().condition(PhysicsEvent(c.onEach)).action(AddToGlobal(0, "1")).action(Physics(c.enumerate)));
        events.group(EveryLoop().action(ProbeJournal2("Global(1)")));
        const Played played = Play(LoopApp({events}), 100);
        ExpectEndedAtItsStopTime(played);
        // An event costs its evaluation, its one pair and its two actions, and the deepest ones the
        // lists the depth bound drops; the loop step's own lists take a few units, and the events
        // under way when the budget is spent finish.
        const long raised = long(EnumerationEventsWithinTheLoopsWork(8, 1));
        // The first loop makes the bodies and joints.
        ExpectCutTheSameInEveryLoop(played, raised - 8, raised + 2 * kMaxEventDepth, 1);
        EXPECT_LT(played.values[0].first, played.values[1].first);
    }
}

// A frame restarted, a frame sent back to the one before it, and the application restarted, in
// every loop: each frame's start is journalled (global 8 counts them across the application's
// life, b = 1). Frames that begin back to back are paced by the clock past ten a second, so the
// stop time is seen and ends the player.
TEST(HostileLoops, FramesBegunInEveryLoopLeaveThePlayerToItsStopTime) {
    constexpr int kStopMs = 2000, kFrameRate = 50;
    auto frame = [](Element change) {
        EventProgramWriter events;
        events.group(Group()
                         .condition(Condition(ObjectKind::kStoryboard, StoryboardConditions::kStartOfFrame))
                         .action(ProbeJournal2("0", "1")));
        events.group(EveryLoop().action(std::move(change)));
        return events;
    };
    auto story = [](int16_t action) { return Action(ObjectKind::kStoryboard, action); };
    struct Case {
        const char* what;
        std::vector<EventProgramWriter> frames;
    };
    std::vector<Case> cases;
    cases.push_back({"the frame restarted", {frame(story(StoryboardActions::kRestartFrame))}});
    cases.push_back({"the application restarted", {frame(story(StoryboardActions::kRestartApplication))}});
    cases.push_back({"back to the frame before",
                     {frame(story(StoryboardActions::kNextFrame)), frame(story(StoryboardActions::kPreviousFrame))}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Played played = Play(LoopApp(c.frames), kStopMs);
        ExpectEndedAtItsStopTime(played);
        // Ten quick starts a second, then one a frame period.
        EXPECT_GE(played.values.size(), 10u);
        EXPECT_LE(played.values.size(), size_t((kStopMs / 1000 + 1) * (10 + kFrameRate)));
    }
}

} // namespace
