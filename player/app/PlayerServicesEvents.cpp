#include "player/app/PlayerServicesEvents.h"

#include "extension-interface/ObjectHeader.h"
#include "extension-interface/ParameterCursor.h"
#include "player/events/Evaluation.h"
#include "player/events/EventServices.h"
#include "player/events/Expression.h"
#include "player/events/RoutineTables.h"
#include "player/events/SystemKind.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerServicesHost.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A value in the form a plug-in asked for.
intptr_t AsWanted(const ValueRecord& value, intptr_t wanted) {
    switch (wanted) {
        case WantedType::kInteger: return ValueToInt(value);
        case WantedType::kString: return reinterpret_cast<intptr_t>(ValueToString(value));
        case WantedType::kFloat:
            return FloatToValue(value.type == ValueType::kString ? 0.0f : float(ValueToDouble(value)));
        default: return 0;
    }
}

FrameRunState* FrameOf(ObjectHeader* object) {
    return object ? object->frameRunState : nullptr;
}

// The element of the running event that holds the parameter, found in the event's group, so that
// a routine reading more parameters than its element has never reads past the element.
EventElement* ElementHolding(FrameRunState* f, const EventParameter* parameter) {
    if (!f->currentGroup || !parameter) return nullptr;
    const uint8_t* at = reinterpret_cast<const uint8_t*>(parameter);
    EventElement* element = FirstElement(f->currentGroup);
    const int count = f->currentGroup->conditionCount + f->currentGroup->actionCount;
    for (int i = 0; i < count && element->size > 0; ++i, element = NextElement(element)) {
        const uint8_t* start = reinterpret_cast<const uint8_t*>(element);
        const uint8_t* first = reinterpret_cast<const uint8_t*>(FirstParameter(element));
        if (at >= first && at < start + element->size) return element;
    }
    return nullptr;
}

} // namespace

intptr_t FirstExpressionParameterService(ObjectHeader* object, intptr_t wanted, intptr_t) {
    FrameRunState* f = FrameOf(object);
    if (!f || !f->tokenPointer) return 0;
    StepPastToken(f); // past the function's own token
    return AsWanted(LoadValue(EvaluateExpression(f)), wanted);
}

intptr_t NextExpressionParameterService(ObjectHeader* object, intptr_t wanted, intptr_t) {
    FrameRunState* f = FrameOf(object);
    if (!f || !f->tokenPointer) return 0;
    StepPastToken(f); // past the separator
    return AsWanted(LoadValue(EvaluateExpression(f)), wanted);
}

intptr_t ActionParameterService(ObjectHeader* object, intptr_t wanted, intptr_t) {
    FrameRunState* f = FrameOf(object);
    if (!f || !object->currentParameter) return 0;
    EventElement* element = ElementHolding(f, object->currentParameter);
    EventParameter* parameter =
        element ? TakeParameterAtCursor(object, reinterpret_cast<uint8_t*>(element) + element->size)
                : nullptr;
    if (!parameter) return 0; // no parameter left
    // "As evaluated" is how a plug-in takes an object parameter: the object (in actions) or the
    // parameter's record (in conditions). A parameter stored as anything else is no object, and
    // its number, text or address never becomes one.
    if (wanted == WantedType::kAsEvaluated && parameter->type != ParameterType::kObject) return 0;
    // An object parameter asked for as a number reads as 0 (0.0): a record's address is no number.
    if (parameter->type == ParameterType::kObject &&
        (wanted == WantedType::kInteger || wanted == WantedType::kFloat))
        return wanted == WantedType::kFloat ? FloatToValue(0.0f) : 0;
    const ExtensionParameterValue value = EvaluateExtensionParameter(f, parameter, element, -1);
    if (wanted == WantedType::kAsEvaluated || wanted == value.type) return value.value;
    switch (value.type) {
        case ValueType::kInteger:
            if (wanted == WantedType::kFloat) return FloatToValue(float(int32_t(value.value)));
            break;
        case ValueType::kDouble:
            // Truncated from the value as evaluated, not from its nearest float.
            if (wanted == WantedType::kInteger) return DoubleToInt32(value.number);
            break;
        case ValueType::kString:
            // A text asked for as a number reads as 0 (0.0 as a float).
            return wanted == WantedType::kFloat ? FloatToValue(0.0f) : 0;
    }
    if (wanted == WantedType::kString) return reinterpret_cast<intptr_t>(kEmptyText);
    return value.value;
}

intptr_t TempStringServiceA(ObjectHeader* object, intptr_t size, intptr_t) {
    FrameRunState* f = FrameOf(object);
    if (!f || size < 0) return 0;
    return reinterpret_cast<intptr_t>(AllocTempString(f, size_t(size)));
}

intptr_t TempStringServiceB(ObjectHeader* object, intptr_t, intptr_t size) {
    return TempStringServiceA(object, size, 0);
}

intptr_t AppPathPartService(ObjectHeader* object, intptr_t part, intptr_t buffer) {
    char* out = reinterpret_cast<char*>(buffer);
    if (!out) return 0;
    std::string text = AppPathPart(FrameOf(object), int(part));
    if (text.size() >= kPathBufferSize) text.clear(); // never more than the room callers give
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 0;
}

intptr_t RoutineTablesService(ObjectHeader*, intptr_t, intptr_t) {
    // Plain malloc: the plug-in gives the block back through the free service.
    auto* tables = static_cast<RoutineMasterTables*>(std::malloc(sizeof(RoutineMasterTables)));
    if (!tables) return 0;
    *tables = {kTriggeredConditionTable, kLoopConditionTable, kActionTable, kExpressionTable};
    return reinterpret_cast<intptr_t>(tables);
}

void InstallFrameRunServices(FrameRunState* frameRunState) {
    if (!frameRunState) return;
    InstallRuntimeFrameServices(frameRunState);
    FrameRunServices& s = frameRunState->services;
    s.TriggerExtensionEventService = TriggerExtensionEventService;
    s.PushExtensionEventService = PushExtensionEventService;
    s.PushExtensionEventWithIdService = PushExtensionEventWithIdService;
    s.TempStringServiceB = TempStringServiceB;
    s.TempStringServiceA = TempStringServiceA;
    s.FirstExpressionParameterService = FirstExpressionParameterService;
    s.NextExpressionParameterService = NextExpressionParameterService;
    s.ActionParameterService = ActionParameterService;
    s.AppPathPartService = AppPathPartService;
    s.ExecuteProgramService = ExecuteProgramService;
    s.RoutineTablesService = RoutineTablesService;
}
