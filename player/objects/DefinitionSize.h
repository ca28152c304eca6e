#pragma once
// Sizes the built-in kinds read from their definitions.
#include "player/runtime/FrameDefinition.h"

#include <algorithm>
#include <cstdint>

// A width or height read from an object's definition, held to the largest frame's side (as a
// saved position holds it), so that a place plus a hot spot plus a size stays inside 32 bits.
inline int32_t DefinitionSide(int64_t stored) {
    return int32_t(std::clamp<int64_t>(stored, 0, kMaxFrameSide));
}
