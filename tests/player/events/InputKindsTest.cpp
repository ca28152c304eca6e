// The input kinds played by the player program with a script of input in virtual time: keys and
// player controls, the pointer, buttons and the wheel, joysticks plugged in and out, the frame
// timer, objects created, counted and picked, and the players' scores, lives, controls and names.
// The loops run every 20 ms from 0; each script entry lies between two loops.
#include "platform/Keys.h"
#include "tests/support/InputApp.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

const std::string kPlayer = std::string(ZR_BIN_DIR) + "/player";
constexpr uint16_t kTarget = 2;

// A group of the per-loop list. Conditions the player also raises are put second, so that only
// their loop form is evaluated.
Group EveryLoop(Element first) {
    return Group().condition(std::move(first.everyLoop()));
}
Group InEveryLoop(Element condition) {
    return EveryLoop(Always()).condition(std::move(condition));
}
Group FirstLoop() {
    return EveryLoop(SystemCondition(SystemConditions::kRunOnce));
}
Parameter Bits(uint16_t bits) {
    return Short(int16_t(bits), ParameterType::kShort);
}

std::string Describe(const std::vector<Journalled>& got) {
    std::string text;
    for (const Journalled& j : got) text += "(" + std::to_string(j.a) + ", " + std::to_string(j.b) + ") ";
    return text;
}

} // namespace

// Keys the script holds reach the key conditions and player 1's keyboard controls; a player
// without controls, one the program names beyond the fourth, and keys pressed while the
// application is in the background never count.
TEST(InputKinds, ScriptedKeysDriveTheKeyConditionsAndTheKeyboardControls) {
    ScratchFolder scratch;
    InputApp app;
    app.spec.header.controlTypes = {5, 0, 5, 5};
    const std::array<uint16_t, 8> arrows{kPlKeyUp, kPlKeyDown, kPlKeyLeft, kPlKeyRight, kPlKeySpace, 0, 0, 0};
    app.spec.header.controlKeys = {arrows, arrows, arrows, arrows};
    app.events.players(2);
    auto& w = app.events;
    w.group(EveryLoop(KeyPressed('A')).action(AddToGlobal(0, "1")));
    w.group(EveryLoop(KeyHeld('A')).action(AddToGlobal(1, "1")));
    w.group(
        Group().condition(KeyboardCondition(KeyboardConditions::kAnyKeyPressed)).action(AddToGlobal(2, "1")));
    w.group(EveryLoop(PlayerCondition(0, -6).param(Bits(0x08))).action(AddToGlobal(3, "1")));
    w.group(Group().condition(PlayerCondition(0, -4).param(Bits(0x10))).action(AddToGlobal(4, "1")));
    w.group(EveryLoop(PlayerCondition(1, -6).param(Bits(0x08))).action(AddToGlobal(5, "1")));
    w.group(InEveryLoop(PlayerCondition(0, -4).param(Bits(0x10))).action(AddToGlobal(6, "1")));
    w.group(EveryLoop(PlayerCondition(7, -6).param(Bits(0))).action(AddToGlobal(7, "1")));
    w.group(EveryLoop(KeyHeld(kPlKeyRight)).action(AddToGlobal(8, "1")));
    app.journalAtEnd("G#0", "G#1");
    app.journalAtEnd("G#2", "G#3");
    app.journalAtEnd("G#4", "G#5");
    app.journalAtEnd("G#6", "G#7");
    app.journalAtEnd("G#8", "0");
    std::string errors;
    const auto got = app.play(kPlayer, scratch,
                              "# keys\n"
                              "110 key A hold 100\n"
                              "310 key a hold 60\n"
                              "510 key right hold 200\n"
                              "800 key nothing down\n"
                              "810 key space hold 40\n"
                              "910 focus lost\n"
                              "930 key right down\n"
                              "1010 key right up\n",
                              1200, &errors);
    EXPECT_EQ(errors, std::string("") + scratch.nativeFile("input.txt") +
                          ": entry 5, \"800 key nothing down\", is not an input entry; skipped\n");
    const std::vector<Journalled> expected{
        {2, 5 + 3}, // A pressed twice, held 5 and 3 loops
        {4, 10},    // four keys went down; right held 10 loops
        {1, 0},     // button 1 pressed once; player 2 has no controls
        {1, 0},     // the loop form sees the press once; player 8 is none
        {10, 0},
    };
    EXPECT_EQ(got, expected) << Describe(got);
}

