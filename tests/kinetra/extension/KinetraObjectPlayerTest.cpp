// The physics object inside the player's own event engine: its actions and conditions read their
// parameters through the player's services, and the events it raises run the frame's triggered
// events before the trigger service returns. What they report is checked against mechanics.
#include "player/app/PlayerServicesEvents.h"
#include "player/runtime/EventCodes.h"
#include "player/runtime/PlayerServicesHost.h"
#include "tests/kinetra/extension/KinetraObjectHost.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/EventTestFrame.h"
#include "tests/support/PhysicsGameElements.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {

using namespace zrtest;

constexpr int16_t kKind = 32;
constexpr int16_t kActive = ObjectKind::kActive;
constexpr uint16_t kSprites = 2; // the object-info of the active objects
constexpr double kPi = 3.14159265358979323846;

ExtensionRunRecord RunRecordOf(PluginModule& module) {
    ExtensionRunRecord run{};
    for (const ExportSlot& slot : kRunTimeExportSlots) BindExport(&run, slot, module.get<void*>(slot.name));
    if (auto infos = module.get<GetRunObjectInfosRoutine>("GetRunObjectInfos")) infos(nullptr, &run.info);
    return run;
}

Element Act(int code) {
    return Action(kKind, ExtensionActionNumber(code), 1);
}
Element Cond(int code) {
    return Condition(kKind, ExtensionConditionNumber(code), 1);
}
// The physics object's expression, its arguments infix texts.
std::string X(int code, const std::vector<std::string>& arguments = {}) {
    const PhysicsObjectRef physics{kKind, 1};
    return arguments.empty() ? physics.expr(code) : physics.expr(code, arguments);
}
Parameter Sprites() {
    return ObjectParam(kSprites, kActive);
}
Group Once(uint16_t flag) {
    return Group().condition(CompareGlobal(flag, kEqual, "0").everyLoop()).action(SetGlobal(flag, "1"));
}

// A frame of the event engine with the physics object as object-info 1 and the active objects
// the test places as object-info 2; each loop the object is handled (its world steps) and then
// the frame's events run.
class KinetraInThePlayer : public ::testing::Test {
protected:
    PluginModule kinetra{std::string(ZR_BIN_DIR) + "/kinetra.zrx"};
    EventTestFrame frame;
    ObjectHeader* physics = nullptr;

    void SetUp() override {
        ASSERT_TRUE(kinetra.loaded()) << kinetra.error();
        frame.addEntry(1, kKind);
        ObjectHeader* header = frame.addObject(1);
        // The record the player would allocate for the plug-in: header, blocks and its data.
        const auto size =
            size_t(kinetra.get<GetRunObjectDataSizeRoutine>("GetRunObjectDataSize")(frame.state(), nullptr));
        physics = static_cast<ObjectHeader*>(std::realloc(header, size));
        ASSERT_NE(physics, nullptr);
        std::memset(reinterpret_cast<uint8_t*>(physics) + sizeof(ObjectHeader), 0,
                    size - sizeof(ObjectHeader));
        physics->size = int32_t(size);
        physics->self = physics;
        frame.state()->objectTable[physics->number].object = physics;
        frame.addEntry(int16_t(kSprites), kActive);
    }
    void TearDown() override {
        if (created_) kinetra.get<DestroyRunObjectRoutine>("DestroyRunObject")(physics, 0);
    }
    // After the test's objects: the plug-in, its object, the program.
    void Start(const EventProgramWriter& writer, const kntest::EditData& edit = kntest::EditData{}) {
        frame.setExtensions({RunRecordOf(kinetra)});
        InstallFrameRunServices(frame.state());
        const Bytes stored = edit.bytes();
        ASSERT_EQ(
            kinetra.get<CreateRunObjectRoutine>("CreateRunObject")(physics, stored.view().data(), nullptr),
            0);
        created_ = true;
        ASSERT_EQ(frame.start(writer), 0);
    }
    void Loop(int count = 1) {
        auto handle = kinetra.get<HandleRunObjectRoutine>("HandleRunObject");
        for (int i = 0; i < count; ++i) {
            handle(physics);
            frame.runLoop();
        }
    }
    // A global as a number, whichever type it holds.
    double Value(int32_t index) {
        const ValueRecord v = frame.global(index);
        return v.type == ValueType::kDouble ? v.number : double(v.integer);
    }

private:
    bool created_ = false;
};

