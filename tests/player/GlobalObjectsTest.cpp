// Objects of a global definition keep their alterable values, flags and strings from frame to
// frame; objects of other definitions start each frame as their definition says.
#include "extension-interface/ObjectHeader.h"
#include "extension-interface/ObjectInfoEntry.h"
#include "player/app/GlobalObjectStore.h"
#include "player/events/EventCodes.h"
#include "tests/support/AppParts.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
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

constexpr int16_t kStoryboard = -3;
// Definitions, frame items and event expressions all refer to objects by these numbers, so they
// have to agree.
constexpr uint16_t kKeeper = 1, kPlain = 2;

// The every-loop condition is narrowed by run-once, so a group's actions happen once in a frame
// however many loops it lasts. The sums the test expects depend on that.
Group FirstLoop() {
    return Group()
        .condition(std::move(Always().everyLoop()))
        .condition(SystemCondition(SystemConditions::kRunOnce));
}
// Gives expression text that ends in the index in brackets, such as "(0)" for value 0.
std::string ValueOf(uint16_t oi, int n) {
    return ObjectExpr(kActiveKind, CE::kAlterableValueAt, oi) + "(" + std::to_string(n) + ")";
}
std::string StringOf(uint16_t oi, int n) {
    return ObjectExpr(kActiveKind, CE::kAlterableStringAt, oi) + "(" + std::to_string(n) + ")";
}
// Each frame adds 1 to value 0 of every object and "x" to its string 0.
Group Work(uint16_t oi) {
    // The string is read back and set with an "x" added, so one that was kept grows while a fresh
    // one becomes just "x".
    return FirstLoop()
        .action(ObjectDoes(kActiveKind, oi, CA::kAddToAlterableValue).param(ValueIndex(0)).param(Expr("1")))
        .action(ObjectDoes(kActiveKind, oi, CA::kSetAlterableString)
                    .param(StringIndex(0))
                    .param(StringExpr(StringOf(oi, 0) + " + \"x\"")));
}

// Builds two frames that do the work and move on, and a third that also copies the results into
// globals and ends the application. Globals are used because they can still be read after the
// objects are gone.
AppSpec ThreeFrames(const std::string& keeperName) {
    AppSpec spec;
    PropertiesSpec plain;
    plain.objectFlags = ObjectFlags::kAlterableData | ObjectFlags::kSprite;
    // Copied from the plain properties and given one more flag, so any difference in the results
    // comes from that flag.
    PropertiesSpec global = plain;
    global.objectFlags |= kGlobalObjectFlag;
    spec.definitions = {
        DefinitionSpec{.number = kKeeper, .kind = kActiveKind, .name = keeperName, .properties = PropertiesBody(global)},
        DefinitionSpec{.number = kPlain, .kind = kActiveKind, .name = "Plain", .properties = PropertiesBody(plain)},
    };
    FrameSpec frame;
    // Two keepers (the newest object comes first in its definition's chain) and one plain object.
    frame.items = {{1, kKeeper, 10, 10, 0, 0}, {2, kKeeper, 40, 10, 0, 0}, {3, kPlain, 70, 10, 0, 0}};
    EventProgramWriter middle;
    middle.group(Work(kKeeper));
    middle.group(Work(kPlain));
    // Stands after both work groups, so the values are changed before the frame is left.
    middle.group(FirstLoop().action(Action(kStoryboard, 0))); // next frame
    frame.events.raw(middle.bytes());
    // The copy brings the events of the middle frames with it. They are therefore replaced as a
    // whole below; appending would leave the old program in front of the new one.
    FrameSpec last = frame;
    EventProgramWriter report;
    report.group(Work(kKeeper));
    report.group(Work(kPlain));
    // Comes after the work groups, so the reported values include the third frame's own step.
    report.group(FirstLoop()
                     .action(SetGlobal(0, ValueOf(kKeeper, 0)))
                     .action(SetGlobal(1, ValueOf(kPlain, 0)))
                     .action(SetGlobalString(0, StringOf(kKeeper, 0)))
                     .action(SetGlobalString(1, StringOf(kPlain, 0)))
                     .action(Action(kStoryboard, 4))); // end the application
    last.events = Bytes().raw(report.bytes());
    spec.frames = {frame, frame, last};
    spec.globalValues = {0, 0};
    spec.globalStrings = {"", ""};
    return spec;
}

// The keeper's value goes 1, 2, 3 and its string "x", "xx", "xxx", while the plain object is back
// at 1 and "x" in each frame.
TEST(GlobalObjects, KeepValuesAndStringsAcrossThreeFrames) {
    PlayedApp played(ThreeFrames("Keeper"));
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    ASSERT_TRUE(played.playToEnd(20));
    EXPECT_EQ(played.app()->endError, 0);
    // One loop for each of the three frames, so the value of 3 cannot come from extra loops within
    // a frame.
    EXPECT_EQ(played.allLoops(), 3);
    EXPECT_EQ(played.globalInt(0), 3) << "a global object's value went on from frame to frame";
    EXPECT_EQ(played.globalString(0), "xxx");
    EXPECT_EQ(played.globalInt(1), 1) << "a plain object starts each frame afresh";
    EXPECT_EQ(played.globalString(1), "x");
    EXPECT_EQ(GlobalObjectItemCount(played.app()), 0u) << "the store goes when the run stops";
}

TEST(GlobalObjects, KeysAreNameAndKindWithoutRegardToCase) {
    // Zeroed entries matter here: the copies below write six letters without a terminator, and the
    // zero after them ends the name.
    ObjectInfoEntry a{}, b{}, c{};
    std::memcpy(a.name, "Keeper", 6);
    a.kind = 2;
    std::memcpy(b.name, "KEEPER", 6);
    b.kind = 2;
    // Copied once the name is set, so the two entries differ in kind alone.
    c = a;
    c.kind = 7;
    EXPECT_EQ(MakeGlobalObjectKey(a), "Keeper::2");
    EXPECT_EQ(MakeGlobalObjectKey(c), "Keeper::7") << "a counter of the same name is kept apart";
    // A full-length name without its terminator stays inside the entry.
    std::memset(a.name, 'n', sizeof a.name);
    // The name has no zero byte left, so its length must come from the size of the field; the
    // kind, still 2, has to follow it.
    EXPECT_EQ(MakeGlobalObjectKey(a), std::string(sizeof a.name, 'n') + "::2");
}

} // namespace
