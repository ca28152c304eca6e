#pragma once
// The storyboard kind (-3): moving between frames, ending, restarting and pausing, scrolling the
// view, the frame's size, colours and frame rate, vertical sync, and the requests to save and
// load positions. Its routine arrays are kStoryboardKindRoutines (RoutineTables.h).
#include "extension-interface/FrameRunState.h"

#include <cstdint>

// Which axes ScrollFrameTo moves.
namespace ScrollAxes {
inline constexpr int kX = 1;
inline constexpr int kY = 2;
inline constexpr int kBoth = kX | kY;
} // namespace ScrollAxes

// Asks the view to be centred on (x, y) at the next display update: the pending scroll position
// is set on the axes asked for, kept inside the virtual area. A layer (-1: none) whose scroll
// coefficient is above 1 moves the view by the distance divided by its coefficient, so that
// the point is reached on that layer.
void ScrollFrameTo(FrameRunState* frameRunState, int32_t x, int32_t y, int32_t layer, int axes);

// The view's edges as the storyboard expressions answer them (the pending position when a scroll
// is asked for): left and top never below 0, right and bottom never beyond the virtual area.
int32_t ViewLeft(const FrameRunState* frameRunState);
int32_t ViewTop(const FrameRunState* frameRunState);
int32_t ViewRight(const FrameRunState* frameRunState);
int32_t ViewBottom(const FrameRunState* frameRunState);
