// Distance between shape cores, time of impact, and the continuous sub-steps of the world step:
// fast bodies that must not pass through thin walls and edge chains.
#include "Collision/Shapes/knEdgeShape.h"
#include "Dynamics/Joints/knDistanceJoint.h"
#include "Dynamics/Joints/knRevoluteJoint.h"
#include "KinetraSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace kntest;

namespace {

const float kDt = 1.0f / 60.0f;

struct ContinuousFixture : testing::Test {
    knWorldSettings settings = DefaultSettings();
    WorldPtr world = MakeWorld(&settings, knVec2(0.0f, 0.0f), false, Box(-500, -500, 500, 500));

    knShape* Make(const knShapeDef& def) {
        knBodyDef bd;
        return world->CreateBody(&bd)->CreateShape(&def);
    }
    knShape* Circle(float radius) {
        knCircleDef cd;
        cd.radius = radius;
        return Make(cd);
    }
    knShape* Poly(float hx, float hy) {
        knPolygonDef pd;
        pd.SetAsBox(hx, hy);
        return Make(pd);
    }
    knShape* Edge(knVec2 a, knVec2 b) {
        knEdgeChainDef def;
        def.AddVertex(a);
        def.AddVertex(b);
        def.isALoop = false;
        return Make(def);
    }
};

knXForm At(float x, float y, float angle = 0.0f) {
    return knXForm(knVec2(x, y), knMat22(angle));
}

// Exact distance between two convex outlines in double precision: 0 when they overlap.
double PolygonDistance(const std::vector<knVec2>& a, const std::vector<knVec2>& b) {
    auto separated = [](const std::vector<knVec2>& p, const std::vector<knVec2>& q) {
        for (std::size_t i = 0; i < p.size(); ++i) {
            knVec2 e = p[(i + 1) % p.size()] - p[i];
            double nx = e.y, ny = -e.x; // outward for counter-clockwise outlines
            double best = 1e30;
            for (const knVec2& v : q) best = std::min(best, nx * (v.x - p[i].x) + ny * (v.y - p[i].y));
            if (best > 0) return true;
        }
        return false;
    };
    if (!separated(a, b) && !separated(b, a)) return 0.0;
    auto pointSegment = [](knVec2 p, knVec2 s, knVec2 t) {
        double dx = t.x - s.x, dy = t.y - s.y;
        double u = ((p.x - s.x) * dx + (p.y - s.y) * dy) / (dx * dx + dy * dy);
        u = std::clamp(u, 0.0, 1.0);
        double x = s.x + u * dx - p.x, y = s.y + u * dy - p.y;
        return std::sqrt(x * x + y * y);
    };
    double best = 1e30;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) {
            best = std::min(best, pointSegment(a[i], b[j], b[(j + 1) % b.size()]));
            best = std::min(best, pointSegment(b[j], a[i], a[(i + 1) % a.size()]));
        }
    return best;
}

std::vector<knVec2> CoreOutline(const knShape* shape, const knXForm& xf) {
    auto* poly = static_cast<const knPolygonShape*>(shape);
    std::vector<knVec2> out;
    for (std::int32_t i = 0; i < poly->GetVertexCount(); ++i)
        out.push_back(knMul(xf, poly->GetCoreVertices()[i]));
    return out;
}

knSweep Sweep(knVec2 from, knVec2 to, float a0 = 0.0f, float a1 = 0.0f) {
    knSweep s;
    s.localCenter.SetZero();
    s.c0 = from;
    s.c = to;
    s.a0 = a0;
    s.a = a1;
    s.t0 = 0.0f;
    return s;
}

} // namespace

