/*
 * Gives an object its movement, switches or frees it, and carries out the operations that actions
 * and plug-ins ask of it. InitMovement reads a record from the object's properties, sets the type
 * and runs that type's init. Later operations look the type up again in a table of functions, so a
 * caller need not know which movement is running. Two parts of the object are shared by all of
 * this: MotionPart (type, speed, direction, pending flags) and MovementBlock (index, generation,
 * type-specific data). A switch must free the old movement first, because freeing depends on the
 * type still stored there.
 */
#include "player/movement/Movement.h"

#include "extension-interface/ObjectInfoEntry.h"
#include "extension-interface/ObjectLayout.h"
#include "player/display/ObstacleTests.h"
#include "player/runtime/FrameRandom.h"
#include "player/runtime/PlayerHooks.h"
#include "player/movement/Animation.h"
#include "player/movement/MoveStep.h"
#include "player/movement/MovementInternal.h"
#include "player/movement/MovementPlugins.h"
#include "player/runtime/CodeRows.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/ObjectProperties.h"
#include "player/runtime/PlayerServicesHost.h"

#include <algorithm>
#include <array>
#include <bit>

using namespace movement;

namespace movement {

void RunCollisions(ObjectHeader* o) {
    RunCollisions(o, MovementBlockOf(o));
}

void Animate(ObjectHeader* o, int32_t movingState) {
    AnimateObjectService(o, movingState);
}

// Goes through the type table, so movementType must already hold the new type when an init calls
// this; InitMovement stores it before running the init.
void StopIfNotMovingAtStart(ObjectHeader* o, const MovementDefinition& r) {
    if (r.movingAtStart == 0) MovementStop(o);
}

// The two fields end at byte 18, within the 20 bytes or more that MinimumRecordSize asks of the
// types from mouse to platform. The cap of 250 matches the one the setters apply. The value and
// its step are stored together: the getters answer with the value, not the step.
void LoadRecordAccelerations(MovementBlock* b, const MovementDefinition& r) {
    b->acceleration = std::min<int32_t>(RecordU16(r, 14), 250);
    b->deceleration = std::min<int32_t>(RecordU16(r, 16), 250);
    b->accelerationStep = SpeedToStep(b->acceleration);
    b->decelerationStep = SpeedToStep(b->deceleration);
}

// The smallest record each type can be read from; Playable turns a shorter one into the static
// movement. The default of 12 bytes reaches the end of the direction mask at offset 8, the last
// field MovementRecord reads. For a path this covers the fixed part alone, and ValidPathRecord
// checks the rest.
uint32_t MinimumRecordSize(int32_t type) {
    switch (type) {
        case MovementType::kMouse: return 20;
        case MovementType::kRaceCar: return 26;
        case MovementType::kEightDirections: return 24;
        case MovementType::kBall: return 22;
        case MovementType::kPath: return 22;
        case MovementType::kPlatform: return 24;
        case MovementType::kPlugin: return kPluginMovementData;
        default: return 12;
    }
}

} // namespace movement

