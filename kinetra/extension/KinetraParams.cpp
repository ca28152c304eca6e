// Parameters from the player, results back to it, raised events, the selection filter of the
// conditions on objects, and the map from player objects to bodies.
#include "kinetra/extension/Kinetra.h"

#include "extension-interface/SelectionFilter.h"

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

// A text is asked for as a string: the player answers "as evaluated" for object parameters only,
// so that no text or number of an event program is ever taken for an object's record.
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

// One entry's objects through the predicate, by the rule the player's filters follow. An entry
// without objects, or with a current selection that is empty, is passed over as it stands.
bool FilterEntry(RunObjectData* data, FrameRunState* frame, ObjectInfoEntry* entry, const void* extra,
                 FilterPredicate predicate) {
    if (entry->objectCount <= 0) return false;
    if (entry->stamp == frame->selectionStamp && entry->selectedCount <= 0) return false;
    return NarrowSelection(frame, *entry, kNoObject,
                           [&](ObjectHeader* instance) { return predicate(data, instance, extra); }) > 0;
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
           data->objectBodyMap[object->number] >= 0 &&
           data->objectCreationIds[object->number] == object->creationId;
}

ObjectHeader* AttachedObject(const RunObjectData* data, const Attachment& node) {
    ObjectHeader* target = ObjectByNumber(FrameOf(data), node.objectNumber);
    return target && target->creationId == node.objectStamp ? target : nullptr;
}

knBody* BodyOfObject(const RunObjectData* data, const ObjectHeader* object) {
    if (!IsObjectAttached(data, object)) return nullptr;
    const int32_t id = data->objectBodyMap[object->number];
    return id < data->maxBodies ? data->bodies[id] : nullptr;
}

void DetachObject(RunObjectData* data, const ObjectHeader* object) {
    if (!object || object->number < 0 || object->number >= data->objectBodyMapSize) return;
    if (knBody* body = BodyOfObject(data, object))
        body->GetUserData().RemoveAttachment(object->number, object->creationId);
    // An entry made for another object under the number stays: its nodes report it lost.
    if (data->objectCreationIds[object->number] == object->creationId)
        data->objectBodyMap[object->number] = -1;
}

float ObjectAngle(const RunObjectData* data, ObjectHeader* object) {
    MotionPart* motion = object ? MotionPartOf(object) : nullptr;
    if (!motion) return 0.0f;
    return data->anglesAreReal ? BitsToFloat(uint32_t(motion->angle)) : float(motion->angle);
}

} // namespace kinetra
