/*
 * Finds up to two contact points between two convex polygons, or between a polygon and an edge.
 * For two polygons it searches the face normals of both for a separating axis, takes the face of
 * least penetration as reference, and clips the facing edge of the other polygon to that face's
 * ends. The polygon and edge case walks the outline once, gathering face separations and line
 * crossings together, then lets either a polygon face or the edge normal decide. Normal i must
 * belong to the side from vertex i to vertex i + 1, with vertices in counter-clockwise order. Both
 * entry points clear pointCount first, so an early return before it is set means no contact.
 */
#include "Collision/Shapes/knEdgeShape.h"
#include "Collision/Shapes/knPolygonShape.h"
#include "Collision/knCollision.h"
#include "Common/knSettings.h"

static const char* const kn_unit = "Source\\Collision\\knCollidePoly";

namespace {

// A point in world space together with its contact id, so that the identity survives clipping.
struct ClipVertex {
    knVec2 v;
    knContactID id;
};

// Keeps the part of a segment where dot(normal, v) <= offset and returns the number of points
// written. Fewer than two means the segment lies outside, or only touches the line with one end.
std::int32_t ClipSegmentToLine(ClipVertex vOut[2], const ClipVertex vIn[2], const knVec2& normal,
                               float offset) {
    std::int32_t numOut = 0;
    float distance0 = knDot(normal, vIn[0].v) - offset;
    float distance1 = knDot(normal, vIn[1].v) - offset;

    if (distance0 <= 0.0f) vOut[numOut++] = vIn[0];
    if (distance1 <= 0.0f) vOut[numOut++] = vIn[1];

    // The points lie on opposite sides: add the crossing.
    if (distance0 * distance1 < 0.0f) {
        // Opposite signs mean exactly one end was kept, so the crossing fills the second slot.
        // With distances -1 and 3, interp is 0.25, a quarter of the way from the first point.
        float interp = distance0 / (distance0 - distance1);
        vOut[numOut].v = vIn[0].v + interp * (vIn[1].v - vIn[0].v);
        // The crossing takes the id of the end it replaces. When the first end is cut off, the
        // kept second end moves to slot 0, so callers must rely on ids rather than on order.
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
    // A bad index answers a huge positive separation, which callers take as no contact.
    if (!knAssert(0 <= edge1 && edge1 < count1)) return KN_FLT_MAX;

    knVec2 normal1World = knMul(xf1.R, normals1[edge1]);
    // Turning the normal into poly2's frame lets the search use poly2's vertices untransformed.
    knVec2 normal1 = knMulT(xf2.R, normal1World);

    // The vertex lying furthest against the normal is the deepest one, and its distance from the
    // edge's line is the separation.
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

    // The face whose normal points most directly at the other centroid is a good first guess,
    // which keeps the climb short.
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
    // A positive value is a separating axis, so the search stops at once. edgeIndex is not written
    // on these returns, and the caller must not use it then.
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
    // Both neighbours are measured to choose the climbing direction. When neither improves on the
    // starting edge, that edge is already the maximum.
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
        // Steps one edge further in the chosen direction, wrapping at the ends. If edges 2, 3 and
        // 4 measure -0.5, -0.3 and -0.4 and the start is 2, the climb moves to 3, tries 4, and
        // stops with 3 as the best.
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

// Picks the side of poly2 that faces the reference edge and returns its two ends in world space,
// each with an id built from the reference edge and its own vertex index.
void FindIncidentEdge(ClipVertex c[2], const knPolygonShape* poly1, const knXForm& xf1, std::int32_t edge1,
                      const knPolygonShape* poly2, const knXForm& xf2) {
    std::int32_t count1 = poly1->m_vertexCount;
    const knVec2* normals1 = poly1->m_normals;
    std::int32_t count2 = poly2->m_vertexCount;
    const knVec2* vertices2 = poly2->m_vertices;
    const knVec2* normals2 = poly2->m_normals;
    // After a failed check the work continues with edge 0, so the arrays are not read out of
    // range.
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
    // The flip is provisional; knCollidePolygons writes the real value on the points it keeps.
    c[0].id.flip = 0;

    c[1].v = knMul(xf2, vertices2[i2]);
    c[1].id.referenceEdge = std::uint8_t(edge1);
    c[1].id.incidentEdge = std::uint8_t(i2);
    c[1].id.incidentVertex = 1;
    c[1].id.flip = 0;
}

} // namespace

// Both search directions are needed, because the axis of least penetration may belong to either
// polygon. Contact points lie on the incident polygon's side, while localPoint1 and localPoint2
// stay in the frames of A and B whichever polygon is the reference.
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

    // The direction comes from the local vertices and needs only the rotation; the two points are
    // moved to world space afterwards for the plane offsets.
    knVec2 sideNormal = knMul(xf1.R, v12 - v11);
    sideNormal.Normalize();
    // Turning the side direction clockwise gives the outward normal for counter-clockwise
    // vertices: a side from (1,-1) to (1,1) has direction (0,1) and front normal (1,0).
    knVec2 frontNormal(sideNormal.y, -sideNormal.x);

    v11 = knMul(xf1, v11);
    v12 = knMul(xf1, v12);

    float frontOffset = knDot(frontNormal, v11);
    // The side planes pass through the two ends and face away from each other. For that same side,
    // untransformed, both offsets are 1, which keeps -1 <= y <= 1.
    float sideOffset1 = -knDot(sideNormal, v11);
    float sideOffset2 = knDot(sideNormal, v12);

    // Clip the incident edge to the side planes of the reference edge.
    ClipVertex clipPoints1[2];
    ClipVertex clipPoints2[2];
    // Without two points left, the incident edge does not span the reference face and no contact
    // is made.
    if (ClipSegmentToLine(clipPoints1, incidentEdge, -sideNormal, sideOffset1) < 2) return;
    if (ClipSegmentToLine(clipPoints2, clipPoints1, sideNormal, sideOffset2) < 2) return;

    // The normal must run from A to B. With B as the reference its front normal points at A, so it
    // is negated.
    manifold->normal = flip ? -frontNormal : frontNormal;

    std::int32_t pointCount = 0;
    // clipPoints2 holds two entries, so kn_maxManifoldPoints must not exceed two.
    for (std::int32_t i = 0; i < kn_maxManifoldPoints; ++i) {
        float separation = knDot(frontNormal, clipPoints2[i].v) - frontOffset;
        // Clipping only limits the sides; a point still in front of the reference face is not
        // touching and is dropped. Kept points are packed from slot 0.
        if (separation <= 0.0f) {
            knManifoldPoint& cp = manifold->points[pointCount];
            cp.separation = separation;
            cp.localPoint1 = knMulT(xfA, clipPoints2[i].v);
            cp.localPoint2 = knMulT(xfB, clipPoints2[i].v);
            cp.id = clipPoints2[i].id;
            // The flip records which polygon was the reference, so equal edge numbers from swapped
            // roles give different ids.
            cp.id.flip = flip;
            ++pointCount;
        }
    }
    manifold->pointCount = pointCount;
}

// Treats the edge as one-sided: contact needs the outline to cross from the front of its line to
// the back. The normal runs from the polygon to the edge in both outcomes.
void knCollidePolyAndEdge(knManifold* manifold, const knPolygonShape* polygon, const knXForm& xf1,
                          const knEdgeShape* edge, const knXForm& xf2) {
    manifold->pointCount = 0;

    const std::int32_t vertexCount = polygon->m_vertexCount;
    if (vertexCount <= 0) return;
    const knVec2* vertices = polygon->m_vertices;
    const knVec2* normals = polygon->m_normals;
    // Overlap along the polygon's faces must exceed this slop before any contact is made, and the
    // same margin favours the edge normal in the corner choice.
    const float slop = polygon->m_settings->kn_linearSlop;

    // The edge in the polygon's frame.
    knVec2 v1 = knMul(xf2, edge->m_v1);
    knVec2 v2 = knMul(xf2, edge->m_v2);
    knVec2 n = knMul(xf2.R, edge->m_normal);
    knVec2 v1Local = knMulT(xf1, v1);
    knVec2 v2Local = knMulT(xf1, v2);
    knVec2 nLocal = knMulT(xf1.R, n);

    float separation1;
    // Three maxima are tracked: one for each end alone, used in the corner tests, and one for the
    // edge as a whole, where the deeper end stands for each face.
    std::int32_t separationIndex1 = -1;
    float separationMax1 = -KN_FLT_MAX;
    float separation2;
    std::int32_t separationIndex2 = -1;
    float separationMax2 = -KN_FLT_MAX;
    float separationMax = -KN_FLT_MAX;
    bool separationV1 = false;
    std::int32_t separationIndex = -1;

    std::int32_t enterStartIndex = -1;
    std::int32_t enterEndIndex = -1;
    std::int32_t exitStartIndex = -1;
    std::int32_t exitEndIndex = -1;
    float enterSepN = 0.0f;
    float exitSepN = 0.0f;
    float deepestSepN = KN_FLT_MAX;

    // Starting from the last vertex lets the first pass examine the closing side of the outline.
    float prevSepN = knDot(vertices[vertexCount - 1] - v1Local, nLocal);
    for (std::int32_t i = 0; i < vertexCount; ++i) {
        // How far each end of the edge lies in front of face i; the deeper end counts.
        separation1 = knDot(v1Local - vertices[i], normals[i]);
        separation2 = knDot(v2Local - vertices[i], normals[i]);
        // With ends at -0.3 and -0.1 behind a face, the face separation is -0.3. separationV1
        // remembers which end gave the maximum, and a tie goes to the first end.
        if (separation2 < separation1) {
            if (separation2 > separationMax) {
                separationMax = separation2;
                separationV1 = false;
                separationIndex = i;
            }
        } else {
            if (separation1 > separationMax) {
                separationMax = separation1;
                separationV1 = true;
                separationIndex = i;
            }
        }
        if (separation1 > separationMax1) {
            separationMax1 = separation1;
            separationIndex1 = i;
        }
        if (separation2 > separationMax2) {
            separationMax2 = separation2;
            separationIndex2 = i;
        }

        // Height of the vertex over the edge's line; note where the outline crosses it.
        float nextSepN = knDot(vertices[i] - v1Local, nLocal);
        // A vertex exactly on the line counts as above it. enterEndIndex becomes the first vertex
        // below and exitStartIndex the last one below, with their heights kept as depths. An
        // outline wholly below the line has no crossing, so enterStartIndex stays -1 and no
        // contact follows.
        if (nextSepN >= 0.0f && prevSepN < 0.0f) {
            exitStartIndex = i == 0 ? vertexCount - 1 : i - 1;
            exitEndIndex = i;
            exitSepN = prevSepN;
        } else if (nextSepN < 0.0f && prevSepN >= 0.0f) {
            enterStartIndex = i == 0 ? vertexCount - 1 : i - 1;
            enterEndIndex = i;
            enterSepN = nextSepN;
        }
        // The lowest height is the penetration along the edge normal. It is compared with
        // separationMax later: -0.02 against -0.1 means the polygon's face is the shallower way
        // out.
        deepestSepN = knMin(deepestSepN, nextSepN);
        prevSepN = nextSepN;
    }
    (void)exitEndIndex;

    // The outline never passes below the edge's line.
    if (enterStartIndex == -1) return;

    // A face of the polygon separates it from the edge.
    if (separationMax >= -slop) return;

    // Deeper against the corner than against the edge's line: the polygon lies on a convex
    // corner, and the polygon's face decides, unless the neighbour's side of the corner holds it.
    if (((separationV1 && edge->m_cornerConvex1) || (!separationV1 && edge->m_cornerConvex2)) &&
        separationMax > deepestSepN + slop) {
        if (separationV1) {
            // The corner direction is stored in the edge's frame and has to be turned into the
            // polygon's before it meets a polygon normal.
            knVec2 temp = knMulT(xf1.R, knMul(xf2.R, edge->m_cornerDir1));
            if (knDot(normals[separationIndex1], temp) >= 0.0f) return;
        } else {
            knVec2 temp = knMulT(xf1.R, knMul(xf2.R, edge->m_cornerDir2));
            // The sign is opposite to the first end's test. Either return leaves pointCount at
            // zero.
            if (knDot(normals[separationIndex2], temp) <= 0.0f) return;
        }

        manifold->pointCount = 1;
        manifold->normal = knMul(xf1.R, normals[separationIndex]);
        knManifoldPoint& point = manifold->points[0];
        point.separation = separationMax;
        point.id.referenceEdge = 0;
        point.id.incidentEdge = std::uint8_t(separationIndex);
        point.id.incidentVertex = kn_nullFeature;
        point.id.flip = 0;
        // Both local points describe the same corner, once in the polygon's frame and once in the
        // edge's own.
        point.localPoint1 = separationV1 ? v1Local : v2Local;
        point.localPoint2 = separationV1 ? edge->m_v1 : edge->m_v2;
        return;
    }

    // Otherwise the edge's normal decides.
    manifold->normal = -1.0f * n;

    if (enterEndIndex == exitStartIndex) {
        // One vertex dips below the line.
        manifold->pointCount = 1;
        knManifoldPoint& point = manifold->points[0];
        point.id.referenceEdge = 0;
        point.id.incidentEdge = std::uint8_t(enterEndIndex);
        point.id.incidentVertex = kn_nullFeature;
        point.id.flip = 0;
        point.localPoint1 = vertices[enterEndIndex];
        // The vertex goes through world space to reach the edge's frame.
        point.localPoint2 = knMulT(xf2, knMul(xf1, vertices[enterEndIndex]));
        point.separation = enterSepN;
        return;
    }

    // The first two vertices below the line, clipped to the edge's ends.
    manifold->pointCount = 2;

    // This direction runs from v1 to v2, so projections on it are 0 at v1 and length at v2. A
    // counter-clockwise outline enters on the v2 side and leaves on the v1 side, which is why the
    // first point is checked against length and the second against 0.
    knVec2 dirLocal(-nLocal.y, nLocal.x);
    float dirProj1 = knDot(dirLocal, vertices[enterEndIndex] - v1Local);
    float dirProj2 = 0.0f;
    const float length = edge->m_length;

    std::int32_t next = enterEndIndex + 1 < vertexCount ? enterEndIndex + 1 : 0;
    // With three or more vertices below the line, the second point is the neighbour of the first
    // rather than the last one below, so its height is computed again.
    if (next != exitStartIndex) {
        exitStartIndex = next;
        exitSepN = knDot(nLocal, vertices[exitStartIndex] - v1Local);
    }
    dirProj2 = knDot(dirLocal, vertices[exitStartIndex] - v1Local);

    // Interpolation is used only when the edge's end falls properly between the two vertices;
    // otherwise the vertex's own depth is taken.
    const float k_ratioSlop = 100.0f * KN_FLT_EPSILON;

    knManifoldPoint& point0 = manifold->points[0];
    point0.id.referenceEdge = 0;
    point0.id.incidentEdge = std::uint8_t(enterEndIndex);
    point0.id.incidentVertex = kn_nullFeature;
    point0.id.flip = 0;
    if (dirProj1 > length) {
        point0.localPoint1 = v2Local;
        point0.localPoint2 = edge->m_v2;
        // The point moves back to v2 and its depth is interpolated there. With length 4,
        // projections 5 and 3 and depths -0.2 and -0.4, ratio is 0.5 and the depth is -0.3.
        float ratio = (length - dirProj2) / (dirProj1 - dirProj2);
        if (ratio > k_ratioSlop && ratio < 1.0f)
            point0.separation = exitSepN * (1.0f - ratio) + enterSepN * ratio;
        else
            point0.separation = enterSepN;
    } else {
        point0.localPoint1 = vertices[enterEndIndex];
        point0.localPoint2 = knMulT(xf2, knMul(xf1, vertices[enterEndIndex]));
        point0.separation = enterSepN;
    }

    knManifoldPoint& point1 = manifold->points[1];
    point1.id.referenceEdge = 0;
    point1.id.incidentEdge = std::uint8_t(exitStartIndex);
    point1.id.incidentVertex = kn_nullFeature;
    point1.id.flip = 0;
    if (dirProj2 < 0.0f) {
        point1.localPoint1 = v1Local;
        point1.localPoint2 = edge->m_v1;
        // Here the ratio runs from the first vertex to the second. Projections 3 and -1 give 0.75,
        // so depths -0.2 and -0.4 yield -0.35 at v1.
        float ratio = (-dirProj1) / (dirProj2 - dirProj1);
        if (ratio > k_ratioSlop && ratio < 1.0f)
            point1.separation = enterSepN * (1.0f - ratio) + exitSepN * ratio;
        else
            point1.separation = exitSepN;
    } else {
        // A vertex within the edge's end is used as it is, with its own height as the depth.
        point1.localPoint1 = vertices[exitStartIndex];
        point1.localPoint2 = knMulT(xf2, knMul(xf1, vertices[exitStartIndex]));
        point1.separation = exitSepN;
    }
}
