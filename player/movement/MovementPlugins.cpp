#include "extension-interface/ObjectLayout.h"
#include "player/movement/MovementPlugins.h"

// No plug-in is loaded yet: no definition has a plug-in object, so no object gets an instance.
bool InitPluginMovement(ObjectHeader*, const MovementDefinition*) {
    return false;
}
void FreePluginInstance(ObjectHeader* object) {
    if (MotionPart* m = MotionPartOf(object)) m->movementInstance = nullptr;
}
void PluginStop(ObjectHeader*) {}
void PluginStart(ObjectHeader*) {}
void PluginReverse(ObjectHeader*) {}
void PluginBounce(ObjectHeader*) {}
void PluginSetSpeed(ObjectHeader*, int32_t) {}
void PluginSetMaxSpeed(ObjectHeader*, int32_t) {}
void PluginSetDirection(ObjectHeader*, int32_t) {}
int32_t PluginSetValue(ObjectHeader*, PluginValue, int32_t value) {
    return value;
}
int32_t PluginGetValue(ObjectHeader*, PluginValue) {
    return 0;
}
bool PluginSetPosition(ObjectHeader*, int32_t, int32_t, bool, bool) {
    return false;
}
intptr_t PluginCall(ObjectHeader*, int32_t, intptr_t) {
    return 0;
}
