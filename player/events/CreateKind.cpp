// Conditions, action and expression of the object-creation kind, in code order; a routine's
// place in its array is the code stored programs use. Its conditions filter, count and pick the
// objects of one kind (active objects) or of every kind, and answer a bare truth value.
#include "extension-interface/AlterableData.h"
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "extension-interface/ObjectLayout.h"
#include "player/display/CreateObject.h"
#include "player/display/ObjectDisplay.h"
#include "player/events/CommonObjectRoutines.h"
#include "player/events/Expression.h"
#include "player/events/RoutineTables.h"
#include "player/events/Selection.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/FrameRandom.h"

#include <iterator>
#include <vector>

namespace {

using F = FrameRunState;
using C = EventCondition;
constexpr int kActive = ObjectKind::kActive;
constexpr int kAnyKind = -1;

EventZone ZoneOf(C* c) {
    const EventParameter* parameter = ParameterAt(c, 0);
    return parameter ? ZoneFromParameter(parameter) : EventZone{0, 0, 0, 0};
}

// The comparison parameter at an index against a count.
int CompareCount(F* f, C* c, int index, int32_t count) {
    EventParameter* parameter = ParameterAt(c, index);
    if (!parameter) return 0;
    return CompareInts(count, ReadIntParameter(f, parameter), ParameterU16(parameter, 0));
}

// Counting and picking in a zone take only objects with a size; filtering takes every one.
int32_t CountInZone(F* f, C* c, int kind) {
    int32_t count = 0;
    PickNthOfKindInZone(f, ZoneOf(c), INT32_MAX, kind, &count);
    return count;
}
int32_t CountOfKind(F* f, int kind) {
    int32_t count = 0;
    PickNthOfKind(f, kind, INT32_MAX, &count);
    return count;
}

int NoActiveInZone(F* f, C* c, intptr_t) {
    return CountInZone(f, c, kActive) == 0;
}
int CompareActiveInZone(F* f, C* c, intptr_t) {
    return CompareCount(f, c, 1, CountInZone(f, c, kActive));
}
int CompareActiveCount(F* f, C* c, intptr_t) {
    return CompareCount(f, c, 0, CountOfKind(f, kActive));
}
int NoObjectInZone(F* f, C* c, intptr_t) {
    return CountInZone(f, c, kAnyKind) == 0;
}
int CompareObjectsInZone(F* f, C* c, intptr_t) {
    return CompareCount(f, c, 1, CountInZone(f, c, kAnyKind));
}
int CompareFrameObjects(F* f, C* c, intptr_t) {
    return CompareCount(f, c, 0, f->objectCount);
}

// One candidate at random becomes the only selected object; picking among active objects
// empties the selections of active objects only, the others every selection.
int PickRandom(F* f, int kind, const EventZone* zone) {
    int32_t count = 0;
    auto pick = [&](int32_t n, int32_t* counted) {
        return zone ? PickNthOfKindInZone(f, *zone, n, kind, counted) : PickNthOfKind(f, kind, n, counted);
    };
    pick(INT32_MAX, &count);
    if (count <= 0) return 0;
    ObjectHeader* picked = pick(FrameRandom(f->randomSeed, count), nullptr);
    if (!picked) return 0;
    if (kind == kActive && !zone)
        EmptyKindSelection(f, kActive);
    else
        EmptyAllSelections(f);
    SelectObject(f, picked);
    return 1;
}
int PickActiveInZone(F* f, C* c, intptr_t) {
    const EventZone zone = ZoneOf(c);
    return PickRandom(f, kActive, &zone);
}
int PickActive(F* f, C*, intptr_t) {
    return PickRandom(f, kActive, nullptr);
}
int PickAnyInZone(F* f, C* c, intptr_t) {
    const EventZone zone = ZoneOf(c);
    return PickRandom(f, kAnyKind, &zone);
}
int PickAny(F* f, C*, intptr_t) {
    return PickRandom(f, kAnyKind, nullptr);
}

int ActiveInZone(F* f, C* c, intptr_t) {
    return SelectObjectsInZone(f, ZoneOf(c), kActive) > 0;
}
int AnyInZone(F* f, C* c, intptr_t) {
    return SelectObjectsInZone(f, ZoneOf(c), 0) > 0;
}

// The fixed value names a slot and the creation id of its object. The object becomes the only
// selected one of its object-info, unless that selection was already emptied in this evaluation.
// Open choice: an object outside a non-empty selection of its object-info is picked all the same.
// -7 and -19 are the same condition: the fixed value names the object whatever its kind.
int PickByFixedValue(F* f, C* c, intptr_t) {
    const auto v = uint32_t(ReadIntParameter(f, ParameterAt(c, 0)));
    ObjectHeader* object = ObjectByNumber(f, int32_t(v & 0xFFFF));
    if (!object || object->creationId != uint16_t(v >> 16)) return 0;
    ObjectInfoEntry* entry = EntryOf(f, object);
    if (!entry) return 0;
    if (entry->stamp == f->selectionStamp && entry->firstSelected < 0) return 0;
    EmptySelection(f, uint32_t(entry - f->objectInfos));
    SelectObject(f, object);
    return 1;
}

// Keeps the selected objects of the kind that pass; true when one is left. The failing ones are
// gathered first and deselected after the walk.
template <class Keep> int KeepOfKind(F* f, int kind, Keep&& keep) {
    std::vector<ObjectHeader*> failed;
    int32_t left = 0;
    for (ObjectHeader* o = FirstObjectOfKind(f, kind); o; o = NextObjectOfKind(f)) {
        if (keep(o))
            ++left;
        else
            failed.push_back(o);
    }
    for (ObjectHeader* o : failed) DeselectObject(f, o);
    return left > 0;
}

// An alterable value's index: an expression for its expression type, else the stored one;
// both count from 0.
int32_t ValueIndexOf(F* f, EventParameter* parameter) {
    return ReadNumberOrExpression(f, parameter, ExpressionWhenType(ParameterType::kAlterableValueIndex), -1);
}

// Objects without alterable values stay selected; others compare their value (an integer, or a
// double truncated, other types as 0).
int CompareValue(F* f, C* c, int kind) {
    const int32_t index = ValueIndexOf(f, ParameterAt(c, 0));
    EventParameter* comparison = ParameterAt(c, 1);
    if (!comparison) return 0;
    const int32_t against = ReadIntParameter(f, comparison);
    const int code = ParameterU16(comparison, 0);
    return KeepOfKind(f, kind, [&](ObjectHeader* o) {
        const AlterableData* data = AlterableDataOf(o);
        if (!data || !data->values) return true;
        if (index < 0 || index >= int32_t(kAlterableValueCount)) return CompareInts(0, against, code) != 0;
        return CompareInts(ValueToInt(data->values[index]), against, code) != 0;
    });
}
int CompareActiveValue(F* f, C* c, intptr_t) {
    return CompareValue(f, c, kActive);
}
int CompareAnyValue(F* f, C* c, intptr_t) {
    return CompareValue(f, c, kAnyKind);
}

// Flag n is bit n & 31 of the alterable flags; without alterable data an object is off.
int FlagTest(F* f, C* c, int kind, bool on) {
    const uint32_t bit = 1u << (uint32_t(ReadIntParameter(f, ParameterAt(c, 0))) & 31);
    return KeepOfKind(f, kind, [&](ObjectHeader* o) {
        const AlterableData* data = AlterableDataOf(o);
        const bool set = data && (data->alterableFlags & bit);
        return set == on;
    });
}
int ActiveFlagOn(F* f, C* c, intptr_t) {
    return FlagTest(f, c, kActive, true);
}
int ActiveFlagOff(F* f, C* c, intptr_t) {
    return FlagTest(f, c, kActive, false);
}
int AnyFlagOn(F* f, C* c, intptr_t) {
    return FlagTest(f, c, kAnyKind, true);
}
int AnyFlagOff(F* f, C* c, intptr_t) {
    return FlagTest(f, c, kAnyKind, false);
}

int CrossedByLine(F* f, C* c, intptr_t) {
    int32_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = ReadIntParameter(f, ParameterAt(c, i));
    return SelectObjectsCrossingLine(f, v[0], v[1], v[2], v[3]) > 0;
}

// Creates the object of the action's definition at the position parameter. A position relative
// to objects of another parameter repeats the action for each of them: the action keeps its
// repeat flag, and the passes go on while the parent's walk has objects to come.
void CreateObjectAction(F* f, EventAction* a) {
    EventParameter* parameter = ParameterAt(a, 0);
    PositionRecord record;
    if (!parameter || !ReadPositionRecord(ParameterData(parameter), ParameterDataSize(parameter), &record))
        return;
    ReadPosition position;
    const bool found = ReadPositionParameter(f, record, PositionOptions::kWantDirection, &position);
    if (record.parent != -1) {
        a->flags |= ActionFlags::kMoreObjects;
        if (position.more) ++f->moreObjects;
    } else {
        a->flags &= ~ActionFlags::kMoreObjects;
    }
    if (!found) return;
    uint16_t item = kNoFrameItemIndex;
    if (parameter->type == ParameterType::kCreateFromItem && ParameterDataSize(parameter) >= 24)
        item = ParameterU16(parameter, 22);
    const int32_t number = CreateFrameObject(f, item, int16_t(a->storedNumber), position.x, position.y,
                                             position.direction, 0, position.layer, -1);
    ObjectHeader* object = ObjectByNumber(f, number);
    if (!object) return;
    SelectObject(f, object);
    if (position.layer < 0 || !(object->flags & ObjectFlags::kSprite) || !f->frame) return;
    const auto& layers = f->frame->layers;
    if (size_t(position.layer) >= layers.size()) return;
    const uint32_t flags = layers[size_t(position.layer)].current.flags;
    if (!(flags & LayerFlags::kVisible) || (flags & LayerFlags::kHiding)) HideObject(object);
}

void FrameObjectCount(F* f) {
    *CurrentValue(f) = IntegerValue(f->objectCount);
}

constexpr CodeRow<ConditionRow> kConditionRows[] = {
    {CreateConditions::kNoActiveInZone, {NoActiveInZone, NoActiveInZone}},
    {CreateConditions::kCompareActiveInZone, {CompareActiveInZone, CompareActiveInZone}},
    {CreateConditions::kCompareActiveCount, {CompareActiveCount, CompareActiveCount}},
    {CreateConditions::kPickActiveInZone, {PickActiveInZone, PickActiveInZone}},
    {CreateConditions::kPickActive, {PickActive, PickActive}},
    {CreateConditions::kActiveInZone, {ActiveInZone, ActiveInZone}},
    {CreateConditions::kPickActiveByFixedValue, {PickByFixedValue, PickByFixedValue}},
    {CreateConditions::kCompareActiveValue, {CompareActiveValue, CompareActiveValue}},
    {CreateConditions::kNever9, {ReturnZero, ReturnZero}},
    {CreateConditions::kNever10, {ReturnZero, ReturnZero}},
    {CreateConditions::kActiveFlagOn, {ActiveFlagOn, ActiveFlagOn}},
    {CreateConditions::kActiveFlagOff, {ActiveFlagOff, ActiveFlagOff}},
    {CreateConditions::kNoObjectInZone, {NoObjectInZone, NoObjectInZone}},
    {CreateConditions::kCompareObjectsInZone, {CompareObjectsInZone, CompareObjectsInZone}},
    {CreateConditions::kCompareFrameObjects, {CompareFrameObjects, CompareFrameObjects}},
    {CreateConditions::kPickAnyInZone, {PickAnyInZone, PickAnyInZone}},
    {CreateConditions::kPickAny, {PickAny, PickAny}},
    {CreateConditions::kAnyInZone, {AnyInZone, AnyInZone}},
    {CreateConditions::kPickAnyByFixedValue, {PickByFixedValue, PickByFixedValue}},
    {CreateConditions::kCompareAnyValue, {CompareAnyValue, CompareAnyValue}},
    {CreateConditions::kAnyFlagOn, {AnyFlagOn, AnyFlagOn}},
    {CreateConditions::kAnyFlagOff, {AnyFlagOff, AnyFlagOff}},
    {CreateConditions::kCrossedByLine, {CrossedByLine, CrossedByLine}},
};
constexpr auto kConditions = CellsFromRows<kSystemKindCounts[4].conditions>(kConditionRows, Descending(-1));
constexpr CodeRow<EventActionRoutine> kActionRows[] = {
    {CreateActions::kCreateObject, CreateObjectAction},
};
constexpr auto kActions = CellsFromRows<kSystemKindCounts[4].actions>(kActionRows, Ascending(0));
constexpr CodeRow<EventExpressionRoutine> kExpressionRows[] = {
    {CreateExpressions::kFrameObjectCount, FrameObjectCount},
};
constexpr auto kExpressions = CellsFromRows<kSystemKindCounts[4].expressions>(kExpressionRows, Ascending(0));


} // namespace

const KindRoutines kCreateKindRoutines = {kConditions.data(), kActions.data(), kExpressions.data(),
                                          kSystemKindCounts[4]};
