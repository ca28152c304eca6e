// World-wide behaviour of the physics object: debug drawing into an overlay, what a reset keeps,
// controllers and joint definitions.
#include "tests/kinetra/extension/KinetraObjectHost.h"
#include "zrvs2/ZsSurface.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace kntest;

class KinetraWorld : public ::testing::Test {
protected:
    Plugin plugin;
    Host host;
    void SetUp() override { ASSERT_TRUE(plugin.module.loaded()) << plugin.module.error(); }
};

// An overlay object of another kind: a surface pointer as the first field of its own data.
struct Overlay {
    ZsSurface surface;
    HostObject* object;
    Overlay(Host& host, int16_t number) {
        ZsSurfaceInit(&surface);
        ZsSurfaceCreate(&surface, 200, 200, nullptr);
        ZsSurfaceFill(&surface, 0x00102030);
        object = &host.addObject(number, 0, 0, 0);
        *static_cast<ZsSurface**>(ObjectKindData(object->object())) = &surface;
    }
    ~Overlay() { ZsSurfaceFree(&surface); }
    uint32_t pixel(int x, int y) const { return surface.Row(y)[x] & 0x00FFFFFF; }
    int painted() const {
        int n = 0;
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width; ++x) n += pixel(x, y) != 0;
        return n;
    }
};

TEST_F(KinetraWorld, DebugDrawingClearsTheOverlayAndDrawsTheShapes) {
    EditData edit;
    edit.gravityY = 0.0f;
    PhysicsObject physics(plugin, host, edit);
    Overlay overlay(host, 5);
    physics.action(11, {F(100.0f), F(100.0f), F(0.0f)});
    physics.action(29, {I(-1), F(40.0f), F(40.0f), F(0.0f), F(0.0f), F(0.0f), F(1.0f), F(0.2f), F(0.0f)});
    const uint32_t background = overlay.pixel(0, 0);
    physics.action(191, {I(9)}); // no such object: nothing changes
    physics.handle();
    EXPECT_EQ(overlay.pixel(0, 0), background);
    EXPECT_EQ(host.redraws, 0);

    physics.action(191, {I(5)});
    physics.action(193, {I(0)});
    physics.action(267, {I(1)});
    physics.handle();
    EXPECT_EQ(host.redraws, 1);
    EXPECT_EQ(overlay.pixel(0, 0), 0u) << "cleared to colour 0";
    EXPECT_NE(overlay.pixel(80, 100), 0u) << "the box's left edge";
    EXPECT_NE(overlay.pixel(100, 100), 0u) << "its body, half-transparent";
    EXPECT_EQ(overlay.pixel(150, 150), 0u);

    physics.action(267, {I(0)}); // shapes off: only the clearing
    physics.handle();
    EXPECT_EQ(overlay.painted(), 0);

    physics.action(267, {I(1)});
    host.removeObject(5); // the overlay goes away while drawing is on
    ZsSurfaceFill(&overlay.surface, 0x00102030);
    physics.handle();
    EXPECT_EQ(overlay.pixel(0, 0), background) << "a gone overlay is not drawn into";

    physics.action(192);
    physics.handle();
    EXPECT_EQ(overlay.pixel(0, 0), background);
}

