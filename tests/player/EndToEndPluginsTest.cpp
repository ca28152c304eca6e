// Plug-ins through the real player path: applications written by the application writer list
// the stage-effects object or the probe, are opened by the loader and played by the state
// machine in virtual time; plug-in objects are made from frame items, handled each loop and
// destroyed through the object list; the pixel expression reads what the frame shows.
#include "player/runtime/AppRecord.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/ObjectProperties.h"
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RenderApp.h"
#include "tests/support/RunProgram.h"
#include "tests/support/probe/ProbeApps.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;
using Lines = std::vector<std::string>;

namespace {

constexpr int16_t kFirstPluginKind = 32;

Group EveryLoop(Element first = Always()) {
    return Group().condition(std::move(first.everyLoop()));
}

DefinitionSpec PluginDefinition(uint16_t number, const Bytes& editData, uint16_t qualifier = 0xFFFF) {
    DefinitionSpec d;
    d.number = number;
    d.kind = kFirstPluginKind;
    d.name = "Plug-in object";
    PropertiesSpec p;
    p.editData = editData;
    p.qualifiers[0] = qualifier;
    d.properties = PropertiesBody(p);
    return d;
}

// The stage-effects object's stored data as its first version wrote it: the header and two
// words of its own, shorter than the current block.
Bytes OlderLumenkitData() {
    return ExtensionEditData(1, Bytes().u32(0x11223344).u32(0x55667788));
}

constexpr uint32_t kBackground = 0x00302010;
constexpr uint32_t kBackdropColour = 0x00336699;

TEST(EndToEndPlugins, StageEffectsObjectWithOlderDataReadsTheBackdropPixel) {
    constexpr uint16_t kEffects = 1, kBackdrop = 2;
    AppSpec spec;
    spec.extensionLists = {ExtensionListBody({{0, "lumenkit"}}, 1)};
    DefinitionSpec backdrop;
    backdrop.number = kBackdrop;
    backdrop.kind = 0;
    backdrop.properties = ShapeBackdropBody(2, 1, kBackdropColour, 40, 30);
    spec.definitions = {PluginDefinition(kEffects, OlderLumenkitData()), backdrop};
    FrameSpec frame;
    frame.background = kBackground;
    frame.items = {{1, kBackdrop, 100, 50, 0, 0}, {2, kEffects, 10, 10, 0, 0}};

    EventProgramWriter events;
    const auto pixel = [](int x, int y) {
        return "$32.80[1](" + std::to_string(x) + ", " + std::to_string(y) + ")";
    };
    events.group(EveryLoop()
                     .action(SetGlobal(0, pixel(110, 60)))
                     .action(SetGlobal(1, pixel(5, 5)))
                     .action(SetGlobal(2, pixel(-1, 5) + " + " + pixel(320, 0) + " + " + pixel(0, 240)))
                     .action(SetGlobal(3, pixel(100 + 39, 50 + 29) + " - " + pixel(100 + 40, 50))));
    // Its conditions hold when asked; its actions change nothing and read nothing.
    const auto stageEvent = [] {
        return Condition(kFirstPluginKind, ExtensionConditionNumber(0), kEffects)
            .param(StringExpr("\"mouseUp\""));
    };
    events.group(EveryLoop(stageEvent())
                     .action(Action(kFirstPluginKind, ExtensionActionNumber(7), kEffects).param(Expr("45")))
                     .action(Action(kFirstPluginKind, ExtensionActionNumber(22), kEffects))
                     .action(AddToGlobal(4, "1")));
    // Negated, the condition fails for the object, and so the group.
    events.group(EveryLoop(stageEvent().negated()).action(AddToGlobal(5, "1")));
    frame.events.raw(events.bytes());
    spec.frames = {frame};

    PlayedApp played(spec);
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    ASSERT_TRUE(played.playLoops(1));
    // The older data became the current block, its header kept and its options set.
    ObjectDefinition* definition = GetDefinition(played.app(), kEffects);
    ASSERT_NE(definition, nullptr);
    PropertiesView view(definition->properties, definition->propertiesSize);
    EXPECT_EQ(view.editDataSize(), 84u);
    const uint32_t edit = view.editData();
    EXPECT_EQ(view.u32(edit), 84u);
    EXPECT_EQ(view.u32(edit + 8), 2u);
    EXPECT_EQ(view.u8(edit + 20), 1);
    EXPECT_EQ(view.u8(edit + 21), 1);
    ASSERT_EQ(played.state()->objectCount, 1);

    ASSERT_TRUE(played.play(5));
    EXPECT_EQ(played.globalInt(0), int32_t(kBackdropColour));
    EXPECT_EQ(played.globalInt(1), int32_t(kBackground));
    EXPECT_EQ(played.globalInt(2), 0) << "points outside the display read as 0";
    EXPECT_EQ(played.globalInt(3), int32_t(kBackdropColour - kBackground)) << "the backdrop's last pixel";
    EXPECT_EQ(played.globalInt(4), 5);
    EXPECT_EQ(played.globalInt(5), 0);
}

// The probe's object made from a frame item, handled every loop, and destroyed by its own action
// through the object list; another one destroyed at the frame's end.
TEST(EndToEndPlugins, PluginObjectsLiveThroughTheObjectList) {
    ScratchFolder scratch;
    ProbeJournal journal(scratch.nativeFile("journal.txt"));
    constexpr uint16_t kKept = 1, kDestroyed = 2;
    const Bytes current = Bytes().u32(24).u32(0).u32(2).u32(0).u32(0).u32(0);
    AppSpec spec;
    spec.extensionLists = {ExtensionListBody({{0, "probe"}}, 1)};
    spec.definitions = {PluginDefinition(kKept, current), PluginDefinition(kDestroyed, current)};
    FrameSpec frame;
    frame.items = {{1, kKept, 12, 34, 0, 0}, {2, kDestroyed, 56, 78, 0, 0}};
    EventProgramWriter events;
    events.group(EveryLoop().action(AddToGlobal(0, "1")));
    events.group(
        EveryLoop(CompareGlobal(0, kEqual, "3"))
            .action(Action(kFirstPluginKind, ExtensionActionNumber(probe::Action::kDestroy), kDestroyed)));
    // The probe's sum expression, evaluated for the kept object.
    events.group(EveryLoop().action(SetGlobal(1, "$32.80[1](20, 22)")));
    // Its event raised at once in loop 2 and pushed to the end of loop 4: G2 = 2 + 4.
    const auto probeAction = [](int code) {
        return Action(kFirstPluginKind, ExtensionActionNumber(code), kKept);
    };
    events.group(EveryLoop(CompareGlobal(0, kEqual, "2")).action(probeAction(probe::Action::kRaise)));
    events.group(EveryLoop(CompareGlobal(0, kEqual, "4")).action(probeAction(probe::Action::kPush)));
    events.group(Group()
                     .condition(Condition(kFirstPluginKind,
                                          ExtensionConditionNumber(probe::Condition::kRaised), kKept))
                     .action(AddToGlobal(2, "G#0")));
    // Negated for the object: holds when its parameter is 0, in loop 3 only.
    events.group(EveryLoop(Condition(kFirstPluginKind,
                                     ExtensionConditionNumber(probe::Condition::kFirstNonZero), kKept)
                               .param(Expr("G#0 - 3"))
                               .negated())
                     .action(AddToGlobal(3, "1")));
    frame.events.raw(events.bytes());
    spec.frames = {frame};

    {
        PlayedApp played(spec);
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        ASSERT_TRUE(played.play(6));
        EXPECT_EQ(played.globalInt(0), 6);
        EXPECT_EQ(played.globalInt(1), 42);
        EXPECT_EQ(played.globalInt(2), 2 + 4);
        EXPECT_EQ(played.globalInt(3), 1);
    }
    const Lines calls =
        journal.calls({"Initialize", "GetRunObjectInfos", "LoadObject", "StartApp", "StartFrame",
                       "GetRunObjectDataSize", "CreateRunObject", "HandleRunObject", "DestroyRunObject",
                       "EndFrame", "EndApp", "UnloadObject", "Free"});
    const Lines expected = {
        "Initialize zero=0 version=0x20040FE",
        "GetRunObjectInfos sub=",
        "StartApp previous=0 user=42",
        "LoadObject version=2 size=24 one=1",
        "LoadObject version=2 size=24 one=1",
        "StartFrame 0",
        "GetRunObjectDataSize",
        "CreateRunObject object=0 x=12 y=34",
        "GetRunObjectDataSize",
        "CreateRunObject object=1 x=56 y=78",
        "HandleRunObject object=0 first",
        "HandleRunObject object=1 first",
        "DestroyRunObject object=1 fast=0",
        "DestroyRunObject object=0 fast=1",
        "EndFrame 0",
        "EndApp",
        "UnloadObject one=1", // the definitions go with the application
        "UnloadObject one=1",
        "Free",
    };
    EXPECT_EQ(calls, expected);
}

} // namespace

