#pragma once
// The frame run state's ObjectTable: each object number's object and its per-loop routine.
#include "extension-interface/FrameRunState.h"

#include <cstdint>

// Every entry of the table's maxObjects entries emptied.
void ClearObjectTable(FrameRunState* frameRunState);
// The object of a number, or null for a free number or one outside the table. The first argument
// is not used (the shell passes its window).
ObjectHeader* GetObjectByNumber(const void* ignored, FrameRunState* frameRunState, int32_t number);
// The entry of a live object, null when the table does not hold it under its number.
ObjectTableEntry* ObjectEntryOf(FrameRunState* frameRunState, const ObjectHeader* object);
// The first free number, -1 when the table is full.
int32_t FirstFreeObjectNumber(const FrameRunState* frameRunState);
