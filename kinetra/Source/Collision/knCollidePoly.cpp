#include "Collision/Shapes/knPolygonShape.h"
#include "Collision/knCollision.h"
#include "Common/knSettings.h"

static const char* const kn_unit = "Source\\Collision\\knCollidePoly";

namespace {

struct ClipVertex {
    knVec2 v;
    knContactID id;
};

std::int32_t ClipSegmentToLine(ClipVertex vOut[2], const ClipVertex vIn[2], const knVec2& normal,
                               float offset) {
    std::int32_t numOut = 0;
    float distance0 = knDot(normal, vIn[0].v) - offset;
    float distance1 = knDot(normal, vIn[1].v) - offset;

    if (distance0 <= 0.0f) vOut[numOut++] = vIn[0];
    if (distance1 <= 0.0f) vOut[numOut++] = vIn[1];

    // The points lie on opposite sides: add the crossing.
    if (distance0 * distance1 < 0.0f) {
        float interp = distance0 / (distance0 - distance1);
        vOut[numOut].v = vIn[0].v + interp * (vIn[1].v - vIn[0].v);
        vOut[numOut].id = distance0 > 0.0f ? vIn[0].id : vIn[1].id;
        ++numOut;
    }
    return numOut;
}

// Separation of poly2 from edge1 of poly1, along that edge's normal.
float EdgeSeparation(const knPolygonShape* poly1, const knXForm& xf1, std::int32_t edge1,
                     const knPolygonShape* poly2, const knXForm& xf2) {
    std::int32_t count1 = poly1->m_vertexCount;
    const knVec2* vertices1 = poly1->m_vertices;
    const knVec2* normals1 = poly1->m_normals;
    std::int32_t count2 = poly2->m_vertexCount;
    const knVec2* vertices2 = poly2->m_vertices;
    if (!knAssert(0 <= edge1 && edge1 < count1)) return KN_FLT_MAX;

    knVec2 normal1World = knMul(xf1.R, normals1[edge1]);
    knVec2 normal1 = knMulT(xf2.R, normal1World);

    std::int32_t vertexIndex2 = 0;
    float minDot = KN_FLT_MAX;
    for (std::int32_t i = 0; i < count2; ++i) {
        float dot = knDot(vertices2[i], normal1);
        if (dot < minDot) {
            minDot = dot;
            vertexIndex2 = i;
        }
    }

    knVec2 v1 = knMul(xf1, vertices1[edge1]);
    knVec2 v2 = knMul(xf2, vertices2[vertexIndex2]);
    return knDot(v2 - v1, normal1World);
}

// The edge of poly1 with the largest separation from poly2, found by climbing from the edge
// that faces poly2's centroid.
float FindMaxSeparation(std::int32_t* edgeIndex, const knPolygonShape* poly1, const knXForm& xf1,
                        const knPolygonShape* poly2, const knXForm& xf2) {
    std::int32_t count1 = poly1->m_vertexCount;
    const knVec2* normals1 = poly1->m_normals;

    knVec2 d = knMul(xf2, poly2->m_centroid) - knMul(xf1, poly1->m_centroid);
    knVec2 dLocal1 = knMulT(xf1.R, d);

    std::int32_t edge = 0;
    float maxDot = -KN_FLT_MAX;
    for (std::int32_t i = 0; i < count1; ++i) {
        float dot = knDot(normals1[i], dLocal1);
        if (dot > maxDot) {
            maxDot = dot;
            edge = i;
        }
    }

    float s = EdgeSeparation(poly1, xf1, edge, poly2, xf2);
    if (s > 0.0f) return s;

    std::int32_t prevEdge = edge - 1 >= 0 ? edge - 1 : count1 - 1;
    float sPrev = EdgeSeparation(poly1, xf1, prevEdge, poly2, xf2);
    if (sPrev > 0.0f) return sPrev;

    std::int32_t nextEdge = edge + 1 < count1 ? edge + 1 : 0;
    float sNext = EdgeSeparation(poly1, xf1, nextEdge, poly2, xf2);
    if (sNext > 0.0f) return sNext;

    std::int32_t bestEdge;
    float bestSeparation;
    std::int32_t increment;
    if (sPrev > s && sPrev > sNext) {
        increment = -1;
        bestEdge = prevEdge;
        bestSeparation = sPrev;
    } else if (sNext > s) {
        increment = 1;
        bestEdge = nextEdge;
        bestSeparation = sNext;
    } else {
        *edgeIndex = edge;
        return s;
    }

    // A convex outline has one maximum, so the climb ends within one turn.
    for (std::int32_t guard = 0; guard < count1; ++guard) {
        if (increment == -1)
            edge = bestEdge - 1 >= 0 ? bestEdge - 1 : count1 - 1;
        else
            edge = bestEdge + 1 < count1 ? bestEdge + 1 : 0;
        s = EdgeSeparation(poly1, xf1, edge, poly2, xf2);
        if (s > 0.0f) return s;
        if (s > bestSeparation) {
            bestEdge = edge;
            bestSeparation = s;
        } else {
            break;
        }
    }
    *edgeIndex = bestEdge;
    return bestSeparation;
}

void FindIncidentEdge(ClipVertex c[2], const knPolygonShape* poly1, const knXForm& xf1, std::int32_t edge1,
                      const knPolygonShape* poly2, const knXForm& xf2) {
    std::int32_t count1 = poly1->m_vertexCount;
    const knVec2* normals1 = poly1->m_normals;
    std::int32_t count2 = poly2->m_vertexCount;
    const knVec2* vertices2 = poly2->m_vertices;
    const knVec2* normals2 = poly2->m_normals;
    if (!knAssert(0 <= edge1 && edge1 < count1)) edge1 = 0;

    knVec2 normal1 = knMulT(xf2.R, knMul(xf1.R, normals1[edge1]));

    // The edge of poly2 most anti-parallel to the reference normal.
    std::int32_t index = 0;
    float minDot = KN_FLT_MAX;
    for (std::int32_t i = 0; i < count2; ++i) {
        float dot = knDot(normal1, normals2[i]);
        if (dot < minDot) {
            minDot = dot;
            index = i;
        }
    }

    std::int32_t i1 = index;
    std::int32_t i2 = i1 + 1 < count2 ? i1 + 1 : 0;

    c[0].v = knMul(xf2, vertices2[i1]);
    c[0].id.referenceEdge = std::uint8_t(edge1);
    c[0].id.incidentEdge = std::uint8_t(i1);
    c[0].id.incidentVertex = 0;
    c[0].id.flip = 0;

    c[1].v = knMul(xf2, vertices2[i2]);
    c[1].id.referenceEdge = std::uint8_t(edge1);
    c[1].id.incidentEdge = std::uint8_t(i2);
    c[1].id.incidentVertex = 1;
    c[1].id.flip = 0;
}

} // namespace