// Two frames, each with a probe object: the first moves to the second by its events, which end
// the application; the probe sees each frame and its object come and go in order.
TEST(EndToEndPlugins, PluginCallsFollowTheFramesTheEventsMoveThrough) {
    ScratchFolder scratch;
    ProbeJournal journal(scratch.nativeFile("journal.txt"));
    constexpr int16_t kStoryboard = -3;
    const Bytes current = Bytes().u32(24).u32(0).u32(2).u32(0).u32(0).u32(0);
    AppSpec spec;
    spec.extensionLists = {ExtensionListBody({{0, "probe"}}, 1)};
    spec.definitions = {PluginDefinition(1, current)};
    const auto frameLeavingBy = [&](int16_t storyboardAction, int32_t x) {
        FrameSpec frame;
        frame.items = {{1, 1, x, 0, 0, 0}};
        EventProgramWriter events;
        events.group(EveryLoop().action(AddToGlobal(0, "1")));
        events.group(EveryLoop(CompareGlobal(0, kEqual, "2")).action(Action(kStoryboard, storyboardAction)));
        events.group(EveryLoop(CompareGlobal(0, kEqual, "2")).action(SetGlobal(0, "0")));
        frame.events.raw(events.bytes());
        return frame;
    };
    spec.frames = {frameLeavingBy(0, 10), frameLeavingBy(4, 20)}; // next frame; end
    {
        PlayedApp played(spec);
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        ASSERT_TRUE(played.playToEnd(20));
        EXPECT_EQ(played.allLoops(), 4);
    }
    EXPECT_EQ(journal.calls({"StartApp", "StartFrame", "CreateRunObject", "DestroyRunObject", "EndFrame",
                             "EndApp", "Free"}),
              (Lines{"StartApp previous=0 user=42", "StartFrame 0", "CreateRunObject object=0 x=10 y=0",
                     "DestroyRunObject object=0 fast=1", "EndFrame 0", "StartFrame 1",
                     "CreateRunObject object=0 x=20 y=0", "DestroyRunObject object=0 fast=1", "EndFrame 1",
                     "EndApp", "Free"}));
}

