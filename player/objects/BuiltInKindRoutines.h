#pragma once
// The event engine's routine table of the built-in object kinds 2 to 9, each kind's own
// routines by kind; the engine reaches it through the player's hooks.
#include "player/events/RoutineTables.h"

extern const BuiltInKindRoutines* const kBuiltInKindRoutines[8]; // kinds 2 to 9