namespace {

// Fillers for operations a type does not have, so that the dispatching functions can call through
// the table without testing for a null pointer.
void Nothing(ObjectHeader*) {}
void NothingWith(ObjectHeader*, int32_t) {}

// The static movement: the object stays where actions put it; a position change made outside a
// movement step gets its collision pass here.
intptr_t StaticMoveRoutine(ObjectHeader* o) {
    MotionPart* m = MotionPartOf(o);
    MovementBlock* b = MovementBlockOf(o);
    if (!m || !b) return 0;
    const Guard guard(b);
    // The animation first: a frame it shows is tested in the same loop.
    Animate(o, m->movingState);
    // Animating can lead to a switch of movement; the pending flag then belongs to the new
    // movement, whose own routine has to deal with it.
    if (guard.switched()) return 0;
    if (m->collisionTestPending) {
        // Cleared before the pass, not after: a position set while collisions are handled raises
        // the flag again, and that request must survive until the next loop.
        m->collisionTestPending = 0;
        RunCollisions(o);
    }
    return 0;
}

// One type's functions, called with an object that has both a MotionPart and a MovementBlock,
// unless they are the fillers, which touch nothing.
struct TypeOps {
    void (*init)(ObjectHeader*, const MovementDefinition*);
    void (*stop)(ObjectHeader*);
    void (*start)(ObjectHeader*);
    void (*reverse)(ObjectHeader*);
    void (*bounce)(ObjectHeader*);
    void (*speed)(ObjectHeader*, int32_t);
    void (*maxSpeed)(ObjectHeader*, int32_t);
    void (*direction)(ObjectHeader*, int32_t);
};

// Types without movement of their own (6 to 8 and 10 to 12, and a shot read from a file) are
// static; type 14 is routed to its plug-in instance.
constexpr TypeOps kStaticOps{InitStaticMovement, Nothing, Nothing, Nothing, Nothing, NothingWith, NothingWith,
                             NothingWith};
// Ball and path use one function for both speed and maximum speed, and a platform object bounces
// by stopping. The init of the plug-in row is not reached through the table, since InitMovement
// handles that type before it gets there.
constexpr CodeRow<TypeOps> kTypeRows[] = {
    {MovementType::kStatic, kStaticOps},
    {MovementType::kMouse,
     {InitMouseMovement, MouseStop, ClearStoppedFlag, Nothing, Nothing, NothingWith, NothingWith,
      NothingWith}},
    {MovementType::kRaceCar,
     {InitRaceCarMovement, RaceCarStop, ClearStoppedFlag, Nothing, RaceCarBounce, RaceCarSetSpeed,
      RaceCarSetMaxSpeed, RaceCarSetDirection}},
    {MovementType::kEightDirections,
     {InitEightDirectionMovement, EightDirectionStop, EightDirectionStart, Nothing, EightDirectionBounce,
      EightDirectionSetSpeed, EightDirectionSetMaxSpeed, NothingWith}},
    {MovementType::kBall,
     {InitBallMovement, BallStop, BallStart, Nothing, BallBounce, BallSetSpeed, BallSetSpeed, NothingWith}},
    {MovementType::kPath,
     {InitPathMovement, PathStop, PathStart, PathReverse, Nothing, PathSetSpeed, PathSetSpeed, NothingWith}},
    {MovementType::kPlatform,
     {InitPlatformMovement, PlatformStop, Nothing, Nothing, PlatformStop, PlatformSetSpeed,
      PlatformSetMaxSpeed, PlatformSetDirection}},
    {MovementType::kShot, kStaticOps}, // the shot's own routines are reached by its init only
    {MovementType::kPlugin,
     {InitStaticMovement, PluginStop, PluginStart, PluginReverse, PluginBounce, PluginSetSpeed,
      PluginSetMaxSpeed, PluginSetDirection}},
};
// Spreads the rows into an array indexed directly by type number, with the static functions in the
// places no row names. OpsOf checks the range before indexing.
constexpr std::array<TypeOps, MovementType::kCount> kTypeOps =
    CellsFromRowsOr<MovementType::kCount>(kTypeRows, Ascending(MovementType::kStatic), kStaticOps);

// A stored type with a movement of its own; anything else is played as static.
bool StoredTypeKnown(int32_t type) {
    // kShot is left out on purpose: a shot is started by index -1 in InitMovement, not by a stored
    // record, so a record with that type fails Playable.
    switch (type) {
        case MovementType::kStatic:
        case MovementType::kMouse:
        case MovementType::kRaceCar:
        case MovementType::kEightDirections:
        case MovementType::kBall:
        case MovementType::kPath:
        case MovementType::kPlatform:
        case MovementType::kPlugin: return true;
        default: return false;
    }
}

// Never fails: a null object, missing parts or a type outside the table give the static functions,
// which do nothing for every operation dispatched below. That is why those operations need no null
// test of their own.
const TypeOps& OpsOf(ObjectHeader* o) {
    MotionPart* m = o ? MotionPartOf(o) : nullptr;
    if (!m || !MovementBlockOf(o) || m->movementType < 0 || m->movementType >= MovementType::kCount)
        return kStaticOps;
    return kTypeOps[m->movementType];
}

// The record of movement `index` of the list (checked when the definition loaded: every entry's
// record lies inside the block); false beyond the list.
bool MovementRecord(const uint8_t* properties, int32_t index, MovementDefinition* out, uint32_t* entry) {
    if (!properties || index < 0) return false;
    const PropertiesView view(properties, PropertiesSizeOf(properties));
    if (uint32_t(index) >= view.movementCount()) return false;
    const PropertiesView::Movement m = view.movement(uint32_t(index));
    // A record too short for its type still passes here, as long as it has 4 bytes and lies inside
    // the block. Refusing it is left to Playable, so that InitMovement can keep the index and play
    // the entry as static.
    if (!view.has(m.record, m.recordSize) || m.recordSize < 4) return false;
    out->record = properties + m.record;
    out->size = m.recordSize;
    out->player = m.player;
    out->type = m.type;
    // r is another name for *out, so the record pointer and size above must be filled in before
    // the fields are read through it.
    MovementDefinition& r = *out;
    out->movingAtStart = RecordU8(r, 4);
    out->options = RecordU8(r, 5);
    out->directionMask = RecordU32(r, 8);
    if (entry) *entry = uint32_t(index);
    return true;
}

// A record whose type is known and whose fields all lie inside it; else the static movement.
bool Playable(const MovementDefinition& r) {
    if (!StoredTypeKnown(r.type)) return false;
    if (r.size < MinimumRecordSize(r.type)) return false;
    if (r.type == MovementType::kPath && !ValidPathRecord(r)) return false;
    return true;
}

int32_t Clamp(int32_t v, int32_t low, int32_t high) {
    return std::clamp(v, low, high);
}

} // namespace

