// Joints checked against physics: a pendulum's period, motors reaching their speed, limits held,
// a spring's frequency, an Atwood machine, gear ratios; and the factory, the defaults and the
// faults the kinds guard against.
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
const double kPi = 3.14159265358979323846;

void StepFor(knWorld* world, int steps, int velocityIterations = 10, int positionIterations = 8) {
    for (int i = 0; i < steps; ++i) world->Step(kDt, velocityIterations, positionIterations);
}

struct JointFixture : testing::Test {
    knWorldSettings settings = DefaultSettings();
    WorldPtr world = MakeWorld(&settings, knVec2(0.0f, -10.0f), false);
    knBody* Ground() { return world->GetGroundBody(); }
};

struct GoodbyeLog : knDestructionListener {
    std::vector<knJoint*> joints;
    void SayGoodbye(knShape*) override {}
    void SayGoodbye(knJoint* j) override { joints.push_back(j); }
};

// Times of the upward zero crossings of a sampled signal, interpolated between samples.
std::vector<double> UpwardCrossings(const std::vector<double>& values, double dt) {
    std::vector<double> times;
    for (std::size_t i = 1; i < values.size(); ++i)
        if (values[i - 1] < 0.0 && values[i] >= 0.0)
            times.push_back(dt * (double(i - 1) + values[i - 1] / (values[i - 1] - values[i])));
    return times;
}

double MeanPeriod(const std::vector<double>& crossings) {
    return (crossings.back() - crossings.front()) / double(crossings.size() - 1);
}

} // namespace

TEST(JointDefs, StartWithTheirDefaults) {
    knJointDef base;
    EXPECT_EQ(base.type, e_unknownJoint);
    EXPECT_EQ(base.userData.body1Id, -1);
    EXPECT_EQ(base.userData.body2Id, -1);
    EXPECT_EQ(base.userData.jointId, -1);
    EXPECT_EQ(base.body1, nullptr);
    EXPECT_FALSE(base.collideConnected);

    knPulleyJointDef pulley;
    EXPECT_TRUE(pulley.collideConnected);
    EXPECT_EQ(pulley.ratio, 1.0f);
    EXPECT_EQ(pulley.groundAnchor1, knVec2(-1, 1));
    EXPECT_EQ(pulley.localAnchor2, knVec2(1, 0));
    knMouseJointDef mouse;
    EXPECT_EQ(mouse.frequencyHz, 5.0f);
    EXPECT_EQ(mouse.dampingRatio, 0.7f);
    EXPECT_EQ(knDistanceJointDef().length, 1.0f);
    knMaxMinJointDef maxMin;
    EXPECT_EQ(maxMin.minLength, 0.0f);
    EXPECT_EQ(maxMin.maxLength, 1.0f);
    EXPECT_EQ(knGearJointDef().ratio, 1.0f);
    EXPECT_EQ(knPrismaticJointDef().localAxis1, knVec2(1, 0));
    EXPECT_EQ(knLineJointDef().localAxis1, knVec2(1, 0));

    // Copies keep their kind.
    knRevoluteJointDef revolute;
    revolute.lowerAngle = -1.5f;
    std::unique_ptr<knJointDef> copy(revolute.Clone());
    auto* revoluteCopy = dynamic_cast<knRevoluteJointDef*>(copy.get());
    ASSERT_NE(revoluteCopy, nullptr);
    EXPECT_EQ(revoluteCopy->lowerAngle, -1.5f);
}

TEST_F(JointFixture, TheFactoryRefusesWhatNoKindCanBuild) {
    ReportRecorder recorder;
    knBody* a = AddBox(world.get(), knVec2(0, 5), 0.5f, 0.5f);
    knBody* b = AddBox(world.get(), knVec2(2, 5), 0.5f, 0.5f);

    knJointDef unknown;
    unknown.type = 9;
    unknown.body1 = a;
    unknown.body2 = b;
    EXPECT_EQ(world->CreateJoint(&unknown), nullptr);
    EXPECT_TRUE(recorder.Saw("false"));

    knRevoluteJointDef lonely;
    lonely.body1 = a;
    EXPECT_EQ(world->CreateJoint(&lonely), nullptr);
    EXPECT_TRUE(recorder.Saw("def->body1 != NULL && def->body2 != NULL"));

    // A type field that does not match the definition's kind.
    knJointDef wrongKind;
    wrongKind.type = e_revoluteJoint;
    wrongKind.body1 = a;
    wrongKind.body2 = b;
    EXPECT_EQ(world->CreateJoint(&wrongKind), nullptr);

    knPulleyJointDef pulley;
    pulley.body1 = a;
    pulley.body2 = b;
    pulley.ratio = 0.0f;
    EXPECT_EQ(world->CreateJoint(&pulley), nullptr);
    EXPECT_TRUE(recorder.SawIn("def->ratio != 0.0f", "Source\\Dynamics\\Joints\\knPulleyJoint"));
    pulley.ratio = -2.0f;
    EXPECT_EQ(world->CreateJoint(&pulley), nullptr);

    knDistanceJointDef distance;
    distance.Initialize(a, b, a->GetPosition(), b->GetPosition());
    knJoint* notGearable = world->CreateJoint(&distance);
    knRevoluteJointDef rd;
    rd.Initialize(Ground(), a, a->GetPosition());
    knJoint* revolute = world->CreateJoint(&rd);
    knGearJointDef gear;
    gear.joint1 = revolute;
    EXPECT_EQ(world->CreateJoint(&gear), nullptr);
    EXPECT_TRUE(recorder.Saw("def->joint1 != NULL && def->joint2 != NULL"));
    gear.joint2 = notGearable;
    EXPECT_EQ(world->CreateJoint(&gear), nullptr);
    EXPECT_TRUE(recorder.SawIn("type2 == e_revoluteJoint || type2 == e_prismaticJoint",
                               "Source\\Dynamics\\Joints\\knGearJoint"));

    EXPECT_EQ(world->GetJointCount(), 2);
}

