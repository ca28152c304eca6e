#include "player/movement/Animation.h"

#include "base/ByteStream.h"
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectLayout.h"
#include "player/display/ObjectDisplay.h"
#include "player/runtime/PlayerHooks.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectKinds.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/ObjectProperties.h"
#include "player/runtime/ObjectTable.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsSprite.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

constexpr uint32_t kHeaderAt = PropertiesField::kAnimationBlock;
constexpr uint32_t kCountAt = 2, kEntriesAt = 4;
constexpr uint32_t kAnimationRecordSize = 2 * kAnimationDirections;
// A direction record: rates, repeat count, loop-back frame, frame count, then the images.
constexpr uint32_t kMinRateAt = 0, kMaxRateAt = 1, kRepeatAt = 2, kLoopBackAt = 4, kFramesAt = 6;
constexpr uint32_t kImagesAt = 8;
constexpr uint8_t kNeighbourMark = 0x80, kNearerMark = 0x40, kNeighbourBits = 0x3F;
constexpr int32_t kRunningSpeed = 75;
constexpr int32_t kMaxRate = 100;
constexpr int32_t kFrameStep = 100; // the frame counter's span of one frame

// What a missing animation borrows, in order of preference; then the first one the definition has.
struct Fallback {
    int8_t tried[3];
};
constexpr Fallback kFallbacks[12] = {
    {{3, 1, 2}},   // 0 stopped
    {{2, 0, -1}},  // 1 walking
    {{1, 0, -1}},  // 2 running
    {{0, 1, 2}},   // 3 appearing
    {{0, -1, -1}}, // 4 disappearing
    {{0, 1, 2}},   // 5
    {{0, 1, 2}},   // 6
    {{1, 2, 0}},   // 7 jumping
    {{0, 1, 2}},   // 8
    {{1, 2, 0}},   // 9 climbing
    {{0, 1, 2}},   // 10
    {{0, 1, 2}},   // 11
};

// These play at one rate whatever the speed.
bool ConstantRate(uint32_t animation) {
    return animation == 0 || animation == 3 || animation == 4 || animation == 6;
}

int16_t I16(const uint8_t* p) {
    return int16_t(byte_order::LoadU16(p));
}
void StoreI16(uint8_t* p, int16_t v) {
    byte_order::StoreU16(p, uint16_t(v));
}

// The object's animation data, every offset checked against its properties block.
class AnimationData {
public:
    explicit AnimationData(const ObjectHeader* object)
        : AnimationData(object->properties, object->properties ? PropertiesSizeOf(object->properties) : 0) {}
    AnimationData(const uint8_t* properties, uint32_t size) : view_(properties, size) {
        header_ = view_.u16(kHeaderAt);
        if (header_ == 0 || !view_.has(header_, kEntriesAt)) return;
        const uint32_t count = view_.u16(header_ + kCountAt);
        if (view_.has(header_ + kEntriesAt, uint64_t(count) * 2)) count_ = count;
    }
    uint32_t count() const { return count_; }
    uint32_t header() const { return header_; }
    uint8_t displayFlags() const { return view_.u8(PropertiesField::kDisplayFlags); }
    const uint8_t* base() const { return view_.data(); }
    int16_t entry(uint32_t animation) const { return view_.i16(header_ + kEntriesAt + 2 * animation); }
    // The record of an animation entry (its own or a borrowed one), null when it has none.
    const uint8_t* animationRecord(int16_t entry) const {
        const uint64_t at = uint64_t(header_) + uint64_t(std::abs(int32_t(entry)));
        if (entry == 0 || !view_.has(at, kAnimationRecordSize)) return nullptr;
        return view_.data() + at;
    }
    // A direction's own record inside an animation record, null unless it is whole.
    const uint8_t* directionRecord(const uint8_t* animation, int32_t direction) const {
        if (!animation || direction < 0 || direction >= kAnimationDirections) return nullptr;
        const int16_t offset = I16(animation + 2 * direction);
        if (offset <= 0) return nullptr;
        const uint64_t at = uint64_t(animation - view_.data()) + uint64_t(offset);
        if (!view_.has(at, kImagesAt)) return nullptr;
        const int16_t frames = view_.i16(at + kFramesAt);
        if (frames < 1 || !view_.has(at + kImagesAt, uint64_t(frames) * 2)) return nullptr;
        return view_.data() + at;
    }

private:
    PropertiesView view_;
    uint32_t header_ = 0;
    uint32_t count_ = 0;
};

