// Body and shape strings: the effect of every key and of each of its spellings, through every
// action that reads a string.
#include "tests/kinetra/extension/KinetraFamilies.h"

#include <functional>
#include <vector>

namespace {

using namespace kntest;

using Strings = Family;

// What a body made from a string at (100, 100) px shows. The body has a 1 kg circle unless
// the string gives shapes of its own.
struct BodyFacts {
    // The defaults describe a body whose string has no keys of its own. A case changes only the
    // fields its key should affect, so a key that also touched something else would fail the
    // comparison.
    bool bullet = false, fixedRotation = false, asleep = false, sleeps = true;
    float linearDamping = 0.0f, angularDamping = 0.0f;
    float mass = 3.14159265f * 0.25f * 4.0f / 3.14159265f; // a 20 px circle of density 4 / pi: 1 kg
};

// Fixed rotation, damping and the permission to sleep are not read from the body as settings here.
// The probe pushes the body, steps the world and works them out from how it moves.
class BodyStrings : public Family {
protected:
    // Reads what the body shows by acting on it.
    BodyFacts Probe(PhysicsObject& physics, int32_t id) {
        // The order matters. Bullet, sleep state and mass are read before anything acts on the
        // body, because the pushes below would wake a sleeping one. Afterwards the body is no
        // longer as the string made it, so one body can be probed only once.
        BodyFacts f;
        f.bullet = physics.condition(44, {I(id)}) == 1;
        f.asleep = physics.condition(9, {I(id)}) == 1;
        f.mass = physics.real(50, {I(id)});
        physics.action(104, {I(id)});
        physics.action(88, {I(id), F(10.0f), F(0.0f)});
        // Tries to turn the body. After the step, a body with fixed rotation still has an angular
        // velocity of exactly 0, and any other has gained some.
        physics.action(101, {I(id), F(1.0f)});
        physics.handle();
        f.fixedRotation = physics.real(26, {I(id)}) == 0.0f;
        physics.action(89, {I(id), F(10.0f)});
        // Both velocities are set to 10 again, because the step above has already damped them and
        // the formula below holds for exactly one step from a known start.
        physics.action(88, {I(id), F(10.0f), F(0.0f)});
        physics.handle();
        // One step scales the velocities by (1 - dt c).
        f.linearDamping = (1.0f - physics.real(25, {I(id)}) / 10.0f) / kStep;
        // For a linear or angular damping c, the velocity after the step is 10 (1 - dt c);
        // dividing by 10, subtracting from 1 and dividing by dt gives c back, so ld=3 reads as 3.
        // A body that cannot turn has no angular damping to measure and reports the default 0.
        f.angularDamping = f.fixedRotation ? 0.0f : (1.0f - physics.real(26, {I(id)}) / 10.0f) / kStep;
        // The body must be at rest before the wait, or its motion could keep it awake and look
        // like a body that may not sleep.
        physics.action(88, {I(id), F(0.0f), F(0.0f)});
        physics.action(89, {I(id), F(0.0f)});
        // Long enough for a resting body to fall asleep if it may; one made with sl=d is still
        // awake at the end.
        for (int i = 0; i < 120; ++i) physics.handle();
        f.sleeps = physics.condition(9, {I(id)}) == 1;
        return f;
    }
};

TEST_F(BodyStrings, EveryKeyAndSpellingSetsItsOwnFlag) {
    struct Case {
        // Put in front of the shape inside the body string. The empty case leaves just a space
        // there, which must be read as well.
        const char* keys;
        // Turns the default facts into the expected ones.
        std::function<void(BodyFacts&)> change;
    };
    // Short and long spellings of a key stand next to each other with the same expected change.
    // The last rows combine keys, to show that one does not hide another.
    const Case cases[] = {
        {"", [](BodyFacts&) {}},
        {"b", [](BodyFacts& f) { f.bullet = true; }},
        {"bullet", [](BodyFacts& f) { f.bullet = true; }},
        {"f", [](BodyFacts& f) { f.fixedRotation = true; }},
        {"fixedrot", [](BodyFacts& f) { f.fixedRotation = true; }},
        {"fixedrotation", [](BodyFacts& f) { f.fixedRotation = true; }},
        {"ld=3", [](BodyFacts& f) { f.linearDamping = 3.0f; }},
        {"lineardamping=3", [](BodyFacts& f) { f.linearDamping = 3.0f; }},
        {"ad=1.5", [](BodyFacts& f) { f.angularDamping = 1.5f; }},
        {"angulardamping=1.5", [](BodyFacts& f) { f.angularDamping = 1.5f; }},
        {"sl=d", [](BodyFacts& f) { f.sleeps = false; }},
        {"sleep=disable", [](BodyFacts& f) { f.sleeps = false; }},
        {"sl=t", [](BodyFacts& f) { f.asleep = true; }},
        {"sl=s", [](BodyFacts& f) { f.asleep = true; }},
        {"sleep=sleeping", [](BodyFacts& f) { f.asleep = true; }},
        {"sleep=true", [](BodyFacts& f) { f.asleep = true; }},
        {"b ld=3 ad=1.5",
         [](BodyFacts& f) { f.bullet = true, f.linearDamping = 3.0f, f.angularDamping = 1.5f; }},
        {"f b", [](BodyFacts& f) { f.bullet = f.fixedRotation = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        EditData edit = Space();
        // Set here so that the world lets bodies sleep at all; otherwise the difference between
        // sl=d and the default could not be seen.
        edit.allowSleep = 1;
        PhysicsObject physics(plugin, host, edit);
        // The circle's radius of 10 px is 0.5 m, so its area is pi / 4 square metres and a density
        // of 4 / pi makes exactly 1 kg. std::to_string keeps six decimals, far finer than the
        // tolerance of the mass check.
        const std::string text =
            std::string("(") + c.keys + " s=c:(r=10 d=" + std::to_string(4.0 / 3.14159265358979) + "))";
        physics.action(327, {T(text.c_str()), F(100.0f), F(100.0f), F(0.0f)});
        const int32_t id = physics.integer(0);
        ASSERT_EQ(id, 0);
        BodyFacts expected;
        c.change(expected);
        const BodyFacts got = Probe(physics, id);
        EXPECT_EQ(got.bullet, expected.bullet);
        EXPECT_EQ(got.fixedRotation, expected.fixedRotation);
        EXPECT_EQ(got.asleep, expected.asleep);
        EXPECT_EQ(got.sleeps, expected.sleeps);
        EXPECT_NEAR(got.linearDamping, expected.linearDamping, 1e-3);
        EXPECT_NEAR(got.angularDamping, expected.angularDamping, 1e-3);
        // The same for every case, as no key in the table may change the mass.
        EXPECT_NEAR(got.mass, 1.0f, 1e-4);
    }
}

// Mass data given by the string is the body's, whatever its shapes weigh.
TEST_F(BodyStrings, MassDataIsKeptOverTheShapes) {
    // Four spellings of one key, each tried on a body of its own.
    for (const char* key : {"m", "md", "mass", "massdata"}) {
        SCOPED_TRACE(key);
        PhysicsObject physics(plugin, host, Space());
        // The square is 40 px, or 2 m, on each side and would weigh 4 at density 1, so a mass of 3
        // can only come from the string. The last two numbers are the centre of mass in px.
        const std::string text = std::string("(") + key + "=3,4,20,-20 s=p:(v=(0,0,40,0,40,40,0,40) d=1))";
        physics.action(327, {T(text.c_str()), F(100.0f), F(100.0f), F(0.0f)});
        ASSERT_EQ(physics.integer(0), 0);
        EXPECT_FLOAT_EQ(physics.real(50, {I(0)}), 3.0f);
        EXPECT_FLOAT_EQ(physics.real(51, {I(0)}), 4.0f);
        // The centre is answered relative to the body: 20 and -20, although the body stands at
        // (100, 100).
        EXPECT_NEAR(physics.real(52, {I(0)}), 20.0f, 1e-4);
        EXPECT_NEAR(physics.real(53, {I(0)}), -20.0f, 1e-4);
        // A shape added later does not undo it either; "from shapes" does.
        physics.action(30, {I(0), F(20.0f), F(0.0f), F(0.0f), F(1.0f), F(0.2f), F(0.0f)});
        EXPECT_FLOAT_EQ(physics.real(50, {I(0)}), 3.0f);
        // From here on the shapes count again: 4 for the square and pi / 4, about 0.785, for the
        // circle added above.
        physics.action(117, {I(0)});
        EXPECT_NEAR(physics.real(50, {I(0)}), 4.0f + 3.14159265f * 0.25f, 1e-4);
    }
}

// Every action that reads a body string makes the same body.
TEST_F(BodyStrings, EveryActionThatReadsABodyStringMakesItsBody) {
    // A bullet with two shapes, so that flag, shape count and mass each show whether the whole
    // string was read. The circle weighs pi / 4, and the triangle, half of a 1 m square, weighs
    // 0.5.
    const char* text = "(b s=c:(r=10 d=1) s=p:(v=(0,0,20,0,0,20) d=1))";
    struct Case {
        const char* what;
        // Some ways need an object and some do not, so each gets both the physics object and a
        // host object and uses what it needs.
        std::function<void(PhysicsObject&, HostObject&)> make;
        float x, y;
    };
    // At an object the body goes to the object's place plus the offset: (50, 40) and (10, 0) give
    // (60, 40). The rows with a definition take two steps, since reading the string only fills the
    // definition and a second action makes the body. A stored definition is named by the same
    // number, 1, in both steps.
    const Case cases[] = {
        {.what = "quick at a point",
         .make =
             [&](PhysicsObject& p, HostObject&) {
                 p.action(327, {T(text), F(100.0f), F(60.0f), F(0.0f)});
             },
         .x = 100,
         .y = 60},
        {.what = "quick at an object",
         .make =
             [&](PhysicsObject& p, HostObject& o) {
                 p.action(326, {T(text), O(o.object()), F(10.0f), F(0.0f), I(0), I(0)});
             },
         .x = 60,
         .y = 40},
        {.what = "current definition",
         .make =
             [&](PhysicsObject& p, HostObject&) {
                 p.action(324, {T(text)});
                 p.action(23, {F(100.0f), F(60.0f), F(0.0f)});
             },
         .x = 100,
         .y = 60},
        {.what = "stored definition",
         .make =
             [&](PhysicsObject& p, HostObject&) {
                 p.action(325, {I(1), T(text)});
                 p.action(261, {I(1), F(100.0f), F(60.0f), F(0.0f)});
             },
         .x = 100,
         .y = 60},
        {.what = "stored definition at an object",
         .make =
             [&](PhysicsObject& p, HostObject& o) {
                 p.action(325, {I(1), T(text)});
                 p.action(260, {I(1), O(o.object()), F(10.0f), F(0.0f), I(0), I(0)});
             },
         .x = 60,
         .y = 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsObject physics(plugin, host, Space());
        HostObject& object = host.addObject(1, 50, 40);
        c.make(physics, object);
        ASSERT_EQ(physics.integer(0), 0);
        EXPECT_EQ(physics.integer(54, {I(0)}), 2);
        EXPECT_EQ(physics.condition(44, {I(0)}), 1);
        EXPECT_NEAR(physics.real(47, {I(0)}), c.x, 1e-3);
        EXPECT_NEAR(physics.real(48, {I(0)}), c.y, 1e-3);
        EXPECT_NEAR(physics.real(50, {I(0)}), 3.14159265f * 0.25f + 0.5f, 1e-4);
    }
    // A string that does not read leaves no definition behind: nothing is made from it.
    PhysicsObject physics(plugin, host, Space());
    // The closing parenthesis is missing, so the text is refused as a whole; the flag that could
    // be read does not survive as half a definition.
    physics.action(324, {T("(b")});
    physics.action(23, {F(100.0f), F(60.0f), F(0.0f)});
    // Expression 0 answers -2 here, as no body has been made in this world.
    EXPECT_EQ(physics.integer(0), -2);
    // An unknown word makes the quick action fail in the same way, without a body.
    physics.action(327, {T("(nonsense)"), F(0.0f), F(0.0f), F(0.0f)});
    EXPECT_EQ(physics.integer(0), -2);
}

// Each string is sent through four routes, each in a new world, and has to give the same shape
// through all of them.
TEST_F(Strings, EveryShapeKeyAndSpellingReachesTheShape) {
    struct Case {
        const char* text;
        // The type is 0 for a circle, 1 for a polygon and 2 for an edge. The count differs from 1
        // only for chains: three vertices, looped, make three edges.
        int32_t type, shapes;
        float friction, elasticity, density;
        int32_t collisionType, category, mask, group;
        float sensor;
        // The centre is in world px, so the body's 100 is added: p=20,0 gives 120 and pos=-20,0
        // gives 80. The other rows hold 0 here, which is not compared.
        float radius, centreX; // circles
    };
    // The first rows give values that differ from the defaults, so a key that is ignored shows.
    // Keys a row leaves out must give the defaults: friction 0.2, category 1, mask 0xFFFF and 0
    // for the rest. The three polygon rows write one and the same triangle with different brackets
    // and separators.
    const Case cases[] = {
        {.text = "c:(r=10 p=20,0 d=2 f=0.3 e=0.4 ct=5 cb=6 mb=7 gi=-1 s)",
         .type = 0,
         .shapes = 1,
         .friction = 0.3f,
         .elasticity = 0.4f,
         .density = 2,
         .collisionType = 5,
         .category = 6,
         .mask = 7,
         .group = -1,
         .sensor = 1,
         .radius = 10,
         .centreX = 120},
        {.text =
             "circle:(radius=15 pos=-20,0 density=3 friction=0.1 elasticity=0.9 colltype=2 category=3 mask=9 "
             "groupindex=4 sensor)",
         .type = 0,
         .shapes = 1,
         .friction = 0.1f,
         .elasticity = 0.9f,
         .density = 3,
         .collisionType = 2,
         .category = 3,
         .mask = 9,
         .group = 4,
         .sensor = 1,
         .radius = 15,
         .centreX = 80},
        {.text = "c:(position=0,0 r=5 collisiontype=8 categorybits=12 maskbits=10)",
         .type = 0,
         .shapes = 1,
         .friction = 0.2f,
         .elasticity = 0,
         .density = 0,
         .collisionType = 8,
         .category = 12,
         .mask = 10,
         .group = 0,
         .sensor = 0,
         .radius = 5,
         .centreX = 100},
        {.text = "p:(v=(0,0,40,0,0,20) d=1)",
         .type = 1,
         .shapes = 1,
         .friction = 0.2f,
         .elasticity = 0,
         .density = 1,
         .collisionType = 0,
         .category = 1,
         .mask = 0xFFFF,
         .group = 0,
         .sensor = 0,
         .radius = 0,
         .centreX = 0},
        {.text = "polygon:(verts=[0,0,40,0,0,20] d=1)",
         .type = 1,
         .shapes = 1,
         .friction = 0.2f,
         .elasticity = 0,
         .density = 1,
         .collisionType = 0,
         .category = 1,
         .mask = 0xFFFF,
         .group = 0,
         .sensor = 0,
         .radius = 0,
         .centreX = 0},
        {.text = "p:(vertices={0:0=40:0,0,20} d=1)",
         .type = 1,
         .shapes = 1,
         .friction = 0.2f,
         .elasticity = 0,
         .density = 1,
         .collisionType = 0,
         .category = 1,
         .mask = 0xFFFF,
         .group = 0,
         .sensor = 0,
         .radius = 0,
         .centreX = 0},
        // A chain is looped unless an action opens it: the flag only restates it.
        {.text = "e:(v=(0,0,40,0,40,40))",
         .type = 2,
         .shapes = 3,
         .friction = 0.2f,
         .elasticity = 0,
         .density = 0,
         .collisionType = 0,
         .category = 1,
         .mask = 0xFFFF,
         .group = 0,
         .sensor = 0,
         .radius = 0,
         .centreX = 0},
        {.text = "edge:(v=(0,0,40,0,40,40) l)",
         .type = 2,
         .shapes = 3,
         .friction = 0.2f,
         .elasticity = 0,
         .density = 0,
         .collisionType = 0,
         .category = 1,
         .mask = 0xFFFF,
         .group = 0,
         .sensor = 0,
         .radius = 0,
         .centreX = 0},
        {.text = "e:(v=(0,0,40,0,40,40) loop)",
         .type = 2,
         .shapes = 3,
         .friction = 0.2f,
         .elasticity = 0,
         .density = 0,
         .collisionType = 0,
         .category = 1,
         .mask = 0xFFFF,
         .group = 0,
         .sensor = 0,
         .radius = 0,
         .centreX = 0},
        {.text = "e:(v=(0,0,40,0,40,40) looped)",
         .type = 2,
         .shapes = 3,
         .friction = 0.2f,
         .elasticity = 0,
         .density = 0,
         .collisionType = 0,
         .category = 1,
         .mask = 0xFFFF,
         .group = 0,
         .sensor = 0,
         .radius = 0,
         .centreX = 0},
        {.text = "e:(v=(0,0,40,0,40,40) islooped)",
         .type = 2,
         .shapes = 3,
         .friction = 0.2f,
         .elasticity = 0,
         .density = 0,
         .collisionType = 0,
         .category = 1,
         .mask = 0xFFFF,
         .group = 0,
         .sensor = 0,
         .radius = 0,
         .centreX = 0},
    };
    for (const Case& c : cases) {
        // 329 adds to a body named by its id, 328 to one named by its object; 322 and 323 only
        // fill a definition, the current one or a stored one, and need a second action to add the
        // shape.
        for (int code : {329, 328, 322, 323}) {
            SCOPED_TRACE(std::string(c.text) + " via " + std::to_string(code));
            PhysicsObject physics(plugin, host, Space());
            HostObject& object = host.addObject(1, 100, 100);
            physics.action(1, {O(object.object()), F(0.0f), F(0.0f), I(0), I(0)});
            if (code == 329) physics.action(329, {I(0), T(c.text)});
            if (code == 328) physics.action(328, {O(object.object()), T(c.text)});
            if (code == 322) {
                physics.action(322, {T(c.text)});
                physics.action(50, {I(0)});
            }
            if (code == 323) {
                // The string goes into stored definition 2, and action 258 takes the body first
                // and then that number.
                physics.action(323, {I(2), T(c.text)});
                physics.action(258, {I(0), I(2)});
            }
            // Fatal on a wrong count, since all checks below read shape 0. For a chain they look
            // at its first edge only.
            ASSERT_EQ(physics.integer(54, {I(0)}), c.shapes);
            EXPECT_EQ(physics.integer(63, {I(0), I(0)}), c.type);
            EXPECT_FLOAT_EQ(physics.real(64, {I(0), I(0)}), c.friction);
            EXPECT_FLOAT_EQ(physics.real(65, {I(0), I(0)}), c.elasticity);
            EXPECT_FLOAT_EQ(physics.real(66, {I(0), I(0)}), c.density);
            EXPECT_EQ(physics.integer(67, {I(0), I(0)}), c.collisionType);
            EXPECT_EQ(physics.integer(69, {I(0), I(0)}), c.category);
            EXPECT_EQ(physics.integer(70, {I(0), I(0)}), c.mask);
            EXPECT_EQ(physics.integer(68, {I(0), I(0)}), c.group);
            EXPECT_EQ(physics.real(128, {I(0), I(0)}), c.sensor);
            if (c.type == 0) {
                EXPECT_FLOAT_EQ(physics.real(113, {I(0), I(0)}), c.radius);
                EXPECT_FLOAT_EQ(physics.real(114, {I(0), I(0)}), c.centreX);
            }
            if (c.type == 1) {
                EXPECT_EQ(physics.integer(71, {I(0), I(0)}), 3);
                // Vertex 1 is (40, 0) and vertex 2 is (0, 20) from the body at (100, 100). One
                // coordinate of each is enough to tell that the separators were read in the right
                // places.
                EXPECT_FLOAT_EQ(physics.real(72, {I(0), I(0), I(1)}), 140.0f);
                EXPECT_FLOAT_EQ(physics.real(73, {I(0), I(0), I(2)}), 120.0f);
            }
        }
    }
}

} // namespace
