// Body state: every setter, in its object form and its id form, reaches the engine in the
// engine's units and comes back through the getters in the plug-in's; damping, forces and
// impulses act as mechanics says.
#include "tests/kinetra/extension/KinetraFamilies.h"

#include <vector>

namespace {

using namespace kntest;

using BodyState = Family;

// One getter to call after the setter has run, and the value it must return within 1e-3. The
// expected value is in the unit the getter uses: pixels and degrees for position, but metres per
// second for linear velocity.
struct Reading {
    int expression;
    float expected;
};

// One row serves both forms of a setter. The values leave out the leading body parameter, and the
// test puts either the object or the body id in front of them, so both forms must take the rest in
// the same order.
struct StateCase {
    const char* what;
    // Indices into the plug-in's action table, used directly by the test.
    int byObject, byId;
    std::vector<intptr_t> values; // after the body parameter
    // Several rows also read a quantity that the setter must leave alone, so a setter that writes
    // too much fails as well as one that writes nothing.
    std::vector<Reading> readings;
};

// A 2 kg box (40 x 40 px = 2 m x 2 m, density 0.5) at (100, 60) px: inertia m(w^2+h^2)/12.
constexpr float kMass = 2.0f;
// With sides of 2 m the squares are 4 each, so this is 2 * 8 / 12 = 1.333 kg m^2.
constexpr float kInertia = kMass * (4.0f + 4.0f) / 12.0f;

// Rows with fewer values than readings rely on the start state the test builds: setting x to 250
// must leave y at 60, and setting the mass to 7 must leave the inertia at kInertia instead of
// scaling it.
const StateCase kStateCases[] = {
    {.what = "position and angle",
     .byObject = 80,
     .byId = 84,
     .values = {F(300.0f), F(140.0f), F(30.0f)},
     .readings = {{47, 300.0f}, {48, 140.0f}, {49, 30.0f}}},
    {.what = "x position",
     .byObject = 81,
     .byId = 85,
     .values = {F(250.0f)},
     .readings = {{47, 250.0f}, {48, 60.0f}}},
    {.what = "y position",
     .byObject = 82,
     .byId = 86,
     .values = {F(-40.0f)},
     .readings = {{47, 100.0f}, {48, -40.0f}}},
    {.what = "angle",
     .byObject = 83,
     .byId = 87,
     .values = {F(-45.0f)},
     .readings = {{49, -45.0f}, {47, 100.0f}}},
    {.what = "linear velocity",
     .byObject = 92,
     .byId = 88,
     .values = {F(3.0f), F(-4.0f)},
     .readings = {{25, 3.0f}, {1, -4.0f}}},
    {.what = "angular velocity", .byObject = 93, .byId = 89, .values = {F(2.5f)}, .readings = {{26, 2.5f}}},
    {.what = "x velocity",
     .byObject = 94,
     .byId = 90,
     .values = {F(7.0f)},
     .readings = {{25, 7.0f}, {1, 0.0f}}},
    {.what = "y velocity",
     .byObject = 95,
     .byId = 91,
     .values = {F(-6.0f)},
     .readings = {{25, 0.0f}, {1, -6.0f}}},
    {.what = "mass data",
     .byObject = 108,
     .byId = 112,
     .values = {F(5.0f), F(9.0f), F(10.0f), F(-20.0f)},
     .readings = {{50, 5.0f}, {51, 9.0f}, {52, 10.0f}, {53, -20.0f}}},
    {.what = "mass",
     .byObject = 109,
     .byId = 113,
     .values = {F(7.0f)},
     .readings = {{50, 7.0f}, {51, kInertia}}},
    {.what = "inertia",
     .byObject = 110,
     .byId = 114,
     .values = {F(3.0f)},
     .readings = {{50, kMass}, {51, 3.0f}}},
    {.what = "centre of mass",
     .byObject = 111,
     .byId = 115,
     .values = {F(4.0f), F(6.0f)},
     .readings = {{50, kMass}, {52, 4.0f}, {53, 6.0f}}},
};

TEST_F(BodyState, EverySetterReachesTheEngineAndComesBackInPixelsAndDegrees) {
    for (const StateCase& c : kStateCases) {
        for (bool byObject : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (byObject ? " (object)" : " (id)"));
            // A new world for each row and form, because the readings of untouched quantities
            // expect the starting position, zero velocity and the mass given by the shape.
            PhysicsObject physics(plugin, host, Space());
            HostObject& object = host.addObject(1, 100, 60);
            physics.action(1, {O(object.object()), F(0.0f), F(0.0f), I(0), I(0)});
            const int32_t id = physics.integer(0);
            ASSERT_EQ(id, 0);
            AddBox(physics, id, 40.0f, 40.0f, 0.5f);
            // Mass and inertia are checked before the setter runs, so a wrong start value is not
            // blamed on the setter in the rows that expect one of them to stay.
            ASSERT_NEAR(physics.real(50, {I(id)}), kMass, 1e-5);
            ASSERT_NEAR(physics.real(51, {I(id)}), kInertia, 1e-5);
            std::vector<intptr_t> parameters{byObject ? O(object.object()) : I(id)};
            parameters.insert(parameters.end(), c.values.begin(), c.values.end());
            // The parameter list is built at run time, so it is placed in the host and the action
            // table is called directly, not through physics.action with a braced list.
            host.actionParameters.assign(parameters.begin(), parameters.end());
            plugin.info.actions[byObject ? c.byObject : c.byId](physics.object(), 0, 0);
            for (const Reading& r : c.readings)
                EXPECT_NEAR(physics.real(r.expression, {I(id)}), r.expected, 1e-3)
                    << "expression " << r.expression;
        }
    }
}

