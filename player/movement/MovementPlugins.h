#pragma once
// Movement type 14: the object's movement is an instance made by a movement plug-in (".mvx").
// The application lists its plug-ins in chunk 0x223E; they are loaded with the application, each
// stored type-14 movement of a loaded definition gets the plug-in object its plug-in makes, and
// each object using it an instance, to which every movement operation of the object goes. A
// movement whose plug-in is not listed, or that gets no plug-in object or instance, plays as the
// static movement.
#include "extension-interface/ObjectHeader.h"
#include "player/movement/Movement.h"
#include "zrvs2/ZsFile.h"

#include <cstdint>
#include <string_view>

struct AppRecord;
struct ObjectDefinition;

// ---- the application's plug-ins

// Loads the plug-ins of the application's list chunk (none without one). Answers 0, 9 for a
// malformed list, 8 for memory, or -1 after a plug-in failed (with its message when it could not
// be found or loaded); on any failure every plug-in is unloaded.
int LoadMovementPlugins(AppRecord* app);
// One list chunk's body.
int LoadMovementPluginList(AppRecord* app, const uint8_t* chunk, uint32_t size);
// Answers 0 (loaded, already loaded, or an empty name), 13 for an index beyond the list, or -1.
int LoadMovementPlugin(AppRecord* app, uint32_t index, std::string_view name);
void UnloadMovementPlugin(AppRecord* app, uint32_t index);
// After the definitions were freed (FreeApplication and a failed load).
void UnloadMovementPlugins(AppRecord* app);
// Whether a listed plug-in of that name (any case) is loaded.
bool MovementPluginLoaded(const AppRecord* app, std::string_view name);

// ---- the plug-in objects of a definition's stored movements

// The plug-in object of stored movement `movement`: made by the named plug-in's CreateMvt and
// given the movement's own data. Nothing when the plug-in is not listed or makes none.
void CreatePluginMovement(AppRecord* app, ObjectDefinition* definition, uint32_t movement, const char* name,
                          uint32_t identifier, const uint8_t* data, uint32_t size);
void FreePluginMovements(AppRecord* app, ObjectDefinition* definition);

// ---- objects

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
// The instance's own state in a saved position, written to and read from the open file by its
// call routine (codes 0x1010 and 0x1011). Choice: an object without an instance, or whose
// instance has no call routine, keeps no state: nothing is asked and nothing is written.
bool PluginKeepsState(ObjectHeader* object);
// False when the instance answers 0.
bool PluginSaveState(ObjectHeader* object, ZsInputFile file);
bool PluginLoadState(ObjectHeader* object, ZsInputFile file);
