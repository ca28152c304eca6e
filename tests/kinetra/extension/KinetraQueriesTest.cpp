// Ray casts with each filter and mask, point and zone tests, and the enumerations with the ids
// they leave behind.
#include "tests/kinetra/extension/KinetraFamilies.h"

#include <algorithm>
#include <vector>

namespace {

using namespace kntest;

// Three 20 px boxes on the line y = 100 at x = 100, 200, 300: bodies 0, 1, 2, categories 1, 2, 4,
// collision types 1, 2, 3.
class Queries : public Family {
protected:
    // Null until Scene has run, so Act and HitBodies may only be called after it. The enumeration
    // test never fills it and uses an object of its own.
    std::unique_ptr<PhysicsObject> physics;
    // Replaces the physics object with a new one, so body ids start again at 0 and no ray filter
    // or boundary set by an earlier case carries over. The host is kept, along with whatever it
    // has recorded.
    void Scene() {
        physics = std::make_unique<PhysicsObject>(plugin, host, Space());
        for (int32_t i = 0; i < 3; ++i) {
            const int32_t id = BoxBody(*physics, 100.0f + 100.0f * float(i), 100.0f, 20.0f, 20.0f, 1.0f);
            // The category is a single bit, 1 << i, because ray masks are matched bitwise, while
            // the collision type below is a plain number, i + 1. Body 2 thus has category 4 but
            // type 3.
            physics->action(134, {I(id), I(-1), I(1 << i)});
            physics->action(125, {I(id), I(-1), I(i + 1)});
        }
    }
    // Calls the action through the plug-in's table with parameters from a vector, so that the case
    // tables can hold parameter lists of differing lengths.
    void Act(int code, const std::vector<intptr_t>& parameters) {
        host.actionParameters.assign(parameters.begin(), parameters.end());
        plugin.info.actions[code](physics->object(), 0, 0);
    }
    // Reads the hits of the last cast: 57 gives their count and 58 the body of hit n. Sorting
    // makes the comparison independent of the order in which a multi-shape cast reports them.
    std::vector<int32_t> HitBodies() {
        std::vector<int32_t> bodies;
        for (int32_t n = 0; n < physics->integer(57); ++n) bodies.push_back(physics->integer(58, {I(n)}));
        std::sort(bodies.begin(), bodies.end());
        return bodies;
    }
};

// The ray runs left to right through all three boxes, so only the filters decide what is hit. A
// single cast stops at the nearest accepted box's left edge: centre 200 less half of 20 gives 190
// for body 1. Mask 6 accepts categories 2 and 4, hence bodies 1 and 2. Type 9 marked with 1 and 3
// accepts bodies 0 and 2, and adding mask 4 leaves body 2 alone.
TEST_F(Queries, RayCastsKeepToTheirMaskAndTargetType) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::vector<intptr_t>>> filters;
        std::vector<int32_t> multi; // bodies hit by the multi-shape cast
        int32_t single;             // the nearest, -1 none
        float singleX;
    };
    const Case cases[] = {
        {.what = "no filter", .filters = {}, .multi = {0, 1, 2}, .single = 0, .singleX = 90.0f},
        {.what = "mask 2|4", .filters = {{246, {I(6)}}}, .multi = {1, 2}, .single = 1, .singleX = 190.0f},
        {.what = "mask 4", .filters = {{246, {I(4)}}}, .multi = {2}, .single = 2, .singleX = 290.0f},
        {.what = "mask 8: nothing", .filters = {{246, {I(8)}}}, .multi = {}, .single = -1, .singleX = 0.0f},
        {.what = "mask removed",
         .filters = {{246, {I(4)}}, {247, {}}},
         .multi = {0, 1, 2},
         .single = 0,
         .singleX = 90.0f},
        {.what = "target type 9 marked with 2",
         .filters = {{186, {I(9), I(2)}}, {244, {I(9)}}},
         .multi = {1},
         .single = 1,
         .singleX = 190.0f},
        {.what = "target type 9 marked with 1 and 3",
         .filters = {{186, {I(1), I(9)}}, {186, {I(9), I(3)}}, {244, {I(9)}}},
         .multi = {0, 2},
         .single = 0,
         .singleX = 90.0f},
        {.what = "target type, nothing marked",
         .filters = {{244, {I(9)}}},
         .multi = {},
         .single = -1,
         .singleX = 0.0f},
        {.what = "target type disabled with 2",
         .filters = {{187, {I(9), I(2)}}, {244, {I(9)}}},
         .multi = {},
         .single = -1,
         .singleX = 0.0f},
        {.what = "target type and mask",
         .filters = {{186, {I(9), I(1)}}, {186, {I(9), I(3)}}, {244, {I(9)}}, {246, {I(4)}}},
         .multi = {2},
         .single = 2,
         .singleX = 290.0f},
        {.what = "target type removed",
         .filters = {{244, {I(9)}}, {245, {}}},
         .multi = {0, 1, 2},
         .single = 0,
         .singleX = 90.0f},
        {.what = "target type out of range is ignored",
         .filters = {{244, {I(40)}}},
         .multi = {0, 1, 2},
         .single = 0,
         .singleX = 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene();
        // The order matters: the removal cases set a filter first and then take it away.
        for (const auto& [code, parameters] : c.filters) Act(code, parameters);
        // A maximum of 10 is above the three boxes, so the limit cannot hide a filter's mistake.
        Act(243, {F(0.0f), F(100.0f), F(400.0f), F(100.0f), I(10)});
        EXPECT_EQ(HitBodies(), c.multi);
        // The single cast replaces the multi-shape hits, so those had to be read before it. With
        // no hit the count drops to 0 and body lookup gives -1.
        Act(242, {F(0.0f), F(100.0f), F(400.0f), F(100.0f)});
        EXPECT_EQ(physics->integer(57), c.single >= 0 ? 1 : 0);
        EXPECT_EQ(physics->integer(58, {I(0)}), c.single);
        if (c.single >= 0) {
            EXPECT_EQ(physics->integer(59, {I(0)}), 0);
            EXPECT_NEAR(physics->real(60), c.singleX, 0.05f);
            EXPECT_NEAR(physics->real(61), 100.0f, 0.05f);
            // The normal faces left, against the ray. That direction is both 180 and -180 degrees,
            // so the sign is dropped.
            EXPECT_NEAR(std::fabs(physics->real(62)), 180.0f, 0.01f);
        } else {
            EXPECT_EQ(physics->real(60), 0.0f);
        }
    }
}

