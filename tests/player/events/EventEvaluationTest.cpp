// Generated programs run loop by loop in virtual time and end with known results: arithmetic
// into global values and strings, fast loops, groups switched on and off, every-n, repeat,
// once and once-while-true groups, pushed events.
#include "player/events/Evaluation.h"
#include "player/events/EventServices.h"
#include "player/events/Expression.h"
#include "player/events/Prepare.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/EventTestFrame.h"

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

// A group that runs every loop when its conditions hold.
Group EveryLoop(Element first) {
    return Group().condition(std::move(first.everyLoop()));
}
Group EveryLoop() {
    return EveryLoop(Always());
}

Element Every(int milliseconds) {
    return SystemCondition(SystemConditions::kEveryN)
        .param(Short(int16_t(milliseconds), ParameterType::kShort));
}
Element Repeat(int times) {
    return SystemCondition(SystemConditions::kRepeatN).param(Expr(std::to_string(times)));
}
Element OnceWhileTrue() {
    return SystemCondition(SystemConditions::kOnceWhileTrue);
}
Element RunOnce() {
    return SystemCondition(SystemConditions::kRunOnce);
}
Element RunLoop(const char* name, const std::string& count) {
    return SystemAction(SystemActions::kRunFastLoop)
        .param(StringExpr(std::string("\"") + name + "\""))
        .param(Expr(count));
}
Element OnLoop(const char* name) {
    return SystemCondition(SystemConditions::kOnFastLoop).param(StringExpr(std::string("\"") + name + "\""));
}

int g_again;
void PushAgain(FrameRunState* state, ObjectHeader*, EventCode) {
    ++g_again;
    PushEvent(state, PushAgain, 5, 0, nullptr, 0);
}

#define START(frame, writer) ASSERT_EQ((frame).start(writer), 0) << (frame).listing()

} // namespace

TEST(EventEvaluation, ArithmeticIntoGlobals) {
    EventProgramWriter writer;
    writer.group(EveryLoop()
                     .action(SetGlobal(0, "2 + 3 * 4 - 1"))
                     .action(SetGlobal(1, "G#0 * 2 + 0.5"))
                     .action(SetGlobalString(0, "\"total \" + Str(G#0) + \"/\" + Str(Global(2))"))
                     .action(SystemAction(SystemActions::kSetGlobalValue)
                                 .param(GlobalIndexExpr("1 + 2"))
                                 .param(Expr("\"text\" + \"!\"")))
                     .action(AddToGlobal(4, "1"))
                     .action(AddToGlobal(5, "1.5")));
    EventTestFrame frame;
    START(frame, writer);
    frame.setGlobal(5, int32_t(2));
    frame.runLoop();
    EXPECT_EQ(frame.globalInt(0), 13);
    EXPECT_DOUBLE_EQ(frame.globalDouble(1), 26.5);
    EXPECT_EQ(frame.globalString(0), "total 13/26.5");
    EXPECT_EQ(frame.globalInt(2), 0); // a text stored into a value leaves it as it was
    EXPECT_EQ(frame.globalInt(4), 1);
    EXPECT_DOUBLE_EQ(frame.globalDouble(5), 3.5); // 2 + 1.5 becomes a double
    frame.runLoops(9);
    EXPECT_EQ(frame.globalInt(4), 10);
    EXPECT_EQ(frame.globalString(0), "total 13/26.5"); // the same each loop
}

TEST(EventEvaluation, ConditionsNarrowGroupsAndNegate) {
    EventProgramWriter writer;
    writer.group(EveryLoop().action(AddToGlobal(0, "1")));
    // Runs while G0 < 4, then never again.
    writer.group(EveryLoop(CompareGlobal(0, kLess, "4")).action(AddToGlobal(1, "1")));
    // Comparisons answer a bare truth value: their negation flag has no effect.
    writer.group(EveryLoop(CompareGlobal(0, kLess, "4").negated()).action(AddToGlobal(2, "1")));
    // Two conditions; the second only when the first holds.
    writer.group(EveryLoop(CompareGlobal(0, kGreaterOrEqual, "2"))
                     .condition(SystemCondition(SystemConditions::kCompareGeneralValues)
                                    .param(Expr("G#0 mod 2"))
                                    .param(Compare(kEqual, "0")))
                     .action(AddToGlobal(3, "1")));
    // Never stays false under NOT.
    writer.group(EveryLoop(SystemCondition(SystemConditions::kNever).negated()).action(AddToGlobal(4, "1")));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kNever)).action(AddToGlobal(5, "1")));
    EventTestFrame frame;
    START(frame, writer);
    frame.runLoops(10);
    EXPECT_EQ(frame.globalInt(0), 10);
    EXPECT_EQ(frame.globalInt(1), 3); // G0 was 1, 2, 3 when tested
    EXPECT_EQ(frame.globalInt(2), 3);
    EXPECT_EQ(frame.globalInt(3), 5); // G0 even and >= 2: 2, 4, 6, 8, 10
    EXPECT_EQ(frame.globalInt(4), 0);
    EXPECT_EQ(frame.globalInt(5), 0);
}