// Tells whether saved path data still belongs to movement `index`: the entry must be a playable
// path, `header` must be exactly its record's offset in the properties, and the record must hold
// the node count together with each of the two names. Null properties fail in MovementRecord,
// before the offset is computed.
bool SavedPathFits(const uint8_t* properties, int32_t index, uint32_t header, uint32_t nodeCount,
                   uint32_t reachedName, uint32_t stopName) {
    MovementDefinition r;
    if (!MovementRecord(properties, index, &r, nullptr) || r.type != MovementType::kPath || !Playable(r))
        return false;
    const uint32_t offset = uint32_t(r.record - properties);
    return header == offset && PathRecordHolds(r, offset, nodeCount, reachedName) &&
           PathRecordHolds(r, offset, nodeCount, stopName);
}

// ---- tables

const int32_t kCos32[32] = {256, 251, 236, 212, 181, 142, 97, 49, 0, -49, -97, -142, -181, -212, -236, -251,
                            -256, -251, -236, -212, -181, -142, -97, -49, 0, 49, 97, 142, 181, 212, 236, 251};
// Both tables are in 1/256 and indexed by direction, 32 to the full turn. y grows downwards, so
// the sines of 1 to 15 are negative: direction 8 points up and 24 points down.
const int32_t kSin32[32] = {0, -49, -97, -142, -181, -212, -236, -251, -256, -251, -236, -212, -181, -142, -97, -49,
                            0, 49, 97, 142, 181, 212, 236, 251, 256, 251, 236, 212, 181, 142, 97, 49};