// The pointer over the active object at (100, 60) and in a zone, clicks in the zone, on the
// object (the loop form) and double, the wheel both ways, and a hidden cursor.
TEST(InputKinds, ThePointerButtonsAndWheelOfTheScriptReachTheMouseConditions) {
    ScratchFolder scratch;
    InputApp app;
    auto& w = app.events;
    w.group(FirstLoop().action(KeyboardAction(KeyboardActions::kHideCursor)));
    w.group(EveryLoop(PointerOver(kTarget)).action(AddToGlobal(0, "1")));
    w.group(EveryLoop(PointerOver(kTarget).negated()).action(AddToGlobal(1, "1")));
    w.group(EveryLoop(PointerInZone(0, 0, 50, 50)).action(AddToGlobal(2, "1")));
    w.group(Group().condition(ButtonClickedInZone(0, 0, 0, 50, 50)).action(AddToGlobal(3, "1")));
    w.group(Group().condition(ButtonClicked(0x100)).action(AddToGlobal(4, "1")));
    w.group(InEveryLoop(ButtonClickedOn(2, kTarget)).action(AddToGlobal(5, "1")));
    w.group(Group()
                .condition(KeyboardCondition(KeyboardConditions::kWheelUp))
                .action(AddToGlobal(6, "1"))
                .action(SetGlobal(7, "$-6.2[65535]")));
    w.group(InEveryLoop(KeyboardCondition(KeyboardConditions::kWheelDown)).action(AddToGlobal(8, "1")));
    w.group(EveryLoop(KeyboardCondition(-10).negated()).action(AddToGlobal(9, "1")));
    w.group(Group().condition(ButtonClicked(0)).action(SetGlobal(10, "$-6.0[65535] * 1000 + $-6.1[65535]")));
    app.journalAtEnd("G#0", "G#1");
    app.journalAtEnd("G#2", "G#3");
    app.journalAtEnd("G#4", "G#5");
    app.journalAtEnd("G#6", "G#7");
    app.journalAtEnd("G#8", "G#9");
    app.journalAtEnd("G#10", "0");
    std::string errors;
    const auto got = app.play(kPlayer, scratch,
                              "105 pointer 110 70\n"
                              "205 pointer 20 20\n"
                              "305 button left click\n"
                              "405 pointer 105 65\n"
                              "505 button right click\n"
                              "605 button left double\n"
                              "705 wheel 2\n"
                              "805 wheel -1\n",
                              1000, &errors);
    EXPECT_EQ(errors, "");
    const std::vector<Journalled> expected{
        {5 + 29, 50 - 34}, // over the object in loops 120 to 200 and 420 to 980, of 50
        {10, 1},           // in the zone in loops 220 to 400; one click there
        {1, 1},            // the double click; the right click on the object
        {1, 240},          // wheel up once, by two notches
        {1, 50},           // wheel down seen in one loop; the cursor hidden from the first
        {105065, 0},       // the last left click, at the pointer
    };
    EXPECT_EQ(got, expected) << Describe(got);
}

// A press looks for the objects under the pointer once its button events have run: an object
// the button event makes there is clicked on by the same press.
TEST(InputKinds, APressFindsTheObjectsItsButtonEventMade) {
    ScratchFolder scratch;
    InputApp app;
    auto& w = app.events;
    w.group(Group()
                .condition(ButtonClicked(0))
                .action(CreateObject(kTarget, 240, 140))
                .action(AddToGlobal(1, "1")));
    w.group(Group().condition(ButtonClickedOn(0, kTarget)).action(AddToGlobal(0, "1")));
    app.journalAtEnd("G#0", "G#1");
    std::string errors;
    const auto got = app.play(kPlayer, scratch, "105 pointer 250 150\n205 button left click\n", 400, &errors);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(got, (std::vector<Journalled>{{1, 1}})) << Describe(got);
}

