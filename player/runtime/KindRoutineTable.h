#pragma once
// The per-kind routines of the built-in object kinds, by ObjectKind 0 to 9 (the backdrop kinds 0
// and 1 have none): the size of an object's record, and its create, destroy, handle, size update
// and display routines. An empty cell means the kind needs none (or, for the data size, that no
// object of the kind can be made). Extension kinds use their plug-in's entry points instead.
#include "extension-interface/ObjectCreateInfo.h"
#include "extension-interface/ObjectHeader.h"

#include <cstdint>

struct ObjectKindRoutines {
    // Bytes of the whole record, header and blocks included; 0: no object can be made.
    uint32_t (*dataSize)(const uint8_t* properties, uint32_t propertiesSize);
    // A non-zero answer in the low 16 bits is a failure.
    intptr_t (*create)(ObjectHeader* object, const uint8_t* properties, ObjectCreateInfo* createInfo);
    void (*destroy)(ObjectHeader* object, int fast);
    ObjectRoutine handle; // answer bit 0: stop calling it; bit 1: redisplay
    ObjectRoutine sizeUpdate;
    ObjectRoutine display;
};

inline constexpr int kBuiltInKindCount = 10;

// Null for a kind outside 0 to 9.
const ObjectKindRoutines* ObjectKindRoutinesOf(int32_t kind);

// The record of an active object: the header, the motion part and every block.
uint32_t ActiveObjectDataSize(const uint8_t* properties, uint32_t propertiesSize);