namespace {
// Value 81 steps further than 82 to 85: the stored applications were tuned with it.
constexpr int32_t kSpeedSteps[101] = {
    2,     3,     4,     6,     8,     10,    12,    16,    20,    24,    48,    56,    64,    72,    80,
    88,    96,    104,   112,   120,   144,   160,   176,   192,   208,   224,   240,   256,   272,   288,
    320,   336,   352,   368,   384,   400,   416,   432,   448,   480,   512,   544,   560,   592,   624,
    640,   672,   688,   720,   736,   768,   784,   816,   848,   864,   896,   928,   944,   976,   992,
    1024,  1120,  1216,  1312,  1440,  1536,  1632,  1728,  1824,  1952,  2048,  2240,  2432,  2688,  2880,
    3072,  3264,  3456,  3712,  3904,  4096,  6544,  4914,  5216,  5732,  6144,  6553,  6962,  7366,  7780,
    8192,  9836,  11672, 13316, 14960, 16604, 18248, 19892, 21504, 25600, 25600};
// Lower bounds of |dx| * 256 / |dy|, paired by index with the directions below and lying midway
// between neighbouring directions. They must keep falling, and the final 0 ends the scan, as the
// ratio is never negative.
constexpr int32_t kVectorThresholds[9] = {2599, 844, 479, 312, 210, 137, 78, 25, 0};
constexpr int32_t kVectorDirections[9] = {0, 31, 30, 29, 28, 27, 26, 25, 24};
// A long stall cannot make one loop's movement more than this many loops' worth.
constexpr double kMaxMovementFactor = 4.0;
} // namespace

// Up to 100 the table answers; above it the step is value * 256, which joins on evenly: 100 gives
// 25600 and 101 gives 25856. Negative values count as 0, which still gives a step of 2. The
// callers here pass at most 250, so 64000 is their largest step; the product fits 32 bits for
// values below 8388608.
int32_t SpeedToStep(int32_t value) {
    if (value < 0) value = 0;
    return value <= 100 ? kSpeedSteps[value] : value * 256;
}

// Length 100 in direction 4 gives x = 100 * 181 / 256 = 70 and y = -70, as the division drops the
// fraction towards zero. The product is taken in 64 bits so that a long length does not overflow
// before it is divided.
void PolarToVector(int32_t length, int32_t direction, int32_t* x, int32_t* y) {
    const int32_t d = Wrap32(direction);
    *x = int32_t(int64_t(length) * kCos32[d] / 256);
    *y = int32_t(int64_t(length) * kSin32[d] / 256);
}

// Finds the direction in the quarter where x and y are both positive, then mirrors it by the
// signs. For (10, 10) the ratio is 256, the first bound not above it is 210, and the direction is
// 28; (-10, 10) mirrors that to 16 - 28, wrapped to 20. A zero vector gives 0.
int32_t MovementDirectionFromVector(int32_t dx, int32_t dy) {
    // Widened before negating, since the lowest 32-bit value has no positive counterpart in 32
    // bits.
    const int64_t ax = dx < 0 ? -int64_t(dx) : dx, ay = dy < 0 ? -int64_t(dy) : dy;
    int32_t d;
    if (ay == 0) {
        // The table takes |dy| of 0 as 1, which turns a short horizontal move downwards; a
        // horizontal vector is horizontal.
        d = 0;
    } else {
        const int64_t r = ax * 256 / ay;
        int i = 0;
        while (r < kVectorThresholds[i]) ++i;
        d = kVectorDirections[i];
    }
    // The vertical mirror comes first and the horizontal one works on its result: (-10, -10) goes
    // from 28 to 4 and then to 12.
    if (dy < 0) d = Wrap32(-d);
    if (dx < 0) d = Wrap32(16 - d);
    return d;
}

// A direction from 0 to 31 is kept as it is; anything else, negative values included, asks for a
// random pick among the set bits of the mask. An empty mask or a missing frame gives 0.
int32_t PickDirection(FrameRunState* f, uint32_t mask, int32_t direction) {
    if (uint32_t(direction) < 32) return direction;
    const int count = std::popcount(mask);
    if (count == 0 || !f) return 0;
    // r counts down on set bits only, as the && skips the decrement for clear ones. With mask 0x11
    // there are two choices: r = 0 picks direction 0, and r = 1 passes bit 0 and picks direction
    // 4.
    int r = FrameRandom(f->randomSeed, count);
    for (int bit = 0; bit < 32; ++bit)
        if ((mask >> bit & 1) && r-- == 0) return bit;
    return 0;
}

