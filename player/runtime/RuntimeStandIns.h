#pragma once
// What the application runtime calls of parts of the player that are not built yet, each in the
// least form that lets applications load; the layers above keep theirs (player/app/StandIns.h).
#include <cstdint>

struct AppRecord;
struct ObjectDefinition;

// Stand for the movement plug-ins: none is found, so a plug-in movement gets no definition.
void StandInCreatePluginMovement(AppRecord* app, ObjectDefinition* definition, uint32_t movement,
                                 const char* name, uint32_t identifier, const uint8_t* data, uint32_t size);
void StandInFreePluginMovements(AppRecord* app, ObjectDefinition* definition);