TEST_F(KinetraWorld, AResetKeepsQueuedEventsTypesAndDefinitionsUnderConstruction) {
    PhysicsObject physics(plugin, host);
    physics.action(11, {F(0.0f), F(0.0f), F(0.0f)});
    physics.action(30, {I(-1), F(20.0f), F(0.0f), F(0.0f), F(1.0f), F(0.2f), F(0.0f)});
    physics.action(143, {I(-1), F(0.0f), F(0.0f), F(100.0f)}); // a mouse joint to the ground
    ASSERT_EQ(physics.integer(2), 0);
    physics.action(12); // a definition under construction
    physics.action(17, {F(0.5f)});
    physics.action(186, {I(1), I(2)});
    std::vector<std::pair<int32_t, int32_t>> events;
    host.onRaise = [&](int32_t c) { events.emplace_back(c, physics.integer(28)); };
    physics.action(3);
    EXPECT_TRUE(events.empty()) << "the joint that went with the world is reported at the flush";
    EXPECT_EQ(physics.integer(0), -2);
    EXPECT_EQ(physics.integer(2), -2);
    physics.handle();
    EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{4, 0}}));
    EXPECT_EQ(physics.integer(28), -1);
    // The definition survived: a body made from it has its damping (nothing else shows it, so
    // it is the existence that is checked).
    physics.action(23, {F(0.0f), F(0.0f), F(0.0f)});
    EXPECT_EQ(physics.integer(0), 0);
}

TEST_F(KinetraWorld, ControllersActOnTheirBodiesOnce) {
    EditData edit;
    edit.gravityY = 0.0f;
    edit.allowSleep = 0;
    PhysicsObject physics(plugin, host, edit);
    physics.action(12);
    physics.action(16, {F(2.0f), F(1.0f), F(0.0f), F(0.0f)});
    physics.action(23, {F(0.0f), F(0.0f), F(0.0f)});
    physics.action(314, {F(4.0f), F(0.0f)});
    ASSERT_EQ(physics.integer(127), 0);
    physics.action(307, {I(0), I(-1)});
    physics.action(307, {I(0), I(-1)}); // already a member: linked once
    EXPECT_EQ(physics.integer(131, {I(0)}), 1);
    EXPECT_EQ(physics.integer(132, {I(0)}), 0);
    EXPECT_EQ(physics.integer(132, {I(1)}), -1);
    physics.action(340, {I(0), F(100.0f), F(0.0f)}); // a setter of another kind: nothing
    for (int i = 0; i < 60; ++i) physics.handle();
    // F = m a: 4 N on 2 kg for one second gives 2 m/s.
    EXPECT_NEAR(physics.real(25, {I(0)}), 2.0f, 1e-3);
    physics.action(311, {I(-1)});
    EXPECT_EQ(physics.integer(129), 0);
    physics.action(307, {I(0), I(-1)}); // -1 still names the removed, now empty id
    EXPECT_EQ(physics.integer(129), 0);
}

TEST_F(KinetraWorld, JointDefinitionsResolveTheirAnchorsWhenTheJointIsMade) {
    EditData edit;
    edit.unitScale = 10.0f;
    PhysicsObject physics(plugin, host, edit);
    physics.action(11, {F(0.0f), F(0.0f), F(0.0f)});
    physics.action(11, {F(30.0f), F(0.0f), F(0.0f)});
    physics.action(164); // distance
    physics.action(211, {F(0.0f), F(0.0f), I(1)});
    physics.action(212, {F(0.0f), F(0.0f), I(1)});
    physics.action(213, {F(5.0f), I(0)}); // 0.5 m more than the anchors' distance
    physics.action(170, {I(0)});
    physics.action(174, {I(0), I(1)});
    ASSERT_EQ(physics.integer(2), 0);
    EXPECT_EQ(physics.integer(78, {I(0)}), 3);
    physics.action(168); // a gear whose references find nothing
    physics.action(221, {I(7), I(0)});
    physics.action(174, {I(0), I(1)});
    EXPECT_EQ(physics.integer(2), 0) << "refused: no joint, LastJointID as it was";
    physics.action(169, {I(0)}); // the stored distance definition
    physics.action(172, {I(1)});
    EXPECT_EQ(physics.integer(2), 1);
    EXPECT_EQ(physics.integer(77, {I(1)}), -2) << "the ground is the engine's first body";
    physics.action(169, {I(3)}); // empty slot: no definition
    physics.action(172, {I(0)});
    EXPECT_EQ(physics.integer(2), 1);
}

} // namespace