// The frame timer: a time reached fires once, and again after the timer is set back; every
// 100 ms; comparisons; the user idle since the last key; the timer's parts.
TEST(InputKinds, TheTimerKindFollowsTheFrameTime) {
    ScratchFolder scratch;
    InputApp app;
    auto& w = app.events;
    w.group(Group()
                .condition(TimerCondition(TimerConditions::kTimerReached, 500))
                .action(AddToGlobal(0, "1"))
                .action(AddToGlobal(1, "$-4.0[65535]")));
    w.group(EveryLoop(TimerCondition(TimerConditions::kTimerAbove, 800))
                .condition(CompareGlobal(2, kEqual, "0"))
                .action(SetGlobal(2, "1"))
                .action(SetTimer("100")));
    w.group(EveryLoop(EveryTime(100)).action(AddToGlobal(3, "1")));
    w.group(EveryLoop(TimerCondition(TimerConditions::kUserIdle, 300)).action(AddToGlobal(4, "1")));
    // The player evaluates the timer comparisons in every loop itself.
    w.group(Group()
                .condition(TimerConditionExpr(TimerConditions::kTimerAtOrBelow, "200"))
                .action(AddToGlobal(5, "1")));
    w.group(EveryLoop(Always())
                .action(SetGlobal(6, "$-4.2[65535] * 1000 + $-4.1[65535]"))
                .action(SetGlobal(7, "$-4.3[65535] * 100 + $-4.4[65535]")));
    app.journalAtEnd("G#0", "G#1");
    app.journalAtEnd("G#3", "G#4");
    app.journalAtEnd("G#5", "G#6");
    app.journalAtEnd("G#7", "0");
    std::string errors;
    const auto got = app.play(kPlayer, scratch, "610 key space hold 20\n", 1500, &errors);
    EXPECT_EQ(errors, "");
    const std::vector<Journalled> expected{
        {2, 500 + 500}, // at 500, and at 500 again 400 ms after the timer went back to 100 at 820
        {14, 15 + 29},  // every 100 ms of the 1480 played; idle above 300 ms before the key at 610 and
                        // from 920 on
        {11 + 5, 76},   // the timer at or below 200 in loops 0 to 200, and again from 840 to 920;
                        // at the end (1480, the timer 760) 0 seconds and 76 hundredths
        {0, 0},
    };
    EXPECT_EQ(got, expected) << Describe(got);
}

// Objects created by the events at (10, 10), (30, 30) and (200, 200) beside the one at
// (100, 60) and the probe: counted in all, in zones and crossed by a line, and picked.
TEST(InputKinds, ObjectsAreCreatedCountedAndPicked) {
    ScratchFolder scratch;
    InputApp app;
    auto& w = app.events;
    const auto compare = [](int16_t code, CompareCode how, const char* value) {
        return CreateCondition(code).param(Compare(how, value));
    };
    const auto zone = [](int16_t code, int16_t l, int16_t t, int16_t r, int16_t b) {
        return CreateCondition(code).param(ZoneParam(l, t, r, b));
    };
    w.group(FirstLoop()
                .action(CreateObject(kTarget, 10, 10))
                .action(CreateObject(kTarget, 30, 30))
                .action(CreateObject(kTarget, 200, 200))
                .action(SetGlobal(0, "$-5.0[65535]")));
    // Each group below runs in every loop from the second; G1 to G8 count the loops they pass.
    const auto later = [] { return EveryLoop(CompareGlobal(0, kEqual, "5")); };
    w.group(later().condition(compare(-15, kEqual, "5")).action(AddToGlobal(1, "1")));
    w.group(
        later().condition(zone(-2, 0, 0, 50, 50).param(Compare(kEqual, "2"))).action(AddToGlobal(2, "1")));
    w.group(later().condition(zone(-1, 300, 0, 320, 20)).action(AddToGlobal(3, "1")));
    w.group(later().condition(zone(-1, 0, 0, 50, 50)).action(AddToGlobal(3, "100")));
    w.group(later()
                .condition(CreateCondition(-5))
                .condition(compare(-3, kEqual, "1"))
                .action(AddToGlobal(4, "1")));
    w.group(later()
                .condition(zone(-16, 0, 0, 50, 50))
                .condition(compare(-3, kEqual, "1"))
                .action(AddToGlobal(5, "1")));
    w.group(later()
                .condition(zone(-6, 0, 0, 50, 50))
                .condition(compare(-3, kEqual, "2"))
                .action(AddToGlobal(6, "1")));
    w.group(
        later()
            .condition(
                CreateCondition(-23).param(Expr("0")).param(Expr("0")).param(Expr("320")).param(Expr("240")))
            .condition(compare(-3, kEqual, "3"))
            .action(AddToGlobal(7, "1")));
    w.group(later()
                .condition(zone(-13, 300, 200, 320, 240))
                .condition(zone(-14, 300, 200, 320, 240).param(Compare(kEqual, "0")))
                .action(AddToGlobal(8, "1")));
    app.journalAtEnd("G#0", "G#1");
    app.journalAtEnd("G#2", "G#3");
    app.journalAtEnd("G#4", "G#5");
    app.journalAtEnd("G#6", "G#7");
    app.journalAtEnd("G#8", "$-5.0[65535]");
    std::string errors;
    const auto got = app.play(kPlayer, scratch, "", 200, &errors);
    EXPECT_EQ(errors, "");
    const std::vector<Journalled> expected{{5, 10}, {10, 10}, {10, 10}, {10, 10}, {10, 5}};
    EXPECT_EQ(got, expected) << Describe(got);
}

