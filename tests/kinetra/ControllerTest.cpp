// Controllers checked against physics: constant force and acceleration, tensor damping, an
// orbit under mutual gravity and a body floating at the buoyancy equilibrium; and the rules of
// membership and of which members a law acts on.
#include "Dynamics/Controllers/knBuoyancyController.h"
#include "Dynamics/Controllers/knConstantAccelController.h"
#include "Dynamics/Controllers/knConstantForceController.h"
#include "Dynamics/Controllers/knGravityController.h"
#include "Dynamics/Controllers/knTensorDampingController.h"
#include "Dynamics/knTimeStep.h"
#include "KinetraSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kntest;

namespace {

const float kDt = 1.0f / 60.0f;
const double kPi = 3.14159265358979323846;

void StepFor(knWorld* world, int steps) {
    for (int i = 0; i < steps; ++i) world->Step(kDt, 10, 8);
}

struct ControllerFixture : testing::Test {
    knWorldSettings settings = DefaultSettings();
    WorldPtr world = MakeWorld(&settings, knVec2(0.0f, 0.0f), false);
};

struct Segments : knDebugDraw {
    struct Segment {
        knVec2 p1, p2;
        knColor color;
    };
    std::vector<Segment> segments;
    void DrawPolygon(const knVec2*, std::int32_t, const knColor&) override {}
    void DrawSolidPolygon(const knVec2*, std::int32_t, const knColor&) override {}
    void DrawCircle(const knVec2&, float, const knColor&) override {}
    void DrawSolidCircle(const knVec2&, float, const knVec2&, const knColor&) override {}
    void DrawSegment(const knVec2& p1, const knVec2& p2, const knColor& c) override {
        segments.push_back({p1, p2, c});
    }
    void DrawXForm(const knXForm&) override {}
};

} // namespace

TEST(Controllers, CarryTheirFourCharacterTags) {
    EXPECT_EQ(kn_constantForceTag, 0x63666320u);
    EXPECT_EQ(kn_constantAccelTag, 0x63616320u);
    EXPECT_EQ(kn_tensorDampingTag, 0x74646320u);
    EXPECT_EQ(kn_gravityTag, 0x67632020u);
    EXPECT_EQ(kn_buoyancyTag, 0x62632020u);
}

TEST_F(ControllerFixture, ConstantForceAndAccelerationFollowTheDiscreteStep) {
    knConstantForceControllerDef fd;
    fd.F.Set(3.0f, 0.0f);
    knController* force = world->CreateController(&fd);
    knConstantAccelControllerDef ad;
    ad.A.Set(0.0f, -2.0f);
    knController* accel = world->CreateController(&ad);
    EXPECT_EQ(force->GetType(), kn_constantForceTag);
    EXPECT_EQ(world->GetControllerList(), accel); // newest first

    knBody* pushed = AddCircle(world.get(), knVec2(0, 5), 0.5f);
    knBody* both = AddCircle(world.get(), knVec2(5, 5), 0.5f);
    knBody* asleep = AddCircle(world.get(), knVec2(10, 5), 0.5f);
    force->AddBody(pushed);
    force->AddBody(both);
    accel->AddBody(both);
    accel->AddBody(asleep);
    asleep->PutToSleep();

    const int n = 90;
    StepFor(world.get(), n);
    // a = F / m and v = A t, each exactly as the semi-implicit step integrates them.
    EXPECT_NEAR(pushed->GetLinearVelocity().x, 3.0 / pushed->GetMass() * n * kDt, 1e-4);
    EXPECT_NEAR(both->GetLinearVelocity().y, -2.0 * n * kDt, 1e-4);
    EXPECT_NEAR(both->GetLinearVelocity().x, pushed->GetLinearVelocity().x, 1e-6);
    // Sleeping members are left asleep and untouched.
    EXPECT_TRUE(asleep->IsSleeping());
    EXPECT_EQ(asleep->GetLinearVelocity(), knVec2(0, 0));
}

