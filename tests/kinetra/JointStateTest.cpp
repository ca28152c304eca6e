// Recorded states of joint scenes, one scene per family of joint rows. The joints share solver
// code, and the engine must stay bit-for-bit deterministic across such sharing: any change to
// the order or the operands of a joint's arithmetic changes the hash of its scene.
#include "Dynamics/Joints/knDistanceJoint.h"
#include "Dynamics/Joints/knGearJoint.h"
#include "Dynamics/Joints/knLineJoint.h"
#include "Dynamics/Joints/knMaxMinJoint.h"
#include "Dynamics/Joints/knMouseJoint.h"
#include "Dynamics/Joints/knPrismaticJoint.h"
#include "Dynamics/Joints/knPulleyJoint.h"
#include "Dynamics/Joints/knRevoluteJoint.h"
#include "KinetraSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace kntest;

namespace {

const float kDt = 1.0f / 60.0f;

// The bodies' state, then every joint's reaction (which reads its accumulated impulses and the
// directions of its last position iteration).
std::uint64_t SceneHash(const knWorld* world) {
    std::uint64_t h = StateHash(world);
    auto mix = [&h](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (knJoint* j = world->GetJointList(); j; j = j->GetNext()) {
        knVec2 force = j->GetReactionForce(60.0f);
        float torque = j->GetReactionTorque(60.0f);
        mix(&force, sizeof force);
        mix(&torque, sizeof torque);
    }
    return h;
}

// Steps a scene, with a shorter step now and then (warm starts scaled by the step ratio), and
// lets the scene change its joints between steps.
std::uint64_t Run(knWorld* world, int steps, const std::function<void(int)>& between = {}) {
    for (int i = 0; i < steps; ++i) {
        if (between) between(i);
        world->Step(i % 50 == 49 ? 0.75f * kDt : kDt, 10, 8);
    }
    return SceneHash(world);
}

// Sliders on tilted axes: one runs its motor into either limit in turn, one is locked by limits
// closer than the slop, one has a motor and no limit, one links two dynamic bodies.
template <typename Def, typename Joint> std::uint64_t AxialScene() {
    knWorldSettings settings = DefaultSettings();
    WorldPtr world = MakeWorld(&settings, knVec2(0.0f, -10.0f), false);
    knBody* ground = world->GetGroundBody();
    auto slider = [&](knBody* base, knVec2 at, knVec2 axis, float lower, float upper, bool limit,
                      bool motor) {
        knBody* body = AddBox(world.get(), at, 0.4f, 0.2f, Material{}, 0.3f);
        Def def;
        def.Initialize(base ? base : ground, body, at + knVec2(0.1f, 0.05f), axis);
        def.enableLimit = limit;
        def.lowerTranslation = lower;
        def.upperTranslation = upper;
        def.enableMotor = motor;
        def.maxMotorForce = 30.0f;
        def.motorSpeed = 2.0f;
        return static_cast<Joint*>(world->CreateJoint(&def));
    };
    Joint* shuttle = slider(nullptr, knVec2(0, 6), knVec2(0.8f, 0.6f), -1.0f, 1.5f, true, true);
    slider(nullptr, knVec2(4, 6), knVec2(0.0f, 1.0f), 0.5f, 0.502f, true, false);
    slider(nullptr, knVec2(8, 6), knVec2(1.0f, -0.2f), 0.0f, 0.0f, false, true);
    knBody* carrier = AddBox(world.get(), knVec2(12, 8), 0.5f, 0.5f);
    slider(carrier, knVec2(12, 6), knVec2(-0.3f, 1.0f), -0.5f, 0.7f, true, false)
        ->GetBody2()
        ->SetLinearVelocity(knVec2(-1.0f, 4.0f));
    return Run(world.get(), 300, [&](int i) {
        if (i % 70 == 69) shuttle->SetMotorSpeed(-shuttle->GetMotorSpeed() * 1.5f);
        if (i == 200) shuttle->SetLimits(-0.2f, -0.19f);
    });
}

std::uint64_t RevoluteScene() {
    knWorldSettings settings = DefaultSettings();
    WorldPtr world = MakeWorld(&settings, knVec2(0.0f, -10.0f), false);
    knBody* ground = world->GetGroundBody();
    knBody* previous = ground;
    for (int i = 0; i < 6; ++i) {
        knBody* link = AddBox(world.get(), knVec2(0.5f + float(i), 10.0f), 0.5f, 0.1f);
        knRevoluteJointDef def;
        def.Initialize(previous, link, knVec2(float(i), 10.0f));
        def.enableLimit = i % 2 == 1;
        def.lowerAngle = -0.4f;
        def.upperAngle = 0.3f;
        def.enableMotor = i == 2;
        def.motorSpeed = 1.5f;
        def.maxMotorTorque = 20.0f;
        world->CreateJoint(&def);
        previous = link;
    }
    knBody* wheel = AddCircle(world.get(), knVec2(10, 5), 0.5f);
    knRevoluteJointDef locked;
    locked.Initialize(ground, wheel, knVec2(10, 5));
    locked.enableLimit = true;
    locked.lowerAngle = locked.upperAngle = 0.2f;
    world->CreateJoint(&locked);
    // Anchors far apart at the start: the large separation is first pulled in as by particles.
    knBody* far = AddBox(world.get(), knVec2(14, 5), 0.3f, 0.3f);
    knRevoluteJointDef stretched;
    stretched.Initialize(ground, far, knVec2(14, 5));
    stretched.localAnchor2 = knVec2(0.4f, 0.6f);
    world->CreateJoint(&stretched);
    return Run(world.get(), 300);
}

// A rigid rod, a spring, and ropes between a minimum and a maximum that a swinging body
// stretches to its maximum and a falling one squeezes to its minimum.
std::uint64_t LengthScene() {
    knWorldSettings settings = DefaultSettings();
    WorldPtr world = MakeWorld(&settings, knVec2(0.0f, -10.0f), false);
    knBody* ground = world->GetGroundBody();
    knBody* bob = AddCircle(world.get(), knVec2(2, 9), 0.3f);
    knDistanceJointDef rod;
    rod.Initialize(ground, bob, knVec2(0, 10), bob->GetPosition() + knVec2(0.1f, 0.0f));
    world->CreateJoint(&rod);
    knBody* weight = AddBox(world.get(), knVec2(5, 8), 0.3f, 0.3f);
    knDistanceJointDef spring;
    spring.Initialize(bob, weight, bob->GetPosition(), weight->GetPosition());
    spring.frequencyHz = 3.0f;
    spring.dampingRatio = 0.4f;
    world->CreateJoint(&spring);
    knBody* swing = AddBox(world.get(), knVec2(9, 10), 0.3f, 0.2f);
    knMaxMinJointDef rope;
    rope.Initialize(ground, swing, knVec2(8, 10), swing->GetPosition(), 0.5f, 2.0f);
    world->CreateJoint(&rope);
    knBody* drop = AddBox(world.get(), knVec2(12, 9), 0.3f, 0.3f);
    knBody* under = AddBox(world.get(), knVec2(12, 7), 0.3f, 0.3f);
    knMaxMinJointDef strut;
    strut.Initialize(drop, under, drop->GetPosition(), under->GetPosition(), 1.2f, 2.5f);
    world->CreateJoint(&strut);
    AddGround(world.get());
    return Run(world.get(), 300);
}

// A pulley whose sides reach their own maximum lengths in turn, a gear of a revolute and a
// prismatic joint, and a mouse drag.
std::uint64_t PulleyGearMouseScene() {
    knWorldSettings settings = DefaultSettings();
    WorldPtr world = MakeWorld(&settings, knVec2(0.0f, -10.0f), false);
    knBody* ground = world->GetGroundBody();
    knBody* left = AddBox(world.get(), knVec2(0, 8), 0.4f, 0.4f, Material{3.0f});
    knBody* right = AddCircle(world.get(), knVec2(3, 8), 0.4f);
    knPulleyJointDef pulley;
    pulley.Initialize(left, right, knVec2(0, 12), knVec2(3, 12), left->GetPosition() + knVec2(0.1f, 0.0f),
                      right->GetPosition(), 1.5f, 2.5f);
    world->CreateJoint(&pulley);

    knBody* wheel = AddCircle(world.get(), knVec2(7, 6), 0.5f);
    knRevoluteJointDef hinge;
    hinge.Initialize(ground, wheel, wheel->GetPosition());
    hinge.enableMotor = true;
    hinge.motorSpeed = 2.0f;
    hinge.maxMotorTorque = 8.0f;
    auto* hingeJoint = static_cast<knRevoluteJoint*>(world->CreateJoint(&hinge));
    knBody* rack = AddBox(world.get(), knVec2(9, 6), 0.3f, 0.3f);
    knPrismaticJointDef slide;
    slide.Initialize(ground, rack, rack->GetPosition(), knVec2(0.0f, 1.0f));
    auto* slideJoint = static_cast<knPrismaticJoint*>(world->CreateJoint(&slide));
    knGearJointDef gear;
    gear.joint1 = hingeJoint;
    gear.joint2 = slideJoint;
    gear.ratio = 0.7f;
    world->CreateJoint(&gear);

    knBody* dragged = AddBox(world.get(), knVec2(12, 6), 0.5f, 0.5f);
    knMouseJointDef md;
    md.body1 = ground;
    md.body2 = dragged;
    md.target = dragged->GetPosition();
    md.maxForce = 150.0f;
    auto* mouse = static_cast<knMouseJoint*>(world->CreateJoint(&md));
    return Run(world.get(), 300, [&](int i) {
        mouse->SetTarget(knVec2(12.0f + 2.0f * std::sin(0.05f * float(i)), 6.0f));
        if (i == 100) right->ApplyImpulse(knVec2(0, -40), right->GetWorldCenter());
        if (i == 180) left->ApplyImpulse(knVec2(0, -60), left->GetWorldCenter());
    });
}

// Bodies without the freedom a row drives: a slider and a line joint on bodies that cannot
// turn, which the engine reports at every step and then solves with idle rows.
std::uint64_t SingularScene() {
    knWorldSettings settings = DefaultSettings();
    WorldPtr world = MakeWorld(&settings, knVec2(0.0f, -10.0f), false);
    knBody* slider = AddFixedRotationBox(world.get(), knVec2(0, 5));
    knPrismaticJointDef slide;
    slide.Initialize(world->GetGroundBody(), slider, slider->GetPosition(), knVec2(0.6f, 0.8f));
    slide.enableLimit = true;
    slide.lowerTranslation = -1.0f;
    slide.upperTranslation = 1.0f;
    world->CreateJoint(&slide);
    knBody* wheel = AddFixedRotationBox(world.get(), knVec2(4, 5));
    knLineJointDef line;
    line.Initialize(world->GetGroundBody(), wheel, wheel->GetPosition(), knVec2(-0.6f, 0.8f));
    line.enableMotor = true;
    line.maxMotorForce = 5.0f;
    line.motorSpeed = -1.0f;
    world->CreateJoint(&line);
    return Run(world.get(), 120);
}

struct Scene {
    const char* what;
    std::function<std::uint64_t()> run;
    std::uint64_t recorded;
    std::size_t reports;
};

} // namespace

TEST(JointDeterminism, ScenesOfEveryJointFamilyKeepTheirRecordedStates) {
    const Scene kScenes[] = {
        {"prismatic: limits, lock, motor, two dynamic bodies",
         [] { return AxialScene<knPrismaticJointDef, knPrismaticJoint>(); }, 0xa9a4d6fd53881d5dull, 0},
        {"line: limits, lock, motor, two dynamic bodies",
         [] { return AxialScene<knLineJointDef, knLineJoint>(); }, 0x2974e30b7db51ce2ull, 0},
        {"revolute: chain with limits and a motor, lock, stretched start", RevoluteScene,
         0x13a3a4b89963ddd5ull, 0},
        {"distance and max-min: rod, spring, both bounds", LengthScene, 0xd3d714706ce72dd8ull, 0},
        {"pulley with side limits, gear, mouse", PulleyGearMouseScene, 0x62429db2d796409bull, 0},
        {"singular: sliders on bodies that cannot turn", SingularScene, 0x18e08cb7f01829c4ull, 120},
    };
    for (const Scene& s : kScenes) {
        ReportRecorder recorder;
        std::uint64_t hash = s.run();
        EXPECT_EQ(hash, s.recorded) << s.what << ": 0x" << std::hex << hash;
        EXPECT_EQ(recorder.Count(), s.reports) << s.what;
    }
}