// Without time-based movement the value comes back unchanged. With it, a factor of 2.5 turns 100
// into 250, and a factor of 9 is held to 4, giving 400; the fraction is dropped.
int64_t ScaleByFactor(const FrameRunState* f, int64_t value) {
    if (!f || !f->frame || !(f->frame->header.flags & FrameFlags::kTimeBasedMovement)) return value;
    const double factor = std::clamp(f->movementFactor, 0.0, kMaxMovementFactor);
    return int64_t(double(value) * factor);
}

// ---- the movement of one object

void movement::InitStaticMovement(ObjectHeader* o, const MovementDefinition*) {
    MotionPart* m = MotionPartOf(o);
    if (!m) return;
    m->movementRoutine = StaticMoveRoutine;
    m->speed = 0;
    // Makes the routine's first step run a collision pass, so an object that never moves is still
    // tested where it was placed.
    m->collisionTestPending = 1;
    m->changed = 1;
}

// Index -1 starts a shot; any other index names an entry of the movement list. Without `info`, as
// on a switch, the object keeps its direction if that is within 0 to 31. An index with no usable
// entry ends at the bottom as a static movement facing 0, and movementIndex is then left alone.
void InitMovement(int32_t index, ObjectHeader* o, const uint8_t* properties, const ObjectCreateInfo* info) {
    auto [m, b] = PartsOf(o);
    if (!m || !b) return;
    FrameRunState* f = o->frameRunState;
    // Marks anything still running for the previous movement as outdated; FreeMovement does the
    // same.
    ++b->generation;
    b->interrupted = -1;
    if (info) m->direction = info->direction;
    b->borderEventMask = o->objectInfo ? int8_t(o->objectInfo->wrapBorders) : 0;
    // No type is in force until one is chosen below, so TypeOf does not report the previous
    // movement in between.
    m->movementType = MovementType::kNone;
    if (index == -1) {
        b->movementIndex = 0;
        m->movementType = MovementType::kShot;
        InitShotMovement(o, nullptr);
        return;
    }
    MovementDefinition r;
    if (MovementRecord(properties, index, &r, nullptr)) {
        b->movementIndex = index;
        if (!Playable(r)) {
            // A movement that cannot be played is the static movement.
            m->direction = PickDirection(f, r.directionMask, m->direction);
            m->movementType = MovementType::kStatic;
            InitStaticMovement(o, &r);
            return;
        }
        m->movementType = r.type;
        if (r.type == MovementType::kPlugin) {
            // The plug-in gets its start before any direction is picked here. If it reports
            // failure the static routine takes over, but movementType is not reset in this branch,
            // so later operations and FreeMovement still go to the plug-in functions.
            if (InitPluginMovement(o, &r)) return;
            m->direction = PickDirection(f, r.directionMask, m->direction);
            InitStaticMovement(o, &r);
            return;
        }
        // Picked before the init runs, so that the init finds a settled direction.
        m->direction = PickDirection(f, r.directionMask, m->direction);
        const bool driven = r.type == MovementType::kMouse || r.type == MovementType::kRaceCar ||
                            r.type == MovementType::kEightDirections || r.type == MovementType::kPlatform;
        // The types steered by a player need a valid player number, so a stored 0 becomes 1. The
        // others get 0, meaning no player.
        m->controllingPlayer = driven ? std::clamp<int32_t>(r.player, 1, kMaxPlayers) : 0;
        kTypeOps[r.type].init(o, &r);
        return;
    }
    InitStaticMovement(o, nullptr);
    m->movementType = MovementType::kStatic;
    m->direction = 0;
}

