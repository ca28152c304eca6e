// The world step checked against physics: discrete trajectories, collisions, friction on
// slopes, stacks that come to rest, and the island's damping, clamps and sleep.
#include "Dynamics/Joints/knRevoluteJoint.h"
#include "KinetraSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kntest;

namespace {

// Sixty steps make one simulated second, which the expected speeds and distances below build on.
const float kDt = 1.0f / 60.0f;

void StepFor(knWorld* world, int steps, int velocityIterations = 10, int positionIterations = 8) {
    for (int i = 0; i < steps; ++i) world->Step(kDt, velocityIterations, positionIterations);
}

// A static slope through the origin, its top face at angle theta, and a box resting on it.
struct Slope {
    knBody* slope;
    knBody* box;
    knVec2 along; // down the slope
};

// The normal is the slope's up direction turned by theta. The slope's centre lies one half-height
// (1) below the origin along it, which puts the top face through the origin, and the box's centre
// lies its own half-height (0.5) above, so the two start just touching. For a positive theta the
// downhill side is to the left, so both components of along are negative.
Slope MakeSlope(knWorld* world, float theta, float friction) {
    Material m;
    m.friction = friction;
    knVec2 normal(-std::sin(theta), std::cos(theta));
    Slope s;
    s.slope = AddBox(world, -1.0f * normal, 40.0f, 1.0f, m, theta, false);
    s.box = AddBox(world, 0.5f * normal, 0.5f, 0.5f, m, theta);
    s.along = knVec2(-std::cos(theta), -std::sin(theta));
    return s;
}

// Row i holds rows - i boxes centred on x = 0, in rows one box height apart. The boxes are 1 wide
// and spaced 1.05, which leaves gaps of 0.05; with 20 rows the bottom row runs from x = -9.975 to
// 9.975. The top box is pushed last, and callers may rely on finding it at back().
std::vector<knBody*> BuildPyramid(knWorld* world, int rows) {
    std::vector<knBody*> boxes;
    for (int i = 0; i < rows; ++i) {
        int count = rows - i;
        for (int j = 0; j < count; ++j) {
            float x = (float(j) - 0.5f * float(count - 1)) * 1.05f;
            boxes.push_back(AddBox(world, knVec2(x, 0.5f + float(i)), 0.5f, 0.5f));
        }
    }
    return boxes;
}

// One waking body makes this false; an empty list counts as asleep.
bool AllAsleep(const std::vector<knBody*>& bodies) {
    for (knBody* b : bodies)
        if (!b->IsSleeping()) return false;
    return true;
}

} // namespace

TEST(Physics, FreeFallAndProjectileFollowTheDiscreteStep) {
    knWorldSettings s = DefaultSettings();
    WorldPtr world = MakeWorld(&s, knVec2(0, -10), false);
    knBody* drop = AddCircle(world.get(), knVec2(0, 100), 0.5f);
    knBody* thrown = AddCircle(world.get(), knVec2(-50, 100), 0.5f);
    thrown->SetLinearVelocity(knVec2(5, 8));
    const int n = 120;
    StepFor(world.get(), n);
    // Velocity first, then position: y_n = y0 + v0 n dt - g dt^2 n (n + 1) / 2.
    const double g = 10, dt = 1.0 / 60;
    // With 120 steps this gives 10 / 3600 * 7260, about 20.17, where the continuous formula would
    // give 20. The tolerance of 1e-3 is tight enough to tell the two apart, so a change in the
    // order of integration fails here.
    const double fall = g * dt * dt * n * (n + 1) / 2;
    EXPECT_NEAR(drop->GetLinearVelocity().y, -g * dt * n, 1e-4);
    EXPECT_NEAR(drop->GetPosition().y, 100 - fall, 1e-3);
    EXPECT_NEAR(thrown->GetPosition().x, -50 + 5 * dt * n, 1e-3);
    EXPECT_NEAR(thrown->GetPosition().y, 100 + 8 * dt * n - fall, 1e-3);
    EXPECT_EQ(thrown->GetLinearVelocity().x, 5.0f);
}

