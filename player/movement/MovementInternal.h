#pragma once
// What the movement types share inside the movement folder: each type's record in the block's
// type data, the fixed-point position, the guard against events that switch the movement while a
// routine runs, and every type's routines for the operation tables.
#include "base/ByteStream.h"
#include "extension-interface/ObjectLayout.h"
#include "player/movement/Movement.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/PlayerHooks.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace movement {

struct Parts {
    MotionPart* motion;
    MovementBlock* block;
    explicit operator bool() const { return motion && block; }
};
inline Parts PartsOf(ObjectHeader* o) {
    return {o ? MotionPartOf(o) : nullptr, o ? MovementBlockOf(o) : nullptr};
}
template <class T> T& Data(MovementBlock* b) {
    static_assert(sizeof(T) <= kMovementTypeDataSize && alignof(T) <= 8 && std::is_trivially_copyable_v<T>);
    return *reinterpret_cast<T*>(b->typeData);
}

// 32.32 fixed point per axis: the pixel word and its fraction.
inline int64_t FixedX(const ObjectHeader* o) {
    return int64_t(uint64_t(uint32_t(o->x)) << 32 | uint32_t(o->xFraction));
}
inline int64_t FixedY(const ObjectHeader* o) {
    return int64_t(uint64_t(uint32_t(o->y)) << 32 | uint32_t(o->yFraction));
}
inline void SetFixed(ObjectHeader* o, int64_t x, int64_t y) {
    o->x = int32_t(uint64_t(x) >> 32), o->xFraction = int32_t(uint32_t(uint64_t(x)));
    o->y = int32_t(uint64_t(y) >> 32), o->yFraction = int32_t(uint32_t(uint64_t(y)));
}
inline int32_t Wrap32(int32_t d) {
    return d & 31;
}
// ScaleByFactor, answered in line for a frame whose movements are not time-based (the value as it
// is): asked several times a move.
inline int64_t ScaledByFactor(const FrameRunState* f, int64_t value) {
    if (!f || !f->frame || !(f->frame->header.flags & FrameFlags::kTimeBasedMovement)) return value;
    return ScaleByFactor(f, value);
}
inline bool InsideOwnMove(const ObjectHeader* o, const MovementBlock* b) {
    return b->moveStamp == int16_t(o->frameRunState->moveCounter);
}

// A movement routine notes the generation before anything that runs events; when it changed the
// movement was switched or freed under it, and it must return without touching its type data.
struct Guard {
    MovementBlock* block;
    int32_t generation;
    explicit Guard(MovementBlock* b) : block(b), generation(b->generation) {}
    bool switched() const { return block->generation != generation; }
};

// Moves of one loop's back-off after a bounce: events that interrupt every move (a speed set on
// each collision) would keep it going for thousands; what is left goes on in the next loop.
inline constexpr int kMaxBackOffMoves = 8;

// The object's shape at (x, y) (frame coordinates) against the backdrops; foot > 0 tests only its
// bottom rows, platform 1 counts platforms.
bool TestBackdropCollision(ObjectHeader* object, int32_t x, int32_t y, int32_t foot, int32_t platform);
// Collision handling of one object: its interrupted flag cleared first. A move step passes the
// block it holds, in line.
inline void RunCollisions(ObjectHeader* o, MovementBlock* b) {
    if (b) b->interrupted = 0;
    g_playerHooks.eventEngine.handleObjectCollisions(o->frameRunState, o);
}
void RunCollisions(ObjectHeader* object);
// The animation routine the movement leaves its moving state for (the previous position is
// stored when the object has none of its own).
void Animate(ObjectHeader* object, int32_t movingState);
// Acceleration (+14) and deceleration (+16) of a record, with their steps.
void LoadRecordAccelerations(MovementBlock* block, const MovementDefinition& record);
void StopIfNotMovingAtStart(ObjectHeader* object, const MovementDefinition& record);
// Record type data reads: 0 beyond the record.
inline ByteReader RecordAt(const MovementDefinition& r, uint32_t at) {
    return ByteReader(r.record, r.size).from(at);
}
inline uint16_t RecordU16(const MovementDefinition& r, uint32_t at) {
    return RecordAt(r, at).u16();
}
inline int16_t RecordI16(const MovementDefinition& r, uint32_t at) {
    return int16_t(RecordU16(r, at));
}
// Two halves, each 0 beyond the record, as the records have always been read.
inline uint32_t RecordU32(const MovementDefinition& r, uint32_t at) {
    return uint32_t(RecordU16(r, at)) | uint32_t(RecordU16(r, at + 2)) << 16;
}
inline uint8_t RecordU8(const MovementDefinition& r, uint32_t at) {
    return RecordAt(r, at).u8();
}

