// A ball that flies straight and, when an event bounces it, takes a new direction from the shape
// of the obstacles around it.
#include "player/runtime/FrameRandom.h"
#include "player/movement/MoveStep.h"
#include "player/movement/MovementInternal.h"

#include <algorithm>

using namespace movement;

namespace {

// By the blocked corners (1 top-left, 2 top-right, 4 bottom-right, 8 bottom-left), then by the
// direction. Rows 0, 5, 10 and 15 keep the direction; row 11 has 25 at direction 22 on purpose.
constexpr int8_t kBounceTable[16][32] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
    {30, 31, 0, 1, 4, 3, 2, 1, 0, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 24, 25, 26, 27, 27, 28, 28, 28, 28, 29, 29},
    {24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 16, 17, 18, 19, 19, 20, 20, 20, 20, 21, 21, 22, 23, 24, 25, 28, 27, 26, 25},
    {0, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 20, 21, 22, 22, 23, 24, 24, 24, 24, 25, 26, 27, 28, 29, 30},
    {8, 7, 6, 5, 4, 8, 9, 10, 11, 11, 12, 12, 12, 12, 13, 13, 14, 15, 16, 17, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
    {16, 15, 14, 13, 12, 11, 10, 9, 8, 12, 13, 14, 15, 15, 16, 16, 16, 16, 17, 17, 18, 19, 20, 21, 24, 23, 22, 21, 20, 19, 18, 17},
    {16, 17, 18, 19, 20, 21, 22, 23, 24, 23, 22, 21, 20, 19, 18, 17, 16, 17, 18, 19, 20, 21, 22, 23, 24, 23, 22, 21, 20, 19, 18, 17},
    {3, 3, 4, 4, 4, 4, 5, 5, 6, 7, 8, 9, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 31, 30, 29, 28, 0, 1, 2},
    {0, 0, 1, 1, 2, 3, 4, 5, 8, 7, 6, 5, 4, 3, 2, 1, 0, 31, 30, 29, 28, 27, 26, 25, 24, 28, 29, 30, 31, 31, 0, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
    {0, 31, 30, 29, 28, 27, 26, 25, 24, 25, 26, 27, 28, 29, 30, 31, 0, 31, 30, 29, 28, 27, 25, 25, 24, 25, 26, 27, 28, 29, 30, 31},
    {0, 4, 5, 6, 7, 7, 8, 8, 8, 8, 9, 9, 10, 11, 12, 13, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1},
    {16, 15, 14, 13, 12, 11, 10, 9, 8, 9, 10, 11, 12, 13, 14, 15, 16, 15, 14, 13, 12, 11, 10, 9, 8, 9, 10, 11, 12, 13, 14, 15},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
};
constexpr int32_t kAngleMasks[3] = {0x1C, 0x1E, 0x1F}; // 8, 16, 32 directions
// The gap between neighbouring directions under the mask of the same index, so a turn by one step
// from an allowed direction lands on another allowed one.
constexpr int32_t kRotationSteps[3] = {4, 2, 1};
constexpr int32_t kAntiLockOff = 12;
// Keeps the stopped field nonzero even when the saved speed is 0, since that field is also the
// test for a stopped ball.
constexpr int32_t kStoppedBit = 0x8000;

bool BallDirectionFree(ObjectHeader* o, int32_t d) {
    d = Wrap32(d);
    // One eight-pixel step away.
    const int64_t x = FixedX(o) + int64_t(kCos32[d]) * (int64_t(1) << 27);
    const int64_t y = FixedY(o) + int64_t(kSin32[d]) * (int64_t(1) << 27);
    // The upper 32 bits of the sum are the whole pixel, rounded down for negative positions as
    // well.
    return TestPositionFree(o, int32_t(uint64_t(x) >> 32), int32_t(uint64_t(y) >> 32), 0, 1, 0) != 0;
}

intptr_t BallMoveRoutine(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m || !b) return 0;
    BallData& d = Data<BallData>(b);
    // Cleared before the move, because a bounce during the step sets it and the mark has to
    // outlast this routine.
    b->bounced = 0;
    // Assumed interrupted until MoveObjectStep clears it, which happens only after a move at a
    // speed above 0 ran to its end.
    o->frameRunState->moveInterrupted = 1;
    Animate(o, MovingState::kMoving);
    // The speed is kept in 1/256 units so that losses below one whole unit add up over the loops.
    // Speed 10 is 2560; a loss of 100 leaves 2460, which moves at 9.
    if (b->decelerationStep != 0 && d.speed256 > 0) {
        d.speed256 = int32_t(std::max<int64_t>(d.speed256 - ScaleByFactor(o->frameRunState, b->decelerationStep), 0));
        m->speed = d.speed256 / 256;
    }
    MoveObjectStep(o, m->speed, m->direction);
    return 0;
}

} // namespace