TEST(EventEvaluation, FastLoops) {
    EventProgramWriter writer;
    writer.group(Group()
                     .condition(Always().everyLoop())
                     .condition(RunOnce())
                     .action(RunLoop("zero", "0"))
                     .action(RunLoop("three", "3"))
                     .action(RunLoop("Endless", "-1"))
                     .action(RunLoop("outer", "2")));
    writer.group(Group().condition(OnLoop("zero")).action(AddToGlobal(0, "1")));
    writer.group(Group().condition(OnLoop("THREE")).action(AddToGlobal(1, "LoopIndex(\"three\") + 1")));
    // Stopped in its fifth pass (index 4): the index then tells the passes completed before it.
    writer.group(Group()
                     .condition(OnLoop("endless"))
                     .condition(SystemCondition(SystemConditions::kCompareGeneralValues)
                                    .param(Expr("LoopIndex(\"endless\")"))
                                    .param(Compare(kEqual, "4")))
                     .action(SystemAction(SystemActions::kStopFastLoop).param(StringExpr("\"ENDLESS\""))));
    writer.group(Group().condition(OnLoop("endless")).action(AddToGlobal(2, "1")));
    // Nested: the inner loop runs inside each pass of the outer one, and the outer's name is
    // current again afterwards.
    writer.group(
        Group().condition(OnLoop("outer")).action(RunLoop("inner", "3")).action(AddToGlobal(4, "1")));
    writer.group(Group().condition(OnLoop("inner")).action(AddToGlobal(3, "1")));
    writer.group(
        Group()
            .condition(
                SystemCondition(SystemConditions::kOnFastLoop).param(StringExpr("Left(\"outer-x\", 5)")))
            .action(AddToGlobal(5, "1")));
    EventTestFrame frame;
    START(frame, writer);
    frame.runLoops(3);
    EXPECT_EQ(frame.globalInt(0), 0);
    EXPECT_EQ(frame.globalInt(1), 1 + 2 + 3);
    EXPECT_EQ(frame.globalInt(2), 5);
    EXPECT_EQ(frame.globalInt(3), 6);
    EXPECT_EQ(frame.globalInt(4), 2);
    EXPECT_EQ(frame.globalInt(5), 2);
    EXPECT_EQ(frame.state()->currentFastLoop, nullptr);
}

TEST(EventEvaluation, FastLoopIndexCanBeSetAndNestingIsBounded) {
    EventProgramWriter writer;
    writer.group(Group()
                     .condition(Always().everyLoop())
                     .condition(RunOnce())
                     .action(RunLoop("skip", "10"))
                     .action(RunLoop("self", "2")));
    // Jumps from pass 1 to pass 8: passes 0, 1, 9 run.
    writer.group(Group()
                     .condition(OnLoop("skip"))
                     .condition(SystemCondition(SystemConditions::kCompareGeneralValues)
                                    .param(Expr("LoopIndex(\"skip\")"))
                                    .param(Compare(kEqual, "1")))
                     .action(SystemAction(SystemActions::kSetFastLoopIndex)
                                 .param(StringExpr("\"skip\""))
                                 .param(Expr("8"))));
    writer.group(Group().condition(OnLoop("skip")).action(AddToGlobal(0, "1")));
    // A loop that starts itself again in every pass ends at the nesting bound, not the stack's end.
    writer.group(Group().condition(OnLoop("self")).action(AddToGlobal(1, "1")).action(RunLoop("self", "2")));
    EventTestFrame frame;
    START(frame, writer);
    frame.runLoop();
    EXPECT_EQ(frame.globalInt(0), 3);
    EXPECT_GT(frame.globalInt(1), 0);
    EXPECT_LT(frame.globalInt(1), 1 << 20);
}