TEST_F(KinetraInThePlayer, CollisionsRaisedInsideAndAfterTheStepRunTheFramesEvents) {
    frame.addObject(int16_t(kSprites), 100, 100);
    frame.addEntry(3, kActive);
    frame.addObject(3, 200, 100);
    EventProgramWriter writer;
    // Once: a static floor of type 1 and a falling box of type 2, their pair registered.
    writer.group(Once(9)
                     .action(With(Act(11), "320", "300", "0"))
                     .action(With(Act(29), "-1", "600", "20", "0", "0", "0", "0", "0.5", "0"))
                     .action(With(Act(125), "-1", "-1", "1"))
                     .action(With(Act(11), "320", "250", "0"))
                     .action(With(Act(29), "-1", "20", "20", "0", "0", "0", "1", "0.5", "0"))
                     .action(With(Act(125), "-1", "-1", "2"))
                     .action(With(Act(186), "2", "1"))
                     .action(With(Act(1).param(Sprites()), "0", "0", "0", "0")));
    // Conditions on objects narrow the selection through the player's own records.
    writer.group(Group().condition(Cond(43).param(Sprites()).everyLoop()).action(SetGlobal(5, "1")));
    writer.group(
        Group().condition(Cond(43).param(ObjectParam(3, kActive)).everyLoop()).action(SetGlobal(6, "1")));
    writer.group(Group().condition(Cond(45).param(Sprites()).everyLoop()).action(SetGlobal(7, "1")));
    writer.group(Group().condition(Cond(18)).action(AddToGlobal(0, "1")));
    writer.group(Group().condition(Cond(12)).action(AddToGlobal(1, "1")));
    writer.group(
        Group().condition(With(Cond(13), "2")).action(AddToGlobal(2, "1")).action(SetGlobal(3, X(31))));
    Start(writer);

    frame.runLoop();
    EXPECT_EQ(frame.globalInt(9), 1);
    frame.runLoop();
    EXPECT_EQ(frame.globalInt(5), 1) << "the attached object's body is static";
    EXPECT_EQ(frame.globalInt(6), 0) << "an object without a body";
    EXPECT_EQ(frame.globalInt(7), 0) << "not a bullet";
    for (int i = 0; i < 90 && frame.globalInt(1) == 0; ++i) Loop();
    EXPECT_EQ(frame.globalInt(0), 1) << "evaluation once, inside the step";
    EXPECT_EQ(frame.globalInt(1), 2) << "begin once per side, after the step";
    EXPECT_EQ(frame.globalInt(2), 1) << "for type 2 on the pass whose side 1 is the box";
    EXPECT_EQ(frame.globalInt(3), 1) << "CollBody1( reads the box's body there";
}

