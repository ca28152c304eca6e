#pragma once
// The bodies behind the catalogue: one dispatcher per family, by code. The routine tables hand
// the player one routine per code, which calls its family's dispatcher with that code.
#include "kinetra/extension/Kinetra.h"

namespace kinetra {

// An unknown code is a condition that is false, an action that does nothing, an expression
// worth 0.
intptr_t RunCondition(int32_t code, RunObjectData* data, intptr_t first, intptr_t second);
void RunAction(int32_t code, RunObjectData* data, intptr_t first, intptr_t second);
intptr_t RunExpression(int32_t code, RunObjectData* data, intptr_t passThrough);

// Families of actions, each answering false for a code it does not serve.
bool RunWorldAction(int32_t code, RunObjectData* data);
bool RunBodyAction(int32_t code, RunObjectData* data);
bool RunShapeAction(int32_t code, RunObjectData* data);
bool RunJointAction(int32_t code, RunObjectData* data);
bool RunQueryAction(int32_t code, RunObjectData* data);

} // namespace kinetra
