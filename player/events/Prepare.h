#pragma once
// Turning a loaded event program into what evaluation works from: object-info references
// resolved, the qualifier lists, a triggered table per system kind and per object-info entry
// with the event lists they point to, the per-loop list, obstacle lists and wrap borders for stop
// and bounce actions, group flags, and the frame's objects linked to their entries and tables.
// The frame run state's object-info list and object table must be built before.
#include "extension-interface/FrameRunState.h"
#include "player/events/EventProgram.h"

#include <cstdint>

// Answers 0, or kPrepareFailed when memory is short (the prepared buffers are then freed and the
// run state keeps its sprites).
uint16_t PrepareEvents(FrameRunState* frameRunState, EventProgram& program);
// Frees the prepared tables (only when the program is prepared) and clears what the run state
// published of them.
void ReleasePreparedEvents(FrameRunState* frameRunState, EventProgram& program);

// The reference of a stored object-info number (or qualifier id | 0x8000) of a kind: an entry's
// index, kQualifierReference | its list's offset, or kNoReference when nothing matches.
uint16_t RelocateObjectInfo(const EventProgram& program, const FrameRunState* frameRunState, uint16_t number,
                            int16_t kind);
// 1 when the first entry of a kind lets the library test its collisions on sprites alone (or
// the frame has no entry of that kind).
int KindUsesSpriteCollisions(const FrameRunState* frameRunState, int kind);
