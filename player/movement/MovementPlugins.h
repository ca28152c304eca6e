#pragma once
// Movement type 14: the object's movement is a plug-in's instance. Until the plug-ins are loaded
// no movement has an instance, and a type-14 movement plays as the static one.
#include "extension-interface/ObjectHeader.h"
#include "player/movement/Movement.h"

#include <cstdint>

enum class PluginValue { kAcceleration, kDeceleration, kRotationSpeed, kDirections, kGravity, kSpeed };

// True when the object got an instance and its routine.
bool InitPluginMovement(ObjectHeader* object, const MovementDefinition* record);
void FreePluginInstance(ObjectHeader* object);
void PluginStop(ObjectHeader* object);
void PluginStart(ObjectHeader* object);
void PluginReverse(ObjectHeader* object);
void PluginBounce(ObjectHeader* object);
void PluginSetSpeed(ObjectHeader* object, int32_t value);
void PluginSetMaxSpeed(ObjectHeader* object, int32_t value);
void PluginSetDirection(ObjectHeader* object, int32_t value);
// Setters answer what the instance answers (the value without an instance); getters 0.
int32_t PluginSetValue(ObjectHeader* object, PluginValue which, int32_t value);
int32_t PluginGetValue(ObjectHeader* object, PluginValue which);
// False when the object has no instance (nothing moved).
bool PluginSetPosition(ObjectHeader* object, int32_t x, int32_t y, bool setX, bool setY);
intptr_t PluginCall(ObjectHeader* object, int32_t code, intptr_t parameter);