// A qualifier groups objects of two definitions: an action on it reaches every object of both,
// and a condition on it selects among them for the actions that follow.
TEST(EndToEndPlugins, QualifiedEventsReachTheObjectsOfEveryDefinitionInTheGroup) {
    ScratchFolder scratch;
    ProbeJournal journal(scratch.nativeFile("journal.txt"));
    constexpr uint16_t kQualifier = 3;
    const Bytes current = Bytes().u32(24).u32(0).u32(2).u32(0).u32(0).u32(0);
    AppSpec spec;
    spec.extensionLists = {ExtensionListBody({{0, "probe"}}, 1)};
    spec.definitions = {PluginDefinition(1, current, kQualifier), PluginDefinition(2, current, kQualifier),
                        PluginDefinition(4, current)};
    FrameSpec frame;
    frame.items = {{1, 1, 0, 0, 0, 0}, {2, 2, 0, 0, 0, 0}, {3, 2, 0, 0, 0, 0}, {4, 4, 0, 0, 0, 0}};
    EventProgramWriter events;
    events.qualifier(kQualifier, uint16_t(kFirstPluginKind));
    const auto onGroup = [](int code) {
        return Action(kFirstPluginKind, ExtensionActionNumber(code), QualifierId(kQualifier));
    };
    events.group(EveryLoop(CompareGlobal(0, kEqual, "0"))
                     .action(onGroup(probe::Action::kJournalValues).param(Expr("1")).param(Expr("2")))
                     .action(SetGlobal(0, "1")));
    // The condition holds for no object when negated: its parameter is not 0.
    events.group(
        EveryLoop(Condition(kFirstPluginKind, ExtensionConditionNumber(probe::Condition::kFirstNonZero),
                            QualifierId(kQualifier))
                      .param(Expr("5"))
                      .negated())
            .action(onGroup(probe::Action::kJournalValues).param(Expr("3")).param(Expr("4"))));
    frame.events.raw(events.bytes());
    spec.frames = {frame};
    {
        PlayedApp played(spec);
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        ASSERT_TRUE(played.play(2));
        EXPECT_EQ(played.globalInt(0), 1);
    }
    Lines actions;
    for (const std::string& line : journal.calls({"Action"})) actions.push_back(line);
    // Definition by definition; each definition's newest object first.
    EXPECT_EQ(actions,
              (Lines{"Action 0 object=0 a=1 b=2", "Action 0 object=2 a=1 b=2", "Action 0 object=1 a=1 b=2"}));
}

// The one loading failure the player program's own runs do not show elsewhere: a list entry whose
// size runs past its list, after a plug-in that loaded. That plug-in is freed again, and the
// application does not open.
TEST(EndToEndPlugins, AListEntryOfABadSizeUnloadsThePluginsAndTheApplicationDoesNotOpen) {
    ScratchFolder scratch;
    ProbeJournal journal(scratch.nativeFile("journal.txt"));
    const std::string app = scratch.nativeFile("app.pkd");
    SaveBytes(app, AppListing({{0, "probe"}, {1, "lumenkit", "", int16_t(400)}}, 2));
    ProgramRun run = RunProgram(std::string(ZR_BIN_DIR) + "/player", {"/F", app}, scratch.native(),
                                {"ZR_STOP_AFTER_MS=500"});
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find("File error!"), std::string::npos) << run.errors;
    EXPECT_EQ(journal.lines(),
              (Lines{"Initialize zero=0 version=0x20040FE", "GetRunObjectInfos sub=", "Free"}));
}
