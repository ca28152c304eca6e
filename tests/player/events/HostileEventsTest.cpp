// Event programs a hostile author could write, played through the real player path: written by
// the application writer, opened by the loader (whose extension host loads the probe and the
// built plug-ins) and played by the state machine. Object parameters stored as something else,
// routines aimed at objects of another kind, events that raise themselves, positions far outside
// the frame.
#include "extension-interface/ObjectHeader.h"
#include "fuzz/PluginApp.h"
#include "fuzz/PluginSeeds.h"
#include "player/events/Evaluation.h"
#include "player/runtime/PlayerServicesHost.h"
#include "tests/player/events/EnumerationWork.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/probe/ProbeApps.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;
using Lines = std::vector<std::string>;

namespace {

constexpr int16_t kProbeKind = 32, kEffectsKind = 33;
constexpr uint16_t kProbe = 1, kOtherProbe = 2, kEffects = 3;
constexpr uint32_t kBackground = 0x00302010;

Group EveryLoop(Element first = Always()) {
    return Group().condition(std::move(first.everyLoop()));
}
Element ProbeAction(int code, uint16_t objectInfo = kProbe) {
    return Action(kProbeKind, ExtensionActionNumber(code), objectInfo);
}
Element ProbeCondition(int code, uint16_t objectInfo = kProbe) {
    return Condition(kProbeKind, ExtensionConditionNumber(code), objectInfo);
}

// Two probe objects (numbers 0 and 1) and a stage-effects object (number 2), the events given.
AppSpec ProbeApp(const EventProgramWriter& events) {
    const Bytes probeData = Bytes().u32(24).u32(0).u32(2).u32(0).u32(0).u32(0);
    AppSpec spec;
    spec.extensionLists = {ExtensionListBody({{0, "probe"}, {1, "lumenkit"}}, 2)};
    spec.definitions = {
        zrfuzz::PluginAppDefinition(kProbe, kProbeKind, probeData),
        zrfuzz::PluginAppDefinition(kOtherProbe, kProbeKind, probeData),
        zrfuzz::PluginAppDefinition(kEffects, kEffectsKind, ExtensionEditData(2, Bytes().zeros(64)))};
    FrameSpec frame;
    frame.background = kBackground;
    frame.items = {{1, kProbe, 5, 5, 0, 0}, {2, kOtherProbe, 15, 15, 0, 0}, {3, kEffects, 25, 25, 0, 0}};
    frame.events.raw(events.bytes());
    spec.frames = {frame};
    return spec;
}

class HostileEvents : public ::testing::Test {
protected:
    ScratchFolder scratch;
    ProbeJournal journal{scratch.nativeFile("journal.txt")};

