// Frame event programs played end to end: each application is written by the application
// writer, opened by the loader, and played by the state machine and the frame loop in virtual
// time for a known number of loops (or milliseconds) until the quit message ends it; then its
// global values and strings hold exactly the results its events computed.
#include "player/events/EventProgram.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/PlayedApp.h"
#include "zrvs2/ZsList.h"

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

// Marks just the condition it is given, so conditions added to the group later stay unmarked. A
// group with an OR has to mark the first condition after the OR itself, as the OR cases below do
// with their own everyLoop() calls.
Group EveryLoop(Element first = Always()) {
    return Group().condition(std::move(first.everyLoop()));
}
// A group whose actions run in the first loop only.
Group FirstLoop() {
    return EveryLoop().condition(SystemCondition(SystemConditions::kRunOnce));
}
// The time is stored as a signed 16-bit number, so it has to stay at or below 32767 ms. A longer
// or computed time needs the expression form of the parameter, which the every-n case uses for "30
// + 40".
Element Every(int milliseconds) {
    return SystemCondition(SystemConditions::kEveryN)
        .param(Short(int16_t(milliseconds), ParameterType::kShort));
}
Element Repeat(int times) {
    return SystemCondition(SystemConditions::kRepeatN).param(Expr(std::to_string(times)));
}
// The index here counts from 0, as in G#0. GlobalIndexExpr and the Global() function count from 1,
// so G#1 and Global(2) are the same value.
Element SubtractFromGlobal(uint16_t index, std::string_view infix) {
    return SystemAction(SystemActions::kSubtractFromGlobalValue).param(GlobalIndex(index)).param(Expr(infix));
}
// The name is wrapped in quotes to make it a text literal of the expression language, so it must
// not contain a quote itself. The count is an expression too: "0" makes no pass, and "-1" goes on
// until a StopLoop of that name, without which the action would not come to an end.
Element RunLoop(const char* name, const std::string& count) {
    return SystemAction(SystemActions::kRunFastLoop)
        .param(StringExpr(std::string("\"") + name + "\""))
        .param(Expr(count));
}
Element StopLoop(const char* name) {
    return SystemAction(SystemActions::kStopFastLoop).param(StringExpr(std::string("\"") + name + "\""));
}
// Used as the first condition of a group and left without the every-loop mark, because such a
// group is run by the passes of its fast loop and not by the frame loop. The name is matched
// without regard to case: "COUNT" answers a loop started as "count".
Element OnLoop(const char* name) {
    return SystemCondition(SystemConditions::kOnFastLoop).param(StringExpr(std::string("\"") + name + "\""));
}
Element GeneralIs(std::string_view left, CompareCode code, std::string_view right) {
    return SystemCondition(SystemConditions::kCompareGeneralValues)
        .param(Expr(left))
        .param(Compare(code, right));
}
// The label has to be one that a GroupStart group of the same program carries through label().
Element GroupIsActive(std::string label) {
    return SystemCondition(SystemConditions::kGroupIsActive).param(GroupRef(std::move(label)));
}
Element ActivateGroup(std::string label) {
    return SystemAction(SystemActions::kActivateGroup).param(GroupRef(std::move(label)));
}
Element DeactivateGroup(std::string label) {
    return SystemAction(SystemActions::kDeactivateGroup).param(GroupRef(std::move(label)));
}
// The first group of most programs: G0 counts the loops.
Group LoopCounter() {
    // It has to stand above the groups that compare G0: they then see 1 in the first loop and 10
    // in the tenth. Placed below them, it would shift their loop numbers by one.
    return EveryLoop().action(AddToGlobal(0, "1"));
}

using Value = std::variant<int32_t, double>;

// One program with its starting values and the results to check. A positive loop count decides how
// it is played, and the milliseconds are read only when that count is 0. Indexes count from 0, and
// a global that is not listed is not checked. The alternative held by an expected value matters as
// well: 8.0 asks for a double and 8 for an integer.
struct Case {
    const char* what;
    std::function<void(EventProgramWriter&)> events;
    int32_t loops = 0;         // the loops played, or
    uint32_t milliseconds = 0; // the virtual time played, when no loop count is given
    std::vector<GlobalValue> values;
    std::vector<std::string> strings;
    std::vector<std::pair<int32_t, Value>> expectedValues;
    std::vector<std::pair<int32_t, std::string>> expectedStrings;
    std::optional<int16_t> randomSeed = {}; // the frame's stored seed
};

