// Counters, scores and lives played end to end: applications written by the application writer
// whose events set, add to, subtract from and compare counters (the results land in global
// values), score and lives objects that follow their player, and definitions whose display
// data is broken or degenerate.
#include "player/objects/CounterObject.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/ObjectTable.h"
#include "tests/support/BankWriter.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RenderApp.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;
namespace CA = CounterActions;

namespace {

// This number is used both by the frame item and by the counter actions, conditions and
// expressions, so they all reach the one object of the stage.
constexpr uint16_t kCounter = 1;

Group EveryLoop() {
    return Group().condition(std::move(Always().everyLoop()));
}
// The run-once condition comes on top of the every-loop one, so the actions happen in a single
// loop although the event tests play three. Without it an add or subtract would be repeated in
// loops 2 and 3.
Group FirstLoop() {
    return EveryLoop().condition(SystemCondition(SystemConditions::kRunOnce));
}

// One counter from 0 to 100 starting at 5 (a horizontal bar), and the events.
AppSpec CounterStage(const std::vector<Group>& groups, CounterSpec counter = {}) {
    AppSpec spec;
    // Display 1 is the sign that the caller left the counter to this function: display, size and
    // values are all overwritten. A caller that needs its own range or size must pass another
    // display, as the bar cases do with 3.
    if (counter.display == 1) {
        counter.display = 3, counter.width = 200, counter.height = 10;
        counter.initial = 5, counter.minimum = 0, counter.maximum = 100;
    }
    spec.definitions = {DefinitionSpec{
        .number = kCounter, .kind = kCounterKind, .name = "Counter", .properties = CounterBody(counter)}};
    FrameSpec frame;
    frame.items = {{1, kCounter, 10, 10, 0, 0}};
    EventProgramWriter writer;
    // The order given is the order played, and cases depend on it. If the copy into global 0 stood
    // before the group that adds 7, the third loop would copy 19 instead of 26.
    for (const Group& g : groups) writer.group(g);
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    // Globals start at 0, so a group whose condition fails leaves a 0 that a case can expect, as
    // global 1 does in the comparison case.
    spec.globalValues = {0, 0, 0, 0};
    return spec;
}

// Walks the object numbers up to maxObjects and skips entries whose creationId is 0. A null run
// state ends the loop at once and gives nullptr, so callers need only check the result.
ObjectHeader* FirstOfDefinition(FrameRunState* f, int16_t definition) {
    for (int32_t n = 0; f && n < f->maxObjects; ++n)
        if (ObjectHeader* o = ObjectByNumber(f, n); o && o->creationId && o->definitionNumber == definition)
            return o;
    return nullptr;
}

using Expected = std::map<int, double>; // global index: value (integers compare exactly too)

// Each case is an application of its own, and only the globals it lists are checked.
struct Case {
    const char* what;
    std::vector<Group> groups;
    Expected globals;
};

TEST(CounterObjectsTest, EventsSetAddCompareAndClampCounters) {
    // Kept as expression text so that a case can build on it, as in value + "*2".
    const std::string value = CounterExpr(kCounter);
    // Worked values: 5 + 200 is held at 100, and 100 - 250 at 0. For the double counter, 2.5 * 2
    // is 5 and (3 + 0.25) * 4 is 13, so the fraction survives a whole number being set. In the
    // comparison case 5 >= 5 passes and 5 < 5 does not, while the negated equality passes just as
    // the plain one would.
    const Case kCases[] = {
        {"the initial value, unclamped, read back", {FirstLoop().action(SetGlobal(0, value))}, {{0, 5}}},
        {"add and subtract clamp to the limits",
         {FirstLoop()
              .action(CounterDoes(kCounter, CA::kAdd, "200"))
              .action(SetGlobal(0, value))
              .action(CounterDoes(kCounter, CA::kSubtract, "250"))
              .action(SetGlobal(1, value))},
         {{0, 100}, {1, 0}}},
        {"every loop adds 7: three loops from 5",
         {EveryLoop().action(CounterDoes(kCounter, CA::kAdd, "7")), EveryLoop().action(SetGlobal(0, value))},
         {{0, 26}}},
        {"2.5 makes a double counter for good; 3 is then 3.0",
         {FirstLoop()
              .action(CounterDoes(kCounter, CA::kSet, "2.5"))
              .action(SetGlobal(0, value + "*2"))
              .action(CounterDoes(kCounter, CA::kSet, "3"))
              .action(CounterDoes(kCounter, CA::kAdd, "0.25"))
              .action(SetGlobal(1, value + "*4"))},
         {{0, 5}, {1, 13}}},
        {"a minimum above the value raises it",
         {FirstLoop()
              .action(CounterDoes(kCounter, CA::kSetMinimum, "50"))
              .action(SetGlobal(0, value))
              .action(SetGlobal(1, CounterExpr(kCounter, 81)))},
         {{0, 50}, {1, 50}}},
        {"a minimum above the maximum makes every value the maximum",
         {FirstLoop()
              .action(CounterDoes(kCounter, CA::kSetMinimum, "200"))
              .action(CounterDoes(kCounter, CA::kSet, "7"))
              .action(SetGlobal(0, value))},
         {{0, 100}}},
        {"the comparison filters; its NOT bit is not used",
         {FirstLoop().condition(CounterIs(kCounter, kGreaterOrEqual, "5")).action(SetGlobal(0, "1")),
          FirstLoop().condition(CounterIs(kCounter, kLess, "5")).action(SetGlobal(1, "1")),
          FirstLoop()
              .condition(std::move(CounterIs(kCounter, kEqual, "5").negated()))
              .action(SetGlobal(2, "1"))},
         {{0, 1}, {1, 0}, {2, 1}}},
        {"colours set and read back",
         {FirstLoop()
              .action(CounterDoes(kCounter, CA::kSetColour1, "255"))
              .action(CounterDoes(kCounter, CA::kSetColour2, "65280"))
              .action(SetGlobal(0, CounterExpr(kCounter, 83)))
              .action(SetGlobal(1, CounterExpr(kCounter, 84)))},
         {{0, 255}, {1, 65280}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        PlayedApp played(CounterStage(c.groups));
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        // The case that adds every loop fixes this count: 5 + 3 * 7 = 26. The run-once cases give
        // the same result for any count from one up.
        ASSERT_TRUE(played.playLoops(3));
        for (const auto& [index, expected] : c.globals) {
            // The type tells which member holds the value. The conditional below turns an integer
            // into a double, so one comparison serves both kinds.
            const ValueRecord v = played.global(index);
            EXPECT_DOUBLE_EQ(v.type == ValueType::kDouble ? v.number : v.integer, expected)
                << "global " << index;
        }
        played.finish();
    }
}

// The stored form and the size a value gives, read from the object itself.
TEST(CounterObjectsTest, ValuesAreStoredComplementedAndBarsSizedByValue) {
    // One application at a time: each is played to its end before the next opens.
    struct Bar {
        const char* what;
        CounterSpec spec;
        // Expected pixels for the filled part, not for the whole length the spec gives.
        int32_t width, hotSpotX;
    };
    // Worked sizes: 25 / 100 * 200 is 50 pixels. Reversed, the hot spot is 50 - 200 = -150, which
    // moves the short bar to the right end of its full length. In the widest range the product is
    // 1999999998 * 1000, about 2 * 10^12, and dividing by the range gives the full 1000.
    const Bar kBars[] = {
        {"25 of 0 to 100 on 200 pixels", {.display = 3, .width = 200, .height = 10, .initial = 25}, 50, 0},
        {"reversed: grows from the right edge",
         {.display = 3, .width = 200, .height = 10, .format = 0x0100, .initial = 25},
         50,
         -150},
        {"the widest range: (v - minimum) times the length needs more than 32 bits",
         {.display = 3,
          .width = 1000,
          .height = 10,
          .initial = 999999999,
          .minimum = -999999999,
          .maximum = 999999999},
         1000,
         0},
    };
    for (const Bar& bar : kBars) {
        SCOPED_TRACE(bar.what);
        PlayedApp played(CounterStage({}, bar.spec));
        ASSERT_TRUE(played.playLoops(1));
        ObjectHeader* o = FirstOfDefinition(played.state(), kCounter);
        ASSERT_NE(o, nullptr);
        CounterObject* c = CounterOf(o);
        ASSERT_NE(c, nullptr);
        // The field holds the bitwise complement, so an initial 25 is stored as -26. Code that
        // reads it directly must complement it again.
        EXPECT_EQ(c->storedValue, ~bar.spec.initial);
        EXPECT_EQ(o->width, bar.width);
        EXPECT_EQ(o->hotSpotX, bar.hotSpotX);
        played.finish();
    }
}

// A score or lives object (shown as text) of the player.
DefinitionSpec ShownBy(uint16_t number, int16_t kind, uint16_t player) {
    CounterSpec c{.display = 5, .width = 60, .height = 16};
    c.player = player;
    // With no values of its own, what the object shows must come from the player it is bound to.
    c.values = false;
    return DefinitionSpec{.number = number, .kind = kind, .name = "Shown", .properties = CounterBody(c)};
}

// Scores and lives of each player. A change made to the application's stored values outside
// the player actions is followed in the next loop.
TEST(CounterObjectsTest, ScoresAndLivesFollowTheirPlayer) {
    AppSpec spec;
    spec.header.initialScore = 120, spec.header.initialLives = 3;
    spec.definitions = {ShownBy(1, kScoreKind, 1), ShownBy(2, kScoreKind, 2), ShownBy(3, kLivesKind, 4),
                        ShownBy(4, kScoreKind, 0), ShownBy(5, kLivesKind, 9)};
    FrameSpec frame;
    // Item n places definition n, 20 pixels below the one before.
    for (uint16_t i = 1; i <= 5; ++i) frame.items.push_back({i, i, 10, int32_t(20 * i), 0, 0});
    spec.frames = {frame};
    PlayedApp played(spec);
    ASSERT_TRUE(played.playLoops(1));
    FrameRunState* f = played.state();
    // The result -12345 marks a missing object. Returning 0 would hide the loss, because several
    // checks expect 0.
    auto shown = [&](int16_t definition) {
        ObjectHeader* o = FirstOfDefinition(f, definition);
        CounterObject* c = o ? CounterOf(o) : nullptr;
        return c ? CounterIntValue(*c) : -12345;
    };
    EXPECT_EQ(shown(1), 120);
    EXPECT_EQ(shown(2), 120);
    EXPECT_EQ(shown(3), 3);
    EXPECT_EQ(shown(4), 0) << "player 0 follows nobody";
    EXPECT_EQ(shown(5), 0) << "player 9 follows nobody";

    // The arrays count players from 0 and hold complements: index 1 is player 2, and ~0 stands for
    // no lives. The score of player 4 is changed too, though only a lives object follows that
    // player, so a mix-up of the two arrays would show 77.
    played.app()->scores[1] = ~4500;
    played.app()->lives[3] = ~0;
    played.app()->scores[3] = ~77;
    ASSERT_TRUE(played.playLoops(2));
    EXPECT_EQ(shown(1), 120);
    EXPECT_EQ(shown(2), 4500) << "followed in the next loop";
    EXPECT_EQ(shown(3), 0);
    EXPECT_EQ(shown(4), 0);
    played.finish();
}

// The player actions' changes show on the score and lives objects bound to that player in the
// loop of the change; those of other players keep theirs.
TEST(CounterObjectsTest, PlayerActionsShowInTheSameLoop) {
    AppSpec spec;
    spec.header.initialScore = 120, spec.header.initialLives = 3;
    // The two score definitions have number and player crossed, so picking the player by
    // definition number would fail the checks.
    spec.definitions = {ShownBy(1, kScoreKind, 2), ShownBy(2, kScoreKind, 1), ShownBy(3, kLivesKind, 2)};
    FrameSpec frame;
    for (uint16_t i = 1; i <= 3; ++i) frame.items.push_back({i, i, 10, int32_t(20 * i), 0, 0});
    EventProgramWriter writer;
    // Player 2 is stored as player 1 of the elements (0 to 3).
    writer.group(FirstLoop()
                     .action(Action(ObjectKind::kPlayer, 0, 1).param(Expr("4500")))
                     .action(Action(ObjectKind::kPlayer, 7, 1).param(Expr("1"))));
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    PlayedApp played(spec);
    // One loop only: a change that reached the objects a loop later would still show 120 and 3
    // here.
    ASSERT_TRUE(played.playLoops(1));
    auto shown = [&](int16_t definition) {
        ObjectHeader* o = FirstOfDefinition(played.state(), definition);
        CounterObject* c = o ? CounterOf(o) : nullptr;
        return c ? CounterIntValue(*c) : -12345;
    };
    EXPECT_EQ(shown(1), 4500) << "the score, read back in the loop of the action";
    EXPECT_EQ(shown(2), 120) << "player 1's score is another";
    EXPECT_EQ(shown(3), 2) << "lives 3 - 1";
    played.finish();
}

// Definitions whose data cannot be shown load and play without harm: no images, a zero-sized
// bar, a lives image wider than the row, an empty range, offsets past the block.
TEST(CounterObjectsTest, DegenerateDisplayDataIsSafe) {
    struct Degenerate {
        const char* what;
        int16_t kind;
        CounterSpec spec;
        // Expected size after two loops, which can differ from the size in the spec.
        int32_t width, height;
    };
    // The empty range would divide by maximum - minimum = 0; the object takes the 2 by 2 size of
    // its image instead of the 4 by 4 of the spec. In the lives case the row is 1 pixel wide and
    // the image 2, so three lives stand in three rows, 6 pixels high.
    const Degenerate kCases[] = {
        {"images display with no images",
         kCounterKind,
         {.display = 4, .width = 8, .height = 8, .initial = 3},
         8,
         8},
        {"a bar of no length",
         kCounterKind,
         {.display = 3, .width = 0, .height = 0, .fill = 2, .initial = 50},
         0,
         0},
        {"an empty range",
         kCounterKind,
         {.display = 4, .width = 4, .height = 4, .images = {1, 1}, .initial = 9, .minimum = 9, .maximum = 9},
         2,
         2},
        {"lives wider than the row wrap one per row",
         kLivesKind,
         {.display = 4, .width = 1, .height = 1, .images = {1}, .values = false},
         1,
         3 * 2},
    };
    for (const Degenerate& c : kCases) {
        SCOPED_TRACE(c.what);
        AppSpec spec;
        spec.header.initialLives = 3;
        // The first bank place is left empty so that the 2 by 2 picture gets number 1, the number
        // the image lists use.
        AddBankChunks(spec, kBankImages, {std::nullopt, ImageItem(Picture("aa\naa\n"))});
        spec.definitions = {DefinitionSpec{.number = 1, .kind = c.kind, .properties = CounterBody(c.spec)}};
        FrameSpec frame;
        frame.items = {{1, 1, 10, 10, 0, 0}};
        spec.frames = {frame};
        RenderedApp r(spec);
        ASSERT_NE(r.state(), nullptr);
        r.Loops(2);
        ObjectHeader* o = FirstOfDefinition(r.state(), 1);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->width, c.width);
        EXPECT_EQ(o->height, c.height);
    }

    // A values offset whose values run past the block reads as no values: 0 from 0 to 0.
    Bytes body = CounterBody({.display = 3, .width = 20, .height = 5, .initial = 7, .maximum = 10});
    // Only four bytes remain after the new offset, too few for an initial value, a minimum and a
    // maximum.
    body.patchU16(10, uint16_t(body.size() - 4));
    AppSpec spec;
    spec.definitions = {DefinitionSpec{.number = 1, .kind = kCounterKind, .properties = body}};
    FrameSpec frame;
    frame.items = {{1, 1, 10, 10, 0, 0}};
    spec.frames = {frame};
    RenderedApp r(spec);
    ASSERT_NE(r.state(), nullptr);
    r.Loops(1);
    ObjectHeader* o = FirstOfDefinition(r.state(), 1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(CounterIntValue(*CounterOf(o)), 0);
    // Had the values been read, 7 of 10 on 20 pixels would give a width of 14. An empty range from
    // 0 to 0 gives no length.
    EXPECT_EQ(o->width, 0);
}

} // namespace