// The conditions on a shape of an object's body read the object parameter through the player's
// parameter service, which moves the cursor on: they keep exactly the objects whose shape
// touches. A box (object 2's body) rests on a floor of type 1; another (object 3's) hangs far
// above it.
TEST_F(KinetraInThePlayer, ConditionsOnTheShapesOfObjectsKeepTheObjectsWhoseShapesTouch) {
    ObjectHeader* resting = frame.addObject(int16_t(kSprites), 320, 279);
    ObjectHeader* hanging = frame.addObject(int16_t(kSprites), 100, 40);
    EventProgramWriter writer;
    writer.group(Once(9)
                     .action(With(Act(11), "320", "300", "0"))
                     .action(With(Act(29), "-1", "600", "20", "0", "0", "0", "0", "0.5", "0"))
                     .action(With(Act(125), "-1", "-1", "1")));
    writer.group(Once(8)
                     .action(With(Act(1).param(Sprites()), "0", "0", "0", "0"))
                     .action(With(Act(2).param(Sprites()), "20", "20", "0", "0", "0", "1", "0.5", "0"))
                     .action(With(Act(122).param(Sprites()), "-1", "2")));
    // 35: shape 0 of the object's body touches shape 0 of body 0 (the floor).
    writer.group(Group()
                     .condition(With(Cond(35).param(Sprites()), "0", "0", "0").everyLoop())
                     .action(AddToGlobal(1, "1"))
                     .action(SetGlobal(2, ObjectExpr(kActive, CommonExpressions::kX, kSprites))));
    // 37: shape 0 of the object's body touches a shape of type 1.
    writer.group(Group()
                     .condition(With(Cond(37).param(Sprites()), "0", "1").everyLoop())
                     .action(AddToGlobal(3, "1"))
                     .action(SetGlobal(4, ObjectExpr(kActive, CommonExpressions::kX, kSprites))));
    // Neither is touched by the box of another type.
    writer.group(
        Group().condition(With(Cond(37).param(Sprites()), "0", "2").everyLoop()).action(AddToGlobal(5, "1")));
    kntest::EditData edit;
    edit.allowSleep = 0;
    Start(writer, edit);

    Loop(20);
    ASSERT_GT(frame.globalInt(1), 0) << "the resting box touches the floor";
    const int32_t touching = frame.globalInt(1);
    Loop(10);
    EXPECT_EQ(frame.globalInt(1), touching + 10) << "one object kept each loop";
    EXPECT_EQ(frame.globalInt(3), frame.globalInt(1));
    EXPECT_EQ(frame.globalInt(2), resting->x) << "the one kept is the resting box";
    EXPECT_EQ(frame.globalInt(4), resting->x);
    EXPECT_NE(hanging->x, resting->x);
    EXPECT_EQ(frame.globalInt(5), 0);
}

// A condition on objects in a part of an OR group narrows the selection by the player's rule:
// after a condition of the part has failed, a selection it builds afresh is empty, so a failed
// part gives the group's actions none of its objects. The object is attached to a static body;
// the part "global 9 is 5, and the object's body is static" holds only when global 9 is 5, and
// the other part always does.
TEST_F(KinetraInThePlayer, AnObjectConditionInAFailedPartOfAnOrSelectsNothing) {
    frame.addObject(int16_t(kSprites), 100, 100);
    EventProgramWriter writer;
    writer.group(Once(8).action(With(Act(4), "0", "0")).action(With(Act(11), "100", "100", "0")));
    writer.group(Once(7).action(With(Act(189).param(Sprites()), "0", "0", "0", "0", "1", "0", "0")));
    writer.group(Group()
                     .condition(CompareGlobal(9, kEqual, "5").everyLoop())
                     .condition(Cond(43).param(Sprites()))
                     .condition(OrFiltered())
                     .condition(std::move(Always().everyLoop()))
                     .action(With(Act(92).param(Sprites()), "3", "0")));
    writer.group(Group().condition(std::move(Always().everyLoop())).action(SetGlobal(1, X(25, {"0"}))));
    Start(writer);
    frame.runLoop();
    frame.runLoop();
    EXPECT_EQ(Value(1), 0.0) << "the failed part selected nothing";
    frame.setGlobal(9, 5);
    frame.runLoop();
    EXPECT_EQ(Value(1), 3.0) << "the part that holds selects the object with a body";
}

