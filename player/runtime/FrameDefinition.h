#pragma once
// The current frame as loaded. Frame loading fills the rest of it; the state machine reads the
// request that ended the frame.
#include <cstdint>

struct FrameDefinition {
    int32_t number = -1;
    // The request that ended the frame (0 while it runs) and its argument.
    int16_t endRequest = 0;
    int32_t endArgument = 0;
};
