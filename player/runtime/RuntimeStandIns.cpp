/*
 * Accepts the runtime's movement plug-in calls and does nothing, leaving definitions unchanged.
 */
#include "player/runtime/RuntimeStandIns.h"

void StandInCreatePluginMovement(AppRecord*, ObjectDefinition*, uint32_t, const char*, uint32_t,
                                 const uint8_t*, uint32_t) {}
void StandInFreePluginMovements(AppRecord*, ObjectDefinition*) {}