TEST_F(JointFixture, EveryKindGivesBackTheMemoryItTook) {
    ReportRecorder recorder;
    knBody* a = AddBox(world.get(), knVec2(0, 5), 0.5f, 0.5f);
    knBody* b = AddBox(world.get(), knVec2(2, 5), 0.5f, 0.5f);

    std::vector<std::function<knJoint*()>> makers = {
        [&] {
            knRevoluteJointDef d;
            d.Initialize(a, b, knVec2(1, 5));
            return world->CreateJoint(&d);
        },
        [&] {
            knPrismaticJointDef d;
            d.Initialize(a, b, knVec2(1, 5), knVec2(1, 0));
            return world->CreateJoint(&d);
        },
        [&] {
            knDistanceJointDef d;
            d.Initialize(a, b, a->GetPosition(), b->GetPosition());
            return world->CreateJoint(&d);
        },
        [&] {
            knPulleyJointDef d;
            d.Initialize(a, b, knVec2(0, 10), knVec2(2, 10), a->GetPosition(), b->GetPosition(), 1.0f, 0.0f);
            return world->CreateJoint(&d);
        },
        [&] {
            knMouseJointDef d;
            d.body1 = Ground();
            d.body2 = b;
            d.target = b->GetPosition();
            return world->CreateJoint(&d);
        },
        [&] {
            knLineJointDef d;
            d.Initialize(a, b, knVec2(1, 5), knVec2(0, 1));
            return world->CreateJoint(&d);
        },
        [&] {
            knMaxMinJointDef d;
            d.Initialize(a, b, a->GetPosition(), b->GetPosition(), 1.0f, 3.0f);
            return world->CreateJoint(&d);
        },
    };
    // A first round takes the chunks; every later round must fit in them.
    for (auto& make : makers) world->DestroyJoint(make());
    const std::int32_t chunks = world->m_blockAllocator.GetChunkCount();
    const std::int32_t bytes = kn_byteCount;
    for (int round = 0; round < 200; ++round) {
        std::vector<knJoint*> joints;
        for (auto& make : makers) joints.push_back(make());
        for (knJoint* j : joints) ASSERT_NE(j, nullptr);
        for (knJoint* j : joints) world->DestroyJoint(j);
    }
    EXPECT_EQ(world->m_blockAllocator.GetChunkCount(), chunks);
    EXPECT_EQ(kn_byteCount, bytes);
    EXPECT_EQ(world->GetJointCount(), 0);
    EXPECT_EQ(recorder.Count(), 0u);
}

TEST_F(JointFixture, APendulumSwingsWithTheSmallAnglePeriod) {
    // A bob of radius r on a massless rod of length L: T = 2 pi sqrt((L^2 + r^2 / 2) / (g L)).
    const float L = 1.0f, r = 0.1f;
    const double theta0 = 5.0 * kPi / 180.0;
    knBody* bob =
        AddCircle(world.get(), knVec2(L * float(std::sin(theta0)), 5.0f - L * float(std::cos(theta0))), r);
    knRevoluteJointDef def;
    def.Initialize(Ground(), bob, knVec2(0, 5));
    auto* pin = static_cast<knRevoluteJoint*>(world->CreateJoint(&def));
    ASSERT_NE(pin, nullptr);

    std::vector<double> x;
    double maxSwing = 0.0;
    for (int i = 0; i < 60 * 25; ++i) {
        world->Step(kDt, 10, 8);
        knVec2 d = bob->GetWorldCenter() - knVec2(0, 5);
        x.push_back(d.x);
        maxSwing = std::max(maxSwing, std::abs(double(d.x)));
        // The rod holds its length.
        ASSERT_NEAR(d.Length(), L, 2 * settings.kn_linearSlop);
    }
    std::vector<double> crossings = UpwardCrossings(x, kDt);
    ASSERT_GE(crossings.size(), 10u);
    const double expected = 2 * kPi * std::sqrt((L * L + r * r / 2) / (10.0 * L));
    EXPECT_NEAR(MeanPeriod(crossings), expected, 0.01 * expected);
    // Little energy is lost over ten periods.
    double late = 0.0;
    for (std::size_t i = x.size() - 120; i < x.size(); ++i) late = std::max(late, std::abs(x[i]));
    EXPECT_GT(late, 0.95 * L * std::sin(theta0));
    EXPECT_LE(maxSwing, 1.001 * L * std::sin(theta0));
}

// A chain of thin links pinned end to end, hanging from the ground by its first and released
// from the horizontal: the pins hold the links together while it whips down, the swing gains no
// energy, and after every step each link's rotation is the one its angle gives, bit for bit
// (the corrections carry rotations on by small turns in between). A short chain is corrected in
// its island's order, a long one in even then odd places, which holds it less tight.
TEST_F(JointFixture, AChainReleasedFromTheHorizontalHoldsTogetherAndGainsNoEnergy) {
    struct Case {
        int links;
        double allowedGap;
    };
    for (const Case& c : {Case{30, 0.05}, Case{80, 0.15}}) {
        SCOPED_TRACE(c.links);
        world = MakeWorld(&settings, knVec2(0.0f, -10.0f), false);
        const int links = c.links;
        const float half = 0.25f, top = 50.0f;
        std::vector<knBody*> chain;
        std::vector<knJoint*> pins;
        for (int i = 0; i < links; ++i) {
            chain.push_back(AddBox(world.get(), knVec2(half * float(2 * i + 1), top), half, 0.0625f));
            knRevoluteJointDef def;
            def.Initialize(i == 0 ? Ground() : chain[std::size_t(i - 1)], chain.back(),
                           knVec2(2.0f * half * float(i), top));
            pins.push_back(world->CreateJoint(&def));
        }
        auto energy = [&] {
            double e = 0.0;
            for (knBody* b : chain) {
                const knVec2 v = b->GetLinearVelocity();
                const double w = b->GetAngularVelocity();
                e += 0.5 * b->GetMass() * double(knDot(v, v)) + 0.5 * b->GetInertia() * w * w +
                     b->GetMass() * 10.0 * double(b->GetWorldCenter().y);
            }
            return e;
        };
        const double start = energy();
        // What the swing turns into motion at its lowest: the chain's mass falling half its length.
        double mass = 0.0;
        for (knBody* b : chain) mass += b->GetMass();
        const double scale = mass * 10.0 * half * links;
        double worstGap = 0.0, lowest = 0.0;
        for (int i = 0; i < 240; ++i) {
            world->Step(kDt, 10, 10);
            for (knJoint* j : pins)
                worstGap = std::max(worstGap, double(knDistance(j->GetAnchor1(), j->GetAnchor2())));
            for (knBody* b : chain) {
                const knMat22 exact(b->GetAngle());
                ASSERT_TRUE(b->GetXForm().R.col1 == exact.col1 && b->GetXForm().R.col2 == exact.col2) << i;
            }
            EXPECT_LE(energy(), start + 0.01 * scale) << i;
            lowest = std::min(lowest, double(chain.back()->GetWorldCenter().y) - top);
        }
        EXPECT_LT(lowest, -0.8 * 2.0 * half * links); // it did swing down
        EXPECT_LT(worstGap, c.allowedGap);
    }
}

