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

template <auto Routine, auto Constant> bool ConditionWith(RunObjectData* data, intptr_t first, intptr_t second) {
    return Routine(data, first, second, Constant);
}
template <auto Routine, auto Constant> void ActionWith(RunObjectData* data) {
    Routine(data, Constant);
}
template <auto Routine, auto Constant> intptr_t ExpressionWith(RunObjectData* data, intptr_t passThrough) {
    return Routine(data, passThrough, Constant);
}

// ---- Conditions

bool IsRaised(RunObjectData* data, intptr_t first, intptr_t second);
bool IsRaisedForType(RunObjectData* data, intptr_t first, intptr_t second);
bool IsRaisedBetweenTypes(RunObjectData* data, intptr_t first, intptr_t second);
bool WorldSettingIsOn(RunObjectData* data, intptr_t first, intptr_t second, bool RunObjectData::*setting);

enum class BodyTest { kSleeping, kFrozen, kStatic, kBullet };
bool BodyIs(RunObjectData* data, intptr_t first, intptr_t second, BodyTest test);
bool BodyOfObjectIs(RunObjectData* data, intptr_t first, intptr_t second, BodyTest test);

enum class ShapeTest { kSensor, kPolygon, kCircle, kEdge };
bool ShapeIs(RunObjectData* data, intptr_t first, intptr_t second, ShapeTest test);
bool ShapeOfObjectIs(RunObjectData* data, intptr_t first, intptr_t second, ShapeTest test);

bool BodyTouchesBody(RunObjectData* data, intptr_t first, intptr_t second);
bool ShapeTouchesShape(RunObjectData* data, intptr_t first, intptr_t second);
bool BodyTouchesType(RunObjectData* data, intptr_t first, intptr_t second);
bool ShapeTouchesType(RunObjectData* data, intptr_t first, intptr_t second);
bool BodyOfObjectTouchesBody(RunObjectData* data, intptr_t first, intptr_t second);
bool ShapeOfObjectTouchesShape(RunObjectData* data, intptr_t first, intptr_t second);
bool BodyOfObjectTouchesType(RunObjectData* data, intptr_t first, intptr_t second);
bool ShapeOfObjectTouchesType(RunObjectData* data, intptr_t first, intptr_t second);

bool BodyIdIsValid(RunObjectData* data, intptr_t first, intptr_t second);
bool JointIdIsValid(RunObjectData* data, intptr_t first, intptr_t second);
bool ControllerIdIsValid(RunObjectData* data, intptr_t first, intptr_t second);

// ---- Actions on the world: update, reset, settings, collision types, attachments, debug drawing

void SetGravity(RunObjectData* data);
void SetTimeStep(RunObjectData* data);
void SetPositionIterations(RunObjectData* data);
void SetVelocityIterations(RunObjectData* data);
void SetContinuousPhysics(RunObjectData* data);
void SetWarmStarting(RunObjectData* data);
void RefilterShapes(RunObjectData* data);
void SetCollisionPair(RunObjectData* data, int8_t value); // 1 collide, -1 never, 0 as filtered
void AttachObjectToBody(RunObjectData* data);
void DetachObjectFromBody(RunObjectData* data);
void StartDebugDraw(RunObjectData* data);
void StopDebugDraw(RunObjectData* data);
void SetDebugDrawFlags(RunObjectData* data);
void SetDebugBit(RunObjectData* data, uint32_t bit);
void SetAutomaticUpdate(RunObjectData* data);
void MarkContactSensor(RunObjectData* data);

// An unknown code is an action that does nothing, an expression worth 0.
void RunAction(int32_t code, RunObjectData* data);
intptr_t RunExpression(int32_t code, RunObjectData* data, intptr_t passThrough);

template <int32_t Code> void ActionByCode(RunObjectData* data) {
    RunAction(Code, data);
}
template <int32_t Code> intptr_t ExpressionByCode(RunObjectData* data, intptr_t passThrough) {
    return RunExpression(Code, data, passThrough);
}

// Families of actions, each answering false for a code it does not serve.
bool RunBodyAction(int32_t code, RunObjectData* data);
bool RunShapeAction(int32_t code, RunObjectData* data);
bool RunJointAction(int32_t code, RunObjectData* data);
bool RunQueryAction(int32_t code, RunObjectData* data);

} // namespace kinetra
