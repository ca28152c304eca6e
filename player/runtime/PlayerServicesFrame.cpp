// Service slots of a playing frame that belong to the application runtime.
#include "extension-interface/ObjectHeader.h"
#include "player/runtime/AppList.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/PlayerServicesHost.h"

#include <algorithm>

namespace {

// The object's own application is current while its service runs, so that an object inside a
// sub-application acts on its own frame.
class ObjectApp {
public:
    explicit ObjectApp(const ObjectHeader* object)
        : previous_(SetCurrentApp(object && object->frameRunState ? object->frameRunState->app
                                                                  : GetCurrentApp())) {}
    ~ObjectApp() { SetCurrentApp(previous_); }
    ObjectApp(const ObjectApp&) = delete;
    ObjectApp& operator=(const ObjectApp&) = delete;

private:
    AppRecord* previous_;
};

// A value as float bits: integers and doubles converted, anything else 0.0.
intptr_t AsFloatBits(const ValueRecord& value) {
    switch (value.type) {
        case ValueType::kInteger: return FloatToValue(float(value.integer));
        case ValueType::kDouble: return FloatToValue(float(value.number));
        default: return FloatToValue(0.0f);
    }
}

} // namespace

intptr_t SelectLoopRoutineService(ObjectHeader* object, intptr_t, intptr_t) {
    return SelectLoopRoutine(object, 0, 0);
}

intptr_t RequestRedrawService(ObjectHeader* object, intptr_t, intptr_t) {
    if (!object) {
        // The current application's frame.
        RequestRedraw(FrameRunStateOf(GetCurrentApp()), true);
        return 0;
    }
    ObjectApp scope(object);
    RequestRedraw(object->frameRunState, true);
    return 0;
}

intptr_t ObjectChangedService(ObjectHeader* object, intptr_t, intptr_t) {
    if (!object) return 0;
    ObjectApp scope(object);
    return NotifyObjectChanged(object);
}

intptr_t DestroyObjectService(ObjectHeader* object, intptr_t, intptr_t) {
    if (!object || !object->frameRunState) return 0;
    ObjectApp scope(object);
    MarkObjectForDestroy(object->frameRunState, object->number);
    return 0;
}

intptr_t ComparisonValueService(ObjectHeader* object, intptr_t which, intptr_t) {
    if (!object || !object->frameRunState) return FloatToValue(0.0f);
    return AsFloatBits(object->frameRunState->comparisonSlots[which == 0 ? 0 : 1]);
}

int32_t HeldPosition(intptr_t coordinate) {
    return int32_t(std::clamp<intptr_t>(coordinate, -kFarthestPosition, kFarthestPosition));
}

// The coordinates are whole pixels in the words a plug-in passes; a value past the held range
// (in all the word's bits, not only its low 32) is held at its edge.
intptr_t SetPositionService(ObjectHeader* object, intptr_t x, intptr_t y) {
    if (!object) return 0;
    const int32_t heldX = HeldPosition(x), heldY = HeldPosition(y);
    if ((object->flags & ObjectFlags::kMovement) && g_playerHooks.objectServices.moveTo) {
        g_playerHooks.objectServices.moveTo(object, heldX, heldY);
        return 0;
    }
    object->x = heldX;
    object->y = heldY;
    return 0;
}

intptr_t EmptyService(ObjectHeader*, intptr_t, intptr_t) {
    return 0;
}

void InstallRuntimeFrameServices(FrameRunState* frameRunState) {
    if (!frameRunState) return;
    FrameRunServices& s = frameRunState->services;
    s.SelectLoopRoutine = SelectLoopRoutineService;
    s.RequestRedrawService = RequestRedrawService;
    s.ObjectChangedService = ObjectChangedService;
    s.DestroyObjectService = DestroyObjectService;
    s.ComparisonValueService = ComparisonValueService;
    s.EmptyService20 = EmptyService;
    s.EmptyService21 = EmptyService;
    s.SetPositionService = SetPositionService;
}
