// Parameters from the player, results back to it, raised events, the selection filter of the
// conditions on objects, and the map from player objects to bodies.
#include "kinetra/extension/Kinetra.h"

#include <cmath>

namespace kinetra {

FrameRunState* FrameOf(const RunObjectData* data) {
    return data ? zrkit::FrameOf(data->object) : nullptr;
}

void Raise(RunObjectData* data, int32_t condition) {
    zrkit::RaiseCondition(data->object, condition);
}

intptr_t ActionParam(RunObjectData* data, intptr_t wantedType) {
    return zrkit::ActionParameter(data->object, wantedType);
}

const char* TextParam(RunObjectData* data) {
    const char* text = reinterpret_cast<const char*>(ActionParam(data, WantedType::kString));
    return text ? text : "";
}

int32_t ExprInt(RunObjectData* data, intptr_t passThrough) {
    if (!data->reader) return 0;
    return int32_t(data->reader->routine(data->reader, passThrough, WantedType::kInteger));
}

float ExprFloat(RunObjectData* data, intptr_t passThrough) {
    if (!data->reader) return 0.0f;
    return ValueToFloat(data->reader->routine(data->reader, passThrough, WantedType::kFloat));
}

intptr_t FloatToResult(RunObjectData* data, double value) {
    return zrkit::FloatResult(data->object, value);
}

// ---- The selection filter.

namespace {

// Walks one entry's objects (its whole definition when its selection is stale, else its
// selection) and relinks the selection from those the predicate keeps. The walk is capped at
// the entry's counts and stops at any number the object table does not hold.
bool FilterEntry(RunObjectData* data, FrameRunState* frame, ObjectInfoEntry* entry, const void* extra,
                 FilterPredicate predicate) {
    if (entry->objectCount <= 0) return false;
    const bool stale = entry->stamp != frame->selectionStamp;
    int32_t limit;
    int32_t number;
    if (stale) {
        limit = entry->objectCount;
        number = entry->firstObject;
        entry->stamp = frame->selectionStamp;
    } else {
        limit = entry->selectedCount;
        number = entry->firstSelected;
        if (limit <= 0) return false;
    }
    ObjectHeader* lastKept = nullptr;
    int32_t kept = 0;
    for (int32_t walked = 0; walked < limit && number >= 0; ++walked) {
        ObjectHeader* instance = ObjectByNumber(frame, number);
        if (!instance) break;
        const int32_t next = stale ? instance->nextOfDefinition : instance->nextSelected;
        if (predicate(data, instance, extra)) {
            if (lastKept)
                lastKept->nextSelected = instance->number;
            else
                entry->firstSelected = instance->number;
            lastKept = instance;
            ++kept;
        }
        number = next;
    }
    entry->selectedCount = kept;
    if (lastKept)
        lastKept->nextSelected = kEndOfSelection;
    else
        entry->firstSelected = kNoObject;
    return kept > 0;
}

} // namespace

bool FilterSelectedObjects(RunObjectData* data, const EventParameter* parameter, const void* extra,
                           FilterPredicate predicate) {
    FrameRunState* frame = FrameOf(data);
    if (!frame || !parameter || parameter->size < int16_t(sizeof(ObjectParameter))) return false;
    const uint16_t reference = reinterpret_cast<const ObjectParameter*>(parameter)->reference;
    if (!(reference & kQualifierReference)) {
        ObjectInfoEntry* entry = ObjectInfoAt(frame, reference);
        return entry && FilterEntry(data, frame, entry, extra, predicate);
    }
    size_t count = 0;
    const QualifierPair* members = QualifierMembersOf(frame, reference, &count);
    bool any = false;
    for (size_t i = 0; i < count; ++i)
        if (ObjectInfoEntry* entry = ObjectInfoAt(frame, members[i].index))
            any = FilterEntry(data, frame, entry, extra, predicate) || any;
    return any;
}

// ---- Objects and their bodies.

bool IsObjectAttached(const RunObjectData* data, const ObjectHeader* object) {
    return object && object->number >= 0 && object->number < data->objectBodyMapSize &&
           data->objectBodyMap[object->number] >= 0;
}

ObjectHeader* AttachedObject(const RunObjectData* data, int32_t objectNumber) {
    if (objectNumber < 0 || objectNumber >= data->objectBodyMapSize) return nullptr;
    ObjectHeader* target = ObjectByNumber(FrameOf(data), objectNumber);
    return target && target->creationId == data->objectCreationIds[objectNumber] ? target : nullptr;
}

knBody* BodyOfObject(const RunObjectData* data, const ObjectHeader* object) {
    if (!IsObjectAttached(data, object)) return nullptr;
    const int32_t id = data->objectBodyMap[object->number];
    return id < data->maxBodies ? data->bodies[id] : nullptr;
}

void DetachObject(RunObjectData* data, const ObjectHeader* object) {
    if (!object || object->number < 0 || object->number >= data->objectBodyMapSize) return;
    if (knBody* body = BodyOfObject(data, object)) body->GetUserData().RemoveAttachment(object->number);
    data->objectBodyMap[object->number] = -1;
}

float ObjectAngle(const RunObjectData* data, ObjectHeader* object) {
    MotionPart* motion = object ? MotionPartOf(object) : nullptr;
    if (!motion) return 0.0f;
    return data->anglesAreReal ? BitsToFloat(uint32_t(motion->angle)) : float(motion->angle);
}

} // namespace kinetra