int32_t FrameCountOf(const uint8_t* direction) {
    return I16(direction + kFramesAt);
}
int32_t ImageOf(const uint8_t* direction, int32_t frame) {
    return byte_order::LoadU16(direction + kImagesAt + 2 * uint32_t(frame));
}

// Completion of one present animation: each missing direction names its nearest own ones.
void CompleteDirections(uint8_t* animation, const bool own[kAnimationDirections]) {
    for (int d = 0; d < kAnimationDirections; ++d) {
        if (own[d]) continue;
        int up = -1, down = -1, upDistance = 0, downDistance = 0;
        for (int i = 1; i < kAnimationDirections && up < 0; ++i)
            if (own[(d + i) & 31]) up = (d + i) & 31, upDistance = i;
        for (int i = 1; i < kAnimationDirections && down < 0; ++i)
            if (own[(d - i) & 31]) down = (d - i) & 31, downDistance = i;
        if (up < 0 || down < 0) continue; // cannot happen: the animation has an own direction
        uint8_t low = uint8_t(kNeighbourMark | up), high = uint8_t(kNeighbourMark | down);
        if (up == down || upDistance < downDistance)
            low |= kNearerMark;
        else if (downDistance < upDistance)
            high |= kNearerMark;
        StoreI16(animation + 2 * d, int16_t(uint16_t(high << 8 | low)));
    }
}

// The record of the direction an entry resolves to: its own, or the neighbour it names. In line:
// the per-loop step is the hot caller.
[[gnu::always_inline]] inline const uint8_t* ResolveDirection(const AnimationData& data, AnimationBlock* b,
                                                              const uint8_t* animation, int32_t e) {
    const int16_t entry = I16(animation + 2 * e);
    if (entry >= 0) {
        b->lastOwnDirection = e;
        return data.directionRecord(animation, e);
    }
    const uint8_t low = uint8_t(entry), high = uint8_t(uint16_t(entry) >> 8);
    uint8_t chosen;
    if (high & kNearerMark)
        chosen = high;
    else if (low & kNearerMark)
        chosen = low;
    else if (b->lastOwnDirection < 0 || ((e - b->lastOwnDirection) & 31) > 15)
        chosen = low;
    else
        chosen = high;
    return data.directionRecord(animation, chosen & kNeighbourBits & 31);
}

FrameRunState* FrameOf(ObjectHeader* object) {
    return object->frameRunState;
}

// Size and hot spot of the image as drawn at the object's angle and scales.
void MeasureImage(ObjectHeader* object, MotionPart* m) {
    FrameRunState* s = FrameOf(object);
    ZsTransformInfo info;
    if (!s || !s->bank ||
        !ZsImageGetTransformedInfo(s->bank, m->image, m->angle, m->scaleX, m->scaleY, &info))
        return;
    object->width = info.width, object->height = info.height;
    object->hotSpotX = info.hotX, object->hotSpotY = info.hotY;
}

void ShowFrame(ObjectHeader* object, MotionPart* m, const uint8_t* direction, int32_t frame) {
    m->image = ImageOf(direction, frame);
    m->changed = 1;
    m->collisionTestPending = 1;
    if (m->image != 0) MeasureImage(object, m);
}

