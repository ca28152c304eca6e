#pragma once
// The routines the catalogue rows name. Each row of the catalogue holds the routine that runs
// its code; the routine tables wrap it in what every routine of its kind does first (find the
// object's data, install the argument reader, judge input afresh).
#include "kinetra/extension/Kinetra.h"

namespace kinetra {

// What a row names: a condition answers its test, an action acts, an expression answers its
// result. A routine shared by a family takes the row's constant as a template argument.
using ConditionBody = bool (*)(RunObjectData* data, intptr_t first, intptr_t second);
using ActionBody = void (*)(RunObjectData* data);
using ExpressionBody = intptr_t (*)(RunObjectData* data, intptr_t passThrough);

// An unknown code is a condition that is false, an action that does nothing, an expression
// worth 0.
intptr_t RunCondition(int32_t code, RunObjectData* data, intptr_t first, intptr_t second);
void RunAction(int32_t code, RunObjectData* data);
intptr_t RunExpression(int32_t code, RunObjectData* data, intptr_t passThrough);

template <int32_t Code> bool ConditionByCode(RunObjectData* data, intptr_t first, intptr_t second) {
    return RunCondition(Code, data, first, second) != 0;
}
template <int32_t Code> void ActionByCode(RunObjectData* data) {
    RunAction(Code, data);
}
template <int32_t Code> intptr_t ExpressionByCode(RunObjectData* data, intptr_t passThrough) {
    return RunExpression(Code, data, passThrough);
}

// Families of actions, each answering false for a code it does not serve.
bool RunWorldAction(int32_t code, RunObjectData* data);
bool RunBodyAction(int32_t code, RunObjectData* data);
bool RunShapeAction(int32_t code, RunObjectData* data);
bool RunJointAction(int32_t code, RunObjectData* data);
bool RunQueryAction(int32_t code, RunObjectData* data);

} // namespace kinetra