// Scores and lives per player (the header gives 3 lives), with the no-lives event once; control
// types, keys and names, where values outside their ranges change nothing; a joystick of the
// script moves player 1 once it is chosen.
TEST(InputKinds, PlayersKeepTheirScoresLivesControlsAndNames) {
    ScratchFolder scratch;
    InputApp app;
    app.events.players(1);
    auto& w = app.events;
    const auto act = [](uint16_t player, int16_t code, const char* value) {
        return PlayerAction(player, code).param(Expr(value));
    };
    w.group(FirstLoop()
                .action(act(0, 0, "100"))
                .action(act(1, 4, "7"))
                .action(act(1, 6, "10")) // 7 - 10 stops at 0
                .action(act(2, 4, "2147483647"))
                .action(act(2, 4, "1")) // wraps
                .action(act(0, 7, "5")) // 3 - 5: no lives left
                .action(act(0, 1, "0")) // already none: no second event
                .action(act(1, 5, "2"))
                .action(act(3, 1, "-4"))
                .action(act(0, 8, "0"))  // the keyboard: reads as 0
                .action(act(2, 8, "3"))  // joystick 3 is not there: the keyboard
                .action(act(3, 8, "-1")) // ignored
                .action(act(3, 8, "7"))  // ignored
                .action(PlayerAction(0, 9).param(Expr("1")).param(Short('K', ParameterType::kShort14)))
                .action(PlayerAction(0, 9).param(Expr("-1")).param(Short('Q', ParameterType::kShort14)))
                .action(PlayerAction(0, 9).param(Expr("8")).param(Short('Q', ParameterType::kShort14)))
                .action(PlayerAction(3, 10).param(StringExpr("\"Ann\"")))
                .action(PlayerAction(1, 10).param(StringExpr("\"" + std::string(150, 'x') + "\""))));
    w.group(Group().condition(PlayerCondition(0, -5)).action(AddToGlobal(0, "1")));
    w.group(EveryLoop(PlayerCondition(0, -2).param(Compare(kEqual, "100"))).action(AddToGlobal(1, "1")));
    w.group(EveryLoop(PlayerCondition(9, -2).param(Compare(kEqual, "0"))).action(AddToGlobal(1, "1000")));
    // Joystick 1 for player 1 from the loop at 300 ms on.
    w.group(EveryLoop(TimerCondition(TimerConditions::kTimerAbove, 290))
                .condition(CompareGlobal(2, kEqual, "0"))
                .action(SetGlobal(2, "1"))
                .action(act(0, 8, "1")));
    w.group(EveryLoop(PlayerCondition(0, -6).param(Bits(0x14))).action(AddToGlobal(3, "1")));
    w.group(EveryLoop(PlayerCondition(0, -6).param(Bits(0x0A))).action(AddToGlobal(4, "1")));
    w.group(EveryLoop(PlayerCondition(0, -6).param(Bits(0x05))).action(AddToGlobal(5, "1")));
    w.group(EveryLoop(PlayerCondition(0, -6).param(Bits(0x04))).action(AddToGlobal(6, "1")));
    app.journalAtEnd(PlayerExpr(0, 0), PlayerExpr(0, 1));
    app.journalAtEnd(PlayerExpr(1, 0), PlayerExpr(1, 1));
    app.journalAtEnd(PlayerExpr(2, 0), PlayerExpr(3, 1));
    app.journalAtEnd(PlayerExpr(0, 2), PlayerExpr(2, 2));
    app.journalAtEnd("Len(" + PlayerExpr(3, 4) + ") * 1000 + Len(" + PlayerExpr(1, 4) + ")",
                     "Find(" + PlayerExpr(0, 3) + "(1), \"K\", 0) + 10 * Len(" + PlayerExpr(0, 3) + "(8))");
    app.journalAtEnd("G#0", "G#1");
    app.journalAtEnd("G#3", "G#4");
    app.journalAtEnd("G#5", "G#6");
    std::string errors;
    const auto got = app.play(kPlayer, scratch,
                              "10 joystick 1 0 32768 1\n"
                              "410 joystick 1 65535 65535\n"
                              "510 joystick 1 16383 16383 0\n"
                              "610 joystick 1 16384 49150\n"
                              "710 joystick 1 unplug\n",
                              800, &errors);
    EXPECT_EQ(errors, "");
    const std::vector<Journalled> expected{
        {100, 0},        {0, 5},
        {INT32_MIN, -4}, {1, 0},  // joystick 1 for player 1; player 3's joystick did not answer
        {3099, 0},       {1, 40}, // the no-lives event once; score 100 in every loop, player 10 never
        {5, 5},                   // left and button 1 from 300 to 400; right and down to 500
        {5, 10},                  // left and up to 600, none at a hair past the quarter; left alone in both
    };
    EXPECT_EQ(got, expected) << Describe(got);
}