// Frames the counter moves on by at this rate; in time-based frames the loop's factor scales it.
int32_t RateThisLoop(const FrameRunState* s, int32_t rate) {
    if (!s || !s->frame || !(s->frame->header.flags & FrameFlags::kTimeBasedMovement)) return rate;
    return int32_t(std::clamp(double(rate) * s->movementFactor, 0.0, 1e6)); // the factor is bounded
}

int32_t RateForSpeed(const AnimationBlock* b, const MotionPart* m, int32_t s) {
    int64_t rate;
    if (b->rateRange == 0)
        rate = b->forcedRate ? b->forcedRate - 1 : b->minimumRate;
    else if (m->maximumSpeed == m->minimumSpeed)
        rate = b->forcedRate
                   ? std::min<int64_t>(b->minimumRate + int64_t(b->rateRange) * s / 100, b->maximumRate)
                   : b->minimumRate + b->rateRange / 2;
    else
        rate = std::min<int64_t>(b->minimumRate +
                                     int64_t(b->rateRange) * s / (int64_t(m->maximumSpeed) - m->minimumSpeed),
                                 b->maximumRate);
    // A movement whose maximum lies below its minimum would give a negative rate.
    return int32_t(std::clamp<int64_t>(rate, 0, kMaxRate));
}

void AnimationOver(ObjectHeader* object, AnimationBlock* b, MotionPart* m, bool rotation) {
    b->frameCount = 0;
    if (b->forcedAnimation) b->forcedAnimation = b->forcedDirection = b->forcedRate = 0;
    FrameRunState* s = FrameOf(object);
    if (!s || (s->loopFlags & FrameLoopFlags::kCreatingInitialObjects)) return;
    if (rotation) MeasureImage(object, m);
    s->eventValue1 = b->currentAnimation;
    // Last: the events may force, destroy or move the object; nothing here reads it afterwards.
    g_playerHooks.eventEngine.triggerObjectEvent(s, object, MakeEventCode(object->kind, kAnimationOverEvent));
}

} // namespace

void CompleteDirectionTable(uint8_t* properties, uint32_t size, uint32_t animationHeader) {
    if (!properties || animationHeader == 0 ||
        PropertiesView(properties, size).u16(kHeaderAt) != animationHeader)
        return;
    const AnimationData data(properties, size);
    const uint32_t count = data.count();
    uint8_t* entries = properties + animationHeader + kEntriesAt;
    // Which animations the stored data itself has, once broken records count as missing.
    std::vector<bool> present(count, false);
    for (uint32_t k = 0; k < count; ++k) {
        const int16_t entry = data.entry(k);
        uint8_t* animation = entry > 0 ? const_cast<uint8_t*>(data.animationRecord(entry)) : nullptr;
        bool own[kAnimationDirections] = {};
        bool any = false;
        for (int d = 0; animation && d < kAnimationDirections; ++d) {
            own[d] = data.directionRecord(animation, d) != nullptr;
            if (!own[d] && I16(animation + 2 * d) > 0) StoreI16(animation + 2 * d, 0); // broken: missing
            any = any || own[d];
        }
        if (!any) {
            if (entry > 0) StoreI16(entries + 2 * k, 0);
            continue;
        }
        present[k] = true;
        CompleteDirections(animation, own);
        if (!ConstantRate(k)) continue;
        for (int d = 0; d < kAnimationDirections; ++d)
            if (own[d]) {
                uint8_t* direction = const_cast<uint8_t*>(data.directionRecord(animation, d));
                direction[kMinRateAt] = direction[kMaxRateAt];
            }
    }
    int32_t first = -1;
    for (uint32_t k = 0; k < count && first < 0; ++k)
        if (present[k]) first = int32_t(k);
    for (uint32_t k = 0; k < count; ++k) {
        if (present[k]) continue;
        int32_t borrowed = first;
        if (k < std::size(kFallbacks))
            for (int8_t candidate : kFallbacks[k].tried)
                if (candidate >= 0 && uint32_t(candidate) < count && present[size_t(candidate)]) {
                    borrowed = candidate;
                    break;
                }
        StoreI16(entries + 2 * k, borrowed < 0 ? int16_t(0) : int16_t(-data.entry(uint32_t(borrowed))));
    }
}

