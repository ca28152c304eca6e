#pragma once
// The engine's single-precision value types and their operations.
//
// The transcendental helpers go through the double-precision functions and round once, so a
// result does not depend on how a float variant of the C library is written.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <emmintrin.h>

constexpr float KN_FLT_EPSILON = 1.1920929e-7f;
constexpr float KN_FLT_MAX = 3.4028235e38f;
constexpr float kn_pi = 3.1415927f;

inline float knCosf(float x) {
    return float(std::cos(double(x)));
}
inline float knSinf(float x) {
    return float(std::sin(double(x)));
}
// Both at once for building rotations: the same values as knSinf and knCosf, bit for bit. The
// library's double functions set and restore the rounding mode on every call, which stalls the
// position correction's chains of dependent rotations; this evaluates a double polynomial and
// keeps its rounding only where the error bound cannot reach a point where rounding to float
// changes, which leaves the library's value as the only one possible. Elsewhere (very small or
// very large angles, about one call in a hundred million near such a point) it asks the library.
void knSinCosfLibrary(float x, float* s, float* c);

namespace knSinCosTerms {
// 2/pi, and the shift that rounds a double below 2^51 in size to an integer.
constexpr double kToQuarters = 0.63661977236758134308, kShift = 0x1.8p52;
// pi/2 in three parts, the first two of 33 bits.
constexpr double kPio2a = 1.57079632673412561417e+00, kPio2b = 6.07710050630396597660e-11,
                 kPio2c = 2.02226624879595063154e-21;
// Minimax polynomials on |r| <= pi/4 (relative error below 2^-57), evaluated in pairs.
constexpr double kSin[6] = {-1.66666666666666324348e-01, 8.33333333332248946124e-03,
                            -1.98412698298579493134e-04, 2.75573137070700676789e-06,
                            -2.50507602534068634195e-08, 1.58969099521155010221e-10};
constexpr double kCos[6] = {4.16666666666666019037e-02, -1.38888888888741095749e-03,
                            2.48015872894767294178e-05, -2.75573143513906633035e-07,
                            2.08757232129817482790e-09, -1.13596475577881948265e-11};
// The error bound, relative and absolute (k is the number of quarter turns taken off): it
// covers the reduction, the polynomials, their evaluation and the library's own error of one
// unit in the last place, many times over.
constexpr double kRelative = 0x1p-44, kAbsolute = 0x1p-90, kAbsolutePerTurn = 0x1p-84;
} // namespace knSinCosTerms

inline void knSinCosf(float x, float* sOut, float* cOut) {
    using namespace knSinCosTerms;
    const double xd = double(x);
    const double ax = std::fabs(xd);
    if (!(ax >= 0x1p-40 && ax < 0x1p19)) return knSinCosfLibrary(x, sOut, cOut);
    // x - k pi/2: the first two products are exact for |k| < 2^20, and the first difference is
    // exact, so r is within 2^-52 |r| + 2^-95 of the true remainder.
    double k = 0.0, r = xd;
    if (ax > 0.78539816339744830962) {
        k = (xd * kToQuarters + kShift) - kShift;
        r = ((xd - k * kPio2a) - k * kPio2b) - k * kPio2c;
    }
    const double z = r * r, z2 = z * z, z4 = z2 * z2;
    const double sp = (kSin[0] + z * kSin[1]) + z2 * (kSin[2] + z * kSin[3]) + z4 * (kSin[4] + z * kSin[5]);
    const double cp = (kCos[0] + z * kCos[1]) + z2 * (kCos[2] + z * kCos[3]) + z4 * (kCos[4] + z * kCos[5]);
    const double sr = r + (r * z) * sp;
    const double cr = (1.0 - 0.5 * z) + z2 * cp;
    const int quadrant = int(std::int64_t(k) & 3);
    double s = (quadrant & 1) ? cr : sr, c = (quadrant & 1) ? sr : cr;
    if (quadrant & 2) s = -s;
    if ((quadrant + 1) & 2) c = -c;
    const double es = std::fabs(s) * kRelative + kAbsolute, ec = std::fabs(c) * kRelative + kAbsolute;
    if (float(s - es) != float(s + es) || float(c - ec) != float(c + ec))
        return knSinCosfLibrary(x, sOut, cOut);
    *sOut = float(s);
    *cOut = float(c);
}

