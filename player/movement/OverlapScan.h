#pragma once
// Where an object's box stands against the frame's borders and against the other objects: the
// geometric tests that the movements and the collision events both make.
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
// The border code of a rectangle against the frame: bit 0 left of it, 1 right, 2 above, 3 below;
// 0 when any part lies inside.
int OutsideBorderCode(const FrameRunState* frameRunState, int32_t left, int32_t top, int32_t width,
                      int32_t height);

// Entries of the overlap list the scan writes into the per-loop scratch memory.
struct OverlapEntry {
    uint32_t type; // 1: found by rectangle; otherwise reported by the sprite library
    int32_t object;
};
// False when CollectOverlappingObjects finds nothing for the object wherever it stands: drawn as
// a sprite that takes part in no collisions, with no overlaps of objects not drawn so.
bool MayOverlapObjects(FrameRunState* frameRunState, ObjectHeader* object);
// Writes the objects that overlap the object standing at (x, y) with that image into the
// scratch memory at its current position, ended by an entry of type 0; at most capacity
// entries. Answers the count.
int32_t CollectOverlappingObjects(FrameRunState* frameRunState, ObjectHeader* object, int32_t image,
                                  int32_t angle, float scaleX, float scaleY, int32_t x, int32_t y,
                                  OverlapEntry* list, int32_t capacity);
