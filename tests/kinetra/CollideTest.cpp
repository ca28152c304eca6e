#include "Common/knBlockAllocator.h"
#include "KinetraSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace kntest;

namespace {

struct CollideFixture : testing::Test {
    knWorldSettings settings = DefaultSettings();
    knBlockAllocator allocator;
    std::vector<knShape*> shapes;
    ReportRecorder recorder;

    knCircleShape* Circle(knVec2 p, float r) {
        knCircleDef def;
        def.localPosition = p;
        def.radius = r;
        return static_cast<knCircleShape*>(Keep(knShape::Create(&def, &allocator, &settings)));
    }
    knPolygonShape* Box(float hx, float hy) {
        knPolygonDef def;
        def.SetAsBox(hx, hy);
        return static_cast<knPolygonShape*>(Keep(knShape::Create(&def, &allocator, &settings)));
    }
    knPolygonShape* Polygon(const std::vector<knVec2>& vs) {
        knPolygonDef def;
        for (const knVec2& v : vs) def.AddVertex(v);
        return static_cast<knPolygonShape*>(Keep(knShape::Create(&def, &allocator, &settings)));
    }
    knShape* Keep(knShape* s) {
        shapes.push_back(s);
        return s;
    }
    ~CollideFixture() override {
        for (knShape* s : shapes) knShape::Destroy(s, &allocator);
    }
};

knXForm At(float x, float y, float angle = 0.0f) {
    return knXForm(knVec2(x, y), knMat22(angle));
}

// Largest separation over the edge normals of both polygons, in double precision.
double SatSeparation(const std::vector<knVec2>& a, const knXForm& xa, const std::vector<knVec2>& b,
                     const knXForm& xb) {
    auto worldOf = [](const std::vector<knVec2>& vs, const knXForm& xf) {
        std::vector<std::pair<double, double>> w;
        for (const knVec2& v : vs) {
            knVec2 p = knMul(xf, v);
            w.push_back({p.x, p.y});
        }
        return w;
    };
    auto wa = worldOf(a, xa), wb = worldOf(b, xb);
    double best = -1e9;
    for (int pass = 0; pass < 2; ++pass) {
        auto& p = pass ? wb : wa;
        auto& q = pass ? wa : wb;
        for (std::size_t i = 0; i < p.size(); ++i) {
            auto [x0, y0] = p[i];
            auto [x1, y1] = p[(i + 1) % p.size()];
            double nx = y1 - y0, ny = -(x1 - x0), len = std::hypot(nx, ny);
            nx /= len, ny /= len;
            double minD = 1e9;
            for (auto [x, y] : q) minD = std::min(minD, nx * (x - x0) + ny * (y - y0));
            best = std::max(best, minD);
        }
    }
    return best;
}

} // namespace

TEST_F(CollideFixture, Circles) {
    knManifold m;
    knCollideCircles(&m, Circle(knVec2(0, 0), 1.0f), At(2, 2), Circle(knVec2(0, 0), 0.5f), At(2, 2));
    ASSERT_EQ(m.pointCount, 1);
    EXPECT_EQ(m.normal, knVec2(0, 1)); // concentric
    EXPECT_EQ(m.points[0].separation, -1.5f);

    knCollideCircles(&m, Circle(knVec2(0, 0), 1.0f), At(0, 0), Circle(knVec2(0, 0), 1.0f), At(2, 0));
    ASSERT_EQ(m.pointCount, 1); // exactly touching
    EXPECT_EQ(m.points[0].separation, 0.0f);
    EXPECT_EQ(m.normal, knVec2(1, 0));
    EXPECT_EQ(m.points[0].localPoint1, knVec2(1, 0));
    EXPECT_EQ(m.points[0].localPoint2, knVec2(-1, 0));

    knCollideCircles(&m, Circle(knVec2(0, 0), 1.0f), At(0, 0), Circle(knVec2(0, 0), 1.0f), At(2.001f, 0));
    EXPECT_EQ(m.pointCount, 0);
}

