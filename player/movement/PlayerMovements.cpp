// The player-driven movements of a top view: the mouse and the eight directions.
#include "player/movement/MoveStep.h"
#include "player/movement/MovementInternal.h"

#include <algorithm>
#include <cstdlib>

using namespace movement;

namespace {

// Directions are numbers from 0 to 31 with 0 right, 8 up, 16 left and 24 down, so -1 can't be
// mistaken for one of them.
constexpr int32_t kNoDirection = -1;
// By the four direction bits of a control byte: 1 up, 2 down, 4 left, 8 right.
constexpr int32_t kJoystickDirections[16] = {kNoDirection, 8,  24, kNoDirection, 16, 12, 20, 16,
                                             0,            4,  28, 0,            kNoDirection, 8, 24, kNoDirection};
// The count stands at 1 after a loop with movement, so the speed is held through nine still loops
// and drops to 0 in the tenth.
constexpr int32_t kMouseStillLoops = 10;
constexpr int32_t kEightDirectionMaxBounces = 12;

// The mask holds one byte per player, player 1 in the lowest; a byte of zero means that player's
// controls are ignored. The range check must come first, since player 0 would give a negative
// shift.
bool ControlsIgnored(const FrameRunState* f, int32_t player) {
    if (player < 1 || player > kMaxPlayers) return true;
    return ((f->controlMask >> (8 * (player - 1))) & 0xFF) == 0;
}

// Places the object directly instead of going through MoveObjectStep: the mouse displacement is
// added to the position and held to the rectangle set by InitMouseMovement. Speed and direction
// are then derived from the distance covered, so they are results here and not inputs.
intptr_t MouseMoveRoutine(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m || !b) return 0;
    FrameRunState* f = o->frameRunState;
    MouseData& d = Data<MouseData>(b);
    int32_t tx = o->x, ty = o->y;
    // Stopped, or the player's controls ignored: the object stays, its speed as it is.
    int32_t speed = m->speed;
    if (!b->stopped && !ControlsIgnored(f, m->controllingPlayer)) {
        // The sum is taken in 64 bits so that it can't overflow, and the inner max keeps the
        // clamp's bounds in order when the right edge lies left of the left one.
        tx = int32_t(std::clamp<int64_t>(int64_t(o->x) + f->mouseX, d.left, std::max(d.left, d.right)));
        ty = int32_t(std::clamp<int64_t>(int64_t(o->y) + f->mouseY, d.top, std::max(d.top, d.bottom)));
        const int64_t dx = int64_t(tx) - o->x, dy = int64_t(ty) - o->y;
        // Four times the sum of both distances, capped at 250: 10 right and 5 up give 60, while a
        // sum of 63 or more reaches the cap. A speed of 0 keeps the old direction, as there is no
        // vector to take one from.
        speed = int32_t(std::min<int64_t>((std::llabs(dx) + std::llabs(dy)) * 4, 250));
        if (speed != 0) m->direction = MovementDirectionFromVector(int32_t(dx), int32_t(dy));
    }
    if (speed != 0) d.stillness = 0, d.lastSpeed = speed;
    if (++d.stillness > kMouseStillLoops) d.lastSpeed = 0;
    m->speed = d.lastSpeed;
    Animate(o, MovingState::kMoving);
    o->x = tx, o->y = ty;
    m->changed = 1;
    ++f->moveCounter;
    b->moveStamp = int16_t(f->moveCounter);
    // Comes last, when position, speed and move stamp are already those of this loop; nothing here
    // touches the object afterwards.
    RunCollisions(o);
    return 0;
}

// Moves the object backwards, slowing before each move. At speed256 2560 with a step of 512 it
// moves at 8, 6, 4 and 2, then ends the bounce at 0. If the loop ends sooner, bounceCount stays
// set and the next run of the routine carries on from there. The step is not scaled by the frame
// factor, and the direction itself stays unchanged.
void EightDirectionBounceBack(ObjectHeader* o, MotionPart* m, MovementBlock* b, const Guard& guard) {
    EightDirectionData& d = Data<EightDirectionData>(b);
    for (int moves = 0; moves < kMaxBackOffMoves && d.bounceCount != 0 && o->frameRunState->moveInterrupted;
         ++moves) {
        d.speed256 -= b->decelerationStep;
        if (d.speed256 <= 0) {
            d.speed256 = 0, m->speed = 0, d.bounceCount = 0;
            return;
        }
        m->speed = d.speed256 / 256;
        if (MoveObjectStep(o, m->speed, Wrap32(m->direction - 16)) == 0 || guard.switched()) return;
    }
}