// Releases what the current type owns, judged by movementType, so it has to run before
// InitMovement overwrites that field.
void FreeMovement(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m || !b) return;
    ++b->generation;
    b->interrupted = -1;
    if (m->movementType == MovementType::kPath) FreePathStopName(o);
    if (m->movementType == MovementType::kPlugin) FreePluginInstance(o);
}

namespace {
// The range is checked before anything is freed, so stepping past either end of the list leaves
// the running movement untouched. It also keeps -1, reached by going back from entry 0, away from
// InitMovement, where it would mean a shot. Selecting the current entry starts it afresh.
void SwitchTo(ObjectHeader* o, int32_t n) {
    MovementBlock* b = MovementBlockOf(o);
    if (!b || !o->properties) return;
    const PropertiesView view(o->properties, PropertiesSizeOf(o->properties));
    if (n < 0 || uint32_t(n) >= view.movementCount()) return;
    FreeMovement(o);
    InitMovement(n, o, o->properties, nullptr);
}
} // namespace

void NextMovement(ObjectHeader* o) {
    if (MovementBlock* b = o ? MovementBlockOf(o) : nullptr) SwitchTo(o, b->movementIndex + 1);
}
void PreviousMovement(ObjectHeader* o) {
    if (MovementBlock* b = o ? MovementBlockOf(o) : nullptr) SwitchTo(o, b->movementIndex - 1);
}
void SelectMovement(ObjectHeader* o, int32_t n) {
    if (o) SwitchTo(o, n);
}
int32_t GetMovementIndex(ObjectHeader* o) {
    MovementBlock* b = o ? MovementBlockOf(o) : nullptr;
    return b ? b->movementIndex : 0;
}

// Objects begin with entry 0 of their list, unless the creation flags ask for no movement.
void InitObjectMovement(ObjectHeader* o, const ObjectCreateInfo* info) {
    if (!o || !(o->flags & ObjectFlags::kMovement)) return;
    if (info && (info->flags & ObjectCreateFlags::kNoMovementInit)) return;
    InitMovement(0, o, o->properties, info);
}

void FreeObjectMovement(ObjectHeader* o) {
    if (!o) return;
    // Done whether or not the object has a movement, since its shots are tracked apart from its
    // own movement data.
    ReleaseShotsOfObject(o);
    if (o->flags & ObjectFlags::kMovement) FreeMovement(o);
}

// ---- operations

void MovementStop(ObjectHeader* o) {
    OpsOf(o).stop(o);
}
void MovementStart(ObjectHeader* o) {
    OpsOf(o).start(o);
}
void MovementReverse(ObjectHeader* o) {
    OpsOf(o).reverse(o);
}
void MovementBounce(ObjectHeader* o) {
    OpsOf(o).bounce(o);
}
void MovementSetSpeed(ObjectHeader* o, int32_t v) {
    OpsOf(o).speed(o, v);
}
void MovementSetMaxSpeed(ObjectHeader* o, int32_t v) {
    OpsOf(o).maxSpeed(o, v);
}
void MovementSetDirection(ObjectHeader* o, int32_t v) {
    OpsOf(o).direction(o, v);
}

namespace {
// Gives kNone when the object or either part is missing. The switches below rely on this: a case
// that reads type-specific data is reached only when the block exists.
int32_t TypeOf(ObjectHeader* o) {
    MotionPart* m = o ? MotionPartOf(o) : nullptr;
    return m && MovementBlockOf(o) ? m->movementType : MovementType::kNone;
}
// Shared by both setters. The value is held to 0 to 250, so 300 is stored as 250 with a step of
// 64000. The result is the plug-in's answer for a plug-in movement, the step for other types, and
// the clamped value itself when there is no block to store it in.
int32_t StoreAccelerationLike(ObjectHeader* o, int32_t v, bool deceleration) {
    MovementBlock* b = MovementBlockOf(o);
    v = Clamp(v, 0, 250);
    if (TypeOf(o) == MovementType::kPlugin)
        return PluginSetValue(o, deceleration ? PluginValue::kDeceleration : PluginValue::kAcceleration, v);
    if (!b) return v;
    const int32_t step = SpeedToStep(v);
    if (deceleration)
        b->deceleration = v, b->decelerationStep = step;
    else
        b->acceleration = v, b->accelerationStep = step;
    return step;
}
} // namespace

