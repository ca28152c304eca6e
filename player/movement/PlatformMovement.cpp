// A side-view character: walks with acceleration and deceleration, falls with gravity, jumps,
// climbs ladders, crouches, and rides moving platform objects. Landing and walls are the
// application's stop actions, which this movement's stop routine resolves.
#include "extension-interface/AnimationBlock.h"
#include "player/runtime/PlayerHooks.h"
#include "player/runtime/EventCodes.h"
#include "player/movement/OverlapScan.h"
#include "player/movement/Animation.h"
#include "player/display/LadderZones.h"
#include "player/display/ObstacleTests.h"
#include "player/movement/MoveStep.h"
#include "player/movement/MovementInternal.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectKinds.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsSprite.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace movement;

namespace {

constexpr uint8_t kUp = 1, kDown = 2, kLeft = 4, kRight = 8, kButton1 = 16, kButton2 = 32;
enum State : int32_t {
    kGround = 0,
    kClimbing = 1,
    kJumping = 2,
    kFalling = 3,
    kCrouching = 4,
    kStandingUp = 5
};
constexpr int32_t kMovingStates[6] = {MovingState::kMoving,    MovingState::kClimbing,
                                      MovingState::kJumping,   MovingState::kFalling,
                                      MovingState::kCrouching, MovingState::kStandingUp};
constexpr int32_t kMaxVertical = 0xFA00;
constexpr int32_t kLeftPlayArea = -12, kBackdropCollision = -13, kObjectCollision = -14;

// The feet run of the last stop test of a walking object (null object: none). Kept only while
// nothing but that move has run since, so that what it answered still holds: PlatformMoveRoutine
// takes it right after the move's steps, and whatever may run other code forgets it.
thread_local BackdropRun t_stopFeet;

// The rows the ground check reads below the feet.
int32_t GroundRunRows(const PlatformData& d) {
    return std::clamp(d.stepHeight, 11, 64);
}

// Sums of positions and offsets in 64 bits, held to the 32-bit range.
int32_t Sum(int64_t a, int64_t b, int64_t c = 0) {
    return int32_t(std::clamp<int64_t>(a + b + c, INT32_MIN, INT32_MAX));
}

// The frame whose ladder zones the object's own layer may hold, or null when it holds none: asked
// several times a move, a layer without ladders answers without the search.
const FrameDefinition* LadderFrame(const ObjectHeader* o) {
    const FrameRunState* f = o->frameRunState;
    const FrameDefinition* frame = f ? f->frame : nullptr;
    if (frame && o->layer >= 0 && size_t(o->layer) < frame->layers.size() &&
        frame->layers[size_t(o->layer)].ladderZones.empty())
        return nullptr;
    return frame;
}

// The height and hot spot of an image as drawn, asked three times a move by every object, mostly
// of a few images: the last answer is kept while no image has changed (an image's header is
// fixed while it lives, and the generation moves whenever one comes or goes).
struct DrawnImage {
    ZsInstance* bank = nullptr;
    int32_t image = 0, angle = 0;
    float scaleX = 0, scaleY = 0;
    uint64_t generation = 0;
    bool found = false;
    int32_t height = 0, hotY = 0;
    // Of a found height and hot spot: the feet below the hot spot, and the step height.
    int64_t feet = 0;
    int32_t stepHeight = 0;
};

thread_local DrawnImage t_drawn;

int32_t StepHeightOf(int32_t height) {
    return int32_t(int64_t(height) * 3 / 8);
}

void SetFeetOffsets(const FrameRunState* f, int32_t height, int32_t hotY, PlatformData& d) {
    d.feetX = Sum(0, -int64_t(f->scrollX));
    d.feetY = Sum(height, -int64_t(hotY), -int64_t(f->scrollY));
    d.stepHeight = StepHeightOf(height);
}

// Asked again of the bank, then the offsets: out of line, so that the kept answer's path keeps
// nothing across a call.
[[gnu::noinline, gnu::cold]] void AskFeetOffsets(ObjectHeader* o, const MotionPart* m, PlatformData& d) {
    const FrameRunState* f = o->frameRunState;
    DrawnImage& last = t_drawn;
    const uint64_t generation = ZsImageGeneration(); // before the bank is asked
    ZsTransformInfo info;
    last.found = ZsImageGetTransformedInfo(f->bank, m->image, m->angle, m->scaleX, m->scaleY, &info) != 0;
    last.height = last.found ? info.height : 0, last.hotY = last.found ? info.hotY : 0;
    last.feet = int64_t(last.height) - last.hotY, last.stepHeight = StepHeightOf(last.height);
    last.bank = f->bank, last.image = m->image, last.angle = m->angle;
    last.scaleX = m->scaleX, last.scaleY = m->scaleY, last.generation = generation;
    SetFeetOffsets(f, last.found ? last.height : o->height, last.found ? last.hotY : o->hotSpotY, d);
}

// The feet are measured on the image as drawn (turned and scaled), which the header may not have
// caught up with since the angle or a scale changed. In line: three times a move.
[[gnu::always_inline]] inline void ComputeFeetOffsets(ObjectHeader* o, const MotionPart* m, PlatformData& d) {
    const FrameRunState* f = o->frameRunState;
    if (m->image != 0 && f->bank) {
        const DrawnImage& last = t_drawn;
        if (last.bank != f->bank || last.image != m->image || last.angle != m->angle || last.scaleX != m->scaleX ||
            last.scaleY != m->scaleY || last.generation != ZsImageGeneration())
            return AskFeetOffsets(o, m, d);
        if (last.found) {
            // The kept answer's offsets, as SetFeetOffsets works them out.
            d.feetX = Sum(0, -int64_t(f->scrollX));
            d.feetY = Sum(last.feet, -int64_t(f->scrollY));
            d.stepHeight = last.stepHeight;
            return;
        }
    }
    SetFeetOffsets(f, o->height, o->hotSpotY, d);
}
// The standing-up animation has played (an object without animations has none to wait for).
bool StandingUpOver(ObjectHeader* o) {
    const AnimationBlock* a = AnimationBlockOf(o);
    return !a || a->frameCount == 0 || a->currentAnimation != MovingState::kStandingUp;
}

// A ladder zone of the object's own layer at the feet, in visible-area coordinates (the feet
// offsets take the scroll off).
[[gnu::noinline]] bool LadderZoneAtFeet(const ObjectHeader* o, const FrameDefinition* frame, const PlatformData& d,
                                        int32_t dy) {
    return FindLadderZoneAt(frame, o->layer, Sum(o->x, d.feetX), Sum(o->y, d.feetY, dy));
}
// In line: asked twice a move by every object, mostly on layers without ladders.
[[gnu::always_inline]] inline bool LadderAtFeet(ObjectHeader* o, const PlatformData& d, int32_t dy) {
    const FrameDefinition* frame = LadderFrame(o);
    return frame && LadderZoneAtFeet(o, frame, d, dy);
}

// Horizontal (or, climbing, vertical) speed: accelerate toward the pressed side, decelerate
// otherwise; pressing the other side flips the sign after one deceleration step.
[[gnu::always_inline]] inline int32_t Steer(int32_t h, bool negative, bool positive, const MovementBlock* b, const FrameRunState* f,
              int32_t maximum) {
    const int64_t acc = ScaledByFactor(f, b->accelerationStep), dec = ScaledByFactor(f, b->decelerationStep);
    const int64_t cap = int64_t(maximum) * 256;
    int64_t v = h;
    if (v <= 0) {
        if (negative) {
            v -= acc;
            if (v / 256 < -maximum) v = -cap;
        } else {
            if (v < 0) v = std::min<int64_t>(v + dec, 0);
            if (positive) v = -v;
        }
    }
    if (v >= 0) {
        if (positive) {
            v = std::min(v + acc, cap);
        } else {
            v = std::max<int64_t>(v - dec, 0);
            if (negative) v = -v;
        }
    }
    return int32_t(v);
}

int32_t SpeedOf(int32_t h, int32_t v, int32_t t) {
    const int64_t c = std::abs(kCos32[t]), s = std::abs(kSin32[t]);
    // Level (every step on the ground) divides by 256: a shift, the dividend never negative.
    const int64_t speed = c == 256 ? std::abs(int64_t(h)) >> 8
                          : c >= s ? std::abs(int64_t(h)) / c
                                   : std::abs(int64_t(v)) / s;
    return int32_t(std::min<int64_t>(speed, 250));
}

bool JumpAsked(int32_t control, uint8_t c) {
    switch (control) {
        case 0: return false;
        case 2: return c & kButton1;
        case 3: return c & kButton2;
        default: return (c & kUp) && (c & (kLeft | kRight));
    }
}

void Ride(ObjectHeader* o, PlatformData& d) {
    FrameRunState* f = o->frameRunState;
    MotionPart* m = MotionPartOf(o);
    if (!MayOverlapObjects(f, o)) {
        d.riddenNumber = -1;
        return;
    }
    thread_local std::vector<OverlapEntry> list;
    list.resize(size_t(std::max(f->objectCount, 0)) + 2);
    auto collect = [&](int32_t y) {
        return CollectOverlappingObjects(f, o, m->image, m->angle, m->scaleX, m->scaleY, o->x, y, list.data(),
                                         int32_t(list.size()));
    };
    if (collect(o->y) != 0 || collect(Sum(o->y, 3)) != 1) {
        d.riddenNumber = -1;
        return;
    }
    ObjectHeader* below = ObjectByNumber(f, list[0].object);
    if (!below || below == o || !below->creationId) {
        d.riddenNumber = -1;
        return;
    }
    // Only the platform recorded last loop carries the object: another one (even of the rider's
    // own definition) is recorded first, so that its stored position is its own.
    if (d.riddenNumber == below->number && d.riddenCreationId == below->creationId) {
        const int64_t dx = int64_t(below->x) - d.riddenX, dy = int64_t(below->y) - d.riddenY;
        o->x = Sum(o->x, dx), o->y = Sum(o->y, dy);
        d.riddenX = below->x, d.riddenY = below->y;
        RunCollisions(o);
        m->changed = 1;
    } else {
        d.riddenNumber = below->number, d.riddenCreationId = below->creationId;
        d.riddenX = below->x, d.riddenY = below->y;
    }
}

void ClearSpeeds(MotionPart* m, PlatformData& d) {
    m->speed = 0, d.h = 0, d.v = 0;
}

intptr_t PlatformMoveRoutine(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m || !b) return 0;
    FrameRunState* f = o->frameRunState;
    PlatformData& d = Data<PlatformData>(b);
    const Guard guard(b);
    o->frameRunState->moveInterrupted = 1;
    ComputeFeetOffsets(o, m, d);
    const uint8_t c = PlayerControls(f, m->controllingPlayer);
    if (!d.horizontalLock) d.h = Steer(d.h, c & kLeft, c & kRight, b, f, m->maximumSpeed);
    switch (d.state) {
        case kGround:
            if (((c & kUp) && LadderAtFeet(o, d, -4)) ||
                ((c & kDown) && !(c & kUp) && LadderAtFeet(o, d, 4))) {
                d.state = kClimbing;
                d.v = Steer(d.v, c & kUp, c & kDown, b, f, m->maximumSpeed);
            }
            break;
        case kClimbing:
            d.horizontalLock = 0;
            if (LadderAtFeet(o, d, 0) || LadderAtFeet(o, d, -4))
                d.v = Steer(d.v, c & kUp, c & kDown, b, f, m->maximumSpeed);
            break;
        case kJumping:
        case kFalling:
            d.v = int32_t(std::min<int64_t>(d.v + ScaledByFactor(f, int64_t(d.gravity) * 32), kMaxVertical));
            break;
        default: break;
    }
    int32_t t = d.h < 0 ? 16 : 0;
    if (d.v != 0) t = MovementDirectionFromVector(d.h, d.v);
    m->speed = SpeedOf(d.h, d.v, t);
    if (d.state == kClimbing) {
        if (d.v < 0) m->direction = 8;
        if (d.v > 0) m->direction = 24;
    } else if (d.state == kFalling) {
        if (d.h != 0 || d.v != 0) m->direction = t;
    } else {
        if (d.h < 0) m->direction = 16;
        if (d.h > 0) m->direction = 0;
    }
    Animate(o, kMovingStates[std::clamp(d.state, 0, 5)]);
    if (guard.switched()) return 0;
    ComputeFeetOffsets(o, m, d);
    t_stopFeet.object = nullptr;
    MoveObjectStep(o, m->speed, t);
    // What the last stop test of the steps kept, if nothing has run since.
    BackdropRun stopFeet = t_stopFeet;
    t_stopFeet.object = nullptr;
    if (guard.switched()) return 0;