TEST_F(ControllerFixture, LawsNeverFeedAStaticMember) {
    // A static member is never integrated nor cleared: feeding it would let its velocity grow
    // without bound and fling whatever rests on it.
    world->SetGravity(knVec2(0, -10));
    knBody* ground = AddGround(world.get());
    knBody* box = AddBox(world.get(), knVec2(0, 0.5f), 0.5f, 0.5f);
    knConstantAccelControllerDef ad;
    ad.A.Set(5.0f, 0.0f);
    knConstantForceControllerDef fd;
    fd.F.Set(100.0f, 0.0f);
    knTensorDampingControllerDef td;
    td.T = knMat22(knVec2(2, 0), knVec2(0, 2)); // an amplifier, to make the point
    td.maxTimestep = 0.0f;
    for (knControllerDef* def : std::initializer_list<knControllerDef*>{&ad, &fd, &td})
        world->CreateController(def)->AddBody(ground);

    StepFor(world.get(), 120);
    EXPECT_EQ(ground->GetLinearVelocity(), knVec2(0, 0));
    EXPECT_EQ(ground->m_force, knVec2(0, 0));
    EXPECT_NEAR(box->GetPosition().x, 0.0f, 1e-3);
    EXPECT_NEAR(box->GetLinearVelocity().Length(), 0.0f, 1e-3);
}

TEST_F(ControllerFixture, TensorDampingScalesTheVelocityInBodyCoordinates) {
    knBody* body = AddBox(world.get(), knVec2(0, 5), 0.5f, 0.5f, Material{}, 0.7f);
    body->SetLinearVelocity(knVec2(4, -2));
    knTensorDampingControllerDef td;
    td.T = knMat22(knVec2(-3, 0), knVec2(0, -3));
    td.maxTimestep = 0.0f;
    knController* damping = world->CreateController(&td);
    damping->AddBody(body);

    const int n = 30;
    StepFor(world.get(), n);
    // T = lambda I: v_n = v0 (1 + h lambda)^n, whatever the body's rotation.
    double factor = std::pow(1.0 - 3.0 * kDt, n);
    EXPECT_NEAR(body->GetLinearVelocity().x, 4 * factor, 1e-4);
    EXPECT_NEAR(body->GetLinearVelocity().y, -2 * factor, 1e-4);

    // With maxTimestep below dt, the step is clamped to it; a step of dt 0 changes nothing.
    static_cast<knTensorDampingController*>(damping)->maxTimestep = 0.5f * kDt;
    knVec2 v = body->GetLinearVelocity();
    world->Step(kDt, 10, 8);
    EXPECT_NEAR(body->GetLinearVelocity().x, v.x * (1 - 3.0 * 0.5 * kDt), 1e-5);
    v = body->GetLinearVelocity();
    world->Step(0.0f, 10, 8);
    EXPECT_EQ(body->GetLinearVelocity(), v);
}

