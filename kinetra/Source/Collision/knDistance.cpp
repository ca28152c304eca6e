/*
 * Finds the distance between two placed shapes and the closest point on each, taking circles at a
 * radius reduced by the slop. knDistance reads both shape types and picks a routine: circle
 * against circle and edge against circle are solved directly, while pairs that involve a polygon
 * go through DistanceGeneric. That search keeps a simplex of support point differences, which
 * ProcessTwo and ProcessThree cut down to the part nearest the origin, writing the closest points
 * as they go. Polygon against circle runs the same search on the circle's centre and takes the
 * radius off afterwards.
 */
#include "Collision/Shapes/knCircleShape.h"
#include "Collision/Shapes/knEdgeShape.h"
#include "Collision/Shapes/knPolygonShape.h"
#include "Collision/knCollision.h"
#include "Common/knSettings.h"

static const char* const kn_unit = "Source\\Collision\\knDistance";

namespace {

// A single world point, measured against a polygon for a circle's centre.
struct knPoint {
    // Already in world space, so both methods ignore the transform and direction they are handed.
    knVec2 p;
    knVec2 Support(const knXForm&, const knVec2&) const { return p; }
    knVec2 GetFirstVertex(const knXForm&) const { return p; }
};

// The closest-point search's simplex: up to three support points of B minus A.
struct Simplex {
    // One index across the three arrays is one support pair, with points[i] = p2s[i] - p1s[i], so
    // a reduction must move all three together.
    knVec2 p1s[3], p2s[3], points[3];
    std::int32_t count = 0;
};

// A support point that is already in the simplex means the search can gain no more ground and
// would repeat itself. The tolerance grows with the larger coordinate plus one, so it is relative
// for large coordinates and absolute near zero.
bool InPoints(const knVec2& w, const Simplex& s) {
    const float k_tolerance = 100.0f * KN_FLT_EPSILON;
    for (std::int32_t i = 0; i < s.count; ++i) {
        knVec2 d = knAbs(w - s.points[i]);
        knVec2 m = knMax(knAbs(w), knAbs(s.points[i]));
        if (d.x < k_tolerance * (m.x + 1.0f) && d.y < k_tolerance * (m.y + 1.0f)) return true;
    }
    return false;
}

// Applies one weight to both shapes' points, so x2 - x1 becomes the segment's nearest point to the
// origin, and returns the new point count. With points[1] = (-1, 2) and points[0] = (3, 2), lambda
// is 1 along a length of 4, then 0.25, which gives (0, 2). Point 0 alone needs no test: the new
// point was accepted because it lies further towards the origin.
std::int32_t ProcessTwo(knVec2* x1, knVec2* x2, Simplex& s) {
    // The origin against the segment from point 1 (the newest) to point 0.
    knVec2 r = -1.0f * s.points[1];
    knVec2 d = s.points[0] - s.points[1];
    float length = d.Normalize();
    float lambda = knDot(r, d);
    if (lambda <= 0.0f || length < KN_FLT_EPSILON) {
        // The newest point alone is closest.
        *x1 = s.p1s[1];
        *x2 = s.p2s[1];
        // The survivor must sit in slot 0, because the next round writes its support pair to slot
        // 1.
        s.p1s[0] = s.p1s[1];
        s.p2s[0] = s.p2s[1];
        s.points[0] = s.points[1];
        return 1;
    }
    lambda /= length;
    *x1 = s.p1s[1] + lambda * (s.p1s[0] - s.p1s[1]);
    *x2 = s.p2s[1] + lambda * (s.p2s[0] - s.p2s[1]);
    return 2;
}

// Reduces a triangle whose newest vertex is c and returns how many points stay. Only the regions
// that c can have opened are tested; 3 tells DistanceGeneric that the origin is inside.
std::int32_t ProcessThree(knVec2* x1, knVec2* x2, Simplex& s) {
    knVec2 a = s.points[0];
    knVec2 b = s.points[1];
    knVec2 c = s.points[2];

    knVec2 ab = b - a;
    knVec2 ac = c - a;
    knVec2 bc = c - b;

    // Each pair holds the origin's projection measured from the two ends of a side, and sums to
    // that side's squared length. For a = (-1, -1) and b = (1, -1), sn and sd are both 2, so the
    // origin projects onto the middle of ab.
    float sn = -knDot(a, ab), sd = knDot(b, ab);
    float tn = -knDot(a, ac), td = knDot(c, ac);
    float un = -knDot(b, bc), ud = knDot(c, bc);

    // Region of the vertex c.
    if (td <= 0.0f && ud <= 0.0f) {
        *x1 = s.p1s[2];
        *x2 = s.p2s[2];
        s.p1s[0] = s.p1s[2];
        s.p2s[0] = s.p2s[2];
        s.points[0] = s.points[2];
        return 1;
    }

    // The regions of a and b were ruled out by the earlier rounds.
    knAssert(sn > 0.0f || tn > 0.0f);
    knAssert(sd > 0.0f || un > 0.0f);

    // Carries the winding of the triangle. Multiplying by it makes va, vb and vc positive for an
    // origin inside, whichever way a, b and c run.
    float n = knCross(ab, ac);

    // The edge ab was ruled out too.
    float vc = n * knCross(a, b);
    knAssert(vc > 0.0f || sn > 0.0f || sd > 0.0f);

    // Region of the edge bc.
    float va = n * knCross(b, c);
    if (va <= 0.0f && un >= 0.0f && ud >= 0.0f && (un + ud) > 0.0f) {
        knAssert(un + ud > 0.0f);
        float lambda = un / (un + ud);
        *x1 = s.p1s[1] + lambda * (s.p1s[2] - s.p1s[1]);
        *x2 = s.p2s[1] + lambda * (s.p2s[2] - s.p2s[1]);
        // Drops a: c takes its slot and b stays in slot 1, which leaves slot 2 free for the next
        // round.
        s.p1s[0] = s.p1s[2];
        s.p2s[0] = s.p2s[2];
        s.points[0] = s.points[2];
        return 2;
    }

    // Region of the edge ac.
    float vb = n * knCross(c, a);
    if (vb <= 0.0f && tn >= 0.0f && td >= 0.0f && (tn + td) > 0.0f) {
        knAssert(tn + td > 0.0f);
        float lambda = tn / (tn + td);
        *x1 = s.p1s[0] + lambda * (s.p1s[2] - s.p1s[0]);
        *x2 = s.p2s[0] + lambda * (s.p2s[2] - s.p2s[0]);
        // Drops b in the same way, with a kept in slot 0.
        s.p1s[1] = s.p1s[2];
        s.p2s[1] = s.p2s[2];
        s.points[1] = s.points[2];
        return 2;
    }

    // Inside the triangle: the cores overlap.
    float denom = va + vb + vc;
    knAssert(denom > 0.0f);
    denom = 1.0f / denom;
    // Each weight is the area opposite its vertex over the total. With a = (-1, -1), b = (1, -1)
    // and c = (0, 1), the areas 4, 4 and 8 give 0.25, 0.25 and 0.5, which combine to the origin.
    float u = va * denom;
    float v = vb * denom;
    float w = 1.0f - u - v;
    *x1 = u * s.p1s[0] + v * s.p1s[1] + w * s.p1s[2];
    *x2 = u * s.p2s[0] + v * s.p2s[1] + w * s.p2s[2];
    return 3;
}

// Closest points of two convex cores by support points, bounded at 20 rounds.
template <typename T1, typename T2>
float DistanceGeneric(knVec2* x1, knVec2* x2, const T1* shape1, const knXForm& xf1, const T2* shape2,
                      const knXForm& xf2) {
    Simplex s;

    *x1 = shape1->GetFirstVertex(xf1);
    *x2 = shape2->GetFirstVertex(xf2);

    float vSqr = 0.0f;
    const std::int32_t maxIterations = 20;
    for (std::int32_t iter = 0; iter < maxIterations; ++iter) {
        // Each shape is asked for its furthest point towards the other, so w is the point of the
        // difference shape that reaches furthest towards the origin.
        knVec2 v = *x2 - *x1;
        knVec2 w1 = shape1->Support(xf1, v);
        knVec2 w2 = shape2->Support(xf2, -1.0f * v);

        vSqr = knDot(v, v);
        knVec2 w = w2 - w1;
        float vw = knDot(v, w);
        // Stops once the new point promises a gain of at most one per cent of the squared
        // distance. With v = (0, 2) and w = (1, 1.99), the gain of 0.02 is under 0.04.
        if (vSqr - vw <= 0.01f * vSqr || InPoints(w, s)) {
            if (s.count == 0) {
                *x1 = w1;
                *x2 = w2;
            }
            return knSqrtf(vSqr);
        }

        // The new pair goes into the first free slot, where the reductions expect the newest
        // point. A count of 3 does not come back here, since it ends the search below.
        switch (s.count) {
            case 0:
                s.p1s[0] = w1;
                s.p2s[0] = w2;
                s.points[0] = w;
                *x1 = s.p1s[0];
                *x2 = s.p2s[0];
                ++s.count;
                break;
            case 1:
                s.p1s[1] = w1;
                s.p2s[1] = w2;
                s.points[1] = w;
                s.count = ProcessTwo(x1, x2, s);
                break;
            case 2:
                s.p1s[2] = w1;
                s.p2s[2] = w2;
                s.points[2] = w;
                s.count = ProcessThree(x1, x2, s);
                break;
            default: knAssert(false);
        }

        // The cores overlap.
        if (s.count == 3) return 0.0f;

        // The furthest simplex vertex sets the scale for judging whether v is practically zero.
        float maxSqr = -KN_FLT_MAX;
        for (std::int32_t i = 0; i < s.count; ++i) maxSqr = knMax(maxSqr, knDot(s.points[i], s.points[i]));

        if (vSqr <= 100.0f * KN_FLT_EPSILON * maxSqr) {
            // vSqr dates from the start of the round, so the distance is measured again from the
            // points just written.
            v = *x2 - *x1;
            vSqr = knDot(v, v);
            return knSqrtf(vSqr);
        }
    }
    return knSqrtf(vSqr);
}

float DistanceCC(knVec2* x1, knVec2* x2, const knCircleShape* circle1, const knXForm& xf1,
                 const knCircleShape* circle2, const knXForm& xf2) {
    const float slop = circle1->m_settings->kn_toiSlop;
    knVec2 p1 = knMul(xf1, circle1->m_localPosition);
    knVec2 p2 = knMul(xf2, circle2->m_localPosition);

    knVec2 d = p2 - p1;
    float dSqr = knDot(d, d);
    float r1 = circle1->m_radius - slop;
    float r2 = circle2->m_radius - slop;
    float r = r1 + r2;
    // Shrunk radii of 1.5 and 2.5 with centres 5 apart leave a distance of 1. Comparing squares
    // avoids a root when the circles overlap.
    if (dSqr > r * r) {
        float dLen = d.Normalize();
        float distance = dLen - r;
        *x1 = p1 + r1 * d;
        *x2 = p2 - r2 * d;
        return distance;
    } else if (dSqr > KN_FLT_EPSILON * KN_FLT_EPSILON) {
        // Overlapping circles share one point on circle 1's rim. The guard above keeps nearly
        // concentric centres, which have no usable direction, out of this branch.
        d.Normalize();
        *x1 = p1 + r1 * d;
        *x2 = *x1;
        return 0.0f;
    }
    *x1 = p1;
    *x2 = *x1;
    return 0.0f;
}

float DistanceEdgeCircle(knVec2* x1, knVec2* x2, const knEdgeShape* edge, const knXForm& xf1,
                         const knCircleShape* circle, const knXForm& xf2) {
    const float r = circle->m_radius - circle->m_settings->kn_toiSlop;

    knVec2 c = knMul(xf2, circle->m_localPosition);
    knVec2 cLocal = knMulT(xf1, c);
    // Position of the centre along the edge, in the edge's own frame. Before the start or past the
    // length, the nearest feature is an end vertex instead of the face.
    float dirDist = knDot(cLocal - edge->m_coreV1, edge->m_direction);

    knVec2 vertex;
    if (dirDist <= 0.0f) {
        vertex = knMul(xf1, edge->m_coreV1);
    } else if (dirDist >= edge->m_length) {
        vertex = knMul(xf1, edge->m_coreV2);
    } else {
        // Over the face: measured on both sides of the edge.
        *x1 = knMul(xf1, edge->m_coreV1 + dirDist * edge->m_direction);
        // Signed height over the face. With r = 1, heights of 3 and -3 both give a distance of 2,
        // and anything from -1 to 1 counts as touching.
        float dist = knDot(cLocal - edge->m_coreV1, edge->m_normal);
        if (dist < -r) {
            *x2 = knMul(xf1, cLocal + r * edge->m_normal);
            return -r - dist;
        } else if (dist > r) {
            *x2 = knMul(xf1, cLocal - r * edge->m_normal);
            return dist - r;
        }
        *x2 = *x1;
        return 0.0f;
    }

    *x1 = vertex;
    knVec2 d = c - vertex;
    float dSqr = knDot(d, d);
    if (dSqr > r * r) {
        float dLen = d.Normalize();
        *x2 = c - r * d;
        return dLen - r;
    }
    *x2 = vertex;
    return 0.0f;
}

float DistancePC(knVec2* x1, knVec2* x2, const knPolygonShape* polygon, const knXForm& xf1,
                 const knCircleShape* circle, const knXForm& xf2) {
    knPoint point;
    point.p = knMul(xf2, circle->m_localPosition);

    // The point is already placed in the world, hence the identity transform.
    float distance = DistanceGeneric(x1, x2, polygon, xf1, &point, knXForm_identity);
    float r = circle->m_radius - circle->m_settings->kn_toiSlop;

    if (distance > r) {
        distance -= r;
        // The search ended at the centre, so x2 is pulled back by r towards the polygon to lie on
        // the shrunk circle.
        knVec2 d = *x2 - *x1;
        d.Normalize();
        *x2 -= r * d;
    } else {
        distance = 0.0f;
        *x2 = *x1;
    }
    return distance;
}

} // namespace

