/*
 * Builds single-point contacts between a circle and another circle, a convex polygon or an edge.
 * Each function clears pointCount first and sets it to 1 only after an overlap is established, so
 * an early return that leaves it at zero means no contact. Tests run in world space or in the
 * first shape's frame, and the chosen point is then stored in both bodies' local frames. Exact
 * touching counts as contact, with separation zero.
 */
#include "Collision/Shapes/knCircleShape.h"
#include "Collision/Shapes/knEdgeShape.h"
#include "Collision/Shapes/knPolygonShape.h"
#include "Collision/knCollision.h"
#include "Common/knSettings.h"

static const char* const kn_unit = "Source\\Collision\\knCollideCircle";

void knCollideCircles(knManifold* manifold, const knCircleShape* circle1, const knXForm& xf1,
                      const knCircleShape* circle2, const knXForm& xf2) {
    manifold->pointCount = 0;

    // Both centres go to world space, so d runs from circle 1 to circle 2 and fixes the normal's
    // direction.
    knVec2 p1 = knMul(xf1, circle1->m_localPosition);
    knVec2 p2 = knMul(xf2, circle2->m_localPosition);
    knVec2 d = p2 - p1;
    float distSqr = knDot(d, d);
    float r1 = circle1->m_radius;
    float r2 = circle2->m_radius;
    float radiusSum = r1 + r2;
    // Comparing squares avoids a square root for pairs that are apart.
    if (distSqr > radiusSum * radiusSum) return;

    float separation;
    // Coincident centres give no direction, and 1 / dist would blow up, so a fixed upward normal
    // and the full overlap are used.
    if (distSqr < KN_FLT_EPSILON) {
        separation = -radiusSum;
        manifold->normal.Set(0.0f, 1.0f);
    } else {
        float dist = knSqrtf(distSqr);
        separation = dist - radiusSum;
        float a = 1.0f / dist;
        manifold->normal.x = a * d.x;
        manifold->normal.y = a * d.y;
    }

    manifold->pointCount = 1;
    knManifoldPoint& point = manifold->points[0];
    // A circle pair makes only one point, so a constant key is enough to identify it.
    point.id.SetKey(0);
    point.separation = separation;

    // The contact lies midway between the two surface points along the normal. With radii of 1 and
    // centres at x = 0 and x = 1.5, the surface points are x = 1 and x = 0.5, the contact is x =
    // 0.75 and the separation is -0.5.
    p1 += r1 * manifold->normal;
    p2 -= r2 * manifold->normal;
    knVec2 p = 0.5f * (p1 + p2);
    point.localPoint1 = knMulT(xf1, p);
    point.localPoint2 = knMulT(xf2, p);
}

void knCollidePolygonAndCircle(knManifold* manifold, const knPolygonShape* polygon, const knXForm& xf1,
                               const knCircleShape* circle, const knXForm& xf2) {
    manifold->pointCount = 0;

    knVec2 c = knMul(xf2, circle->m_localPosition);
    // The centre moves into the polygon's frame so that vertices and normals can be used
    // untransformed.
    knVec2 cLocal = knMulT(xf1, c);

    // The edge of least penetration.
    std::int32_t normalIndex = 0;
    float separation = -KN_FLT_MAX;
    float radius = circle->m_radius;
    std::int32_t vertexCount = polygon->m_vertexCount;
    const knVec2* vertices = polygon->m_vertices;
    const knVec2* normals = polygon->m_normals;

    for (std::int32_t i = 0; i < vertexCount; ++i) {
        float s = knDot(normals[i], cLocal - vertices[i]);
        // One face further away than the radius is a separating axis, which settles the whole
        // test.
        if (s > radius) return;
        if (s > separation) {
            separation = s;
            normalIndex = i;
        }
    }

    // The centre is inside the polygon.
    if (separation < KN_FLT_EPSILON) {
        manifold->pointCount = 1;
        manifold->normal = knMul(xf1.R, normals[normalIndex]);
        knManifoldPoint& point = manifold->points[0];
        point.id.referenceEdge = 0;
        // The face index goes into the id, so the point can be told apart when another face takes
        // over.
        point.id.incidentEdge = std::uint8_t(normalIndex);
        point.id.incidentVertex = kn_nullFeature;
        point.id.flip = 0;
        // The contact is the circle's deepest point, one radius from its centre against the
        // normal.
        knVec2 position = c - radius * manifold->normal;
        point.localPoint1 = knMulT(xf1, position);
        point.localPoint2 = knMulT(xf2, position);
        point.separation = separation - radius;
        return;
    }

    // The centre is outside: the nearest feature is the edge or one of its ends.
    std::int32_t vertIndex1 = normalIndex;
    std::int32_t vertIndex2 = vertIndex1 + 1 < vertexCount ? vertIndex1 + 1 : 0;
    knVec2 e = vertices[vertIndex2] - vertices[vertIndex1];
    // Normalize returns the old length and leaves e a unit vector, so u below is a distance that
    // can be compared with length.
    float length = e.Normalize();
    knAssert(length > KN_FLT_EPSILON);

    float u = knDot(cLocal - vertices[vertIndex1], e);
    knVec2 p;
    knContactID id;
    id.referenceEdge = 0;
    id.flip = 0;
    if (u <= 0.0f) {
        p = vertices[vertIndex1];
        id.incidentEdge = kn_nullFeature;
        id.incidentVertex = std::uint8_t(vertIndex1);
    } else if (u >= length) {
        p = vertices[vertIndex2];
        id.incidentEdge = kn_nullFeature;
        id.incidentVertex = std::uint8_t(vertIndex2);
    } else {
        // For a face from (1,-1) to (1,1) and a centre at (1.5,0), u is 1 and p is (1,0). With
        // radius 1 the separation is 0.5 - 1 = -0.5.
        p = vertices[vertIndex1] + u * e;
        id.incidentEdge = std::uint8_t(normalIndex);
        id.incidentVertex = kn_nullFeature;
    }

    knVec2 d = cLocal - p;
    float dist = d.Normalize();
    // Near a corner the face test alone is too generous: with corner (1,1), centre (1.8,1.8) and
    // radius 1, the face distance is 0.8 but the corner distance is about 1.13.
    if (dist > radius) return;

    manifold->pointCount = 1;
    manifold->normal = knMul(xf1.R, d);
    knManifoldPoint& point = manifold->points[0];
    point.id = id;
    knVec2 position = c - radius * manifold->normal;
    point.localPoint1 = knMulT(xf1, position);
    point.localPoint2 = knMulT(xf2, position);
    point.separation = dist - radius;
}

