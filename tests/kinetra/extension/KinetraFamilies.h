#pragma once
// What the tests of each family of routines share: the built plug-in, a host, and small scenes
// built through the plug-in's own actions. Lengths are pixels at the stored unit scale (20 px
// to the metre unless a test says otherwise); angles are screen degrees.
#include "tests/kinetra/extension/KinetraObjectHost.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace kntest {

class Family : public ::testing::Test {
public:
    static constexpr float kScale = 20.0f;
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr double kPi = 3.14159265358979323846;

protected:
    Plugin plugin;
    Host host;
    void SetUp() override { ASSERT_TRUE(plugin.module.loaded()) << plugin.module.error(); }

public:
    // No gravity and no sleeping: a body keeps what an action gave it.
    static EditData Space() {
        EditData e;
        e.gravityY = 0.0f;
        e.allowSleep = 0;
        return e;
    }
    // A new body at (x, y) px; answers its id.
    static int32_t Body(PhysicsObject& p, float x, float y, float angle = 0.0f) {
        p.action(11, {F(x), F(y), F(angle)});
        return p.integer(0);
    }
    // A box w x h px centred on the body.
    static void AddBox(PhysicsObject& p, int32_t body, float w, float h, float density, float friction = 0.2f,
                       float dx = 0.0f, float dy = 0.0f) {
        p.action(29, {I(body), F(w), F(h), F(dx), F(dy), F(0.0f), F(density), F(friction), F(0.0f)});
    }
    static void AddBall(PhysicsObject& p, int32_t body, float diameter, float density, float dx = 0.0f,
                        float dy = 0.0f) {
        p.action(30, {I(body), F(diameter), F(dx), F(dy), F(density), F(0.2f), F(0.0f)});
    }
    static int32_t BoxBody(PhysicsObject& p, float x, float y, float w, float h, float density) {
        const int32_t id = Body(p, x, y);
        AddBox(p, id, w, h, density);
        return id;
    }
    static void Run(PhysicsObject& p, int loops) {
        for (int i = 0; i < loops; ++i) p.handle();
    }
};

} // namespace kntest

namespace kntest {

// One definition of player objects as the frame lists it, for the conditions that take an
// object parameter: objects numbered first.. chained by definition, the whole definition in
// play (the frame's selection stamp differs from the entry's).
struct OneDefinition {
    ObjectInfoEntry info{};
    ObjectParameter parameter{};
    std::vector<HostObject*> objects;

    OneDefinition(Host& host, int16_t first, int count) {
        info.number = 0;
        info.firstObject = first;
        info.objectCount = count;
        info.firstSelected = -1;
        for (int i = 0; i < count; ++i) {
            objects.push_back(&host.addObject(int16_t(first + i), 100 * i, 0));
            objects.back()->object()->nextOfDefinition = int16_t(i + 1 < count ? first + i + 1 : -1);
        }
        host.frame()->objectInfos = &info;
        host.frame()->objectInfoCount = 1;
        host.frame()->selectionStamp = info.stamp + 1;
        parameter.head.size = int16_t(sizeof(ObjectParameter));
        parameter.head.type = ParameterType::kObject;
        parameter.reference = 0;
    }
    intptr_t value() { return O(reinterpret_cast<ObjectHeader*>(&parameter)); }
    // A new event: the next condition starts from the whole definition again.
    void newEvent(Host& host) { ++host.frame()->selectionStamp; }
    // The numbers of the objects the last condition kept, in chain order.
    std::vector<int16_t> kept(Host& host) {
        std::vector<int16_t> numbers;
        for (int16_t n = info.firstSelected; n >= 0 && numbers.size() < objects.size();
             n = host.frame()->objectTable[n].object->nextSelected)
            numbers.push_back(n);
        return numbers;
    }
};

} // namespace kntest
