/*
 * Tests shapes on their own, without bodies or a world. Definitions go through the fixture into
 * knShape::Create, and the resulting shape is asked for mass, bounds, point and segment hits and
 * submerged area. The answers are compared with closed formulas, hand-worked cases or a second
 * calculation in double precision. Outlines that break a rule are followed through the recorded
 * reports, which show whether the shape was still built or refused. The last test turns to the
 * broad phase and its range check.
 */
#include "Collision/knBroadPhase.h"
#include "Common/knBlockAllocator.h"
#include "KinetraSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace kntest;

namespace {

// Owns what the shapes need while they live: the settings they are created with and the allocator
// that holds them. The destructor body runs before the members go, so the shapes are returned
// while the allocator still exists.
struct ShapeFixture : testing::Test {
    knWorldSettings settings = DefaultSettings();
    knBlockAllocator allocator;
    std::vector<knShape*> shapes;

    // Create answers null for a refused definition. Null is passed on to the test but not stored,
    // so the destructor only sees real shapes.
    knShape* Make(const knShapeDef& def) {
        knShape* s = knShape::Create(&def, &allocator, &settings);
        if (s) shapes.push_back(s);
        return s;
    }
    // Takes vertices in counter-clockwise order. Casting a null result keeps it null, so callers
    // can test for refusal.
    knPolygonShape* Polygon(std::vector<knVec2> vs, float density = 1.0f) {
        knPolygonDef def;
        for (const knVec2& v : vs) def.AddVertex(v);
        def.density = density;
        return static_cast<knPolygonShape*>(Make(def));
    }
    knCircleShape* Circle(knVec2 p, float r, float density = 1.0f) {
        knCircleDef def;
        def.localPosition = p;
        def.radius = r;
        def.density = density;
        return static_cast<knCircleShape*>(Make(def));
    }
    ~ShapeFixture() override {
        for (knShape* s : shapes) knShape::Destroy(s, &allocator);
    }
};

// Area and centroid of the part of a convex polygon below dot(n, p) = offset, by clipping in
// double precision.
double ClippedArea(const std::vector<knVec2>& poly, knVec2 n, float offset, double* cx, double* cy) {
    // Walks the outline once, keeping the corners on or below the line and adding a point where an
    // edge crosses it.
    std::vector<std::pair<double, double>> out;
    std::size_t count = poly.size();
    for (std::size_t i = 0; i < count; ++i) {
        knVec2 a = poly[i], b = poly[(i + 1) % count];
        // Signed distance from the line, negative below it, provided n has unit length.
        double da = double(n.x) * a.x + double(n.y) * a.y - offset;
        double db = double(n.x) * b.x + double(n.y) * b.y - offset;
        if (da <= 0) out.push_back({a.x, a.y});
        // When a corner lies exactly on the line, the crossing may repeat it. The doubled point
        // spans no area, so the sums stay right.
        if ((da < 0) != (db < 0) && da != db) {
            // Fraction along the edge where the distance reaches zero: da = -1 and db = 3 give -1
            // / -4 = 0.25.
            double t = da / (da - db);
            out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    // Sums signed triangles from the origin, so the result is positive only for counter-clockwise
    // outlines. With nothing left after clipping, the loop does not run and the area is 0.
    double area = 0, sx = 0, sy = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto [x0, y0] = out[i];
        auto [x1, y1] = out[(i + 1) % out.size()];
        double c = x0 * y1 - x1 * y0;
        area += 0.5 * c;
        // A triangle with one corner at the origin has area c / 2 and its centroid at a third of
        // the corner sum, hence c / 6.
        sx += (x0 + x1) * c / 6.0;
        sy += (y0 + y1) * c / 6.0;
    }
    // Without area there is no centroid, and cx and cy keep what the caller put there.
    if (area > 0) *cx = sx / area, *cy = sy / area;
    return area;
}

} // namespace

TEST_F(ShapeFixture, CircleSegmentTests) {
    knCircleShape* c = Circle(knVec2(1.0f, 0.0f), 1.0f);
    knXForm xf(knVec2(2.0f, 0.0f), knMat22(0.0f));     // centre at (3, 0)
    EXPECT_TRUE(c->TestPoint(xf, knVec2(4.0f, 0.0f))); // the rim is inside
    EXPECT_FALSE(c->TestPoint(xf, knVec2(4.001f, 0.0f)));

    // A lambda of -1 means the shape left the value alone. The rim's left end is at x = 2, so a
    // segment from 0 to 4 is hit at 2 / 4 = 0.5; limiting the same segment to 0.4 turns the hit
    // into a miss.
    struct Case {
        const char* what;
        knSegment s;
        float maxLambda;
        knSegmentCollide result;
        float lambda;
    };
    const Case kCases[] = {
        {.what = "hit from the left",
         .s = {knVec2(0, 0), knVec2(4, 0)},
         .maxLambda = 1.0f,
         .result = e_hitCollide,
         .lambda = 0.5f},
        {.what = "starts inside",
         .s = {knVec2(3, 0.5f), knVec2(10, 0)},
         .maxLambda = 1.0f,
         .result = e_startsInsideCollide,
         .lambda = 0.0f},
        {.what = "zero length outside",
         .s = {knVec2(0, 0), knVec2(0, 0)},
         .maxLambda = 1.0f,
         .result = e_missCollide,
         .lambda = -1.0f},
        {.what = "hit beyond maxLambda",
         .s = {knVec2(0, 0), knVec2(4, 0)},
         .maxLambda = 0.4f,
         .result = e_missCollide,
         .lambda = -1.0f},
        {.what = "passes above",
         .s = {knVec2(0, 1.5f), knVec2(6, 1.5f)},
         .maxLambda = 1.0f,
         .result = e_missCollide,
         .lambda = -1.0f},
    };
    for (const Case& k : kCases) {
        float lambda = -1.0f;
        // No unit normal has a 7 in it, so an unwanted write shows up.
        knVec2 normal(7.0f, 7.0f);
        EXPECT_EQ(c->TestSegment(xf, &lambda, &normal, k.s, k.maxLambda), k.result) << k.what;
        EXPECT_FLOAT_EQ(lambda, k.lambda) << k.what;
        if (k.result == e_hitCollide) {
            EXPECT_FLOAT_EQ(normal.x, -1.0f) << k.what;
        } else {
            EXPECT_EQ(normal.x, 7.0f) << k.what; // untouched
        }
    }
}

TEST_F(ShapeFixture, CircleMassAndSubmergedAreaMatchGeometry) {
    knCircleShape* c = Circle(knVec2(0.5f, -1.0f), 2.0f, 3.0f);
    knMassData md;
    c->ComputeMass(&md);
    const double r = 2.0, m = 3.0 * M_PI * r * r;
    EXPECT_NEAR(md.mass, m, 1e-4 * m);
    // Inertia is taken about the body origin, not the disc's centre: 0.5 r² for the disc itself
    // plus the squared offset, 0.25 + 1 = 1.25.
    EXPECT_NEAR(md.I, m * (0.5 * r * r + 1.25), 1e-4 * md.I);
    Circle(knVec2(0, 0), 1.0f, 0.0f)->ComputeMass(&md);
    EXPECT_EQ(md.mass, 0.0f);
    EXPECT_EQ(md.I, 0.0f);

    // Fluid below y = surface, the disc centred at the origin: slices in double precision.
    knCircleShape* unit = Circle(knVec2(0, 0), 1.0f);
    // Runs from a dry disc, through partly covered ones, to surfaces at and above the top, where
    // the whole disc counts.
    for (float surface : {-1.5f, -0.5f, 0.0f, 0.5f, 1.0f, 1.5f}) {
        double area = 0, moment = 0;
        const int n = 200000;
        for (int i = 0; i < n; ++i) {
            // Middle of slice i. Each slice is 2 / n high and as wide as the disc at that height.
            double y = -1.0 + (i + 0.5) * 2.0 / n;
            if (y > surface) continue;
            double w = 2.0 * std::sqrt(1.0 - y * y) * 2.0 / n;
            area += w;
            moment += y * w;
        }
        knVec2 centroid(9, 9);
        float a = unit->ComputeSubmergedArea(knVec2(0, 1), surface, knXForm_identity, &centroid);
        EXPECT_NEAR(a, area, 1e-4) << surface;
        // A dry disc has no centroid, and the division would be 0 by 0.
        if (area > 0) {
            EXPECT_NEAR(centroid.y, moment / area, 1e-3) << surface;
        }
    }
}

TEST_F(ShapeFixture, PolygonOutlinesAreValidated) {
    // The four numbers say how often each message is expected, not just whether it appears. The
    // clockwise square has two other vertices in front of each of its four edges, which makes 8
    // for notConvex.
    struct Case {
        const char* what;
        std::vector<knVec2> vertices;
        int shortEdge, notConvex, notTurning, coreSmall;
    };
    // The thin triangles are measured in slops, so they stay on the edge of the rule if the
    // default changes. A distance of exactly one slop still counts as too thin.
    const float slop = settings.kn_linearSlop;
    const Case kCases[] = {
        {.what = "a good box",
         .vertices = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}},
         .shortEdge = 0,
         .notConvex = 0,
         .notTurning = 0,
         .coreSmall = 0},
        {.what = "clockwise square",
         .vertices = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}},
         .shortEdge = 0,
         .notConvex = 8,
         .notTurning = 3,
         .coreSmall = 4},
        {.what = "reflex corner at vertex 0 only",
         .vertices = {{0.2f, 0.2f}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}},
         .shortEdge = 0,
         .notConvex = 4,
         .notTurning = 0,
         .coreSmall = 2},
        {.what = "vertex exactly one slop behind an edge",
         .vertices = {{0, 0}, {1, 0}, {0.5f, slop}},
         .shortEdge = 0,
         .notConvex = 1,
         .notTurning = 2,
         .coreSmall = 3},
        {.what = "vertex two slops behind an edge",
         .vertices = {{0, 0}, {1, 0}, {0.5f, 2 * slop}},
         .shortEdge = 0,
         .notConvex = 0,
         .notTurning = 1,
         .coreSmall = 3},
        {.what = "thin box beside the core",
         .vertices = {{-1, -0.03f}, {1, -0.03f}, {1, 0.03f}, {-1, 0.03f}},
         .shortEdge = 0,
         .notConvex = 0,
         .notTurning = 0,
         .coreSmall = 4},
        {.what = "repeated vertex",
         .vertices = {{-1, -1}, {1, -1}, {1, -1}, {1, 1}, {-1, 1}},
         .shortEdge = 1,
         .notConvex = 5,
         .notTurning = 2,
         .coreSmall = 2},
    };
    for (const Case& c : kCases) {
        ReportRecorder recorder;
        knPolygonShape* p = Polygon(c.vertices);
        ASSERT_NE(p, nullptr) << c.what; // built from the definition after every OK
        int counts[4] = {};
        // Only these four messages are counted; other failed checks raised while building the
        // outline do not disturb the numbers.
        for (const std::string& e : recorder.Expressions()) {
            if (e == "Invalid Polygon Created! Polygon Edge is too Short!") ++counts[0];
            if (e == "Invalid Polygon Created! Polygon isn't Convex or too Thin!") ++counts[1];
            if (e == "Invalid Polygon Created! Polygon isn't Clockwise!") ++counts[2];
            if (e == "Invalid Polygon Created! Core Shape got too Small!") ++counts[3];
        }
        EXPECT_EQ(counts[0], c.shortEdge) << c.what;
        EXPECT_EQ(counts[1], c.notConvex) << c.what;
        EXPECT_EQ(counts[2], c.notTurning) << c.what;
        EXPECT_EQ(counts[3], c.coreSmall) << c.what;
    }
}

