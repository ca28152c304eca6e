// Edge chains: how a vertex list becomes linked edges with their corners, the collisions of
// polygons and circles with edges, and bodies resting and sliding on chains.
#include "Collision/Shapes/knEdgeShape.h"
#include "KinetraSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kntest;

namespace {

const float kDt = 1.0f / 60.0f;

struct EdgeFixture : testing::Test {
    knWorldSettings settings = DefaultSettings();
    WorldPtr world = MakeWorld(&settings, knVec2(0.0f, -10.0f), false);

    // A chain on a new static body at the origin; answers its edges in chain order.
    std::vector<knEdgeShape*> Chain(std::vector<knVec2> vertices, bool loop, float friction = 0.6f) {
        knBodyDef bd;
        knBody* body = world->CreateBody(&bd);
        knEdgeChainDef def;
        for (const knVec2& v : vertices) def.AddVertex(v);
        def.isALoop = loop;
        def.friction = friction;
        std::vector<knEdgeShape*> edges;
        knShape* first = body->CreateShape(&def);
        for (knShape* s = first; s; s = s->GetNext()) edges.push_back(static_cast<knEdgeShape*>(s));
        return edges;
    }
};

// A box polygon on a body of its own, for calling the collide routines directly.
knPolygonShape* BoxShape(knWorld* world, float hx, float hy) {
    knBodyDef bd;
    knBody* body = world->CreateBody(&bd);
    knPolygonDef pd;
    pd.SetAsBox(hx, hy);
    return static_cast<knPolygonShape*>(body->CreateShape(&pd));
}

knCircleShape* CircleShape(knWorld* world, float radius) {
    knBodyDef bd;
    knBody* body = world->CreateBody(&bd);
    knCircleDef cd;
    cd.radius = radius;
    return static_cast<knCircleShape*>(body->CreateShape(&cd));
}

knXForm At(float x, float y, float angle = 0.0f) {
    return knXForm(knVec2(x, y), knMat22(angle));
}

} // namespace