    // The probe's journal lines that start with prefix, after playing the events for loops.
    Lines Play(const EventProgramWriter& events, int loops, const std::string& prefix) {
        PlayedApp played(ProbeApp(events));
        EXPECT_TRUE(played.started()) << "load error " << played.loadError();
        EXPECT_TRUE(played.play(loops)) << "the frame plays on";
        globals.clear();
        for (int i = 0; i < 5; ++i) globals.push_back(played.globalInt(i));
        Lines kept;
        for (const std::string& line : journal.lines())
            if (line.rfind(prefix, 0) == 0) kept.push_back(line);
        return kept;
    }
    std::vector<int32_t> globals;
};

// A routine that takes its parameter as an object gets an object of the frame only for a
// parameter stored as an object; a number, a text, a constant or a zone is no object, in the
// action's parameter service and in the condition's parameter record alike.
TEST_F(HostileEvents, AnObjectParameterIsAnObjectOnlyWhenStoredAsOne) {
    struct Case {
        const char* what;
        Parameter parameter;
        const char* action;    // what the action journals of the object it was handed
        const char* condition; // what the condition journals of the record it was handed
    };
    const Case cases[] = {
        {.what = "an object",
         .parameter = ObjectParam(kOtherProbe, kProbeKind),
         .action = "target=1 kind=32",
         .condition = "record type=1 size=10"},
        {.what = "a number that could be an address",
         .parameter = Expr("123456"),
         .action = "target=none",
         .condition = "record=none"},
        {.what = "a float", .parameter = Expr("2.5"), .action = "target=none", .condition = "record=none"},
        {.what = "a text",
         .parameter = StringExpr("\"object\""),
         .action = "target=none",
         .condition = "record=none"},
        {.what = "a 32-bit constant",
         .parameter = Long(0x7FFF0000),
         .action = "target=none",
         .condition = "record=none"},
        {.what = "a 16-bit constant",
         .parameter = Short(3, ParameterType::kAnimation),
         .action = "target=none",
         .condition = "record=none"},
        {.what = "a zone, handed as its address",
         .parameter = ZoneParam(0, 0, 640, 480),
         .action = "target=none",
         .condition = "record=none"},
        {.what = "a compared constant",
         .parameter = CompareConstant(7, kEqual),
         .action = "target=none",
         .condition = "record=none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(scratch.nativeFile("journal.txt").c_str());
        EventProgramWriter events;
        events.group(EveryLoop().action(ProbeAction(probe::Action::kJournalObject).param(c.parameter)));
        events.group(EveryLoop(ProbeCondition(probe::Condition::kObjectRecord).param(c.parameter)));
        const Lines lines = Play(events, 1, "");
        Lines routines;
        for (const std::string& line : lines)
            if (line.rfind("Action", 0) == 0 || line.rfind("Condition", 0) == 0) routines.push_back(line);
        EXPECT_EQ(routines, (Lines{std::string("Action " + std::to_string(probe::Action::kJournalObject) +
                                               " object=0 ") +
                                       c.action,
                                   std::string("Condition 2 object=0 ") + c.condition}));
    }
}

// An element of the probe's kind that names the stage-effects object (or the reverse) reaches
// no routine: each plug-in reads its own data behind the header of the objects it is handed.
TEST_F(HostileEvents, RoutinesOfAKindAreHandedOnlyObjectsOfThatKind) {
    EventProgramWriter events;
    events.group(
        EveryLoop()
            .action(ProbeAction(probe::Action::kJournalValues, kEffects).param(Expr("1")).param(Expr("2")))
            .action(ProbeAction(probe::Action::kJournalValues).param(Expr("3")).param(Expr("4")))
            .action(SetGlobal(0, "$32.80[3](2, 40)"))
            .action(SetGlobal(1, "$32.80[1](2, 40)"))
            .action(SetGlobal(2, "$33.80[1](0, 0)"))
            .action(SetGlobal(4, "$33.80[3](0, 0)")));
    events.group(EveryLoop(ProbeCondition(probe::Condition::kFirstNonZero, kEffects).param(Expr("5")))
                     .action(AddToGlobal(3, "1")));
    const Lines lines = Play(events, 2, "");
    Lines routines;
    for (const std::string& line : lines)
        if (line.rfind("Action", 0) == 0 || line.rfind("Condition", 0) == 0 ||
            line.rfind("Expression", 0) == 0)
            routines.push_back(line);
    EXPECT_EQ(routines, (Lines{"Action 0 object=0 a=3 b=4", "Expression 0 object=0 a=2 b=40",
                               "Action 0 object=0 a=3 b=4", "Expression 0 object=0 a=2 b=40"}));
    EXPECT_EQ(globals, (std::vector<int32_t>{0, 42, 0, 0, int32_t(kBackground)}));
}

// The probe's raised condition runs an action that raises it again: the nesting ends at the
// depth bound, the rest dropped, and the frame plays on.
TEST_F(HostileEvents, AnEventThatRaisesItselfStopsAtTheDepthBound) {
    EventProgramWriter events;
    events.group(EveryLoop(CompareGlobal(1, kEqual, "0"))
                     .action(SetGlobal(1, "1"))
                     .action(ProbeAction(probe::Action::kRaise)));
    events.group(Group()
                     .condition(ProbeCondition(probe::Condition::kRaised))
                     .action(AddToGlobal(0, "1"))
                     .action(ProbeAction(probe::Action::kRaise)));
    const Lines raised = Play(events, 3, "Condition 0");
    // The loop's own list is the outermost; each raise nests one more.
    EXPECT_EQ(globals[0], kMaxEventDepth - 1);
    EXPECT_EQ(raised.size(), size_t(kMaxEventDepth - 1));
}

// The physics object's enumeration raises its "on body" event for each body; an event that
// enumerates again nests until the bound, for one body as for two.
// An enumeration started again from its own event stops at the depth bound, or sooner at the loop's
// budget of work when the bound would allow more.
TEST(HostileEventsPhysics, AnEnumerationStartedFromItsOwnEventStopsAtTheDepthBoundOrTheLoopsWork) {
    constexpr int kOnBody = 57, kEnumerateBodies = 349, kCreateBody = 11;
    for (int bodies : {1, 2}) {
        SCOPED_TRACE(bodies);
        EventProgramWriter events;
        Group make = EveryLoop(CompareGlobal(9, kEqual, "0")).action(SetGlobal(9, "1"));
        for (int i = 0; i < bodies; ++i)
            make.action(Action(zrfuzz::kPhysicsKind, ExtensionActionNumber(kCreateBody), zrfuzz::kPhysics)
                            .param(Expr(std::to_string(100 + 50 * i)))
                            .param(Expr("100"))
                            .param(Expr("0")));
        make.action(Action(zrfuzz::kPhysicsKind, ExtensionActionNumber(kEnumerateBodies), zrfuzz::kPhysics));
        events.group(std::move(make));
        events.group(Group()
                         .condition(Condition(zrfuzz::kPhysicsKind, ExtensionConditionNumber(kOnBody),
                                              zrfuzz::kPhysics))
                         .action(AddToGlobal(0, "1"))
                         .action(Action(zrfuzz::kPhysicsKind, ExtensionActionNumber(kEnumerateBodies),
                                        zrfuzz::kPhysics)));
        PlayedApp played(zrfuzz::PluginApp(events.bytes()));
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        ASSERT_TRUE(played.play(2));
        // Each level below the bound runs the event once per body: bodies + bodies^2 + ...
        int64_t byDepth = 0, level = 1;
        for (int depth = 2; depth <= kMaxEventDepth; ++depth) byDepth += level *= bodies;
        // An event costs its list, its one pair and its two actions; the deepest ones ask for the
        // lists the bound drops as well.
        const int64_t byWork = EnumerationEventsWithinTheLoopsWork(bodies, 1);
        if (byDepth < byWork)
            EXPECT_EQ(played.globalInt(0), byDepth);
        else
            EXPECT_NEAR(played.globalInt(0), byWork, 2 * kMaxEventDepth) << "the depth bound alone allows " << byDepth;
    }
}

// Every seed of the plug-in fuzz target: each routine of both plug-ins with parameters of the
// declared types and of others, played as the target plays them.
TEST(HostileEventsPhysics, EveryRoutineOfBothPlugInsTakesParametersOfEveryType) {
    for (const auto& [name, bytes] : zrfuzz::PluginSeeds()) {
        SCOPED_TRACE(name);
        PlayedApp played(zrfuzz::PluginApp(bytes));
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        EXPECT_TRUE(played.play(3));
        EXPECT_EQ(played.globalInt(9), 1) << "the bodies were made";
    }
}

// Positions a plug-in sets are held within reach of the frame, as frame items are at load:
// whatever a routine computes, the display's arithmetic stays in 32 bits.
TEST_F(HostileEvents, PositionsSetThroughTheServiceAreHeldNearTheFrame) {
    struct Case {
        const char* x;
        const char* y;
        int32_t heldX, heldY;
    };
    const Case cases[] = {
        {.x = "12", .y = "-34", .heldX = 12, .heldY = -34},
        {.x = "2000000000", .y = "-2000000000", .heldX = kFarthestPosition, .heldY = -kFarthestPosition},
        {.x = "536870912", .y = "-536870913", .heldX = kFarthestPosition, .heldY = -kFarthestPosition},
        {.x = "1.0e30",
         .y = "0 - 1.0e30",
         .heldX = -kFarthestPosition,
         .heldY = -kFarthestPosition}, // out of 32 bits: INT32_MIN
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x) + ", " + c.y);
        EventProgramWriter events;
        events.group(
            EveryLoop().action(ProbeAction(probe::Action::kSetPosition).param(Expr(c.x)).param(Expr(c.y))));
        PlayedApp played(ProbeApp(events));
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        ASSERT_TRUE(played.playLoops(1));
        ObjectHeader* object = played.state()->objectTable[0].object;
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->x, c.heldX);
        EXPECT_EQ(object->y, c.heldY);
        ASSERT_TRUE(played.playLoops(3)) << "and the frame goes on drawing it";
    }
}

} // namespace