TEST_F(ShapeFixture, AStraightCornerReportsItsCoreSolveInTheShapesFolder) {
    // Vertex 1 lies on a straight line: its two edge normals are one, and the core vertex's
    // 2x2 solve is singular. The math header's check names the folder it was compiled into.
    ReportRecorder recorder;
    // The singular solve is reported, yet the polygon is still built.
    ASSERT_NE(Polygon({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}), nullptr);
    EXPECT_TRUE(recorder.SawIn("det != 0.0f", "source\\collision\\shapes\\../../Common/knMath"));
    // The same expression checked from the common folder would carry this other path, so the
    // report must not come from there.
    EXPECT_FALSE(recorder.SawIn("det != 0.0f", "Source\\Common\\knMath"));
}

TEST_F(ShapeFixture, UnusableOutlinesAreRefused) {
    // Too few vertices or no area used to divide by zero and reach the solver as NaN.
    struct Case {
        // The text is the expression of the check that has to fail for this outline.
        const char* what;
        std::vector<knVec2> vertices;
        const char* text;
    };
    const Case kCases[] = {
        {"two vertices", {{0, 0}, {1, 0}}, "3 <= m_vertexCount"},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, "area > KN_FLT_EPSILON"},
        {"one point", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, "area > KN_FLT_EPSILON"},
    };
    for (const Case& c : kCases) {
        ReportRecorder recorder;
        EXPECT_EQ(Polygon(c.vertices), nullptr) << c.what;
        EXPECT_TRUE(recorder.Saw(c.text)) << c.what;
    }
    ReportRecorder recorder;
    knShapeDef unknown;
    EXPECT_EQ(Make(unknown), nullptr);
    // A plain base definition whose type claims more than the object holds; it must be turned down
    // rather than read as a knPolygonDef.
    knShapeDef lying; // says polygon, holds no vertex array
    lying.type = e_polygonShape;
    EXPECT_EQ(Make(lying), nullptr);
    // A fresh recorder, apart from those in the loop, so 2 means one report for each of the two
    // refusals.
    EXPECT_EQ(recorder.Count(), 2u);
}