// Two balls in space meet head on: A (diameter 20 px, 1 kg/m², friction 0.4, elasticity 0.5,
// type 1) at 2 m/s towards B (diameter 30 px, friction 0.9, elasticity 0.2, type 2) at 2 m/s,
// already a pixel into each other. The contact point is the middle of their surfaces' points on
// the line of centres, their relative velocity 4 m/s, the mixed friction sqrt(0.4 x 0.9) and
// elasticity max(0.5, 0.2); the solver's normal impulse brings them apart at e times 4 m/s,
// m1 m2 / (m1 + m2) (1 + e) 4. After they part the point is removed and the contact ends,
// raised once per side of the pair each.
TEST_F(KinetraInThePlayer, ContactPointsAndTheEndOfAContactCarryTheirMechanics) {
    constexpr double kVA = 2.0, kVB = -2.0, kRA = 10.0, kRB = 15.0, kE = 0.5;
    EventProgramWriter writer;
    writer.group(Once(99)
                     .action(With(Act(4), "0", "0"))
                     .action(With(Act(11), "100", "200", "0"))
                     .action(With(Act(30), "-1", "20", "0", "0", "1", "0.4", "0.5"))
                     .action(With(Act(125), "-1", "-1", "1"))
                     .action(With(Act(88), "-1", "2", "0"))
                     .action(With(Act(11), "124", "200", "0"))
                     .action(With(Act(30), "-1", "30", "0", "0", "1", "0.9", "0.2"))
                     .action(With(Act(125), "-1", "-1", "2"))
                     .action(With(Act(88), "-1", "-2", "0"))
                     .action(With(Act(186), "1", "2")));
    // Where the bodies stood before each step, for the events the step raises.
    writer.group(Group()
                     .condition(std::move(Always().everyLoop()))
                     .action(SetGlobal(90, X(47, {"0"})))
                     .action(SetGlobal(91, X(47, {"1"}))));
    // The first pass of each kind of point event: its values.
    const auto record = [&](int condition, uint16_t base) {
        writer.group(Group()
                         .condition(Cond(condition))
                         .condition(CompareGlobal(base, kEqual, "0"))
                         .action(SetGlobal(base, "1"))
                         .action(SetGlobal(uint16_t(base + 1), X(31)))
                         .action(SetGlobal(uint16_t(base + 2), X(38)))
                         .action(SetGlobal(uint16_t(base + 3), X(39)))
                         .action(SetGlobal(uint16_t(base + 4), X(133)))
                         .action(SetGlobal(uint16_t(base + 5), X(134)))
                         .action(SetGlobal(uint16_t(base + 6), X(135)))
                         .action(SetGlobal(uint16_t(base + 7), X(136)))
                         .action(SetGlobal(uint16_t(base + 8), X(137)))
                         .action(SetGlobal(uint16_t(base + 9), X(35)))
                         .action(SetGlobal(uint16_t(base + 10), X(36)))
                         .action(SetGlobal(uint16_t(base + 11), X(37)))
                         .action(SetGlobal(uint16_t(base + 12), "G#90"))
                         .action(SetGlobal(uint16_t(base + 13), "G#91")));
        // Every pass, the plain form and its two typed forms.
        writer.group(Group().condition(Cond(condition)).action(AddToGlobal(uint16_t(base + 14), "1")));
        writer.group(
            Group().condition(With(Cond(condition + 1), "1")).action(AddToGlobal(uint16_t(base + 15), "1")));
        writer.group(Group()
                         .condition(With(Cond(condition + 2), "1", "2"))
                         .action(AddToGlobal(uint16_t(base + 16), "1"))
                         .action(SetGlobal(uint16_t(base + 17), X(31))));
        writer.group(Group()
                         .condition(With(Cond(condition + 2), "2", "1"))
                         .action(AddToGlobal(uint16_t(base + 18), "1"))
                         .action(SetGlobal(uint16_t(base + 19), X(31))));
    };
    constexpr uint16_t kAdd = 0, kPersist = 20, kRemove = 40, kResult = 60, kEnd = 80;
    record(21, kAdd);
    record(24, kPersist);
    record(27, kRemove);
    record(0, kResult);
    record(15, kEnd);
    Start(writer);
    frame.runLoop(); // the bodies
    Loop(40);

    const double massA = kPi * 0.5 * 0.5, massB = kPi * 0.75 * 0.75;
    // The pair's first shape is A's, the one made first.
    ASSERT_EQ(frame.globalInt(kAdd), 1);
    EXPECT_EQ(frame.globalInt(kAdd + 1), 0) << "side 1 is A";
    const double xA = Value(kAdd + 12), xB = Value(kAdd + 13);
    EXPECT_NEAR(Value(kAdd + 2), ((xA + kRA) + (xB - kRB)) / 2.0, 1e-3) << "point x";
    EXPECT_NEAR(Value(kAdd + 3), 200.0, 1e-3) << "point y";
    EXPECT_NEAR(Value(kAdd + 4), kVB - kVA, 1e-4) << "velocity of B's side minus A's";
    EXPECT_NEAR(Value(kAdd + 5), 0.0, 1e-6);
    EXPECT_NEAR(Value(kAdd + 6), std::sqrt(0.4 * 0.9), 1e-6) << "mixed friction";
    EXPECT_NEAR(Value(kAdd + 7), 0.5, 1e-6) << "mixed elasticity";
    EXPECT_NEAR(Value(kAdd + 8), (xB - xA) - (kRA + kRB), 1e-3) << "separation in pixels";
    EXPECT_LT(Value(kAdd + 8), 0.0);
    EXPECT_EQ(Value(kAdd + 9), 0.0) << "a point event has no angle";
    EXPECT_EQ(Value(kAdd + 10), 0.0) << "nor impulses";
    // Raised once per side: the typed forms match on the pass their types come in.
    EXPECT_EQ(frame.globalInt(kAdd + 14), 2);
    EXPECT_EQ(frame.globalInt(kAdd + 15), 1);
    EXPECT_EQ(frame.globalInt(kAdd + 16), 1);
    EXPECT_EQ(frame.globalInt(kAdd + 17), 0) << "(1, 2) on the pass whose side 1 is A";
    EXPECT_EQ(frame.globalInt(kAdd + 18), 1);
    EXPECT_EQ(frame.globalInt(kAdd + 19), 1) << "(2, 1) on the swapped pass";

    // The solver's response in the step the point came: head on, along +x from A to B.
    ASSERT_EQ(frame.globalInt(kResult), 1);
    const double impulse = massA * massB / (massA + massB) * (1.0 + kE) * (kVA - kVB);
    EXPECT_NEAR(Value(kResult + 10), impulse, 1e-3 * impulse) << "normal impulse";
    EXPECT_NEAR(Value(kResult + 11), 0.0, 1e-5) << "no sliding, no friction";
    EXPECT_NEAR(Value(kResult + 9), 0.0, 1e-4) << "the normal's angle";
    EXPECT_EQ(frame.globalInt(kResult + 14), frame.globalInt(kAdd + 14) + frame.globalInt(kPersist + 14));

    // After the response they part at e (vA - vB): the point goes, with that velocity.
    ASSERT_EQ(frame.globalInt(kRemove), 1);
    EXPECT_EQ(frame.globalInt(kRemove + 1), 0);
    EXPECT_NEAR(Value(kRemove + 4), kE * (kVA - kVB), 1e-3) << "parting velocity";
    EXPECT_NEAR(Value(kRemove + 6), std::sqrt(0.4 * 0.9), 1e-6);
    EXPECT_EQ(frame.globalInt(kRemove + 14), 2);
    EXPECT_EQ(frame.globalInt(kRemove + 16), 1);
    EXPECT_EQ(frame.globalInt(kRemove + 18), 1);

    // The contact ends once, raised once per side, with the pair's ids and no point.
    ASSERT_EQ(frame.globalInt(kEnd), 1);
    EXPECT_EQ(frame.globalInt(kEnd + 14), 2);
    EXPECT_EQ(frame.globalInt(kEnd + 15), 1);
    EXPECT_EQ(frame.globalInt(kEnd + 16), 1);
    EXPECT_EQ(frame.globalInt(kEnd + 17), 0);
    EXPECT_EQ(frame.globalInt(kEnd + 18), 1);
    EXPECT_EQ(frame.globalInt(kEnd + 19), 1);
    EXPECT_EQ(Value(kEnd + 2), 0.0);
    EXPECT_EQ(Value(kEnd + 4), 0.0);
}