TEST(Physics, DampingScalesVelocityByItsClampedFactor) {
    struct Case {
        float damping;
        double factor;
    };
    // The factor per step is 1 - damping * dt, held between 0 and 1. Damping 2 gives about 0.967,
    // which leaves a speed of 10 at about 3.62 after 30 steps; 100 would give a negative factor
    // and is held at 0, and -3 would speed the body up and is held at 1.
    const Case kCases[] = {{2.0f, 1.0 - 2.0 / 60}, {100.0f, 0.0}, {-3.0f, 1.0}};
    for (const Case& c : kCases) {
        knWorldSettings s = DefaultSettings();
        WorldPtr world = MakeWorld(&s, knVec2(0, 0), false);
        knBody* b = AddCircle(world.get(), knVec2(0, 0), 0.5f);
        b->m_linearDamping = c.damping;
        b->m_angularDamping = c.damping;
        b->SetLinearVelocity(knVec2(10, 0));
        b->SetAngularVelocity(4);
        StepFor(world.get(), 30);
        EXPECT_NEAR(b->GetLinearVelocity().x, 10 * std::pow(c.factor, 30), 1e-3) << c.damping;
        EXPECT_NEAR(b->GetAngularVelocity(), 4 * std::pow(c.factor, 30), 1e-3) << c.damping;
    }
}

TEST(Physics, SpeedsAreClampedToExactlyTheirMaximum) {
    knWorldSettings s = DefaultSettings();
    WorldPtr world = MakeWorld(&s, knVec2(0, 0), false);
    knBody* b = AddCircle(world.get(), knVec2(0, 0), 0.5f);
    // The speed is 500, so the clamp to 200 scales both components by 0.4 and keeps the direction.
    // Clamping each component by itself would not give (120, 160).
    b->SetLinearVelocity(knVec2(300, 400));
    // Negative, so the check also shows that the clamp keeps the sign of the spin.
    b->SetAngularVelocity(-1000);
    StepFor(world.get(), 1);
    EXPECT_NEAR(b->GetLinearVelocity().x, 120.0f, 1e-3f);
    EXPECT_NEAR(b->GetLinearVelocity().y, 160.0f, 1e-3f);
    EXPECT_EQ(b->GetAngularVelocity(), -250.0f);
}

TEST(Physics, CollisionsConserveMomentumAndTheRightEnergy) {
    struct Case {
        const char* what;
        float density2, restitution;
    };
    // The radii are equal, so the density ratio is also the mass ratio.
    const Case kCases[] = {{"elastic, equal masses", 1, 1}, {"elastic, 1:3", 3, 1}, {"inelastic, 1:3", 3, 0}};
    for (const Case& c : kCases) {
        knWorldSettings s = DefaultSettings();
        WorldPtr world = MakeWorld(&s, knVec2(0, 0), false);
        Material m1{1.0f, 0.0f, c.restitution}, m2{c.density2, 0.0f, c.restitution};
        knBody* a = AddCircle(world.get(), knVec2(0, 0), 0.5f, m1);
        // The surfaces start 2 apart and close at 5 per second, so they meet after about 0.4
        // seconds, well inside the 60 steps.
        knBody* b = AddCircle(world.get(), knVec2(3, 0), 0.5f, m2);
        const double v = 5, ma = a->GetMass(), mb = b->GetMass();
        a->SetLinearVelocity(knVec2(float(v), 0));
        StepFor(world.get(), 60);

        double p = ma * a->GetLinearVelocity().x + mb * b->GetLinearVelocity().x;
        EXPECT_NEAR(p, ma * v, 1e-5 * ma * v) << c.what;
        EXPECT_NEAR(ma * a->GetLinearVelocity().y + mb * b->GetLinearVelocity().y, 0.0, 1e-5) << c.what;
        double e = 0.5 * ma * std::pow(a->GetLinearVelocity().x, 2) +
                   0.5 * mb * std::pow(b->GetLinearVelocity().x, 2);
        double va, vb;
        // Closed forms for a head-on collision with b at rest. At 1:3 the elastic case gives -2.5
        // and 2.5, the inelastic one a common 1.25.
        if (c.restitution == 1) {
            va = (ma - mb) / (ma + mb) * v, vb = 2 * ma / (ma + mb) * v;
        } else {
            va = vb = ma * v / (ma + mb);
        }
        double expected = 0.5 * ma * va * va + 0.5 * mb * vb * vb;
        // The tolerance is one percent of the energy before the collision, not of the expected
        // one, which is smaller in the inelastic case.
        EXPECT_NEAR(e, expected, 0.01 * 0.5 * ma * v * v) << c.what;
        EXPECT_NEAR(a->GetLinearVelocity().x, va, 0.05) << c.what;
        EXPECT_NEAR(b->GetLinearVelocity().x, vb, 0.05) << c.what;
    }
}