int32_t SetMovementAcceleration(ObjectHeader* o, int32_t v) {
    return StoreAccelerationLike(o, v, false);
}
int32_t SetMovementDeceleration(ObjectHeader* o, int32_t v) {
    return StoreAccelerationLike(o, v, true);
}
// The type decides whether the block may be read as PlatformData, as its contents differ from type
// to type. Types without gravity store nothing and still answer with the clamped value;
// SetMovementRotationSpeed works the same way.
int32_t SetMovementGravity(ObjectHeader* o, int32_t v) {
    v = Clamp(v, 0, 250);
    switch (TypeOf(o)) {
        case MovementType::kPlatform: Data<PlatformData>(MovementBlockOf(o)).gravity = v; return v;
        case MovementType::kPlugin: return PluginSetValue(o, PluginValue::kGravity, v);
        default: return v;
    }
}
int32_t SetMovementRotationSpeed(ObjectHeader* o, int32_t v) {
    v = Clamp(v, 0, 100);
    switch (TypeOf(o)) {
        case MovementType::kRaceCar: Data<RaceCarData>(MovementBlockOf(o)).rotationSpeed = v; return v;
        case MovementType::kPlugin: return PluginSetValue(o, PluginValue::kRotationSpeed, v);
        default: return v;
    }
}
// The cast for the plug-in keeps all 32 bits, so a mask with direction 31 set arrives as a
// negative number.
int32_t SetMovementDirections(ObjectHeader* o, uint32_t mask) {
    switch (TypeOf(o)) {
        case MovementType::kEightDirections: Data<EightDirectionData>(MovementBlockOf(o)).mask = mask; return 0;
        case MovementType::kPlugin: return PluginSetValue(o, PluginValue::kDirections, int32_t(mask));
        default: return 0;
    }
}
int32_t GetMovementSpeed(ObjectHeader* o) {
    if (TypeOf(o) == MovementType::kPlugin) return PluginGetValue(o, PluginValue::kSpeed);
    MotionPart* m = o ? MotionPartOf(o) : nullptr;
    return m ? m->speed : 0;
}
int32_t GetMovementAcceleration(ObjectHeader* o) {
    if (TypeOf(o) == MovementType::kPlugin) return PluginGetValue(o, PluginValue::kAcceleration);
    MovementBlock* b = o ? MovementBlockOf(o) : nullptr;
    return b ? b->acceleration : 0;
}
int32_t GetMovementDeceleration(ObjectHeader* o) {
    if (TypeOf(o) == MovementType::kPlugin) return PluginGetValue(o, PluginValue::kDeceleration);
    MovementBlock* b = o ? MovementBlockOf(o) : nullptr;
    return b ? b->deceleration : 0;
}
int32_t GetMovementGravity(ObjectHeader* o) {
    switch (TypeOf(o)) {
        case MovementType::kPlatform: return Data<PlatformData>(MovementBlockOf(o)).gravity;
        case MovementType::kPlugin: return PluginGetValue(o, PluginValue::kGravity);
        default: return 0;
    }
}

