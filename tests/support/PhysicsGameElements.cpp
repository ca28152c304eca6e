/*
 * Builds a small physics game out of plain data: settings bytes, painted pictures, object
 * definitions, a placed frame and its event program, which app() packs into a stand-alone
 * application. The parts refer to one another by number, so images(), definitions() and frame()
 * must be used with the same firstDefinition, firstImage and font. The event program holds the
 * game's logic and keeps its state in globals: a start group makes the bodies and stores their
 * ids, and later groups set speeds, step the world and then read the results. Group order
 * therefore matters, since readings taken before the step would belong to the previous loop.
 */
#include "tests/support/PhysicsGameElements.h"

#include "player/runtime/EventCodes.h"
#include "tests/support/ActiveElements.h"
#include "tests/support/InputElements.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/RenderApp.h"
#include "tests/support/probe/ProbeApps.h"

#include <cmath>

namespace zrtest {

// Writes the record field by field in its stored order, so moving a line shifts what follows it.
// The pieces add up to the 180 bytes that totalSize announces, and a field added here has to be
// matched there.
Bytes PhysicsSettings::bytes() const {
    Bytes b;
    b.u32(totalSize).u32(0).u32(version).u32(0).u32(0);
    b.i32(maxBodies).i32(maxJoints).i32(maxBodyDefs).i32(maxShapeDefs).i32(maxJointDefs);
    b.f32(gravityX).f32(gravityY).f32(boundaryMaxX).f32(boundaryMaxY).f32(boundaryMinX).f32(boundaryMinY);
    b.f32(unitScale).u8(allowSleep).u8(padding).u8(padding).u8(padding);
    b.i32(positionIterations).i32(velocityIterations).f32(timeStep);
    b.u8(warmStarting).u8(positionCorrection).u8(ccd).u8(anglesAreReal).u8(automaticUpdate);
    // With the five flags at bytes 84 to 88, these three bytes bring the next integer to offset
    // 92, a multiple of four.
    b.u8(padding).u8(padding).u8(padding);
    // The engine's settings record: its defaults.
    const int32_t ints[] = {8, 512, 2048};
    for (int32_t v : ints) b.i32(v);
    // Angles are written in radians, so 2 degrees becomes about 0.0349; the third value is eight
    // times the first, 0.04.
    const float slops[] = {0.005f, 2.0f / 180.0f * 3.14159265f, 8.0f * 0.005f};
    for (float v : slops) b.f32(v);
    b.i32(32).i32(32);
    const float rest[] = {
        1.0f, 0.2f,  8.0f / 180.0f * 3.14159265f, 200.0f, 200.0f * 200.0f, 250.0f, 250.0f * 250.0f, 0.2f,
        0.5f, 0.01f, 2.0f / 180.0f * 3.14159265f};
    for (float v : rest) b.f32(v);
    b.i32(2048).i32(2047);
    b.i32(maxControllers);
    return b;
}

Element PhysicsObjectRef::act(int code) const {
    return Action(kind, ExtensionActionNumber(code), objectInfo);
}

Element PhysicsObjectRef::cond(int code) const {
    return Condition(kind, ExtensionConditionNumber(code), objectInfo);
}

std::string PhysicsObjectRef::expr(int code) const {
    // Expression codes are offset by 80 in the text. With kind 32 and object-info 1, the last body
    // id (code 0) reads $32.80[1] and a body's x (code 47) reads $32.127[1].
    return "$" + std::to_string(kind) + "." + std::to_string(80 + code) + "[" + std::to_string(objectInfo) +
           "]";
}

std::string PhysicsObjectRef::expr(int code, const std::vector<std::string>& arguments) const {
    // The arguments go in parentheses after the bracketed object, separated by commas; an empty
    // list still leaves a pair of parentheses.
    std::string text = expr(code) + "(";
    for (size_t i = 0; i < arguments.size(); ++i) text += (i ? ", " : "") + arguments[i];
    return text + ")";
}

namespace {

namespace PC = PhysicsCodes;
using PG = PhysicsGame;

// Equals Rgb(255, 0, 255). A painting routine that returns this colour makes the pixel
// transparent, so it cannot serve as a visible colour.
constexpr uint32_t kSeeThrough = 0x00FF00FF;
constexpr int16_t kStoryboard = ObjectKind::kStoryboard;
constexpr int kRightKey = 0x27, kLeftKey = 0x25;

uint32_t Rgb(int r, int g, int b) {
    // Red sits in the lowest byte, as in a Windows COLORREF: Rgb(20, 40, 120) gives 0x00782814.
    // The masks keep a component above 255 from spilling into its neighbour.
    return uint32_t(r & 255) | uint32_t(g & 255) << 8 | uint32_t(b & 255) << 16;
}

// A picture of a routine of (x, y), its hot spot in its middle.
template <class Colour> ImageSpec Painted(int16_t side, Colour colour) {
    ImageSpec image;
    image.width = image.height = side;
    // A centred hot spot lets frame() place an object by its middle: a crate of side 30 has it at
    // (15, 15).
    image.hotX = image.hotY = int16_t(side / 2);
    image.transparent = kSeeThrough;
    // Pixels are appended row by row from the top, so y has to stay the outer loop.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) image.colours.push_back(colour(x, y));
    return image;
}

ImageSpec Crate(int side, uint32_t wood, uint32_t edge) {
    return Painted(int16_t(side), [=](int x, int y) {
        const bool rim = x < 3 || y < 3 || x >= side - 3 || y >= side - 3;
        // A band three pixels wide along one diagonal; a crate turned by a quarter shows it on the
        // other diagonal, which the even rim alone would not reveal.
        const bool brace = std::abs(x - y) < 2;
        return rim || brace ? edge : wood;
    });
}

std::string G(int global) {
    return "G#" + std::to_string(global);
}
std::string Num(double v) {
    char text[32];
    // Four decimals drop the noise of widening a float to a double: 0.6f is written 0.6000, not
    // 0.6000000238.
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}
std::string Int(int v) {
    return std::to_string(v);
}

} // namespace

const char* PhysicsGame::TrackedName(int tracked) {
    // Entries follow the order of Tracked. A new enumerator needs its name here too, or its entry
    // is a null pointer that the range check below lets through.
    static const char* const kNames[kTrackedCount] = {"the pusher",
                                                      "the stack's bottom box",
                                                      "the stack's middle box",
                                                      "the stack's top box",
                                                      "the hung box",
                                                      "the loose box",
                                                      "the ball"};
    return tracked >= 0 && tracked < kTrackedCount ? kNames[tracked] : "?";
}

// Images, from firstImage: the pusher, a crate, the hung crate, the ball.
std::vector<ImageSpec> PhysicsGame::images() const {
    const ImageSpec pusher = Painted(kPusherSide, [](int x, int y) {
        // A disc of radius about 3.5 right of the middle, so the pusher looks to the right. It is
        // tested before the rim and body colours so that it wins over them.
        const bool eye = (x - 28) * (x - 28) + (y - 13) * (y - 13) < 12;
        if (eye) return Rgb(255, 255, 255);
        return x < 2 || y < 2 || x >= kPusherSide - 2 || y >= kPusherSide - 2 ? Rgb(20, 40, 120)
                                                                              : Rgb(60, 110, 230);
    });
    const ImageSpec ball = Painted(kBallDiameter, [](int x, int y) {
        // Distances run from pixel centres, hence the 0.5. With radius 14 the corner pixel (0, 0)
        // has dx = dy = -13.5, and 364.5 is above 196, so it is see-through.
        const double r = kBallDiameter / 2.0, dx = x + 0.5 - r, dy = y + 0.5 - r;
        if (dx * dx + dy * dy > r * r) return kSeeThrough;
        return std::abs(dy) < 3 ? Rgb(250, 250, 250) : Rgb(220, 40, 40); // a stripe shows it roll
    });
    // The order is a contract with definitions(), which finds these pictures at firstImage plus 0,
    // 1, 2 and 3.
    return {pusher, Crate(kBoxSide, Rgb(190, 140, 70), Rgb(110, 70, 30)),
            Crate(kBoxSide, Rgb(200, 200, 80), Rgb(120, 110, 30)), ball};
}

// Definitions, from firstDefinition: 0 the physics object, 1 to 7 the tracked objects, 8 the
// collision counter, 9 the floor, 10 the ramp, 11 the pin, 12 the probe when tracing.
std::vector<DefinitionSpec> PhysicsGame::definitions() const {
    PhysicsSettings settings;
    settings.unitScale = kUnitScale;
    settings.gravityY = kGravity;
    // One world step covers one loop's nominal time: 1/50 gives 0.02 s, so the default 180 loops
    // simulate 3.6 s however fast they really run.
    settings.timeStep = 1.0f / float(frameRate);
    settings.automaticUpdate = 0; // the events step the world
    std::vector<DefinitionSpec> d;
    PropertiesSpec physics;
    physics.editData = settings.bytes();
    d.push_back({.number = definition(0),
                 .kind = physicsKind,
                 .name = "Physics",
                 .properties = PropertiesBody(physics)});
    const uint16_t crate = uint16_t(firstImage + 1);
    // Indexed by Tracked, so the entries must keep that enum's order; the stack and the loose box
    // share the plain crate.
    const uint16_t shown[kTrackedCount] = {
        firstImage, crate, crate, crate, uint16_t(firstImage + 2), crate, uint16_t(firstImage + 3)};
    for (int t = 0; t < kTrackedCount; ++t)
        d.push_back({.number = definition(1 + t),
                     .kind = 2,
                     .name = TrackedName(t),
                     .properties = ActiveBody(shown[t])});
    d.push_back({.number = definition(8),
                 .kind = kCounterKind,
                 .name = "Hits",
                 .properties = CounterBody({.display = 5,
                                            .width = 160,
                                            .height = 26,
                                            .font = font,
                                            .colour1 = Rgb(255, 255, 255),
                                            .initial = 0,
                                            .minimum = 0,
                                            .maximum = 9999})});
    // The floor strip reaches from y 440 to the frame's bottom, 40 pixels high. The solid ground
    // is built separately in events() from the same constants, so the picture and the collision
    // edges move together when those change.
    d.push_back({.number = definition(9),
                 .kind = 0,
                 .name = "Floor",
                 .properties = ShapeBackdropBody(2, 1, Rgb(70, 130, 50), 640, 480 - kFloorY)});
    // The ramp's box is 220 by 140 pixels, from its foot at (400, 440) to its top at (620, 300).
    d.push_back({.number = definition(10),
                 .kind = 0,
                 .name = "Ramp",
                 .properties = ShapeBackdropBody(1, 0, 0x02, kRampTopX - kRampFootX, kFloorY - kRampTopY, 3,
                                                 Rgb(70, 130, 50))});
    d.push_back({.number = definition(11),
                 .kind = 0,
                 .name = "Pin",
                 .properties = ShapeBackdropBody(2, 1, Rgb(30, 30, 30), 6, 6)});
    if (trace) {
        PropertiesSpec probe;
        // The first word is the record's own length: six words of four bytes make 24.
        probe.editData = Bytes().u32(24).u32(0).u32(2).u32(0).u32(0).u32(0);
        d.push_back({.number = definition(12),
                     .kind = probeKind,
                     .name = "Probe",
                     .properties = PropertiesBody(probe)});
    }
    return d;
}

FrameSpec PhysicsGame::frame() const {
    FrameSpec frame = NamedFrame("Physics");
    frame.width = 640;
    frame.height = 480;
    frame.background = Rgb(150, 200, 240);
    // Handles count up from 1 in the order of the place() calls, so inserting a call renumbers the
    // items after it.
    uint16_t handle = 1;
    auto place = [&](int offset, int x, int y) {
        frame.items.push_back({handle++, definition(offset), x, y, 0, 0});
    };
    place(0, 0, 0);
    place(9, 0, kFloorY);
    place(10, kRampFootX, kRampTopY);
    // The pin's 6 by 6 picture is placed by its top left corner, so taking off 3 centres it on the
    // joint at (160, 385).
    place(11, kPinX - 3, kPinY - 3);
    // The centre of a box resting on the floor: 440 - 15 = 425. The stack's centres are then 425,
    // 395 and 365, each box touching the next.
    const int boxY = kFloorY - kBoxSide / 2;
    place(1 + kPusher, 60, kFloorY - kPusherSide / 2);
    place(1 + kStackBottom, 300, boxY);
    place(1 + kStackMiddle, 300, boxY - kBoxSide);
    place(1 + kStackTop, 300, boxY - 2 * kBoxSide);
    // Half a side below the pin puts the joint at the box's top middle. The box spans y 385 to
    // 415, clear of the floor but low enough for the pusher, whose top is at 400, to run into it.
    place(1 + kHung, kPinX, kPinY + kBoxSide / 2);
    place(1 + kLoose, 230, boxY);
    // On the ramp, a pixel clear of it.
    place(1 + kBall, 592, 300);
    place(8, 20, 40);
    if (trace) place(12, 0, 0);
    frame.events = events();
    return frame;
}

Bytes PhysicsGame::events() const {
    const PhysicsObjectRef physics{physicsKind, definition(0)};
    auto object = [&](int tracked) { return ObjectParam(definition(1 + tracked), 2); };
    // The text of the global that holds a tracked object's body id, for use as an argument of the
    // body expressions; it is meaningful once the start group has stored the id.
    auto body = [&](int tracked) { return G(kBodies + tracked); };
    // Matches the value 1 alone, so groups guarded by it rest both while the game waits for the
    // key (0) and after it has stopped (2).
    auto running = [&]() { return CompareGlobal(kRunning, kEqual, "1").everyLoop(); };
    EventProgramWriter program;

    // The world: the ground's edges (the left wall, the floor, the ramp, the ramp's top) and a
    // body for each object, its shape and collision type: the ball 1, the stack 2, the boxes the
    // pusher shoves 3, the pusher 4. The pusher slides without friction: the arrows alone set its
    // speed.
    Group start = Group().condition(Condition(kStoryboard, StoryboardConditions::kStartOfFrame));
    // Zero also means "not yet" for the globals that note a first event. That works because kLoop
    // is raised before the world steps, so a real loop number is at least 1.
    for (int g = 0; g < kGlobalCount; ++g) start.action(SetGlobal(uint16_t(g), "0"));
    // The ground body comes first, then its edges as a quoted list of x,y pairs: (2,100), (2,440),
    // (400,440), (620,300), (638,300), (638,100). The last pair of points forms a wall above the
    // ramp's top.
    start.action(With(physics.act(PC::kQuickBodyAt), "0", "0", "0"))
        .action(With(physics.act(PC::kQuickEdgeChainById), "-1",
                     "\"2,100,2," + Int(kFloorY) + "," + Int(kRampFootX) + "," + Int(kFloorY) + "," +
                         Int(kRampTopX) + "," + Int(kRampTopY) + ",638," + Int(kRampTopY) + ",638,100\"",
                     "0", "0", "0", "0.8", "0"));
    struct Made {
        int tracked, rotation, type;
        float density, friction;
    };
    // Densities are per square metre. A 30-pixel box is 0.9375 m wide at 32 pixels a metre, so
    // density 1 gives about 0.88 kg and a weight near 8.8 N, the figure to compare with
    // kBreakForce.
    const Made made[] = {{kPusher, -1, 4, 4.0f, 0.0f},     {kStackBottom, 2, 2, 1.0f, 0.6f},
                         {kStackMiddle, 2, 2, 1.0f, 0.6f}, {kStackTop, 2, 2, 1.0f, 0.6f},
                         {kHung, 2, 3, 1.0f, 0.6f},        {kLoose, 2, 3, 1.0f, 0.6f},
                         {kBall, 2, 1, 1.0f, 0.8f}};
    for (const Made& m : made) {
        start.action(With(physics.act(PC::kQuickBodyAtObject).param(object(m.tracked)), "0", "0",
                          Int(m.rotation), "0"));
        // The id has to be saved straight after the body is made: the expression gives the latest
        // body, and the next pass of this loop makes another.
        start.action(SetGlobal(uint16_t(kBodies + m.tracked), physics.expr(PC::kLastBodyId)));
        if (m.tracked == kBall)
            start.action(With(physics.act(PC::kQuickCircle).param(object(m.tracked)), Int(kBallDiameter), "0",
                              "0", Num(m.density), Num(m.friction), "0"));
        else {
            // The shape's side is the picture's side, so contacts happen where the drawn edges
            // meet.
            const int side = m.tracked == kPusher ? kPusherSide : kBoxSide;
            start.action(With(physics.act(PC::kQuickBox).param(object(m.tracked)), Int(side), Int(side), "0",
                              "0", "0", Num(m.density), Num(m.friction), "0"));
        }
        start.action(With(physics.act(PC::kSetCollisionType).param(object(m.tracked)), "-1", Int(m.type)));
    }
    // The three pairs registered here are the ones the collision groups below test, with the
    // stack's type 2 second in both places. A new collision group needs its pair added here.
    start.action(With(physics.act(PC::kRegisterTypes), "1", "2"))
        .action(With(physics.act(PC::kRegisterTypes), "3", "2"))
        .action(With(physics.act(PC::kRegisterTypes), "4", "2"))
        // The hung box's pin, a revolute joint to the ground at its top middle.
        .action(With(physics.act(PC::kRevoluteToGround).param(object(kHung)), Int(kPinX), Int(kPinY), "0"))
        .action(SetGlobal(kJoint, physics.expr(PC::kLastJointId)))
        .action(SetGlobal(kJointHolds, "1"))
        .action(SetGlobal(kHungMass1000, physics.expr(PC::kBodyMass, {body(kHung)}) + " * 1000"))
        .action(SetGlobal(kStartY1000, physics.expr(PC::kBodyY, {body(kBall)}) + " * 1000"));
    // Added before the other groups, so the bodies, their ids and the joint exist by the time a
    // later group uses them.
    program.group(start);

    // The first loop that finds the right arrow held starts the game.
    program.group(Group()
                      .condition(CompareGlobal(kRunning, kEqual, "0").everyLoop())
                      .condition(KeyHeld(kRightKey))
                      .action(SetGlobal(kRunning, "1")));
    // The arrows drive the pusher: its body's velocity along the floor.
    program.group(Group().condition(running()).action(
        With(physics.act(PC::kSetXVelocity).param(object(kPusher)), "0")));
    // The group before this one sets the speed to 0 each running loop, so letting go of the key
    // stops the pusher. At 2 m/s and 32 pixels a metre it covers 64 pixels a second, 1.28 a loop
    // at the default rate.
    program.group(Group()
                      .condition(running())
                      .condition(KeyHeld(kRightKey))
                      .action(With(physics.act(PC::kSetXVelocity).param(object(kPusher)), Num(kPushSpeed))));
    // Written last, so with both arrows held the pusher goes left. The speed is settled before the
    // world steps below and takes effect in the same loop.
    program.group(Group()
                      .condition(running())
                      .condition(KeyHeld(kLeftKey))
                      .action(With(physics.act(PC::kSetXVelocity).param(object(kPusher)), Num(-kPushSpeed))));
    // One step a loop; the collisions it raises run the triggered groups below inside it.
    program.group(Group()
                      .condition(running())
                      .action(AddToGlobal(kLoop, "1"))
                      .action(physics.act(PC::kWorldUpdate))
                      .action(SetGlobal(kBallX, physics.expr(PC::kBodyX, {body(kBall)})))
                      .action(SetGlobal(kPinForce, physics.expr(PC::kJointReactionForce, {G(kJoint)}))));
    // Must follow the step, which has just refreshed kPinForce. In loop 1 the pusher is still 65
    // pixels from the hung box, so the force is the pin's load without a push.
    program.group(Group()
                      .condition(running())
                      .condition(CompareGlobal(kLoop, kEqual, "1"))
                      .action(SetGlobal(kRestForce1000, G(kPinForce) + " * 1000")));
    // The pin gives way past its force limit.
    program.group(Group()
                      .condition(running())
                      .condition(CompareGlobal(kJointHolds, kEqual, "1"))
                      .condition(CompareGlobal(kPinForce, kGreater, Num(kBreakForce)))
                      .action(With(physics.act(PC::kRemoveJoint), G(kJoint)))
                      .action(SetGlobal(kJointHolds, "0"))
                      .action(SetGlobal(kBreakLoop, G(kLoop)))
                      .action(SetGlobal(kBreakForce1000, G(kPinForce) + " * 1000")));
    // The ball at the ramp's foot (its centre 20 px short of it, still above the slope).
    program.group(
        Group()
            .condition(running())
            .condition(CompareGlobal(kFootDone, kEqual, "0"))
            .condition(CompareGlobal(kBallX, kLessOrEqual, Int(kRampFootX + 20)))
            .action(SetGlobal(kFootDone, "1"))
            .action(SetGlobal(kFootVx1000, physics.expr(PC::kBodyVelocityX, {body(kBall)}) + " * 1000"))
            .action(SetGlobal(kFootVy1000, physics.expr(PC::kBodyVelocityY, {body(kBall)}) + " * 1000"))
            .action(SetGlobal(kFootY1000, physics.expr(PC::kBodyY, {body(kBall)}) + " * 1000"))
            .action(
                SetGlobal(kFootOmega1000, physics.expr(PC::kAngularVelocity, {body(kBall)}) + " * 1000")));
    // Collisions: the ball's with the stack count; the first of each kind is noted.
    const PhysicsObjectRef& p = physics;
    // Runs on each collision raised between the ball and the stack, so one ball can add to the
    // counter many times.
    program.group(Group()
                      .condition(With(p.cond(PC::kCollisionBetweenTypes), "1", "2"))
                      .action(CounterDoes(definition(8), CounterActions::kAdd, "1")));
    // The same trigger as the group above, but the zero test lets it through once; later
    // collisions leave the noted loop alone.
    program.group(Group()
                      .condition(With(p.cond(PC::kCollisionBetweenTypes), "1", "2"))
                      .condition(CompareGlobal(kFirstHitLoop, kEqual, "0"))
                      .action(SetGlobal(kFirstHitLoop, G(kLoop))));
    // Both types write the same global behind the same zero test, so it keeps the earlier of a
    // shoved box's and the pusher's first touch.
    for (const char* type : {"3", "4"})
        program.group(Group()
                          .condition(With(p.cond(PC::kCollisionBetweenTypes), type, "2"))
                          .condition(CompareGlobal(kRowHitLoop, kEqual, "0"))
                          .action(SetGlobal(kRowHitLoop, G(kLoop))));
    if (trace) {
        const uint16_t probe = definition(12);
        auto journal = [&](const std::string& a, const std::string& b) {
            return Action(probeKind, ExtensionActionNumber(probe::Action::kJournalValues), probe)
                .param(Expr(a))
                .param(Expr(b));
        };
        // This group stands after the step and before the group that stops the game, so entries
        // show the state the step left and the last loop is journalled too.
        Group loop = Group().condition(running());
        for (int t = 0; t < kTrackedCount; ++t) {
            const uint16_t oi = definition(1 + t);
            // The key packs loop, object and field: loop 7, the ball (6) and its body's x (3) give
            // 700 + 60 + 3 = 763. Fields and objects must each stay below 10, and loops below
            // 10000, where keys would reach kJournalGlobals.
            const std::string a = G(kLoop) + " * 100 + " + Int(t * 10) + " + ";
            const std::string active = "[" + std::to_string(oi) + "]";
            // The object's own position and angle go in unscaled, its body's times 100 to keep two
            // decimals; a reader has to divide the latter before comparing them.
            loop.action(journal(a + Int(kX), "$2." + Int(CommonExpressions::kX) + active))
                .action(journal(a + Int(kY), "$2." + Int(CommonExpressions::kY) + active))
                .action(journal(a + Int(kAngle), "$2." + Int(ActiveExpressions::kAngle) + active))
                .action(journal(a + Int(kBodyX100), physics.expr(PC::kBodyX, {body(t)}) + " * 100"))
                .action(journal(a + Int(kBodyY100), physics.expr(PC::kBodyY, {body(t)}) + " * 100"))
                .action(journal(a + Int(kBodyAngle100), physics.expr(PC::kBodyAngle, {body(t)}) + " * 100"));
        }
        program.group(loop);
        Group end = Group().condition(Condition(kStoryboard, StoryboardConditions::kEndOfApplication));
        // The globals take the keys from 1000000 to 1000024, short of the counter's 1000100.
        for (int g = 0; g < kGlobalCount; ++g) end.action(journal(Int(kJournalGlobals + g), G(g)));
        end.action(journal(Int(kJournalCounter), CounterExpr(definition(8))));
        program.group(end);
    }
    // After that many loops the world stands still.
    program.group(Group()
                      .condition(running())
                      .condition(CompareGlobal(kLoop, kGreaterOrEqual, Int(loops)))
                      .action(SetGlobal(kRunning, "2")));
    // Coming after the stopping group, these find kRunning already 2 in the final loop, so a
    // condition on the value 1 misses that loop.
    for (const Group& g : moreGroups) program.group(g);
    Bytes bytes;
    bytes.raw(program.bytes());
    return bytes;
}

AppSpec PhysicsGame::app() const {
    // Works on a copy because the numbers are reset to 1 to suit the banks built here; the
    // caller's object keeps the numbering it was given.
    PhysicsGame game = *this;
    game.firstDefinition = game.firstImage = game.font = 1;
    AppSpec spec;
    spec.name = "Physics game";
    spec.header.windowWidth = 640;
    spec.header.windowHeight = 480;
    spec.header.frameRate = uint32_t(frameRate);
    // A kind is 32 plus the plug-in's slot, so 32 is slot 0 and 33 slot 1. The kinds must be at
    // least 32 and agree with the slots listed here.
    std::vector<ListedPlugin> plugins = {{uint16_t(physicsKind - 32), "kinetra"}};
    if (trace) plugins.push_back({uint16_t(probeKind - 32), "probe"});
    spec.extensionLists = {ExtensionListBody(plugins, uint16_t(plugins.size()))};
    // Slot 0 stays empty so that the first picture gets number 1, matching firstImage; the font
    // bank below does the same.
    std::vector<std::optional<Bytes>> images = {std::nullopt};
    for (const ImageSpec& image : game.images()) images.push_back(ImageItem(image));
    AddBankChunks(spec, kBankImages, images);
    // By the Windows font convention a negative height is the character height, here 20 pixels,
    // and weight 700 is bold.
    AddBankChunks(spec, kBankFonts, {std::nullopt, FontItem("Arial", -20, 700)});
    // Definitions and frame both come from the renumbered copy, so the frame's references land on
    // these definitions.
    spec.definitions = game.definitions();
    spec.frames = {game.frame()};
    return spec;
}

} // namespace zrtest
