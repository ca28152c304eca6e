#pragma once
// The resource banks' counting, remapping and loading as the frame and its objects call them,
// passed through here only to keep which bank items were loaded, for the tests.
#include "player/runtime/ObjectDefinition.h"

#include <cstdint>

struct AppRecord;

bool TracedAllocResourceUses(ResourceUseArrays* arrays);
// The banks' counting routines (an item used once more, one already loaded used again), and
// the remapping one (numbers are kept: banks number their items as the file does).
intptr_t TracedCountResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t);
intptr_t TracedCountKeptResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t);
intptr_t TracedRemapResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t);
// UpdateFrameResources and AddResources, the items loaded noted for TracedResourceLoaded.
void TracedUpdateFrameResources(AppRecord* app, ResourceUseArrays* arrays);
void TracedAddResources(AppRecord* app, ResourceUseArrays* arrays);
bool TracedResourceLoaded(int type, uint32_t item);