uint8_t* OwnAnimationFrameImage(uint8_t* properties, uint32_t size, int32_t animation, int32_t direction,
                                int32_t frame) {
    const AnimationData data(properties, size);
    if (!properties || animation < 0 || uint32_t(animation) >= data.count() || frame < 0) return nullptr;
    const int16_t entry = data.entry(uint32_t(animation));
    if (entry <= 0) return nullptr; // missing or borrowed
    const uint8_t* direction_ = data.directionRecord(data.animationRecord(entry), direction);
    if (!direction_ || frame >= FrameCountOf(direction_)) return nullptr;
    return properties + (direction_ - properties) + kImagesAt + 2 * frame;
}

namespace {

// Choice: an entry of 0 (a definition with no animation at all) is not an animation of its own.
bool Has(const AnimationData& data, int32_t n) {
    return n >= 0 && uint32_t(n) < data.count() && data.entry(uint32_t(n)) > 0;
}

// What a new object plays first: its appearing animation, else, when it has none of the others
// (callers ask for animations up to 15 whatever the definition's count), its disappearing one,
// after which it goes.
enum class Opening { kNone, kAppearing, kDisappearing };
Opening OpeningOf(const AnimationData& data) {
    if (Has(data, AnimationNumber::kAppearing)) return Opening::kAppearing;
    for (int32_t n = 0; n <= 15; ++n)
        if (n != AnimationNumber::kAppearing && n != AnimationNumber::kDisappearing && Has(data, n))
            return Opening::kNone;
    return Has(data, AnimationNumber::kDisappearing) ? Opening::kDisappearing : Opening::kNone;
}

// A step's choice of what to show (steps 1 to 5): the animation the speed or a forced one asks
// for, its record, the direction's record, or direction 0's under automatic rotation (*rotation).
// Null when the definition has nothing to show there. In line: the per-loop step is the hot caller.
[[gnu::always_inline]] inline int32_t AskedAnimation(const AnimationBlock* b, const MotionPart* m, int32_t s) {
    // 1-2: the animation the speed asks for.
    int32_t a = m->movingState;
    if (a == 1) a = s == 0 ? AnimationNumber::kStopped : s >= kRunningSpeed ? AnimationNumber::kRunning : 1;
    return b->forcedAnimation ? b->forcedAnimation - 1 : a;
}
[[gnu::always_inline]] inline int32_t AskedDirection(const AnimationBlock* b, const MotionPart* m) {
    return b->forcedDirection ? (b->forcedDirection - 1) & 31 : m->direction & 31;
}
[[gnu::always_inline]] inline const uint8_t* ChooseDirection(const AnimationData& data, AnimationBlock* b,
                                                             MotionPart* m, int32_t s, bool* rotation) {
    *rotation = false;
    const int32_t a = AskedAnimation(b, m, s);
    // 3: its record; a number beyond the definition's takes the last one.
    if (a != b->currentAnimation) {
        b->currentAnimation = a;
        const uint32_t index = std::clamp<int64_t>(a, 0, int64_t(data.count()) - 1);
        const uint8_t* record = data.animationRecord(data.entry(index));
        if (record != b->currentAnimationRecord) {
            b->currentAnimationRecord = record;
            b->currentDirection = -1;
            b->frameIndex = 0;
        }
    }
    const uint8_t* animation = b->currentAnimationRecord;
    if (!animation) return nullptr; // the definition has no animation at all

    // 4: the direction's record, or its nearest neighbour's.
    const int32_t e = AskedDirection(b, m);
    const uint8_t* direction = b->currentDirectionRecord;
    const bool turned = e != b->currentDirection;
    if (turned) {
        b->currentDirection = e;
        direction = ResolveDirection(data, b, animation, e);
    }
    // 5: automatic rotation turns direction 0's images instead.
    const uint8_t* direction0 =
        data.displayFlags() & kAutomaticRotation ? data.directionRecord(animation, 0) : nullptr;
    if (direction0) {
        *rotation = true;
        direction = direction0;
        if (turned) {
            m->angle = e * 360 / 32;
            b->currentDirectionRecord = nullptr;
        }
    }
    return direction;
}

void ResetAnimationBlock(MotionPart* m, AnimationBlock* b, int32_t movingState) {
    m->movingState = movingState;
    b->forcedAnimation = b->forcedDirection = b->forcedRate = b->hold = 0;
    b->frameCounter = b->frameIndex = b->forcedFrame = 0;
    b->currentAnimationRecord = b->currentDirectionRecord = nullptr;
    b->currentAnimation = b->currentDirection = b->lastOwnDirection = -1;
}

} // namespace