// The same for two angles at once (the two bodies of a constraint), in the two lanes of a
// vector: for each, the values knSinCosf gives, as sin x1, sin x2, cos x1, cos x2. The
// reduction takes k from the angle with no branch (where k is 0, r is x exactly), and the sum of
// its last two parts is rounded once.
namespace knSimd {
typedef double V2d __attribute__((vector_size(16)));
typedef std::uint64_t V2u __attribute__((vector_size(16)));
constexpr V2d Splat(double v) {
    return V2d{v, v};
}
struct SinCosTable {
    V2d toQuarters, shift, pio2a, pio2b, pio2c, sin[6], cos[6];
    V2d one, half, relative, absolute, absolutePerTurn, smallest, largest;
    V2u magnitude, three, oneBit, twoBits;
};
inline constexpr SinCosTable kSinCosTable = {
    Splat(knSinCosTerms::kToQuarters),
    Splat(knSinCosTerms::kShift),
    Splat(knSinCosTerms::kPio2a),
    Splat(knSinCosTerms::kPio2b),
    Splat(knSinCosTerms::kPio2c),
    {Splat(knSinCosTerms::kSin[0]), Splat(knSinCosTerms::kSin[1]), Splat(knSinCosTerms::kSin[2]),
     Splat(knSinCosTerms::kSin[3]), Splat(knSinCosTerms::kSin[4]), Splat(knSinCosTerms::kSin[5])},
    {Splat(knSinCosTerms::kCos[0]), Splat(knSinCosTerms::kCos[1]), Splat(knSinCosTerms::kCos[2]),
     Splat(knSinCosTerms::kCos[3]), Splat(knSinCosTerms::kCos[4]), Splat(knSinCosTerms::kCos[5])},
    Splat(1.0),
    Splat(0.5),
    Splat(knSinCosTerms::kRelative),
    Splat(knSinCosTerms::kAbsolute),
    Splat(knSinCosTerms::kAbsolutePerTurn),
    Splat(0x1p-40),
    Splat(0x1p19),
    V2u{0x7FFFFFFFFFFFFFFFull, 0x7FFFFFFFFFFFFFFFull},
    V2u{3, 3},
    V2u{1, 1},
    V2u{2, 2}};
// Four floats in a register; a member of this type asks no more than a float's alignment.
typedef float V4f __attribute__((vector_size(16), aligned(4)));
typedef std::int32_t V4i __attribute__((vector_size(16)));
// The lanes of x and y (numbered 0 to 3 and 4 to 7) in the order given.
template <int a, int b, int c, int d> inline V4f Shuffle(V4f x, V4f y) {
#if defined(__clang__)
    return __builtin_shufflevector(x, y, a, b, c, d);
#else
    return __builtin_shuffle(x, y, V4i{a, b, c, d});
#endif
}
template <int a, int b, int c, int d> inline V4f Shuffle(V4f x) {
    return Shuffle<a, b, c, d>(x, x);
}
// The 16 bytes at p (a rotation, say), whatever their alignment.
inline V4f LoadV4f(const void* p) {
    V4f v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
} // namespace knSimd

inline __m128 knSinCosf2(float x1, float x2) {
    using namespace knSimd;
    // Read through an opaque pointer, the constants stay whole vectors in memory operands;
    // otherwise the compiler rebuilds each from a scalar.
    const SinCosTable* table = &kSinCosTable;
    asm("" : "+r"(table));
    const SinCosTable& K = *table;
    const V2d x = {double(x1), double(x2)};
    const V2d ax = V2d(V2u(x) & K.magnitude);
    // For |k| < 2^20 the first two products are exact; so is the first difference (a multiple
    // of 2^-30 within 1 of zero, x being a float of at least pi/4 where k is not 0); the sum of
    // the other two is within 2^-53 of its size plus |k| 2^-120. That leaves r within
    // 2^-52 |r| + |k| 2^-86 of the true remainder.
    const V2d shifted = x * K.toQuarters + K.shift;
    const V2d k = shifted - K.shift;
    const V2d r = (x - k * K.pio2a) - (k * K.pio2b + k * K.pio2c);
    const V2d z = r * r, z2 = z * z, z4 = z2 * z2;
    const V2d sp =
        (K.sin[0] + z * K.sin[1]) + z2 * (K.sin[2] + z * K.sin[3]) + z4 * (K.sin[4] + z * K.sin[5]);
    const V2d cp =
        (K.cos[0] + z * K.cos[1]) + z2 * (K.cos[2] + z * K.cos[3]) + z4 * (K.cos[4] + z * K.cos[5]);
    const V2d sr = r + (r * z) * sp;
    const V2d cr = (K.one - K.half * z) + z2 * cp;
    // The low bits of the shifted value are k's: odd quadrants swap the two, the sine is
    // negative in quadrants 2 and 3 and the cosine in quadrants 1 and 2.
    const V2u quadrant = V2u(shifted) & K.three;
    const V2u odd = -(quadrant & K.oneBit);
    const V2u s = ((V2u(sr) & ~odd) | (V2u(cr) & odd)) ^ ((quadrant & K.twoBits) << 62);
    const V2u c = ((V2u(cr) & ~odd) | (V2u(sr) & odd)) ^ (((quadrant + K.oneBit) & K.twoBits) << 62);
    // Below 2^-40 the sine rounds to x and the cosine to 1, whatever the library's last bit.
    const V2u small = V2u(ax < K.smallest);
    const V2d sine = V2d((s & ~small) | (V2u(x) & small));
    const V2d cosine = V2d((c & ~small) | (V2u(K.one) & small));
    const V2d absolute = K.absolute + V2d(V2u(k) & K.magnitude) * K.absolutePerTurn;
    const V2d es = V2d(V2u(V2d(s & K.magnitude) * K.relative + absolute) & ~small);
    const V2d ec = V2d(V2u(V2d(c & K.magnitude) * K.relative + absolute) & ~small);
    const __m128 low = _mm_movelh_ps(_mm_cvtpd_ps(__m128d(sine - es)), _mm_cvtpd_ps(__m128d(cosine - ec)));
    const __m128 high = _mm_movelh_ps(_mm_cvtpd_ps(__m128d(sine + es)), _mm_cvtpd_ps(__m128d(cosine + ec)));
    // Not below 2^19 (nor a number): the reduction's products would not be exact.
    const __m128d large = _mm_cmpnlt_pd(__m128d(ax), __m128d(K.largest));
    if (_mm_movemask_ps(_mm_cmpneq_ps(low, high)) != 0 || _mm_movemask_pd(large) != 0) {
        float s1, c1, s2, c2;
        knSinCosfLibrary(x1, &s1, &c1);
        knSinCosfLibrary(x2, &s2, &c2);
        return _mm_setr_ps(s1, s2, c1, c2);
    }
    return _mm_movelh_ps(_mm_cvtpd_ps(__m128d(sine)), _mm_cvtpd_ps(__m128d(cosine)));
}
inline float knAtan2f(float y, float x) {
    return float(std::atan2(double(y), double(x)));
}
inline float knTanf(float x) {
    return float(std::tan(double(x)));
}
inline float knAsinf(float x) {
    return float(std::asin(double(x)));
}
inline float knFabsf(float x) {
    return float(std::fabs(double(x)));
}
inline float knFmodf(float x, float y) {
    return float(std::fmod(double(x), double(y)));
}
inline float knSqrtf(float x) {
    return std::sqrt(x);
} // correctly rounded either way

inline bool knIsValid(float x) {
    return std::isfinite(x);
}

inline bool knIsPowerOfTwo(std::int32_t x) {
    return x > 0 && (x & (x - 1)) == 0;
}

struct knVec2 {
    float x, y;