void knCollidePolygons(knManifold* manifold, const knPolygonShape* polyA, const knXForm& xfA,
                       const knPolygonShape* polyB, const knXForm& xfB) {
    manifold->pointCount = 0;

    std::int32_t edgeA = 0;
    float separationA = FindMaxSeparation(&edgeA, polyA, xfA, polyB, xfB);
    if (separationA > 0.0f) return;

    std::int32_t edgeB = 0;
    float separationB = FindMaxSeparation(&edgeB, polyB, xfB, polyA, xfA);
    if (separationB > 0.0f) return;

    const knPolygonShape* poly1; // reference polygon
    const knPolygonShape* poly2; // incident polygon
    knXForm xf1, xf2;
    std::int32_t edge1;
    std::uint8_t flip;
    const float k_relativeTol = 0.98f;
    const float k_absoluteTol = 0.001f;

    // Prefer A as the reference unless B is clearly better, so the choice does not flicker.
    if (separationB > k_relativeTol * separationA + k_absoluteTol) {
        poly1 = polyB, poly2 = polyA;
        xf1 = xfB, xf2 = xfA;
        edge1 = edgeB;
        flip = 1;
    } else {
        poly1 = polyA, poly2 = polyB;
        xf1 = xfA, xf2 = xfB;
        edge1 = edgeA;
        flip = 0;
    }

    ClipVertex incidentEdge[2];
    FindIncidentEdge(incidentEdge, poly1, xf1, edge1, poly2, xf2);

    std::int32_t count1 = poly1->m_vertexCount;
    const knVec2* vertices1 = poly1->m_vertices;

    knVec2 v11 = vertices1[edge1];
    knVec2 v12 = edge1 + 1 < count1 ? vertices1[edge1 + 1] : vertices1[0];

    knVec2 sideNormal = knMul(xf1.R, v12 - v11);
    sideNormal.Normalize();
    knVec2 frontNormal(sideNormal.y, -sideNormal.x);

    v11 = knMul(xf1, v11);
    v12 = knMul(xf1, v12);

    float frontOffset = knDot(frontNormal, v11);
    float sideOffset1 = -knDot(sideNormal, v11);
    float sideOffset2 = knDot(sideNormal, v12);

    // Clip the incident edge to the side planes of the reference edge.
    ClipVertex clipPoints1[2];
    ClipVertex clipPoints2[2];
    if (ClipSegmentToLine(clipPoints1, incidentEdge, -sideNormal, sideOffset1) < 2) return;
    if (ClipSegmentToLine(clipPoints2, clipPoints1, sideNormal, sideOffset2) < 2) return;

    manifold->normal = flip ? -frontNormal : frontNormal;

    std::int32_t pointCount = 0;
    for (std::int32_t i = 0; i < kn_maxManifoldPoints; ++i) {
        float separation = knDot(frontNormal, clipPoints2[i].v) - frontOffset;
        if (separation <= 0.0f) {
            knManifoldPoint& cp = manifold->points[pointCount];
            cp.separation = separation;
            cp.localPoint1 = knMulT(xfA, clipPoints2[i].v);
            cp.localPoint2 = knMulT(xfB, clipPoints2[i].v);
            cp.id = clipPoints2[i].id;
            cp.id.flip = flip;
            ++pointCount;
        }
    }
    manifold->pointCount = pointCount;
}