int HasAnimation(ObjectHeader* object, int32_t n) {
    if (!object || !object->properties) return 0;
    return Has(AnimationData(object), n) ? 1 : 0;
}

namespace {

// UpdateAnimation of an object with both blocks. In line: the animation routine, run for every
// animated object each loop, calls it.
[[gnu::always_inline]] inline void Update(ObjectHeader* object, AnimationBlock* b, MotionPart* m, int step) {
    if (!object->properties) return;
    const uint32_t size = PropertiesSizeOf(object->properties);

    // 1-5: the speed, and the animation and direction record it shows.
    const int32_t s = b->forcedRate ? b->forcedRate - 1 : m->speed;
    bool rotation = false;
    const uint8_t* direction;
    // Most steps ask for the animation and direction of the step before: the choice is the record
    // it left, with nothing looked up (an animation record is only ever taken from a definition
    // with animations). Automatic rotation asks for direction 0's record anew.
    if (b->currentAnimationRecord && AskedAnimation(b, m, s) == b->currentAnimation &&
        AskedDirection(b, m) == b->currentDirection &&
        !(PropertiesView(object->properties, size).u8(PropertiesField::kDisplayFlags) & kAutomaticRotation)) {
        direction = b->currentDirectionRecord;
    } else {
        const AnimationData data(object->properties, size);
        if (data.count() == 0) return; // nothing to show: the image stays as it is
        direction = ChooseDirection(data, b, m, s, &rotation);
    }
    if (!direction) return;

    // 6: a new record starts from its own values.
    if (direction != b->currentDirectionRecord) {
        b->currentDirectionRecord = direction;
        b->loopsLeft = std::max<int32_t>(I16(direction + kRepeatAt), 0);
        const int32_t minimum = direction[kMinRateAt], maximum = direction[kMaxRateAt];
        if (minimum != b->minimumRate || maximum != b->maximumRate) {
            b->minimumRate = minimum, b->maximumRate = maximum;
            b->rateRange = maximum - minimum;
            b->currentRate = minimum;
            b->lastSpeed = -1;
        }
        b->frameCount = FrameCountOf(direction);
        // A loop-back frame past the frames plays from the first one.
        b->loopBackFrame = std::clamp<int32_t>(I16(direction + kLoopBackAt), 0, b->frameCount - 1);
        if (b->forcedFrame - 1 >= b->frameCount) b->forcedFrame = 0;
        if (b->frameIndex >= b->frameCount || b->frameIndex < 0) b->frameIndex = 0;
        if (!b->hold) ShowFrame(object, m, direction, b->frameIndex);
        if (b->frameCount == 1) {
            MeasureImage(object, m);
            if (minimum == 0) b->frameCount = 0;
            return;
        }
    }

    // 7: without a step only a forced frame goes on.
    if (!step && !b->forcedFrame) return;
    if (b->frameCount <= 0) {
        if (rotation) MeasureImage(object, m);
        return;
    }
    // 8: the rate follows the speed.
    if (s != b->lastSpeed) {
        b->lastSpeed = s;
        b->currentRate = RateForSpeed(b, m, s);
    }
    // 9-10: the frames.
    int32_t frame = b->frameIndex, counter = b->frameCounter;
    bool over = false;
    if (b->forcedFrame) {
        frame = std::min(b->forcedFrame - 1, b->frameCount - 1);
    } else {
        if (b->currentRate == 0 || b->hold) return;
        counter += RateThisLoop(FrameOf(object), b->currentRate);
        while (counter > kFrameStep) {
            counter -= kFrameStep;
            if (++frame < b->frameCount) continue;
            if (b->loopsLeft != 0 && --b->loopsLeft == 0) {
                frame = b->frameCount - 1; // it stays on its last frame
                over = true;
                break;
            }
            frame = b->loopBackFrame;
        }
    }
    b->frameIndex = frame;
    b->frameCounter = counter;
    ShowFrame(object, m, direction, frame);
    // 11: the end.
    if (over) AnimationOver(object, b, m, rotation);
}

void StorePrevious(ObjectHeader* object, MotionPart* m) {
    m->previousX = object->x;
    m->previousY = object->y;
    m->previousImage = m->image;
    const int64_t left = int64_t(object->x) - object->hotSpotX, top = int64_t(object->y) - object->hotSpotY;
    m->previousRect = {int32_t(left), int32_t(top), int32_t(left + object->width),
                       int32_t(top + object->height)};
}

} // namespace

