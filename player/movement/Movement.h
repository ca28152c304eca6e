#pragma once
// The movement of an object whose flags carry ObjectFlags::kMovement: the stored movement list of
// its definition, the routines of each movement type, switching between the movements of a
// definition, the setters and getters that actions and plug-ins reach, and the movement services
// of the frame run state. Stepping and obstacle searches are MoveStep.h.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/MovementBlock.h"
#include "extension-interface/ObjectCreateInfo.h"
#include "extension-interface/ObjectHeader.h"

#include <cstdint>

namespace MovementType {
inline constexpr int32_t kNone = -1;
inline constexpr int32_t kStatic = 0;
inline constexpr int32_t kMouse = 1;
inline constexpr int32_t kRaceCar = 2;
inline constexpr int32_t kEightDirections = 3;
inline constexpr int32_t kBall = 4;
inline constexpr int32_t kPath = 5;
inline constexpr int32_t kPlatform = 9;
inline constexpr int32_t kShot = 13;
inline constexpr int32_t kPlugin = 14;
inline constexpr int32_t kCount = 15;
} // namespace MovementType

// Moving states the movements leave for the animation routine.
namespace MovingState {
inline constexpr int32_t kStopped = 0;
inline constexpr int32_t kMoving = 1;
inline constexpr int32_t kJumping = 7;
inline constexpr int32_t kFalling = 8;
inline constexpr int32_t kClimbing = 9;
inline constexpr int32_t kCrouching = 10;
inline constexpr int32_t kStandingUp = 11;
} // namespace MovingState

// A stored movement record (from the definition's movement list), checked against its list.
struct MovementDefinition {
    const uint8_t* record; // starts with u16 player, u16 type
    uint32_t size;
    uint16_t player;
    uint16_t type;
    uint8_t movingAtStart;
    uint8_t options;
    uint32_t directionMask;
};

// ---- the movement of one object

// Gives the object movement `index` of its definition's list (-1: a shot). createInfo may be null
// (a movement switch keeps the direction).
void InitMovement(int32_t index, ObjectHeader* object, const uint8_t* properties, const ObjectCreateInfo* createInfo);
// Releases what the current movement holds; the object's loop may still be inside a movement
// routine, which sees the switch through the block's generation.
void FreeMovement(ObjectHeader* object);
void NextMovement(ObjectHeader* object);
void PreviousMovement(ObjectHeader* object);
void SelectMovement(ObjectHeader* object, int32_t n);
int32_t GetMovementIndex(ObjectHeader* object);
// The hooks CreateFrameObject and DestroyFrameObject call.
void InitObjectMovement(ObjectHeader* object, const ObjectCreateInfo* createInfo);
void FreeObjectMovement(ObjectHeader* object);

// ---- operations routed by type (the common actions call these)

void MovementStop(ObjectHeader* object);
void MovementStart(ObjectHeader* object);
void MovementReverse(ObjectHeader* object);
void MovementBounce(ObjectHeader* object);
void MovementSetSpeed(ObjectHeader* object, int32_t speed);
void MovementSetMaxSpeed(ObjectHeader* object, int32_t speed);
// After the caller stored the new direction.
void MovementSetDirection(ObjectHeader* object, int32_t direction);

int32_t SetMovementAcceleration(ObjectHeader* object, int32_t value);
int32_t SetMovementDeceleration(ObjectHeader* object, int32_t value);
int32_t SetMovementGravity(ObjectHeader* object, int32_t value);
int32_t SetMovementRotationSpeed(ObjectHeader* object, int32_t value);
int32_t SetMovementDirections(ObjectHeader* object, uint32_t mask);
int32_t GetMovementSpeed(ObjectHeader* object);
int32_t GetMovementAcceleration(ObjectHeader* object);
int32_t GetMovementDeceleration(ObjectHeader* object);
int32_t GetMovementGravity(ObjectHeader* object);

// Position actions: a path moves its whole path, a plug-in is told; others store the position.
// Answers false when it did nothing but the object still needs the caller's flags.
void SetMovingObjectPosition(ObjectHeader* object, int32_t x, int32_t y, bool setX, bool setY);

// ---- shared tables and helpers

// Per-loop change of a speed kept x256, for a value 0..250.
int32_t SpeedToStep(int32_t value);
extern const int32_t kCos32[32];
extern const int32_t kSin32[32];
// A vector of that length in direction d (0..31, y down), by the tables, truncated toward zero.
void PolarToVector(int32_t length, int32_t direction, int32_t* x, int32_t* y);
// Direction of a vector by the movements' table; a horizontal vector is horizontal (0 or 16).
int32_t MovementDirectionFromVector(int32_t dx, int32_t dy);
// A direction below 32 comes back; otherwise one of the mask's directions at random (0 for none).
int32_t PickDirection(FrameRunState* frameRunState, uint32_t mask, int32_t direction);
// v scaled by the movement factor in time-based frames (truncated), else v.
int64_t ScaleByFactor(const FrameRunState* frameRunState, int64_t value);
// The player's control byte, as the frame's controls hold it.
inline uint8_t PlayerControls(const FrameRunState* frameRunState, int32_t player) {
    if (!frameRunState || player < 1 || player > kMaxPlayers) return 0;
    return frameRunState->playerControls[player - 1];
}

// The frame run state's movement services (slots 22, 23 and 32 to 38).
void InstallMovementServices(FrameRunState* frameRunState);

// What the path conditions read.
struct PathProgress {
    int32_t nodeStamp = 0, endStamp = 0; // loop numbers, 0 = never
    const char* nodeName = nullptr;      // the node reached, inside the definition's properties
};
PathProgress PathProgressOf(ObjectHeader* object);
// Whether a saved path movement fits movement `index` of a definition: the record where it was
// found, its node count, and the names it keeps (the node reached, the one to stop at; 0 for
// none) at its nodes' names.
bool SavedPathFits(const uint8_t* properties, int32_t index, uint32_t header, uint32_t nodeCount,
                   uint32_t reachedName, uint32_t stopName);
void PathGoToNode(ObjectHeader* object, const char* name);
void PathStopAtNode(ObjectHeader* object, const char* name);

// Shots (made by the shoot action).
void InitShotMovement(ObjectHeader* object, ObjectHeader* shooter);
void ReleaseShotsOfObject(ObjectHeader* shooter);
// A shot given a shooter that holds it other than by InitShotMovement (a loaded position).
void NoteHeldShot(ObjectHeader* shot);

// The backdrop collision event of platform objects. Asked of an object walking on the ground, its
// test keeps the feet rows' answers below its place for the ground check that follows in the same
// move; a collision pass forgets them once anything else may run (events, shapes asked of
// owner-drawn objects), as that may change what they answered.
void RaiseBackdropCollisionEvent(ObjectHeader* object);
void ForgetStopFeetRun();