// Makes failure messages show the stored type beside the number, since an integer 4 where a double
// 4.0 is expected fails. For other types just the type number is given.
std::string Describe(const ValueRecord& v) {
    if (v.type == ValueType::kInteger) return "integer " + std::to_string(v.integer);
    if (v.type == ValueType::kDouble) return "double " + std::to_string(v.number);
    return "type " + std::to_string(v.type);
}

const Case kCases[] = {
    {.what = "arithmetic and the operator rule",
     .events =
         [](EventProgramWriter& w) {
             // Division binds tighter than multiplication, so 6 * 5 / 4 is 6 * 1 = 6, while plus
             // and minus go left to right: 7 - 2 + 1 = 6. The sum of both operations by zero is 0.
             // Halves round upwards: -2 + 10 * 3 = 28. Int cuts towards zero and Global(1) is G#0:
             // -3 * 100 + 40 = -260. For "6.9 and 3" the left side is cut to 6, and 6 and 3 share
             // the bit 2. Index 18 + 1 counts from 1, so G#18 gets 13 * 2 = 26.
             w.group(FirstLoop()
                         .action(SetGlobal(2, "G#0 + G#1"))
                         .action(SetGlobal(3, "2 + 3 * 4 - 1"))
                         .action(SetGlobal(4, "7 - 2 + 1"))
                         .action(SetGlobal(5, "6 * 5 / 4")) // 5 / 4 first, in integers
                         .action(SetGlobal(6, "-7 mod 3"))
                         .action(SetGlobal(7, "2 pow 3"))
                         .action(SetGlobal(8, "6.9 and 3"))
                         .action(SetGlobal(9, "7 / 0 + 7 mod 0"))
                         .action(SetGlobal(10, "Round(-2.5) + 10 * Round(2.5)"))
                         .action(SetGlobal(11, "Int(-3.7) * 100 + Global(1)"))
                         .action(SetGlobal(12, "Sqr(16) + Sin(180) + Cos(90)"))
                         .action(SetGlobal(13, "RGB(255, 0, 0) + GetBlue(1193046)"))
                         .action(SetGlobal(14, "Min(3, 2.5)"))
                         .action(SystemAction(SystemActions::kSetGlobalValue)
                                     .param(GlobalIndexExpr("18 + 1"))
                                     .param(Expr("G#3 * 2")))
                         .action(SetGlobal(1, "\"a text leaves a value as it was\"")));
             w.group(EveryLoop()
                         .action(AddToGlobal(15, "3"))
                         .action(AddToGlobal(16, "1.5"))
                         .action(SubtractFromGlobal(17, "2")));
         },
     .loops = 10,
     .milliseconds = 0,
     .values = {int32_t(40), 2.5},
     .strings = {},
     .expectedValues = {{0, 40},
                        {1, 2.5},
                        {2, 42.5},
                        {3, 13},
                        {4, 6},
                        {5, 6},
                        {6, -1},
                        {7, 8.0},
                        {8, 2},
                        {9, 0},
                        {10, 28},
                        {11, -260},
                        {12, 4.0},
                        {13, 255 + 0x12},
                        {14, 2.5},
                        {15, 30},
                        {16, 15.0}, // the integer 0 meets 1.5 and becomes a double
                        {17, -20},
                        {18, 26}},
     .expectedStrings = {}},
    {.what = "string functions into global strings",
     .events =
         [](EventProgramWriter& w) {
             // Actions run in order, and the last one needs G#0 and GS#1 from those above it:
             // GlobalString(2) is GS#1, which gives "seed!31". Text positions count from 0, so Mid
             // from 4 starts at "e", and a length beyond the end is cut to what is there. Find
             // from 2 gives 3 and FindLast from 2 gives 1, hence 3 * 10 + 1 = 31.
             w.group(
                 FirstLoop()
                     .action(SetGlobalString(1, "GS#0 + \"!\""))
                     .action(SetGlobalString(2, "Left(\"abcdef\", 3) + Right(\"abc\", 5) + Left(\"x\", 0)"))
                     .action(SetGlobalString(3, "Mid(\"abcdef\", 4, 5)"))
                     .action(SetGlobalString(4, "Upper(\"mixed Case\") + Lower(\"ABC\")"))
                     .action(SetGlobal(0, "Find(\"abcb\", \"b\", 2) * 10 + FindLast(\"abcb\", \"b\", 2)"))
                     .action(SetGlobal(1, "Val(\"  42\") + Val(\"0x1F\") + Val(\"0b101\")"))
                     .action(SetGlobal(2, "Val(\"4.0\")"))
                     .action(SetGlobalString(
                         5, "Hex(255) + \" \" + Bin(5) + \" \" + Str(2.5) + \" \" + Str(Len(\"hello\"))"))
                     .action(SetGlobalString(6, "Format(3.14159, 3, -1) + \"|\" + Format(2.5, 0, 2)"))
                     .action(SetGlobalString(7, "\"a\" + NewLine + \"b\""))
                     .action(SetGlobalString(9, "GlobalString(2) + Str(G#0)")));
             // A text built anew every loop from the stored one: the global keeps its own copy while
             // the loop's temporary texts go.
             w.group(EveryLoop().action(SetGlobalString(8, "GS#8 + \"ab\"")));
             // GS#2 is already set by the first group when this one is reached in loop 1, so the
             // comparison holds in all four loops and G3 ends at 4.
             w.group(EveryLoop(SystemCondition(SystemConditions::kCompareGlobalString)
                                   .param(GlobalIndex(2))
                                   .param(StringCompare(kEqual, "\"abcabc\"")))
                         .action(AddToGlobal(3, "1")));
             w.group(EveryLoop(SystemCondition(SystemConditions::kCompareGlobalString)
                                   .param(GlobalIndex(2))
                                   .param(StringCompare(kLess, "\"ABC\"")))
                         .action(AddToGlobal(4, "1"))); // byte order: "a" is above "A"
         },
     .loops = 4,
     .milliseconds = 0,
     .values = {},
     .strings = {"seed"},
     .expectedValues = {{0, 31}, {1, 42 + 31 + 5}, {2, 4.0}, {3, 4}, {4, 0}},
     .expectedStrings = {{0, "seed"},
                         {1, "seed!"},
                         {2, "abcabc"},
                         {3, "ef"},
                         {4, "MIXED CASEabc"},
                         {5, "0xFF 0b101 2.5 5"},
                         {6, "3.14|2.50"},
                         {7, "a\r\nb"},
                         {8, "abababab"},
                         {9, "seed!31"}}},
    {.what = "fast loops",
     .events =
         [](EventProgramWriter& w) {
             // The run-loop actions finish their passes before the next action starts. The index
             // counts from 0, so "count" adds 0 + 1 + ... + 9 = 45 to G0.
             w.group(FirstLoop()
                         .action(RunLoop("count", "10"))
                         .action(RunLoop("outer", "3"))
                         .action(RunLoop("Endless", "-1"))
                         .action(RunLoop("never", "0")));
             w.group(Group().condition(OnLoop("COUNT")).action(AddToGlobal(0, "LoopIndex(\"count\")")));
             // "inner" runs to its end inside a pass of "outer", and its group can still read the
             // index of the loop around it. Over the three outer passes that gives 10 * (0 + 1 +
             // 2) * 4 = 120 from the outer index and (0 + 1 + 2 + 3) * 3 = 18 from the inner one,
             // 138 in all.
             w.group(Group()
                         .condition(OnLoop("outer"))
                         .action(RunLoop("inner", "4"))
                         .action(AddToGlobal(1, "1")));
             w.group(Group()
                         .condition(OnLoop("inner"))
                         .action(AddToGlobal(2, "LoopIndex(\"outer\") * 10 + LoopIndex(\"inner\")")));
             // Stopped in its fifth pass, which still runs to its end.
             w.group(Group()
                         .condition(OnLoop("endless"))
                         .condition(GeneralIs("LoopIndex(\"endless\")", kEqual, "4"))
                         .action(StopLoop("ENDLESS")));
             // It stands below the group that stops the loop on purpose: G3 reaches 5 only if the
             // pass with index 4 still goes on to the groups after the stop. Ending the pass at
             // once would leave 4.
             w.group(Group().condition(OnLoop("endless")).action(AddToGlobal(3, "1")));
             w.group(Group().condition(OnLoop("never")).action(AddToGlobal(4, "1")));
             // A fast loop run in every frame loop.
             w.group(EveryLoop().action(RunLoop("each", "2")).action(SetGlobal(6, "LoopIndex(\"endless\")")));
             w.group(Group().condition(OnLoop("each")).action(AddToGlobal(5, "1")));
         },
     .loops = 5,
     .milliseconds = 0,
     .values = {},
     .strings = {},
     .expectedValues =
         {{0, 45}, {1, 3}, {2, 10 * (0 + 1 + 2) * 4 + (0 + 1 + 2 + 3) * 3}, {3, 5}, {4, 0}, {5, 10}, {6, 4}},
     .expectedStrings = {}},
    {.what = "more temporary texts in one loop than the ring has slots",
     .events =
         [](EventProgramWriter& w) {
             // One expression holds its first text while it makes 300 more; an action holds its
             // loop's name while its count makes 300 more.
             std::string ones;
             // Joins 300 Str(1) calls into one sum; the closing literal gives the last plus sign
             // its right operand. The same text serves as a string expression and, inside Len, as
             // the loop count 300.
             for (int i = 0; i < 300; ++i) ones += "Str(1) + ";
             ones += "\"\"";
             // The first texts, "a" and the loop name "ab", are made before the 300 others and
             // used after them. If their slots were reused meanwhile, GS#0 would not begin with
             // "a", or the group waiting for "ab" would not run its 300 passes.
             w.group(FirstLoop()
                         .action(SetGlobalString(0, "Left(\"ab\", 1) + (" + ones + ")"))
                         .action(SystemAction(SystemActions::kRunFastLoop)
                                     .param(StringExpr("Left(\"abc\", 2)"))
                                     .param(Expr("Len(" + ones + ")"))));
             w.group(Group().condition(OnLoop("ab")).action(AddToGlobal(0, "1")));
             // Texts of finished passes make room again: each pass builds on the stored text.
             w.group(FirstLoop().action(RunLoop("grow", "1000")).action(RunLoop("many", "50")));
             // Each pass adds the last digit of its index, so the global grows to 1000 characters,
             // "0123456789" a hundred times over. That works only if the global has its own copy
             // of the text and the temporaries of earlier passes are given up.
             w.group(Group()
                         .condition(OnLoop("grow"))
                         .action(SetGlobalString(1, "GS#1 + Right(Str(LoopIndex(\"grow\")), 1)")));
             // Passes that each make more texts than the ring holds.
             w.group(Group()
                         .condition(OnLoop("many"))
                         .action(SetGlobalString(2, "Left(\"ab\", 1) + (" + ones + ")"))
                         .action(AddToGlobal(1, "Len(GS#2)")));
         },
     .loops = 2,
     .milliseconds = 0,
     .values = {},
     .strings = {},
     .expectedValues = {{0, 300}, {1, 50 * 301}},
     .expectedStrings = {{0, "a" + std::string(300, '1')},
                         {2, "a" + std::string(300, '1')},
                         {1,
                          [] {
                              // Builds the expected text the way the "grow" passes do: i % 10 is
                              // the last digit of the loop index.
                              std::string digits;
                              for (int i = 0; i < 1000; ++i) digits += char('0' + i % 10);
                              return digits;
                          }()}}},
    {.what = "global indexes from expressions, counted from 1",
     .events =
         [](EventProgramWriter& w) {
             // Index 1 + 1 = 2 is G#1, which gets 7. Global(0) names no value and reads as 0, so
             // G0 becomes 0 + 7 * 10 = 70. For index 100000000 no result is listed: the program
             // just has to play on past it. The string index 3 is GS#2 in the same way.
             w.group(FirstLoop()
                         .action(SystemAction(SystemActions::kSetGlobalValue)
                                     .param(GlobalIndexExpr("0"))
                                     .param(Expr("5"))) // no such global
                         .action(SystemAction(SystemActions::kSetGlobalValue)
                                     .param(GlobalIndexExpr("1 + 1"))
                                     .param(Expr("7")))
                         .action(SystemAction(SystemActions::kSetGlobalValue)
                                     .param(GlobalIndexExpr("100000000"))
                                     .param(Expr("9")))
                         .action(SystemAction(SystemActions::kSetGlobalString)
                                     .param(GlobalIndexExpr("3", ParameterType::kGlobalStringIndex))
                                     .param(StringExpr("\"three\"")))
                         .action(SetGlobal(0, "Global(0) + Global(2) * 10")));
             // The condition's index expression counts from 1 like the action's: 2 is G#1, which
             // holds 7 from the first loop on. G2 therefore counts all three loops.
             w.group(EveryLoop(SystemCondition(SystemConditions::kCompareGlobalValue)
                                   .param(GlobalIndexExpr("2"))
                                   .param(Compare(kEqual, "7")))
                         .action(AddToGlobal(2, "1")));
             w.group(EveryLoop(SystemCondition(SystemConditions::kCompareGlobalString)
                                   .param(GlobalIndexExpr("3", ParameterType::kGlobalStringIndex))
                                   .param(StringCompare(kEqual, "\"three\"")))
                         .action(AddToGlobal(3, "1")));
         },
     .loops = 3,
     .milliseconds = 0,
     .values = {},
     .strings = {},
     .expectedValues = {{0, 70}, {1, 7}, {2, 3}, {3, 3}},
     .expectedStrings = {{2, "three"}}},
    {.what = "random numbers from the frame's seed and the seed action",
     .events =
         [](EventProgramWriter& w) {
             w.group(LoopCounter());
             // Has to stand above the group that draws the number, so that the new seed already
             // counts in loop 3. 65536 is 0x10000, whose low 16 bits are 0, the same as the
             // frame's seed.
             w.group(EveryLoop(CompareGlobal(0, kEqual, "3"))
                         .action(SystemAction(SystemActions::kSetRandomSeed).param(Expr("65536"))));
             // Packs the draws into one number, two decimal digits for each, so that their order
             // is checked too. G1 goes 0, 47, 4700 and 470047 over the four loops.
             w.group(EveryLoop().action(SetGlobal(1, "G#1 * 100 + Random(100)")));
         },
     .loops = 4,
     .milliseconds = 0,
     .values = {},
     .strings = {},
     .expectedValues = // From seed 0: 0, 47, then the seed's low 16 bits (0) again: 0, 47.
     {{1, 470047}},
     .expectedStrings = {},
     .randomSeed = 0},
    {.what = "groups switched on and off by the events",
     .events =
         [](EventProgramWriter& w) {
             w.group(LoopCounter());
             w.group(Group().label("A").condition(GroupStart()));
             w.group(EveryLoop().action(AddToGlobal(1, "1")));
             // B opens before A is closed and so lies inside it: its groups run only while both
             // are active. The two GroupEnd groups close B first and then A.
             w.group(Group().label("B").condition(GroupStart(0x01))); // starts inactive
             w.group(EveryLoop().action(AddToGlobal(2, "1")));
             w.group(Group().condition(GroupEnd()));
             w.group(EveryLoop(SystemCondition(SystemConditions::kRunOnce)).action(AddToGlobal(3, "1")));
             w.group(Group().condition(GroupEnd()));
             // The switching groups stand below A's end, so A has already had its turn when they
             // act. In loop 3 it is counted before it is switched off, and in loop 7 it has been
             // passed over before it is switched on.
             w.group(EveryLoop(CompareGlobal(0, kEqual, "3")).action(DeactivateGroup("A")));
             w.group(
                 EveryLoop(CompareGlobal(0, kEqual, "5")).action(ActivateGroup("B"))); // inside an inactive A
             w.group(EveryLoop(CompareGlobal(0, kEqual, "7")).action(ActivateGroup("A")));
             // Stands below the switches and sees their effect in the same loop. B was switched on
             // in loop 5, but it does not count as active while A around it is off, so loops 5 and
             // 6 add nothing.
             w.group(EveryLoop(GroupIsActive("B")).action(AddToGlobal(4, "1")));
         },
     .loops = 10,
     .milliseconds = 0,
     .values = {},
     .strings = {},
     .expectedValues = {{0, 10},
                        {1, 3 + 3}, // loops 1 to 3, then 8 to 10
                        {2, 3},     // B comes with A in loop 7, and runs from loop 8
                        {3, 2},     // run once, and once more when A is switched on again
                        {4, 4}},
     .expectedStrings = // B is active at the ends of loops 7 to 10
     {}},
    {.what = "every-n groups in virtual time",
     .events =
         [](EventProgramWriter& w) {
             w.group(LoopCounter());
             // The first run comes at time 0 and not after 500 ms, which makes five runs up to
             // 2000 ms.
             w.group(EveryLoop().condition(Every(500)).action(AddToGlobal(1, "1")));
             // 70 ms is 7 hundredths: the next time counts from the loop that ran, every 80 ms at 50
             // loops a second.
             w.group(EveryLoop()
                         .condition(SystemCondition(SystemConditions::kEveryN).param(Expr("30 + 40")))
                         .action(AddToGlobal(2, "1")));
             // Holds in the first three loops and then no more, although the group is asked in all
             // 101 loops.
             w.group(EveryLoop().condition(Repeat(3)).action(AddToGlobal(3, "1")));
             // The comparison comes first on purpose: the timer is not reached until it holds, in
             // loop 50, and its 400 ms count from there. A timer counting from the frame's start
             // would not run at 980 ms.
             w.group(EveryLoop(CompareGlobal(0, kGreaterOrEqual, "50"))
                         .condition(Every(400))
                         .action(AddToGlobal(4, "1")));
         },
     .loops = 0,
     .milliseconds = 2000,
     .values = {},
     .strings = {},
     .expectedValues = // Loops at frame times 0, 20 ... 2000 ms; the 500 ms group at 0, 500 ... 2000; the 70
                       // ms one
     // at 0, 80 ... 2000; the 400 ms one from loop 50 (980 ms) at 980, 1380 and 1780.
     {{0, 101}, {1, 5}, {2, 26}, {3, 3}, {4, 3}},
     .expectedStrings = {}},
    {.what = "OR groups",
     .events =
         [](EventProgramWriter& w) {
             w.group(LoopCounter());
             // The conditions on either side of the OR are separate parts, and one part that holds
             // is enough. This group runs in loops 2 and 5.
             w.group(EveryLoop(CompareGlobal(0, kEqual, "2"))
                         .condition(OrFiltered())
                         .condition(CompareGlobal(0, kEqual, "5").everyLoop())
                         .action(AddToGlobal(1, "1")));
             // Conditions within a part must all hold. The second part needs G0 above 6 and even,
             // which is loops 8 and 10; with loop 1 from the first part G2 ends at 3.
             w.group(EveryLoop(CompareGlobal(0, kEqual, "1"))
                         .condition(OrLogical())
                         .condition(CompareGlobal(0, kGreater, "6").everyLoop())
                         .condition(GeneralIs("G#0 mod 2", kEqual, "0"))
                         .action(AddToGlobal(2, "1")));
             w.group(EveryLoop(SystemCondition(SystemConditions::kNever))
                         .condition(OrLogical())
                         .condition(CompareGlobal(0, kLess, "0").everyLoop())
                         .action(AddToGlobal(3, "1")));
             // Both parts hold: the actions still run once a loop.
             w.group(EveryLoop()
                         .condition(OrFiltered())
                         .condition(Always().everyLoop())
                         .action(AddToGlobal(4, "1")));
             w.group(EveryLoop()
                         .condition(OrLogical())
                         .condition(Always().everyLoop())
                         .action(AddToGlobal(5, "1")));
         },
     .loops = 10,
     .milliseconds = 0,
     .values = {},
     .strings = {},
     .expectedValues = {{0, 10}, {1, 2}, {2, 3}, {3, 0}, {4, 10}, {5, 10}},
     .expectedStrings = {}},
    {.what = "negation",
     .events =
         [](EventProgramWriter& w) {
             // The "On" and "Off" groups hold no events. They exist to be asked about below, one
             // active and the other inactive from the start.
             w.group(Group().label("On").condition(GroupStart()));
             w.group(Group().condition(GroupEnd()));
             w.group(Group().label("Off").condition(GroupStart(0x01)));
             w.group(Group().condition(GroupEnd()));
             w.group(
                 EveryLoop(SystemCondition(SystemConditions::kNever).negated()).action(AddToGlobal(0, "1")));
             w.group(EveryLoop(Always().negated()).action(AddToGlobal(1, "1")));
             w.group(EveryLoop(GroupIsActive("Off").negated()).action(AddToGlobal(2, "1")));
             w.group(EveryLoop(GroupIsActive("On").negated()).action(AddToGlobal(3, "1")));
             // A comparison answers a bare truth value: its negation flag changes nothing.
             w.group(EveryLoop(CompareGlobal(9, kEqual, "0").negated()).action(AddToGlobal(4, "1")));
             // This group and the next repeat two checks with the negated condition in second
             // place, since a condition after the first could be treated differently from the one
             // that opens the group.
             w.group(EveryLoop()
                         .condition(SystemCondition(SystemConditions::kNever).negated())
                         .action(AddToGlobal(5, "1")));
             w.group(EveryLoop().condition(GroupIsActive("On").negated()).action(AddToGlobal(6, "1")));
         },
     .loops = 10,
     .milliseconds = 0,
     .values = {},
     .strings = {},
     // Always and never answer what they say whatever NOT says.
     .expectedValues = {{0, 0}, {1, 10}, {2, 10}, {3, 0}, {4, 10}, {5, 0}, {6, 0}},
     .expectedStrings = {}},
};

