#pragma once
// The routines every object kind that is not a system kind shares: conditions -1 to -80,
// actions and expressions 0 to 79 (kCommonObjectRoutines, RoutineTables.h), and the position,
// direction and font helpers that the kinds' own routines use too.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "extension-interface/ObjectFontRecord.h"
#include "player/events/EventRecords.h"
#include "player/movement/OverlapScan.h"
#include "player/runtime/PlayerHooks.h"

#include <cstdint>

// How a condition treats its NOT bit: ignored, or applied to each object (a negated filter keeps
// the objects that fail the plain test).
enum class Negation : uint8_t { kIgnored, kPerObject };

// The negation rule of a common condition code (-1 - position), for callers and tests.
Negation CommonConditionNegation(int number);

// Keeps the selected objects of the condition's reference that pass test(object), the NOT bit
// applied as rule says; 1 when any is left. An empty selection answers 0.
template <class Test> int FilterSelection(FrameRunState* f, EventCondition* c, Negation rule, Test&& test);

// 0 right, 8 up, 16 left, 24 down (y grows downwards).
int32_t DirectionFromVector(int32_t dx, int32_t dy);
// One direction among those the mask allows, drawn from the frame's generator; all or none
// allowed: FrameRandom(32).
int32_t RandomDirectionFromMask(FrameRunState* frameRunState, uint32_t mask);

// The stored position record of a position parameter.
struct PositionRecord {
    int16_t parent; // object-info number, -1 for frame coordinates
    uint16_t flags;
    int16_t x, y, distance, directionOffset;
    uint32_t directionMask;
    uint16_t parentReference;
    int16_t layer;
};
namespace PositionFlags {
inline constexpr uint16_t kPolar = 0x01;
inline constexpr uint16_t kFromActionPoint = 0x02;
inline constexpr uint16_t kParentDirection = 0x04;
inline constexpr uint16_t kNoDirection = 0x08;
} // namespace PositionFlags
namespace PositionOptions {
inline constexpr int kWantDirection = 0x01;
inline constexpr int kTestLimits = 0x02;
} // namespace PositionOptions
// Parameters of the position types store 20 bytes; the layer word follows where present.
inline constexpr uint32_t kPositionRecordMinimum = 20;
inline constexpr uint32_t kPositionRecordSize = 22;
// False when the data is shorter than a record without its layer.
bool ReadPositionRecord(const uint8_t* data, uint32_t size, PositionRecord* record);

struct ReadPosition {
    int32_t x = 0, y = 0;
    int32_t direction = -1; // -1: none asked, or the record says none
    int32_t layer = -1;
    bool more = false;
};
// The position a record gives (options: PositionOptions); false when its parent has no object
// or, with the limits test, the position lies outside the frame's limits.
bool ReadPositionParameter(FrameRunState* frameRunState, const PositionRecord& record, int options,
                           ReadPosition* out);
// The same for a position parameter; false when it is missing or too short for a record.
bool ReadPositionParameter(FrameRunState* frameRunState, EventParameter* parameter, int options, ReadPosition* out);
// The frame's last layer (0 without layers).
int32_t LastFrameLayer(const FrameRunState* frameRunState);
// Action point minus hot spot of the image an animated object shows, at its angle and scales;
// false (and 0, 0) for objects that show none.
bool ActionPointOffset(ObjectHeader* object, int32_t* dx, int32_t* dy);

// Where an object stands: x, y; for moving objects the movement is told it was interrupted.
void SetObjectPosition(ObjectHeader* object, int32_t x, int32_t y);

// The frame's window size, for the window-edge tests.
int32_t FrameWindowWidth(const FrameRunState* frameRunState);
int32_t FrameWindowHeight(const FrameRunState* frameRunState);

// An object's font and text colour whatever its kind, through the kinds above the engine
// (player/objects/ObjectFonts.h); newSize, when given, asks for the object's new size.
inline ObjectFontRecord ObjectFont(ObjectHeader* object) {
    return g_playerHooks.objectKinds.font(object);
}
inline void SetObjectFont(ObjectHeader* object, const ObjectFontRecord& font, const ObjectRect* newSize) {
    g_playerHooks.objectKinds.setFont(object, font, newSize);
}
inline uint32_t ObjectTextColour(ObjectHeader* object) {
    return g_playerHooks.objectKinds.textColour(object);
}
inline void SetObjectTextColour(ObjectHeader* object, uint32_t colour) {
    g_playerHooks.objectKinds.setTextColour(object, colour);
}
// Vertical pixels per inch of the screen: the headless and X displays report no physical
// resolution the player trusts.
inline int32_t ScreenPixelsPerInch() {
    return 96;
}

// What the path movement writes for the path conditions (the path movement answers them).
inline constexpr int32_t kPathMovementType = 5;
struct PathStamps {
    int32_t node = 0, end = 0; // loop numbers, 0 = never
    const char* nodeName = nullptr;
};
PathStamps PathStampsOf(ObjectHeader* object);

// What the conditions and expressions read of an object; 0 where it lacks the block.
int32_t ObjectSpeed(ObjectHeader* object);
int32_t ObjectDirection(ObjectHeader* object); // 0..31
int32_t ObjectAcceleration(ObjectHeader* object);
int32_t ObjectDeceleration(ObjectHeader* object);
int32_t ObjectFrameIndex(ObjectHeader* object);
int32_t ObjectAnimation(ObjectHeader* object);
// The objects of a reference, or of every member of a qualifier, that may be picked now.
int32_t ReferenceObjectCount(FrameRunState* frameRunState, uint16_t reference);

// Fixed value: creation id in the high 16 bits, object number in the low 16.
inline int32_t FixedValueOf(const ObjectHeader* object) {
    return int32_t(uint32_t(object->creationId) << 16 | uint16_t(object->number));
}

// ---- template body ----
#include "player/events/Expression.h"
#include "player/events/RoutineTables.h"
#include "player/events/Selection.h"

// The integer an action's n-th parameter gives.
inline int32_t IntParameterAt(FrameRunState* f, EventAction* a, int index) {
    return ReadIntParameter(f, ParameterAt(a, index));
}
// An action's body, run on the object the action names when there is one.
template <void (*Body)(FrameRunState*, EventAction*, ObjectHeader*)> void OnActionObject(FrameRunState* f, EventAction* a) {
    if (ObjectHeader* o = GetActionObject(f, a)) Body(f, a, o);
}

template <class Test> int FilterSelection(FrameRunState* f, EventCondition* c, Negation rule, Test&& test) {
    const bool negated = rule == Negation::kPerObject && (c->options & kElementNot);
    int32_t count = 0;
    ObjectHeader* object = FirstSelectedObject(f, c, &count);
    if (!object) return 0;
    int32_t left = count;
    for (; object; object = NextSelectedObject(f)) {
        if (bool(test(object)) != negated) continue;
        DeselectCurrentObject(f);
        --left;
    }
    return left > 0 ? 1 : 0;
}