TEST_F(ShapeFixture, BoxDefinitionsGrowToFourVertices) {
    knPolygonDef def; // holds no array yet
    def.SetAsBox(2.0f, 1.0f);
    // Stops here if the array did not grow, because the next lines index all four vertices.
    ASSERT_EQ(def.vertexCount, 4);
    EXPECT_TRUE(def.vertices[0] == knVec2(-2, -1) && def.vertices[1] == knVec2(2, -1) &&
                def.vertices[2] == knVec2(2, 1) && def.vertices[3] == knVec2(-2, 1));
    // The corner (-1, -1) turned by a quarter becomes (1, -1), and moving it by (5, 0) gives (6,
    // -1).
    def.SetAsBox(1.0f, 1.0f, knVec2(5, 0), kn_pi / 2);
    EXPECT_NEAR(def.vertices[0].x, 6.0f, 1e-6f);
    EXPECT_NEAR(def.vertices[0].y, -1.0f, 1e-6f);

    // Copies own their vertices.
    knPolygonDef copy = def;
    copy.vertices[0].Set(0, 0);
    EXPECT_NEAR(def.vertices[0].x, 6.0f, 1e-6f);
    // Clone hands over a new object through its base type, and the caller has to delete it.
    std::unique_ptr<knShapeDef> clone(def.Clone());
    EXPECT_EQ(static_cast<knPolygonDef*>(clone.get())->vertexCount, 4);
}