// A ball rolling right at 7 m/s leaves a world whose box ends at x = 400 px in the step whose
// swept box (the shape's boxes before and after the step) no longer overlaps the world's: from
// 300 px at 7 x 20 / 60 px a step, with a radius of 10 px, the one whose start has the ball's
// left edge past 400 px, the 49th. The event names its body; the body is frozen where it left.
TEST_F(KinetraInThePlayer, ABodyLeavingTheWorldIsReportedInTheStepItLeaves) {
    EventProgramWriter writer;
    writer.group(Once(99)
                     .action(With(Act(4), "0", "0"))
                     .action(With(Act(11), "300", "200", "0"))
                     .action(With(Act(30), "-1", "20", "0", "0", "1", "0.2", "0"))
                     .action(With(Act(88), "-1", "7", "0")));
    writer.group(Group().condition(std::move(Always().everyLoop())).action(AddToGlobal(0, "1")));
    writer.group(Group()
                     .condition(Cond(3))
                     .action(AddToGlobal(1, "1"))
                     .action(SetGlobal(2, X(27)))
                     .action(SetGlobal(3, "G#0")));
    writer.group(Group()
                     .condition(With(Cond(10), "0").everyLoop())
                     .action(SetGlobal(4, "1"))
                     .action(SetGlobal(5, X(27))));
    kntest::EditData edit;
    edit.boundaryMaxX = 400.0f;
    edit.allowSleep = 0;
    Start(writer, edit);
    frame.runLoop(); // the body; loop count 1
    Loop(60);
    EXPECT_EQ(frame.globalInt(1), 1) << "once";
    EXPECT_EQ(frame.globalInt(2), 0) << "EventBodyID( names the body inside the event";
    EXPECT_EQ(frame.globalInt(3), 49) << "raised in the flush of the 49th step";
    EXPECT_EQ(frame.globalInt(4), 1) << "frozen";
    EXPECT_EQ(frame.globalInt(5), -1) << "EventBodyID( after the flush";
}