    if ((d.state == kGround || d.state == kClimbing) && !d.sideBorder && JumpAsked(d.jumpControl, c)) {
        d.state = kJumping;
        d.v = Sum(-int64_t(d.jumpStrength) * 256, 0);
    }
    bool groundCheck = false;
    const State before = State(d.state);
    switch (d.state) {
        case kJumping:
            if (d.v >= 0) d.state = kFalling;
            break;
        case kFalling:
            if (LadderAtFeet(o, d, 0)) d.v = 0, d.state = kClimbing, m->direction = 8;
            break;
        case kCrouching:
            // Without a standing-up animation the object is on the ground at once.
            if (!(c & kDown)) {
                if (HasAnimation(o, MovingState::kStandingUp)) {
                    d.state = kStandingUp;
                    Animate(o, MovingState::kStandingUp);
                    if (guard.switched()) return 0;
                    if (AnimationBlock* a = AnimationBlockOf(o)) a->loopsLeft = 1; // it plays once
                } else {
                    d.state = kGround;
                }
            }
            groundCheck = true;
            break;
        case kGround:
            if ((c & (kUp | kDown)) && !(c & (kLeft | kRight)) && LadderAtFeet(o, d, 0)) {
                d.state = kClimbing, d.h = 0;
                break;
            }
            if ((c & kDown) && HasAnimation(o, MovingState::kCrouching)) d.h = 0, d.state = kCrouching;
            groundCheck = !LadderAtFeet(o, d, 0);
            break;
        case kClimbing:
            if (!LadderAtFeet(o, d, 0)) {
                if (d.v < 0)
                    for (int32_t dy = 0; dy < 32; ++dy)
                        if (LadderAtFeet(o, d, dy)) {
                            o->y = Sum(o->y, dy);
                            break;
                        }
                d.v = 0;
            }
            if (c & (kLeft | kRight)) d.v = 0, d.state = kGround;
            break;
        case kStandingUp:
            if (StandingUpOver(o)) d.state = kGround;
            break;
        default: break;
    }
    if (groundCheck) {
        // The check below the feet and the search back up to them test the feet at one x, from the
        // object's place down: asked together.
        // On the ground nothing has run since the stop test at this place, which kept the same run; a
        // crouching object's animation may have changed its image.
        BackdropRun below;
        const int32_t rows = GroundRunRows(d);
        if (before == kGround && Keeps(&stopFeet, o, d.stepHeight, 1) && stopFeet.x == o->x &&
            stopFeet.y == o->y && stopFeet.count == rows)
            below = stopFeet;
        else
            AskBackdropRun(o, o->x, o->y, rows, d.stepHeight, 1, &below);
        if (TestPositionFree(o, o->x, Sum(o->y, 10), d.stepHeight, 1, 1, &below)) {
            d.state = kFalling;
        } else {
            const int32_t px = Sum(o->x, -int64_t(f->scrollX)), py = Sum(o->y, -int64_t(f->scrollY));
            const int32_t from = Sum(py, d.stepHeight, -1);
            int32_t x = px, y = py;
            // Standing on the ground the search ends where the object is: no halving to do.
            if (!KnownSearchEndsAtFree(&below, o, px, from, px, py, d.stepHeight, 1))
                FindFreePosition(o, px, from, px, py, d.stepHeight, 1, &x, &y, &below);
            o->x = Sum(x, f->scrollX), o->y = Sum(y, f->scrollY);
            d.sideBorder = 0;
        }
    }
    if (d.state == kGround || d.state == kCrouching || d.state == kStandingUp)
        Ride(o, d);
    else
        d.riddenNumber = -1;
    return 0;
}

