#pragma once
// The event engine's routine table of the built-in object kinds 2 to 9, each kind's own
// routines by kind; the engine reaches it through the player's hooks.
#include "player/events/RoutineTables.h"

#include <array>

extern const std::array<const BuiltInKindRoutines*, 8> kBuiltInKindRoutines; // kinds 2 to 9