TEST_F(ContinuousFixture, DistanceMeasuresTheCores) {
    const float slop = settings.kn_toiSlop;
    knShape* c1 = Circle(1.0f);
    knShape* c2 = Circle(0.5f);
    knShape* box = Poly(1.0f, 1.0f);
    knShape* edge = Edge(knVec2(5, 0), knVec2(-5, 0)); // normal (0, 1)
    knVec2 x1, x2;

    // Apart: the gap between the shrunk circles, with points on each core.
    EXPECT_NEAR(knDistance(&x1, &x2, c1, At(0, 0), c2, At(3, 0)), 3 - 1.5f + 2 * slop, 1e-5);
    EXPECT_NEAR(x1.x, 1 - slop, 1e-5);
    EXPECT_NEAR(x2.x, 3 - 0.5f + slop, 1e-5);
    // Overlapping cores: 0 and one point at r1 from circle 1's centre; concentric: the centre.
    EXPECT_EQ(knDistance(&x1, &x2, c1, At(0, 0), c2, At(1, 0)), 0.0f);
    EXPECT_NEAR(x1.x, 1 - slop, 1e-6);
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(knDistance(&x1, &x2, c1, At(2, 3), c2, At(2, 3)), 0.0f);
    EXPECT_EQ(x1, knVec2(2, 3));

    // A circle centre behind an edge's face is measured too: the edge is two-sided here.
    const float behind = knDistance(&x1, &x2, edge, At(0, 0), c2, At(1, -2));
    EXPECT_NEAR(behind, 2 - slop - (0.5f - slop), 1e-5);
    EXPECT_NEAR(x2.y, -2 + 0.5f - slop, 1e-5);

    // Two edges have no distance and leave the points as they were.
    x1.Set(7, 7);
    x2.Set(8, 8);
    EXPECT_EQ(knDistance(&x1, &x2, edge, At(0, 0), edge, At(0, 3)), 0.0f);
    EXPECT_EQ(x1, knVec2(7, 7));
    EXPECT_EQ(x2, knVec2(8, 8));

    // Swapping the shapes swaps the points and keeps the distance.
    struct Pair {
        const char* what;
        knShape *a, *b;
        knXForm xa, xb;
    };
    const Pair kPairs[] = {
        {.what = "polygon and circle", .a = box, .b = c2, .xa = At(0, 0, 0.3f), .xb = At(3, 1)},
        {.what = "edge and circle", .a = edge, .b = c2, .xa = At(0, 0), .xb = At(1, 2)},
        {.what = "edge and polygon", .a = edge, .b = box, .xa = At(0, 0), .xb = At(0.5f, 3, 0.4f)},
        {.what = "polygon and polygon", .a = box, .b = box, .xa = At(0, 0), .xb = At(3, 0.5f, 0.2f)},
    };
    for (const Pair& p : kPairs) {
        knVec2 a1, a2, b1, b2;
        float d1 = knDistance(&a1, &a2, p.a, p.xa, p.b, p.xb);
        float d2 = knDistance(&b1, &b2, p.b, p.xb, p.a, p.xa);
        EXPECT_GT(d1, 0.0f) << p.what;
        EXPECT_NEAR(d1, d2, 1e-5) << p.what;
        EXPECT_NEAR((a1 - b2).Length(), 0.0f, 1e-4) << p.what;
        EXPECT_NEAR((a2 - b1).Length(), 0.0f, 1e-4) << p.what;
        EXPECT_NEAR((a2 - a1).Length(), d1, 1e-4) << p.what;
    }
}

TEST_F(ContinuousFixture, DistanceBetweenPolygonsAgreesWithAnExactMeasure) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-3.0f, 3.0f), ang(-3.1f, 3.1f), size(0.2f, 1.5f);
    std::vector<knShape*> shapes;
    for (int i = 0; i < 8; ++i) shapes.push_back(Poly(size(rng), size(rng)));
    int overlapping = 0;
    for (int i = 0; i < 400; ++i) {
        knShape* a = shapes[rng() % shapes.size()];
        knShape* b = shapes[rng() % shapes.size()];
        knXForm xa = At(pos(rng), pos(rng), ang(rng));
        knXForm xb = At(pos(rng), pos(rng), ang(rng));
        knVec2 x1, x2;
        double d = knDistance(&x1, &x2, a, xa, b, xb);
        double expected = PolygonDistance(CoreOutline(a, xa), CoreOutline(b, xb));
        if (expected == 0.0) ++overlapping;
        // The search stops once it is within 1 % of the gap.
        ASSERT_NEAR(d, expected, 0.01 * expected + 1e-4) << "pair " << i;
    }
    EXPECT_GT(overlapping, 20);
}