TEST_F(BodyState, MassFromShapesUndoesAGivenMass) {
    // 116 takes the object and 117 the id; both must lead to the same mass and centre.
    for (int code : {116, 117}) {
        PhysicsObject physics(plugin, host, Space());
        HostObject& object = host.addObject(1, 0, 0);
        physics.action(1, {O(object.object()), F(0.0f), F(0.0f), I(0), I(0)});
        AddBox(physics, 0, 40.0f, 40.0f, 0.5f);
        // The given mass has to be set before the second box is added. If the new shape recomputed
        // the mass, the reading below would be 4 kg instead of 9.
        physics.action(113, {I(0), F(9.0f)});
        AddBox(physics, 0, 40.0f, 40.0f, 0.5f, 0.2f, 100.0f, 0.0f); // a given mass stays
        EXPECT_FLOAT_EQ(physics.real(50, {I(0)}), 9.0f);
        physics.action(code, {code == 116 ? O(object.object()) : I(0)});
        // Recomputed from the shapes, two boxes of 2 kg give 4 kg, and their centres at 0 and 100
        // px average to 50 px.
        EXPECT_NEAR(physics.real(50, {I(0)}), 2.0f * kMass, 1e-5);
        EXPECT_NEAR(physics.real(52, {I(0)}), 50.0f, 1e-3) << "the centre between the two boxes";
        physics.action(11, {F(0.0f), F(0.0f), F(0.0f)});
    }
}

// v(n) = v0 (1 - dt c)^n for linear damping c; the angular velocity decays by its own factor.
TEST_F(BodyState, LinearAndAngularDampingEachSlowTheirOwnMotion) {
    struct Case {
        const char* what;
        int linearCode, angularCode; // -1: a body definition setter, -2: a body string
        bool byObject;
    };
    // Four routes to the same damping. The two action codes of the object and id forms act on an
    // existing body, while the definition setters and the body string act before the body is made.
    const Case cases[] = {
        {.what = "object form", .linearCode = 330, .angularCode = 332, .byObject = true},
        {.what = "id form", .linearCode = 331, .angularCode = 333, .byObject = false},
        {.what = "definition setters", .linearCode = 17, .angularCode = 18, .byObject = false},
        {.what = "body string", .linearCode = -2, .angularCode = -2, .byObject = false},
    };
    // The two values differ so that swapped dampings show. After 60 steps of 1/60 s the linear
    // factor is (1 - 2/60)^60 = 0.131, leaving 1.31 of 10, and the angular one is (1 - 0.5/60)^60
    // = 0.605, leaving 2.42 of 4.
    const float linear = 2.0f, angular = 0.5f;
    const int loops = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsObject physics(plugin, host, Space());
        HostObject& object = host.addObject(1, 100, 100);
        int32_t id = -2;
        if (c.linearCode == 17) {
            // The order matters: the damping goes into the definition between action 12 and action
            // 23, which creates the body from it.
            physics.action(12);
            physics.action(17, {F(linear)});
            physics.action(18, {F(angular)});
            physics.action(23, {F(100.0f), F(100.0f), F(0.0f)});
            id = physics.integer(0);
        } else if (c.linearCode == -2) {
            // The text repeats the values of linear and angular, so changing either constant means
            // changing the string too.
            physics.action(327, {T("(ld=2 ad=0.5)"), F(100.0f), F(100.0f), F(0.0f)});
            id = physics.integer(0);
        } else {
            physics.action(1, {O(object.object()), F(0.0f), F(0.0f), I(0), I(0)});
            id = physics.integer(0);
            // The setters need a body to address, so here it is created first and damped
            // afterwards.
            const intptr_t body = c.byObject ? O(object.object()) : I(id);
            physics.action(c.linearCode, {body, F(linear)});
            physics.action(c.angularCode, {body, F(angular)});
        }
        ASSERT_EQ(id, 0);
        AddBox(physics, id, 20.0f, 20.0f, 1.0f);
        // The velocities are given only after the damping and the shape are in place, so all 60
        // steps decay from exactly 10 and 4.
        physics.action(88, {I(id), F(10.0f), F(0.0f)});
        physics.action(89, {I(id), F(4.0f)});
        Run(physics, loops);
        EXPECT_NEAR(physics.real(25, {I(id)}), 10.0 * std::pow(1.0 - kStep * linear, loops), 1e-3);
        EXPECT_NEAR(physics.real(26, {I(id)}), 4.0 * std::pow(1.0 - kStep * angular, loops), 1e-3);
    }
}

