#pragma once
// What the player knows about an object it is creating; handed to every create routine and to
// an extension's CreateRunObject.
#include "extension-interface/ExtensionBasics.h"

#include <cstdint>

namespace ObjectCreateFlags {
inline constexpr uint16_t kNoMovementInit = 0x0001;
inline constexpr uint16_t kHidden = 0x0002;
inline constexpr uint16_t kTextFromFrameStart = 0x0004; // hidden instead of destroyed
} // namespace ObjectCreateFlags

struct ObjectCreateInfo {
    FrameItem* frameItem; // null when an action creates the object
    uint16_t reserved;
    uint16_t flags; // ObjectCreateFlags
    int32_t x;      // frame pixels
    int32_t y;
    int32_t direction; // given by the caller, e.g. a shooting direction
    int32_t layer;
    int32_t zOrder; // the layer's object counter after increment
};
