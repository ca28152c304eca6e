/*
 * Moves an object along one of 32 directions in short sub-steps, running its collisions after
 * each, and finds free places for objects that ran into something. MoveObjectStep reads the
 * movement's interrupted field after every collision pass, so an event handler can end the move by
 * setting it. The push functions choose their remedy by the frame's current event code, which
 * makes them useful only while such an event is being handled. Their searches halve the way
 * between the present position and the previous one kept in the motion part. Each place is judged
 * by borders, backdrops and obstacle objects in turn.
 */
#include "player/movement/MoveStep.h"

#include "extension-interface/ObjectInfoEntry.h"
#include "player/display/ObstacleTests.h"
#include "player/movement/OverlapScan.h"
#include "player/movement/MovementInternal.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectKinds.h"
#include "player/runtime/PlayerHooks.h"

#include <algorithm>
#include <vector>

using namespace movement;

namespace {

constexpr int64_t kSubStepUnits = 2048; // 8 pixels at direction 0
constexpr int32_t kLeftPlayArea = -12, kBackdropCollision = -13, kObjectCollision = -14;

// Sideways by 2, 4 and 8 pixels, alternating sides, then backwards by 4 and 8, by direction sector.
constexpr int8_t kPushOffsets[8][8][2] = {
    {{0, -2}, {0, 2}, {0, -4}, {0, 4}, {0, -8}, {0, 8}, {-4, 0}, {-8, 0}},
    {{-2, -2}, {2, 2}, {-4, -4}, {4, 4}, {-8, -8}, {8, 8}, {-4, 4}, {-8, 8}},
    {{-2, 0}, {2, 0}, {-4, 0}, {4, 0}, {-8, 0}, {8, 0}, {0, 4}, {0, 8}},
    {{-2, 2}, {2, -2}, {-4, 4}, {4, -4}, {-8, 8}, {8, -8}, {4, 4}, {8, 8}},
    {{0, 2}, {0, -2}, {0, 4}, {0, -4}, {0, 8}, {0, -8}, {4, 0}, {8, 0}},
    {{2, 2}, {-2, -2}, {4, 4}, {-4, -4}, {8, 8}, {-8, -8}, {4, -4}, {8, -8}},
    {{2, 0}, {-2, 0}, {4, 0}, {-4, 0}, {8, 0}, {-8, 0}, {0, -4}, {0, -8}},
    {{2, -2}, {-2, 2}, {4, -4}, {-4, 4}, {8, -8}, {-8, 8}, {-4, -4}, {-8, -8}},
};

// Saturates instead of wrapping, so a coordinate far outside the frame stays on its own side.
int32_t Narrow(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

// True means blocked. An object without a motion part is tested with image 0, unrotated and at
// full size.
bool movement::TestBackdropCollision(ObjectHeader* o, int32_t x, int32_t y, int32_t foot, int32_t platform) {
    const MotionPart* m = MotionPartOf(o);
    return TestObjectBackground(o->frameRunState, o, m ? m->image : 0, m ? m->angle : 0, m ? m->scaleX : 1.0f,
                                m ? m->scaleY : 1.0f, x, y, foot, platform) != 0;
}

namespace {

// Passing -1 as same excludes no definition by number; AskPositionFree passes the object's own
// definition number to let its siblings through.
bool ObstacleObjectAt(ObjectHeader* o, int32_t x, int32_t y, int32_t same) {
    FrameRunState* f = o->frameRunState;
    const ObjectInfoEntry* info = o->objectInfo;
    if (!StoppedByObstacleObjects(o)) return false;
    MotionPart* m = MotionPartOf(o);
    // The overlap list lives in a buffer of its own sized for every live object: a shortage of
    // scratch memory must not read as a collision.
    thread_local std::vector<OverlapEntry> list;
    // Kept between calls so its memory is reused; the content is valid only up to the count
    // returned below.
    list.resize(size_t(std::max(f->objectCount, 0)) + 2);
    const int32_t count =
        CollectOverlappingObjects(f, o, m ? m->image : 0, m ? m->angle : 0, m ? m->scaleX : 1.0f,
                                  m ? m->scaleY : 1.0f, x, y, list.data(), int32_t(list.size()));
    for (int32_t i = 0; i < count; ++i) {
        ObjectHeader* other = ObjectByNumber(f, list[size_t(i)].object);
        // Leaves out the object itself, entries without a living object and the excluded
        // definition.
        if (!other || other == o || !other->creationId || other->definitionNumber == same || !other->objectInfo)
            continue;
        // The object's obstacle list is a run of object numbers in the shared buffer, ended by the
        // first value that is negative as 16 bits.
        for (const uint16_t* n = f->obstacleBuffer + info->obstacleList; int16_t(*n) >= 0; ++n)
            if (*n == uint16_t(other->objectInfo->number)) return true;
    }
    return false;
}

int32_t EventNumber(const FrameRunState* f) {
    return EventCodeNumber(f->currentEventCode);
}

// A play-area stop: the object back inside the border it crossed.
void ClampToBorder(ObjectHeader* o) {
    FrameRunState* f = o->frameRunState;
    // Borders apply to the object's box, while x and y name its hot spot, hence the conversion
    // here and back below.
    const int32_t left = o->x - o->hotSpotX, top = o->y - o->hotSpotY;
    const int code = BorderDirectionCode(f, left, top, Narrow(int64_t(left) + o->width),
                                         Narrow(int64_t(top) + o->height));
    const int32_t width = f->frame ? f->frame->header.width : 0, height = f->frame ? f->frame->header.height : 0;
    if (code & 1) o->x = o->hotSpotX;
    // With a frame 640 wide, an object 32 wide and its hot spot at 16, x becomes 624 and the right
    // edge touches 640. If both sides were crossed, this line wins over the left one.
    if (code & 2) o->x = Narrow(int64_t(width) - o->width + o->hotSpotX);
    if (code & 4) o->y = o->hotSpotY;
    if (code & 8) o->y = Narrow(int64_t(height) - o->height + o->hotSpotY);
}

// Takes the first free offset for the direction's sector, 9 / 4 = 2 for example, and leaves the
// position untouched when none is free.
bool TryOffsets(ObjectHeader* o, int32_t same) {
    MotionPart* m = MotionPartOf(o);
    const int sector = Wrap32(m ? m->direction : 0) / 4;
    for (const auto& d : kPushOffsets[sector]) {
        if (TestPositionFree(o, o->x + d[0], o->y + d[1], 0, 1, same)) {
            o->x += d[0], o->y += d[1];
            return true;
        }
    }
    return false;
}

// Image and angle go back together with the position, because a changed shape could overlap the
// obstacle even at the old place.
void RestorePrevious(ObjectHeader* o) {
    if (MotionPart* m = MotionPartOf(o)) {
        o->x = m->previousX, o->y = m->previousY;
        m->image = m->previousImage, m->angle = m->previousAngle;
    }
}

// Point a is the wanted end and b the end expected to be free; the result is the free place found
// nearest to a. With a = 10, b = 0 and everything from 7 up blocked, the midpoints are 5 (free), 7
// (blocked) and 6 (free), so the answer is 6. On failure it returns 0 and still writes the last
// midpoint.
template <class Test> int32_t Search(int32_t ax, int32_t ay, int32_t bx, int32_t by, Test&& test, int32_t* outX,
                                     int32_t* outY) {
    // Summed in 64 bits, since two large coordinates could overflow 32.
    int64_t mx = (int64_t(ax) + bx) / 2, my = (int64_t(ay) + by) / 2;
    bool free;
    // An end that a test of the halving moved to has its answer already: it is not asked again.
    bool aTested = false, bTested = false;
    for (;;) {
        free = test(int32_t(mx), int32_t(my));
        if (free)
            bx = int32_t(mx), by = int32_t(my), bTested = true;
        else
            ax = int32_t(mx), ay = int32_t(my), aTested = true;
        const int64_t nx = (int64_t(ax) + bx) / 2, ny = (int64_t(ay) + by) / 2;
        // Rounding makes the midpoint repeat once the ends meet or lie one apart; that is the only
        // way out of the loop.
        if (nx == mx && ny == my) break;
        mx = nx, my = ny;
    }
    const bool distinct = ax != bx || ay != by;
    if (free) {
        // If no midpoint was blocked, a itself may be free, and the halving alone never reaches
        // it.
        if (distinct && !aTested && test(ax, ay))
            *outX = ax, *outY = ay;
        else
            *outX = bx, *outY = by;
        return 1;
    }
    // The last midpoint was blocked, so b is the remaining candidate. It is tested only if it is
    // still the caller's end, which nobody has checked yet.
    if (distinct && (bTested || test(bx, by))) {
        *outX = bx, *outY = by;
        return 1;
    }
    *outX = int32_t(mx), *outY = int32_t(my);
    return 0;
}

// The same search down one column, x never moving (the halving of two equal x's is that x): a
// search whose every answer is a bit of a run does only the y halving.
template <class Test> int32_t SearchColumn(int32_t x, int32_t ay, int32_t by, Test&& test, int32_t* outX,
                                           int32_t* outY) {
    int64_t my = (int64_t(ay) + by) / 2;
    bool free;
    bool aTested = false, bTested = false;
    for (;;) {
        free = test(int32_t(my));
        if (free)
            by = int32_t(my), bTested = true;
        else
            ay = int32_t(my), aTested = true;
        const int64_t ny = (int64_t(ay) + by) / 2;
        if (ny == my) break;
        my = ny;
    }
    *outX = x;
    // The endings have to match those of Search, so that a caller gets the same place whichever of
    // the two ran.
    const bool distinct = ay != by;
    if (free) {
        *outY = distinct && !aTested && test(ay) ? ay : by;
        return 1;
    }
    if (distinct && (bTested || test(by))) {
        *outY = by;
        return 1;
    }
    *outY = int32_t(my);
    return 0;
}

} // namespace

// Returns 0 for a completed move, the interrupted value when an event ended it, and -1 when the
// guard reports a switch during collisions; then nothing more is written to the parts.
int32_t MoveObjectStep(ObjectHeader* o, int32_t speed, int32_t direction) {
    auto [m, b] = PartsOf(o);
    if (!m || !b) return 0;
    FrameRunState* f = o->frameRunState;
    ++f->moveCounter;
    b->moveStamp = int16_t(f->moveCounter);
    // Cleared before the first collision pass, otherwise a value left from an earlier move would
    // end this one at once.
    b->interrupted = 0;
    const Guard guard(b);
    // An object standing still needs its collisions too, since others may run into it. The frame's
    // moveInterrupted stays as the caller set it.
    if (speed <= 0) {
        RunCollisions(o, b);
        return guard.switched() ? -1 : 0;
    }
    direction = Wrap32(direction);
    const int64_t stepX = int64_t(kCos32[direction]) * 65536, stepY = int64_t(kSin32[direction]) * 65536;
    // 256 units make a pixel, so one unit of speed is an eighth of a pixel. At a factor of 1,
    // speed 100 gives 3200 units or 12.5 pixels: one sub-step of 8, then a last one of 4.5.
    int64_t d = ScaledByFactor(f, int64_t(speed) * 32);
    int32_t interrupted = 0;
    // Collisions run after every sub-step, so a fast object cannot leap over an obstacle. A
    // distance of exactly one sub-step is left to the final part below.
    while (d > kSubStepUnits) {
        SetFixed(o, FixedX(o) + kSubStepUnits * stepX, FixedY(o) + kSubStepUnits * stepY);
        RunCollisions(o, b);
        if (guard.switched()) return -1;
        // The handler may have moved or turned the object, so the remaining distance is dropped.
        if ((interrupted = b->interrupted) != 0) break;
        d -= kSubStepUnits;
    }
    if (!interrupted) {
        SetFixed(o, FixedX(o) + d * stepX, FixedY(o) + d * stepY);
        RunCollisions(o, b);
        if (guard.switched()) return -1;
        interrupted = b->interrupted;
    }
    m->changed = 1;
    if (!interrupted) o->frameRunState->moveInterrupted = 0;
    return interrupted;
}

// Returns 1 for free and 0 for blocked; an object that is null or has no frame state counts as
// blocked. Unlike the window positions FindFreePosition takes, x and y are frame coordinates.
int32_t AskPositionFree(ObjectHeader* o, int32_t x, int32_t y, int32_t foot, int32_t platform, int32_t ignoreSame) {
    if (!o || !o->frameRunState) return 0;
    FrameRunState* f = o->frameRunState;
    const int32_t same = ignoreSame ? o->definitionNumber : -1;
    const uint16_t flags = o->objectInfo ? o->objectInfo->eventFlags : 0;
    if (flags & ObjectInfoEventFlags::kBorderObstacles) {
        const int64_t left = int64_t(x) - o->hotSpotX, top = int64_t(y) - o->hotSpotY;
        const int code = BorderDirectionCode(f, Narrow(left), Narrow(top), Narrow(left + o->width),
                                             Narrow(top + o->height));
        // The border code and the flags share their bits, so crossing a border that is no obstacle
        // for this object does not block.
        if (code & flags & ObjectInfoEventFlags::kBorderObstacles) return 0;
    }
    if ((flags & ObjectInfoEventFlags::kBackdropObstacle) && TestBackdropCollision(o, x, y, foot, platform)) return 0;
    if (ObstacleObjectAt(o, x, y, same)) return 0;
    return 1;
}

void AskBackdropRun(ObjectHeader* o, int32_t x, int32_t y, int32_t count, int32_t foot, int32_t platform,
                    BackdropRun* out) {
    *out = BackdropRun{};
    // Backdrop bits cannot answer for an object that other things stop as well, so its run stays
    // empty.
    if (!BackdropsAloneStop(o)) return;
    const MotionPart* m = MotionPartOf(o);
    if (TestObjectBackgroundRun(o->frameRunState, o, m ? m->image : 0, m ? m->angle : 0, m ? m->scaleX : 1.0f,
                                m ? m->scaleY : 1.0f, x, y, count, foot, platform, &out->hits))
        *out = {o, x, y, count, foot, platform, out->hits};
}

intptr_t TestPositionFreeService(ObjectHeader* o, int32_t x, int32_t y, int32_t foot, int32_t platform,
                                 int32_t ignoreSame) {
    return TestPositionFree(o, x, y, foot, platform, ignoreSame);
}

int32_t FindFreePosition(ObjectHeader* o, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t foot,
                         int32_t platform, int32_t* outX, int32_t* outY, const BackdropRun* known) {
    FrameRunState* f = o->frameRunState;
    // A search straight up or down the run's places, all inside it, reads every answer off its bits.
    const int64_t top = int64_t(std::min(ay, by)) + f->scrollY, bottom = int64_t(std::max(ay, by)) + f->scrollY;
    // The bits serve only a vertical search lying wholly inside the run; this also keeps the shift
    // below within the run's count.
    if (Keeps(known, o, foot, platform) && ax == bx && int64_t(ax) + f->scrollX == known->x && top >= known->y &&
        bottom - known->y < known->count) {
        // Turns a window y into a bit index. With scrollY 100 and a run starting at 140, y = 45
        // gives bit 5; a set bit is a blocked place.
        const int64_t first = int64_t(f->scrollY) - known->y;
        const uint64_t hits = known->hits;
        return SearchColumn(
            ax, ay, by, [&](int32_t y) { return !(hits >> (y + first) & 1); }, outX, outY);
    }
    return Search(
        ax, ay, bx, by,
        [&](int32_t x, int32_t y) {
            const int32_t fx = Narrow(int64_t(x) + f->scrollX), fy = Narrow(int64_t(y) + f->scrollY);
            const int free = KnownFree(known, o, fx, fy, foot, platform);
            // A negative answer means the run does not know this place, so the full test decides.
            return free >= 0 ? free != 0 : AskPositionFree(o, fx, fy, foot, platform, 0) != 0;
        },
        outX, outY);
}

int32_t FindFreePositionSimple(ObjectHeader* o, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t ignoreSame,
                               int32_t* outX, int32_t* outY) {
    return Search(
        ax, ay, bx, by, [&](int32_t x, int32_t y) { return TestPositionFree(o, x, y, 0, 1, ignoreSame) != 0; }, outX,
        outY);
}

intptr_t FindFreePositionService(ObjectHeader* o, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t foot,
                                 int32_t platform, int32_t* outX, int32_t* outY) {
    if (!o || !o->frameRunState || !outX || !outY) return 0;
    FrameRunState* f = o->frameRunState;
    const int32_t sx = f->scrollX, sy = f->scrollY;
    // Callers give frame coordinates while the search works in window ones, so the scroll is taken
    // off here and added back to the result, even when nothing was found.
    const int32_t found = FindFreePosition(o, Narrow(int64_t(ax) - sx), Narrow(int64_t(ay) - sy),
                                           Narrow(int64_t(bx) - sx), Narrow(int64_t(by) - sy), foot, platform, outX, outY);
    *outX = Narrow(int64_t(*outX) + sx), *outY = Narrow(int64_t(*outY) + sy);
    return found;
}

void PushOutOfObstacle(ObjectHeader* o, int32_t searchMode) {
    if (searchMode) {
        PushBackToFreePosition(o, 0);
        return;
    }
    switch (EventNumber(o->frameRunState)) {
        case kLeftPlayArea: ClampToBorder(o); break;
        case kBackdropCollision:
        case kObjectCollision:
            // Without a search the object is nudged by a few pixels, which keeps most of its
            // progress; only when all nudges are blocked does it return to its previous position.
            if (!TryOffsets(o, 0)) RestorePrevious(o);
            break;
        default: break;
    }
}

void PushBackToFreePosition(ObjectHeader* o, int32_t ignoreSame) {
    switch (EventNumber(o->frameRunState)) {
        case kLeftPlayArea: ClampToBorder(o); break;
        case kBackdropCollision:
        case kObjectCollision: {
            MotionPart* m = MotionPartOf(o);
            int32_t x, y;
            // Searches from the present position back towards the previous one, so the object ends
            // close to the obstacle instead of losing the whole step.
            if (m && FindFreePositionSimple(o, o->x, o->y, m->previousX, m->previousY, ignoreSame, &x, &y)) {
                o->x = x, o->y = y;
            } else if (!TryOffsets(o, ignoreSame) && !ignoreSame) {
                RestorePrevious(o);
            }
            break;
        }
        default: break;
    }
}