TEST_F(JointFixture, ARevoluteMotorRampsAtItsTorqueAndHoldsItsSpeed) {
    world->SetGravity(knVec2(0, 0));
    knBody* wheel = AddCircle(world.get(), knVec2(0, 5), 1.0f);
    const double I = wheel->GetInertia();
    knRevoluteJointDef def;
    def.Initialize(Ground(), wheel, wheel->GetWorldCenter());
    def.enableMotor = true;
    def.motorSpeed = 3.0f;
    def.maxMotorTorque = 2.0f;
    auto* motor = static_cast<knRevoluteJoint*>(world->CreateJoint(&def));

    StepFor(world.get(), 30);
    // alpha = tau / I until the speed is reached.
    EXPECT_NEAR(wheel->GetAngularVelocity(), 2.0 / I * 30 * kDt, 1e-3);
    EXPECT_NEAR(motor->GetMotorTorque(), kDt * 2.0f, 1e-6); // the impulse of one step
    StepFor(world.get(), 600);
    EXPECT_NEAR(wheel->GetAngularVelocity(), 3.0f, 1e-4);
    EXPECT_NEAR(motor->GetJointSpeed(), 3.0f, 1e-4);

    // A new speed takes effect, and the setter wakes the body.
    wheel->PutToSleep();
    motor->SetMotorSpeed(-1.0f);
    EXPECT_FALSE(wheel->IsSleeping());
    StepFor(world.get(), 600);
    EXPECT_NEAR(wheel->GetAngularVelocity(), -1.0f, 1e-4);
}

TEST_F(JointFixture, RevoluteLimitsHoldAFallingArm) {
    // An arm pinned at one end, released horizontally, may swing down only to -45 degrees.
    knBody* arm = AddBox(world.get(), knVec2(1, 5), 1.0f, 0.1f);
    knRevoluteJointDef def;
    def.Initialize(Ground(), arm, knVec2(0, 5));
    def.enableLimit = true;
    def.lowerAngle = -0.25f * kn_pi;
    def.upperAngle = 0.25f * kn_pi;
    auto* hinge = static_cast<knRevoluteJoint*>(world->CreateJoint(&def));

    float lowest = 0.0f;
    for (int i = 0; i < 300; ++i) {
        world->Step(kDt, 10, 8);
        lowest = std::min(lowest, hinge->GetJointAngle());
    }
    EXPECT_GT(lowest, -0.25f * kn_pi - 3 * settings.kn_angularSlop);
    EXPECT_NEAR(hinge->GetJointAngle(), -0.25f * kn_pi, 2 * settings.kn_angularSlop);
    EXPECT_NEAR(arm->GetAngularVelocity(), 0.0f, 1e-2);
    // Held against gravity: the limit torque balances m g (L / 2) cos 45 degrees.
    const double expected = arm->GetMass() * 10.0 * 1.0 * std::cos(kPi / 4);
    EXPECT_NEAR(std::abs(hinge->GetReactionTorque(60.0f)), expected, 0.05 * expected);

    // Equal limits lock the angle where it is, and the motor is not solved then.
    hinge->SetLimits(-0.25f * kn_pi, -0.25f * kn_pi);
    hinge->EnableMotor(true);
    hinge->SetMaxMotorTorque(1000.0f);
    hinge->SetMotorSpeed(5.0f);
    StepFor(world.get(), 60);
    EXPECT_EQ(hinge->m_limitState, e_equalLimits);
    EXPECT_NEAR(hinge->GetJointAngle(), -0.25f * kn_pi, 2 * settings.kn_angularSlop);
}