TEST_F(BodyState, ForcesImpulsesAndTorquesFollowNewtonsLaws) {
    PhysicsObject physics(plugin, host, Space());
    HostObject& object = host.addObject(1, 100, 100);
    physics.action(1, {O(object.object()), F(0.0f), F(0.0f), I(0), I(0)});
    AddBox(physics, 0, 40.0f, 40.0f, 0.5f); // 2 kg
    // An impulse through the centre: dv = J / m, no spin.
    physics.action(100, {I(0), F(4.0f), F(-6.0f), F(100.0f), F(100.0f), I(0)});
    // J / m gives 4 / 2 = 2 and -6 / 2 = -3 m/s.
    EXPECT_NEAR(physics.real(25, {I(0)}), 2.0f, 1e-5);
    EXPECT_NEAR(physics.real(1, {I(0)}), -3.0f, 1e-5);
    EXPECT_NEAR(physics.real(26, {I(0)}), 0.0f, 1e-6);
    // The same impulse given locally at the body's origin, through the object form.
    physics.action(88, {I(0), F(0.0f), F(0.0f)});
    // The last parameter chooses the coordinates: with 1 the point (0, 0) is the body's own
    // origin, with 0 it is a world position in pixels. The velocity was zeroed just before, so the
    // result is 2 and not the sum of two impulses.
    physics.action(97, {O(object.object()), F(4.0f), F(0.0f), F(0.0f), F(0.0f), I(1)});
    EXPECT_NEAR(physics.real(25, {I(0)}), 2.0f, 1e-5);
    // Off the centre by 1 m (20 px) below, in the world: dw = r x J / I.
    physics.action(88, {I(0), F(0.0f), F(0.0f)});
    physics.action(100, {I(0), F(4.0f), F(0.0f), F(100.0f), F(120.0f), I(0)});
    // With r = (0, 1) m and J = (4, 0), r x J = -4, and -4 / 1.333 = -3 radians per second. The
    // earlier impulses went through the centre, so the spin starts at 0.
    EXPECT_NEAR(physics.real(26, {I(0)}), (0.0f * 0.0f - 1.0f * 4.0f) / kInertia, 1e-4);
    // A force over one step: dv = F dt / m; a torque: dw = T dt / I.
    physics.action(88, {I(0), F(0.0f), F(0.0f)});
    // Clears the -3 of spin left by the off-centre impulse, which would otherwise be added to the
    // torque's effect.
    physics.action(89, {I(0), F(0.0f)});
    physics.action(99, {I(0), F(12.0f), F(0.0f), F(100.0f), F(100.0f), I(0)});
    physics.action(98, {O(object.object()), F(3.0f)});
    // Unlike the impulses, the force and torque show in the velocity only after a step: 12 / 60 /
    // 2 = 0.1 m/s and 3 / 60 / 1.333 = 0.0375 rad/s.
    physics.handle();
    EXPECT_NEAR(physics.real(25, {I(0)}), 12.0f * kStep / kMass, 1e-4);
    EXPECT_NEAR(physics.real(26, {I(0)}), 3.0f * kStep / kInertia, 1e-4);
    // The opposite torque and force, through the other form of each action, must bring the body
    // back to rest. This also shows that the first pair lasted one step: had it still acted, it
    // would have cancelled the new pair and left the velocities at 0.1 and 0.0375.
    physics.action(101, {I(0), F(-3.0f)});
    physics.action(96, {O(object.object()), F(-12.0f), F(0.0f), F(0.0f), F(0.0f), I(1)});
    physics.handle();
    EXPECT_NEAR(physics.real(25, {I(0)}), 0.0f, 1e-4);
    EXPECT_NEAR(physics.real(26, {I(0)}), 0.0f, 1e-4);
}

