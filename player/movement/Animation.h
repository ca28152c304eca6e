#pragma once
// Animated objects (ObjectFlags::kAnimation) show one image at a time out of their definition's
// animations: the animation follows what the movement reports (or what an action forces), one
// of its 32 direction variants follows the object's direction, and its frames advance at a rate
// that follows the object's speed. Also the appearing and disappearing animations at creation
// and destruction, and the animation-over event.
//
// The stored animation data lives in the definition's properties: the u16 at +6 is the offset of
// the header {u16, u16 count, count x i16 animation offsets from the header}; an animation is
// 32 x i16 direction offsets from the animation; a direction is {u8 minimum rate, u8 maximum
// rate, i16 repeat count (0 forever), i16 loop-back frame, i16 frame count, i16 images}. An
// offset of 0 or less is a missing entry.
#include "extension-interface/ObjectHeader.h"

#include <cstdint>

namespace AnimationNumber {
inline constexpr int32_t kStopped = 0;
inline constexpr int32_t kWalking = 1;
inline constexpr int32_t kRunning = 2;
inline constexpr int32_t kAppearing = 3;
inline constexpr int32_t kDisappearing = 4;
inline constexpr int32_t kShooting = 6;
} // namespace AnimationNumber

// The animation-over event of object kinds.
inline constexpr int16_t kAnimationOverEvent = -2;
// Bit of the display-options byte at properties +42: direction 0's images turn with the object.
inline constexpr uint8_t kAutomaticRotation = 0x40;

// Checks the definition's animation data once the frame needs it and completes it in place:
// records that lead outside the block, directions without frames and animations without any
// direction count as missing; a missing animation borrows another (its entry becomes the
// negated offset of the one borrowed, 0 when the definition has none), a missing direction
// names its nearest neighbours up and down (0x80 | direction in each byte, 0x40 on the nearer).
// Running it again on completed data changes nothing.
void CompleteDirectionTable(uint8_t* properties, uint32_t size, uint32_t animationHeader);

// The image word of a frame in a direction of the definition's own animation (not a borrowed
// one) that has its own record; null when any of them is missing.
uint8_t* OwnAnimationFrameImage(uint8_t* properties, uint32_t size, int32_t animation, int32_t direction,
                                int32_t frame);

// 1 when the definition has animation n of its own (not a borrowed one), else 0.
int HasAnimation(ObjectHeader* object, int32_t n);

// step 0 applies what changed without advancing the frames, step 1 also advances them.
void UpdateAnimation(ObjectHeader* object, int step);
inline void StepAnimation(ObjectHeader* object) {
    UpdateAnimation(object, 1);
}
inline void UpdateAnimationNow(ObjectHeader* object) {
    UpdateAnimation(object, 0);
}

// The animation routine of animated objects, which the movements call once per loop after they
// set the moving state: the previous position and angle, then a step.
intptr_t AnimationRoutine(ObjectHeader* object);
// The animation routine of objects with motion but no animation: only the previous position.
intptr_t StorePreviousPosition(ObjectHeader* object);
void InitAnimationBlock(ObjectHeader* object, int32_t movingState);

// Forced states, each followed by an update without step. Negative animation numbers are
// ignored; a direction is taken modulo 32; a rate is clamped to 0..100; a frame to the current
// animation's frames (none to force while the animation plays no frame).
void ForceAnimation(ObjectHeader* object, int32_t n);
void RestoreAnimation(ObjectHeader* object);
void ForceDirection(ObjectHeader* object, int32_t direction);
void RestoreDirection(ObjectHeader* object);
void ForceAnimationSpeed(ObjectHeader* object, int32_t speed);
void RestoreAnimationSpeed(ObjectHeader* object);
void ForceAnimationFrame(ObjectHeader* object, int32_t frame);
void RestoreAnimationFrame(ObjectHeader* object);
// A finished animation plays once more.
void RestartStoppedAnimation(ObjectHeader* object);

// The frame run state's animation service: the moving state, then the animation routine.
intptr_t AnimateObjectService(ObjectHeader* object, int32_t movingState);

// At creation: the animation routine, and for animated objects their appearing animation (or,
// for one that only has a disappearing animation, that one, after which it goes).
void StartAppearAnimation(ObjectHeader* object);
// The same for an object whose animation state a loaded position sets next: the routine and
// what the first step leaves that the position does not hold, without the step.
void StartSavedAnimation(ObjectHeader* object);
intptr_t WaitAppearEnd(ObjectHeader* object);
// The destroy action of animated and sprite objects: the disappearing transition or animation
// first, the object goes when it ends.
void DestroyObjectAnimated(ObjectHeader* object);
intptr_t WaitDisappearEnd(ObjectHeader* object);

// Saved positions keep an AnimationBlock's current records as offsets: the animation record's
// from the start of the definition's animation data, the direction record's from the animation
// record; 0 = none.
void AnimationRecordOffsets(ObjectHeader* object, uint32_t* animation, uint32_t* direction);
// The records such offsets name in the object's definition, checked: an animation record only at
// an entry of the animation header, a direction record only at one of that animation's own whole
// directions (its frame count answered). False when they name none.
bool AnimationRecordsAt(ObjectHeader* object, uint32_t animation, uint32_t direction,
                        const uint8_t** animationRecord, const uint8_t** directionRecord, int32_t* frameCount);
// The same in a definition's properties block, before any object of it exists.
bool AnimationRecordsAt(const uint8_t* properties, uint32_t size, uint32_t animation, uint32_t direction,
                        const uint8_t** animationRecord, const uint8_t** directionRecord, int32_t* frameCount);
// The image of a frame of a direction record found above (frame below its frame count).
int32_t AnimationImageAt(const uint8_t* directionRecord, int32_t frame);