TEST_F(Queries, MultiCastsStopAtTheirMaximumAndRaysBackwardsHitTheFarSide) {
    Scene();
    Act(243, {F(0.0f), F(100.0f), F(400.0f), F(100.0f), I(2)});
    EXPECT_EQ(physics->integer(57), 2);
    Act(243, {F(0.0f), F(100.0f), F(400.0f), F(100.0f), I(0)}); // refused: the last hits stay
    EXPECT_EQ(physics->integer(57), 2);
    // From the right, the first face met is body 2's right side at 300 + 10 = 310, whose normal
    // points right, at angle 0.
    Act(242, {F(400.0f), F(100.0f), F(0.0f), F(100.0f)});
    EXPECT_EQ(physics->integer(58, {I(0)}), 2);
    EXPECT_NEAR(physics->real(60), 310.0f, 0.05f);
    EXPECT_NEAR(physics->real(62), 0.0f, 0.01f);
    Act(242, {F(200.0f), F(0.0f), F(200.0f), F(400.0f)}); // downwards onto the middle box
    EXPECT_NEAR(physics->real(61), 90.0f, 0.05f);
    EXPECT_NEAR(physics->real(62), 90.0f, 0.01f) << "the normal points up the screen";
}

// The ray starts at the centre of body 0. After action 356 that box is passed over and body 1 is
// the nearest; after 320 body 0 itself is the hit. The last cast shows that 356 holds for
// multi-shape casts too.
TEST_F(Queries, RaysStartingInsideAShapeSeeItOnlyWhenAsked) {
    Scene();
    Act(356, {});
    Act(242, {F(100.0f), F(100.0f), F(400.0f), F(100.0f)});
    EXPECT_EQ(physics->integer(58, {I(0)}), 1);
    Act(320, {});
    Act(242, {F(100.0f), F(100.0f), F(400.0f), F(100.0f)});
    EXPECT_EQ(physics->integer(58, {I(0)}), 0);
    Act(356, {});
    Act(243, {F(100.0f), F(100.0f), F(400.0f), F(100.0f), I(10)});
    EXPECT_EQ(HitBodies(), (std::vector<int32_t>{1, 2}));
}