// Sets one or both coordinates for any type of movement. The clamp comes before the split by type,
// so the path and plug-in functions receive limited coordinates too.
void SetMovingObjectPosition(ObjectHeader* o, int32_t x, int32_t y, bool setX, bool setY) {
    // Held as every place an action gives is.
    x = std::clamp(x, -kFarthestPosition, kFarthestPosition);
    y = std::clamp(y, -kFarthestPosition, kFarthestPosition);
    MotionPart* m = MotionPartOf(o);
    MovementBlock* b = MovementBlockOf(o);
    const int32_t type = TypeOf(o);
    if (type == MovementType::kPath) {
        // An axis that is not being set is filled with the object's present coordinate, as the
        // path function takes a full position. It returns here, so the flags at the end are not
        // touched for a path.
        SetPathObjectPosition(o, setX ? x : o->x, setY ? y : o->y);
        return;
    }
    if (type == MovementType::kPlugin) {
        // A zero answer from the plug-in ends the call without marking the object as changed or
        // asking for a collision pass.
        if (!PluginSetPosition(o, x, y, setX, setY)) return;
    } else {
        if (setX) o->x = x;
        if (setY) o->y = y;
    }
    if (b) b->interrupted = -1;
    // The position is written without a collision test; the pending flag leaves that to the
    // movement routine, as StaticMoveRoutine does on its next run.
    if (m) m->changed = 1, m->collisionTestPending = 1;
}

// ---- services

namespace {
intptr_t RandomDirectionService(ObjectHeader* o, uint32_t mask) {
    // 32 is just outside the valid directions, which forces the random pick.
    return PickDirection(o ? o->frameRunState : nullptr, mask, 32);
}
intptr_t MoveObjectService(ObjectHeader* o) {
    MotionPart* m = o ? MotionPartOf(o) : nullptr;
    if (!m || !MovementBlockOf(o)) return 0;
    // Moves by the object's current speed and direction; 1 tells the caller that an event changed
    // the movement on the way, so its own step should not simply carry on.
    return MoveObjectStep(o, m->speed, m->direction) ? 1 : 0;
}
intptr_t GetPlayerControlsService(ObjectHeader* o, int32_t player) {
    return o ? PlayerControls(o->frameRunState, player) : 0;
}
// Takes frame coordinates and subtracts the scroll to get the visible-area ones the background
// test uses: x = 700 with a scroll of 640 tests at 60. The background test reports a hit, so its
// answer is turned round: 1 is free. A missing object or frame answers 0, the same as blocked.
intptr_t TestRectFreeService(ObjectHeader* o, int32_t x, int32_t y, int32_t w, int32_t h, int32_t layer,
                             int32_t flag) {
    if (!o || !o->frameRunState) return 0;
    FrameRunState* f = o->frameRunState;
    return TestBackgroundRect(f, {int32_t(int64_t(x) - f->scrollX), int32_t(int64_t(y) - f->scrollY), w, h}, layer,
                              flag)
               ? 0
               : 1;
}
intptr_t TestPointFreeService(ObjectHeader* o, int32_t x, int32_t y, int32_t layer, int32_t flag) {
    if (!o || !o->frameRunState) return 0;
    FrameRunState* f = o->frameRunState;
    return TestBackgroundPoint(f, {int32_t(int64_t(x) - f->scrollX), int32_t(int64_t(y) - f->scrollY)}, layer, flag)
               ? 0
               : 1;
}
// Objects whose movement is not a plug-in answer 0, which a caller cannot tell from a plug-in that
// returned 0.
intptr_t MovementPluginCallService(ObjectHeader* o, intptr_t code, intptr_t parameter) {
    return TypeOf(o) == MovementType::kPlugin ? PluginCall(o, int32_t(code), parameter) : 0;
}
} // namespace

// Fills in the function pointers through which movements and plug-ins reach this code, so it has
// to run for a frame before anything calls them through f->services.
void InstallMovementServices(FrameRunState* f) {
    if (!f) return;
    FrameRunServices& s = f->services;
    s.AnimateObjectService = AnimateObjectService;
    s.RandomDirectionService = RandomDirectionService;
    s.MoveObjectService = MoveObjectService;
    s.FindFreePositionService = FindFreePositionService;
    s.TestPositionFree = TestPositionFreeService;
    s.GetPlayerControlsService = GetPlayerControlsService;
    s.TestRectFreeService = TestRectFreeService;
    s.TestPointFreeService = TestPointFreeService;
    s.MovementPluginCallService = MovementPluginCallService;
}