TEST_F(JointFixture, PrismaticSliderKeepsItsAxisLimitsAndMotor) {
    ReportRecorder recorder;
    world->SetGravity(knVec2(0, 0));
    // A slider on a horizontal axis, turning freely otherwise but for the joint.
    knBody* slider = AddBox(world.get(), knVec2(0, 5), 0.5f, 0.25f);
    const double m = slider->GetMass();
    knPrismaticJointDef def;
    def.Initialize(Ground(), slider, slider->GetPosition(), knVec2(1, 0));
    def.enableMotor = true;
    def.motorSpeed = 2.0f;
    def.maxMotorForce = 3.0f;
    def.enableLimit = true;
    def.lowerTranslation = -1.0f;
    def.upperTranslation = 2.0f;
    auto* joint = static_cast<knPrismaticJoint*>(world->CreateJoint(&def));

    StepFor(world.get(), 20);
    // a = F / m below the motor speed.
    EXPECT_NEAR(slider->GetLinearVelocity().x, 3.0 / m * 20 * kDt, 1e-3);
    EXPECT_NEAR(joint->GetJointSpeed(), slider->GetLinearVelocity().x, 1e-5);
    StepFor(world.get(), 200);
    // Held at the upper limit, on the axis, without turning.
    EXPECT_NEAR(joint->GetJointTranslation(), 2.0f, 2 * settings.kn_linearSlop);
    EXPECT_NEAR(slider->GetPosition().y, 5.0f, 1e-3);
    EXPECT_NEAR(slider->GetAngle(), 0.0f, 1e-3);
    EXPECT_LE(joint->m_impulse.z, 0.0f); // a limit impulse never changes sign at the limit

    joint->SetMotorSpeed(-5.0f);
    StepFor(world.get(), 300);
    EXPECT_NEAR(joint->GetJointTranslation(), -1.0f, 2 * settings.kn_linearSlop);
    EXPECT_GE(joint->m_impulse.z, 0.0f);
    EXPECT_EQ(recorder.Count(), 0u);
}

TEST_F(JointFixture, AFixedRotationSliderStaysFiniteAndOnItsAxis) {
    // Neither body can turn: reported at each step, and then solved as a slider with an idle
    // angle row instead of a singular block.
    ReportRecorder recorder;
    knBody* slider = AddFixedRotationBox(world.get(), knVec2(0, 5));
    knPrismaticJointDef def;
    const float k = 0.70710678f;
    def.Initialize(Ground(), slider, slider->GetPosition(), knVec2(k, k));
    world->CreateJoint(&def);

    StepFor(world.get(), 120);
    knVec2 p = slider->GetPosition();
    ASSERT_TRUE(p.IsValid());
    EXPECT_NEAR(p.x, p.y - 5.0f, 1e-3); // on the axis through (0, 5) at 45 degrees
    EXPECT_LT(p.y, 4.0f);               // sliding down it
    EXPECT_TRUE(recorder.Saw("b1->m_invI > 0.0f || b2->m_invI > 0.0f"));
    EXPECT_FALSE(recorder.Saw("det != 0.0f"));
}

TEST_F(JointFixture, ALineJointLetsAWheelTurnAndSlideOnItsAxle) {
    world->SetGravity(knVec2(0, 0));
    knBody* wheel = AddCircle(world.get(), knVec2(0, 5), 0.5f);
    knLineJointDef def;
    def.Initialize(Ground(), wheel, wheel->GetPosition(), knVec2(0, 1));
    def.enableLimit = true;
    def.lowerTranslation = -0.5f;
    def.upperTranslation = 0.5f;
    auto* axle = static_cast<knLineJoint*>(world->CreateJoint(&def));

    wheel->SetAngularVelocity(4.0f);
    wheel->SetLinearVelocity(knVec2(3.0f, 1.0f)); // across the axle and along it
    StepFor(world.get(), 120);
    EXPECT_NEAR(wheel->GetPosition().x, 0.0f, 1e-3);
    EXPECT_NEAR(axle->GetJointTranslation(), 0.5f, 2 * settings.kn_linearSlop);
    EXPECT_NEAR(wheel->GetAngularVelocity(), 4.0f, 1e-4); // the axle does not brake it
    EXPECT_EQ(axle->GetReactionTorque(60.0f), 0.0f);
    EXPECT_LE(axle->m_impulse.y, 0.0f);

    // A motor along the axle: a = F / m.
    axle->EnableLimit(false);
    axle->EnableMotor(true);
    axle->SetMaxMotorForce(2.0f);
    axle->SetMotorSpeed(-100.0f);
    wheel->SetLinearVelocity(knVec2(0, 0));
    StepFor(world.get(), 10);
    EXPECT_NEAR(wheel->GetLinearVelocity().y, -2.0 / wheel->GetMass() * 10 * kDt, 1e-3);
}

TEST_F(JointFixture, ASpringOscillatesAtItsFrequency) {
    world->SetGravity(knVec2(0, 0));
    struct Case {
        float frequency, damping;
    };
    for (Case c : {Case{1.0f, 0.0f}, Case{2.0f, 0.0f}, Case{1.0f, 1.0f}}) {
        WorldPtr w = MakeWorld(&settings, knVec2(0, 0), false);
        // Rest length 3, stretched by 0.5.
        knBody* mass = AddCircle(w.get(), knVec2(3.5f, 5), 0.25f);
        knDistanceJointDef def;
        def.Initialize(w->GetGroundBody(), mass, knVec2(0, 5), mass->GetWorldCenter());
        def.length = 3.0f;
        def.frequencyHz = c.frequency;
        def.dampingRatio = c.damping;
        knJoint* spring = w->CreateJoint(&def);
        ASSERT_NE(spring, nullptr);

        std::vector<double> stretch;
        for (int i = 0; i < 600; ++i) {
            w->Step(kDt, 10, 8);
            stretch.push_back(mass->GetWorldCenter().x - 3.0);
            EXPECT_TRUE(spring->SolvePositionConstraints(0.2f)); // a spring reports no error
        }
        if (c.damping == 0.0f) {
            std::vector<double> crossings = UpwardCrossings(stretch, kDt);
            ASSERT_GE(crossings.size(), 4u);
            EXPECT_NEAR(MeanPeriod(crossings), 1.0 / c.frequency, 0.03 / c.frequency);
        } else {
            // Critically damped: back to rest without crossing over.
            for (double s : stretch) EXPECT_GT(s, -0.01);
            EXPECT_NEAR(stretch.back(), 0.0, 0.01);
        }
    }
}

