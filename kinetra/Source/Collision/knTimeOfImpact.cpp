#include "Collision/Shapes/knShape.h"
#include "Collision/knCollision.h"
#include "Common/knSettings.h"

static const char* const kn_unit = "Source\\Collision\\knTimeOfImpact";

// Conservative advancement: measure the gap, bound how fast it can close, and step forward by
// gap / bound until the gap is small or no progress is made. At most 21 distance queries.
float knTimeOfImpact(const knShape* shape1, const knSweep& sweep1, const knShape* shape2,
                     const knSweep& sweep2, const knWorldSettings* settings) {
    float r1 = shape1->GetSweepRadius();
    float r2 = shape2->GetSweepRadius();

    knAssert(sweep1.t0 == sweep2.t0);
    knAssert(1.0f - sweep1.t0 > KN_FLT_EPSILON);

    float t0 = sweep1.t0;
    knVec2 v1 = sweep1.c - sweep1.c0;
    knVec2 v2 = sweep2.c - sweep2.c0;
    float omega1 = sweep1.a - sweep1.a0;
    float omega2 = sweep2.a - sweep2.a0;

    float alpha = 0.0f;

    knVec2 p1, p2;
    const std::int32_t k_maxIterations = 20;
    std::int32_t iter = 0;
    knVec2 normal(0.0f, 0.0f);
    float distance = 0.0f;
    float targetDistance = 0.0f;
    const float slop = settings->kn_toiSlop;
    for (;;) {
        float t = (1.0f - alpha) * t0 + alpha;
        knXForm xf1 = sweep1.GetXForm(t);
        knXForm xf2 = sweep2.GetXForm(t);

        distance = knDistance(&p1, &p2, shape1, xf1, shape2, xf2);

        if (iter == 0) {
            // The target gap is fixed once, from the first distance.
            if (distance > 2.0f * slop)
                targetDistance = 1.5f * slop;
            else
                targetDistance = knMax(0.05f * slop, distance - 0.5f * slop);
        }

        if (distance - targetDistance < 0.05f * slop || iter == k_maxIterations) break;

        normal = p2 - p1;
        normal.Normalize();

        // How fast the gap can close at most: the centres' approach plus the swing of each shape.
        float approachVelocityBound = knDot(normal, v1 - v2) + knAbs(omega1) * r1 + knAbs(omega2) * r2;
        if (knAbs(approachVelocityBound) < KN_FLT_EPSILON) {
            alpha = 1.0f;
            break;
        }

        float dAlpha = (distance - targetDistance) / approachVelocityBound;
        float newAlpha = alpha + dAlpha;

        // Moving apart, or no contact within the step.
        if (newAlpha < 0.0f || 1.0f < newAlpha) {
            alpha = 1.0f;
            break;
        }

        // No more progress.
        if (newAlpha < (1.0f + 100.0f * KN_FLT_EPSILON) * alpha) break;

        alpha = newAlpha;
        ++iter;
    }

    return alpha;
}