void UpdateAnimation(ObjectHeader* object, int step) {
    AnimationBlock* b = object ? AnimationBlockOf(object) : nullptr;
    MotionPart* m = object ? MotionPartOf(object) : nullptr;
    if (b && m) Update(object, b, m, step);
}

intptr_t StorePreviousPosition(ObjectHeader* object) {
    if (MotionPart* m = object ? MotionPartOf(object) : nullptr) StorePrevious(object, m);
    return 0;
}

intptr_t AnimationRoutine(ObjectHeader* object) {
    MotionPart* m = object ? MotionPartOf(object) : nullptr;
    if (!m) return 0;
    StorePrevious(object, m);
    m->previousAngle = m->angle;
    if (AnimationBlock* b = AnimationBlockOf(object)) Update(object, b, m, 1);
    return 0;
}

void InitAnimationBlock(ObjectHeader* object, int32_t movingState) {
    MotionPart* m = MotionPartOf(object);
    AnimationBlock* b = AnimationBlockOf(object);
    if (!m || !b) return;
    ResetAnimationBlock(m, b, movingState);
    AnimationRoutine(object);
}

namespace {
// A forced state is stored, then shown at once.
template <class Change> void ChangeForced(ObjectHeader* object, Change change) {
    AnimationBlock* b = object ? AnimationBlockOf(object) : nullptr;
    if (!b) return;
    change(*b);
    UpdateAnimationNow(object);
}
} // namespace

void ForceAnimation(ObjectHeader* object, int32_t n) {
    if (n >= 0) ChangeForced(object, [n](AnimationBlock& b) { b.forcedAnimation = n + 1; });
}
void RestoreAnimation(ObjectHeader* object) {
    ChangeForced(object, [](AnimationBlock& b) { b.forcedAnimation = 0; });
}
void ForceDirection(ObjectHeader* object, int32_t direction) {
    ChangeForced(object, [direction](AnimationBlock& b) { b.forcedDirection = (direction & 31) + 1; });
}
void RestoreDirection(ObjectHeader* object) {
    ChangeForced(object, [](AnimationBlock& b) { b.forcedDirection = 0; });
}
void ForceAnimationSpeed(ObjectHeader* object, int32_t speed) {
    ChangeForced(object, [speed](AnimationBlock& b) { b.forcedRate = std::clamp(speed, 0, kMaxRate) + 1; });
}
void RestoreAnimationSpeed(ObjectHeader* object) {
    ChangeForced(object, [](AnimationBlock& b) { b.forcedRate = 0; });
}
void ForceAnimationFrame(ObjectHeader* object, int32_t frame) {
    ChangeForced(object, [frame](AnimationBlock& b) {
        b.forcedFrame = b.frameCount > 0 ? std::clamp(frame, 0, b.frameCount - 1) + 1 : 0;
    });
}
void RestoreAnimationFrame(ObjectHeader* object) {
    ChangeForced(object, [](AnimationBlock& b) { b.forcedFrame = 0; });
}
void RestartStoppedAnimation(ObjectHeader* object) {
    AnimationBlock* b = object ? AnimationBlockOf(object) : nullptr;
    if (b && b->loopsLeft == 0) b->loopsLeft = 1;
}