TEST_F(ControllerFixture, MutualGravityHoldsACircularOrbit) {
    // A light moon on a circular orbit about a heavy planet: T = 2 pi sqrt(r^3 / (G (M + m))).
    const float G = 1.0f, r = 10.0f;
    knBody* planet = AddCircle(world.get(), knVec2(0, 0), 1.0f, Material{100.0f});
    knBody* moon = AddCircle(world.get(), knVec2(r, 0), 0.1f, Material{1.0f});
    const double M = planet->GetMass(), m = moon->GetMass();
    // Each body circles the barycentre, at the relative speed sqrt(G (M + m) / r) between them.
    const double vRel = std::sqrt(G * (M + m) / r);
    moon->SetLinearVelocity(knVec2(0.0f, float(vRel * M / (M + m))));
    planet->SetLinearVelocity(knVec2(0.0f, float(-vRel * m / (M + m))));

    knGravityControllerDef gd;
    gd.G = G;
    gd.invSqr = true;
    gd.maxForce = 0.0f;
    knController* gravity = world->CreateController(&gd);
    gravity->AddBody(planet);
    gravity->AddBody(moon);

    const double period = 2 * kPi * std::sqrt(r * r * r / (G * (M + m)));
    const int steps = int(3 * period / kDt);
    double minR = 1e9, maxR = 0;
    std::vector<double> crossings;
    double lastY = 0;
    for (int i = 0; i < steps; ++i) {
        world->Step(kDt, 10, 8);
        knVec2 d = moon->GetWorldCenter() - planet->GetWorldCenter();
        minR = std::min(minR, double(d.Length()));
        maxR = std::max(maxR, double(d.Length()));
        if (lastY < 0 && d.y >= 0) crossings.push_back(i * kDt);
        lastY = d.y;
    }
    EXPECT_NEAR(minR, r, 0.01 * r);
    EXPECT_NEAR(maxR, r, 0.01 * r);
    ASSERT_GE(crossings.size(), 2u);
    EXPECT_NEAR((crossings.back() - crossings.front()) / double(crossings.size() - 1), period, 0.01 * period);
}

TEST_F(ControllerFixture, GravityWakesEveryPairItActsOnAndSkipsCoincidentCentres) {
    knBody* a = AddCircle(world.get(), knVec2(0, 0), 0.5f);
    knBody* b = AddCircle(world.get(), knVec2(3, 0), 0.5f);
    knBody* c = AddCircle(world.get(), knVec2(3, 0), 0.5f); // on top of b
    knGravityControllerDef gd;
    gd.G = 2.0f;
    gd.invSqr = false;
    gd.maxForce = 0.3f;
    knController* gravity = world->CreateController(&gd);
    for (knBody* body : {a, b, c}) {
        gravity->AddBody(body);
        body->PutToSleep();
    }
    gravity->Step(knTimeStep{kDt, 60.0f, 1.0f, 10, 8, true});
    for (knBody* body : {a, b, c}) EXPECT_FALSE(body->IsSleeping());
    // a pulls b and c each with at most maxForce; b and c pull each other with nothing.
    EXPECT_NEAR(a->m_force.x, 0.6f, 1e-5);
    EXPECT_NEAR(b->m_force.x, -0.3f, 1e-5);
    EXPECT_NEAR(c->m_force.x, -0.3f, 1e-5);
}

TEST_F(ControllerFixture, MembershipEdgesComeAndGo) {
    ReportRecorder recorder;
    knConstantAccelControllerDef ad;
    ad.A.Set(1, 0);
    knController* c = world->CreateController(&ad);
    knBody* a = AddCircle(world.get(), knVec2(0, 0), 0.5f);
    knBody* b = AddCircle(world.get(), knVec2(3, 0), 0.5f);

    c->AddBody(a);
    c->AddBody(a); // a member twice
    c->AddBody(b);
    EXPECT_EQ(c->m_bodyCount, 3);
    c->RemoveBody(a);
    EXPECT_EQ(c->m_bodyCount, 2);
    ASSERT_NE(a->m_controllerList, nullptr);
    EXPECT_EQ(a->m_controllerList->controller, c);

    // Removing a body that is no member is reported and changes nothing.
    knBody* stranger = AddCircle(world.get(), knVec2(6, 0), 0.5f);
    c->RemoveBody(stranger);
    EXPECT_TRUE(recorder.Saw("edge!=NULL"));
    EXPECT_EQ(c->m_bodyCount, 2);

    // A body that goes leaves its controllers; a controller that goes leaves its bodies.
    EXPECT_TRUE(world->DestroyBody(b));
    EXPECT_EQ(c->m_bodyCount, 1);
    world->DestroyController(c);
    EXPECT_EQ(a->m_controllerList, nullptr);
    EXPECT_EQ(world->GetControllerCount(), 0);
}