// The writer, the specification and the played application are made anew for each case, so no
// value carries over. A failed ASSERT leaves the whole test and the cases after it are not played;
// the trace names the case that failed.
TEST(EndToEndEvents, GeneratedApplicationsEndWithTheResultsOfTheirEvents) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EventProgramWriter writer;
        c.events(writer);
        AppSpec spec;
        FrameSpec frame;
        // The bytes are taken after the case has written its groups, as groups added to the writer
        // later would not be in them.
        frame.events.raw(writer.bytes());
        frame.randomSeed = c.randomSeed;
        spec.frames = {frame};
        spec.globalValues = c.values;
        spec.globalStrings = c.strings;
        PlayedApp played(spec);
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        if (c.loops > 0) {
            ASSERT_TRUE(played.play(c.loops));
            EXPECT_EQ(played.loopsPlayed(), c.loops);
        } else {
            ASSERT_TRUE(played.playFor(c.milliseconds));
            EXPECT_EQ(played.frameTime(), int32_t(c.milliseconds));
        }
        EXPECT_TRUE(played.ended());
        EXPECT_EQ(played.app()->currentFrame, nullptr) << "the frame was not released";
        for (const auto& [index, expected] : c.expectedValues) {
            const ValueRecord got = played.global(index);
            // Type and number must both match, without tolerance. The expected doubles, such as
            // 2.5 and 42.5, have exact binary forms, so exact comparison is possible; a new case
            // should keep to such numbers.
            if (const int32_t* i = std::get_if<int32_t>(&expected)) {
                EXPECT_TRUE(got.type == ValueType::kInteger && got.integer == *i)
                    << "value " << index << ": " << Describe(got) << ", expected integer " << *i;
            } else {
                const double d = std::get<double>(expected);
                EXPECT_TRUE(got.type == ValueType::kDouble && got.number == d)
                    << "value " << index << ": " << Describe(got) << ", expected double " << d;
            }
        }
        for (const auto& [index, expected] : c.expectedStrings)
            EXPECT_EQ(played.globalString(index), expected) << "string " << index;
    }
}