// A pending bounce takes the whole run, so the controls are not read until bounceCount is back at
// 0. Otherwise the controls set direction and speed, one step is made, and a bounce raised during
// that step begins in the same run.
intptr_t EightDirectionMoveRoutine(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m || !b) return 0;
    FrameRunState* f = o->frameRunState;
    EightDirectionData& d = Data<EightDirectionData>(b);
    // Built before the first move so that switched() can be asked after it; on a switch the
    // routine returns without using the movement's data again.
    const Guard guard(b);
    // Must be nonzero before any move, because the back-off loop runs only while it is set.
    o->frameRunState->moveInterrupted = 1;
    m->directionAtLoopStart = m->direction;
    if (d.bounceCount != 0) {
        EightDirectionBounceBack(o, m, b, guard);
        return 0;
    }
    b->bounced = 0;
    // Opposite bits cancel out: up, left and right together give 8, plain up. The result may be
    // kNoDirection, which has to be ruled out before it serves as a shift count for the mask.
    const int32_t wanted = kJoystickDirections[PlayerControls(f, m->controllingPlayer) & 15];
    // Choice: a direction the mask does not allow leaves the direction as it was.
    const bool accelerating = wanted != kNoDirection && (d.mask >> wanted & 1);
    if (accelerating) {
        m->direction = wanted;
        // speed256 counts 256ths of a speed unit, so small accelerations add up over several
        // loops. With a maximum of 50, 12700 plus 200 is cut to 12800.
        if (d.speed256 / 256 < m->maximumSpeed)
            d.speed256 = int32_t(std::min<int64_t>(d.speed256 + ScaleByFactor(f, b->accelerationStep),
                                                   int64_t(m->maximumSpeed) * 256));
    } else {
        // Without an accepted direction the object glides on in its last one until the speed runs
        // out.
        d.speed256 = int32_t(std::max<int64_t>(d.speed256 - ScaleByFactor(f, b->decelerationStep), 0));
    }
    m->speed = d.speed256 / 256;
    Animate(o, MovingState::kMoving);
    if (MoveObjectStep(o, m->speed, m->direction) == 0 || guard.switched()) return 0;
    // A speed256 below 256 gives speed 0 although the object is accelerating. If it has merely
    // turned in that state, the turn is taken back and a step of 0 is made with the old direction.
    if (m->speed == 0) {
        if (d.speed256 == 0 || m->direction == m->directionAtLoopStart) return 0;
        m->direction = m->directionAtLoopStart;
        MoveObjectStep(o, 0, m->direction);
        return 0;
    }
    EightDirectionBounceBack(o, m, b, guard);
    return 0;
}

} // namespace

namespace movement {

// The object must already be at its start position, since the edges are stored as absolute
// coordinates: x 320 with record values -100 and 100 allows 220 to 420.
void InitMouseMovement(ObjectHeader* o, const MovementDefinition* r) {
    auto [m, b] = PartsOf(o);
    MouseData& d = Data<MouseData>(b);
    m->movementRoutine = MouseMoveRoutine;
    d.left = int32_t(int64_t(o->x) + RecordI16(*r, 12));
    d.right = int32_t(int64_t(o->x) + RecordI16(*r, 14));
    d.top = int32_t(int64_t(o->y) + RecordI16(*r, 16));
    d.bottom = int32_t(int64_t(o->y) + RecordI16(*r, 18));
    d.options = r->options;
    m->speed = 0, d.stillness = 0, d.lastSpeed = 0;
    m->minimumSpeed = 0, m->maximumSpeed = 250;
    StopIfNotMovingAtStart(o, *r);
    m->changed = 1;
}

void MouseStop(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    if (InsideOwnMove(o, b)) PushOutOfObstacle(o, Data<MouseData>(b).options & 1);
    m->speed = 0;
}

void ClearStoppedFlag(ObjectHeader* o) {
    if (MovementBlock* b = MovementBlockOf(o)) b->stopped = 0, b->interrupted = -1;
}

void InitEightDirectionMovement(ObjectHeader* o, const MovementDefinition* r) {
    auto [m, b] = PartsOf(o);
    EightDirectionData& d = Data<EightDirectionData>(b);
    m->movementRoutine = EightDirectionMoveRoutine;
    o->xFraction = o->yFraction = 0;
    // A leftover bounceCount would send the first run straight into backing off. The -1 lets a
    // bounce in loop 0 count as new.
    d.speed256 = 0, m->speed = 0, d.bounceCount = 0, d.lastBounceLoop = -1;
    LoadRecordAccelerations(b, *r);
    m->minimumSpeed = 0;
    m->maximumSpeed = std::min<int32_t>(RecordU16(*r, 12), 250);
    d.kept = RecordU16(*r, 18);
    d.mask = RecordU32(*r, 20);
    d.options = r->options;
    m->changed = 1;
}

void EightDirectionStop(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    EightDirectionData& d = Data<EightDirectionData>(b);
    // Both forms of the speed are cleared, because the routine computes speed from speed256 again.
    m->speed = 0, d.bounceCount = 0, d.speed256 = 0;
    b->interrupted = -1;
    if (InsideOwnMove(o, b)) {
        PushOutOfObstacle(o, d.options & 1);
        b->interrupted = -1;
        d.bounceCount = 0;
    }
}

void EightDirectionStart(ObjectHeader* o) {
    ClearStoppedFlag(o);
}

// Registers a bounce; the moving back is done by the routine. Pushing out happens on every call
// made inside the object's own move, but the count rises at most once per loop. The twelfth bounce
// before the count returns to 0 stops the object.
void EightDirectionBounce(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    EightDirectionData& d = Data<EightDirectionData>(b);
    if (InsideOwnMove(o, b)) PushOutOfObstacle(o, d.options & 1);
    const int32_t loop = o->frameRunState->loopCount;
    if (d.lastBounceLoop == loop) return;
    d.lastBounceLoop = loop;
    if (++d.bounceCount >= kEightDirectionMaxBounces) {
        EightDirectionStop(o);
        return;
    }
    b->bounced = 1;
    b->interrupted = -1;
}

void EightDirectionSetSpeed(ObjectHeader* o, int32_t v) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    // The inner max keeps the clamp's upper bound from falling below 0.
    m->speed = std::clamp(v, 0, std::max(m->maximumSpeed, 0));
    Data<EightDirectionData>(b).speed256 = m->speed * 256;
    b->interrupted = -1;
}

void EightDirectionSetMaxSpeed(ObjectHeader* o, int32_t v) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    m->maximumSpeed = v = std::clamp(v, 0, 250); // Choice: held to the speeds a movement has
    b->interrupted = -1;
    // A lower maximum takes effect at once, with speed256 kept in step.
    if (m->speed > v) m->speed = v, Data<EightDirectionData>(b).speed256 = v * 256;
}

} // namespace movement