TEST_F(ControllerFixture, ABoxFloatsAtTheBuoyancyEquilibrium) {
    // A box of density 0.5 in a fluid of density 1 floats half submerged.
    world->SetGravity(knVec2(0, -10));
    knBody* box = AddBox(world.get(), knVec2(0, 3), 1.0f, 0.5f, Material{0.5f});
    knBuoyancyControllerDef bd;
    bd.offset = 2.0f;
    bd.density = 1.0f;
    bd.linearDrag = 2.0f;
    bd.angularDrag = 1.0f;
    bd.useDensity = true;
    knController* fluid = world->CreateController(&bd);
    fluid->AddBody(box);

    StepFor(world.get(), 600);
    EXPECT_NEAR(box->GetPosition().y, 2.0f, 0.02f * 1.0f); // half of its height of 1 below the surface
    EXPECT_NEAR(box->GetLinearVelocity().Length(), 0.0f, 1e-3);
    EXPECT_NEAR(box->GetAngle(), 0.0f, 1e-3);
}

TEST_F(ControllerFixture, BuoyancyLiftsWhatIsUnderTheSurface) {
    world->SetGravity(knVec2(0, -10));
    knBuoyancyControllerDef bd;
    bd.offset = 10.0f;
    bd.density = 2.0f;
    auto* fluid = static_cast<knBuoyancyController*>(world->CreateController(&bd));
    knBody* deep = AddBox(world.get(), knVec2(0, 0), 1.0f, 1.0f);
    knBody* dry = AddBox(world.get(), knVec2(5, 20), 1.0f, 1.0f);
    knBody* asleep = AddBox(world.get(), knVec2(10, 0), 1.0f, 1.0f);
    for (knBody* b : {deep, dry, asleep}) fluid->AddBody(b);
    asleep->PutToSleep();

    fluid->Step(knTimeStep{kDt, 60.0f, 1.0f, 10, 8, true});
    // Density x area x -gravity at the centroid; nothing above the surface or asleep.
    EXPECT_NEAR(deep->m_force.y, 2.0f * 4.0f * 10.0f, 1e-3);
    EXPECT_NEAR(deep->m_torque, 0.0f, 1e-4);
    EXPECT_EQ(dry->m_force, knVec2(0, 0));
    EXPECT_TRUE(asleep->IsSleeping());
    EXPECT_EQ(asleep->m_force, knVec2(0, 0));
    EXPECT_EQ(fluid->gravity, knVec2(0, -10)); // the world's gravity, taken at the step

    // A body that only turns has no inertia-to-mass ratio: its angular drag is nothing.
    knBody* spinner = AddBox(world.get(), knVec2(-5, 0), 1.0f, 1.0f);
    knMassData md{0.0f, knVec2(0, 0), 1.0f};
    spinner->SetMass(&md);
    spinner->SetAngularVelocity(2.0f);
    fluid->angularDrag = 1.0f;
    fluid->AddBody(spinner);
    fluid->Step(knTimeStep{kDt, 60.0f, 1.0f, 10, 8, true});
    EXPECT_EQ(spinner->m_torque, 0.0f);
}

TEST_F(ControllerFixture, BuoyancyDrawsItsSurface) {
    knBuoyancyControllerDef bd;
    bd.normal.Set(0, 1);
    bd.offset = 3.0f;
    world->CreateController(&bd);
    Segments draw;
    draw.SetFlags(knDebugDraw::e_controllerBit);
    world->SetDebugDraw(&draw);
    world->Step(kDt, 10, 8);
    ASSERT_EQ(draw.segments.size(), 1u);
    EXPECT_EQ(draw.segments[0].p1, knVec2(1000, 3));
    EXPECT_EQ(draw.segments[0].p2, knVec2(-1000, 3));
    EXPECT_EQ(draw.segments[0].color.b, 0.8f);
    world->SetDebugDraw(nullptr);
}