TEST_F(ShapeFixture, PolygonMassAndBoxesMatchGeometry) {
    knPolygonDef def;
    def.SetAsBox(1.5f, 0.5f, knVec2(2.0f, 1.0f), 0.0f);
    def.density = 2.0f;
    auto* p = static_cast<knPolygonShape*>(Make(def));
    knMassData md;
    p->ComputeMass(&md);
    // Density 2 times a box 3 wide and 1 high, since SetAsBox takes half sizes.
    const double m = 2.0 * 3.0 * 1.0;
    EXPECT_NEAR(md.mass, m, 1e-5);
    EXPECT_NEAR(md.center.x, 2.0f, 1e-5f);
    EXPECT_NEAR(md.center.y, 1.0f, 1e-5f);
    // The box about its own centre gives 6 * 10 / 12 = 5. Moving the axis to the origin adds 6 *
    // (4 + 1) = 30, so 35 in total.
    EXPECT_NEAR(md.I, m * (9.0 + 1.0) / 12.0 + m * 5.0, 1e-4); // about the body origin

    // Every edge of a rectangle yields a box of the same area, so a later tie must not replace the
    // first.
    EXPECT_EQ(p->GetOBB().R.col1, knVec2(1, 0)); // the first edge's box is kept
    knAABB aabb;
    // A quarter turn sends (x, y) to (-y, x). The box spans x 0.5 to 3.5 and y 0.5 to 1.5, so its
    // lowest x becomes -1.5 and its highest y 3.5.
    p->ComputeAABB(&aabb, knXForm(knVec2(0, 0), knMat22(kn_pi / 2)));
    EXPECT_NEAR(aabb.lowerBound.x, -1.5f, 1e-5f);
    EXPECT_NEAR(aabb.upperBound.y, 3.5f, 1e-5f);

    // A many-sided outline lives beyond the largest block class.
    knPolygonDef round;
    const int n = 40;
    for (int i = 0; i < n; ++i)
        round.AddVertex(knVec2(std::cos(2 * M_PI * i / n), std::sin(2 * M_PI * i / n)));
    round.density = 1.0f;
    // Makes sure 40 vertices really exceed the largest class; otherwise the test would pass
    // without reaching that path.
    ASSERT_GT(knPolygonShape::BlockSize(n), kn_maxBlockSize);
    auto* big = static_cast<knPolygonShape*>(Make(round));
    ASSERT_NE(big, nullptr);
    big->ComputeMass(&md);
    // Area of a regular polygon in the unit circle, equal to the mass at density 1.
    EXPECT_NEAR(md.mass, 0.5 * n * std::sin(2 * M_PI / n), 1e-4);
}

