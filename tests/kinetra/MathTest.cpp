#include "KinetraSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace kntest;

TEST(Math, NormalizeLeavesTinyVectorsAlone) {
    struct Case {
        knVec2 v;
        float length;
        knVec2 unit;
    };
    const Case kCases[] = {
        {knVec2(0.0f, 0.0f), 0.0f, knVec2(0.0f, 0.0f)},
        {knVec2(3.0f, 4.0f), 5.0f, knVec2(0.6f, 0.8f)},
        {knVec2(1e-8f, 0.0f), 0.0f, knVec2(1e-8f, 0.0f)},
        {knVec2(KN_FLT_EPSILON, 0.0f), KN_FLT_EPSILON, knVec2(1.0f, 0.0f)},
    };
    for (const Case& c : kCases) {
        knVec2 v = c.v;
        EXPECT_EQ(v.Normalize(), c.length);
        EXPECT_NEAR(v.x, c.unit.x, 1e-6f);
        EXPECT_NEAR(v.y, c.unit.y, 1e-6f);
    }
}

TEST(Math, BoxValidity) {
    const float nan = std::nanf("");
    EXPECT_TRUE(Box(0, 0, 0, 0).IsValid());
    EXPECT_FALSE(Box(1, 0, 0, 1).IsValid());
    EXPECT_FALSE(Box(0, nan, 1, 1).IsValid());
    EXPECT_FALSE(Box(0, 0, INFINITY, 1).IsValid());
}

TEST(Math, MulTUndoesMul) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    for (int i = 0; i < 200; ++i) {
        knXForm xf(knVec2(u(rng), u(rng)), knMat22(u(rng)));
        knVec2 v(u(rng), u(rng));
        knVec2 back = knMulT(xf, knMul(xf, v));
        EXPECT_NEAR(back.x, v.x, 1e-4f);
        EXPECT_NEAR(back.y, v.y, 1e-4f);
    }
}

TEST(Math, SolvesAgreeWithDoublePrecision) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 100; ++i) {
        knMat33 A(knVec3(2.0f + u(rng), u(rng), u(rng)), knVec3(u(rng), 2.0f + u(rng), u(rng)),
                  knVec3(u(rng), u(rng), 2.0f + u(rng)));
        knVec3 b(u(rng), u(rng), u(rng));
        knVec3 x = A.Solve33(b);
        knVec3 r = knMul(A, x) - b;
        EXPECT_NEAR(r.x, 0.0f, 1e-5f);
        EXPECT_NEAR(r.y, 0.0f, 1e-5f);
        EXPECT_NEAR(r.z, 0.0f, 1e-5f);
        knVec2 x2 = A.Solve22(knVec2(b.x, b.y), kn_mathHeaderInJoints);
        EXPECT_NEAR(A.col1.x * x2.x + A.col2.x * x2.y, b.x, 1e-5f);
        EXPECT_NEAR(A.col1.y * x2.x + A.col2.y * x2.y, b.y, 1e-5f);
    }
}

TEST(Math, SingularSolvesReportAndAnswerZero) {
    // A zero determinant used to divide by zero and hand infinities to the solvers.
    ReportRecorder recorder;
    knMat33 singular(knVec3(1, 2, 3), knVec3(2, 4, 6), knVec3(0, 0, 1));
    knVec3 x = singular.Solve33(knVec3(1, 1, 1));
    knVec2 y = singular.Solve22(knVec2(1, 1), kn_mathHeaderInJoints);
    knMat22 m(knVec2(1, 2), knVec2(2, 4));
    knVec2 z = m.Solve(knVec2(1, 1), kn_mathHeaderInShapes);
    knMat22 inv = m.GetInverse();
    EXPECT_EQ(recorder.Count(), 4u);
    // The solves of the math source name it; those of its header, the folder that used them.
    EXPECT_TRUE(recorder.SawIn("det != 0.0f", "Source\\Common\\knMath"));
    EXPECT_TRUE(recorder.SawIn("det != 0.0f", "source\\dynamics\\joints\\../../Common/knMath"));
    EXPECT_TRUE(recorder.SawIn("det != 0.0f", "source\\collision\\shapes\\../../Common/knMath"));
    EXPECT_TRUE(x.x == 0 && x.y == 0 && x.z == 0);
    EXPECT_TRUE(y == knVec2(0, 0) && z == knVec2(0, 0) && inv.col1 == knVec2(0, 0) &&
                inv.col2 == knVec2(0, 0));
}

TEST(Math, SweepInterpolatesFromItsStart) {
    knSweep s;
    s.localCenter.Set(1.0f, 0.0f);
    s.c0.Set(0.0f, 0.0f);
    s.c.Set(10.0f, 0.0f);
    s.a0 = 0.0f;
    s.a = 1.0f;
    s.t0 = 0.5f;
    knXForm mid = s.GetXForm(0.75f);
    EXPECT_FLOAT_EQ(mid.position.x + mid.R.col1.x * 1.0f, 5.0f); // the centre halfway
    EXPECT_FLOAT_EQ(mid.R.GetAngle(), 0.5f);

    s.Advance(0.5f); // not after t0: nothing changes
    EXPECT_EQ(s.c0.x, 0.0f);
    s.Advance(0.75f);
    EXPECT_FLOAT_EQ(s.c0.x, 5.0f);
    EXPECT_FLOAT_EQ(s.a0, 0.5f);
    EXPECT_EQ(s.t0, 0.75f);
    EXPECT_EQ(s.c.x, 10.0f);

    s.t0 = 1.0f; // a finished sweep yields its end for every t
    knXForm end = s.GetXForm(0.0f);
    EXPECT_FLOAT_EQ(end.position.x + end.R.col1.x, 10.0f);
    s.Advance(0.9f);
    EXPECT_EQ(s.t0, 1.0f);
}

