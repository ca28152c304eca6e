/*
 * Clears and searches the frame's object table, treating a missing state or table as one without
 * objects.
 */
#include "player/runtime/ObjectTable.h"

#include "extension-interface/ObjectHeader.h"

void ClearObjectTable(FrameRunState* s) {
    if (!s || !s->objectTable) return;
    for (int32_t n = 0; n < s->maxObjects; ++n) s->objectTable[n] = {nullptr, nullptr};
}

ObjectHeader* GetObjectByNumber(const void*, FrameRunState* s, int32_t number) {
    return ObjectByNumber(s, number);
}

// The final pointer comparison is needed because the number alone proves nothing: once a record's
// entry is cleared, another object may hold that number.
ObjectTableEntry* ObjectEntryOf(FrameRunState* s, const ObjectHeader* object) {
    if (!s || !object || !s->objectTable || object->number < 0 || object->number >= s->maxObjects)
        return nullptr;
    ObjectTableEntry* entry = &s->objectTable[object->number];
    return entry->object == object ? entry : nullptr;
}

int32_t FirstFreeObjectNumber(const FrameRunState* s) {
    if (!s || !s->objectTable) return -1;
    for (int32_t n = 0; n < s->maxObjects; ++n)
        if (!s->objectTable[n].object) return n;
    return -1;
}
