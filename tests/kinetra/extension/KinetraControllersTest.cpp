// The five controllers against their formulas, their setters, and the bodies they drive.
#include "tests/kinetra/extension/KinetraFamilies.h"

#include <cmath>
#include <vector>

namespace {

using namespace kntest;

using Controllers = Family;

// Two boxes in space, 2 kg (40 px, density 0.5) and 1 kg (20 px, density 1), 2 m apart.
struct Pair {
    int32_t heavy, light;
    Pair(PhysicsObject& p) {
        heavy = Family::BoxBody(p, 100.0f, 100.0f, 40.0f, 40.0f, 0.5f);
        light = Family::BoxBody(p, 140.0f, 100.0f, 20.0f, 20.0f, 1.0f);
    }
};

TEST_F(Controllers, ForceAndAccelerationControllersObeyNewton) {
    struct Case {
        const char* what;
        int create, set;
        float heavyAfter, lightAfter; // x velocity after one second of (3, 0)
    };
    const Case cases[] = {
        {.what = "constant force: a = F / m",
         .create = 314,
         .set = 341,
         .heavyAfter = 1.5f,
         .lightAfter = 3.0f},
        {.what = "constant acceleration: a whatever the mass",
         .create = 315,
         .set = 340,
         .heavyAfter = 3.0f,
         .lightAfter = 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsObject physics(plugin, host, Space());
        Pair pair(physics);
        physics.action(c.create, {F(1.0f), F(0.0f)});
        const int32_t id = physics.integer(127);
        ASSERT_EQ(id, 0);
        physics.action(c.set, {I(id), F(3.0f), F(0.0f)}); // the setter replaces the vector
        physics.action(c.set == 341 ? 340 : 341, {I(id), F(50.0f), F(0.0f)}); // another kind's: nothing
        physics.action(307, {I(pair.heavy), I(id)});
        physics.action(307, {I(pair.light), I(id)});
        Run(physics, 60);
        EXPECT_NEAR(physics.real(25, {I(pair.heavy)}), c.heavyAfter, 1e-3);
        EXPECT_NEAR(physics.real(25, {I(pair.light)}), c.lightAfter, 1e-3);
        EXPECT_NEAR(physics.real(1, {I(pair.light)}), 0.0f, 1e-6);
    }
}

// Between two masses r apart: F = G m1 m2 / r^2, or G m1 m2 / r without the inverse square.
TEST_F(Controllers, GravityPullsByTheInverseSquareOrTheInverseDistance) {
    struct Case {
        const char* what;
        int32_t inverseSquare;
        float maxForce;
        float force;
    };
    const float g = 3.0f, r = 2.0f, m1 = 2.0f, m2 = 1.0f;
    const Case cases[] = {
        {.what = "inverse square", .inverseSquare = 1, .maxForce = 0.0f, .force = g * m1 * m2 / (r * r)},
        {.what = "inverse distance", .inverseSquare = 0, .maxForce = 0.0f, .force = g * m1 * m2 / r},
        {.what = "any other value is the inverse distance",
         .inverseSquare = 2,
         .maxForce = 0.0f,
         .force = g * m1 * m2 / r},
        {.what = "capped by the max force", .inverseSquare = 0, .maxForce = 0.5f, .force = 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsObject physics(plugin, host, Space());
        Pair pair(physics);
        physics.action(317, {F(100.0f), I(c.inverseSquare), F(100.0f)});
        physics.action(342, {I(-1), F(g)});
        physics.action(343, {I(-1), F(c.maxForce)});
        physics.action(307, {I(pair.heavy), I(-1)});
        physics.action(307, {I(pair.light), I(-1)});
        physics.handle();
        // One step of dt: each body gains F dt / m towards the other.
        EXPECT_NEAR(physics.real(25, {I(pair.heavy)}), c.force * kStep / m1, 1e-5);
        EXPECT_NEAR(physics.real(25, {I(pair.light)}), -c.force * kStep / m2, 1e-5);
    }
}

// Each step adds dt T v, T's columns given as (X1, Y1) and (X2, Y2), dt capped by the max timestep.
TEST_F(Controllers, TensorDampingAddsTheModelTimesTheVelocity) {
    struct Case {
        const char* what;
        float model[4];
        float maxTimestep;
        float vx, vy; // after one step from (2, 3)
    };
    const float dt = kStep;
    const Case cases[] = {
        {.what = "diagonal",
         .model = {-1.0f, 0.0f, 0.0f, -2.0f},
         .maxTimestep = 0.0f,
         .vx = 2.0f * (1.0f - dt),
         .vy = 3.0f * (1.0f - 2.0f * dt)},
        {.what = "second column",
         .model = {0.0f, 0.0f, -1.0f, 0.0f},
         .maxTimestep = 0.0f,
         .vx = 2.0f - 3.0f * dt,
         .vy = 3.0f},
        {.what = "first column",
         .model = {0.0f, 4.0f, 0.0f, 0.0f},
         .maxTimestep = 0.0f,
         .vx = 2.0f,
         .vy = 3.0f + 8.0f * dt},
        {.what = "capped timestep",
         .model = {-1.0f, 0.0f, 0.0f, -1.0f},
         .maxTimestep = 0.001f,
         .vx = 2.0f * 0.999f,
         .vy = 3.0f * 0.999f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsObject physics(plugin, host, Space());
        const int32_t body = BoxBody(physics, 100.0f, 100.0f, 20.0f, 20.0f, 1.0f);
        physics.action(316, {F(9.0f), F(9.0f), F(9.0f), F(9.0f), F(1.0f)});
        physics.action(345, {I(-1), F(c.model[0]), F(c.model[1]), F(c.model[2]), F(c.model[3])});
        physics.action(344, {I(-1), F(c.maxTimestep)});
        physics.action(307, {I(body), I(-1)});
        physics.action(88, {I(body), F(2.0f), F(3.0f)});
        physics.handle();
        EXPECT_NEAR(physics.real(25, {I(body)}), c.vx, 1e-5);
        EXPECT_NEAR(physics.real(1, {I(body)}), c.vy, 1e-5);
    }
}

// A floating box sinks until the fluid it displaces weighs what it weighs: depth = h rho / rho_f.
TEST_F(Controllers, ABuoyantBoxFloatsAtTheDepthArchimedesGives) {
    struct Case {
        const char* what;
        float boxDensity, fluidDensity;
        float surface; // px
        bool bySetter; // the setters give the surface and density, not the creation
        bool ghost;    // a second shape without density hangs below: it neither floats nor displaces
    };
    const Case cases[] = {
        {.what = "half",
         .boxDensity = 0.5f,
         .fluidDensity = 1.0f,
         .surface = 300.0f,
         .bySetter = false,
         .ghost = false},
        {.what = "a quarter",
         .boxDensity = 0.25f,
         .fluidDensity = 1.0f,
         .surface = 300.0f,
         .bySetter = true,
         .ghost = false},
        {.what = "three quarters, denser fluid",
         .boxDensity = 1.5f,
         .fluidDensity = 2.0f,
         .surface = 260.0f,
         .bySetter = true,
         .ghost = false},
        {.what = "half, with a shape that has no density",
         .boxDensity = 0.5f,
         .fluidDensity = 1.0f,
         .surface = 300.0f,
         .bySetter = false,
         .ghost = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsObject physics(plugin, host);
        const int32_t box = BoxBody(physics, 200.0f, 200.0f, 40.0f, 40.0f, c.boxDensity);
        if (c.ghost) AddBox(physics, box, 40.0f, 40.0f, 0.0f, 0.2f, 0.0f, 40.0f);
        // The surface normal points up the screen (angle 90), so the plane is at -height.
        if (c.bySetter) {
            physics.action(305, {F(90.0f), F(-1000.0f), F(0.1f), F(0.0f), F(0.0f), F(2.0f), F(1.0f)});
            physics.action(335, {I(-1), F(-c.surface)});
            physics.action(336, {I(-1), F(c.fluidDensity)});
        } else {
            physics.action(305,
                           {F(90.0f), F(-c.surface), F(c.fluidDensity), F(0.0f), F(0.0f), F(2.0f), F(1.0f)});
        }
        const int32_t id = physics.integer(127);
        physics.action(307, {I(box), I(id)});
        Run(physics, 900);
        const float depth = 40.0f * c.boxDensity / c.fluidDensity;
        EXPECT_NEAR(physics.real(48, {I(box)}), c.surface + depth - 20.0f, 0.5f);
        EXPECT_NEAR(physics.real(25, {I(box)}), 0.0f, 1e-2);
    }
}

TEST_F(Controllers, AFluidDragsItsBodiesToItsOwnVelocity) {
    PhysicsObject physics(plugin, host, Space());
    const int32_t box = BoxBody(physics, 200.0f, 200.0f, 40.0f, 40.0f, 0.5f);
    // In space the gravity is 0: only the drag acts. Plane at y = -1000 px covers the box.
    physics.action(305, {F(90.0f), F(1000.0f), F(1.0f), F(0.0f), F(0.0f), F(0.0f), F(0.0f)});
    physics.action(337, {I(-1), F(2.0f), F(-1.0f)});
    physics.action(338, {I(-1), F(1.0f)});
    physics.action(307, {I(box), I(-1)});
    // F = -drag * area * (v - u) on a 2 kg box of 4 m^2: the gap closes as exp(-2 t).
    Run(physics, 60);
    const double left = std::exp(-2.0);
    EXPECT_NEAR(physics.real(25, {I(box)}), 2.0 * (1.0 - left), 0.03);
    EXPECT_NEAR(physics.real(1, {I(box)}), -1.0 * (1.0 - left), 0.03);
    physics.action(339, {I(-1), F(1.0f)});
    physics.action(89, {I(box), F(3.0f)});
    Run(physics, 60);
    // T = -(I/m) area w drag: dw/dt = -(area/m) w, w = 3 exp(-2 t).
    EXPECT_NEAR(physics.real(26, {I(box)}), 3.0 * std::exp(-2.0), 0.03);
    physics.action(334, {I(-1), F(-90.0f)}); // the fluid now lies above y = -1000 px: out of it
    physics.action(335, {I(-1), F(-1000.0f)});
    physics.action(89, {I(box), F(3.0f)});
    Run(physics, 10);
    EXPECT_NEAR(physics.real(26, {I(box)}), 3.0f, 1e-4);
}

// A creation that makes no controller, for a full table or a number that is not one, leaves
// LastControllerID( naming the last one made.
TEST_F(Controllers, ACreationThatMakesNoneKeepsTheLastId) {
    EditData edit = Space();
    edit.maxControllers = 1;
    PhysicsObject physics(plugin, host, edit);
    physics.action(314, {F(1.0f), F(0.0f)});
    ASSERT_EQ(physics.integer(127), 0);
    physics.action(315, {F(std::nanf("")), F(0.0f)});
    EXPECT_EQ(physics.integer(127), 0) << "refused";
    physics.action(315, {F(0.0f), F(1.0f)});
    EXPECT_EQ(physics.integer(127), 0) << "the table is full";
    EXPECT_EQ(physics.integer(129), 1);
}

TEST_F(Controllers, MembershipIsKeptOncePerBodyAndRemovedByEveryForm) {
    PhysicsObject physics(plugin, host, Space());
    HostObject& object = host.addObject(1, 50, 50);
    physics.action(1, {O(object.object()), F(0.0f), F(0.0f), I(0), I(0)});
    AddBox(physics, 0, 20.0f, 20.0f, 1.0f);
    const int32_t other = BoxBody(physics, 200.0f, 50.0f, 20.0f, 20.0f, 1.0f);
    physics.action(314, {F(1.0f), F(0.0f)});
    physics.action(315, {F(0.0f), F(1.0f)});
    EXPECT_EQ(physics.integer(127), 1);
    EXPECT_EQ(physics.integer(129), 2);
    EXPECT_EQ(physics.condition(56, {}, 1), 1);
    EXPECT_EQ(physics.condition(56, {}, 2), 0);
    physics.action(306, {O(object.object()), I(0)});
    physics.action(306, {O(object.object()), I(0)});
    physics.action(307, {I(other), I(0)});
    EXPECT_EQ(physics.integer(131, {I(0)}), 2);
    physics.action(308, {O(object.object()), I(0)});
    EXPECT_EQ(physics.integer(131, {I(0)}), 1);
    EXPECT_EQ(physics.integer(132, {I(0)}), other);
    physics.action(309, {I(other), I(0)});
    EXPECT_EQ(physics.integer(131, {I(0)}), 0);
    physics.action(307, {I(0), I(1)});
    physics.action(307, {I(other), I(1)});
    physics.action(310, {I(1)});
    EXPECT_EQ(physics.integer(131, {I(1)}), 0);
    Run(physics, 10);
    EXPECT_EQ(physics.real(1, {I(0)}), 0.0f) << "a cleared controller drives nothing";
    physics.action(311, {I(0)});
    EXPECT_EQ(physics.integer(129), 1);
    EXPECT_EQ(physics.integer(130, {I(0)}), 1) << "the remaining controller's id";
    EXPECT_EQ(physics.condition(56, {}, 0), 0);
}

} // namespace