void Place(ObjectHeader* o, int32_t x, int32_t y) {
    const FrameRunState* f = o->frameRunState;
    o->x = Sum(x, f->scrollX), o->y = Sum(y, f->scrollY);
    MotionPartOf(o)->changed = 1;
}

void Fallback(ObjectHeader* o) {
    MotionPart* m = MotionPartOf(o);
    m->image = m->previousImage, m->angle = m->previousAngle;
    if (!TestPositionFree(o, o->x, o->y, 0, 1, 1)) {
        o->x = m->previousX, o->y = m->previousY;
        m->changed = 1;
    }
}

} // namespace

namespace movement {

void InitPlatformMovement(ObjectHeader* o, const MovementDefinition* r) {
    auto [m, b] = PartsOf(o);
    PlatformData& d = Data<PlatformData>(b);
    m->movementRoutine = PlatformMoveRoutine;
    o->xFraction = o->yFraction = 0;
    d.h = d.v = 0, m->speed = 0, d.state = kGround, d.horizontalLock = 0, d.sideBorder = 0;
    LoadRecordAccelerations(b, *r);
    m->maximumSpeed = std::min<int32_t>(RecordU16(*r, 12), 250);
    m->minimumSpeed = 0;
    d.jumpControl = RecordU16(*r, 18);
    d.gravity = std::min<int32_t>(RecordU16(*r, 20), 250);
    d.jumpStrength = RecordU16(*r, 22); // no range: strength x 256 fits whatever the word holds
    d.riddenNumber = -1;
    StopIfNotMovingAtStart(o, *r);
    d.startDirection = m->direction;
    m->changed = 1;
}

void PlatformStop(ObjectHeader* o) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    FrameRunState* f = o->frameRunState;
    PlatformData& d = Data<PlatformData>(b);
    if (!InsideOwnMove(o, b)) {
        ClearSpeeds(m, d);
        return;
    }
    b->interrupted = -1;
    const int32_t px = Sum(o->x, -int64_t(f->scrollX)), py = Sum(o->y, -int64_t(f->scrollY));
    const int32_t prevX = Sum(m->previousX, -int64_t(f->scrollX)),
                  prevY = Sum(m->previousY, -int64_t(f->scrollY));
    int32_t x, y;
    switch (EventCodeNumber(f->currentEventCode)) {
        case kLeftPlayArea: {
            const int32_t left = Sum(o->x, -int64_t(o->hotSpotX)), top = Sum(o->y, -int64_t(o->hotSpotY));
            const int code = BorderDirectionCode(f, left, top, Sum(left, o->width), Sum(top, o->height));
            const int32_t width = f->frame ? f->frame->header.width : 0;
            const int32_t height = f->frame ? f->frame->header.height : 0;
            if (code & 1) o->x = o->hotSpotX, d.h = 0, d.sideBorder = 1;
            if (code & 2) o->x = Sum(width, -int64_t(o->width), o->hotSpotX), d.h = 0, d.sideBorder = 1;
            if (code & 4) o->y = o->hotSpotY, d.v = 0, d.sideBorder = 0;
            if (code & 8) o->y = Sum(height, -int64_t(o->height), o->hotSpotY), d.v = 0, d.sideBorder = 0;
            d.horizontalLock = 0;
            d.state = d.state == kJumping ? kFalling : kGround;
            break;
        }
        case kBackdropCollision:
        case kObjectCollision:
            d.sideBorder = 0;
            switch (d.state) {
                case kFalling:
                    // Placed whether found or not: the search's last point is the nearest.
                    FindFreePosition(o, px, py, prevX, prevY, d.stepHeight, 1, &x, &y);
                    Place(o, x, y);
                    d.state = kGround;
                    // Choice: the test below ignores objects of the same definition, as the ground
                    // check does.
                    if (TestPositionFree(o, o->x, Sum(o->y, 1), 0, 1, 1)) {
                        m->speed = 0, d.h = 0;
                    } else {
                        d.horizontalLock = 0, d.v = 0;
                        m->speed = std::abs(d.h) / 256;
                    }
                    break;
                case kGround:
                case kCrouching:
                case kStandingUp:
                    if (FindFreePosition(o, px, py, px, Sum(py, -int64_t(d.stepHeight)), 0, 1, &x, &y)) {
                        Place(o, x, y);
                    } else if (FindFreePosition(o, px, py, prevX, prevY, 0, 1, &x, &y)) {
                        Place(o, x, y);
                        ClearSpeeds(m, d);
                    } else {
                        Fallback(o);
                    }
                    break;
                case kJumping:
                    if (FindFreePosition(o, px, py, px, Sum(py, -int64_t(d.stepHeight)), 0, 1, &x, &y)) {
                        Place(o, x, y);
                    } else {
                        d.horizontalLock = 1, d.h = 0;
                        Fallback(o);
                    }
                    break;
                case kClimbing:
                    if (FindFreePosition(o, px, py, prevX, prevY, 0, 1, &x, &y)) {
                        Place(o, x, y);
                        ClearSpeeds(m, d);
                    } else {
                        Fallback(o);
                    }
                    break;
                default: break;
            }
            break;
        default: break;
    }
}