TEST(Math, RotationsWriteTheirFourEntries) {
    knMat22 r(0.5f);
    EXPECT_EQ(r.col1.x, knCosf(0.5f));
    EXPECT_EQ(r.col1.y, knSinf(0.5f));
    EXPECT_EQ(r.col2.x, -knSinf(0.5f));
    EXPECT_EQ(r.col2.y, knCosf(0.5f));
    EXPECT_EQ(knCosf(0.5f), float(std::cos(0.5)));
}

// A small turn carries a rotation on to the rotation of the summed angle, to within a few
// roundings, up to the largest turn it takes; and twenty turns in a row (a body's share of a
// step's corrections) drift little further. Rotations are turned in pairs, each beside another
// angle and turn, so that a lane taking its neighbour's value shows.
TEST(Math, SmallTurnsCarryARotationToTheSummedAngle) {
    auto expectRotation = [](const knMat22& r, double angle, double tolerance) {
        EXPECT_NEAR(r.col1.x, std::cos(angle), tolerance) << angle;
        EXPECT_NEAR(r.col1.y, std::sin(angle), tolerance) << angle;
        EXPECT_EQ(r.col2.x, -r.col1.y);
        EXPECT_EQ(r.col2.y, r.col1.x);
    };
    const float starts[] = {0.0f, 0.7f, -2.5f, 3.1f};
    const float turns[] = {
        0.0f, 1e-6f, -0.01f, 0.1f, -0.2f, 0.24f, knMat22::kSmallTurn, -knMat22::kSmallTurn};
    const std::size_t count = std::size(turns);
    for (float start : starts) {
        for (std::size_t k = 0; k < count; ++k) {
            const float turn = turns[k], other = turns[count - 1 - k];
            knMat22 r(start), s(-0.5f * start);
            knMat22::TurnPair(&r, turn, &s, other);
            expectRotation(r, double(start) + double(turn), 3e-7);
            expectRotation(s, -0.5 * double(start) + double(other), 3e-7);
        }
        knMat22 r(start), s(-0.5f * start);
        double angle = start, other = -0.5 * double(start);
        for (int i = 0; i < 20; ++i) {
            const float turn = (i % 2 ? -0.13f : 0.21f) * float(i + 1) / 20.0f;
            knMat22::TurnPair(&r, turn, &s, -0.5f * turn);
            angle += double(turn);
            other -= 0.5 * double(turn);
        }
        expectRotation(r, angle, 2e-6);
        expectRotation(s, other, 2e-6);
    }
}

// Rotations come from knSinCosf and knSinCosf2, which must give exactly the library's rounded
// values: a body's state would otherwise depend on which of them built its rotation.
TEST(Math, SinCosMatchesTheLibraryBitForBit) {
    auto bits = [](float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    auto expectLibrary = [&](float x, float s, float c) {
        const float ls = knSinf(x), lc = knCosf(x);
        if (std::isnan(ls)) {
            EXPECT_TRUE(std::isnan(s) && std::isnan(c)) << x;
            return;
        }
        EXPECT_EQ(bits(s), bits(ls)) << std::hexfloat << x;
        EXPECT_EQ(bits(c), bits(lc)) << std::hexfloat << x;
    };
    // The two-angle form, with the angle in either lane beside partners that take each of its
    // paths: the same angle's negative, zero and a tiny one (answered without the library),
    // and one the library must answer (which sends both lanes there).
    const float partners[] = {0.0f, 0x1p-60f, 3.0f, 0x1p25f};
    auto check = [&](float x, bool everyPartner) {
        float s = 0.0f, c = 0.0f;
        knSinCosf(x, &s, &c);
        expectLibrary(x, s, c);
        for (float other : {-x, partners[0], partners[1], partners[2], partners[3]}) {
            if (!everyPartner && other != -x) continue;
            float v[4], w[4];
            const __m128 first = knSinCosf2(x, other), second = knSinCosf2(other, x);
            std::memcpy(v, &first, sizeof v);
            std::memcpy(w, &second, sizeof w);
            expectLibrary(x, v[0], v[2]);
            expectLibrary(other, v[1], v[3]);
            expectLibrary(x, w[1], w[3]);
        }
    };
    // Where the fast path begins and ends, the quadrant boundaries and their neighbours.
    std::vector<float> edges = {0.0f,
                                0x1p-149f,
                                0x1p-40f,
                                0x1p19f,
                                0.78539816f,
                                1e-7f,
                                1.0f,
                                100.0f,
                                std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN()};
    for (int k = 1; k < 2000; ++k) edges.push_back(float(double(k) * 1.5707963267948966));
    for (float e : edges) {
        for (float x : {e, std::nextafter(e, 0.0f), std::nextafter(e, 1e30f)}) {
            check(x, true);
            check(-x, true);
        }
    }
    // A spread over every binade of the floats.
    for (std::uint32_t u = 0; u < 0x7f800000u; u += 2039) {
        float x;
        std::memcpy(&x, &u, sizeof x);
        check(x, false);
        check(-x, false);
        if (testing::Test::HasFailure()) break;
    }
}
