#pragma once
// The movement state of an object whose flags have ObjectFlags::kMovement; it sits right after
// the MotionPart. The player's movements fill and read it; plug-ins leave it alone.
#include <cstddef>
#include <cstdint>

// Each movement type keeps its own record in the type data; a type's record must fit here and
// need no more than 8-byte alignment (stored data has 80 bytes of 32-bit fields, and a field
// that holds a reference takes 8 bytes here).
inline constexpr size_t kMovementTypeDataSize = 160;

struct MovementBlock {
    int32_t acceleration; // 0..250
    int32_t deceleration;
    int32_t moveStamp; // the frame's move counter at the object's latest step
    int32_t stopped;
    int32_t accelerationStep;
    int32_t decelerationStep;
    int32_t interrupted; // non-zero after a step: an event changed the movement during it
    int32_t borderEventMask;
    int32_t reversing;
    int32_t bounced;
    int32_t movementIndex; // current movement in the definition's list
    int32_t generation;    // changes at every switch or release of the movement
    int32_t pluginCalls;   // calls into the object's plug-in instance now running
    alignas(8) uint8_t typeData[kMovementTypeDataSize];
};