TEST_F(ContinuousFixture, TimeOfImpactStopsAtTheTargetGap) {
    const float slop = settings.kn_toiSlop;
    knShape* ball = Circle(0.5f);
    knShape* wall = Poly(0.5f, 5.0f);
    knSweep still = Sweep(knVec2(0, 0), knVec2(0, 0));
    struct Case {
        const char* what;
        knSweep moving;
        float expected; // -1: the first moment the gap reaches its target
    };
    const Case kCases[] = {
        {"moving away", Sweep(knVec2(-3, 0), knVec2(-6, 0)), 1.0f},
        {"not moving", Sweep(knVec2(-3, 0), knVec2(-3, 0)), 1.0f},
        {"cores already overlapping", Sweep(knVec2(-0.8f, 0), knVec2(2, 0)), 0.0f},
        {"passing by", Sweep(knVec2(-3, 4), knVec2(3, 4)), -1.0f},
        {"through the wall", Sweep(knVec2(-10, 0), knVec2(10, 0)), -1.0f},
        {"turning into it", Sweep(knVec2(-1.2f, 0), knVec2(-1.0f, 0), 0.0f, 3.0f), -1.0f},
    };
    for (const Case& c : kCases) {
        float alpha = knTimeOfImpact(ball, c.moving, wall, still, &settings);
        ASSERT_GE(alpha, 0.0f) << c.what;
        ASSERT_LE(alpha, 1.0f) << c.what;
        if (c.expected >= 0.0f) {
            EXPECT_EQ(alpha, c.expected) << c.what;
            continue;
        }
        // Sampled in fine steps: no earlier moment had the cores closer than the target, and at
        // alpha they are within reach of it.
        knVec2 p1, p2;
        float start = knDistance(&p1, &p2, ball, c.moving.GetXForm(0), wall, still.GetXForm(0));
        float target = start > 2 * slop ? 1.5f * slop : std::max(0.05f * slop, start - 0.5f * slop);
        for (int k = 0; k <= 2000; ++k) {
            float t = alpha * float(k) / 2000.0f;
            float d = knDistance(&p1, &p2, ball, c.moving.GetXForm(t), wall, still.GetXForm(t));
            ASSERT_GE(d, target - 0.05f * slop) << c.what << " at " << t;
        }
        if (alpha < 1.0f) {
            float d = knDistance(&p1, &p2, ball, c.moving.GetXForm(alpha), wall, still.GetXForm(alpha));
            EXPECT_LT(d - target, 0.05f * slop) << c.what;
        }
    }
}

TEST_F(ContinuousFixture, FastBodiesDoNotPassThroughThinWallsOrChains) {
    struct Case {
        const char* what;
        bool chain;
        bool bullet; // the wall is a dynamic plank, which only a bullet is checked against
        bool continuous;
        bool passes;
    };
    const Case kCases[] = {
        {.what = "thin static wall", .chain = false, .bullet = false, .continuous = true, .passes = false},
        {.what = "thin static wall without continuous physics",
         .chain = false,
         .bullet = false,
         .continuous = false,
         .passes = true},
        {.what = "edge chain", .chain = true, .bullet = false, .continuous = true, .passes = false},
        {.what = "edge chain without continuous physics",
         .chain = true,
         .bullet = false,
         .continuous = false,
         .passes = true},
        {.what = "bullet against a moving plank",
         .chain = false,
         .bullet = true,
         .continuous = true,
         .passes = false},
    };
    for (const Case& c : kCases) {
        WorldPtr w = MakeWorld(&settings, knVec2(0, 0), false, Box(-500, -500, 500, 500));
        w->m_continuousPhysics = c.continuous;
        if (c.chain) {
            knBodyDef bd;
            knEdgeChainDef def;
            // A closed sliver of a loop, counter-clockwise, so its normals face out.
            for (knVec2 v : {knVec2(5, -5), knVec2(5.05f, -5), knVec2(5.05f, 5), knVec2(5, 5)})
                def.AddVertex(v);
            w->CreateBody(&bd)->CreateShape(&def);
        } else if (c.bullet) {
            knBody* plank = AddBox(w.get(), knVec2(5, 0), 0.05f, 5.0f, Material{50.0f});
            plank->SetLinearVelocity(knVec2(-1, 0));
        } else {
            AddBox(w.get(), knVec2(5, 0), 0.05f, 5.0f, Material{}, 0.0f, false);
        }
        knBody* shot = AddCircle(w.get(), knVec2(-5.3f, 0), 0.1f); // never on the wall at a step
        shot->SetBullet(c.bullet);
        shot->SetLinearVelocity(knVec2(150, 0)); // 2.5 m a step, below the speed limit
        for (int i = 0; i < 30; ++i) w->Step(kDt, 10, 8);
        if (c.passes)
            EXPECT_GT(shot->GetPosition().x, 6.0f) << c.what;
        else
            EXPECT_LT(shot->GetPosition().x, 5.0f) << c.what;
        EXPECT_TRUE(shot->GetPosition().IsValid()) << c.what;
    }
}

