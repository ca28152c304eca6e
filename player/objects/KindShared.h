#pragma once
// What the built-in object kinds (counters, text, rich text, the active kind's own routines)
// share: their data in an object's record, their windows and bank, action parameters, ink, and
// the redisplay of a changed object.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "player/events/EventRecords.h"

#include <cstdint>

struct ZsInstance;
struct ZsWindow;

// The kind's data of an object of the given kind, when its record is large enough for it.
void* KindDataOf(ObjectHeader* object, uint32_t size);
// The frame window the object is drawn in, and the bank of its application; null without a run
// state.
ZsWindow* WindowOf(const ObjectHeader* object);
ZsInstance* BankOf(const ObjectHeader* object);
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
