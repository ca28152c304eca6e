#pragma once
// Movement plug-ins (".mvx"): a plug-in exports CreateMvt, which makes one MovementPlugin for a
// stored movement; that object makes one MovementInstance per object using the movement, and the
// player routes every movement operation of the object to it. Both objects are tables of
// routines in a fixed order behind a version and the table's size, so that a plug-in built
// against another table is refused instead of called through the wrong slot. A routine left null
// does nothing (and answers the value it was given, or 0 for a getter).
#include "extension-interface/ExtensionBasics.h"

#include <cstdint>

inline constexpr uint32_t kMovementPluginVersion = 1;
inline constexpr const char* kCreateMovementExport = "CreateMvt";
// Codes of the instance's call routine for saved positions: the parameter is the open file.
inline constexpr int32_t kMovementCallSaveState = 0x1010, kMovementCallLoadState = 0x1011;

struct MovementPlugin;

struct MovementInstanceOps {
    uint32_t version; // kMovementPluginVersion
    uint32_t size;    // sizeof(MovementInstanceOps) as the plug-in was built
    void (*init)(MovementInstance* self, MovementPlugin* plugin, ObjectHeader* object);
    void (*release)(MovementInstance* self);
    // Non-zero when the object moved or changed.
    int32_t (*move)(MovementInstance* self, ObjectHeader* object);
    void (*setPosition)(MovementInstance* self, ObjectHeader* object, int32_t x, int32_t y);
    void (*setX)(MovementInstance* self, ObjectHeader* object, int32_t x);
    void (*setY)(MovementInstance* self, ObjectHeader* object, int32_t y);
    // insideOwnMove: 1 when it happens during the object's latest move step.
    void (*stop)(MovementInstance* self, ObjectHeader* object, int32_t insideOwnMove);
    void (*bounce)(MovementInstance* self, ObjectHeader* object, int32_t insideOwnMove);
    void (*reverse)(MovementInstance* self, ObjectHeader* object);
    void (*start)(MovementInstance* self, ObjectHeader* object);
    void (*setSpeed)(MovementInstance* self, ObjectHeader* object, int32_t speed);
    void (*setMaxSpeed)(MovementInstance* self, ObjectHeader* object, int32_t speed);
    void (*setDirection)(MovementInstance* self, ObjectHeader* object, int32_t direction);
    int32_t (*setAcceleration)(MovementInstance* self, ObjectHeader* object, int32_t value);  // 0..250
    int32_t (*setDeceleration)(MovementInstance* self, ObjectHeader* object, int32_t value);  // 0..250
    int32_t (*setRotationSpeed)(MovementInstance* self, ObjectHeader* object, int32_t value); // 0..100
    int32_t (*setDirections)(MovementInstance* self, ObjectHeader* object, uint32_t mask);
    int32_t (*setGravity)(MovementInstance* self, ObjectHeader* object, int32_t value); // 0..250
    intptr_t (*call)(MovementInstance* self, ObjectHeader* object, int32_t code, intptr_t parameter);
    int32_t (*getSpeed)(MovementInstance* self, ObjectHeader* object);
    int32_t (*getAcceleration)(MovementInstance* self, ObjectHeader* object);
    int32_t (*getDeceleration)(MovementInstance* self, ObjectHeader* object);
    int32_t (*getGravity)(MovementInstance* self, ObjectHeader* object);
};

struct MovementInstance {
    const MovementInstanceOps* ops;
};

struct MovementPluginOps {
    uint32_t version; // kMovementPluginVersion
    uint32_t size;    // sizeof(MovementPluginOps) as the plug-in was built
    void (*release)(MovementPlugin* self);
    // The movement's own stored data; loading is 1.
    void (*load)(MovementPlugin* self, const uint8_t* data, uint32_t size, int32_t loading);
    MovementInstance* (*createInstance)(MovementPlugin* self);
};

struct MovementPlugin {
    const MovementPluginOps* ops;
};

// identifier: the word stored with the movement. Null when the plug-in has no such movement.
using CreateMovementRoutine = MovementPlugin* (*)(uint32_t identifier);
