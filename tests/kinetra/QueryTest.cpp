// World queries: boxes, ray casts checked against analytic intersections, and the debug drawing
// of a world through the drawing interface.
#include "Dynamics/Joints/knMouseJoint.h"
#include "Dynamics/Joints/knPulleyJoint.h"
#include "Dynamics/Joints/knRevoluteJoint.h"
#include "KinetraSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

using namespace kntest;

namespace {

const float kDt = 1.0f / 60.0f;

struct QueryFixture : testing::Test {
    knWorldSettings settings = DefaultSettings();
    WorldPtr world = MakeWorld(&settings, knVec2(0.0f, 0.0f), false, Box(-50, -50, 50, 50));
};

struct HideTagged : knContactFilter {
    bool RayCollide(void* userData, knShape* shape) override {
        return userData == nullptr || shape->GetUserData().collisionType != 7;
    }
};

// Records every drawing call by kind, with its colour.
struct DrawLog : knDebugDraw {
    struct Call {
        std::string kind;
        knColor color;
        std::int32_t count;
    };
    std::vector<Call> calls;
    std::vector<std::pair<knVec2, knVec2>> segments;
    void DrawPolygon(const knVec2*, std::int32_t n, const knColor& c) override {
        calls.push_back({"polygon", c, n});
    }
    void DrawSolidPolygon(const knVec2*, std::int32_t n, const knColor& c) override {
        calls.push_back({"solid polygon", c, n});
    }
    void DrawCircle(const knVec2&, float, const knColor& c) override { calls.push_back({"circle", c, 1}); }
    void DrawSolidCircle(const knVec2&, float, const knVec2&, const knColor& c) override {
        calls.push_back({"solid circle", c, 1});
    }
    void DrawSegment(const knVec2& p1, const knVec2& p2, const knColor& c) override {
        calls.push_back({"segment", c, 2});
        segments.push_back({p1, p2});
    }
    void DrawXForm(const knXForm&) override { calls.push_back({"xform", knColor(0, 0, 0), 1}); }

    std::map<std::string, int> Counts() const {
        std::map<std::string, int> counts;
        for (const Call& c : calls) ++counts[c.kind];
        return counts;
    }
    int WithColor(float r, float g, float b) const {
        int n = 0;
        for (const Call& c : calls) n += c.color.r == r && c.color.g == g && c.color.b == b;
        return n;
    }
};

} // namespace

TEST_F(QueryFixture, RayCastsMeetShapesWhereTheGeometrySays) {
    knBody* disc = AddCircle(world.get(), knVec2(10, 3), 2.0f);
    knBody* box = AddBox(world.get(), knVec2(20, 0), 1.0f, 1.0f, Material{}, 0.3f);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> y(-1.5f, 4.5f), slope(-0.05f, 0.05f);
    int discHits = 0, boxHits = 0;
    for (int i = 0; i < 200; ++i) {
        knSegment ray{knVec2(0, y(rng)), knVec2(0, 0)};
        ray.p2 = ray.p1 + knVec2(30, 30 * slope(rng));
        float lambda = -1;
        knVec2 normal(0, 0);
        knShape* hit = world->RaycastOne(ray, &lambda, &normal, false, nullptr);

        // The disc, analytically: |p1 + t d - c| = r.
        double dx = ray.p2.x - ray.p1.x, dy = ray.p2.y - ray.p1.y;
        double fx = ray.p1.x - 10.0, fy = ray.p1.y - 3.0;
        double a = dx * dx + dy * dy, b = 2 * (fx * dx + fy * dy), c = fx * fx + fy * fy - 4.0;
        double disc2 = b * b - 4 * a * c;
        if (disc2 > 1e-6) {
            double t = (-b - std::sqrt(disc2)) / (2 * a);
            ASSERT_EQ(hit, disc->GetShapeList()) << i;
            EXPECT_NEAR(lambda, t, 1e-4) << i;
            knVec2 p = ray.p1 + lambda * (ray.p2 - ray.p1);
            knVec2 expected = p - knVec2(10, 3);
            expected.Normalize();
            EXPECT_NEAR(normal.x, expected.x, 1e-3) << i;
            EXPECT_NEAR(normal.y, expected.y, 1e-3) << i;
            ++discHits;
            continue;
        }
        if (disc2 > -1e-6) continue; // grazing: either answer is fair
        if (hit == nullptr) continue;
        // Otherwise the rotated box: the ray's point at lambda lies on its outline.
        ASSERT_EQ(hit, box->GetShapeList()) << i;
        knVec2 p = ray.p1 + lambda * (ray.p2 - ray.p1);
        knVec2 local = knMulT(box->GetXForm(), p);
        EXPECT_NEAR(std::max(std::abs(local.x), std::abs(local.y)), 1.0f, 1e-4) << i;
        EXPECT_LT(knDot(normal, ray.p2 - ray.p1), 0.0f) << i;
        ++boxHits;
    }
    EXPECT_GT(discHits, 50);
    EXPECT_GT(boxHits, 10);
}