// Preparation gives a create-from-item parameter the handle of the first frame item that
// places its object, from the frame as loaded.
TEST(EndToEndEvents, PreparationFindsTheFirstFrameItemOfAnObject) {
    AppSpec spec;
    DefinitionSpec hero;
    hero.number = 3;
    spec.definitions = {hero};
    FrameSpec frame;
    // The handles run against the list order: 9 comes first and 4 second, both placing definition
    // 3. Taking the lowest or the last handle would give 4, so the result 9 proves that the first
    // in the list is used.
    frame.items = {{9, 3, 0, 0, 1, 0}, {4, 3, 0, 0, 1, 0}}; // both made by the events only
    EventProgramWriter writer;
    // The condition never holds, so neither create action is carried out. What the test reads is
    // left by preparation alone. Definition 5 has no frame item.
    writer.group(
        Group()
            .condition(SystemCondition(SystemConditions::kNever).everyLoop())
            .action(Action(ObjectKind::kCreate, 0, 3).param(PositionParam(ParameterType::kCreateFromItem, kNoObjectInfo, 0)))
            .action(Action(ObjectKind::kCreate, 0, 5).param(PositionParam(ParameterType::kCreateFromItem, kNoObjectInfo, 0))));
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    PlayedApp played(spec);
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    // One loop is played without ending the application, because the frame is released at the end
    // and its event data could not be read then.
    ASSERT_TRUE(played.playLoops(1));
    EventGroup* group = FirstGroup(played.app()->currentFrame->events);
    // Conditions come before actions in a group: the first element is the condition and the next
    // two are the create actions for definitions 3 and 5.
    EventElement* placed = NextElement(FirstElement(group));
    EventElement* unplaced = NextElement(placed);
    EXPECT_EQ(LoadU16(ParameterData(FirstParameter(placed)) + 22), 9);
    EXPECT_EQ(LoadU16(ParameterData(FirstParameter(unplaced)) + 22), 0x7777) << "no frame item: as stored";
}