intptr_t AnimateObjectService(ObjectHeader* object, int32_t movingState) {
    MotionPart* m = object ? MotionPartOf(object) : nullptr;
    if (!m) return 0;
    m->movingState = movingState;
    // Before the animations gave the object its routine (a movement's start-up), the routine every
    // object with motion starts with.
    if (m->animationRoutine)
        m->animationRoutine(object);
    else
        StorePreviousPosition(object);
    return 0;
}

void StartAppearAnimation(ObjectHeader* object) {
    MotionPart* m = object ? MotionPartOf(object) : nullptr;
    if (!m) return;
    m->animationRoutine = StorePreviousPosition;
    if (!AnimationBlockOf(object)) return;
    m->animationRoutine = AnimationRoutine;
    InitAnimationBlock(object, 1);
    const Opening opening = object->properties ? OpeningOf(AnimationData(object)) : Opening::kNone;
    if (opening == Opening::kAppearing) {
        m->animationRoutine = WaitAppearEnd;
        ForceAnimation(object, AnimationNumber::kAppearing);
        RestartStoppedAnimation(object);
        AnimationRoutine(object);
        return;
    }
    if (opening != Opening::kDisappearing) return;
    m->animationRoutine = WaitDisappearEnd;
    ForceAnimation(object, AnimationNumber::kDisappearing);
    RestartStoppedAnimation(object);
    AnimationRoutine(object);
}

// A loaded object gets its whole animation block, image, size and previous position from the
// file right after it is made, so the first step StartAppearAnimation runs would be overwritten:
// only what the file does not hold is set here, the routine and the collision test of a shown
// frame. Definitions that open with an appearing or a disappearing animation run it all.
void StartSavedAnimation(ObjectHeader* object) {
    MotionPart* m = object ? MotionPartOf(object) : nullptr;
    AnimationBlock* b = object ? AnimationBlockOf(object) : nullptr;
    if (!m || !b || !object->properties) return StartAppearAnimation(object);
    const AnimationData data(object);
    if (OpeningOf(data) != Opening::kNone) return StartAppearAnimation(object);
    m->animationRoutine = AnimationRoutine;
    // The first step from a fresh block shows a frame exactly when it finds a direction record.
    ResetAnimationBlock(m, b, 1);
    bool rotation = false;
    if (data.count() > 0 && ChooseDirection(data, b, m, m->speed, &rotation)) m->collisionTestPending = 1;
}

intptr_t WaitAppearEnd(ObjectHeader* object) {
    StepAnimation(object);
    MotionPart* m = MotionPartOf(object);
    AnimationBlock* b = AnimationBlockOf(object);
    // The animation-over event may have destroyed the object: its disappearing routines rule.
    if (!m || !b || b->forcedAnimation == AnimationNumber::kAppearing + 1 ||
        (object->stateFlags & ObjectStateFlags::kBeingDestroyed))
        return 0;
    if (HasAnimation(object, 0) || HasAnimation(object, 1) || HasAnimation(object, 2)) {
        m->animationRoutine = AnimationRoutine;
        b->forcedAnimation = 0;
        return 0;
    }
    DestroyObjectAnimated(object);
    return 0;
}