TEST_F(JointFixture, ADistanceJointMadeRigidForgetsItsSpring) {
    knBody* mass = AddCircle(world.get(), knVec2(2, 5), 0.25f);
    knDistanceJointDef def;
    def.Initialize(Ground(), mass, knVec2(0, 5), knVec2(2, 5));
    def.frequencyHz = 0.5f;
    auto* joint = static_cast<knDistanceJoint*>(world->CreateJoint(&def));
    StepFor(world.get(), 20); // the soft spring sags
    joint->m_frequencyHz = 0.0f;
    StepFor(world.get(), 240);
    // A rigid rod again: the length comes back and stays.
    EXPECT_NEAR((mass->GetWorldCenter() - knVec2(0, 5)).Length(), 2.0f, 2 * settings.kn_linearSlop);
    EXPECT_EQ(joint->m_gamma, 0.0f);
    EXPECT_EQ(joint->m_bias, 0.0f);
}

TEST_F(JointFixture, AnAtwoodMachineAcceleratesAtTheAnalyticRate) {
    const float m1 = 2.0f, m2 = 1.0f;
    knBody* heavy = AddCircle(world.get(), knVec2(-2, 5), 0.25f, Material{m1 / (kn_pi * 0.0625f)});
    knBody* light = AddCircle(world.get(), knVec2(2, 5), 0.25f, Material{m2 / (kn_pi * 0.0625f)});
    ASSERT_NEAR(heavy->GetMass(), m1, 1e-4);
    knPulleyJointDef def;
    def.Initialize(heavy, light, knVec2(-2, 10), knVec2(2, 10), heavy->GetPosition(), light->GetPosition(),
                   1.0f, 1.0f);
    auto* pulley = static_cast<knPulleyJoint*>(world->CreateJoint(&def));
    ASSERT_NE(pulley, nullptr);
    const float constant = pulley->GetLength1() + pulley->GetLength2();

    const int n = 60;
    StepFor(world.get(), 1); // the rope takes up the load
    float v0 = heavy->GetLinearVelocity().y;
    StepFor(world.get(), n);
    const double expected = 10.0 * (m1 - m2) / (m1 + m2);
    EXPECT_NEAR(-(heavy->GetLinearVelocity().y - v0) / (n * kDt), expected, 0.02 * expected);
    EXPECT_NEAR(light->GetLinearVelocity().y, -heavy->GetLinearVelocity().y, 1e-3);
    EXPECT_NEAR(pulley->GetLength1() + pulley->GetLength2(), constant, settings.kn_linearSlop);
    EXPECT_EQ(pulley->GetReactionTorque(60.0f), 0.0f);
    // The rope pulls with m g (1 - a / g) on each side.
    EXPECT_NEAR(pulley->GetReactionForce(60.0f).Length(), m2 * (10.0 + expected),
                0.05 * m2 * (10 + expected));

    // The heavy side stops at its maximum length (the light side's shortest length is 1).
    StepFor(world.get(), 300);
    EXPECT_NEAR(pulley->GetLength2(), 1.0f, 2 * settings.kn_linearSlop);
    EXPECT_NEAR(heavy->GetLinearVelocity().y, 0.0f, 0.05f);
}

TEST_F(JointFixture, GearsHoldTheirRatio) {
    world->SetGravity(knVec2(0, 0));
    knBody* wheel1 = AddCircle(world.get(), knVec2(0, 5), 1.0f);
    knBody* wheel2 = AddCircle(world.get(), knVec2(3, 5), 0.5f);
    knRevoluteJointDef rd;
    rd.Initialize(Ground(), wheel1, wheel1->GetPosition());
    rd.enableMotor = true;
    rd.motorSpeed = 2.0f;
    rd.maxMotorTorque = 50.0f;
    auto* axle1 = static_cast<knRevoluteJoint*>(world->CreateJoint(&rd));
    rd.Initialize(Ground(), wheel2, wheel2->GetPosition());
    rd.enableMotor = false;
    auto* axle2 = static_cast<knRevoluteJoint*>(world->CreateJoint(&rd));

    knGearJointDef gd;
    gd.joint1 = axle1;
    gd.joint2 = axle2;
    gd.ratio = 2.0f;
    auto* gear = static_cast<knGearJoint*>(world->CreateJoint(&gd));
    ASSERT_NE(gear, nullptr);
    // The gear acts on the coupled joints' second bodies whatever the definition said.
    EXPECT_EQ(gear->GetBody1(), wheel1);
    EXPECT_EQ(gear->GetBody2(), wheel2);

    float worst = 0.0f;
    for (int i = 0; i < 240; ++i) {
        world->Step(kDt, 10, 8);
        worst = std::max(worst, std::abs(axle1->GetJointAngle() + 2.0f * axle2->GetJointAngle()));
    }
    EXPECT_LT(worst, 1e-3f);
    EXPECT_GT(std::abs(axle1->GetJointAngle()), 3.0f);
    EXPECT_NEAR(wheel2->GetAngularVelocity(), -0.5f * wheel1->GetAngularVelocity(), 1e-3);
}

TEST_F(JointFixture, AGearTurnsRotationIntoTranslation) {
    world->SetGravity(knVec2(0, 0));
    knBody* wheel = AddCircle(world.get(), knVec2(0, 5), 1.0f);
    knBody* rack = AddBox(world.get(), knVec2(0, 3), 2.0f, 0.25f);
    knRevoluteJointDef rd;
    rd.Initialize(Ground(), wheel, wheel->GetPosition());
    auto* axle = static_cast<knRevoluteJoint*>(world->CreateJoint(&rd));
    knPrismaticJointDef pd;
    pd.Initialize(Ground(), rack, rack->GetPosition(), knVec2(1, 0));
    auto* slide = static_cast<knPrismaticJoint*>(world->CreateJoint(&pd));
    knGearJointDef gd;
    gd.joint1 = axle;
    gd.joint2 = slide;
    gd.ratio = 0.5f;
    ASSERT_NE(world->CreateJoint(&gd), nullptr);

    wheel->SetAngularVelocity(1.0f);
    StepFor(world.get(), 60);
    // One radian moves the rack by -1 / ratio.
    EXPECT_NEAR(slide->GetJointTranslation(), -axle->GetJointAngle() / 0.5f, 2e-3);
    EXPECT_GT(std::abs(axle->GetJointAngle()), 0.1f);
}