TEST_F(EdgeFixture, AChainBecomesLinkedEdgesInOrder) {
    struct Case {
        const char* what;
        std::vector<knVec2> vertices;
        bool loop;
        std::size_t edges;
    };
    const Case kCases[] = {
        {.what = "open chain of four vertices",
         .vertices = {{0, 0}, {1, 0}, {2, 1}, {3, 1}},
         .loop = false,
         .edges = 3},
        {.what = "loop of four vertices",
         .vertices = {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
         .loop = true,
         .edges = 4},
        {.what = "open chain of one vertex", .vertices = {{0, 0}}, .loop = false, .edges = 0},
        {.what = "loop without vertices", .vertices = {}, .loop = true, .edges = 0},
        {.what = "a repeated vertex adds no edge",
         .vertices = {{0, 0}, {1, 0}, {1, 0}, {2, 0}},
         .loop = false,
         .edges = 2},
        {.what = "a loop that repeats its first vertex at the end",
         .vertices = {{0, 0}, {1, 0}, {1, 1}, {0, 0}},
         .loop = true,
         .edges = 3},
    };
    for (const Case& c : kCases) {
        std::vector<knEdgeShape*> edges = Chain(c.vertices, c.loop);
        ASSERT_EQ(edges.size(), c.edges) << c.what;
        for (std::size_t i = 0; i < edges.size(); ++i) {
            knEdgeShape* e = edges[i];
            EXPECT_GT(e->GetLength(), settings.kn_linearSlop) << c.what;
            EXPECT_EQ(e->GetBody()->m_shapeCount, std::int32_t(edges.size())) << c.what;
            // Neighbours share their end points and are linked both ways.
            if (i + 1 < edges.size()) {
                EXPECT_EQ(e->GetNextEdge(), edges[i + 1]) << c.what;
                EXPECT_EQ(edges[i + 1]->GetPrevEdge(), e) << c.what;
                EXPECT_EQ(e->GetVertex2(), edges[i + 1]->GetVertex1()) << c.what;
                EXPECT_EQ(e->GetCoreVertex2(), edges[i + 1]->GetCoreVertex1()) << c.what;
            }
        }
        if (c.loop && !edges.empty()) {
            EXPECT_EQ(edges.back()->GetNextEdge(), edges.front()) << c.what;
            EXPECT_EQ(edges.back()->GetVertex2(), edges.front()->GetVertex1()) << c.what;
        }
        if (!c.loop && !edges.empty()) {
            // Unlinked ends keep their own corner directions and are not convex.
            knEdgeShape* first = edges.front();
            knEdgeShape* last = edges.back();
            EXPECT_EQ(first->GetPrevEdge(), nullptr);
            EXPECT_EQ(first->GetCorner1Vector(), first->GetNormalVector());
            EXPECT_FALSE(first->Corner1IsConvex());
            EXPECT_EQ(last->GetCorner2Vector(), -1.0f * last->GetNormalVector());
            EXPECT_FALSE(last->Corner2IsConvex());
        }
    }
}

TEST_F(EdgeFixture, CornersKnowWhetherTheyAreConvex) {
    std::vector<knEdgeShape*> ccw = Chain({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    std::vector<knEdgeShape*> cw = Chain({{0, 1}, {1, 1}, {1, 0}, {0, 0}}, true);
    for (knEdgeShape* e : ccw) EXPECT_TRUE(e->Corner1IsConvex() && e->Corner2IsConvex());
    for (knEdgeShape* e : cw) EXPECT_FALSE(e->Corner1IsConvex() || e->Corner2IsConvex());
    // The counter-clockwise square's normals point out of it, and its core lies inside.
    EXPECT_EQ(ccw[1]->GetNormalVector(), knVec2(0, -1)); // the bottom edge, from (0,0) to (1,0)
    knVec2 core = ccw[1]->GetCoreVertex1();
    EXPECT_NEAR(core.x, settings.kn_toiSlop, 1e-6);
    EXPECT_NEAR(core.y, settings.kn_toiSlop, 1e-6);

    // A straight continuation: the core corner sits one slop behind the joint, not convex.
    std::vector<knEdgeShape*> straight = Chain({{0, 0}, {1, 0}, {2, 0}}, false);
    knVec2 joint = straight[0]->GetCoreVertex2();
    EXPECT_NEAR(joint.x, 1.0f, 1e-6);
    EXPECT_NEAR(joint.y, settings.kn_toiSlop, 1e-6); // behind, against the normal (0, -1)
    EXPECT_FALSE(straight[0]->Corner2IsConvex());
}

TEST_F(EdgeFixture, AChainThatTurnsBackKeepsItsCoreCornerNearby) {
    // A hairpin: the offset lines meet far away; the core corner stays within the edges' reach.
    std::vector<knEdgeShape*> hairpin = Chain({{0, 0}, {2, 0}, {0, 0.001f}}, false);
    ASSERT_EQ(hairpin.size(), 2u);
    knVec2 core = hairpin[0]->GetCoreVertex2();
    ASSERT_TRUE(core.IsValid());
    EXPECT_LT((core - knVec2(2, 0)).Length(), 2.0f + settings.kn_toiSlop * 2);
    // A loop of two vertices reverses at both corners.
    std::vector<knEdgeShape*> spike = Chain({{0, 0}, {3, 0}}, true);
    ASSERT_EQ(spike.size(), 2u);
    for (knEdgeShape* e : spike) {
        knVec2 c = e->GetCoreVertex1();
        EXPECT_TRUE(c.IsValid());
        EXPECT_LT((c - e->GetVertex1()).Length(), 3.0f + 2 * settings.kn_toiSlop);
        EXPECT_TRUE(std::isfinite(e->GetSweepRadius()));
    }
}

TEST_F(EdgeFixture, AnEdgeThatGoesLeavesNoLinkBehind) {
    std::vector<knEdgeShape*> edges = Chain({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false);
    knBody* body = edges[1]->GetBody();
    EXPECT_TRUE(body->DestroyShape(edges[1]));
    EXPECT_EQ(edges[0]->GetNextEdge(), nullptr);
    EXPECT_EQ(edges[2]->GetPrevEdge(), nullptr);
    EXPECT_EQ(body->m_shapeCount, 2);
}

TEST_F(EdgeFixture, AnEdgeIsOneSidedForRaysAndHasNoMass) {
    knEdgeShape* edge = Chain({{2, 0}, {-2, 0}}, false)[0]; // normal (0, 1)
    ASSERT_EQ(edge->GetNormalVector(), knVec2(0, 1));
    float lambda = -1;
    knVec2 normal(0, 0);
    knSegment down{knVec2(1, 2), knVec2(1, -2)};
    EXPECT_EQ(edge->TestSegment(knXForm_identity, &lambda, &normal, down, 1.0f), e_hitCollide);
    EXPECT_NEAR(lambda, 0.5f, 1e-6);
    EXPECT_EQ(normal, knVec2(0, 1));
    knSegment up{knVec2(1, -2), knVec2(1, 2)};
    EXPECT_EQ(edge->TestSegment(knXForm_identity, &lambda, &normal, up, 1.0f), e_missCollide);
    knSegment beside{knVec2(3, 2), knVec2(3, -2)};
    EXPECT_EQ(edge->TestSegment(knXForm_identity, &lambda, &normal, beside, 1.0f), e_missCollide);
    EXPECT_EQ(edge->TestSegment(knXForm_identity, &lambda, &normal, down, 0.4f), e_missCollide);
    EXPECT_FALSE(edge->TestPoint(knXForm_identity, knVec2(0, 0)));

    knMassData md;
    edge->ComputeMass(&md);
    EXPECT_EQ(md.mass, 0.0f);
    EXPECT_EQ(md.I, 0.0f);
}

TEST_F(EdgeFixture, AClosedChainMeasuresItsSubmergedArea) {
    // Summed over a closed loop, the edges' signed triangles are the submerged area.
    std::vector<knEdgeShape*> square = Chain({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, true);
    knXForm xf = At(1, -0.5f, 0.3f);
    for (float offset : {-3.0f, -0.5f, 0.0f, 0.7f, 5.0f}) {
        float area = 0;
        knVec2 moment(0, 0);
        for (knEdgeShape* e : square) {
            knVec2 c(0, 0);
            float a = e->ComputeSubmergedArea(knVec2(0, 1), offset, xf, &c);
            area += a;
            moment += a * c;
        }
        knPolygonDef pd;
        pd.SetAsBox(1, 1, knVec2(1, 1), 0);
        knBodyDef bd;
        knPolygonShape* poly = static_cast<knPolygonShape*>(world->CreateBody(&bd)->CreateShape(&pd));
        knVec2 pc(0, 0);
        float expected = poly->ComputeSubmergedArea(knVec2(0, 1), offset, xf, &pc);
        EXPECT_NEAR(area, expected, 1e-4) << offset;
        if (expected > 1e-3) {
            EXPECT_NEAR(moment.x / area, pc.x, 1e-3) << offset;
            EXPECT_NEAR(moment.y / area, pc.y, 1e-3) << offset;
        }
    }
}

TEST_F(EdgeFixture, PolygonsTouchEdgesOnlyBelowTheSlop) {
    knEdgeShape* edge = Chain({{10, 0}, {-10, 0}}, false)[0]; // normal (0, 1): solid below
    knPolygonShape* box = BoxShape(world.get(), 0.5f, 0.5f);
    struct Case {
        const char* what;
        knXForm xf;
        std::int32_t points;
        float separation;
    };
    const float slop = settings.kn_linearSlop;
    const Case kCases[] = {
        {.what = "resting within the slop", .xf = At(0, 0.5f - 0.8f * slop), .points = 0, .separation = 0},
        {.what = "deeper than the slop", .xf = At(0, 0.5f - 0.02f), .points = 2, .separation = -0.02f},
        {.what = "entirely above", .xf = At(0, 2), .points = 0, .separation = 0},
        {.what = "entirely below", .xf = At(0, -2), .points = 0, .separation = 0},
        {.what = "one corner dipping",
         .xf = At(0, 0.5f * std::sqrt(2.0f) - 0.03f, 0.25f * kn_pi),
         .points = 1,
         .separation = -0.03f},
    };
    for (const Case& c : kCases) {
        knManifold m;
        knCollidePolyAndEdge(&m, box, c.xf, edge, knXForm_identity);
        ASSERT_EQ(m.pointCount, c.points) << c.what;
        if (c.points == 0) continue;
        EXPECT_NEAR(m.normal.x, 0.0f, 1e-6) << c.what;
        EXPECT_NEAR(m.normal.y, -1.0f, 1e-6) << c.what; // from the polygon into the edge
        for (int i = 0; i < m.pointCount; ++i)
            EXPECT_NEAR(m.points[i].separation, c.separation, 1e-4) << c.what;
    }

    // Lying across the chain's open end: the point beyond it is clamped to the end.
    knEdgeShape* shortEdge = Chain({{0.2f, 0}, {-10, 0}}, false)[0];
    knManifold m;
    knCollidePolyAndEdge(&m, box, At(0, 0.5f - 0.02f), shortEdge, knXForm_identity);
    ASSERT_EQ(m.pointCount, 2);
    EXPECT_EQ(m.points[1].localPoint2, knVec2(0.2f, 0));
    EXPECT_NEAR(m.points[1].separation, -0.02f, 1e-4);
}

TEST_F(EdgeFixture, CirclesTouchEdgesByFaceAndByCorner) {
    std::vector<knEdgeShape*> line = Chain({{4, 0}, {0, 0}, {-4, 0}}, false); // collinear, normal (0, 1)
    knCircleShape* circle = CircleShape(world.get(), 0.5f);
    auto collide = [&](knEdgeShape* e, float x, float y) {
        knManifold m;
        knCollideEdgeAndCircle(&m, e, knXForm_identity, circle, At(x, y));
        return m;
    };

    knManifold face = collide(line[0], 2, 0.4f);
    ASSERT_EQ(face.pointCount, 1);
    EXPECT_NEAR(face.points[0].separation, -0.1f, 1e-6);
    EXPECT_EQ(face.normal, knVec2(0, 1));

    // A centre behind the face, within its radius, is pushed out along the normal.
    knManifold behind = collide(line[0], 2, -0.2f);
    ASSERT_EQ(behind.pointCount, 1);
    EXPECT_NEAR(behind.points[0].separation, -0.7f, 1e-6);
    EXPECT_EQ(behind.normal, knVec2(0, 1));

    // Exactly on an open end: the edge's normal and a separation of minus the radius.
    knManifold end = collide(line[1], -4, 0);
    ASSERT_EQ(end.pointCount, 1);
    EXPECT_NEAR(end.points[0].separation, -0.5f, 1e-6);
    EXPECT_EQ(end.normal, knVec2(0, 1));

    // Over the joint of the two edges only the edge under the centre takes the circle...
    EXPECT_EQ(collide(line[0], 0.1f, 0.3f).pointCount, 1);
    EXPECT_EQ(collide(line[1], 0.1f, 0.3f).pointCount, 0);
    EXPECT_EQ(collide(line[1], -0.1f, 0.3f).pointCount, 1);
    EXPECT_EQ(collide(line[0], -0.1f, 0.3f).pointCount, 0);
    // ...and both when the centre is exactly over it.
    EXPECT_EQ(collide(line[0], 0, 0.3f).pointCount + collide(line[1], 0, 0.3f).pointCount, 2);
    EXPECT_EQ(collide(line[0], 2, 0.6f).pointCount, 0);
}

TEST_F(EdgeFixture, BoxesAndBallsSlideAlongAChainWithoutSnagging) {
    // Forty collinear one-metre segments, friction 0: a sliding box and a ball keep their height
    // and speed over every joint.
    std::vector<knVec2> vertices;
    for (int i = 20; i >= -20; --i) vertices.push_back(knVec2(float(i), 0));
    Chain(vertices, false, 0.0f);
    Material slick;
    slick.friction = 0.0f;
    knBody* box = AddBox(world.get(), knVec2(-15, 0.5f), 0.5f, 0.5f, slick);
    knBody* ball = AddCircle(world.get(), knVec2(-15, 3.0f), 0.5f, slick);
    for (int i = 0; i < 60; ++i) world->Step(kDt, 10, 8);
    box->SetLinearVelocity(knVec2(5, 0));
    ball->SetLinearVelocity(knVec2(5, 0));
    float lowest = 10, highest = -10, slowest = 10, lowestBall = 10;
    for (int i = 0; i < 300; ++i) {
        world->Step(kDt, 10, 8);
        lowest = std::min(lowest, box->GetPosition().y);
        highest = std::max(highest, box->GetPosition().y);
        slowest = std::min(slowest, box->GetLinearVelocity().x);
        lowestBall = std::min(lowestBall, ball->GetPosition().y);
    }
    EXPECT_GT(box->GetPosition().x, 8.0f);
    EXPECT_GT(slowest, 4.9f);
    EXPECT_GT(lowest, 0.5f - 2 * settings.kn_linearSlop);
    EXPECT_LT(highest, 0.5f + settings.kn_linearSlop);
    EXPECT_LT(std::abs(box->GetLinearVelocity().y), 1e-2f);
    EXPECT_NEAR(box->GetAngle(), 0.0f, 1e-3);
    EXPECT_GT(lowestBall, 0.5f - 2 * settings.kn_linearSlop);
    EXPECT_NEAR(ball->GetLinearVelocity().x, 5.0f, 0.05f);
}

TEST_F(EdgeFixture, ABoxComesToRestInAChainValley) {
    // A valley traversed right to left has its normals up and its solid side below.
    world = MakeWorld(&settings, knVec2(0, -10), true);
    Chain({{6, 4}, {3, 0.5f}, {1, 0}, {-1, 0}, {-3, 0.5f}, {-6, 4}}, false);
    knBody* box = AddBox(world.get(), knVec2(0.3f, 3), 0.4f, 0.4f);
    for (int i = 0; i < 600; ++i) world->Step(kDt, 10, 8);
    EXPECT_NEAR(box->GetPosition().y, 0.4f, 2 * settings.kn_linearSlop);
    EXPECT_NEAR(box->GetAngle(), 0.0f, 1e-2);
    EXPECT_TRUE(box->IsSleeping());
}
