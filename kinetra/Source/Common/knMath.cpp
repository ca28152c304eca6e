#include "Common/knMath.h"

#include "Common/knSettings.h"

#include <cstring>

static const char* const kn_unit = "Source\\Common\\knMath";

const knVec2 knVec2_zero(0.0f, 0.0f);
const knMat22 knMat22_identity(knVec2(1.0f, 0.0f), knVec2(0.0f, 1.0f));
const knXForm knXForm_identity(knVec2(0.0f, 0.0f), knMat22(knVec2(1.0f, 0.0f), knVec2(0.0f, 1.0f)));

// The angle is reduced by the nearest multiple of pi/2 against pi/2 in three parts (the first two
// of 33 bits, so every product with the multiple and the first two differences are exact), and
// the terms come from the usual minimax polynomials on [-pi/4, pi/4]: a few units in the last
// place of a double off the exact value, against the library's one at most. Rounded to a float,
// both then give the same bits unless the double lies within that distance of the midpoint
// between two floats: there, and outside the range the reduction is exact for, the library
// answers.
void knSinCosf(float x, float* s, float* c) {
    const float ax = std::fabs(x);
    if (!(ax >= 0x1p-100f && ax <= 1024.0f)) { // also zero (cached anyway) and NaN
        *s = knSinf(x), *c = knCosf(x);
        return;
    }
    constexpr double kTwoOverPi = 6.36619772367581382433e-01;
    constexpr double kPio2_1 = 1.57079632673412561417e+00;  // first 33 bits of pi/2
    constexpr double kPio2_2 = 6.07710050630396597660e-11;  // next 33 bits
    constexpr double kPio2_2t = 2.02226624879595063154e-21; // pi/2 - kPio2_1 - kPio2_2
    constexpr double kShifter = 0x1.8p52;                   // rounds to the nearest integer
    const double xd = double(x);
    const double kd = (xd * kTwoOverPi + kShifter) - kShifter;
    const double r = ((xd - kd * kPio2_1) - kd * kPio2_2) - kd * kPio2_2t;
    // The polynomials in Estrin's form and the quadrant chosen without a branch: the rotations
    // of one iteration depend on each other, so the time is the chain's length.
    const double z = r * r, z2 = z * z, z4 = z2 * z2;
    const double sp = (-1.66666666666666324348e-01 + z * 8.33333333332248946124e-03) +
                      z2 * (-1.98412698298579493134e-04 + z * 2.75573137070700676789e-06) +
                      z4 * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10);
    const double cp = (4.16666666666666019037e-02 + z * -1.38888888888741095749e-03) +
                      z2 * (2.48015872894767294178e-05 + z * -2.75573143513906633035e-07) +
                      z4 * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11);
    const double sr = r + r * z * sp;
    const double cr = (1.0 - 0.5 * z) + z2 * cp;
    std::uint64_t sb, cb;
    std::memcpy(&sb, &sr, sizeof sb);
    std::memcpy(&cb, &cr, sizeof cb);
    const auto q = std::uint64_t(std::int64_t(kd));
    const std::uint64_t odd = 0 - (q & 1); // odd quadrants swap the two terms
    std::uint64_t sBits = ((sb & ~odd) | (cb & odd)) ^ ((q & 2) << 62);
    std::uint64_t cBits = ((cb & ~odd) | (sb & odd)) ^ (((q + 1) & 2) << 62);
    double sd, cd;
    std::memcpy(&sd, &sBits, sizeof sd);
    std::memcpy(&cd, &cBits, sizeof cd);
    // Float rounding keeps 24 of the 53 bits: the 29 dropped ones near 1 << 28 are a midpoint.
    constexpr std::uint64_t kDropped = (std::uint64_t(1) << 29) - 1, kMidpoint = std::uint64_t(1) << 28;
    constexpr std::uint64_t kMargin = 64; // units of the double's last place
    auto nearMidpoint = [](double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        const std::uint64_t dropped = bits & kDropped;
        return (dropped > kMidpoint ? dropped - kMidpoint : kMidpoint - dropped) <= kMargin;
    };
    *s = nearMidpoint(sd) ? knSinf(x) : float(sd);
    *c = nearMidpoint(cd) ? knCosf(x) : float(cd);
}

bool knSingularMatrix(int line) {
    return knCheckFailed("det != 0.0f", kn_unit, line);
}

knMat22 knMat22::GetInverse() const {
    float a = col1.x, b = col2.x, c = col1.y, d = col2.y;
    float det = a * d - b * c;
    knMat22 B;
    if (!knAssert(det != 0.0f)) {
        B.SetZero();
        return B;
    }
    det = 1.0f / det;
    B.col1.x = det * d, B.col2.x = -det * b;
    B.col1.y = -det * c, B.col2.y = det * a;
    return B;
}

knVec3 knMat33::Solve33(const knVec3& b) const {
    float det = knDot(col1, knCross(col2, col3));
    if (!knAssert(det != 0.0f)) return knVec3(0.0f, 0.0f, 0.0f);
    det = 1.0f / det;
    knVec3 x;
    x.x = det * knDot(b, knCross(col2, col3));
    x.y = det * knDot(col1, knCross(b, col3));
    x.z = det * knDot(col1, knCross(col2, b));
    return x;
}

knXForm knSweep::GetXForm(float t) const {
    knXForm xf;
    if (1.0f - t0 > KN_FLT_EPSILON) {
        float alpha = (t - t0) / (1.0f - t0);
        xf.position = (1.0f - alpha) * c0 + alpha * c;
        float angle = (1.0f - alpha) * a0 + alpha * a;
        xf.R.Set(angle);
    } else {
        xf.position = c;
        xf.R.Set(a);
    }
    xf.position -= knMul(xf.R, localCenter);
    return xf;
}

void knSweep::Advance(float t) {
    if (t0 < t && 1.0f - t0 > KN_FLT_EPSILON) {
        float alpha = (t - t0) / (1.0f - t0);
        c0 = (1.0f - alpha) * c0 + alpha * c;
        a0 = (1.0f - alpha) * a0 + alpha * a;
        t0 = t;
    }
}

bool knAABB::IsValid() const {
    knVec2 d = upperBound - lowerBound;
    bool valid = d.x >= 0.0f && d.y >= 0.0f;
    return valid && lowerBound.IsValid() && upperBound.IsValid();
}
