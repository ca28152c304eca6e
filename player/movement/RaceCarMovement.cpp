// A car seen from above: left and right turn it, up drives and down brakes, or drives backwards
// once it stood still when reversing is allowed.
#include "player/movement/MoveStep.h"
#include "player/movement/MovementInternal.h"

#include <algorithm>

using namespace movement;

namespace {

// Bits of the control byte. Up and down swap roles while the car is reversing: up then brakes and
// down accelerates.
constexpr uint8_t kUp = 1, kDown = 2, kLeft = 4, kRight = 8;
constexpr int32_t kRaceCarMaxBounces = 16;
// Number of directions 4, 8, 16, 32: the direction rounded down to a multiple of 8, 4, 2, 1.
constexpr int32_t kDirectionMasks[4] = {0x18, 0x1C, 0x1E, 0x1F};

// While no bounce is pending, the controls steer the car and set its speed, and one step is made.
// The loop at the end then backs off, either from a bounce raised in that step or from one left
// over from an earlier run, which skips the controls altogether.
intptr_t RaceCarMoveRoutine(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m || !b) return 0;
    FrameRunState* f = o->frameRunState;
    RaceCarData& d = Data<RaceCarData>(b);
    const Guard guard(b);
    o->frameRunState->moveInterrupted = 1;
    if (d.bounceCount == 0) {
        b->bounced = 0;
        const uint8_t c = PlayerControls(f, m->controllingPlayer) & 15;
        // Left raises the angle and wins when both keys are held.
        const int32_t turn = (c & kLeft) ? 1 : (c & kRight) ? -1 : 0;
        if (turn) {
            d.rotationAccumulator += int32_t(ScaleByFactor(f, d.rotationSpeed));
            // More than 100 points buy one of the 32 directions, and the rest is carried over. At
            // a scaled 60 per loop the second loop reaches 120, turns by one and keeps 20. Exactly
            // 100 does not turn yet.
            while (d.rotationAccumulator > 100) {
                d.exactAngle = Wrap32(d.exactAngle + turn);
                d.rotationAccumulator -= 100;
            }
        }
        // The exact angle keeps all 32 steps and the visible direction is rounded down from it.
        // With mask 0x18, angle 13 shows as 8; turning on from the rounded value would never get
        // past it.
        m->direction = d.exactAngle & d.directionMask;
        bool accelerate = false, brake = false;
        if (c & kUp) (b->reversing ? brake : accelerate) = true;
        // Tested after up, so down wins when both are held.
        if (c & kDown) {
            accelerate = brake = false;
            (b->reversing ? accelerate : brake) = true;
        }
        if (brake) {
            if (d.speed256 != 0) {
                d.speed256 = int32_t(std::max<int64_t>(d.speed256 - ScaleByFactor(f, b->decelerationStep), 0));
            } else if (d.reversingAllowed && !(d.previousControls & (kUp | kDown))) {
                b->reversing = !b->reversing;
                accelerate = true;
            }
        }
        // With neither key held the speed stays as it is, so the car rolls on without slowing.
        if (accelerate)
            d.speed256 = int32_t(std::min<int64_t>(d.speed256 + ScaleByFactor(f, b->accelerationStep),
                                                   int64_t(m->maximumSpeed) * 256));
        d.previousControls = c;
        m->speed = d.speed256 / 256;
        Animate(o, MovingState::kMoving);
        // Reversing turns only the heading of the step; the car keeps facing m->direction. Facing
        // 0, it moves towards 16.
        const int32_t heading = b->reversing ? Wrap32(m->direction - 16) : m->direction;
        if (MoveObjectStep(o, m->speed, heading) == 0 || guard.switched()) return 0;
    }
    for (int moves = 0; moves < kMaxBackOffMoves && d.bounceCount != 0 && o->frameRunState->moveInterrupted;
         ++moves) {
        // Unscaled, unlike braking. From 768 with a step of 256 the car backs off at 2, then 1,
        // then the bounce ends.
        d.speed256 -= b->decelerationStep;
        if (d.speed256 <= 0) {
            d.speed256 = 0, d.bounceCount = 0;
            return 0;
        }
        if (MoveObjectStep(o, d.speed256 / 256, Wrap32(m->direction - 16)) == 0 || guard.switched()) return 0;
    }
    return 0;
}

} // namespace