TEST_F(ShapeFixture, PolygonPointSegmentAndSubmergedAreaAgreeWithDoublePrecision) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int round = 0; round < 60; ++round) {
        // A random convex polygon: points on an ellipse at sorted angles.
        int n = 3 + int(rng() % 6);
        std::vector<float> angles;
        // Each angle stays between 0.2 and 0.8 of its own sector. That keeps them sorted and
        // apart, so the outline runs counter-clockwise without repeated vertices.
        for (int i = 0; i < n; ++i) angles.push_back(float(2 * M_PI * (i + 0.2 + 0.6 * u(rng)) / n));
        std::vector<knVec2> vs;
        float ax = 0.5f + 2.0f * u(rng), ay = 0.5f + 2.0f * u(rng);
        for (float a : angles) vs.push_back(knVec2(ax * std::cos(a), ay * std::sin(a)));
        ReportRecorder recorder; // thin random outlines may raise the validation boxes
        knPolygonShape* p = Polygon(vs);
        ASSERT_NE(p, nullptr);
        knXForm xf(knVec2(u(rng) * 4 - 2, u(rng) * 4 - 2), knMat22(u(rng) * 6.0f));

        // Points: inside exactly when behind every edge (by a margin either way).
        for (int k = 0; k < 50; ++k) {
            knVec2 local(3 * u(rng) - 1.5f, 3 * u(rng) - 1.5f);
            double worst = -1e9;
            for (int i = 0; i < n; ++i) {
                knVec2 a = vs[i], b = vs[(i + 1) % n];
                double ex = b.x - a.x, ey = b.y - a.y, len = std::hypot(ex, ey);
                // Distance in front of the edge's line, positive outside. The largest over all
                // edges is negative only for a point behind every one of them.
                worst = std::max(worst, (ey * (local.x - a.x) - ex * (local.y - a.y)) / len);
            }
            // This close to the outline, float and double may fairly disagree about the side.
            if (std::abs(worst) < 1e-4) continue;
            EXPECT_EQ(p->TestPoint(xf, knMul(xf, local)), worst < 0);
        }

        // A segment from outside towards the centre hits where the outline is first reached.
        knVec2 from = knMul(xf, knVec2(6.0f, 1.0f)), to = knMul(xf, knVec2(0.0f, 0.0f));
        float lambda;
        knVec2 normal;
        ASSERT_EQ(p->TestSegment(xf, &lambda, &normal, knSegment{from, to}, 1.0f), e_hitCollide);
        knVec2 hit = from + lambda * (to - from);
        knVec2 hitLocal = knMulT(xf, hit);
        double worst = -1e9;
        for (int i = 0; i < n; ++i) {
            knVec2 a = vs[i], b = vs[(i + 1) % n];
            double ex = b.x - a.x, ey = b.y - a.y, len = std::hypot(ex, ey);
            worst = std::max(worst, (ey * (hitLocal.x - a.x) - ex * (hitLocal.y - a.y)) / len);
        }
        // The hit point is in front of no edge and touches at least one.
        EXPECT_NEAR(worst, 0.0, 1e-4); // on the outline

        // Submerged area against clipping, planes through the polygon at random angles.
        for (int k = 0; k < 5; ++k) {
            float t = float(2 * M_PI * u(rng));
            knVec2 nLocal(std::cos(t), std::sin(t));
            float offsetLocal = 2.5f * u(rng) - 1.25f;
            // Preset because ClippedArea leaves both alone when nothing lies below the line.
            double cx = 0, cy = 0;
            double area = ClippedArea(vs, nLocal, offsetLocal, &cx, &cy);
            knVec2 nWorld = knMul(xf.R, nLocal);
            // World points are the rotated local ones plus the position, so the plane's offset
            // grows by the position's share along the normal.
            float offsetWorld = offsetLocal + knDot(nWorld, xf.position);
            knVec2 centroid(0, 0);
            float a = p->ComputeSubmergedArea(nWorld, offsetWorld, xf, &centroid);
            EXPECT_NEAR(a, area, 1e-4 + 1e-4 * area);
            // For a sliver the centroid is a quotient of two tiny numbers, too unsteady to
            // compare.
            if (area > 1e-3) {
                knVec2 c = knMulT(xf, centroid);
                EXPECT_NEAR(c.x, cx, 1e-3);
                EXPECT_NEAR(c.y, cy, 1e-3);
            }
        }
    }
}

