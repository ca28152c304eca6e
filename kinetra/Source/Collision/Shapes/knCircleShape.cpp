/*
 * Answers containment, segment, bounds, mass and buoyancy queries for a disc kept as a centre in
 * body coordinates and a radius. World-space queries first carry the centre through the body's
 * transform; turning a disc changes nothing else, so the radius is used as it stands. ComputeMass
 * and UpdateSweepRadius stay in body coordinates.
 */
#include "Collision/Shapes/knCircleShape.h"

#include "Common/knSettings.h"

static const char* const kn_unit = "Source\\Collision\\Shapes\\knCircleShape";

knCircleShape::knCircleShape(const knShapeDef* def, const knWorldSettings* settings)
    : knShape(def, settings) {
    knAssert(def->type == e_circleShape);
    m_type = e_circleShape;
    // The cast is unchecked, so def must really be a knCircleDef.
    const knCircleDef* circleDef = static_cast<const knCircleDef*>(def);
    m_localPosition = circleDef->localPosition;
    m_radius = circleDef->radius;
}

bool knCircleShape::TestPoint(const knXForm& xf, const knVec2& p) const {
    knVec2 center = knMul(xf, m_localPosition);
    knVec2 d = p - center;
    return knDot(d, d) <= m_radius * m_radius;
}

knSegmentCollide knCircleShape::TestSegment(const knXForm& xf, float* lambda, knVec2* normal,
                                            const knSegment& segment, float maxLambda) const {
    knVec2 position = knMul(xf, m_localPosition);
    knVec2 s = segment.p1 - position;
    float b = knDot(s, s) - m_radius * m_radius;
    // A start strictly inside leaves *normal unwritten; a start on the rim goes on to the root
    // test.
    if (b < 0.0f) {
        *lambda = 0.0f;
        return e_startsInsideCollide;
    }

    knVec2 d = segment.p2 - segment.p1;
    float c = knDot(s, d);
    float rr = knDot(d, d);
    float sigma = c * c - rr * b;
    if (sigma < 0.0f || rr < KN_FLT_EPSILON) return e_missCollide;

    float a = -(c + knSqrtf(sigma));
    // Comparing before dividing by rr also drops discs behind the start, where a is negative.
    if (0.0f <= a && a <= maxLambda * rr) {
        a /= rr;
        *lambda = a;
        *normal = s + a * d;
        normal->Normalize();
        return e_hitCollide;
    }
    return e_missCollide;
}

void knCircleShape::ComputeAABB(knAABB* aabb, const knXForm& xf) const {
    knVec2 p = knMul(xf, m_localPosition);
    aabb->lowerBound.Set(p.x - m_radius, p.y - m_radius);
    aabb->upperBound.Set(p.x + m_radius, p.y + m_radius);
}

void knCircleShape::ComputeSweptAABB(knAABB* aabb, const knXForm& xf1, const knXForm& xf2) const {
    knVec2 p1 = knMul(xf1, m_localPosition);
    knVec2 p2 = knMul(xf2, m_localPosition);
    knVec2 lower = knMin(p1, p2);
    knVec2 upper = knMax(p1, p2);
    aabb->lowerBound.Set(lower.x - m_radius, lower.y - m_radius);
    aabb->upperBound.Set(upper.x + m_radius, upper.y + m_radius);
}

void knCircleShape::ComputeMass(knMassData* massData) const {
    massData->mass = m_density * kn_pi * m_radius * m_radius;
    // The first term below is the inertia about the disc's own centre, the second shifts it to the
    // body origin.
    massData->center = m_localPosition;
    // Inertia about the body origin.
    massData->I = massData->mass * (0.5f * m_radius * m_radius + knDot(m_localPosition, m_localPosition));
}

float knCircleShape::ComputeSubmergedArea(const knVec2& normal, float offset, const knXForm& xf,
                                          knVec2* centroid) const {
    knVec2 p = knMul(xf, m_localPosition);
    // Depth of the centre under the surface: -r just touches, 0 is half sunk, r is fully sunk.
    float l = -(knDot(normal, p) - offset);
    float r = m_radius;
    if (l < KN_FLT_EPSILON - r) return 0.0f; // dry
    if (l > r) {
        *centroid = p;
        return kn_pi * r * r;
    }
    float r2 = r * r;
    float l2 = l * l;
    float area = r2 * (knAsinf(l / r) + kn_pi / 2.0f) + l * knSqrtf(r2 - l2);
    if (!(area > 0.0f)) return 0.0f; // a rim that only grazes the plane
    float com = -2.0f / 3.0f * float(std::pow(double(r2 - l2), 1.5)) / area;
    centroid->x = p.x + normal.x * com;
    centroid->y = p.y + normal.y * com;
    return area;
}

void knCircleShape::UpdateSweepRadius(const knVec2& center) {
    knVec2 d = m_localPosition - center;
    m_sweepRadius = d.Length() + m_radius - m_settings->kn_toiSlop;
}