// The routines take their shapes in a fixed order. Where the arguments come the other way round,
// shapes, transforms and output pointers are all swapped together, so x1 still belongs to shape 1.
float knDistance(knVec2* x1, knVec2* x2, const knShape* shape1, const knXForm& xf1, const knShape* shape2,
                 const knXForm& xf2) {
    knShapeType type1 = shape1->GetType();
    knShapeType type2 = shape2->GetType();

    if (type1 == e_circleShape && type2 == e_circleShape)
        return DistanceCC(x1, x2, static_cast<const knCircleShape*>(shape1), xf1,
                          static_cast<const knCircleShape*>(shape2), xf2);

    if (type1 == e_polygonShape && type2 == e_circleShape)
        return DistancePC(x1, x2, static_cast<const knPolygonShape*>(shape1), xf1,
                          static_cast<const knCircleShape*>(shape2), xf2);

    if (type1 == e_circleShape && type2 == e_polygonShape)
        return DistancePC(x2, x1, static_cast<const knPolygonShape*>(shape2), xf2,
                          static_cast<const knCircleShape*>(shape1), xf1);

    if (type1 == e_polygonShape && type2 == e_polygonShape)
        return DistanceGeneric(x1, x2, static_cast<const knPolygonShape*>(shape1), xf1,
                               static_cast<const knPolygonShape*>(shape2), xf2);

    if (type1 == e_edgeShape && type2 == e_circleShape)
        return DistanceEdgeCircle(x1, x2, static_cast<const knEdgeShape*>(shape1), xf1,
                                  static_cast<const knCircleShape*>(shape2), xf2);

    if (type1 == e_circleShape && type2 == e_edgeShape)
        return DistanceEdgeCircle(x2, x1, static_cast<const knEdgeShape*>(shape2), xf2,
                                  static_cast<const knCircleShape*>(shape1), xf1);

    if (type1 == e_polygonShape && type2 == e_edgeShape)
        return DistanceGeneric(x2, x1, static_cast<const knEdgeShape*>(shape2), xf2,
                               static_cast<const knPolygonShape*>(shape1), xf1);

    if (type1 == e_edgeShape && type2 == e_polygonShape)
        return DistanceGeneric(x1, x2, static_cast<const knEdgeShape*>(shape1), xf1,
                               static_cast<const knPolygonShape*>(shape2), xf2);

    return 0.0f;
}