// Two platforms on vertical slides, geared so that one rises as the other sinks; a ball drops
// onto one of them and settles there, so the gear shares its island with a contact and its
// position iterations run with the contact's corrections. Its constraint, the sum of the two
// translations, holds through the impact and the rest that follows.
TEST_F(JointFixture, AGearOfTwoSlidesHoldsThroughAnImpact) {
    AddGround(world.get());
    knBody* left = AddBox(world.get(), knVec2(-2, 3), 1.0f, 0.2f);
    knBody* right = AddBox(world.get(), knVec2(2, 3), 1.0f, 0.2f);
    knPrismaticJointDef pd;
    pd.Initialize(Ground(), left, left->GetPosition(), knVec2(0, 1));
    auto* slide1 = static_cast<knPrismaticJoint*>(world->CreateJoint(&pd));
    pd.Initialize(Ground(), right, right->GetPosition(), knVec2(0, 1));
    auto* slide2 = static_cast<knPrismaticJoint*>(world->CreateJoint(&pd));
    knGearJointDef gd;
    gd.joint1 = slide1;
    gd.joint2 = slide2;
    gd.ratio = 1.0f;
    ASSERT_NE(world->CreateJoint(&gd), nullptr);
    AddCircle(world.get(), knVec2(-2, 6), 0.4f, Material{.density = 4.0f});

    float worst = 0.0f;
    for (int i = 0; i < 180; ++i) {
        world->Step(kDt, 10, 10);
        worst = std::max(worst, std::abs(slide1->GetJointTranslation() + slide2->GetJointTranslation()));
    }
    EXPECT_LT(worst, 2.0f * settings.kn_linearSlop);
    // The ball's weight has pushed its platform down and the other one up, by the same amount.
    EXPECT_LT(slide1->GetJointTranslation(), -0.5f);
    EXPECT_NEAR(slide2->GetJointTranslation(), -slide1->GetJointTranslation(), 2.0f * settings.kn_linearSlop);
}

TEST_F(JointFixture, AGearGoesBeforeTheJointsItCouples) {
    ReportRecorder recorder;
    GoodbyeLog goodbyes;
    world->SetDestructionListener(&goodbyes);
    knBody* wheel1 = AddCircle(world.get(), knVec2(0, 5), 1.0f);
    knBody* wheel2 = AddCircle(world.get(), knVec2(3, 5), 0.5f);
    knBody* hub = AddBox(world.get(), knVec2(3, 8), 0.5f, 0.5f);

    auto makeGear = [&](knJoint** a1, knJoint** a2) {
        knRevoluteJointDef rd;
        rd.Initialize(Ground(), wheel1, wheel1->GetPosition());
        *a1 = world->CreateJoint(&rd);
        rd.Initialize(hub, wheel2, wheel2->GetPosition());
        *a2 = world->CreateJoint(&rd);
        knGearJointDef gd;
        gd.joint1 = *a1;
        gd.joint2 = *a2;
        return world->CreateJoint(&gd);
    };

    // Destroying a coupled joint destroys the gear first and tells the listener.
    knJoint *axle1, *axle2;
    knJoint* gear = makeGear(&axle1, &axle2);
    world->DestroyJoint(axle2);
    ASSERT_EQ(goodbyes.joints.size(), 1u);
    EXPECT_EQ(goodbyes.joints[0], gear);
    EXPECT_EQ(world->GetJointCount(), 1);
    world->DestroyJoint(axle1);

    // So does destroying a gear's ground: its joints go, and the gear with them.
    goodbyes.joints.clear();
    gear = makeGear(&axle1, &axle2);
    EXPECT_TRUE(world->DestroyBody(hub));
    ASSERT_EQ(goodbyes.joints.size(), 2u);
    EXPECT_EQ(goodbyes.joints[0], axle2);
    EXPECT_EQ(goodbyes.joints[1], gear);
    EXPECT_EQ(world->GetJointCount(), 1);
    StepFor(world.get(), 10);
    EXPECT_EQ(recorder.Count(), 0u);
    world->SetDestructionListener(nullptr);
}

TEST_F(JointFixture, AMouseJointDragsItsBodyToTheTarget) {
    knBody* box = AddBox(world.get(), knVec2(0, 5), 0.5f, 0.5f);
    knMouseJointDef def;
    def.body1 = Ground();
    def.body2 = box;
    def.target = knVec2(0.25f, 5.25f); // a point off the centre
    def.maxForce = 1000.0f * box->GetMass();
    auto* mouse = static_cast<knMouseJoint*>(world->CreateJoint(&def));

    mouse->SetTarget(knVec2(3, 7));
    StepFor(world.get(), 180);
    EXPECT_NEAR(mouse->GetAnchor2().x, 3.0f, 0.05f);
    EXPECT_NEAR(mouse->GetAnchor2().y, 7.0f, 0.05f);
    EXPECT_EQ(mouse->GetAnchor1(), knVec2(3, 7));
    EXPECT_EQ(Ground()->GetPosition(), knVec2(0, 0)); // body 1 takes no part

    // Without force it holds nothing, and the body falls.
    mouse->m_maxForce = 0.0f;
    StepFor(world.get(), 30);
    EXPECT_LT(box->GetPosition().y, 6.0f);

    // A target set on an awake body leaves its sleep time alone.
    box->m_sleepTime = 0.3f;
    mouse->SetTarget(knVec2(0, 0));
    EXPECT_EQ(box->m_sleepTime, 0.3f);
}

