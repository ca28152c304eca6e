#pragma once
// The frame's objects by object number: one entry per number up to the frame's maximum, kept
// by the player. Plug-ins look objects up here (through ObjectByNumber, which checks the number).
#include <cstdint>

struct ObjectHeader;

// Run once per loop for the object; answer bit 0 clears the entry's routine, bit 1 redisplays.
using ObjectLoopRoutine = uint32_t (*)(ObjectHeader* object);

struct ObjectTableEntry {
    ObjectHeader* object;          // null = free number
    ObjectLoopRoutine loopRoutine; // null = not called each loop
};