TEST(Physics, SlowApproachDoesNotBounce) {
    knWorldSettings s = DefaultSettings();
    WorldPtr world = MakeWorld(&s, knVec2(0, 0), false);
    Material bouncy{1.0f, 0.0f, 1.0f};
    knBody* a = AddCircle(world.get(), knVec2(0, 0), 0.5f, bouncy);
    // The gap of 0.2 closes in about 0.4 seconds. With full restitution the equal circles would
    // swap velocities; without a bounce they move on together, which is what the last check asks
    // for.
    knBody* b = AddCircle(world.get(), knVec2(1.2f, 0), 0.5f, bouncy);
    a->SetLinearVelocity(knVec2(0.5f, 0)); // below the velocity threshold of 1
    StepFor(world.get(), 60);
    EXPECT_NEAR(a->GetLinearVelocity().x, b->GetLinearVelocity().x, 0.02f);
}

TEST(Physics, BoxesOnSlopesHoldOrSlideAtTheFrictionAngle) {
    struct Case {
        float degrees, friction;
    };
    // A box holds while tan(theta) is at most the friction. For 0.5 the limit is about 26.6
    // degrees, so 25 and 28 test it closely from both sides.
    const Case kCases[] = {{20, 0.5f}, {25, 0.5f}, {28, 0.5f}, {30, 0.5f}, {30, 0.2f}, {10, 0.0f}};
    for (const Case& c : kCases) {
        knWorldSettings s = DefaultSettings();
        WorldPtr world = MakeWorld(&s, knVec2(0, -10), false);
        const float theta = c.degrees * kn_pi / 180.0f;
        Slope slope = MakeSlope(world.get(), theta, c.friction);
        // The expected acceleration down the slope, also used to choose the branch below: zero or
        // less means the box must hold. For 30 degrees and friction 0.2 it is about 3.27.
        const double a = 10 * (std::sin(theta) - c.friction * std::cos(theta));
        // The first half second is left out of the measurement, which starts from the position and
        // speed read after it.
        StepFor(world.get(), 30);
        knVec2 start = slope.box->GetPosition();
        float v0 = knDot(slope.box->GetLinearVelocity(), slope.along);
        StepFor(world.get(), 60);
        float v1 = knDot(slope.box->GetLinearVelocity(), slope.along);
        float travelled = knDot(slope.box->GetPosition() - start, slope.along);
        if (a <= 0) {
            StepFor(world.get(), 240); // five seconds in all
            travelled = knDot(slope.box->GetPosition() - start, slope.along);
            EXPECT_LT(std::abs(travelled), 0.01f) << c.degrees << " " << c.friction;
        } else {
            // The 60 steps between the two readings last one second, so the change in speed is the
            // acceleration itself.
            EXPECT_NEAR((v1 - v0) / 1.0, a, 0.02 * a + 0.01) << c.degrees << " " << c.friction;
            EXPECT_GT(travelled, 0.0f);
        }
        EXPECT_LT(std::abs(slope.box->GetAngle() - theta), 0.01f) << "slides flat, does not tumble";
    }
}

TEST(Physics, AStackOfTenBoxesComesToRestAndSleeps) {
    knWorldSettings s = DefaultSettings();
    WorldPtr world = MakeWorld(&s);
    AddGround(world.get());
    std::vector<knBody*> boxes;
    for (int i = 0; i < 10; ++i) boxes.push_back(AddBox(world.get(), knVec2(0, 0.5f + i * 1.0f), 0.5f, 0.5f));
    // The loop ends as soon as every box sleeps; 600 steps, or ten seconds, is only the limit
    // after which the test fails.
    int steps = 0;
    while (!AllAsleep(boxes) && steps < 600) world->Step(kDt, 10, 8), ++steps;
    EXPECT_TRUE(AllAsleep(boxes)) << "after " << steps << " steps";
    for (int i = 0; i < 10; ++i) {
        EXPECT_LT(std::abs(boxes[i]->GetPosition().x), 0.05f) << i;
        EXPECT_NEAR(boxes[i]->GetPosition().y, 0.5f + i, 0.05f) << i;
        EXPECT_LT(std::abs(boxes[i]->GetAngle()), 0.01f) << i;
    }
}

