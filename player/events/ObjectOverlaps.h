#pragma once
// What the overlap conditions and the collision pass share: whether an object is going, the
// emptying of a reference's selections, and the backdrop test of an object.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"

#include <cstdint>

inline bool ObjectBeingDestroyed(const ObjectHeader* object) {
    return object->creationId == 0 || (object->stateFlags & ObjectStateFlags::kBeingDestroyed);
}

// Empties the selection of an object-info or of every member of a qualifier.
void EmptySelectionOf(FrameRunState* frameRunState, uint16_t reference);

// The backdrop collision test of an object standing at (x, y), frame coordinates: the event code
// of its kind's condition -13 on a hit, else 0.
int32_t TestObjectBackdrop(FrameRunState* frameRunState, ObjectHeader* object, int32_t x, int32_t y);
