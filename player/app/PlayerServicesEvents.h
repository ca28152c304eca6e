#pragma once
// Service slots of a playing frame that reach into the event engine: the parameter readers,
// temporary strings, the application's path, the routine tables, and the engine's own trigger,
// push and program slots.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"

#include <cstdint>

// Fills every slot the player serves so far: the runtime's (the object services and the
// position) and the event engine's. Pause and resume, the window hooks and the movement slots
// stay null until their parts exist.
void InstallFrameRunServices(FrameRunState* frameRunState);

// Parameter readers (wanted type: WantedType). The expression readers evaluate the running
// expression function's first argument (past the function's token) and each next one (past the
// separator); the action reader evaluates the parameter at the object's cursor and moves the
// cursor on, never past the parameters of the running condition or action (0 then).
intptr_t FirstExpressionParameterService(ObjectHeader* object, intptr_t wanted, intptr_t);
intptr_t NextExpressionParameterService(ObjectHeader* object, intptr_t wanted, intptr_t);
intptr_t ActionParameterService(ObjectHeader* object, intptr_t wanted, intptr_t);
// A temporary string of size bytes (room for size + 2), valid until the loop ends; A takes the
// size in a, B in b.
intptr_t TempStringServiceA(ObjectHeader* object, intptr_t size, intptr_t);
intptr_t TempStringServiceB(ObjectHeader* object, intptr_t, intptr_t size);
// b: a buffer of kPathBufferSize bytes.
intptr_t AppPathPartService(ObjectHeader* object, intptr_t part, intptr_t buffer);
// A new RoutineMasterTables, freed by the caller with general service 103.
intptr_t RoutineTablesService(ObjectHeader*, intptr_t, intptr_t);