TEST_F(JointFixture, AMouseJointWithoutASpringLetsGoInsteadOfDividingByZero) {
    ReportRecorder recorder;
    knBody* box = AddBox(world.get(), knVec2(0, 5), 0.5f, 0.5f);
    knMouseJointDef def;
    def.body1 = Ground();
    def.body2 = box;
    def.target = box->GetPosition();
    def.maxForce = 100.0f;
    def.frequencyHz = 0.0f;
    world->CreateJoint(&def);
    StepFor(world.get(), 30);
    EXPECT_TRUE(recorder.Saw("d + step.dt * k > KN_FLT_EPSILON"));
    ASSERT_TRUE(box->GetPosition().IsValid());
    EXPECT_NEAR(box->GetLinearVelocity().y, -10.0f * 30 * kDt, 1e-3); // free fall
}

TEST_F(JointFixture, AMaxMinJointIsFreeInsideItsRangeAndARodAtItsBounds) {
    knBody* load = AddCircle(world.get(), knVec2(0, 4), 0.25f);
    knMaxMinJointDef def;
    def.Initialize(Ground(), load, knVec2(0, 5), load->GetPosition(), 0.5f, 2.0f);
    auto* rope = static_cast<knMaxMinJoint*>(world->CreateJoint(&def));

    // Inside the range the load falls freely.
    StepFor(world.get(), 10);
    EXPECT_NEAR(load->GetLinearVelocity().y, -10.0f * 10 * kDt, 1e-4);
    EXPECT_EQ(rope->m_state, e_inactiveLimit);
    // Then the maximum catches it.
    StepFor(world.get(), 120);
    EXPECT_NEAR((load->GetWorldCenter() - knVec2(0, 5)).Length(), 2.0f, 2 * settings.kn_linearSlop);
    EXPECT_EQ(rope->m_state, e_atUpperLimit);
    EXPECT_EQ(rope->GetReactionTorque(60.0f), 0.0f);

    // Thrown up towards the minimum, it is stopped there: the bound is chosen at the start of a
    // step, so it may overshoot by what it moves in one step, then is brought back.
    const float speed = 6.0f;
    load->SetLinearVelocity(knVec2(0, speed));
    float closest = 10.0f;
    for (int i = 0; i < 60; ++i) {
        world->Step(kDt, 10, 8);
        closest = std::min(closest, (load->GetWorldCenter() - knVec2(0, 5)).Length());
    }
    EXPECT_GT(closest, 0.5f - speed * kDt - settings.kn_linearSlop);
    EXPECT_LT(closest, 0.5f + settings.kn_linearSlop);
}

TEST_F(JointFixture, JointsLinkIntoBothBodiesInCreationOrderAndWakeThemWhenTheyGo) {
    knBody* a = AddBox(world.get(), knVec2(0, 5), 0.5f, 0.5f);
    knBody* b = AddBox(world.get(), knVec2(2, 5), 0.5f, 0.5f);
    knDistanceJointDef dd;
    dd.Initialize(a, b, a->GetPosition(), b->GetPosition());
    knJoint* first = world->CreateJoint(&dd);
    knRevoluteJointDef rd;
    rd.Initialize(a, b, knVec2(1, 5));
    knJoint* second = world->CreateJoint(&rd);

    EXPECT_EQ(world->GetJointList(), first);
    EXPECT_EQ(first->GetNext(), second);
    ASSERT_NE(a->GetJointList(), nullptr);
    EXPECT_EQ(a->GetJointList()->joint, first);
    EXPECT_EQ(a->GetJointList()->next->joint, second);
    EXPECT_EQ(b->GetJointList()->other, a);

    a->PutToSleep();
    b->PutToSleep();
    world->DestroyJoint(first);
    EXPECT_FALSE(a->IsSleeping());
    EXPECT_FALSE(b->IsSleeping());
    EXPECT_EQ(a->GetJointList()->joint, second);
    EXPECT_EQ(world->GetJointList(), second);
}

TEST_F(JointFixture, SetUpsWithNothingToMoveStayFinite) {
    // Joints whose bodies lack the freedom a row drives: reported, then the row has no effect
    // rather than an infinite or undefined one.
    ReportRecorder recorder;
    knBody* a = AddFixedRotationBox(world.get(), knVec2(0, 5));
    knBody* b = AddFixedRotationBox(world.get(), knVec2(2, 5));
    knRevoluteJointDef motor;
    motor.Initialize(a, b, knVec2(1, 5));
    motor.enableMotor = true;
    motor.maxMotorTorque = 10.0f;
    motor.motorSpeed = 1.0f;
    motor.enableLimit = true;
    auto* pin = static_cast<knRevoluteJoint*>(world->CreateJoint(&motor));
    knRevoluteJointDef other;
    other.Initialize(Ground(), a, a->GetPosition());
    knJoint* axle = world->CreateJoint(&other);
    knGearJointDef gd;
    gd.joint1 = axle;
    gd.joint2 = pin;
    world->CreateJoint(&gd);
    knDistanceJointDef rod;
    rod.Initialize(Ground(), a, knVec2(0, 8), a->GetPosition());
    rod.frequencyHz = 2.0f;
    world->CreateJoint(&rod);

    StepFor(world.get(), 60);
    for (knBody* body : {a, b}) {
        EXPECT_TRUE(body->GetPosition().IsValid());
        EXPECT_TRUE(body->GetLinearVelocity().IsValid());
        EXPECT_EQ(body->GetAngle(), 0.0f);
    }
    EXPECT_TRUE(recorder.Saw("b1->m_invI > 0.0f || b2->m_invI > 0.0f"));
    EXPECT_TRUE(recorder.Saw("K > 0.0f"));
}

