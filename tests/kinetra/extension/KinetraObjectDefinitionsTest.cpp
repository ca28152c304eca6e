// Definitions of the physics object: definition strings (outside input), vertex lists, shape
// and body definitions, and joints with their body order.
#include "tests/kinetra/extension/KinetraObjectHost.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace kntest;

class KinetraDefinitions : public ::testing::Test {
protected:
    Plugin plugin;
    Host host;
    void SetUp() override { ASSERT_TRUE(plugin.module.loaded()) << plugin.module.error(); }
};

// A Body String read into the current definition, then a body made from it at the origin:
// answers the number of shapes the body got, or -1 when no definition was read.
int32_t ShapesFromBodyString(PhysicsObject& physics, const std::string& text) {
    physics.action(324, {T(text.c_str())});
    const int32_t before = physics.integer(0);
    physics.action(23, {F(0.0f), F(0.0f), F(0.0f)});
    if (physics.integer(0) == before) return -1;
    return physics.integer(54, {I(-1)});
}

TEST_F(KinetraDefinitions, BodyStringsReadTheGrammarAndRefuseEveryDeviation) {
    EditData edit;
    edit.unitScale = 20.0f;
    PhysicsObject physics(plugin, host, edit);
    struct Case {
        const char* text;
        int32_t shapes; // -1: refused
    };
    const Case cases[] = {
        {"{}", 0},
        {"{s=c:{}}", 1},
        {"{s=circle:{r=5}}", 1},
        {"{ld=0.1 b s=e:{v=[0,0,100,0,100,20] l}}", 3},
        {"{s=p:{v=(0,0,40,0,40,40) f=0.5 ct=3} s=c:{r=10 p=20,0 d=1}}", 2},
        {"{s=p:{d=1 f=0.2 v={0,0,20,0,0,20}}}", 1},
        {"{sleep=true}", 0},
        {"{sl=d}", 0},
        {"{m=2,0.5,10,20}", 0},
        {"{s=c:{r=1}} trailing text is ignored", 1},
        {"{s=c:{r=1}>", 1},
        // Deviations.
        {"", -1},
        {"{", -1},
        {"{s=c:{r=1}", -1},
        {"{sleep=no}", -1},
        {"{s=x:{}}", -1},
        {"{s=c{}}", -1},
        {"{s=c:}", -1},
        {"{s=p:{v={0,0,1,0}}}", -1},
        {"{s=p:{v={0,0,1,0,1}}}", -1},
        {"{s=p:{d=1, f=0.2}}", -1},
        {"{s=c:{r=}}", -1},
        {"{s=c:{r}}", -1},
        {"{unknown}", -1},
        {"{s=c:{r=1e5}}", -1},
        {"{s=c:{mb=0x10}}", -1},
        {"{m=1,2,3}", -1},
        {"{s=p:{v=(0,0,,1,1,2,2)}}", -1},
        {"{s=p:{v=(0,0,a,1,1,2)}}", -1},
        {"\x80{}", -1},
        {"{s=c:{r=1}\xff}", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ShapesFromBodyString(physics, c.text), c.shapes) << c.text;
}

TEST_F(KinetraDefinitions, ShapeStringsConvertPixelsToMetres) {
    EditData edit;
    edit.unitScale = 20.0f;
    PhysicsObject physics(plugin, host, edit);
    physics.action(11, {F(0.0f), F(0.0f), F(0.0f)});
    physics.action(329, {I(-1), T("c:{r=10 p=20,0 d=1 ct=40 s}")});
    ASSERT_EQ(physics.integer(54, {I(-1)}), 1);
    EXPECT_FLOAT_EQ(physics.real(113, {I(-1), I(0)}), 10.0f);
    EXPECT_FLOAT_EQ(physics.real(114, {I(-1), I(0)}), 20.0f);
    EXPECT_FLOAT_EQ(physics.real(66, {I(-1), I(0)}), 1.0f);
    EXPECT_EQ(physics.integer(67, {I(-1), I(0)}), 40) << "stored as given; the matrix ignores it";
    EXPECT_FLOAT_EQ(physics.real(128, {I(-1), I(0)}), 1.0f);
    physics.action(329, {I(-1), T("p:{v=(0,0,40,0,40,40) f=0.5 ct=3}")});
    ASSERT_EQ(physics.integer(54, {I(-1)}), 2);
    EXPECT_EQ(physics.integer(71, {I(-1), I(1)}), 3);
    EXPECT_EQ(physics.integer(67, {I(-1), I(1)}), 3);
    EXPECT_FLOAT_EQ(physics.real(64, {I(-1), I(1)}), 0.5f);
    // A shape type 40 meets the collision matrix safely.
    physics.action(186, {I(3), I(40)});
    for (int i = 0; i < 5; ++i) physics.handle();
}

TEST_F(KinetraDefinitions, VertexListsAreCommaSeparatedPairs) {
    EditData edit;
    edit.unitScale = 32.0f;
    PhysicsObject physics(plugin, host, edit);
    physics.action(11, {F(0.0f), F(0.0f), F(0.0f)});
    struct Case {
        const char* list;
        int32_t shapes;
    };
    const Case cases[] = {{"0,0,64,0,64,32", 1},
                          {"0,0,64", 0},
                          {"", 0},
                          {"0 0 64 0 64 32", 0},
                          {"0;0;64;0;64;32", 1},
                          {"0,0,64,0", 0},
                          {"0,0,1,0,2,0,3,0,4,0,5,0,6,0,7,0,8,0", 0}};
    for (const Case& c : cases) {
        physics.action(53, {I(-1), I(-1)});
        physics.action(31, {I(-1), T(c.list), F(16.0f), F(0.0f), F(1.0f), F(0.2f), F(0.0f)});
        EXPECT_EQ(physics.integer(54, {I(-1)}), c.shapes) << c.list;
    }
    physics.action(53, {I(-1), I(-1)});
    physics.action(31, {I(-1), T("0,0,64,0,64,32"), F(16.0f), F(0.0f), F(1.0f), F(0.2f), F(0.0f)});
    // Vertices (0.5, 0), (2.5, 0), (2.5, 1) m, read back in pixels.
    EXPECT_FLOAT_EQ(physics.real(72, {I(-1), I(0), I(0)}), 16.0f);
    EXPECT_FLOAT_EQ(physics.real(72, {I(-1), I(0), I(1)}), 80.0f);
    EXPECT_FLOAT_EQ(physics.real(73, {I(-1), I(0), I(2)}), 32.0f);
    EXPECT_FLOAT_EQ(physics.real(72, {I(-1), I(0), I(3)}), 0.0f) << "outside the vertex count";
}

TEST_F(KinetraDefinitions, ShapeDefinitionsAreEditedAndStoredAsCopies) {
    PhysicsObject physics(plugin, host);
    physics.action(37);
    for (float x : {0.0f, 20.0f, 20.0f}) physics.action(56, {F(x), F(x == 20.0f ? 20.0f : 0.0f)});
    physics.action(58, {I(1), F(20.0f), F(0.0f)});
    physics.action(55, {I(10)});
    physics.action(58, {I(5), F(0.0f), F(20.0f)}); // count becomes 6, the places between are 0
    physics.action(57, {I(5)});
    physics.action(57, {I(4)});
    physics.action(57, {I(3)});
    physics.action(46, {I(32)}); // ignored
    physics.action(46, {I(7)});
    physics.action(75, {I(65535)});
    physics.action(41, {I(0)});
    physics.action(46, {I(9)}); // after storing: the stored copy keeps 7
    physics.action(11, {F(0.0f), F(0.0f), F(0.0f)});
    physics.action(258, {I(-1), I(0)});
    ASSERT_EQ(physics.integer(54, {I(-1)}), 1);
    EXPECT_EQ(physics.integer(71, {I(-1), I(0)}), 3);
    EXPECT_EQ(physics.integer(67, {I(-1), I(0)}), 7);
    EXPECT_EQ(physics.integer(68, {I(-1), I(0)}), -1);
    physics.action(40, {I(3)}); // an empty slot: no current definition
    physics.action(50, {I(-1)});
    EXPECT_EQ(physics.integer(54, {I(-1)}), 1);
}

TEST_F(KinetraDefinitions, JointsFollowTheBodyOrderAndKeepTheirIds) {
    PhysicsObject physics(plugin, host);
    physics.action(11, {F(0.0f), F(0.0f), F(0.0f)});
    physics.action(30, {I(-1), F(20.0f), F(0.0f), F(0.0f), F(1.0f), F(0.2f), F(0.0f)});
    physics.action(11, {F(100.0f), F(0.0f), F(0.0f)});
    physics.action(30, {I(-1), F(20.0f), F(0.0f), F(0.0f), F(1.0f), F(0.2f), F(0.0f)});
    // Revolute between body ids 0 and 1: the engine's body 1 is the one named second.
    physics.action(151, {I(0), I(1), F(50.0f), F(0.0f), I(0), I(0)});
    ASSERT_EQ(physics.integer(2), 0);
    EXPECT_EQ(physics.integer(78, {I(0)}), 1);
    EXPECT_EQ(physics.integer(76, {I(0)}), 0) << "JointBody1( reads the engine's second body";
    EXPECT_EQ(physics.integer(77, {I(0)}), 1);
    EXPECT_FLOAT_EQ(physics.real(79, {I(0)}), 50.0f);
    // Distance between two ids is the one exception: the first id is the engine's body 1.
    physics.action(153, {I(0), I(1), F(0.0f), F(0.0f), I(0), F(100.0f), F(0.0f), I(0), I(0)});
    EXPECT_EQ(physics.integer(76, {I(-1)}), 1);
    EXPECT_EQ(physics.integer(55, {I(0)}), 2);
    EXPECT_EQ(physics.integer(56, {I(0), I(1)}), 1);
    EXPECT_EQ(physics.integer(56, {I(0), I(2)}), -1);
    physics.action(144, {I(-1)});
    EXPECT_EQ(physics.condition(55, {}, I(1)), 0);
    EXPECT_EQ(physics.integer(55, {I(0)}), 1);
    physics.action(144, {I(-1)}); // the slot is empty now: nothing
    EXPECT_EQ(physics.integer(23), 1);
    // Removing a body takes its joints and reports them at the next flush.
    host.raised.clear();
    std::vector<int32_t> died;
    host.onRaise = [&](int32_t c) {
        if (c == 4) died.push_back(physics.integer(28));
    };
    physics.action(24, {I(1)});
    physics.handle();
    host.onRaise = nullptr;
    EXPECT_EQ(died, std::vector<int32_t>{0});
    EXPECT_EQ(physics.integer(55, {I(0)}), 0);
}

// A body hanging on a revolute joint from the ground swings on a circle about the pivot.
TEST_F(KinetraDefinitions, APendulumKeepsItsDistanceToThePivot) {
    EditData edit;
    edit.allowSleep = 0;
    PhysicsObject physics(plugin, host, edit);
    physics.action(11, {F(200.0f), F(100.0f), F(0.0f)});
    physics.action(30, {I(-1), F(10.0f), F(0.0f), F(0.0f), F(1.0f), F(0.2f), F(0.0f)});
    physics.action(253, {I(-1), F(100.0f), F(100.0f), I(0)});
    ASSERT_EQ(physics.integer(2), 0);
    const double length = 100.0;
    double lowest = 0.0, fastest = 0.0;
    for (int i = 0; i < 240; ++i) {
        physics.handle();
        const double dx = physics.real(47, {I(0)}) - 100.0;
        const double dy = physics.real(48, {I(0)}) - 100.0;
        EXPECT_NEAR(std::hypot(dx, dy), length, 1.0) << i;
        lowest = std::max(lowest, dy);
        fastest = std::max(fastest, double(std::hypot(physics.real(25, {I(0)}), physics.real(1, {I(0)}))));
    }
    EXPECT_NEAR(lowest, length, 1.0) << "it swings through the bottom";
    // Released level with the pivot, it reaches sqrt(2 g L) at the bottom (L = 5 m, g = 10).
    EXPECT_NEAR(fastest, std::sqrt(2.0 * 10.0 * 5.0), 0.3);
}

} // namespace