    knVec2() = default;
    constexpr knVec2(float x_, float y_) : x(x_), y(y_) {}

    void SetZero() { x = 0.0f, y = 0.0f; }
    void Set(float x_, float y_) { x = x_, y = y_; }

    knVec2 operator-() const { return knVec2(-x, -y); }
    void operator+=(const knVec2& v) { x += v.x, y += v.y; }
    void operator-=(const knVec2& v) { x -= v.x, y -= v.y; }
    void operator*=(float a) { x *= a, y *= a; }

    float Length() const { return knSqrtf(x * x + y * y); }
    float LengthSquared() const { return x * x + y * y; }

    // A vector shorter than the float epsilon is left as it is and 0 answered.
    float Normalize() {
        float length = Length();
        if (length < KN_FLT_EPSILON) return 0.0f;
        float inv = 1.0f / length;
        x *= inv;
        y *= inv;
        return length;
    }

    bool IsValid() const { return knIsValid(x) && knIsValid(y); }
};

struct knVec3 {
    float x, y, z;

    knVec3() = default;
    constexpr knVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    void SetZero() { x = 0.0f, y = 0.0f, z = 0.0f; }
    knVec3 operator-() const { return knVec3(-x, -y, -z); }
    void operator+=(const knVec3& v) { x += v.x, y += v.y, z += v.z; }
    void operator-=(const knVec3& v) { x -= v.x, y -= v.y, z -= v.z; }
    void operator*=(float a) { x *= a, y *= a, z *= a; }
};

struct knMat22 {
    knVec2 col1, col2;