namespace movement {

// Both arguments are brought into range first. Mask 3, both top corners blocked, turns direction 8
// (up) into 24 (down).
int32_t BounceTableDirection(int mask, int32_t direction) {
    return kBounceTable[mask & 15][Wrap32(direction)];
}

void InitBallMovement(ObjectHeader* o, const MovementDefinition* r) {
    auto [m, b] = PartsOf(o);
    BallData& d = Data<BallData>(b);
    m->movementRoutine = BallMoveRoutine;
    o->xFraction = o->yFraction = 0;
    m->speed = m->minimumSpeed = m->maximumSpeed = std::min<int32_t>(RecordU16(*r, 12), 250);
    d.speed256 = m->speed * 256;
    const int32_t deceleration = std::min<int32_t>(RecordU16(*r, 20), 250);
    b->decelerationStep = deceleration ? SpeedToStep(deceleration) : 0;
    // A ball that slows down can reach 0, so its minimum no longer equals its starting speed.
    if (deceleration) m->minimumSpeed = 0;
    d.randomizer = std::min<int32_t>(RecordU16(*r, 14), 100);
    d.anglesIndex = std::min<int32_t>(RecordU16(*r, 16), 2); // a larger code would index past the tables
    d.directionMask = kAngleMasks[d.anglesIndex];
    d.bounceFailed = 0;
    // No bounce has happened yet; -1 lets one through even at loop count 0.
    d.lastBounceLoop = -1;
    const int32_t security = std::min<int32_t>(RecordU16(*r, 18), 100);
    // The number of straight bounces tolerated before a turn: 100 gives 0, 50 gives 6, and 0 to 4
    // give 12, which equals kAntiLockOff and disables the turning.
    d.antiLockReset = d.antiLockCounter = (100 - security) / 8;
    StopIfNotMovingAtStart(o, *r);
    m->changed = 1;
}

void BallBounce(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    FrameRunState* f = o->frameRunState;
    BallData& d = Data<BallData>(b);
    // One bounce per loop: a second event in the same loop would turn the new direction round
    // again.
    if (b->stopped || d.lastBounceLoop == f->loopCount) return;
    d.lastBounceLoop = f->loopCount;
    // The corners are probed from the object's position, so it has to leave the obstacle first or
    // all four could read as blocked.
    if (InsideOwnMove(o, b)) PushBackToFreePosition(o, d.bounceFailed);
    int mask = 0;
    constexpr int kCorners[4][2] = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
    for (int i = 0; i < 4; ++i)
        if (!TestPositionFree(o, o->x + kCorners[i][0], o->y + kCorners[i][1], 0, 1, d.bounceFailed)) mask |= 1 << i;
    // The table answers in 32 directions and the mask rounds down to an allowed one: with mask 3,
    // direction 9 gives 23, which becomes 20 for a ball of 8 directions.
    int32_t dir = kBounceTable[mask][Wrap32(m->direction)] & d.directionMask;
    if (!BallDirectionFree(o, dir)) {
        // Offsets are multiples of 4, so each try stays within even the coarsest mask, and nearer
        // turns come first. From 20 the order is 16, 24, 12, 28, 8, 0, 4.
        constexpr int32_t kTries[8] = {-4, 4, -8, 8, -12, 12, -16, 16};
        bool found = false;
        for (int32_t t : kTries) {
            if (BallDirectionFree(o, dir + t)) {
                dir = Wrap32(dir + t), found = true;
                break;
            }
        }
        if (!found) {
            // Every way is blocked: the direction is drawn without a test, and the flag makes the
            // next bounce ignore objects of the ball's own definition when it pushes back and
            // probes corners.
            d.bounceFailed = 1;
            m->direction = FrameRandom(f->randomSeed, 32) & d.directionMask;
            b->bounced = 1, b->interrupted = -1;
            return;
        }
    }
    d.bounceFailed = 0;
    m->direction = dir;
    bool deviated = false;
    const int32_t r = FrameRandom(f->randomSeed, 100);
    // The randomizer is a percentage: 0 never deviates, 100 tries at every bounce that found a
    // free way.
    if (r < d.randomizer) {
        // A direction of -12 to +12 steps around direction 0, as stored applications were tuned
        // with: it is taken only when the way is free, so it never sends the ball into a wall.
        const int32_t d2 = Wrap32(((r / 4) - 12) & d.directionMask);
        if (BallDirectionFree(o, d2)) m->direction = d2, deviated = true;
    }
    // Counts bounces that leave along an axis (0, 8, 16, 24); a slanted one refills the counter.
    // With a reset of 6, six straight bounces bring it to 0 and the seventh turns the ball one
    // step to a random side. If that way is blocked the counter stays negative, so the next
    // straight bounce tries again.
    if (!deviated && d.antiLockReset < kAntiLockOff) {
        if (m->direction % 8 != 0) {
            d.antiLockCounter = d.antiLockReset;
        } else if (--d.antiLockCounter < 0) {
            const int32_t step = kRotationSteps[d.anglesIndex];
            const int32_t d3 = Wrap32(m->direction + (FrameRandom(f->randomSeed, 2) == 0 ? -step : step));
            if (BallDirectionFree(o, d3)) {
                m->direction = d3;
                d.antiLockCounter = d.antiLockReset;
            }
        }
    }
    // A nonzero value makes MoveObjectStep drop the rest of the distance, which was meant for the
    // old direction.
    b->bounced = 1, b->interrupted = -1;
}

void BallStop(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m || b->stopped) return;
    // Speed and mark share the field: 100 is stored as 0x8064, and BallStart masks the bit off to
    // get 100 back.
    b->stopped = m->speed | kStoppedBit;
    m->speed = 0, Data<BallData>(b).speed256 = 0;
    b->interrupted = -1;
}

void BallStart(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m || !b->stopped) return;
    m->speed = b->stopped & 0x7FFF;
    b->stopped = 0;
    // Has to follow the speed, or the next deceleration would compute the speed from the 0 that
    // BallStop left here.
    Data<BallData>(b).speed256 = m->speed * 256;
    b->interrupted = -1;
}

void BallSetSpeed(ObjectHeader* o, int32_t v) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    m->speed = std::clamp(v, 0, 250);
    // Setting a speed also ends a stop and discards the saved speed, so a later BallStart does
    // nothing.
    b->stopped = 0;
    Data<BallData>(b).speed256 = m->speed * 256;
    b->interrupted = -1;
}

} // namespace movement
