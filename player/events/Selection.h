#pragma once
// Object selection. An object condition leaves, for each object-info entry it names, the chain
// of objects that passed it; the group's actions then act on exactly those objects. A chain is
// valid for one SelectionStamp value; an entry whose stamp is out of date stands for all objects
// of its definition and is built on first use. The physics plug-in reads and writes the same
// fields under the same rules.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "player/events/EventRecords.h"

#include <cstdint>

// The object's entry, when it points into the frame's object-info list.
ObjectInfoEntry* EntryOf(const FrameRunState* frameRunState, const ObjectHeader* object);

// Per-loop scratch memory: bytes (8-byte aligned) from the current buffer, null when it has no room.
uint8_t* TakeEventScratch(FrameRunState* frameRunState, size_t bytes);

// Condition-time selection. count (optional) receives the number of selected objects.
ObjectHeader* FirstSelectedOf(FrameRunState* frameRunState, uint16_t reference, int32_t* count = nullptr);
inline ObjectHeader* FirstSelectedObject(FrameRunState* frameRunState, const EventElement* element,
                                         int32_t* count = nullptr) {
    return FirstSelectedOf(frameRunState, element->reference, count);
}
ObjectHeader* NextSelectedObject(FrameRunState* frameRunState);
void DeselectObject(FrameRunState* frameRunState, ObjectHeader* object);
inline void DeselectCurrentObject(FrameRunState* frameRunState) {
    if (frameRunState->walkObject) DeselectObject(frameRunState, frameRunState->walkObject);
}
void SelectObject(FrameRunState* frameRunState, ObjectHeader* object);
void SelectOnlyObject(FrameRunState* frameRunState, uint16_t reference, ObjectHeader* object);
void EmptySelection(FrameRunState* frameRunState, uint32_t index);
void EmptyQualifierSelection(FrameRunState* frameRunState, uint16_t reference);
void EmptyKindSelection(FrameRunState* frameRunState, int kind);
void EmptyAllSelections(FrameRunState* frameRunState);

// Per-kind walks (kind -1: every kind).
bool TestAndSetKindBit(FrameRunState* frameRunState, int kind);
ObjectHeader* ResetKindSelection(FrameRunState* frameRunState, int kind, bool firstWanted);
ObjectHeader* FirstObjectOfKind(FrameRunState* frameRunState, int kind);
ObjectHeader* NextObjectOfKind(FrameRunState* frameRunState);

// OR groups: marks the objects each part selected, then turns the marks into the selections.
void MarkOrSelection(FrameRunState* frameRunState);
void ApplyOrSelection(FrameRunState* frameRunState);

// Objects for actions and expressions, one per call, across the repeat passes of a group's
// actions: every action addressing the same entry in one pass gets the same object.
ObjectHeader* ActionObjectOf(FrameRunState* frameRunState, uint16_t reference, bool* more);
ObjectHeader* GetActionObject(FrameRunState* frameRunState, EventAction* action);
ObjectHeader* GetActionParamObject(FrameRunState* frameRunState, EventParameter* parameter,
                                   EventAction* action);
// more (optional) receives, during actions, whether the reference has further objects for later
// repeat passes; false otherwise.
ObjectHeader* GetConditionObject(FrameRunState* frameRunState, uint16_t reference, bool* more = nullptr);
// The reference of an object-kind expression token (its data + 2).
inline uint16_t TokenReference(const uint8_t* token) {
    return LoadU16(TokenData(token) + 2);
}

// Utilities.
int OnceWhileTrueTest(FrameRunState* frameRunState);
int IsNewThisLoop(FrameRunState* frameRunState, int32_t value, ObjectHeader* object);
inline int IsConditionNewThisLoop(FrameRunState* frameRunState, const EventCondition* condition,
                                  ObjectHeader* object) {
    return IsNewThisLoop(frameRunState, condition->identifier, object);
}

// A zone: left <= x < right, top <= y < bottom.
struct EventZone {
    int16_t left, top, right, bottom;
};
inline EventZone ZoneFromParameter(const EventParameter* parameter) {
    return {int16_t(ParameterU16(parameter, 0)), int16_t(ParameterU16(parameter, 2)),
            int16_t(ParameterU16(parameter, 4)), int16_t(ParameterU16(parameter, 6))};
}
bool HotSpotInZone(const EventZone& zone, const ObjectHeader* object);
bool SizedHotSpotInZone(const EventZone& zone, const ObjectHeader* object);
bool SegmentCrossesObject(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ObjectHeader* object);
int32_t SelectObjectsCrossingLine(FrameRunState* frameRunState, int32_t x1, int32_t y1, int32_t x2,
                                  int32_t y2);
int32_t SelectObjectsInZone(FrameRunState* frameRunState, const EventZone& zone, int kind);
ObjectHeader* PickNthObject(FrameRunState* frameRunState, uint16_t reference, int32_t n, int32_t* count);
ObjectHeader* PickNthOfKind(FrameRunState* frameRunState, int kind, int32_t n, int32_t* count);
ObjectHeader* PickNthInZone(FrameRunState* frameRunState, uint16_t reference, const EventZone& zone,
                            int32_t target, int32_t* count);
ObjectHeader* PickNthOfKindInZone(FrameRunState* frameRunState, const EventZone& zone, int32_t n, int kind,
                                  int32_t* count);