// Stored shape definitions put on bodies: a circle of diameter 40 px (1 m at 20 px a metre),
// density 2, onto the body of object 2 (257) and, placed at object 3, onto a body at (20, 0) px
// (259). Each body gets the circle's mass 2 pi r^2, and its centre of mass is the circle's
// centre: the body's origin for 257, object 3's place, (3, 2) m, for 259.
TEST_F(KinetraInThePlayer, StoredShapeDefinitionsGoOnBodiesOfObjectsAndAtObjects) {
    frame.addObject(int16_t(kSprites), 320, 100);
    frame.addEntry(3, kActive);
    frame.addObject(3, 60, 40);
    EventProgramWriter writer;
    writer.group(Once(99)
                     .action(With(Act(4), "0", "0"))
                     .action(Act(38))
                     .action(With(Act(48), "40"))
                     .action(With(Act(43), "2"))
                     .action(With(Act(41), "0"))
                     .action(With(Act(1).param(Sprites()), "0", "0", "0", "0"))
                     .action(With(Act(257).param(Sprites()), "0"))
                     .action(SetGlobal(1, X(50, {"0"})))
                     .action(SetGlobal(2, X(54, {"0"})))
                     .action(SetGlobal(3, X(114, {"0", "0"})))
                     .action(SetGlobal(4, X(115, {"0", "0"})))
                     .action(SetGlobal(5, X(52, {"0"})))
                     .action(With(Act(11), "20", "0", "0"))
                     .action(With(Act(259).param(ObjectParam(3, kActive)), "-1", "0"))
                     .action(SetGlobal(11, X(50, {"1"})))
                     .action(SetGlobal(12, X(54, {"1"})))
                     .action(SetGlobal(13, X(114, {"1", "0"})))
                     .action(SetGlobal(14, X(115, {"1", "0"})))
                     .action(SetGlobal(15, X(52, {"1"})))
                     .action(SetGlobal(16, X(53, {"1"}))));
    Start(writer);
    frame.runLoop();

    const double mass = 2.0 * kPi * 1.0 * 1.0;
    EXPECT_NEAR(Value(1), mass, 1e-5 * mass);
    EXPECT_EQ(Value(2), 1.0);
    EXPECT_NEAR(Value(3), 320.0, 1e-3) << "at the object, the body's origin";
    EXPECT_NEAR(Value(4), 100.0, 1e-3);
    EXPECT_NEAR(Value(5), 0.0, 1e-4);
    EXPECT_NEAR(Value(11), mass, 1e-5 * mass);
    EXPECT_EQ(Value(12), 1.0);
    EXPECT_NEAR(Value(13), 60.0, 1e-3) << "at the object";
    EXPECT_NEAR(Value(14), 40.0, 1e-3);
    EXPECT_NEAR(Value(15), 40.0, 1e-3) << "the centre of mass, (2, 2) m from the body's origin";
    EXPECT_NEAR(Value(16), 40.0, 1e-3);
}