// A thrown body follows the parabola: x = x0 + vx t, y = y0 + vy t + g t^2 / 2, as the
// integrator gives it step by step (velocity first, then position).
TEST_F(BodyState, AThrownBodyFollowsTheParabola) {
    PhysicsObject physics(plugin, host); // gravity 10 m/s^2 down the screen
    const int32_t id = BoxBody(physics, 100.0f, 100.0f, 20.0f, 20.0f, 1.0f);
    const double vx = 3.0, vy = -8.0, g = 10.0, dt = kStep;
    physics.action(88, {I(id), F(float(vx)), F(float(vy))});
    for (int n = 1; n <= 90; ++n) {
        physics.handle();
        const double t = n * dt;
        // Step k moves the body with the velocity vy + g k dt, already updated, so the sum over k
        // = 1..n gives n(n + 1) / 2 in place of n^2 / 2. For n = 1 that is -8/60 + 10/3600 =
        // -0.1306 m, or 2.61 px up.
        const double stepped = vy * t + g * dt * dt * n * (n + 1) / 2.0;
        ASSERT_NEAR(physics.real(47, {I(id)}), 100.0 + kScale * vx * t, 0.01) << n;
        ASSERT_NEAR(physics.real(48, {I(id)}), 100.0 + kScale * stepped, 0.02) << n;
        // The stepped path exceeds the analytic one by g dt t / 2, which grows with time: at n =
        // 90, t = 1.5 s, it is 0.125 m or 2.5 px. The bound allows that much plus 0.02 px for
        // rounding.
        ASSERT_NEAR(physics.real(48, {I(id)}), 100.0 + kScale * (vy * t + g * t * t / 2.0),
                    kScale * g * dt * t / 2.0 + 0.02)
            << "the analytic path, within the step's own error";
        ASSERT_NEAR(physics.real(1, {I(id)}), vy + g * t, 1e-4);
    }
}

TEST_F(BodyState, SleepBulletAndFlagsAreTheConditionsThatTestThem) {
    PhysicsObject physics(plugin, host);
    HostObject& object = host.addObject(1, 100, 100);
    physics.action(1, {O(object.object()), F(0.0f), F(0.0f), I(0), I(0)});
    AddBox(physics, 0, 20.0f, 20.0f, 1.0f);
    const intptr_t obj = O(object.object());
    struct Case {
        int code;
        std::vector<intptr_t> parameters;
        int condition;
        bool byObject;
        intptr_t expected;
    };
    // The rows share one body and their order matters. Each sleep or bullet action reverses the
    // state left by the one before it, so an action that does nothing is caught by the next
    // reading.
    const Case cases[] = {
        {.code = 103, .parameters = {I(0)}, .condition = 9, .byObject = false, .expected = 1},
        {.code = 104, .parameters = {I(0)}, .condition = 9, .byObject = false, .expected = 0},
        {.code = 106, .parameters = {obj}, .condition = 9, .byObject = false, .expected = 1},
        {.code = 107, .parameters = {obj}, .condition = 9, .byObject = false, .expected = 0},
        {.code = 119, .parameters = {I(0), I(1)}, .condition = 44, .byObject = false, .expected = 1},
        {.code = 118, .parameters = {obj, I(0)}, .condition = 44, .byObject = false, .expected = 0},
        {.code = 118, .parameters = {obj, I(1)}, .condition = 45, .byObject = true, .expected = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        host.actionParameters.assign(c.parameters.begin(), c.parameters.end());
        plugin.info.actions[c.code](physics.object(), 0, 0);
        if (c.byObject) continue; // object conditions are proven by the selection tests
        EXPECT_EQ(physics.condition(c.condition, {I(0)}), c.expected);
    }
    EXPECT_EQ(physics.condition(42, {I(0)}), 0) << "a box with density is not static";
    // Sleep disabled: a still body never falls asleep; enabled, it does.
    physics.action(105, {obj, I(0)});
    physics.action(88, {I(0), F(0.0f), F(0.0f)});
    // The default world has gravity, under which a body with nothing below it would keep falling
    // and never be still.
    physics.action(4, {F(0.0f), F(0.0f)});
    Run(physics, 120);
    EXPECT_EQ(physics.condition(9, {I(0)}), 0);
    // Only the permission to sleep changes; the body and the 120 steps are the same as before, so
    // the different result comes from this flag.
    physics.action(102, {I(0), I(1)});
    Run(physics, 120);
    EXPECT_EQ(physics.condition(9, {I(0)}), 1);
}

} // namespace
