#pragma once
// Limits of a frame's run that its loader, its loop and saved positions share.
#include <cstdint>

// Virtual limits stay far enough from the 32-bit edge for the margins added to them.
inline constexpr int32_t kVirtualLimit = 0x7FFFF000;
// A catch-up pass runs at most this many loops back to back.
inline constexpr int32_t kMaxCatchUpLoops = 3;
