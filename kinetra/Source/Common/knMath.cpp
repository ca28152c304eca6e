/*
 * Defines the shared constants and the matrix, sweep and box operations kept out of line. A sweep
 * interpolates the mass centre and angle from (c0, a0) at time t0 to (c, a) at time 1.
 */
#include "Common/knMath.h"

#include "Common/knSettings.h"

static const char* const kn_unit = "Source\\Common\\knMath";

const knVec2 knVec2_zero(0.0f, 0.0f);
const knMat22 knMat22_identity(knVec2(1.0f, 0.0f), knVec2(0.0f, 1.0f));
const knXForm knXForm_identity(knVec2(0.0f, 0.0f), knMat22(knVec2(1.0f, 0.0f), knVec2(0.0f, 1.0f)));

void knSinCosfLibrary(float x, float* s, float* c) {
    *s = knSinf(x);
    *c = knCosf(x);
}

bool knSingularMatrix(const char* unit, int line) {
    return knCheckFailed("det != 0.0f", unit, line);
}

knMat22 knMat22::GetInverse() const {
    const float inverseDet = knInverseDet22(col1.x, col2.x, col1.y, col2.y);
    if (inverseDet == 0.0f) knSingularMatrix(kn_unit, __LINE__);
    return knInverse22(col1.x, col2.x, col1.y, col2.y, inverseDet);
}

knVec3 knMat33::Solve33(const knVec3& b) const {
    const knVec3 cross23 = knCross(col2, col3);
    if (const float det = knDot(col1, cross23); knAssert(det != 0.0f)) return Solve33(b, cross23, 1.0f / det);
    return knVec3(0.0f, 0.0f, 0.0f);
}

knXForm knSweep::GetXForm(float t) const {
    knXForm xf;
    if (1.0f - t0 > KN_FLT_EPSILON) {
        // Rescales t to the remaining interval: t0 = 0.5 and t = 0.75 give alpha 0.5. Near t0 = 1
        // the division is avoided and the end pose used.
        float alpha = (t - t0) / (1.0f - t0);
        xf.position = (1.0f - alpha) * c0 + alpha * c;
        float angle = (1.0f - alpha) * a0 + alpha * a;
        xf.R.Set(angle);
    } else {
        xf.position = c;
        xf.R.Set(a);
    }
    // Turns the mass centre into the body origin, so the rotation must be set first.
    xf.position -= knMul(xf.R, localCenter);
    return xf;
}

// Moves the start along the same path, leaving the end pose alone; a t at or before t0 changes
// nothing.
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