TEST_F(QueryFixture, RayCastsSortFilterAndHonourSolidStarts) {
    std::vector<knBody*> row;
    for (int i = 0; i < 5; ++i) row.push_back(AddCircle(world.get(), knVec2(4.0f + 4.0f * i, 0), 1.0f));
    knShape* shapes[8];
    knSegment ray{knVec2(0, 0), knVec2(30, 0)};

    ASSERT_EQ(world->Raycast(ray, shapes, 8, false, nullptr), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(shapes[i], row[std::size_t(i)]->GetShapeList());
    // The nearest ones, when there is room for fewer.
    ASSERT_EQ(world->Raycast(ray, shapes, 2, false, nullptr), 2);
    EXPECT_EQ(shapes[1], row[1]->GetShapeList());
    EXPECT_EQ(world->Raycast(ray, shapes, 0, false, nullptr), 0);

    // A segment that starts inside a shape keeps it only with solid shapes.
    knSegment inside{knVec2(4.2f, 0), knVec2(30, 0)};
    ASSERT_EQ(world->Raycast(inside, shapes, 8, true, nullptr), 5);
    EXPECT_EQ(shapes[0], row[0]->GetShapeList());
    ASSERT_EQ(world->Raycast(inside, shapes, 8, false, nullptr), 4);
    EXPECT_EQ(shapes[0], row[1]->GetShapeList());

    // The contact filter hides shapes from rays that carry user data.
    HideTagged filter;
    world->SetContactFilter(&filter);
    row[0]->GetShapeList()->GetUserData().collisionType = 7;
    int token = 0;
    float lambda;
    knVec2 normal;
    EXPECT_EQ(world->RaycastOne(ray, &lambda, &normal, false, &token), row[1]->GetShapeList());
    EXPECT_EQ(world->RaycastOne(ray, &lambda, &normal, false, nullptr), row[0]->GetShapeList());
    EXPECT_NEAR(lambda, 3.0f / 30.0f, 1e-5);

    // A ray that starts outside the world box still finds what lies inside it, with its
    // fraction along the whole ray; one that misses everything finds nothing.
    knSegment fromAfar{knVec2(-100, 0), knVec2(30, 0)};
    ASSERT_EQ(world->RaycastOne(fromAfar, &lambda, &normal, false, nullptr), row[0]->GetShapeList());
    EXPECT_NEAR(lambda, 103.0f / 130.0f, 1e-5);
    EXPECT_EQ(world->RaycastOne(knSegment{knVec2(0, 5), knVec2(30, 5)}, &lambda, &normal, false, nullptr),
              nullptr);
    EXPECT_EQ(world->RaycastOne(knSegment{knVec2(-90, 0), knVec2(-60, 0)}, &lambda, &normal, false, nullptr),
              nullptr);
    EXPECT_EQ(world->RaycastOne(knSegment{knVec2(4, 0), knVec2(4, 0)}, &lambda, &normal, true, nullptr),
              nullptr);
    world->SetContactFilter(&kn_defaultFilter);
}

TEST_F(QueryFixture, BoxQueriesAnswerBroadPhaseBoxesUpToTheirRoom) {
    for (int i = 0; i < 6; ++i) AddCircle(world.get(), knVec2(2.0f * i, 0), 0.5f);
    knShape* shapes[8];
    EXPECT_EQ(world->Query(Box(-1, -1, 11, 1), shapes, 8), 6);
    EXPECT_EQ(world->Query(Box(-1, -1, 11, 1), shapes, 4), 4);
    EXPECT_EQ(world->Query(Box(-1, -1, 11, 1), shapes, 0), 0);
    // Boxes, not outlines: a corner of a circle's box counts.
    ASSERT_EQ(world->Query(Box(0.4f, 0.4f, 0.6f, 0.6f), shapes, 8), 1);
    EXPECT_EQ(shapes[0]->GetBody()->GetPosition(), knVec2(0, 0));
    EXPECT_EQ(world->Query(Box(20, 20, 21, 21), shapes, 8), 0);
}

TEST_F(QueryFixture, DebugDrawingFollowsItsFlags) {
    knBody* ground = AddBox(world.get(), knVec2(0, -1), 20.0f, 1.0f, Material{}, 0.0f, false);
    knBody* box = AddBox(world.get(), knVec2(0, 2), 0.5f, 0.5f);
    knBody* ball = AddCircle(world.get(), knVec2(3, 2), 0.5f);
    knBody* sleeper = AddCircle(world.get(), knVec2(-3, 2), 0.5f);
    sleeper->PutToSleep();
    knRevoluteJointDef rd;
    rd.Initialize(ground, box, knVec2(0, 2));
    world->CreateJoint(&rd);
    knPulleyJointDef pd;
    pd.Initialize(box, ball, knVec2(0, 6), knVec2(3, 6), box->GetPosition(), ball->GetPosition(), 1.0f, 0.0f);
    world->CreateJoint(&pd);
    knMouseJointDef md;
    md.body1 = ground;
    md.body2 = ball;
    md.target = ball->GetPosition();
    world->CreateJoint(&md);

    DrawLog log;
    world->SetDebugDraw(&log);
    world->Step(kDt, 10, 8);
    EXPECT_TRUE(log.calls.empty()); // flag word 0

    log.SetFlags(knDebugDraw::e_shapeBit | knDebugDraw::e_coreShapeBit);
    world->Step(0.0f, 10, 8); // drawing happens whatever dt is
    std::map<std::string, int> counts = log.Counts();
    EXPECT_EQ(counts["solid polygon"], 2);
    EXPECT_EQ(counts["polygon"], 2); // cores
    EXPECT_EQ(counts["solid circle"], 2);
    EXPECT_EQ(counts["circle"], 2);
    EXPECT_EQ(log.WithColor(0.5f, 0.9f, 0.5f), 1); // static
    EXPECT_EQ(log.WithColor(0.5f, 0.5f, 0.9f), 1); // asleep
    EXPECT_EQ(log.WithColor(0.9f, 0.9f, 0.9f), 2); // awake
    EXPECT_EQ(log.WithColor(0.9f, 0.6f, 0.6f), 4); // cores

    // Joints: three segments for the revolute, three for the pulley, none for the mouse.
    log.calls.clear();
    log.segments.clear();
    log.SetFlags(knDebugDraw::e_jointBit);
    world->Step(0.0f, 10, 8);
    EXPECT_EQ(log.Counts()["segment"], 6);
    EXPECT_EQ(log.WithColor(0.5f, 0.8f, 0.8f), 6);
    EXPECT_EQ(log.segments[3].first, knVec2(0, 6)); // ground anchor 1 to anchor 1
    EXPECT_EQ(log.segments[5].second, knVec2(3, 6));

    // Boxes: one per proxy and the world box; oriented boxes of polygons; centres of mass; pairs.
    log.calls.clear();
    log.SetFlags(knDebugDraw::e_aabbBit | knDebugDraw::e_obbBit | knDebugDraw::e_centerOfMassBit |
                 knDebugDraw::e_pairBit);
    world->Step(0.0f, 10, 8);
    counts = log.Counts();
    EXPECT_EQ(log.WithColor(0.9f, 0.3f, 0.9f), world->GetProxyCount());
    EXPECT_EQ(log.WithColor(0.3f, 0.9f, 0.9f), 1);
    EXPECT_EQ(log.WithColor(0.5f, 0.3f, 0.5f), 2);
    EXPECT_EQ(counts["xform"], world->GetBodyCount());
    EXPECT_EQ(log.WithColor(0.9f, 0.9f, 0.3f), world->GetPairCount());
    world->SetDebugDraw(nullptr);
}

TEST_F(QueryFixture, DrawingWalksTheTablesAsTheyWereBuilt) {
    // The settings record may change between steps; the tables keep the sizes they were built
    // with, and drawing walks only those.
    for (int i = 0; i < 4; ++i) AddCircle(world.get(), knVec2(1.5f * i, 0), 1.0f);
    world->Step(kDt, 10, 8);
    settings.kn_maxProxies = 1 << 20;
    settings.kn_tableCapacity = 1 << 20;
    settings.kn_tableMask = (1 << 20) - 1;
    DrawLog log;
    log.SetFlags(knDebugDraw::e_aabbBit | knDebugDraw::e_pairBit);
    world->SetDebugDraw(&log);
    world->Step(kDt, 10, 8);
    EXPECT_EQ(log.WithColor(0.9f, 0.3f, 0.9f), 4);
    EXPECT_EQ(log.WithColor(0.9f, 0.9f, 0.3f), 3);
    world->SetDebugDraw(nullptr);
}

TEST_F(QueryFixture, QueriesWithUnusableCoordinatesAnswerSafely) {
    // Coordinates from an application may be anything: no answer may crash or convert out of
    // range.
    ReportRecorder recorder;
    for (int i = 0; i < 3; ++i) AddCircle(world.get(), knVec2(3.0f * i, 0), 1.0f);
    const float nan = std::nanf(""), inf = INFINITY;
    knShape* shapes[4];
    float lambda;
    knVec2 normal;
    for (knVec2 p : {knVec2(nan, 0), knVec2(inf, -inf), knVec2(1e30f, 1e30f), knVec2(-3e38f, 3e38f)}) {
        EXPECT_LE(world->Query(Box(p.x, p.y, 1, 1), shapes, 4), 4);
        EXPECT_LE(world->Raycast(knSegment{p, knVec2(5, 0)}, shapes, 4, false, nullptr), 4);
        world->RaycastOne(knSegment{knVec2(-5, 0), p}, &lambda, &normal, true, nullptr);
    }
}