TEST(EventEvaluation, GroupsSwitchedOnAndOff) {
    // A { B { } } with actions counting in each, and a switchboard driven by G9.
    EventProgramWriter writer;
    writer.group(Group().label("A").condition(GroupStart()));
    writer.group(EveryLoop().action(AddToGlobal(0, "1")));
    writer.group(Group().label("B").condition(GroupStart(0x01))); // B starts inactive
    writer.group(EveryLoop().action(AddToGlobal(1, "1")));
    writer.group(EveryLoop(RunOnce()).action(AddToGlobal(2, "1")));
    writer.group(Group().condition(GroupEnd()));
    writer.group(Group().condition(GroupEnd()));
    auto when = [](int value, Element action) {
        return EveryLoop(CompareGlobal(9, kEqual, std::to_string(value))).action(std::move(action));
    };
    writer.group(when(1, SystemAction(SystemActions::kDeactivateGroup).param(GroupRef("A"))));
    writer.group(when(2, SystemAction(SystemActions::kActivateGroup).param(GroupRef("B"))));
    writer.group(when(3, SystemAction(SystemActions::kActivateGroup).param(GroupRef("A"))));
    writer.group(when(4, SystemAction(SystemActions::kDeactivateGroup).param(GroupRef("B"))));
    writer.group(when(5, SystemAction(SystemActions::kDeactivateGroup).param(GroupRef("B"))));
    writer.group(EveryLoop(SystemCondition(SystemConditions::kGroupIsActive).param(GroupRef("B")))
                     .action(AddToGlobal(3, "1")));
    EventTestFrame frame;
    START(frame, writer);
    auto loop = [&](int command) {
        frame.setGlobal(9, int32_t(command));
        frame.runLoop();
    };
    loop(0);
    EXPECT_EQ(frame.globalInt(0), 1);
    EXPECT_EQ(frame.globalInt(1), 0); // B inactive from the start
    loop(1);                          // A off
    loop(0);
    EXPECT_EQ(frame.globalInt(0), 2); // ran in the loop that switched it off, then not
    loop(2);                          // B on inside an inactive A: only B's word changes
    loop(0);
    EXPECT_EQ(frame.globalInt(1), 0);
    EXPECT_EQ(frame.globalInt(3), 0);
    loop(3); // A on: B, already switched on, comes with it (from the next loop: the switch comes last)
    EXPECT_EQ(frame.globalInt(3), 1);
    loop(0);
    EXPECT_EQ(frame.globalInt(0), 3);
    EXPECT_EQ(frame.globalInt(1), 1);
    EXPECT_EQ(frame.globalInt(2), 1); // the run-once group ran once
    EXPECT_EQ(frame.globalInt(3), 2);
    loop(4); // B off, twice: the same as once
    loop(5);
    loop(0);
    EXPECT_EQ(frame.globalInt(1), 2);
    EXPECT_EQ(frame.globalInt(2), 1);
    loop(2); // B on again: its run-once group may run once more
    loop(0);
    loop(0);
    EXPECT_EQ(frame.globalInt(1), 4);
    EXPECT_EQ(frame.globalInt(2), 2);
}

TEST(EventEvaluation, EveryRepeatAndOnceGroupsInVirtualTime) {
    EventProgramWriter writer;
    writer.group(EveryLoop().condition(Every(500)).action(AddToGlobal(0, "1")));
    writer.group(EveryLoop().condition(Repeat(2)).action(AddToGlobal(1, "1")));
    writer.group(
        EveryLoop(CompareGlobal(9, kEqual, "1")).condition(OnceWhileTrue()).action(AddToGlobal(2, "1")));
    writer.group(EveryLoop().condition(RunOnce()).action(AddToGlobal(3, "1")));
    writer.group(
        EveryLoop().condition(SystemCondition(SystemConditions::kRunOnce6)).action(AddToGlobal(4, "1")));
    EventTestFrame frame;
    START(frame, writer);
    // Loops of 20 ms: the every group runs in the first loop (t = 20 ms), then at t >= 520 ms.
    for (int loop = 1; loop <= 30; ++loop) {
        bool holds = loop == 10 || loop == 11 || loop == 12 || loop == 14;
        frame.setGlobal(9, int32_t(holds ? 1 : 0));
        frame.runLoop(20);
        if (loop == 25) {
            EXPECT_EQ(frame.globalInt(0), 1) << "before half a second";
        }
    }
    EXPECT_EQ(frame.globalInt(0), 2);
    EXPECT_EQ(frame.globalInt(1), 2);
    EXPECT_EQ(frame.globalInt(2), 2); // loops 10 and 14
    EXPECT_EQ(frame.globalInt(3), 1);
    EXPECT_EQ(frame.globalInt(4), 1);

    // Preparing again re-arms repeat and run-once (-23) groups; -6 keeps its fired bit.
    ASSERT_EQ(frame.prepare(), 0);
    frame.runLoops(3);
    EXPECT_EQ(frame.globalInt(1), 4);
    EXPECT_EQ(frame.globalInt(3), 2);
    EXPECT_EQ(frame.globalInt(4), 1);
}

