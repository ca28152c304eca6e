/*
 * Implements a one-sided line segment that can be chained to neighbours. It keeps two versions of
 * its ends: the true vertices serve segment tests, bounds and buoyancy, while the core vertices,
 * drawn in by the slop, serve Support and the sweep radius. The constructor sets up an unlinked
 * edge, and linking then replaces a core end and its corner data.
 */
#include "Collision/Shapes/knEdgeShape.h"

#include "Common/knSettings.h"

static const char* const kn_unit = "Source\\Collision\\Shapes\\knEdgeShape";

knEdgeShape::knEdgeShape(const knVec2& v1, const knVec2& v2, const knShapeDef* def,
                         const knWorldSettings* settings)
    : knShape(def, settings) {
    knAssert(def->type == e_edgeShape);

    m_type = e_edgeShape;
    m_prevEdge = nullptr;
    m_nextEdge = nullptr;

    m_v1 = v1;
    m_v2 = v2;

    m_direction = m_v2 - m_v1;
    // Normalize returns the old length and leaves a unit vector, which the normal and core ends
    // below rely on.
    m_length = m_direction.Normalize();
    m_normal.Set(m_direction.y, -m_direction.x);

    const float slop = settings->kn_toiSlop;
    // Each core end moves behind the edge and towards the other end. For (0,0) to (4,0) with slop
    // 0.1, the normal is (0,-1) and the core runs from (0.1,0.1) to (3.9,0.1).
    m_coreV1 = m_v1 - slop * (m_normal - m_direction);
    m_coreV2 = m_v2 - slop * (m_normal + m_direction);

    m_cornerDir1 = m_normal;
    m_cornerDir2 = -1.0f * m_normal;
    m_cornerConvex1 = false;
    m_cornerConvex2 = false;
}

// Changes this edge alone; the neighbour needs its own SetNextEdge. UpdateSweepRadius reads the
// core ends, so it has to run after linking.
void knEdgeShape::SetPrevEdge(knEdgeShape* edge, const knVec2& core, const knVec2& cornerDir, bool convex) {
    m_prevEdge = edge;
    m_coreV1 = core;
    m_cornerDir1 = cornerDir;
    m_cornerConvex1 = convex;
}

void knEdgeShape::SetNextEdge(knEdgeShape* edge, const knVec2& core, const knVec2& cornerDir, bool convex) {
    m_nextEdge = edge;
    m_coreV2 = core;
    m_cornerDir2 = cornerDir;
    m_cornerConvex2 = convex;
}

bool knEdgeShape::TestPoint(const knXForm& xf, const knVec2& p) const {
    (void)xf, (void)p;
    return false;
}

knSegmentCollide knEdgeShape::TestSegment(const knXForm& xf, float* lambda, knVec2* normal,
                                          const knSegment& segment, float maxLambda) const {
    knVec2 r = segment.p2 - segment.p1;
    knVec2 v1 = knMul(xf, m_v1);
    knVec2 d = knMul(xf, m_v2) - v1;
    // Left unnormalised: its length scales a and denom alike and cancels in the division.
    knVec2 n = knCross(d, 1.0f);

    const float k_slop = 100.0f * KN_FLT_EPSILON;
    float denom = -knDot(r, n);

    // Parallel segments and segments from behind the edge never hit it.
    if (denom > k_slop) {
        knVec2 b = segment.p1 - v1;
        float a = knDot(b, n);
        if (0.0f <= a && a <= maxLambda * denom) {
            // Position along the edge, scaled by denom. The small tolerance at both ends keeps a
            // segment aimed at a shared vertex from slipping between two edges.
            float mu2 = -r.x * b.y + r.y * b.x;
            if (-k_slop * denom <= mu2 && mu2 <= denom * (1.0f + k_slop)) {
                a /= denom;
                n.Normalize();
                *lambda = a;
                *normal = n;
                return e_hitCollide;
            }
        }
    }
    return e_missCollide;
}

void knEdgeShape::ComputeAABB(knAABB* aabb, const knXForm& xf) const {
    knVec2 v1 = knMul(xf, m_v1);
    knVec2 v2 = knMul(xf, m_v2);
    aabb->lowerBound = knMin(v1, v2);
    aabb->upperBound = knMax(v1, v2);
}

void knEdgeShape::ComputeSweptAABB(knAABB* aabb, const knXForm& xf1, const knXForm& xf2) const {
    knVec2 v1 = knMul(xf1, m_v1);
    knVec2 v2 = knMul(xf1, m_v2);
    knVec2 v3 = knMul(xf2, m_v1);
    knVec2 v4 = knMul(xf2, m_v2);
    aabb->lowerBound = knMin(knMin(knMin(v1, v2), v3), v4);
    aabb->upperBound = knMax(knMax(knMax(v1, v2), v3), v4);
}

void knEdgeShape::ComputeMass(knMassData* massData) const {
    massData->mass = 0.0f;
    massData->center = m_v1;
    massData->I = 0.0f;
}

float knEdgeShape::ComputeSubmergedArea(const knVec2& normal, float offset, const knXForm& xf,
                                        knVec2* centroid) const {
    // This point lies on the surface line, so the cut along the surface adds no area when a chain
    // is summed.
    knVec2 p0 = offset * normal;

    knVec2 v1 = knMul(xf, m_v1);
    knVec2 v2 = knMul(xf, m_v2);

    float d1 = knDot(normal, v1) - offset;
    float d2 = knDot(normal, v2) - offset;

    if (d1 > 0.0f) {
        if (d2 > 0.0f) return 0.0f; // dry
        // Moves the dry end to the crossing: heights 3 and -1 give weights 1/4 and 3/4. The signs
        // differ or d2 is zero, so the divisor is positive.
        v1 = -d2 / (d1 - d2) * v1 + d1 / (d1 - d2) * v2;
    } else if (d2 > 0.0f) {
        v2 = -d2 / (d1 - d2) * v1 + d1 / (d1 - d2) * v2;
    }

    *centroid = 0.33333334f * (p0 + v1 + v2);
    return 0.5f * knCross(v1 - p0, v2 - p0);
}

void knEdgeShape::UpdateSweepRadius(const knVec2& center) {
    knVec2 d1 = m_coreV1 - center;
    knVec2 d2 = m_coreV2 - center;
    m_sweepRadius = knSqrtf(knMax(d1.LengthSquared(), d2.LengthSquared()));
}

knVec2 knEdgeShape::Support(const knXForm& xf, const knVec2& d) const {
    knVec2 v1 = knMul(xf, m_coreV1);
    knVec2 v2 = knMul(xf, m_coreV2);
    return knDot(v1, d) > knDot(v2, d) ? v1 : v2;
}