void knCollideEdgeAndCircle(knManifold* manifold, const knEdgeShape* edge, const knXForm& xf1,
                            const knCircleShape* circle, const knXForm& xf2) {
    manifold->pointCount = 0;

    knVec2 c = knMul(xf2, circle->m_localPosition);
    knVec2 cLocal = knMulT(xf1, c);
    knVec2 n = edge->m_normal;
    knVec2 v1 = edge->m_v1;
    knVec2 v2 = edge->m_v2;
    float radius = circle->m_radius;

    knVec2 d;
    // Position of the centre along the edge, measured from v1; it selects the first end, the
    // second end or the interior.
    float dirDist = knDot(cLocal - v1, edge->m_direction);
    if (dirDist <= 0.0f) {
        // Before the first end: only circles on this edge's side of the corner are its own.
        if (knDot(cLocal - v1, edge->m_cornerDir1) < 0.0f) return;
        d = c - knMul(xf1, v1);
    } else if (dirDist >= edge->m_length) {
        // The second end mirrors the first, so the sign is reversed; a centre exactly on the
        // corner direction is kept at both ends.
        if (knDot(cLocal - v2, edge->m_cornerDir2) > 0.0f) return;
        d = c - knMul(xf1, v2);
    } else {
        float separation = knDot(cLocal - v1, n);
        // Both sides of the line are accepted within one radius, yet the normal stays n. A centre
        // 0.25 behind the line with radius 1 therefore gets separation -1.25 and is pushed back to
        // the front.
        if (separation > radius || separation < -radius) return;
        separation -= radius;
        manifold->normal = knMul(xf1.R, n);
        manifold->pointCount = 1;
        knManifoldPoint& point = manifold->points[0];
        point.id.SetKey(0);
        point.separation = separation;
        c = c - radius * manifold->normal;
        point.localPoint1 = knMulT(xf1, c);
        point.localPoint2 = knMulT(xf2, c);
        return;
    }

    float distSqr = knDot(d, d);
    if (distSqr > radius * radius) return;

    float separation;
    // A centre on the end point leaves d without a direction, so the edge normal stands in for it.
    if (distSqr < KN_FLT_EPSILON) {
        separation = -radius;
        manifold->normal = knMul(xf1.R, n);
    } else {
        // Normalize must run before d is copied to the normal; d is already in world space and
        // needs no rotation.
        separation = d.Normalize() - radius;
        manifold->normal = d;
    }

    manifold->pointCount = 1;
    knManifoldPoint& point = manifold->points[0];
    point.id.SetKey(0);
    point.separation = separation;
    c = c - radius * manifold->normal;
    point.localPoint1 = knMulT(xf1, c);
    point.localPoint2 = knMulT(xf2, c);
}