// The system kind's embedded data files are the application's: prepared, a readable copy is
// what the data-file expression answers; released, the copy goes and the name is answered.
TEST(EndToEndEvents, EmbeddedDataFilesArePreparedAndReleased) {
    AppSpec spec;
    spec.embedded = {{"data.bin", {1, 2, 3, 4, 5}}};
    EventProgramWriter writer;
    writer.group(
        Group()
            .condition(CompareGlobal(0, kEqual, "0").everyLoop())
            .action(SystemAction(SystemActions::kPrepareEmbeddedFile).param(StringExpr("\"DATA.bin\"")))
            .action(SetGlobalString(0, "DataFile(\"data.bin\")")));
    writer.group(
        Group()
            .condition(CompareGlobal(0, kEqual, "1").everyLoop())
            .action(SystemAction(SystemActions::kReleaseEmbeddedFile).param(StringExpr("\"data.bin\"")))
            .action(SetGlobalString(1, "DataFile(\"data.bin\")")));
    // Must stay the last group. If it ran before the two groups above, G0 would already be 1 in
    // the first loop, and the release would run without the preparation.
    writer.group(EveryLoop().action(AddToGlobal(0, "1")));
    FrameSpec frame;
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    PlayedApp played(spec);
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    ASSERT_TRUE(played.playLoops(1));
    uint32_t cursor = 0;
    auto* file = static_cast<EmbeddedFile*>(ZsListNext(&played.app()->embeddedFiles, &cursor));
    ASSERT_NE(file, nullptr);
    const std::string copy = played.globalString(0);
    EXPECT_EQ(copy, file->tempCopy);
    EXPECT_NE(copy, "data.bin");
    EXPECT_EQ(file->useCount, 1);
    // Goes on through the second loop, where G0 is 1 and the release runs. The entry found above
    // is read again afterwards: releasing clears the name of its copy but leaves the entry in the
    // application's list.
    ASSERT_TRUE(played.play(2));
    EXPECT_EQ(played.globalString(1), "data.bin");
    EXPECT_EQ(file->tempCopy, "");
}