// A box reaches 10 px from its centre, so the zone from x = 95 to 205 overlaps body 0 (90 to 110)
// and body 1 (190 to 210) but not body 2, which begins at 290. The zone reaching x = -2500 covers
// every box and still finds none, as it leaves the world.
TEST_F(Queries, PointAndZoneTestsRaiseOncePerShapeInside) {
    struct Case {
        const char* what;
        int code;
        std::vector<float> at;
        std::vector<int32_t> bodies;
    };
    const Case cases[] = {
        {.what = "a point in the middle box", .code = 300, .at = {205, 95}, .bodies = {1}},
        {.what = "a point between boxes", .code = 300, .at = {150, 100}, .bodies = {}},
        {.what = "a zone over two", .code = 301, .at = {95, 95, 205, 105}, .bodies = {0, 1}},
        {.what = "a zone over all", .code = 301, .at = {0, 0, 400, 200}, .bodies = {0, 1, 2}},
        {.what = "a reversed zone", .code = 301, .at = {205, 105, 95, 95}, .bodies = {}},
        {.what = "a zone past the world", .code = 301, .at = {-2500, 0, 400, 200}, .bodies = {}},
        {.what = "a point on the world's edge", .code = 300, .at = {2000, 100}, .bodies = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene();
        std::vector<int32_t> found;
        // Called while the action runs, once per shape found. The body and shape ids are valid
        // only in here: after the action, 27 gives -2 again.
        host.onRaise = [&](int32_t condition) {
            ASSERT_EQ(condition, 11);
            found.push_back(physics->integer(27));
            EXPECT_EQ(physics->integer(120), 0);
        };
        std::vector<intptr_t> p;
        for (float v : c.at) p.push_back(F(v));
        Act(c.code, p);
        // The handler refers to this iteration's locals, so it must be gone before they are.
        host.onRaise = nullptr;
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.bodies);
        EXPECT_EQ(physics->integer(27), -2);
    }
    // The boundary action moves the world's box for the tests at once.
    Scene();
    // The point (205, 95) lies in body 1, as the first case showed, but is now outside the
    // boundary and raises nothing. The point (105, 95) is in body 0 and inside the boundary.
    Act(318, {F(0.0f), F(0.0f), F(150.0f), F(150.0f)});
    host.raised.clear();
    Act(300, {F(205.0f), F(95.0f)});
    EXPECT_TRUE(host.raised.empty());
    Act(300, {F(105.0f), F(95.0f)});
    EXPECT_EQ(host.raised, std::vector<int32_t>{11});
}

// Each enumeration raises its conditions at once and leaves its ids behind as they were made.
TEST_F(Queries, EnumerationsLeaveTheirIdsBehind) {
    // Conditions 57, 58 and 59 announce a body, a shape and a joint. A shape is followed by 62 for
    // the circle or 61 for the box, and the joint by 64. Code 353 walks each body with its shapes,
    // then the joints. The ids left afterwards are -1 or -2 depending on the action, so each case
    // lists its own.
    struct Case {
        int code;
        std::vector<int32_t> raised; // in order
        int32_t body, shape, joint;  // EnumBodyID(, EnumShapeID(, EnumJointID( after
    };
    // Body 1 (a circle) is newer than body 0 (a box); one revolute joint between them.
    const Case cases[] = {
        {.code = 349, .raised = {57, 57}, .body = -2, .shape = -2, .joint = -2},
        {.code = 350, .raised = {58, 62, 58, 61}, .body = -1, .shape = -1, .joint = -2},
        {.code = 351, .raised = {59, 64}, .body = -2, .shape = -2, .joint = -2},
        {.code = 353, .raised = {57, 58, 62, 57, 58, 61, 59, 64}, .body = -2, .shape = -2, .joint = -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Hides the fixture's member of the same name, which is still null here, so Act cannot be
        // used in this test.
        PhysicsObject physics(plugin, host, Space());
        BoxBody(physics, 100.0f, 100.0f, 20.0f, 20.0f, 1.0f);
        const int32_t ball = Body(physics, 200.0f, 100.0f);
        AddBall(physics, ball, 20.0f, 1.0f);
        physics.action(151, {I(0), I(1), F(150.0f), F(100.0f), I(0), I(0)});
        std::vector<int32_t> seen;
        std::vector<int32_t> bodies;
        host.onRaise = [&](int32_t condition) {
            seen.push_back(condition);
            // The ids can be read only during the raise. Each body has one shape and there is one
            // joint, so the shape and joint ids checked below are 0.
            if (condition == 57 || condition == 58) bodies.push_back(physics.integer(141));
            if (condition == 58) {
                EXPECT_EQ(physics.integer(142), 0);
            }
            if (condition == 59) {
                EXPECT_EQ(physics.integer(143), 0);
            }
        };
        host.raised.clear();
        physics.action(c.code);
        host.onRaise = nullptr;
        // The ground body has no shapes and is never reported as a body.
        std::vector<int32_t> kept;
        // Condition 60 is left out of the comparison, and the expected lists do not mention it.
        for (int32_t s : seen)
            if (s != 60) kept.push_back(s);
        EXPECT_EQ(kept, c.raised);
        // Enumerating joints alone collects no bodies, and front() on an empty vector is
        // undefined.
        if (!bodies.empty()) {
            EXPECT_EQ(bodies.front(), 1) << "newest first";
        }
        EXPECT_EQ(physics.integer(141), c.body);
        EXPECT_EQ(physics.integer(142), c.shape);
        EXPECT_EQ(physics.integer(143), c.joint);
    }
}

} // namespace