    knMat22() = default;
    constexpr knMat22(const knVec2& c1, const knVec2& c2) : col1(c1), col2(c2) {}
    explicit knMat22(float angle) { Set(angle); }

    // A rotation: col1 = (cos, sin), col2 = (-sin, cos).
    void Set(float angle) {
        float c, s;
        knSinCosf(angle, &s, &c);
        col1.x = c, col2.x = -s;
        col1.y = s, col2.y = c;
    }
    // The rotations of two angles, from what knSinCosf2 answers for them.
    static void SetPair(__m128 sinCos, knMat22* R1, knMat22* R2) {
        static_assert(sizeof(knMat22) == sizeof(__m128));
        // Each is c, s, -s, c in memory.
        const __m128 negateThird = _mm_setr_ps(0.0f, 0.0f, -0.0f, 0.0f);
        const __m128 r1 = _mm_xor_ps(_mm_shuffle_ps(sinCos, sinCos, _MM_SHUFFLE(2, 0, 0, 2)), negateThird);
        const __m128 r2 = _mm_xor_ps(_mm_shuffle_ps(sinCos, sinCos, _MM_SHUFFLE(3, 1, 1, 3)), negateThird);
        std::memcpy(static_cast<void*>(R1), &r1, sizeof r1);
        std::memcpy(static_cast<void*>(R2), &r2, sizeof r2);
    }
    // Two rotations turned on by small angles (each at most kSmallTurn in size): each the
    // product with its angle's rotation from the Taylor terms, whose remainder there is below a
    // float's rounding. The results are rotations to within a few roundings, not the rotations
    // of the summed angles bit for bit. Both are worked out side by side, the lanes doing what
    // one at a time would.
    static constexpr float kSmallTurn = 0.25f;
    static void TurnPair(knMat22* R1, float d1, knMat22* R2, float d2) {
        using knSimd::V4f, knSimd::Shuffle;
        const V4f d = V4f{d1, d2, d1, d2};
        const V4f z = d * d;
        // sin in the low lanes: d + (d z) (-1/6 + z / 120); cos in the high ones:
        // (1 - z / 2) + (z z) (1/24 - z / 720).
        const V4f terms = V4f{-1.0f / 6.0f, -1.0f / 6.0f, 1.0f / 24.0f, 1.0f / 24.0f} +
                          z * V4f{1.0f / 120.0f, 1.0f / 120.0f, -1.0f / 720.0f, -1.0f / 720.0f};
        const V4f lead = Shuffle<0, 1, 6, 7>(d, 1.0f - 0.5f * z);
        const V4f sinCos = lead + (Shuffle<0, 1, 4, 5>(d, z) * z) * terms;
        // cos' = c0 cos - s0 sin (low lanes), sin' = s0 cos + c0 sin (high lanes).
        const V4f cs0 = V4f{R1->col1.x, R2->col1.x, R1->col1.y, R2->col1.y};
        const V4f turned =
            cs0 * Shuffle<2, 3, 2, 3>(sinCos) +
            V4f{-1.0f, -1.0f, 1.0f, 1.0f} * (Shuffle<2, 3, 0, 1>(cs0) * Shuffle<0, 1, 0, 1>(sinCos));
        R1->col1.x = turned[0], R1->col2.x = -turned[2];
        R1->col1.y = turned[2], R1->col2.y = turned[0];
        R2->col1.x = turned[1], R2->col2.x = -turned[3];
        R2->col1.y = turned[3], R2->col2.y = turned[1];
    }
    void Set(const knVec2& c1, const knVec2& c2) { col1 = c1, col2 = c2; }
    void SetIdentity() { col1.Set(1.0f, 0.0f), col2.Set(0.0f, 1.0f); }
    void SetZero() { col1.SetZero(), col2.SetZero(); }

