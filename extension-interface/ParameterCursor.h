#pragma once
// The parameter cursor of a running condition or action, as the player's action-parameter
// service keeps it. The player sets an object's cursor on the element's first parameter before
// it calls a routine; each read through the service takes the parameter the cursor stands on
// and leaves the cursor on the parameter stored after it. So a routine that wants the record of
// a parameter it reads through the service takes the cursor before the read.
#include "extension-interface/EventParameter.h"
#include "extension-interface/ObjectHeader.h"

#include <cstdint>

// The parameter the object's cursor stands on, the cursor moved past it; null, and the cursor
// left where it is, when no whole parameter lies there before end.
inline EventParameter* TakeParameterAtCursor(ObjectHeader* object, const void* end) {
    EventParameter* parameter = object ? object->currentParameter : nullptr;
    if (!parameter) return nullptr;
    auto* at = reinterpret_cast<uint8_t*>(parameter);
    const auto* stop = static_cast<const uint8_t*>(end);
    if (at >= stop || size_t(stop - at) < sizeof(EventParameter) || parameter->size <= 0 ||
        size_t(parameter->size) > size_t(stop - at))
        return nullptr;
    object->currentParameter = reinterpret_cast<EventParameter*>(at + parameter->size);
    return parameter;
}
