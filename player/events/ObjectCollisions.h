#pragma once
// The collision and play-area events of one object after it moved: entering and leaving the
// play area (with wrapping), touching a backdrop obstacle, overlapping other objects. Which tests
// run is decided by the event flags the object took from its object-info entry.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"

#include <cstdint>

// Scanning marks the object that looks for its overlaps, so that it does not meet itself.
inline constexpr uint16_t kScanningForOverlaps = 0x2000;

// Border codes: bits 1 left, 2 right, 4 top, 8 bottom; a rectangle beyond two opposite sides at
// once has code 0.
// The borders the rectangle crosses (some part lies beyond them).
int BorderDirectionCode(const FrameRunState* frameRunState, int32_t left, int32_t top, int32_t right,
                        int32_t bottom);

// Entries of the overlap list the scan writes into the per-loop scratch memory.
struct OverlapEntry {
    uint32_t type; // 1: found by rectangle; otherwise reported by the sprite library
    int32_t object;
};
// Writes the objects that overlap the object standing at (x, y) with that image into the
// scratch memory at its current position, ended by an entry of type 0; at most capacity
// entries. Answers the count.
int32_t CollectOverlappingObjects(FrameRunState* frameRunState, ObjectHeader* object, int32_t image,
                                  int32_t angle, float scaleX, float scaleY, int32_t x, int32_t y,
                                  OverlapEntry* list, int32_t capacity);

void HandleObjectCollisions(FrameRunState* frameRunState, ObjectHeader* object);
// The service slot: a new move stamp, then the collision handling.
intptr_t HandleObjectCollisionsService(ObjectHeader* object);
