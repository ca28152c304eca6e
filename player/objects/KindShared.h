#pragma once
// What the built-in object kinds (counters, text, rich text, the active kind's own routines)
// share: their data in an object's record, their windows and bank, action parameters, ink, and
// the redisplay of a changed object.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "extension-interface/ObjectLayout.h"
#include "player/events/EventRecords.h"

#include <cstdint>

struct ZsInstance;
struct ZsWindow;

// The kind's data of an object of the given kind, when its record is large enough for it. Inline,
// with the two below: a counter or text looks them up several times for each change.
inline void* KindDataOf(ObjectHeader* object, uint32_t size) {
    const uint32_t at = PlaceObjectBlocks(object->flags, 0).kindData;
    if (object->size < 0 || uint64_t(at) + size > uint64_t(object->size)) return nullptr;
    return reinterpret_cast<uint8_t*>(object) + at;
}
// The frame window the object is drawn in, and the bank of its application; null without a run
// state.
inline ZsWindow* WindowOf(const ObjectHeader* object) {
    return object->frameRunState ? object->frameRunState->frameWindowObject : nullptr;
}
inline ZsInstance* BankOf(const ObjectHeader* object) {
    return object->frameRunState ? object->frameRunState->bank : nullptr;
}
// The action's parameter at that index, null beyond its count.
EventParameter* ActionParameter(EventAction* action, int index);
// A colour parameter: evaluated when it holds an expression, else its stored 32-bit value (a
// colour parameter's own type among them).
uint32_t ColourParameter(FrameRunState* frameRunState, EventParameter* parameter);
// The object's ink (effect code and option bits) and parameter; 0 without a sprite block.
uint32_t InkEffectOf(ObjectHeader* object);
int32_t InkParameterOf(ObjectHeader* object);
// The changed flag of objects with a motion part.
void MarkObjectChanged(ObjectHeader* object);
// The object is sized again and drawn again at the next display update.
void RedrawObject(ObjectHeader* object);