namespace movement {

// The direction must be set before this runs, because the exact angle starts from it.
void InitRaceCarMovement(ObjectHeader* o, const MovementDefinition* r) {
    auto [m, b] = PartsOf(o);
    RaceCarData& d = Data<RaceCarData>(b);
    m->movementRoutine = RaceCarMoveRoutine;
    d.speed256 = 0, m->speed = 0, d.bounceCount = 0, b->reversing = 0, d.previousControls = 0;
    d.rotationAccumulator = 0, d.lastBounceLoop = -1;
    LoadRecordAccelerations(b, *r);
    m->minimumSpeed = 0;
    m->maximumSpeed = std::min<int32_t>(RecordU16(*r, 12), 250);
    // Capped at 100, so an unscaled loop turns the car by one direction at most.
    d.rotationSpeed = std::min<int32_t>(RecordU16(*r, 18), 100);
    d.kept = RecordU16(*r, 20);
    d.directionMask = kDirectionMasks[std::min<uint16_t>(RecordU16(*r, 22), 3)]; // codes above 3: 32
    d.reversingAllowed = RecordU16(*r, 24);
    d.options = r->options;
    d.exactAngle = Wrap32(m->direction);
    o->xFraction = o->yFraction = 0;
    StopIfNotMovingAtStart(o, *r);
    m->changed = 1;
}

// m->speed is left alone, as the routine derives it again from speed256. Clearing reversing makes
// the car start forwards next time.
void RaceCarStop(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    RaceCarData& d = Data<RaceCarData>(b);
    d.bounceCount = 0, d.speed256 = 0, b->reversing = 0;
    if (InsideOwnMove(o, b)) {
        PushOutOfObstacle(o, d.options & 1);
        b->interrupted = -1;
    }
}

// Counts at most one bounce per loop, though the push out of the obstacle comes before that check.
// The sixteenth bounce before the count returns to 0 stops the car.
void RaceCarBounce(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    RaceCarData& d = Data<RaceCarData>(b);
    if (InsideOwnMove(o, b)) PushOutOfObstacle(o, d.options & 1);
    const int32_t loop = o->frameRunState->loopCount;
    if (d.lastBounceLoop == loop) return;
    d.lastBounceLoop = loop;
    b->reversing = 0;
    if (++d.bounceCount >= kRaceCarMaxBounces) {
        RaceCarStop(o);
        return;
    }
    b->interrupted = -1;
    b->bounced = 1;
}

void RaceCarSetSpeed(ObjectHeader* o, int32_t v) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    // Writes speed256 alone; m->speed follows when the routine next handles the controls.
    Data<RaceCarData>(b).speed256 = std::clamp(v, 0, std::max(m->maximumSpeed, 0)) * 256;
    b->interrupted = -1;
}

void RaceCarSetMaxSpeed(ObjectHeader* o, int32_t v) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    m->maximumSpeed = v = std::clamp(v, 0, 250); // Choice: held to the speeds a movement has
    b->interrupted = -1;
    RaceCarData& d = Data<RaceCarData>(b);
    d.speed256 = std::min(d.speed256, v * 256);
}

void RaceCarSetDirection(ObjectHeader* o, int32_t v) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    RaceCarData& d = Data<RaceCarData>(b);
    // Both values are needed, since the routine overwrites m->direction from the exact angle. With
    // mask 0x1C, 13 shows as 12, yet the next left step goes on to 14.
    d.exactAngle = Wrap32(v);
    m->direction = d.exactAngle & d.directionMask;
}

} // namespace movement