// The player's parameter service truncates a number asked for as an integer toward zero from
// the value as evaluated: "Remove Body (0.99999999)" removes body 0 (its nearest float is 1).
TEST_F(KinetraInThePlayer, AnIntegerParameterIsTheNumberTruncatedTowardZero) {
    EventProgramWriter writer;
    writer.group(Once(99)
                     .action(With(Act(11), "100", "100", "0"))
                     .action(With(Act(11), "200", "100", "0"))
                     .action(With(Act(24), "0.99999999"))
                     .action(SetGlobal(1, X(22)))
                     .action(SetGlobal(2, X(47, {"1"}))));
    Start(writer);
    frame.runLoop();
    EXPECT_EQ(Value(1), 1.0);
    EXPECT_NEAR(Value(2), 200.0, 1e-3) << "body 1 is the one left";
}

// "Quick Add Gear Joint" code 194 takes a first object and a second body id, which its catalogue
// row declares an object parameter: the action reads it as an integer, and the player's service
// answers 0 for an object parameter asked for as a number. So the gear couples joint 0 (ground
// to the object's body) with joint 1, which links body 0.
TEST_F(KinetraInThePlayer, AGearOfAnObjectAndABodyIdReadsTheBodyIdAsANumber) {
    frame.addObject(int16_t(kSprites), 100, 100);
    EventProgramWriter writer;
    writer.group(
        Once(99)
            .action(With(Act(4), "0", "0"))
            .action(With(Act(11), "300", "100", "0"))
            .action(With(Act(29), "-1", "20", "20", "0", "0", "0", "1", "0.5", "0"))
            .action(With(Act(11), "400", "100", "0"))
            .action(With(Act(29), "-1", "20", "20", "0", "0", "0", "1", "0.5", "0"))
            .action(With(Act(1).param(Sprites()), "0", "0", "0", "0"))
            .action(With(Act(2).param(Sprites()), "20", "20", "0", "0", "0", "1", "0.5", "0"))
            .action(With(Act(253), "-1", "0", "0", "1"))
            .action(With(Act(151), "1", "0", "0", "0", "1", "0"))
            .action(
                Act(194).param(Sprites()).param(Expr("0")).param(Sprites()).param(Expr("1")).param(Expr("2")))
            .action(SetGlobal(1, X(23)))
            .action(SetGlobal(2, X(2)))
            .action(SetGlobal(3, X(78, {"2"}))));
    Start(writer);
    frame.runLoop();
    EXPECT_EQ(Value(1), 3.0);
    EXPECT_EQ(Value(2), 2.0);
    EXPECT_EQ(Value(3), 6.0) << "a gear";
}

} // namespace