TEST_F(JointFixture, ASingularBlockOfAJointIsReportedInTheJointsFolder) {
    // A body that turns but has no mass on a slider: the slider's perpendicular and angular rows
    // then depend on each other, and their 2x2 block is singular. The math header's check names
    // the joints' folder, which compiled it.
    ReportRecorder recorder;
    knBodyDef bd;
    bd.position.Set(0.0f, 5.0f);
    bd.massData.I = 1.0f;
    knBody* spinner = world->CreateBody(&bd);
    knPrismaticJointDef slide;
    slide.Initialize(Ground(), spinner, knVec2(1.0f, 5.0f), knVec2(1.0f, 0.0f));
    ASSERT_NE(world->CreateJoint(&slide), nullptr);
    StepFor(world.get(), 1);
    EXPECT_TRUE(recorder.SawIn("det != 0.0f", "source\\dynamics\\joints\\../../Common/knMath"));
    EXPECT_FALSE(recorder.SawIn("det != 0.0f", "Source\\Common\\knMath"));
    EXPECT_TRUE(spinner->GetPosition().IsValid());
}

namespace {

// A scene of every kind at once: a hanging chain, a limited arm with a motor, a slider, a
// pulley, gears, a spring, a rope, a wheel on a line joint, a mouse drag, an edge-chain floor,
// a fluid and a bullet.
std::uint64_t RunMixedScene(int steps) {
    knWorldSettings settings = DefaultSettings();
    WorldPtr world = MakeWorld(&settings, knVec2(0, -10), true);
    knBody* ground = world->GetGroundBody();

    knBodyDef bd;
    knBody* floorBody = world->CreateBody(&bd);
    knEdgeChainDef floor;
    for (knVec2 v : {knVec2(30, 0), knVec2(10, 1), knVec2(-10, 0), knVec2(-30, 2)}) floor.AddVertex(v);
    floor.isALoop = false;
    floorBody->CreateShape(&floor);

    knBody* previous = ground;
    for (int i = 0; i < 12; ++i) {
        knBody* link = AddBox(world.get(), knVec2(-20.0f + 0.5f * i + 0.25f, 15), 0.25f, 0.05f);
        knRevoluteJointDef rd;
        rd.Initialize(previous, link, knVec2(-20.0f + 0.5f * i, 15));
        world->CreateJoint(&rd);
        previous = link;
    }

    knBody* arm = AddBox(world.get(), knVec2(-8, 10), 1.0f, 0.1f);
    knRevoluteJointDef hinge;
    hinge.Initialize(ground, arm, knVec2(-9, 10));
    hinge.enableLimit = true;
    hinge.lowerAngle = -0.5f;
    hinge.upperAngle = 0.7f;
    hinge.enableMotor = true;
    hinge.motorSpeed = 1.0f;
    hinge.maxMotorTorque = 5.0f;
    auto* hingeJoint = static_cast<knRevoluteJoint*>(world->CreateJoint(&hinge));

    knBody* slider = AddBox(world.get(), knVec2(-4, 8), 0.3f, 0.3f);
    knPrismaticJointDef pd;
    pd.Initialize(ground, slider, slider->GetPosition(), knVec2(0.6f, 0.8f));
    pd.enableLimit = true;
    pd.lowerTranslation = -2.0f;
    pd.upperTranslation = 1.0f;
    auto* sliderJoint = static_cast<knPrismaticJoint*>(world->CreateJoint(&pd));
    knGearJointDef gd;
    gd.joint1 = hingeJoint;
    gd.joint2 = sliderJoint;
    gd.ratio = 0.5f;
    world->CreateJoint(&gd);

    knBody* left = AddBox(world.get(), knVec2(0, 8), 0.4f, 0.4f, Material{2.0f});
    knBody* right = AddCircle(world.get(), knVec2(3, 8), 0.4f);
    knPulleyJointDef pulley;
    pulley.Initialize(left, right, knVec2(0, 12), knVec2(3, 12), left->GetPosition(), right->GetPosition(),
                      1.5f, 0.5f);
    world->CreateJoint(&pulley);

    knBody* bob = AddCircle(world.get(), knVec2(6, 9), 0.3f);
    knDistanceJointDef spring;
    spring.Initialize(ground, bob, knVec2(6, 12), bob->GetPosition());
    spring.frequencyHz = 2.0f;
    spring.dampingRatio = 0.1f;
    world->CreateJoint(&spring);
    knBody* tail = AddBox(world.get(), knVec2(7, 7), 0.2f, 0.2f);
    knMaxMinJointDef rope;
    rope.Initialize(bob, tail, bob->GetPosition(), tail->GetPosition(), 0.5f, 2.5f);
    world->CreateJoint(&rope);

    knBody* wheel = AddCircle(world.get(), knVec2(10, 5), 0.5f);
    knLineJointDef ld;
    ld.Initialize(ground, wheel, wheel->GetPosition(), knVec2(0, 1));
    ld.enableMotor = true;
    ld.maxMotorForce = 20.0f;
    ld.motorSpeed = 1.0f;
    world->CreateJoint(&ld);

    knBody* dragged = AddBox(world.get(), knVec2(14, 6), 0.5f, 0.5f);
    knMouseJointDef md;
    md.body1 = ground;
    md.body2 = dragged;
    md.target = dragged->GetPosition();
    md.maxForce = 200.0f;
    auto* mouse = static_cast<knMouseJoint*>(world->CreateJoint(&md));

    for (int i = 0; i < 10; ++i)
        AddBox(world.get(), knVec2(18.0f + 0.3f * (i % 2), 2.0f + 1.1f * i), 0.5f, 0.5f);
    knBody* bullet = AddCircle(world.get(), knVec2(25, 3), 0.1f);
    bullet->SetBullet(true);
    bullet->SetLinearVelocity(knVec2(-120, 0));

    for (int i = 0; i < steps; ++i) {
        mouse->SetTarget(knVec2(14.0f + 3.0f * std::sin(0.05f * float(i)), 6.0f));
        world->Step(kDt, 10, 8);
    }
    return StateHash(world.get());
}

} // namespace

TEST(JointDeterminism, AMixedSceneStepsToTheSameStateEveryTime) {
    ReportRecorder recorder;
    std::uint64_t first = RunMixedScene(400);
    EXPECT_EQ(RunMixedScene(400), first);
    EXPECT_NE(RunMixedScene(399), first);
    EXPECT_EQ(recorder.Count(), 0u);
}
