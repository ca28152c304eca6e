#pragma once
// The active kind's own routines (kind 2): pasting into the background, display order, colour
// replacement, scale and angle, loading an image into its animations, and its pixel, scale and
// angle expressions.
#include "extension-interface/ObjectHeader.h"
#include "player/events/RoutineTables.h"

#include <cstdint>

// Scales and the smoothing bit change together; an unchanged call does nothing, and an object
// being destroyed keeps its size.
void SetObjectScale(ObjectHeader* object, float scaleX, float scaleY, int quality);
// The angle is taken modulo 360 (0..359).
void SetObjectAngle(ObjectHeader* object, int32_t angle, int quality);

extern const BuiltInKindRoutines kActiveOwnRoutines;