TEST_F(ContinuousFixture, ManyFastBodiesFinishTheStep) {
    // Every event walks the contacts again; the step handles a bounded number of them.
    AddBox(world.get(), knVec2(0, -2), 100.0f, 0.05f, Material{}, 0.0f, false);
    std::vector<knBody*> shots;
    for (int i = 0; i < 150; ++i) {
        knBody* b = AddCircle(world.get(), knVec2(-75.0f + float(i), 0.5f + 0.01f * float(i % 7)), 0.2f);
        b->SetLinearVelocity(knVec2(0, -190));
        shots.push_back(b);
    }
    for (int i = 0; i < 20; ++i) {
        world->Step(kDt, 10, 8);
        EXPECT_LE(world->GetTOIEventCount(), std::max(64, 8 * world->GetBodyCount()));
    }
    for (knBody* b : shots) EXPECT_GT(b->GetPosition().y, -2.0f);
}

TEST_F(ContinuousFixture, ABodyFrozenInASubStepTakesItsContactsWithIt) {
    // A box crosses the world's edge; a bullet catches up with it only once the box is wholly
    // outside, so the box is frozen by the time-of-impact sub-step itself, which frees the very
    // contact the sub-step solved. It is reported once; the bullet is still in the world.
    ReportRecorder recorder;
    struct Boundary : knBoundaryListener {
        std::vector<knBody*> bodies;
        void Violation(knBody* b) override { bodies.push_back(b); }
    } boundary;
    WorldPtr w = MakeWorld(&settings, knVec2(0, 0), false, Box(-50, -50, 50, 50));
    w->SetBoundaryListener(&boundary);
    knBody* box = AddBox(w.get(), knVec2(49.0f, 0), 0.5f, 0.5f, Material{0.01f});
    box->SetLinearVelocity(knVec2(111, 0));
    knBody* bullet = AddCircle(w.get(), knVec2(47.0f, 0), 0.2f, Material{50.0f});
    bullet->SetBullet(true);
    bullet->SetLinearVelocity(knVec2(199, 0));
    w->Step(kDt, 10, 8);
    EXPECT_EQ(w->GetTOIEventCount(), 1);
    EXPECT_TRUE(box->IsFrozen());
    EXPECT_FALSE(bullet->IsFrozen());
    ASSERT_EQ(boundary.bodies.size(), 1u);
    EXPECT_EQ(boundary.bodies[0], box);
    EXPECT_EQ(w->GetContactCount(), 0);
    for (int i = 0; i < 5; ++i) w->Step(kDt, 10, 8);
    EXPECT_EQ(boundary.bodies.size(), 2u);
    EXPECT_EQ(recorder.Count(), 0u);
    w->SetBoundaryListener(nullptr);
}

TEST_F(ContinuousFixture, AJointDestroyedFromASubStepReportGoesCleanly) {
    // The contact listener hears the sub-step's results while the world steps, and a joint may
    // be destroyed then (after a report): the step must not touch the joint afterwards.
    struct Breaker : knContactListener {
        knWorld* world = nullptr;
        knJoint* joint = nullptr;
        void Result(knContact*, const knContactResult*) override {
            if (joint && world->GetTOIEventCount() > 0) {
                world->DestroyJoint(joint);
                joint = nullptr;
            }
        }
    } breaker;
    ReportRecorder recorder;
    WorldPtr w = MakeWorld(&settings, knVec2(0, 0), false, Box(-500, -500, 500, 500));
    AddBox(w.get(), knVec2(5, 0), 0.05f, 5.0f, Material{}, 0.0f, false);
    knBody* shot = AddCircle(w.get(), knVec2(-5.3f, 0), 0.1f);
    knBody* tail = AddCircle(w.get(), knVec2(-6.3f, 0), 0.1f);
    shot->SetLinearVelocity(knVec2(150, 0));
    tail->SetLinearVelocity(knVec2(150, 0));
    knDistanceJointDef dd;
    dd.Initialize(shot, tail, shot->GetPosition(), tail->GetPosition());
    breaker.world = w.get();
    breaker.joint = w->CreateJoint(&dd);
    w->SetContactListener(&breaker);
    for (int i = 0; i < 10; ++i) w->Step(kDt, 10, 8);
    EXPECT_EQ(breaker.joint, nullptr);
    EXPECT_EQ(w->GetJointCount(), 0);
    EXPECT_LT(shot->GetPosition().x, 5.0f);
    EXPECT_TRUE(recorder.Saw("m_lock == false"));
    w->SetContactListener(nullptr);
}