void DestroyObjectAnimated(ObjectHeader* object) {
    MotionPart* m = object ? MotionPartOf(object) : nullptr;
    FrameRunState* s = object ? FrameOf(object) : nullptr;
    if (!m || !s) return;
    auto goNow = [&] {
        if (ObjectTableEntry* entry = ObjectEntryOf(s, object)) entry->loopRoutine = nullptr;
        MarkObjectForDestroy(s, object->number);
    };
    if (object->stateFlags & ObjectStateFlags::kAppearing) return goNow();
    // A disappearing transition already running counts (starting one would drop it).
    const bool transition =
        (object->stateFlags & ObjectStateFlags::kDisappearing) || StartObjectTransition(object, 1) != nullptr;
    const bool animation = !transition && HasAnimation(object, AnimationNumber::kDisappearing);
    if (!transition && !animation) return goNow();
    if (m->sprite) ZsSpriteSetOption(s->frameWindowObject, m->sprite, 0);
    object->stateFlags |= ObjectStateFlags::kBeingDestroyed;
    m->movementRoutine = WaitDisappearEnd;
    m->speed = 0;
    if (animation) {
        ForceAnimation(object, AnimationNumber::kDisappearing);
        RestartStoppedAnimation(object);
    }
}

intptr_t WaitDisappearEnd(ObjectHeader* object) {
    if (!object || (object->stateFlags & ObjectStateFlags::kDisappearing)) return 0;
    StepAnimation(object);
    AnimationBlock* b = AnimationBlockOf(object);
    if (!b || b->forcedAnimation != AnimationNumber::kDisappearing + 1)
        MarkObjectForDestroy(FrameOf(object), object->number);
    return 0;
}

void AnimationRecordOffsets(ObjectHeader* object, uint32_t* animation, uint32_t* direction) {
    *animation = *direction = 0;
    const AnimationBlock* b = AnimationBlockOf(object);
    const AnimationData data(object);
    if (!b || !b->currentAnimationRecord || !data.base() || data.header() == 0) return;
    *animation = uint32_t(b->currentAnimationRecord - (data.base() + data.header()));
    if (b->currentDirectionRecord)
        *direction = uint32_t(b->currentDirectionRecord - b->currentAnimationRecord);
}

bool AnimationRecordsAt(ObjectHeader* object, uint32_t animation, uint32_t direction,
                        const uint8_t** animationRecord, const uint8_t** directionRecord, int32_t* frameCount) {
    return AnimationRecordsAt(object->properties, object->properties ? PropertiesSizeOf(object->properties) : 0,
                              animation, direction, animationRecord, directionRecord, frameCount);
}

bool AnimationRecordsAt(const uint8_t* properties, uint32_t size, uint32_t animation, uint32_t direction,
                        const uint8_t** animationRecord, const uint8_t** directionRecord, int32_t* frameCount) {
    *animationRecord = *directionRecord = nullptr;
    *frameCount = 0;
    if (animation == 0) return direction == 0;
    const AnimationData data(properties, size);
    for (uint32_t n = 0; n < data.count() && !*animationRecord; ++n) {
        const int16_t entry = data.entry(n);
        if (entry != 0 && uint32_t(std::abs(int32_t(entry))) == animation) *animationRecord = data.animationRecord(entry);
    }
    if (!*animationRecord) return false;
    if (direction == 0) return true;
    for (int32_t d = 0; d < kAnimationDirections; ++d) {
        const uint8_t* record = data.directionRecord(*animationRecord, d);
        if (record && uint32_t(record - *animationRecord) == direction) {
            *directionRecord = record;
            *frameCount = FrameCountOf(record);
            return true;
        }
    }
    return false;
}

int32_t AnimationImageAt(const uint8_t* directionRecord, int32_t frame) {
    return ImageOf(directionRecord, frame);
}
