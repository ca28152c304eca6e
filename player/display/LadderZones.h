#pragma once
// Ladders are not obstacles: backdrops of obstacle type 3 become rectangles in their layer's
// list of ladder zones, which the platform movement and the storyboard's ladder tests query.
// A zone is stored in visible-area coordinates as they were when it was added (the full redraw
// rebuilds the lists), with its right and bottom edges outside it. Every routine ignores a
// layer index outside the frame's layers, except -1 where it says so.
#include "extension-interface/ExtensionBasics.h"

#include <cstddef>
#include <cstdint>

struct FrameDefinition;
struct FrameRunState;

inline constexpr int32_t kAllLadderLayers = -1;
// Lists grow by this many zones at a time.
inline constexpr size_t kLadderZoneGrowth = 16;

// Appends the normalised rectangle; when the list cannot grow the zone is dropped and the list
// stays as it was.
void AddLadderZone(FrameDefinition* frame, int32_t layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Removes every zone that shares at least one pixel with the normalised rectangle; a zone that
// only touches it stays. The others keep their order.
void RemoveLadderZones(FrameDefinition* frame, int32_t layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The first zone holding the point, in layer order then list order (layer -1: every layer); null
// when none does.
const ObjectRect* FindLadderZoneAt(const FrameDefinition* frame, int32_t layer, int32_t x, int32_t y);
// The same for a point in frame coordinates: the frame's scroll position is taken off first.
const ObjectRect* FindLadderZoneAtFramePoint(const FrameRunState* frameRunState, int32_t layer, int32_t x,
                                             int32_t y);
// Empties the list and gives its memory back.
void FreeLadderZones(FrameDefinition* frame, int32_t layer);
