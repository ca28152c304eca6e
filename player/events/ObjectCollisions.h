#pragma once
// The collision and play-area events of one object after it moved: entering and leaving the
// play area (with wrapping), touching a backdrop obstacle, overlapping other objects. Which tests
// run is decided by the event flags the object took from its object-info entry.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "player/movement/OverlapScan.h"

#include <cstdint>

void HandleObjectCollisions(FrameRunState* frameRunState, ObjectHeader* object);
// The service slot: a new move stamp, then the collision handling.
intptr_t HandleObjectCollisionsService(ObjectHeader* object);
