// A hostile application played by the player as it plays any: its event program hands the
// physics object numbers where objects are asked for, numbers past float range, sizes and
// boxes that are none, and asks it to draw into an object that keeps no surface. The plug-ins
// refuse each; the frame plays on and the engine reports nothing.
#include "extension-interface/ObjectTable.h"
#include "player/runtime/AppData.h"
#include "tests/kinetra/extension/KinetraObjectHost.h"
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/PhysicsGameElements.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/probe/ProbeApps.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using namespace zrtest;

constexpr int16_t kPhysicsKind = 32, kEffectsKind = 33;
constexpr uint16_t kPhysics = 1, kEffects = 2;

DefinitionSpec PluginDefinition(uint16_t number, int16_t kind, const Bytes& editData) {
    DefinitionSpec d;
    d.number = number;
    d.kind = kind;
    d.name = "Plug-in object";
    PropertiesSpec p;
    p.editData = editData;
    d.properties = PropertiesBody(p);
    return d;
}

Element Act(int code) {
    return Action(kPhysicsKind, ExtensionActionNumber(code), kPhysics);
}
// An expression of the physics object, by its code.
std::string Physics(int code) {
    return "$32." + std::to_string(80 + code) + "[1]";
}

constexpr const char* kInfinite = "1000000000.0 * 1000000000.0 * 1000000000.0 * 1000000000.0 * 1000000000.0";

TEST(KinetraPlayedInputs, AHostileEventProgramIsRefusedWhereThePluginReadsIt) {
    AppSpec spec;
    spec.extensionLists = {ExtensionListBody({{0, "kinetra"}, {1, "lumenkit"}}, 2)};
    kntest::EditData edit;
    edit.gravityY = 0.0f;
    spec.definitions = {PluginDefinition(kPhysics, kPhysicsKind, edit.bytes()),
                        PluginDefinition(kEffects, kEffectsKind, ExtensionEditData(2, Bytes().zeros(64)))};
    FrameSpec frame;
    frame.items = {{1, kPhysics, 0, 0, 0, 0}, {2, kEffects, 40, 40, 0, 0}};
    EventProgramWriter events;
    // Debug drawing into the effects object, named by its fixed value (put in G1 by the test after
    // the first loop): the group comes first, so that it runs in the second.
    events.group(Group()
                     .condition(CompareGlobal(9, kEqual, "1").everyLoop())
                     .action(SetGlobal(9, "2"))
                     .action(With(Act(267), "1"))
                     .action(With(Act(191), "G#1")));
    events.group(Group()
                     .condition(CompareGlobal(9, kEqual, "0").everyLoop())
                     .action(SetGlobal(9, "1"))
                     // Objects stored as numbers: none is taken.
                     .action(With(Act(1), "77", "0", "0", "0", "0"))
                     .action(With(Act(1), "G#9 * 4096", "0", "0", "0", "0"))
                     .action(With(Act(189), "5", "-1", "0", "0", "0", "0", "0", "0"))
                     // Numbers past float range and sizes that are none.
                     .action(With(Act(11), kInfinite, "0", "0"))
                     .action(With(Act(4), kInfinite, "0"))
                     .action(With(Act(5), kInfinite))
                     .action(With(Act(11), "100", "100", "0"))
                     .action(With(Act(29), "-1", "-20", "20", "0", "0", "0", "1", "0", "0"))
                     .action(With(Act(30), "-1", "0", "0", "0", "1", "0", "0"))
                     .action(With(Act(318), "100", "100", "0", "0"))
                     .action(With(Act(301), "200", "200", "0", "0"))
                     .action(SetGlobal(2, Physics(22)))
                     .action(SetGlobal(3, Physics(54) + "(0)")));
    // A condition on an object handed a number.
    events.group(Group()
                     .condition(Condition(kPhysicsKind, ExtensionConditionNumber(43), kPhysics)
                                    .param(Expr("123456"))
                                    .everyLoop())
                     .action(AddToGlobal(4, "1")));
    events.group(Group()
                     .condition(Condition(kPhysicsKind, ExtensionConditionNumber(43), kPhysics)
                                    .param(ObjectParam(kEffects, kEffectsKind))
                                    .everyLoop())
                     .action(AddToGlobal(5, "1")));
    // The effects object's selection action declares an object; it reads none, whatever is stored.
    events.group(Group()
                     .condition(Always().everyLoop())
                     .action(Action(kEffectsKind, ExtensionActionNumber(55), kEffects)
                                 .param(Expr("4096"))
                                 .param(StringExpr("\"loader1\"")))
                     .action(AddToGlobal(6, "1")));
    frame.events.raw(events.bytes());
    spec.frames = {frame};

    testing::internal::CaptureStderr();
    {
        PlayedApp played(spec);
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        ASSERT_TRUE(played.playLoops(1));
        FrameRunState* state = played.state();
        ASSERT_NE(state, nullptr);
        ObjectHeader* effects = nullptr;
        for (int32_t i = 0; i < state->maxObjects; ++i)
            if (ObjectHeader* o = state->objectTable[i].object; o && o->kind == kEffectsKind) effects = o;
        ASSERT_NE(effects, nullptr);
        ValueRecord fixed{};
        fixed.type = ValueType::kInteger;
        fixed.integer = int32_t(uint32_t(effects->creationId) << 16 | uint16_t(effects->number));
        SetGlobalValue(played.app(), 1, fixed);
        ASSERT_TRUE(played.play(6));
        EXPECT_EQ(played.globalInt(2), 1) << "the one body at a finite point";
        EXPECT_EQ(played.globalInt(3), 0) << "no shape of no size";
        EXPECT_EQ(played.globalInt(4), 0) << "a number is no object to test";
        EXPECT_EQ(played.globalInt(5), 0) << "an object without a body";
        EXPECT_EQ(played.globalInt(6), 6) << "the frame played every loop";
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Kinetra Assertion Failure"), std::string::npos) << err;
}

} // namespace