    float GetAngle() const { return knAtan2f(col1.y, col1.x); }

    // A singular matrix is reported and answers the zero matrix (no effect) rather than
    // dividing by zero.
    knMat22 GetInverse() const;
    // Solves A x = b; a singular matrix is reported (in the unit given, kn_mathHeaderIn…)
    // and answers zero.
    inline knVec2 Solve(const knVec2& b, const char* unit) const;
};

struct knMat33 {
    knVec3 col1, col2, col3;

    knMat33() = default;
    knMat33(const knVec3& c1, const knVec3& c2, const knVec3& c3) : col1(c1), col2(c2), col3(c3) {}
    void SetZero() { col1.SetZero(), col2.SetZero(), col3.SetZero(); }

    // Cramer's rule; a singular matrix is reported and answers zero.
    knVec3 Solve33(const knVec3& b) const;
    // For a matrix solved many times over: the part of Cramer's rule that does not depend on
    // the right-hand side, worked out once, and the solve with it (the same operations as
    // Solve33's). False, nothing worked out, for a singular matrix: Solve33 reports that.
    inline bool PrepareSolve33(knVec3* cross23, float* inverseDet) const;
    inline knVec3 Solve33(const knVec3& b, const knVec3& cross23, float inverseDet) const;
    // Solves with the upper-left 2x2 block only; singular: reported (in the unit given),
    // answers zero.
    inline knVec2 Solve22(const knVec2& b, const char* unit) const;
    // The same solve with the block's inverse determinant worked out beforehand (a solver that
    // solves one block many times); 0 stands for a singular block.
    inline float InverseDet22() const;
    inline knVec2 Solve22(const knVec2& b, float inverseDet, const char* unit) const;
};

struct knXForm {
    knVec2 position;
    knMat22 R;

    knXForm() = default;
    knXForm(const knVec2& p, const knMat22& r) : position(p), R(r) {}
    void SetIdentity() { position.SetZero(), R.SetIdentity(); }
};

// The motion of a body over a step. The sweep tracks the centre of mass; the transform it
// yields places the body origin.
struct knSweep {
    knVec2 localCenter;
    knVec2 c0, c;
    float a0, a;
    float t0;

