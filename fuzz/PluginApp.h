#pragma once
// The application around the plug-in fuzz target's event blocks: the physics object (slot 0,
// kind 32) and the stage-effects object (slot 1, kind 33) of the build, each with a definition
// and a frame item, beside two active objects, and the frame's events as given. The tests and
// the seed writer build on the same application, so a seed plays as the target plays it.
#include "tests/support/AppParts.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/probe/ProbeApps.h"

#include <cstdint>
#include <span>
#include <string>

namespace zrfuzz {

inline constexpr int16_t kPhysicsKind = 32, kEffectsKind = 33, kActiveKind = 2;
// Definition numbers (also the object-info numbers events name).
inline constexpr uint16_t kPhysics = 1, kEffects = 2, kActive = 3, kOtherActive = 4;

// Stored data of the physics object (version 1): its settings in stored order, for a small
// world in metres at 20 pixels each.
inline zrtest::Bytes PhysicsEditData() {
    zrtest::Bytes b;
    for (int32_t limit : {16, 16, 4, 4, 4}) b.i32(limit); // bodies, joints, definitions
    for (float v : {0.0f, 10.0f, 2000.0f, 2000.0f, -2000.0f, -2000.0f, 20.0f})
        b.f32(v);                             // gravity, bounds, scale
    b.u8(1).zeros(3);                         // sleeping allowed
    b.i32(10).i32(10).f32(1.0f / 60.0f);      // iterations, step
    b.u8(1).u8(1).u8(1).u8(0).u8(1).zeros(3); // warm start, correction, CCD, integer angles, update
    const float pi = 3.14159265f;
    for (int32_t v : {8, 512, 2048}) b.i32(v);
    for (float v : {0.005f, 2.0f / 180.0f * pi, 0.04f}) b.f32(v);
    b.i32(32).i32(32);
    for (float v : {1.0f, 0.2f, 8.0f / 180.0f * pi, 200.0f, 40000.0f, 250.0f, 62500.0f, 0.2f, 0.5f, 0.01f,
                    2.0f / 180.0f * pi})
        b.f32(v);
    b.i32(2048).i32(2047).i32(4); // pair limits, controllers
    return zrtest::ExtensionEditData(1, b);
}

inline zrtest::DefinitionSpec PluginAppDefinition(uint16_t number, int16_t kind,
                                                  zrtest::Bytes editData = {}) {
    zrtest::DefinitionSpec d;
    d.number = number;
    d.kind = kind;
    d.name = "Object " + std::to_string(number);
    zrtest::PropertiesSpec p;
    p.editData = std::move(editData);
    d.properties = zrtest::PropertiesBody(p);
    return d;
}

// events: the frame's event block (as EventProgramWriter writes one).
inline zrtest::AppSpec PluginApp(std::span<const uint8_t> events) {
    zrtest::AppSpec spec;
    spec.extensionLists = {zrtest::ExtensionListBody({{0, "kinetra"}, {1, "lumenkit"}}, 2)};
    spec.definitions = {
        PluginAppDefinition(kPhysics, kPhysicsKind, PhysicsEditData()),
        PluginAppDefinition(kEffects, kEffectsKind, zrtest::ExtensionEditData(2, zrtest::Bytes().zeros(64))),
        PluginAppDefinition(kActive, kActiveKind), PluginAppDefinition(kOtherActive, kActiveKind)};
    zrtest::FrameSpec frame;
    frame.items = {{1, kPhysics, 0, 0, 0, 0},
                   {2, kEffects, 10, 10, 0, 0},
                   {3, kActive, 100, 50, 0, 0},
                   {4, kActive, 140, 50, 0, 0},
                   {5, kOtherActive, 200, 80, 0, 0}};
    frame.events.raw(events);
    spec.frames = {frame};
    return spec;
}

} // namespace zrfuzz