// ---- type data

struct MouseData {
    int32_t left, right, top, bottom;
    int32_t stillness, lastSpeed;
    uint8_t options;
};
struct EightDirectionData {
    int32_t speed256, bounceCount, lastBounceLoop, kept;
    uint32_t mask;
    uint8_t options;
};
struct RaceCarData {
    int32_t speed256, rotationAccumulator, exactAngle, directionMask, reversingAllowed, previousControls;
    int32_t bounceCount, lastBounceLoop, rotationSpeed, kept;
    uint8_t options;
};
struct BallData {
    int32_t speed256, randomizer, anglesIndex, directionMask, lastBounceLoop, bounceFailed;
    int32_t antiLockReset, antiLockCounter;
};
struct PathData {
    int32_t startX, startY;
    uint32_t header; // offset of the path header in the object's properties
    uint32_t nodeCount;
    int32_t nodeIndex;
    int32_t reversed;
    uint32_t progress; // 16.16 pixels along the segment
    int32_t segmentStartX, segmentStartY, targetX, targetY;
    int32_t unitX, unitY, length, pathSpeed;
    int32_t pause; // ms
    int32_t nodeStamp, endStamp;
    uint32_t reachedName; // offset of the reached node's name in the properties, 0 = none
    uint8_t loop, returnToStart, runBack;
    uint32_t stopName; // the stop-at name: offset of the node name it matched, 0 = none
};
struct PlatformData {
    int32_t h, v, state, gravity, jumpStrength, jumpControl, horizontalLock, sideBorder;
    int32_t feetX, feetY, stepHeight;
    int32_t riddenNumber;      // -1 none
    uint16_t riddenCreationId; // with the number: names the platform even after its slot is reused
    int32_t riddenX, riddenY;
    int32_t startDirection;
};
struct ShotData {
    int32_t held;
    int32_t shooterNumber;
    uint16_t shooterCreationId;
};

// ---- each type's routines

void InitStaticMovement(ObjectHeader* o, const MovementDefinition* r);
void InitMouseMovement(ObjectHeader* o, const MovementDefinition* r);
void MouseStop(ObjectHeader* o);
void ClearStoppedFlag(ObjectHeader* o);
void InitEightDirectionMovement(ObjectHeader* o, const MovementDefinition* r);
void EightDirectionStop(ObjectHeader* o);
void EightDirectionStart(ObjectHeader* o);
void EightDirectionBounce(ObjectHeader* o);
void EightDirectionSetSpeed(ObjectHeader* o, int32_t v);
void EightDirectionSetMaxSpeed(ObjectHeader* o, int32_t v);
void InitRaceCarMovement(ObjectHeader* o, const MovementDefinition* r);
void RaceCarStop(ObjectHeader* o);
void RaceCarBounce(ObjectHeader* o);
void RaceCarSetSpeed(ObjectHeader* o, int32_t v);
void RaceCarSetMaxSpeed(ObjectHeader* o, int32_t v);
void RaceCarSetDirection(ObjectHeader* o, int32_t v);
void InitBallMovement(ObjectHeader* o, const MovementDefinition* r);
void BallStop(ObjectHeader* o);
void BallStart(ObjectHeader* o);
void BallBounce(ObjectHeader* o);
void BallSetSpeed(ObjectHeader* o, int32_t v);
void InitPathMovement(ObjectHeader* o, const MovementDefinition* r);
void PathStop(ObjectHeader* o);
void PathStart(ObjectHeader* o);
void PathReverse(ObjectHeader* o);
void PathSetSpeed(ObjectHeader* o, int32_t v);
void FreePathStopName(ObjectHeader* o);
// Whether an offset is 0 or names one of the object's path nodes (where their names lie).
bool IsPathNodeName(ObjectHeader* o, uint32_t offset);
void SetPathObjectPosition(ObjectHeader* o, int32_t x, int32_t y);
bool ValidPathRecord(const MovementDefinition& r);
// Whether a path record (at recordOffset in the properties) has that many nodes and a node whose
// name lies at `name` (0: none).
bool PathRecordHolds(const MovementDefinition& r, uint32_t recordOffset, uint32_t nodeCount, uint32_t name);
int32_t BounceTableDirection(int mask, int32_t direction);
void InitPlatformMovement(ObjectHeader* o, const MovementDefinition* r);
void PlatformStop(ObjectHeader* o);
void PlatformSetSpeed(ObjectHeader* o, int32_t v);
void PlatformSetMaxSpeed(ObjectHeader* o, int32_t v);
void PlatformSetDirection(ObjectHeader* o, int32_t v);

// Minimum record sizes: the fields each type reads.
uint32_t MinimumRecordSize(int32_t type);

} // namespace movement