    knXForm GetXForm(float t) const;
    void Advance(float t);
};

struct knAABB {
    knVec2 lowerBound, upperBound;

    bool IsValid() const;
};

extern const knVec2 knVec2_zero;
extern const knMat22 knMat22_identity;
extern const knXForm knXForm_identity;

// --- vector operations ---

inline float knDot(const knVec2& a, const knVec2& b) {
    return a.x * b.x + a.y * b.y;
}
inline float knCross(const knVec2& a, const knVec2& b) {
    return a.x * b.y - a.y * b.x;
}
inline knVec2 knCross(const knVec2& a, float s) {
    return knVec2(s * a.y, -s * a.x);
}
inline knVec2 knCross(float s, const knVec2& a) {
    return knVec2(-s * a.y, s * a.x);
}

inline knVec2 operator+(const knVec2& a, const knVec2& b) {
    return knVec2(a.x + b.x, a.y + b.y);
}
inline knVec2 operator-(const knVec2& a, const knVec2& b) {
    return knVec2(a.x - b.x, a.y - b.y);
}
inline knVec2 operator*(float s, const knVec2& a) {
    return knVec2(s * a.x, s * a.y);
}
inline bool operator==(const knVec2& a, const knVec2& b) {
    return a.x == b.x && a.y == b.y;
}

inline float knDistance(const knVec2& a, const knVec2& b) {
    return (a - b).Length();
}
inline float knDistanceSquared(const knVec2& a, const knVec2& b) {
    return (a - b).LengthSquared();
}

inline float knDot(const knVec3& a, const knVec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline knVec3 knCross(const knVec3& a, const knVec3& b) {
    return knVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline knVec3 operator+(const knVec3& a, const knVec3& b) {
    return knVec3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline knVec3 operator-(const knVec3& a, const knVec3& b) {
    return knVec3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline knVec3 operator*(float s, const knVec3& a) {
    return knVec3(s * a.x, s * a.y, s * a.z);
}

// --- matrix operations ---

inline knVec2 knMul(const knMat22& A, const knVec2& v) {
    return knVec2(A.col1.x * v.x + A.col2.x * v.y, A.col1.y * v.x + A.col2.y * v.y);
}
inline knVec2 knMulT(const knMat22& A, const knVec2& v) {
    return knVec2(knDot(v, A.col1), knDot(v, A.col2));
}
inline knMat22 operator+(const knMat22& A, const knMat22& B) {
    return knMat22(A.col1 + B.col1, A.col2 + B.col2);
}
inline knMat22 knMul(const knMat22& A, const knMat22& B) {
    return knMat22(knMul(A, B.col1), knMul(A, B.col2));
}
inline knMat22 knMulT(const knMat22& A, const knMat22& B) {
    knVec2 c1(knDot(A.col1, B.col1), knDot(A.col2, B.col1));
    knVec2 c2(knDot(A.col1, B.col2), knDot(A.col2, B.col2));
    return knMat22(c1, c2);
}
inline knVec3 knMul(const knMat33& A, const knVec3& v) {
    return v.x * A.col1 + v.y * A.col2 + v.z * A.col3;
}

inline knVec2 knMul(const knXForm& T, const knVec2& v) {
    return knVec2(T.position.x + T.R.col1.x * v.x + T.R.col2.x * v.y,
                  T.position.y + T.R.col1.y * v.x + T.R.col2.y * v.y);
}
inline knVec2 knMulT(const knXForm& T, const knVec2& v) {
    return knMulT(T.R, v - T.position);
}

// --- component-wise helpers ---

inline float knAbs(float a) {
    return a > 0.0f ? a : -a;
}
inline knVec2 knAbs(const knVec2& a) {
    return knVec2(knAbs(a.x), knAbs(a.y));
}
inline knMat22 knAbs(const knMat22& A) {
    return knMat22(knAbs(A.col1), knAbs(A.col2));
}
inline float knMin(float a, float b) {
    return a < b ? a : b;
}
inline float knMax(float a, float b) {
    return a > b ? a : b;
}
inline knVec2 knMin(const knVec2& a, const knVec2& b) {
    return knVec2(knMin(a.x, b.x), knMin(a.y, b.y));
}
inline knVec2 knMax(const knVec2& a, const knVec2& b) {
    return knVec2(knMax(a.x, b.x), knMax(a.y, b.y));
}
inline float knClamp(float a, float low, float high) {
    return knMax(low, knMin(a, high));
}
inline knVec2 knClamp(const knVec2& a, const knVec2& low, const knVec2& high) {
    return knMax(low, knMin(a, high));
}

// --- solves, inline: the joint solvers call them in every iteration ---

// Reports a singular matrix in the unit's name and answers false.
bool knSingularMatrix(const char* unit, int line);

// The unit a check of the inline solves below names: the header as the folder that included it
// sees it (the polygon shape's folder or the joints' folder).
inline constexpr char kn_mathHeaderInShapes[] = "source\\collision\\shapes\\../../Common/knMath";
inline constexpr char kn_mathHeaderInJoints[] = "source\\dynamics\\joints\\../../Common/knMath";

// Every 2x2 system of the engine, [a11 a12; a21 a22] x = b, is solved by Cramer's rule through
// these two: the inverse of the determinant (0 for a singular system, whose solution and inverse
// are then zero rather than a division by zero), and the solution or the inverse with it.
inline float knInverseDet22(float a11, float a12, float a21, float a22) {
    const float det = a11 * a22 - a12 * a21;
    return det == 0.0f ? 0.0f : 1.0f / det;
}
inline knVec2 knSolve22(float a11, float a12, float a21, float a22, float inverseDet, const knVec2& b) {
    return knVec2(inverseDet * (a22 * b.x - a12 * b.y), inverseDet * (a11 * b.y - a21 * b.x));
}
inline knMat22 knInverse22(float a11, float a12, float a21, float a22, float inverseDet) {
    return knMat22(knVec2(inverseDet * a22, -inverseDet * a21), knVec2(-inverseDet * a12, inverseDet * a11));
}

inline knVec2 knMat22::Solve(const knVec2& b, const char* unit) const {
    const float inverseDet = knInverseDet22(col1.x, col2.x, col1.y, col2.y);
    if (inverseDet == 0.0f && !knSingularMatrix(unit, __LINE__)) return knVec2(0.0f, 0.0f);
    return knSolve22(col1.x, col2.x, col1.y, col2.y, inverseDet, b);
}

inline bool knMat33::PrepareSolve33(knVec3* cross23, float* inverseDet) const {
    *cross23 = knCross(col2, col3);
    const float det = knDot(col1, *cross23);
    if (det == 0.0f) return false;
    *inverseDet = 1.0f / det;
    return true;
}

inline knVec3 knMat33::Solve33(const knVec3& b, const knVec3& cross23, float inverseDet) const {
    return knVec3(inverseDet * knDot(b, cross23), inverseDet * knDot(col1, knCross(b, col3)),
                  inverseDet * knDot(col1, knCross(col2, b)));
}

inline float knMat33::InverseDet22() const {
    return knInverseDet22(col1.x, col2.x, col1.y, col2.y);
}

inline knVec2 knMat33::Solve22(const knVec2& b, float inverseDet, const char* unit) const {
    if (inverseDet == 0.0f && !knSingularMatrix(unit, __LINE__)) return knVec2(0.0f, 0.0f);
    return knSolve22(col1.x, col2.x, col1.y, col2.y, inverseDet, b);
}

inline knVec2 knMat33::Solve22(const knVec2& b, const char* unit) const {
    return Solve22(b, InverseDet22(), unit);
}