// Frames follow one another by their own events, which end the application in the last one; the
// global values and strings carry the work of every frame.
TEST(EndToEndEvents, FramesFollowOneAnotherUntilTheirEventsEndTheApplication) {
    constexpr int16_t kStoryboard = -3;
    EventProgramWriter writer;
    // G0 counts frames and G2 the loops of the current frame. G2 must go back to 0 here: left at
    // 4, it would count on to 5 and beyond in the next frame, and the groups that wait for 4 would
    // not act again. The frame number added to GS#0 counts from 0.
    writer.group(Group()
                     .condition(Condition(kStoryboard, -1)) // start of frame
                     .action(AddToGlobal(0, "1"))
                     .action(SetGlobal(2, "0"))
                     .action(SetGlobalString(0, "GS#0 + Str($-3.0[65535]) + \">\"")));
    writer.group(EveryLoop().action(AddToGlobal(1, "1")).action(AddToGlobal(2, "1")));
    // All three frames share this program, so G0 tells them apart. In frames 1 and 2 the fourth
    // loop leads on to the next frame, and in the third the group below ends the application
    // instead.
    writer.group(EveryLoop(CompareGlobal(2, kEqual, "4"))
                     .condition(CompareGlobal(0, kLess, "3"))
                     .action(Action(kStoryboard, 0))); // next frame
    writer.group(EveryLoop(CompareGlobal(2, kEqual, "4"))
                     .condition(CompareGlobal(0, kEqual, "3"))
                     .action(Action(kStoryboard, 4))); // end the application
    // Globals changed while a frame or the application is closing still count: G3 gets one for
    // each of the three frames, and G4 one for the application.
    writer.group(Group().condition(Condition(kStoryboard, -2)).action(AddToGlobal(3, "1")));
    writer.group(Group().condition(Condition(kStoryboard, -4)).action(AddToGlobal(4, "1")));
    AppSpec spec;
    FrameSpec frame;
    frame.events.raw(writer.bytes());
    spec.frames = {frame, frame, frame};
    PlayedApp played(spec);
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    // No quit message is sent by the test here, so the events must end the run themselves. The
    // limit of 100 loops keeps a program that never ends from hanging the test; 3 frames of 4
    // loops need 12.
    ASSERT_TRUE(played.playToEnd(100)) << "the events did not end the application";
    EXPECT_EQ(played.allLoops(), 12);
    EXPECT_EQ(played.globalInt(0), 3);
    EXPECT_EQ(played.globalInt(1), 12);
    EXPECT_EQ(played.globalInt(3), 3) << "end of frame";
    EXPECT_EQ(played.globalInt(4), 1) << "end of application";
    EXPECT_EQ(played.globalString(0), "0>1>2>");
}

} // namespace