TEST_F(ContinuousFixture, AContactBetweenDynamicBodiesIsCheckedOnceOneOfThemBecomesABullet) {
    // A plank at 45 degrees has a box far larger than itself: the shot starts inside that box,
    // well away from the plank, so their contact exists (and is updated as a pair of plain
    // dynamic bodies) before the shot becomes a bullet and crosses the plank in one step.
    for (bool bullet : {true, false}) {
        WorldPtr w = MakeWorld(&settings, knVec2(0, 0), false, Box(-500, -500, 500, 500));
        knBody* plank = AddBox(w.get(), knVec2(5, 0), 0.05f, 5.0f, Material{50.0f}, -0.25f * kn_pi);
        knBody* shot = AddCircle(w.get(), knVec2(1.7f, 2.0f), 0.1f);
        ASSERT_EQ(w->GetContactCount(), 1);
        w->Step(kDt, 10, 8);
        shot->SetBullet(bullet);
        shot->SetLinearVelocity(knVec2(150, 0)); // 2.5 m a step; no step ends on the plank
        for (int i = 0; i < 3; ++i) w->Step(kDt, 10, 8);
        // The side of the plank's long axis the shot is on.
        const float side = knMulT(plank->GetXForm(), shot->GetPosition()).x;
        if (bullet)
            EXPECT_LT(side, 0.0f);
        else
            EXPECT_GT(side, 0.0f);
    }
}

TEST_F(ContinuousFixture, ABodyFallsFreelyWhileTheContinuousStepIsTurnedOffAndOn) {
    // Semi-implicit Euler from rest: after n steps the speed is n g dt and the drop
    // g dt^2 n (n + 1) / 2, whichever steps ran with the continuous step.
    const bool kPattern[] = {false, true, false, false, true, true, false, true};
    WorldPtr w = MakeWorld(&settings, knVec2(0, -10), false, Box(-500, -500, 500, 500));
    knBody* stone = AddCircle(w.get(), knVec2(0, 100), 0.5f);
    knBody* other = AddCircle(w.get(), knVec2(10, 100), 0.5f);
    int n = 0;
    for (int round = 0; round < 3; ++round)
        for (bool continuous : kPattern) {
            w->m_continuousPhysics = continuous;
            w->Step(kDt, 10, 8);
            ++n;
            const float drop = 10.0f * kDt * kDt * float(n * (n + 1)) / 2.0f;
            for (knBody* b : {stone, other}) {
                ASSERT_NEAR(b->GetLinearVelocity().y, -10.0f * kDt * float(n), 1e-4f) << n;
                ASSERT_NEAR(100.0f - b->GetPosition().y, drop, 1e-3f) << n;
            }
        }
}

TEST_F(ContinuousFixture, RagdollsLandingOnOneAnotherStayPinned) {
    // Twenty ragdolls dropped in two columns into a pit land on those below at up to 20 m/s, so
    // the continuous step runs while the limbs of two ragdolls meet. A sub-step must never take
    // a limb back to a time of impact without solving the pins it hangs by: solved together,
    // the pins part by about 0.05 m at worst, a limb left behind parts one by well over 0.1 m.
    WorldPtr w = MakeWorld(&settings, knVec2(0, -10), false, Box(-100, -50, 100, 100));
    const float width = 7.0f;
    const Material material{1.0f, 0.6f, 0.3f};
    AddBox(w.get(), knVec2(0, -1), 0.5f * width + 2.0f, 1.0f, material, 0.0f, false);
    for (float side : {-1.0f, 1.0f})
        AddBox(w.get(), knVec2(side * (0.5f * width + 1.0f), 40.0f), 1.0f, 40.0f, material, 0.0f, false);
    for (int k = 0; k < 20; ++k) {
        const knVec2 feet(-0.5f * width + 2.25f + 2.5f * float(k % 2), 1.0f + 3.0f * float(k / 2));
        std::vector<knBody*> bodies;
        for (const RagdollPart& p : kRagdollParts) {
            const knVec2 at = feet + knVec2(p.x, p.y);
            bodies.push_back(p.circle ? AddCircle(w.get(), at, p.a, material)
                                      : AddBox(w.get(), at, p.a, p.b, material));
        }
        for (const RagdollPin& p : kRagdollPins) {
            knRevoluteJointDef def;
            def.Initialize(bodies[std::size_t(p.body1)], bodies[std::size_t(p.body2)],
                           feet + knVec2(p.x, p.y));
            def.enableLimit = true;
            def.lowerAngle = p.lower;
            def.upperAngle = p.upper;
            w->CreateJoint(&def);
        }
    }
    double worst = 0.0;
    for (int i = 0; i < 240; ++i) {
        w->Step(kDt, 10, 10);
        for (knJoint* j = w->GetJointList(); j; j = j->GetNext())
            worst = std::max(worst, double((j->GetAnchor2() - j->GetAnchor1()).Length()));
    }
    EXPECT_LT(worst, 0.09);
}