TEST(Physics, APyramidOfTwentyRowsComesToRestWithoutDriftingApart) {
    knWorldSettings s = DefaultSettings();
    WorldPtr world = MakeWorld(&s);
    AddGround(world.get(), 40.0f);
    std::vector<knBody*> boxes = BuildPyramid(world.get(), 20);
    // 20 * 21 / 2 boxes. Stopping here on a wrong count keeps the checks below from judging
    // another scene.
    ASSERT_EQ(boxes.size(), 210u);
    std::vector<knVec2> start;
    for (knBody* b : boxes) start.push_back(b->GetPosition());
    int steps = 0;
    while (!AllAsleep(boxes) && steps < 1200) world->Step(kDt, 10, 8), ++steps;
    EXPECT_TRUE(AllAsleep(boxes)) << "after " << steps << " steps";
    float worst = 0.0f;

    // Tracks the largest displacement of any box, so one box that slid away cannot hide behind an
    // average.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        worst = std::max(worst, knDistance(boxes[i]->GetPosition(), start[i]));
    EXPECT_LT(worst, 0.1f);
    EXPECT_LT(knDistance(boxes.back()->GetPosition(), start.back()), 0.1f); // the top box
}

TEST(Physics, SteppingIsDeterministic) {
    knWorldSettings s = DefaultSettings();
    WorldPtr first = MakeWorld(&s), second = MakeWorld(&s);
    for (knWorld* w : {first.get(), second.get()}) {
        AddGround(w, 40.0f);
        BuildPyramid(w, 12);
        // Circles are 0.5 apart in x, less than their diameter of 0.6, but neighbours differ in
        // height by at least 0.7, so they start without overlap.
        for (int i = 0; i < 40; ++i) AddCircle(w, knVec2(-10.0f + 0.5f * i, 20.0f + 0.7f * (i % 5)), 0.3f);
    }
    // Stepped in turns, so any state shared between worlds would show.
    for (int i = 0; i < 300; ++i) {
        first->Step(kDt, 10, 8);
        second->Step(kDt, 10, 8);
        if (i % 50 == 0) {
            // Comparing along the way narrows down the step where two runs part, and the assertion
            // stops at the first difference.
            ASSERT_EQ(StateHash(first.get()), StateHash(second.get())) << i;
        }
    }
    EXPECT_EQ(StateHash(first.get()), StateHash(second.get()));
    // Two hashes of zero would also compare equal and prove nothing.
    EXPECT_NE(StateHash(first.get()), 0u);
}

// The state a scene of contacts reaches, as this engine has always computed it: a pile of boxes
// and circles, a pinned pendulum swinging into it and fast circles shot at the walls, so the step
// runs the position corrections of contacts and joints, continuous sub-steps and sleep. Any change
// to the order or the operands of the step's arithmetic moves the hash.
TEST(Physics, AContactSceneKeepsItsRecordedState) {
    ReportRecorder recorder;
    knWorldSettings s = DefaultSettings();
    WorldPtr world = MakeWorld(&s);
    knWorld* w = world.get();
    AddGround(w, 20.0f);
    // The walls' inner faces stand at x = -19 and 19, and they reach from the ground up to y = 20.
    AddBox(w, knVec2(-20.0f, 10.0f), 1.0f, 10.0f, Material{}, 0.0f, false);
    AddBox(w, knVec2(20.0f, 10.0f), 1.0f, 10.0f, Material{}, 0.0f, false);
    BuildPyramid(w, 8);
    for (int i = 0; i < 60; ++i)
        AddCircle(w, knVec2(-15.0f + 0.5f * float(i % 30), 12.0f + 0.8f * float(i / 30)),
                  0.2f + 0.02f * float(i % 7), Material{1.0f, 0.4f, 0.2f});
    knBody* bob = AddBox(w, knVec2(-12.0f, 9.0f), 0.6f, 0.3f, Material{}, 0.3f);
    knRevoluteJointDef pin;
    // The pin is 6 to the right of the bob at the same height, so the pendulum starts level and
    // swings down.
    pin.Initialize(w->GetGroundBody(), bob, knVec2(-6.0f, 9.0f));
    w->CreateJoint(&pin);
    std::int64_t events = 0;
    for (int i = 0; i < 240; ++i) {
        // Six shots in all, alternately to the right and to the left. At 150 a circle covers 2.5
        // in a full step, more than the wall's thickness of 2, so a step without continuous
        // collision could carry it past the wall.
        if (i % 40 == 0) {
            knBody* shot = AddCircle(w, knVec2(0.0f, 15.0f), 0.1f);
            shot->SetLinearVelocity(knVec2(i % 80 == 0 ? 150.0f : -150.0f, -20.0f));
        }
        // Steps 49, 99, 149 and 199 are a quarter shorter, so the recorded state also depends on
        // how the step handles a changing time step.
        w->Step(i % 50 == 49 ? 0.75f * kDt : kDt, 10, 8);
        events += w->GetTOIEventCount();
    }
    // Shows that the continuous sub-steps really ran; without them the hash would cover less than
    // it is meant to.
    EXPECT_GT(events, 0);
    EXPECT_EQ(StateHash(w), 0xe783ad0948498f77ull) << std::hex << StateHash(w);
    EXPECT_EQ(recorder.Count(), 0u);
}