TEST_F(CollideFixture, PolygonAndCircleFeatures) {
    knPolygonShape* box = Box(1.0f, 1.0f);
    knCircleShape* ball = Circle(knVec2(0, 0), 0.5f);
    knManifold m;

    // Centre on the line of the top edge: the inside branch.
    knCollidePolygonAndCircle(&m, box, At(0, 0), ball, At(0.3f, 1.0f));
    ASSERT_EQ(m.pointCount, 1);
    EXPECT_EQ(m.points[0].id.incidentEdge, 2);
    EXPECT_EQ(m.points[0].id.incidentVertex, kn_nullFeature);
    EXPECT_FLOAT_EQ(m.points[0].separation, -0.5f);
    EXPECT_EQ(m.normal, knVec2(0, 1));

    // Near a corner: the vertex is the feature and the normal points from it to the centre.
    knCollidePolygonAndCircle(&m, box, At(0, 0), ball, At(1.3f, 1.3f));
    ASSERT_EQ(m.pointCount, 1);
    EXPECT_EQ(m.points[0].id.incidentEdge, kn_nullFeature);
    EXPECT_EQ(m.points[0].id.incidentVertex, 2);
    EXPECT_NEAR(m.normal.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(m.points[0].separation, std::sqrt(0.18f) - 0.5f, 1e-6f);

    knCollidePolygonAndCircle(&m, box, At(0, 0), ball, At(1.4f, 1.4f));
    EXPECT_EQ(m.pointCount, 0);
}

TEST_F(CollideFixture, PolygonsChooseAStableReferenceAndNameTheirFeatures) {
    knManifold m;
    // Two identical boxes stacked exactly: A stays the reference.
    knCollidePolygons(&m, Box(0.5f, 0.5f), At(0, 0), Box(0.5f, 0.5f), At(0, 0.99f));
    ASSERT_EQ(m.pointCount, 2);
    EXPECT_EQ(m.points[0].id.flip, 0);
    EXPECT_EQ(m.normal, knVec2(0, 1));

    // A small box resting on a large one: the large box's top edge is the reference; the
    // incident edge is the small box's bottom edge with its vertices 0 and 1.
    knCollidePolygons(&m, Box(5.0f, 1.0f), At(0, 0), Box(0.5f, 0.5f), At(1, 1.49f));
    ASSERT_EQ(m.pointCount, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m.points[i].id.referenceEdge, 2);
        EXPECT_EQ(m.points[i].id.flip, 0);
        EXPECT_NEAR(m.points[i].separation, -0.01f, 1e-5f);
    }
    EXPECT_EQ(m.points[0].id.incidentVertex, 0);
    EXPECT_EQ(m.points[1].id.incidentVertex, 1);

    // The same pair the other way round: the choice still prefers A within its tolerance, and
    // the points are in A's and B's frames.
    knCollidePolygons(&m, Box(0.5f, 0.5f), At(1, 1.49f), Box(5.0f, 1.0f), At(0, 0));
    ASSERT_EQ(m.pointCount, 2);
    EXPECT_EQ(m.points[0].id.flip, 0);
    EXPECT_EQ(m.normal, knVec2(0, -1));
    EXPECT_NEAR(m.points[0].localPoint1.y, -0.49f, 1e-5f);
    EXPECT_NEAR(m.points[0].localPoint2.y, 1.0f, 1e-5f);

    // A tilted box whose corner dips into the large box: the large box is clearly the better
    // reference, so it is used (flip 1) and the normal still points from A to B.
    const float tilt = 0.3f;
    const float drop = 0.5f * std::cos(tilt) + 0.5f * std::sin(tilt);
    knCollidePolygons(&m, Box(0.5f, 0.5f), At(0, 0.99f + drop, tilt), Box(5.0f, 1.0f), At(0, 0));
    ASSERT_EQ(m.pointCount, 1);
    EXPECT_EQ(m.points[0].id.flip, 1);
    EXPECT_EQ(m.points[0].id.referenceEdge, 2);
    EXPECT_NEAR(m.normal.y, -1.0f, 1e-6f);
    EXPECT_NEAR(m.points[0].separation, -0.01f, 1e-5f);
    EXPECT_NEAR(m.points[0].localPoint1.Length(), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(m.points[0].localPoint2.y, 0.99f, 1e-5f);

    knCollidePolygons(&m, Box(0.5f, 0.5f), At(0, 0), Box(0.5f, 0.5f), At(1.0001f, 0));
    EXPECT_EQ(m.pointCount, 0);
}

TEST_F(CollideFixture, PolygonsTouchExactlyWhenNoAxisSeparatesThem) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    auto randomPolygon = [&] {
        int n = 3 + int(rng() % 5);
        std::vector<knVec2> vs;
        for (int i = 0; i < n; ++i) {
            float a = float(2 * M_PI * (i + 0.3 + 0.4 * u(rng)) / n);
            vs.push_back(knVec2((0.5f + u(rng) * 0.1f) * std::cos(a), (0.5f + u(rng) * 0.1f) * std::sin(a)));
        }
        return vs;
    };
    int touching = 0;
    for (int i = 0; i < 2000; ++i) {
        auto a = randomPolygon(), b = randomPolygon();
        knXForm xa = At(0, 0, u(rng) * 6), xb = At(u(rng) * 2.4f - 1.2f, u(rng) * 2.4f - 1.2f, u(rng) * 6);
        recorder.Clear();
        knPolygonShape* pa = Polygon(a);
        knPolygonShape* pb = Polygon(b);
        knManifold m;
        knCollidePolygons(&m, pa, xa, pb, xb);
        double sat = SatSeparation(a, xa, b, xb);
        if (sat > 1e-4) {
            EXPECT_EQ(m.pointCount, 0) << i;
        } else if (sat < -1e-3) {
            ASSERT_GT(m.pointCount, 0) << i;
            ++touching;
            // The normal points from A to B, and the deepest point is about as deep as SAT says.
            knVec2 d = knMul(xb, pb->GetCentroid()) - knMul(xa, pa->GetCentroid());
            EXPECT_GT(knDot(m.normal, d), -0.05f) << i;
            float deepest = 0.0f;
            for (int k = 0; k < m.pointCount; ++k) deepest = std::min(deepest, m.points[k].separation);
            EXPECT_NEAR(deepest, sat, 0.05 + 0.2 * std::abs(sat)) << i;
        }
    }
    EXPECT_GT(touching, 300);
}
