#pragma once
// The physics object in generated applications: its stored data from readable settings, its
// conditions, actions and expressions as event elements, and the physics game, a frame where
// a pusher driven by the arrow keys shoves boxes, one of them hung on a pin that gives way past
// a force limit, while a ball rolls down a ramp of edge shapes into a stack; collisions of the
// ball with the stack add to a counter.
//
//   PhysicsGame game;                       // definitions, images and globals from 1
//   AppSpec spec = game.app();              // a stand-alone application of the frame
//   game.trace = true;                      // every loop journalled by the probe plug-in
#include "tests/support/AppParts.h"
#include "tests/support/BankWriter.h"
#include "tests/support/EventAssembler.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zrtest {

// The physics object's stored data, 180 bytes.
struct PhysicsSettings {
    uint32_t totalSize = 180;
    uint32_t version = 1;
    int32_t maxBodies = 16, maxJoints = 16, maxBodyDefs = 4, maxShapeDefs = 4, maxJointDefs = 4;
    float gravityX = 0.0f, gravityY = 10.0f;
    float boundaryMaxX = 2000.0f, boundaryMaxY = 2000.0f, boundaryMinX = -2000.0f, boundaryMinY = -2000.0f;
    float unitScale = 20.0f;
    uint8_t allowSleep = 1;
    int32_t positionIterations = 10, velocityIterations = 10;
    float timeStep = 1.0f / 60.0f;
    uint8_t warmStarting = 1, positionCorrection = 1, ccd = 1, anglesAreReal = 0, automaticUpdate = 1;
    uint8_t padding = 0; // bytes 69..71 and 89..91
    int32_t maxControllers = 4;

    Bytes bytes() const;
};

// A physics object of the frame: its kind (32 plus its slot in the extension list) and the
// object-info of its definition.
struct PhysicsObjectRef {
    int16_t kind = 32;
    uint16_t objectInfo = 1;

    Element act(int code) const;
    Element cond(int code) const;
    // The expression's infix form; arguments are infix texts.
    std::string expr(int code) const;
    std::string expr(int code, const std::vector<std::string>& arguments) const;
};

// Each value an expression parameter of the element, in order.
template <class... Values> Element With(Element e, Values... values) {
    (e.param(Expr(values)), ...);
    return e;
}

// The physics object's codes the game uses.
namespace PhysicsCodes {
// Actions.
inline constexpr int kWorldUpdate = 0, kQuickBodyAtObject = 1, kQuickBox = 2, kQuickBodyAt = 11,
                     kQuickCircle = 26, kQuickEdgeChainById = 32, kSetXVelocity = 94, kSetCollisionType = 122,
                     kRemoveJoint = 144, kRegisterTypes = 186, kStartDebugDraw = 191, kStopDebugDraw = 192,
                     kDebugDrawFlags = 193, kRevoluteToGround = 249, kRevoluteById = 151, kDistanceById = 153;
// Conditions.
inline constexpr int kCollisionBetweenTypes = 14;
// Expressions.
inline constexpr int kLastBodyId = 0, kBodyVelocityY = 1, kLastJointId = 2, kNumJoints = 23,
                     kBodyVelocityX = 25, kAngularVelocity = 26, kBodyX = 47, kBodyY = 48, kBodyAngle = 49,
                     kBodyMass = 50, kBodyNumJoints = 55, kJointReactionForce = 83;
} // namespace PhysicsCodes

// The game's frame, 640 x 480, at 32 pixels a metre and gravity 10 m/s^2 down the screen.
// Nothing moves before the first loop that finds the right arrow held: from then on the events
// step the world once a loop, so that what follows the key is the same whatever the clock did
// before it; they stop stepping it after `loops` loops and the frame stands still.
class PhysicsGame {
public:
    // Numbers of the game's definitions and images (from these on), of its font, and the
    // physics object's kind; the probe plug-in's kind when `trace` is on.
    uint16_t firstDefinition = 1, firstImage = 1, font = 1;
    int16_t physicsKind = 32, probeKind = 33;
    int32_t loops = 180;
    int32_t frameRate = 50;
    // The probe plug-in journals, every loop, each followed object's position and angle beside
    // its body's, and at the end the values the globals hold (see Journal below).
    bool trace = false;
    // Groups of the frame's event program after the game's own.
    std::vector<Group> moreGroups;

    // The tracked objects, in the journal's order.
    enum Tracked : int {
        kPusher,
        kStackBottom,
        kStackMiddle,
        kStackTop,
        kHung,
        kLoose,
        kBall,
        kTrackedCount
    };
    static const char* TrackedName(int tracked);
    // Fields of a tracked object's journal entry, a = loop * 100 + tracked * 10 + field.
    enum Field : int { kX, kY, kAngle, kBodyX100, kBodyY100, kBodyAngle100, kFieldCount };
    // Globals (values from 1 in the event program; these are their indexes from 0).
    enum Global : int {
        kLoop,           // loops since the start
        kRunning,        // 0 waiting for the key, 1 stepping, 2 stopped
        kJoint,          // the pin's joint id
        kJointHolds,     // 1 while the pin holds
        kBreakLoop,      // the loop it gave way
        kBreakForce1000, // its force then (N x 1000)
        kRestForce1000,  // its force in the first loop (N x 1000): the box hanging still
        kFootDone,       // 1 once the ball is past the ramp's foot
        kFootVx1000,     // the ball's velocity there (m/s x 1000)
        kFootVy1000,
        kFootY1000,     // its height there (px x 1000)
        kFootOmega1000, // its angular velocity there (rad/s x 1000)
        kStartY1000,    // its height at the start (px x 1000)
        kFirstHitLoop,  // the first loop of a collision of the ball with the stack
        kRowHitLoop,    // the first loop the pushed boxes or the pusher touch the stack
        kHungMass1000,  // the hung box's mass (kg x 1000)
        kBallX,         // scratch: the ball's x (px) this loop
        kPinForce,      // scratch: the pin's force (N) this loop
        kBodies,        // the tracked objects' body ids follow, kTrackedCount of them
        kGlobalCount = kBodies + kTrackedCount,
    };
    // At the end: a = kJournalGlobals + global index, b = its value; then kJournalCounter, the
    // counter's value.
    static constexpr int kJournalGlobals = 1000000, kJournalCounter = 1000100;

    // Layout in pixels.
    static constexpr int kFloorY = 440, kRampFootX = 400, kRampTopX = 620, kRampTopY = 300;
    static constexpr int kPinX = 160, kPinY = 385; // the hung box's top middle
    static constexpr int kBoxSide = 30, kPusherSide = 40, kBallDiameter = 28;
    static constexpr float kUnitScale = 32.0f, kGravity = 10.0f, kPushSpeed = 2.0f;
    static constexpr float kBreakForce = 40.0f; // N: about 4.5 times the hung box's weight

    std::vector<ImageSpec> images() const;
    std::vector<DefinitionSpec> definitions() const;
    FrameSpec frame() const;
    // The frame alone in an application (its images and font in its banks, the physics object's
    // plug-in listed, the probe's too when tracing).
    AppSpec app() const;

    uint16_t definition(int offset) const { return uint16_t(firstDefinition + offset); }

private:
    Bytes events() const;
};

} // namespace zrtest