TEST(Physics, AnIslandSleepsOnlyWhenEveryBodyHasRested) {
    knWorldSettings s = DefaultSettings();
    WorldPtr world = MakeWorld(&s);
    AddGround(world.get());
    knBody* a = AddBox(world.get(), knVec2(-3, 0.5f), 0.5f, 0.5f);
    knBody* b = AddBox(world.get(), knVec2(-2, 0.5f), 0.5f, 0.5f); // touches a
    knBody* alone = AddBox(world.get(), knVec2(5, 0.5f), 0.5f, 0.5f);
    // b lies at rest like the others, so only this setting can keep its island awake.
    b->AllowSleeping(false);
    StepFor(world.get(), 120);
    EXPECT_TRUE(alone->IsSleeping());
    EXPECT_FALSE(a->IsSleeping()); // held awake by b through their contact
    b->AllowSleeping(true);
    StepFor(world.get(), 60);
    EXPECT_TRUE(a->IsSleeping() && b->IsSleeping());
    b->AllowSleeping(false);
    EXPECT_FALSE(b->IsSleeping()); // disallowing wakes it
}

TEST(Physics, ASpinningWheelWithoutMassKeepsSpinning) {
    // A body with inertia but no mass used to put its island to sleep in its first step.
    knWorldSettings s = DefaultSettings();
    WorldPtr world = MakeWorld(&s, knVec2(0, 0));
    knBodyDef bd;
    knBody* wheel = world->CreateBody(&bd);
    // No mass but an inertia of 2: the body counts as dynamic through its inertia alone.
    knMassData md{0.0f, knVec2(0, 0), 2.0f};
    wheel->SetMass(&md);
    ASSERT_TRUE(wheel->IsDynamic());
    wheel->SetAngularVelocity(3.0f);
    StepFor(world.get(), 120);
    EXPECT_FALSE(wheel->IsSleeping());
    // 3 radians per second over two seconds; an island put to sleep early would leave the angle
    // short.
    EXPECT_NEAR(wheel->GetAngle(), 6.0f, 1e-3f);
}

TEST(Physics, WithoutPositionIterationsOverlapStaysButImpulsesAreReported) {
    struct Results : knContactListener {
        float impulse = 0.0f;
        // Adds up the normal impulses over all reported contacts and both steps, so one report
        // with a positive impulse is enough.
        void Result(knContact*, const knContactResult* r) override { impulse += r->normalImpulse; }
    };
    for (int iterations : {0, 8}) {
        knWorldSettings s = DefaultSettings();
        WorldPtr world = MakeWorld(&s, knVec2(0, 0), false);
        AddGround(world.get());
        knBody* box = AddBox(world.get(), knVec2(0, 0.4f), 0.5f, 0.5f); // 0.1 deep
        Results results;
        world->SetContactListener(&results);
        // Moves the box further into the ground. Unless the velocity solver cancelled this, two
        // steps would sink it by about 0.03, far outside the tolerance of the case without
        // position iterations.
        box->SetLinearVelocity(knVec2(0, -1));
        world->Step(kDt, 10, iterations);
        world->Step(kDt, 10, iterations);
        EXPECT_GT(results.impulse, 0.0f);
        // Without position iterations the box neither sinks nor rises. With 8 it must recover more
        // than 0.02 of the 0.1 overlap within two steps; the check does not ask for all of it.
        if (iterations == 0)
            EXPECT_NEAR(box->GetPosition().y, 0.4f, 1e-4f);
        else
            EXPECT_GT(box->GetPosition().y, 0.42f);
    }
}