TEST(EventEvaluation, EveryGroupKeepsItsPeriodPastSixteenBits) {
    EventProgramWriter writer;
    writer.group(EveryLoop().condition(Every(1000)).action(AddToGlobal(0, "1")));
    EventTestFrame frame;
    START(frame, writer);
    // About 700 s into the frame, beyond the 16-bit hundredths: once per second still.
    frame.state()->frameMilliseconds = 700000;
    frame.runLoops(100, 100); // 10 seconds
    EXPECT_EQ(frame.globalInt(0), 10);
}

TEST(EventEvaluation, PushedEventsRunAtTheLoopEnd) {
    EventTestFrame frame;
    EventProgramWriter writer;
    writer.group(EveryLoop().action(AddToGlobal(0, "1")));
    START(frame, writer);
    FrameRunState* f = frame.state();
    static int runs, nested, values;
    runs = nested = values = 0;
    auto routine = [](FrameRunState* state, ObjectHeader*, EventCode code) {
        ++runs;
        values += int(state->eventValue1);
        // A push from inside a pushed event runs in the same flush.
        if (code == 7)
            PushEvent(
                state, [](FrameRunState*, ObjectHeader*, EventCode) { ++nested; }, 8, 0, nullptr, 0);
    };
    frame.beginLoop();
    for (int i = 0; i < 40; ++i) PushEvent(f, routine, i == 0 ? 7 : 9, 1, nullptr, 0);
    RunLoopEvents(f);
    frame.endLoop();
    EXPECT_EQ(runs, kPushedEventCapacity); // the 33rd push and later were lost
    EXPECT_EQ(values, kPushedEventCapacity);
    EXPECT_EQ(nested, 1); // the first entry was free again when its routine pushed
    EXPECT_EQ(f->pushedEvents, nullptr);

    runs = nested = 0;
    frame.beginLoop();
    PushEvent(f, routine, 7, 0, nullptr, 0);
    RunLoopEvents(f);
    frame.endLoop();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(nested, 1);

    // A routine that always pushes again stops at the flush bound.
    g_again = 0;
    frame.beginLoop();
    PushEvent(f, PushAgain, 5, 0, nullptr, 0);
    RunLoopEvents(f);
    frame.endLoop();
    EXPECT_EQ(g_again, kMaxFlushPasses);
}

TEST(EventEvaluation, RandomChanceAndSeed) {
    EventProgramWriter writer;
    writer.group(EveryLoop().condition(RunOnce()).action(
        SystemAction(SystemActions::kSetRandomSeed).param(Expr("1234"))));
    auto chance = [](const char* a, const char* b) {
        return SystemCondition(SystemConditions::kRandomChance).param(Expr(a)).param(Expr(b));
    };
    writer.group(EveryLoop(chance("3", "3")).action(AddToGlobal(0, "1")));
    writer.group(EveryLoop(chance("0", "3")).action(AddToGlobal(1, "1")));
    writer.group(EveryLoop(chance("1", "0")).action(AddToGlobal(2, "1")));
    writer.group(EveryLoop(chance("4", "3")).action(AddToGlobal(3, "1")));
    writer.group(EveryLoop(chance("1", "2")).action(AddToGlobal(4, "1")));
    writer.group(EveryLoop(chance("1", "100000")).action(AddToGlobal(5, "1")));
    EventTestFrame frame;
    START(frame, writer);
    frame.runLoops(1000);
    EXPECT_EQ(frame.globalInt(0), 1000);
    EXPECT_EQ(frame.globalInt(1), 0);
    EXPECT_EQ(frame.globalInt(2), 0);
    EXPECT_EQ(frame.globalInt(3), 0);
    EXPECT_NEAR(frame.globalInt(4), 500, 100);
    EXPECT_LT(frame.globalInt(5), 20); // one in 100000 is rare, not certain
}