TEST_F(ShapeFixture, FullySubmergedMasslessPolygonAnswersItsArea) {
    // Area as mass / density used to divide 0 by 0.
    knPolygonShape* p = Polygon({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, 0.0f);
    // The surface at y = 5 is above the top edge at y = 1, so the full 2 by 2 square counts
    // although its mass is 0.
    knVec2 centroid;
    EXPECT_FLOAT_EQ(p->ComputeSubmergedArea(knVec2(0, 1), 5.0f, knXForm_identity, &centroid), 4.0f);
}

TEST(ShapeRange, BoxesTouchingTheWorldOnlyAlongItsBorderAreOutOfRange) {
    knWorldSettings settings = DefaultSettings();
    // No proxy is ever added, so the broad phase has no pair to report to a callback.
    knPairCallback* none = nullptr;
    knBroadPhase bp(Box(0, 0, 10, 10), none, &settings);
    // Being in range takes an overlap with some width, not containment. x from -1 to 1 shares 0 to
    // 1 with the world and counts, x from -1 to 0 shares only the border and does not, and a box
    // that swallows the world counts too.
    struct Case {
        knAABB box;
        bool inRange;
    };
    const Case kCases[] = {
        {Box(1, 1, 2, 2), true},    {Box(-1, 1, 1, 2), true},   {Box(-1, 1, 0, 2), false},
        {Box(10, 1, 11, 2), false}, {Box(1, 10, 2, 12), false}, {Box(-5, -5, 15, 15), true},
    };
    for (const Case& c : kCases) EXPECT_EQ(bp.InRange(c.box), c.inRange);
}
