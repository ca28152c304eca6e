// Objects of a global definition keep their alterable values, flags and strings from frame to
// frame; objects of other definitions start each frame as their definition says.
#include "extension-interface/ObjectHeader.h"
#include "extension-interface/ObjectInfoEntry.h"
#include "player/app/GlobalObjectStore.h"
#include "player/runtime/EventCodes.h"
#include "tests/support/AppParts.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/PlayedApp.h"
#include "player/runtime/AppRecord.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;
namespace CA = CommonActions;
namespace CE = CommonExpressions;

namespace {

// The kind number that the frame-flow actions below are coded with: action 0 goes to the next
// frame and action 4 ends the application.
constexpr int16_t kStoryboard = -3;
// Definition numbers, shared by the definitions, the frame items and the events, so a change here
// reaches all three.
constexpr uint16_t kKeeper = 1, kPlain = 2;

// The run-once condition lets the group fire a single time in a frame and again in the next one.
// The group is returned open, so callers add further conditions or actions to it.
Group FirstLoop() {
    return Group()
        .condition(std::move(Always().everyLoop()))
        .condition(SystemCondition(SystemConditions::kRunOnce));
}
// Builds the expression as text: the object's value reader followed by the index in brackets, so n
// = 0 ends in "(0)".
std::string ValueOf(uint16_t oi, int n) {
    return ObjectExpr(kActiveKind, CE::kAlterableValueAt, oi) + "(" + std::to_string(n) + ")";
}
std::string StringOf(uint16_t oi, int n) {
    return ObjectExpr(kActiveKind, CE::kAlterableStringAt, oi) + "(" + std::to_string(n) + ")";
}
// Every loop of every frame adds 1 to a global value: the loops the whole run made.
Group CountLoop(uint16_t global) {
    // Without a run-once condition, a second loop in some frame would push the total of a
    // three-frame run above 3.
    return Group().condition(std::move(Always().everyLoop())).action(AddToGlobal(global, "1"));
}
// Each frame adds 1 to value 0 of every object and "x" to its string 0.
Group Work(uint16_t oi) {
    // The string action reads the object's own string and appends to it, so a string that is
    // carried over grows "x", "xx", "xxx", while one that starts afresh ends as "x".
    return FirstLoop()
        .action(ObjectDoes(kActiveKind, oi, CA::kAddToAlterableValue).param(ValueIndex(0)).param(Expr("1")))
        .action(ObjectDoes(kActiveKind, oi, CA::kSetAlterableString)
                    .param(StringIndex(0))
                    .param(StringExpr(StringOf(oi, 0) + " + \"x\"")));
}

AppSpec ThreeFrames(const std::string& keeperName) {
    AppSpec spec;
    PropertiesSpec plain;
    plain.objectFlags = ObjectFlags::kAlterableData | ObjectFlags::kSprite;
    // Copied from the plain properties so that the global flag is the only difference; a different
    // result for the two definitions then comes from that flag.
    PropertiesSpec global = plain;
    global.objectFlags |= kGlobalObjectFlag;
    spec.definitions = {
        DefinitionSpec{.number = kKeeper, .kind = kActiveKind, .name = keeperName, .properties = PropertiesBody(global)},
        DefinitionSpec{.number = kPlain, .kind = kActiveKind, .name = "Plain", .properties = PropertiesBody(plain)},
    };
    FrameSpec frame;
    // Two keepers (the newest object comes first in its definition's chain) and one plain object.
    frame.items = {{1, kKeeper, 10, 10, 0, 0}, {2, kKeeper, 40, 10, 0, 0}, {3, kPlain, 70, 10, 0, 0}};
    // The program of the first two frames. The jump to the next frame is its last group, after
    // both objects have been worked on.
    EventProgramWriter middle;
    middle.group(CountLoop(2));
    middle.group(Work(kKeeper));
    middle.group(Work(kPlain));
    middle.group(FirstLoop().action(Action(kStoryboard, 0))); // next frame
    frame.events.raw(middle.bytes());
    FrameSpec last = frame;
    EventProgramWriter report;
    report.group(CountLoop(2));
    report.group(Work(kKeeper));
    report.group(Work(kPlain));
    // Placed after the work groups so that the report includes the third frame's own addition: 2
    // carried over plus 1 gives 3 for a keeper, 0 plus 1 gives 1 for the plain object.
    report.group(FirstLoop()
                     .action(SetGlobal(0, ValueOf(kKeeper, 0)))
                     .action(SetGlobal(1, ValueOf(kPlain, 0)))
                     .action(SetGlobalString(0, StringOf(kKeeper, 0)))
                     .action(SetGlobalString(1, StringOf(kPlain, 0)))
                     .action(Action(kStoryboard, 4))); // end the application
    // Assigned, not appended: this frame is a copy that already holds the middle program, and the
    // report has to replace it.
    last.events = Bytes().raw(report.bytes());
    spec.frames = {frame, frame, last};
    // Slots 0 and 1 receive the keeper's and the plain object's value, slot 2 counts loops; the
    // two strings follow the same order as the values.
    spec.globalValues = {0, 0, 0};
    spec.globalStrings = {"", ""};
    return spec;
}

TEST(GlobalObjects, KeepValuesAndStringsAcrossThreeFrames) {
    PlayedApp played(ThreeFrames("Keeper"));
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    ASSERT_TRUE(played.playToEnd(20));
    EXPECT_EQ(played.app()->endError, 0);
    EXPECT_EQ(played.globalInt(2), 3) << "one loop a frame";
    EXPECT_EQ(played.globalInt(0), 3) << "a global object's value went on from frame to frame";
    EXPECT_EQ(played.globalString(0), "xxx");
    EXPECT_EQ(played.globalInt(1), 1) << "a plain object starts each frame afresh";
    EXPECT_EQ(played.globalString(1), "x");
    EXPECT_EQ(GlobalObjectItemCount(played.app()), 0u) << "the store goes when the run stops";
}

// Two counters of one definition (one adds 1 each frame, the other 10), a text object that adds
// "b" to its run-time string each frame, and a counter named as the text object whose maximum is
// raised in the first frame only: each keeps its own state across three frames.
AppSpec CountersAndText() {
    constexpr uint16_t kCounters = 1, kBanner = 2, kBannerCounter = 3;
    AppSpec spec;
    // The maximum of 100 is deliberately low: the banner counter gets 100 added in every frame and
    // can reach 300 only with a raised maximum.
    CounterSpec counter{.initial = 0, .maximum = 100, .objectFlags = 0x0200 | kGlobalObjectFlag};
    TextSpec text{.paragraphs = {{.text = "a"}, {.text = "second"}}, .objectFlags = 0x0200 | kGlobalObjectFlag};
    // The text and the last counter have names that differ only in letter case, so their kinds are
    // what must keep their stored states apart.
    spec.definitions = {
        DefinitionSpec{.number = kCounters, .kind = kCounterKind, .name = "Counters", .properties = CounterBody(counter)},
        DefinitionSpec{.number = kBanner, .kind = kTextKind, .name = "Banner", .properties = TextBody(text)},
        DefinitionSpec{.number = kBannerCounter, .kind = kCounterKind, .name = "BANNER", .properties = CounterBody(counter)},
    };
    FrameSpec frame;
    // Both counters come from one definition, so their X positions, 10 and 40, are what the events
    // use to tell them apart.
    frame.items = {{1, kCounters, 10, 10, 0, 0}, {2, kCounters, 40, 10, 0, 0}, {3, kBanner, 10, 40, 0, 0},
                   {4, kBannerCounter, 10, 80, 0, 0}};
    // Narrows the group to the counter at the given X, so its actions and expressions deal with
    // that one and not with its twin.
    auto at = [](int32_t x) {
        return FirstLoop().condition(ObjectIs(kCounterKind, kCounters, CommonConditions::kCompareX).param(Compare(kEqual, std::to_string(x))));
    };
    auto work = [&](EventProgramWriter& w) {
        // Unequal steps expose a mix-up: if the two values changed places after the first frame,
        // this counter would go from 10 to 11 instead of from 1 to 2.
        w.group(at(10).action(CounterDoes(kCounters, CounterActions::kAdd, "1")));
        w.group(at(40).action(CounterDoes(kCounters, CounterActions::kAdd, "10")));
        w.group(FirstLoop().action(TextDoes(kBanner, TextActions::kSetString).param(StringExpr(TextExpr(kBanner, TextExpressions::kString) + " + \"b\""))));
        w.group(FirstLoop().action(CounterDoes(kBannerCounter, CounterActions::kAdd, "100")));
    };
    EventProgramWriter first, middle, last;
    for (EventProgramWriter* w : {&first, &middle, &last}) w->group(CountLoop(4));
    // Only the first program raises the maximum, so totals of 200 and 300 in the later frames
    // depend on the maximum being carried over with the value.
    first.group(FirstLoop().action(CounterDoes(kBannerCounter, CounterActions::kSetMaximum, "1000")));
    for (EventProgramWriter* w : {&first, &middle, &last}) work(*w);
    first.group(FirstLoop().action(Action(kStoryboard, 0)));
    middle.group(FirstLoop().action(Action(kStoryboard, 0)));
    // The reports follow the work groups, so they read the totals after the third addition: 3 for
    // the counter at 10 and 30 for the one at 40.
    last.group(at(10).action(SetGlobal(0, CounterExpr(kCounters))));
    last.group(at(40).action(SetGlobal(1, CounterExpr(kCounters))));
    last.group(FirstLoop()
                   .action(SetGlobal(2, CounterExpr(kBannerCounter)))
                   .action(SetGlobal(3, TextExpr(kBanner, TextExpressions::kParagraph)))
                   .action(SetGlobalString(0, TextExpr(kBanner, TextExpressions::kString)))
                   .action(Action(kStoryboard, 4)));
    // The frame has no events yet, so each copy can simply have its own program added; the items
    // are the same in all three.
    FrameSpec f1 = frame, f2 = frame, f3 = frame;
    f1.events.raw(first.bytes());
    f2.events.raw(middle.bytes());
    f3.events.raw(last.bytes());
    spec.frames = {f1, f2, f3};
    // Slots 0 to 2 take the counters, 3 the text's paragraph number and 4 the loop count.
    spec.globalValues = {0, 0, 0, 0, 0};
    spec.globalStrings = {""};
    return spec;
}

TEST(GlobalObjects, CountersAndTextKeepTheirStateAcrossThreeFrames) {
    PlayedApp played(CountersAndText());
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    ASSERT_TRUE(played.playToEnd(20));
    EXPECT_EQ(played.globalInt(4), 3) << "one loop a frame";
    EXPECT_EQ(played.globalInt(0), 3) << "the older counter took the older one's value";
    EXPECT_EQ(played.globalInt(1), 30) << "the newest counter took the newest one's value";
    EXPECT_EQ(played.globalInt(2), 300) << "the counter kept its raised maximum, apart from the text of its name";
    // The text starts as its first paragraph, "a", and gains one "b" in each of the three frames.
    EXPECT_EQ(played.globalString(0), "abbb");
    EXPECT_EQ(played.globalInt(3), 0) << "the run-time string is shown (no paragraph)";
}

TEST(GlobalObjects, KeysAreNameAndKindWithoutRegardToCase) {
    // The entries start zeroed, so the six bytes copied into a name are followed by its
    // terminator.
    ObjectInfoEntry a{}, b{}, c{};
    std::memcpy(a.name, "Keeper", 6);
    a.kind = 2;
    std::memcpy(b.name, "KEEPER", 6);
    b.kind = 2;
    // Copied once the name is filled in, so that only the kind differs between the two keys.
    c = a;
    c.kind = 7;
    EXPECT_EQ(MakeGlobalObjectKey(a), "Keeper::2");
    EXPECT_EQ(MakeGlobalObjectKey(c), "Keeper::7") << "a counter of the same name is kept apart";
    // A full-length name without its terminator stays inside the entry.
    std::memset(a.name, 'n', sizeof a.name);
    // The key must hold exactly as many letters as the name field has bytes; reading on to look
    // for a terminator would take in the fields behind it.
    EXPECT_EQ(MakeGlobalObjectKey(a), std::string(sizeof a.name, 'n') + "::2");
}

} // namespace
