// The conditions that test touching, shape kinds and body flags, by id and by object (these
// narrow the selection to the objects that pass), and the data of contact events.
#include "tests/kinetra/extension/KinetraFamilies.h"

#include <algorithm>
#include <vector>

namespace {

using namespace kntest;

// A static floor (body 0, type 1) and on it a box (body 1, type 2) whose second shape, a
// circle, is a sensor far above; a third body (2, a polygon) hangs in space away from both.
class Conditions : public Family {
protected:
    // Empty until a test calls Scene() or builds its own world.
    std::unique_ptr<PhysicsObject> physics;
    // Filled by Scene() alone, and Kept() uses it, so a test must call Scene() before Kept().
    std::unique_ptr<OneDefinition> definition; // objects 1, 2, 3 follow bodies 0, 1, 2

    void Scene() {
        physics = std::make_unique<PhysicsObject>(plugin, host);
        definition = std::make_unique<OneDefinition>(host, 1, 3);
        // The floor is 20 px high, so its top is at 300 - 10 = 290; the box's lower side is at 280
        // + 10 = 290, and the two start just touching.
        const float places[3][2] = {{320, 300}, {320, 280}, {600, 100}};
        // The creation order fixes the numbering the tests depend on: object n drives body n - 1.
        for (int i = 0; i < 3; ++i) {
            HostObject* o = definition->objects[size_t(i)];
            o->object()->x = int32_t(places[i][0]), o->object()->y = int32_t(places[i][1]);
            physics->action(1, {O(o->object()), F(0.0f), F(0.0f), I(0), I(0)});
        }
        AddBox(*physics, 0, 600.0f, 20.0f, 0.0f, 0.5f);
        physics->action(125, {I(0), I(-1), I(1)});
        AddBox(*physics, 1, 20.0f, 20.0f, 1.0f, 0.5f);
        // Added after the square, so it is shape 1 of the body; the tests address both shapes by
        // these numbers.
        AddBall(*physics, 1, 10.0f, 0.0f, 0.0f, -200.0f);
        physics->action(125, {I(1), I(-1), I(2)});
        // Makes shape 1 of body 1 the sensor that conditions 46 and 47 look for.
        physics->action(312, {I(1), I(1), I(1)});
        physics->action(31, {I(2), T("0,0,20,0,0,20"), F(0.0f), F(0.0f), F(0.0f), F(0.2f), F(0.0f)});
        physics->action(4, {F(0.0f), F(10.0f)});
        // The touching conditions are asked only after the box has had 60 steps to rest on the
        // floor.
        Run(*physics, 60);
    }
    intptr_t Test(int code, std::initializer_list<intptr_t> parameters) {
        return physics->condition(code, parameters);
    }
    // An object condition with its first and second values as the player evaluates them, its
    // parameter cursor on the object parameter's record.
    std::vector<int16_t> Kept(int code, intptr_t second, std::initializer_list<intptr_t> parameters = {}) {
        // Starts each call from a full selection. Otherwise a condition that kept only object 2
        // would leave nothing for the next one that should keep object 1 or 3.
        definition->newEvent(host);
        physics->object()->currentParameter = &definition->parameter.head;
        // The parameter cursor may run over one record only, so its end is one past it. Both
        // pointers are cleared after the call so that later calls do not see this record.
        host.cursorEnd = &definition->parameter + 1;
        const bool any = physics->condition(code, parameters, definition->value(), second) != 0;
        host.cursorEnd = nullptr;
        physics->object()->currentParameter = nullptr;
        std::vector<int16_t> kept = definition->kept(host);
        // The condition's result and the narrowed selection must agree: true exactly when at least
        // one object is left.
        EXPECT_EQ(any, !kept.empty());
        return kept;
    }
};

TEST_F(Conditions, TouchingIsTestedByBodyShapeAndType) {
    Scene();
    struct Case {
        const char* what;
        int code;
        std::vector<intptr_t> parameters;
        intptr_t expected;
    };
    // The parameters are body and body for 30, body, shape, body, shape for 31, body and type for
    // 32, and body, shape, type for 33. A body or shape number that does not exist must give 0.
    const Case cases[] = {
        {.what = "box on floor", .code = 30, .parameters = {I(1), I(0)}, .expected = 1},
        {.what = "floor under box", .code = 30, .parameters = {I(0), I(1)}, .expected = 1},
        {.what = "box and the hanging body", .code = 30, .parameters = {I(1), I(2)}, .expected = 0},
        {.what = "no such body", .code = 30, .parameters = {I(1), I(7)}, .expected = 0},
        {.what = "box's square on floor", .code = 31, .parameters = {I(1), I(0), I(0), I(0)}, .expected = 1},
        {.what = "box's sensor circle far above",
         .code = 31,
         .parameters = {I(1), I(1), I(0), I(0)},
         .expected = 0},
        {.what = "no such shape", .code = 31, .parameters = {I(1), I(2), I(0), I(0)}, .expected = 0},
        {.what = "box touches type 1", .code = 32, .parameters = {I(1), I(1)}, .expected = 1},
        {.what = "box touches no type 3", .code = 32, .parameters = {I(1), I(3)}, .expected = 0},
        {.what = "floor touches type 2", .code = 32, .parameters = {I(0), I(2)}, .expected = 1},
        {.what = "box's square touches type 1", .code = 33, .parameters = {I(1), I(0), I(1)}, .expected = 1},
        {.what = "box's circle does not", .code = 33, .parameters = {I(1), I(1), I(1)}, .expected = 0},
    };
    for (const Case& c : cases) {
        host.actionParameters.assign(c.parameters.begin(), c.parameters.end());
        EXPECT_EQ(plugin.info.conditions[c.code](physics->object(), 0, 0), c.expected) << c.what;
    }
}

TEST_F(Conditions, ShapeKindsAndFlagsAreTestedByIdAndByObject) {
    Scene();
    struct Case {
        const char* what;
        int byId, byObject;
        int32_t body, shape;
        intptr_t expected;
        // The id form asks about one body, while the object form asks the same shape number of all
        // three, so this list can hold objects other than the one that follows the row's body.
        std::vector<int16_t> kept; // objects 1, 2, 3 whose body's shape of that number passes
    };
    // Shape 0 is a polygon on all three bodies, hence {1, 2, 3}. Shape 1 exists only on the box,
    // so the circle and sensor rows keep object 2 alone, and shape 5 exists nowhere.
    const Case cases[] = {
        {.what = "a box is a polygon",
         .byId = 48,
         .byObject = 49,
         .body = 1,
         .shape = 0,
         .expected = 1,
         .kept = {1, 2, 3}},
        {.what = "a circle is not a polygon",
         .byId = 48,
         .byObject = 49,
         .body = 1,
         .shape = 1,
         .expected = 0,
         .kept = {}},
        {.what = "a circle", .byId = 50, .byObject = 51, .body = 1, .shape = 1, .expected = 1, .kept = {2}},
        {.what = "a box is no circle",
         .byId = 50,
         .byObject = 51,
         .body = 1,
         .shape = 0,
         .expected = 0,
         .kept = {}},
        {.what = "a quick polygon",
         .byId = 48,
         .byObject = 49,
         .body = 2,
         .shape = 0,
         .expected = 1,
         .kept = {1, 2, 3}},
        {.what = "no edge", .byId = 52, .byObject = 53, .body = 2, .shape = 0, .expected = 0, .kept = {}},
        {.what = "the sensor", .byId = 46, .byObject = 47, .body = 1, .shape = 1, .expected = 1, .kept = {2}},
        {.what = "a solid shape",
         .byId = 46,
         .byObject = 47,
         .body = 1,
         .shape = 0,
         .expected = 0,
         .kept = {}},
        {.what = "no such shape",
         .byId = 50,
         .byObject = 51,
         .body = 1,
         .shape = 5,
         .expected = 0,
         .kept = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Test(c.byId, {I(c.body), I(c.shape)}), c.expected);
        EXPECT_EQ(Kept(c.byObject, c.shape), c.kept);
    }
    // An edge chain.
    physics->action(32, {I(2), T("0,0,20,0"), I(0), F(0.0f), F(40.0f), F(0.2f), F(0.0f)});
    // The chain becomes shape 1 of body 2, after its polygon.
    EXPECT_EQ(Test(52, {I(2), I(1)}), 1);
    // Object 1 drops out because the floor has no shape 1, and object 2 because its shape 1 is a
    // circle.
    EXPECT_EQ(Kept(53, 1), std::vector<int16_t>{3});
}

TEST_F(Conditions, ObjectConditionsKeepTheObjectsWhoseBodiesPass) {
    Scene();
    // Marks body 2 as a bullet, which is why condition 45 below must keep object 3 alone.
    physics->action(119, {I(2), I(1)});
    EXPECT_EQ(Kept(34, 0), std::vector<int16_t>{2}) << "touching the floor";
    // Here the second value is a type, not a body id: only the floor touches a shape of type 2.
    EXPECT_EQ(Kept(36, 2), std::vector<int16_t>{1}) << "touching type 2";
    // This condition takes four values, so the shape and the other body's numbers come through the
    // parameter list and the second value stays 0.
    EXPECT_EQ(Kept(35, 0, {definition->value(), I(0), I(0), I(0)}), std::vector<int16_t>{2});
    EXPECT_EQ(Kept(35, 0, {definition->value(), I(1), I(0), I(0)}), std::vector<int16_t>{});
    EXPECT_EQ(Kept(37, 0, {definition->value(), I(0), I(1)}), std::vector<int16_t>{2});
    EXPECT_EQ(Kept(43, 0), (std::vector<int16_t>{1, 3})) << "static: no density";
    EXPECT_EQ(Kept(45, 0), std::vector<int16_t>{3}) << "bullet";
    EXPECT_EQ(Test(44, {I(2)}), 1);
    EXPECT_EQ(Test(42, {I(0)}), 1);
    EXPECT_EQ(Test(42, {I(1)}), 0);
    // Looks for one object only, because the sleep state of the two static bodies is not what
    // these checks are about.
    const auto has = [](const std::vector<int16_t>& kept, int16_t n) {
        return std::find(kept.begin(), kept.end(), n) != kept.end();
    };
    physics->action(103, {I(1)});
    EXPECT_TRUE(has(Kept(38, 0), 2)) << "asleep";
    physics->action(104, {I(1)});
    EXPECT_FALSE(has(Kept(38, 0), 2)) << "awake";
    EXPECT_EQ(Kept(39, 0), std::vector<int16_t>{}) << "nothing left the world";
}

// Contact point results are raised once per side: the second pass swaps the bodies, types and
// shapes, turns the angle by 180 degrees and reverses the tangent impulse. While the box slides,
// Coulomb's law ties the impulses: |tangent| = mu * normal.
TEST_F(Conditions, ContactResultsSwapTheirSidesAndObeyCoulomb) {
    // This test builds its own world with bodies made without objects, and leaves the definition
    // empty.
    physics = std::make_unique<PhysicsObject>(plugin, host);
    const int32_t floor = BoxBody(*physics, 320.0f, 300.0f, 600.0f, 20.0f, 0.0f);
    // Both bodies get friction 0.5, and the final check takes 0.5 as the friction of the pair, so
    // these values have to change together.
    physics->action(123, {I(floor), I(-1), F(0.5f)});
    physics->action(125, {I(floor), I(-1), I(1)});
    // The box's lower side starts at 289, 1 px above the floor's top at 290, so it has to land
    // before it can slide.
    const int32_t box = BoxBody(*physics, 100.0f, 279.0f, 20.0f, 20.0f, 1.0f);
    physics->action(123, {I(box), I(-1), F(0.5f)});
    physics->action(125, {I(box), I(-1), I(2)});
    physics->action(186, {I(1), I(2)});
    Run(*physics, 30); // settled on the floor
    // At 5 m/s the box keeps sliding through the measured step: friction takes about 0.5 * 10 / 60
    // = 0.083 m/s from it, far from stopping it, so the tangent impulse stays at Coulomb's limit.
    physics->action(88, {I(box), F(5.0f), F(0.0f)});
    struct Seen {
        int32_t body1, body2, type1, type2;
        float angle, tangent, normal;
    };
    std::vector<Seen> seen;
    // The expressions are read inside the callback because they describe the contact being raised
    // at that moment, and the next one replaces it.
    host.onRaise = [&](int32_t condition) {
        if (condition != 0) return;
        seen.push_back({.body1 = physics->integer(31),
                        .body2 = physics->integer(32),
                        .type1 = physics->integer(121),
                        .type2 = physics->integer(122),
                        .angle = physics->real(35),
                        .tangent = physics->real(37),
                        .normal = physics->real(36)});
    };
    physics->handle();
    // The callback holds a reference to the local vector, so it is removed as soon as the step is
    // done.
    host.onRaise = nullptr;
    ASSERT_GE(seen.size(), 2u);
    ASSERT_EQ(seen.size() % 2, 0u);
    float tangent = 0.0f, normal = 0.0f;
    // The two sides of a contact point arrive one after the other, so entries are compared in
    // pairs. An odd count would misalign them, which the assertion above rules out.
    for (size_t i = 0; i < seen.size(); i += 2) {
        const Seen& a = seen[i];
        const Seen& b = seen[i + 1];
        EXPECT_EQ(a.body1, b.body2);
        EXPECT_EQ(a.body2, b.body1);
        EXPECT_EQ(a.type1, b.type2);
        EXPECT_EQ(a.type2, b.type1);
        EXPECT_FLOAT_EQ(b.angle, a.angle + 180.0f);
        EXPECT_FLOAT_EQ(b.tangent, -a.tangent);
        EXPECT_FLOAT_EQ(b.normal, a.normal);
        // Only the first side is summed; adding both would cancel the tangent impulses to 0.
        tangent += a.tangent;
        normal += a.normal;
    }
    EXPECT_GT(normal, 0.0f);
    // The sums run over all contact points of the step, and the ratio may lie between 0.48 and
    // 0.52. The absolute value is needed because the sign depends on which body is raised first.
    EXPECT_NEAR(std::fabs(tangent), 0.5f * normal, 0.02f * normal) << "sliding friction";
}

} // namespace
