#pragma once
// The resource banks' counting, remapping and loading as the frame and its objects call them,
// passed through here only to keep which bank items were loaded, for the tests.
#include "player/runtime/ObjectDefinition.h"

#include <cstdint>

struct AppRecord;

bool StandInAllocResourceUses(ResourceUseArrays* arrays);
// The banks' counting routines (an item used once more, one already loaded used again), and
// the remapping one (numbers are kept: banks number their items as the file does).
intptr_t StandInCountResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t);
intptr_t StandInCountKeptResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t);
intptr_t StandInRemapResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t);
// UpdateFrameResources and AddResources, the items loaded noted for StandInResourceLoaded.
void StandInUpdateFrameResources(AppRecord* app, ResourceUseArrays* arrays);
void StandInAddResources(AppRecord* app, ResourceUseArrays* arrays);
bool StandInResourceLoaded(int type, uint32_t item);