void PlatformSetSpeed(ObjectHeader* o, int32_t v) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    PlatformData& d = Data<PlatformData>(b);
    m->speed = std::clamp(v, 0, std::max(m->maximumSpeed, 0));
    d.h = kCos32[Wrap32(m->direction)] * m->speed;
    d.v = kSin32[Wrap32(m->direction)] * m->speed;
    b->interrupted = -1;
}

void PlatformSetDirection(ObjectHeader* o, int32_t v) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    PlatformData& d = Data<PlatformData>(b);
    m->direction = Wrap32(v);
    d.h = kCos32[m->direction] * m->speed;
    d.v = kSin32[m->direction] * m->speed;
}

void PlatformSetMaxSpeed(ObjectHeader* o, int32_t v) {
    auto [m, b] = PartsOf(o);
    if (!m) return;
    m->maximumSpeed = v = std::clamp(v, 0, 250); // Choice: held to the speeds a movement has
    b->interrupted = -1;
    PlatformData& d = Data<PlatformData>(b);
    if (d.h > v * 256) d.h = v * 256;
}

} // namespace movement

void ForgetStopFeetRun() {
    t_stopFeet.object = nullptr;
}

void RaiseBackdropCollisionEvent(ObjectHeader* o) {
    t_stopFeet.object = nullptr;
    auto [m, b] = PartsOf(o);
    if (!m || !b) return;
    PlatformData& d = Data<PlatformData>(b);
    ComputeFeetOffsets(o, m, d);
    if (LadderAtFeet(o, d, 0)) return;
    FrameRunState* f = o->frameRunState;
    // The whole shape against obstacles and, unless the jump goes up, the feet against platforms.
    const bool jumpingUp = d.state == kJumping && d.v < 0;
    const ZsBackgroundAsk asks[2] = {{0, 0}, {d.stepHeight, 1}};
    bool hit;
    if (d.state == kGround && BackdropsAloneStop(o)) {
        // The ground check follows at this place: the feet asked as its run, whose first row is this
        // test's answer.
        BackdropRun run{o, o->x, o->y, GroundRunRows(d), d.stepHeight, 1, 0};
        bool ran;
        hit = TestObjectBackgroundRunLast(f, o, m->image, m->angle, m->scaleX, m->scaleY, run.x, run.y, asks,
                                          2, run.count, &run.hits, &ran);
        if (!hit && ran) t_stopFeet = run;
    } else {
        hit = TestObjectBackgroundAny(f, o, m->image, m->angle, m->scaleX, m->scaleY, o->x, o->y, asks,
                                      jumpingUp ? 1 : 2);
    }
    if (hit) {
        g_playerHooks.eventEngine.triggerObjectEvent(f, o, MakeEventCode(o->kind, CommonConditions::kOverlapsBackdrop));
        t_stopFeet.object = nullptr; // its actions may have kept one and run on
    }
}
