/*
 * Implements a convex, counter-clockwise polygon whose vertices, normals and core vertices sit in
 * memory directly behind the object. The constructor copies the outline, checks it, then derives
 * centroid, oriented box and core polygon in that order, as the core needs normals and centroid.
 * Later queries read these results: the outline serves containment, segments, mass and buoyancy,
 * the box serves the bounds, and the core serves Support and the sweep radius. World-space input
 * is mostly turned into body coordinates so that the stored arrays need no transforming.
 */
#include "Collision/Shapes/knPolygonShape.h"

#include "Common/knSettings.h"

#include <vector>

static const char* const kn_unit = "Source\\Collision\\Shapes\\knPolygonShape";

static const float kn_inv3 = 1.0f / 3.0f;

// Scratch storage that stays on the stack for the usual vertex counts.
template <typename T> class ScratchArray {
public:
    // For up to 32 elements m_data points into this same object, so an instance has to stay where
    // it was built.
    explicit ScratchArray(std::int32_t n) {
        if (n > kLocal) {
            m_heap.resize(std::size_t(n));
            m_data = m_heap.data();
        } else {
            m_data = m_local;
        }
    }
    T& operator[](std::int32_t i) { return m_data[i]; }

private:
    static constexpr std::int32_t kLocal = 32;
    T m_local[kLocal]{};
    std::vector<T> m_heap;
    T* m_data;
};

// Bytes to reserve for one polygon: the object plus three arrays of vertexCount vectors, 12
// vectors for a quad. The constructor writes behind this, so a plain allocation of the class size
// is too small.
std::int32_t knPolygonShape::BlockSize(std::int32_t vertexCount) {
    return std::int32_t(sizeof(knPolygonShape) + 3 * sizeof(knVec2) * std::size_t(vertexCount));
}

// Sums signed triangles between the origin and the edges. Counter-clockwise outlines give a
// positive area wherever the origin lies, because parts outside the outline cancel.
float knPolygonShape::ComputeArea(const knVec2* vs, std::int32_t count) {
    float area = 0.0f;
    for (std::int32_t i = 0; i < count; ++i) {
        const knVec2& p2 = vs[i];
        const knVec2& p3 = i + 1 < count ? vs[i + 1] : vs[0];
        area += 0.5f * knCross(p2, p3);
    }
    return area;
}

knVec2 knPolygonShape::ComputeCentroid(const knVec2* vs, std::int32_t count) {
    knAssert(count >= 3);
    knVec2 c(0.0f, 0.0f);
    float area = 0.0f;
    // Fan of triangles from the origin.
    for (std::int32_t i = 0; i < count; ++i) {
        const knVec2& p2 = vs[i];
        const knVec2& p3 = i + 1 < count ? vs[i + 1] : vs[0];
        float triangleArea = 0.5f * knCross(p2, p3);
        area += triangleArea;
        // A triangle's centroid is the mean of its corners; the origin is one of them and adds
        // nothing to the sum.
        c += triangleArea * kn_inv3 * (p2 + p3);
    }
    knAssert(area > KN_FLT_EPSILON);
    // Keeps an exact zero out of the division; the undivided sum is returned then.
    if (area == 0.0f) return c;
    c.x /= area;
    c.y /= area;
    return c;
}

// Tries a box flush with each edge in turn and keeps a small one. Vertices are measured in the
// edge's own frame, with root as its origin.
void knPolygonShape::ComputeOBB(knOBB* obb, const knVec2* vs, std::int32_t count) {
    ScratchArray<knVec2> p(count + 1);
    for (std::int32_t i = 0; i < count; ++i) p[i] = vs[i];
    // Repeating the first vertex lets the closing edge be handled without wrapping the index.
    p[count] = p[0];

    float minArea = KN_FLT_MAX;
    for (std::int32_t i = 1; i <= count; ++i) {
        knVec2 root = p[i - 1];
        knVec2 ux = p[i] - root;
        float length = ux.Normalize();
        knAssert(length > KN_FLT_EPSILON);
        knVec2 uy(-ux.y, ux.x);
        knVec2 lower(KN_FLT_MAX, KN_FLT_MAX);
        knVec2 upper(-KN_FLT_MAX, -KN_FLT_MAX);
        for (std::int32_t j = 0; j < count; ++j) {
            knVec2 d = p[j] - root;
            knVec2 r(knDot(ux, d), knDot(uy, d));
            lower = knMin(lower, r);
            upper = knMax(upper, r);
        }
        // With the 5% margin, near ties stay with the earlier edge: a 4 by 1 rectangle gives about
        // 4 for all edges, and 4 is not below 3.8. The kept box may thus be slightly larger than
        // the best one.
        float area = (upper.x - lower.x) * (upper.y - lower.y);
        // A later edge replaces the kept box only when its box is clearly smaller.
        if (area < 0.95f * minArea) {
            minArea = area;
            obb->R.col1 = ux;
            obb->R.col2 = uy;
            knVec2 center = 0.5f * (lower + upper);
            // The middle was measured in the edge's frame, so it is rotated back and moved by root
            // into body coordinates.
            obb->center = root + knMul(obb->R, center);
            obb->extents = 0.5f * (upper - lower);
        }
    }
    knAssert(minArea < KN_FLT_MAX);
}

knPolygonShape::knPolygonShape(const knShapeDef* def, const knWorldSettings* settings)
    : knShape(def, settings) {
    knAssert(def->type == e_polygonShape);
    m_type = e_polygonShape;
    const knPolygonDef* poly = static_cast<const knPolygonDef*>(def);

    m_vertexCount = poly->vertexCount;
    knAssert(3 <= m_vertexCount);
    // The object must have been placed in a block of at least BlockSize(vertexCount) bytes, since
    // these arrays lie past its end.
    auto* arrays = reinterpret_cast<knVec2*>(reinterpret_cast<unsigned char*>(this) + sizeof(knPolygonShape));
    m_vertices = arrays;
    m_normals = arrays + m_vertexCount;
    m_coreVertices = arrays + 2 * m_vertexCount;
    std::int32_t n = m_vertexCount;
    for (std::int32_t i = 0; i < n; ++i) m_vertices[i] = poly->vertices[i];

    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t i2 = i + 1 < n ? i + 1 : 0;
        knVec2 edge = m_vertices[i2] - m_vertices[i];
        if (knDot(edge, edge) <= KN_FLT_EPSILON * KN_FLT_EPSILON)
            knMessageFailed("Invalid Polygon Created! Polygon Edge is too Short!");
        // Turning the edge clockwise points the normal outwards for a counter-clockwise outline:
        // edge (1,0) gives (0,-1).
        m_normals[i] = knVec2(edge.y, -edge.x);
        m_normals[i].Normalize();
    }

    // Every vertex must lie more than the linear slop behind every edge it is not on.
    for (std::int32_t i = 0; i < n; ++i) {
        for (std::int32_t j = 0; j < n; ++j) {
            // An edge's own two ends lie on its line, at distance zero, and would fail the test.
            if (j == i || j == (i + 1) % n) continue;
            float s = knDot(m_normals[i], m_vertices[j] - m_vertices[i]);
            if (s >= -m_settings->kn_linearSlop)
                knMessageFailed("Invalid Polygon Created! Polygon isn't Convex or too Thin!");
        }
    }

    // The outline must turn counter-clockwise at every vertex from 1 to n - 1.
    for (std::int32_t i = 1; i < n; ++i) {
        // The cross product of unit normals is the sine of the turn; rounding may carry it past 1,
        // where the arcsine is undefined. A square's corner gives 1, a turn of 90 degrees.
        float cross = knClamp(knCross(m_normals[i - 1], m_normals[i]), -1.0f, 1.0f);
        float angle = knAsinf(cross);
        if (angle <= m_settings->kn_angularSlop)
            knMessageFailed("Invalid Polygon Created! Polygon isn't Clockwise!");
    }

    m_centroid = ComputeCentroid(poly->vertices, poly->vertexCount);
    ComputeOBB(&m_obb, m_vertices, m_vertexCount);

    // The core polygon lies the time-of-impact slop inside the outline along both edge normals.
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t i1 = i - 1 >= 0 ? i - 1 : n - 1;
        knVec2 n1 = m_normals[i1];
        knVec2 n2 = m_normals[i];
        knVec2 v = m_vertices[i] - m_centroid;
        // Distances from the centroid to the two adjoining edges, less the slop. A negative one
        // means the slop reaches past the centroid.
        knVec2 d(knDot(n1, v) - m_settings->kn_toiSlop, knDot(n2, v) - m_settings->kn_toiSlop);
        if (d.x < 0.0f || d.y < 0.0f) knMessageFailed("Invalid Polygon Created! Core Shape got too Small!");
        knMat22 A;
        // The rows of A are the two normals, so Solve finds the point at both distances. For the
        // corner (1,1) of a square centred on the origin with slop 0.1, d is (0.9,0.9) and so is
        // the core vertex.
        A.col1.x = n1.x, A.col2.x = n1.y;
        A.col1.y = n2.x, A.col2.y = n2.y;
        m_coreVertices[i] = A.Solve(d, kn_mathHeaderInShapes) + m_centroid;
    }
}

// The point is inside unless it lies in front of some edge; points on the outline count as inside.
bool knPolygonShape::TestPoint(const knXForm& xf, const knVec2& p) const {
    knVec2 pLocal = knMulT(xf.R, p - xf.position);
    for (std::int32_t i = 0; i < m_vertexCount; ++i)
        if (knDot(m_normals[i], pLocal - m_vertices[i]) > 0.0f) return false;
    return true;
}

// Clips the segment against the edges' half-planes, narrowing [lower, upper]. For a square from -1
// to 1 and a segment from (-3,0) to (1,0), the left edge gives -2/-4, so lower becomes 0.5 and the
// hit is at x = -1.
knSegmentCollide knPolygonShape::TestSegment(const knXForm& xf, float* lambda, knVec2* normal,
                                             const knSegment& segment, float maxLambda) const {
    float lower = 0.0f, upper = maxLambda;
    knVec2 p1 = knMulT(xf.R, segment.p1 - xf.position);
    knVec2 p2 = knMulT(xf.R, segment.p2 - xf.position);
    knVec2 d = p2 - p1;
    std::int32_t index = -1;

    for (std::int32_t i = 0; i < m_vertexCount; ++i) {
        float numerator = knDot(m_normals[i], m_vertices[i] - p1);
        float denominator = knDot(m_normals[i], d);
        if (denominator == 0.0f) {
            // The segment runs parallel to this edge and in front of it, so it cannot enter.
            if (numerator < 0.0f) return e_missCollide;
        } else if (denominator < 0.0f && numerator < lower * denominator) {
            // The segment enters through this edge later than through earlier ones. The test
            // multiplies by a negative denominator, which is why its comparison looks reversed.
            lower = numerator / denominator;
            index = i;
        } else if (denominator > 0.0f && numerator < upper * denominator) {
            upper = numerator / denominator;
        }
        if (upper < lower) return e_missCollide;
    }

    knAssert(0.0f <= lower && lower <= maxLambda);

    // Without an entry edge the start was already inside, or on the outline, and *normal stays
    // unwritten.
    if (index >= 0) {
        *lambda = lower;
        *normal = knMul(xf.R, m_normals[index]);
        return e_hitCollide;
    }
    *lambda = 0.0f;
    return e_startsInsideCollide;
}

// Bounds the oriented box, not the vertices, so the cost does not grow with the vertex count but
// the result can be looser than the polygon.
void knPolygonShape::ComputeAABB(knAABB* aabb, const knXForm& xf) const {
    knMat22 R = knMul(xf.R, m_obb.R);
    // Absolute values turn half-extents into world half-sizes: (2,1) rotated by 90 degrees becomes
    // (1,2).
    knMat22 absR = knAbs(R);
    knVec2 h = knMul(absR, m_obb.extents);
    knVec2 position = xf.position + knMul(xf.R, m_obb.center);
    aabb->lowerBound = position - h;
    aabb->upperBound = position + h;
}

// Joins the boxes of the two end poses; a corner swinging out between them is not accounted for.
void knPolygonShape::ComputeSweptAABB(knAABB* aabb, const knXForm& xf1, const knXForm& xf2) const {
    knAABB aabb1, aabb2;
    ComputeAABB(&aabb1, xf1);
    ComputeAABB(&aabb2, xf2);
    aabb->lowerBound = knMin(aabb1.lowerBound, aabb2.lowerBound);
    aabb->upperBound = knMax(aabb1.upperBound, aabb2.upperBound);
}

void knPolygonShape::ComputeMass(knMassData* massData) const {
    knAssert(m_vertexCount >= 3);
    knVec2 center(0.0f, 0.0f);
    float area = 0.0f;
    float I = 0.0f;
    // Triangles fanned from the body origin.
    for (std::int32_t i = 0; i < m_vertexCount; ++i) {
        knVec2 e1 = m_vertices[i];
        knVec2 e2 = i + 1 < m_vertexCount ? m_vertices[i + 1] : m_vertices[0];
        float D = knCross(e1, e2);
        float triangleArea = 0.5f * D;
        area += triangleArea;
        center += triangleArea * kn_inv3 * (e1 + e2);
        // The mean-square terms of a triangle with one corner at the origin. For a square from -1
        // to 1, a bottom-edge triangle has D = 2 and terms 1/12 and 3/12, adding 2/3; all four
        // give 8/3.
        float intx2 = kn_inv3 * 0.25f * (e1.x * e1.x + e2.x * e1.x + e2.x * e2.x);
        float inty2 = kn_inv3 * 0.25f * (e1.y * e1.y + e2.y * e1.y + e2.y * e2.y);
        I += D * (intx2 + inty2);
    }
    massData->mass = m_density * area;
    knAssert(area > KN_FLT_EPSILON);
    if (area != 0.0f) {
        center.x /= area;
        center.y /= area;
    }
    massData->center = center;
    massData->I = m_density * I; // about the body origin
}

// Covers the core vertices, not the outer ones. The centre is in body coordinates, and the result
// holds for that centre alone.
void knPolygonShape::UpdateSweepRadius(const knVec2& center) {
    m_sweepRadius = 0.0f;
    for (std::int32_t i = 0; i < m_vertexCount; ++i) {
        knVec2 d = m_coreVertices[i] - center;
        m_sweepRadius = knMax(m_sweepRadius, d.Length());
    }
}

knVec2 knPolygonShape::Support(const knXForm& xf, const knVec2& d) const {
    // Turning the direction once into body coordinates saves transforming all vertices; only the
    // winner is transformed. On a tie the lowest index stays.
    knVec2 dLocal = knMulT(xf.R, d);
    std::int32_t bestIndex = 0;
    float bestValue = knDot(m_coreVertices[0], dLocal);
    for (std::int32_t i = 1; i < m_vertexCount; ++i) {
        float value = knDot(m_coreVertices[i], dLocal);
        if (value > bestValue) {
            bestIndex = i;
            bestValue = value;
        }
    }
    return knMul(xf, m_coreVertices[bestIndex]);
}

float knPolygonShape::ComputeSubmergedArea(const knVec2& normal, float offset, const knXForm& xf,
                                           knVec2* centroid) const {
    knVec2 normalL = knMulT(xf.R, normal);
    // Restates the surface line in body coordinates, so that depths can be taken from the stored
    // vertices.
    float offsetL = offset - knDot(normal, xf.position);
    std::int32_t n = m_vertexCount;

    ScratchArray<float> depths(n);
    std::int32_t diveCount = 0;
    // Will hold the last dry vertex before the submerged run; outoIndex will hold the last
    // submerged one.
    std::int32_t intoIndex = -1;
    std::int32_t outoIndex = -1;
    bool lastSubmerged = false;
    for (std::int32_t i = 0; i < n; ++i) {
        depths[i] = knDot(normalL, m_vertices[i]) - offsetL;
        // Vertices on the surface or within the epsilon of it count as dry, so the depths at a
        // crossing always differ.
        bool isSubmerged = depths[i] < -KN_FLT_EPSILON;
        if (i > 0) {
            if (isSubmerged) {
                if (!lastSubmerged) {
                    intoIndex = i - 1;
                    ++diveCount;
                }
            } else if (lastSubmerged) {
                outoIndex = i - 1;
                ++diveCount;
            }
        }
        lastSubmerged = isSubmerged;
    }

    switch (diveCount) {
        case 0:
            // No change of side was seen, so the last vertex speaks for all of them.
            if (lastSubmerged) {
                knMassData md;
                ComputeMass(&md);
                *centroid = knMul(xf, md.center);
                // A massless polygon has no mass to divide: its area is what every other case
                // answers.
                return m_density != 0.0f ? md.mass / m_density : ComputeArea(m_vertices, n);
            }
            return 0.0f;
        case 1:
            // One crossing seen means the other lies on the closing edge from n - 1 to 0, which
            // the loop does not compare. With vertices 0 and 1 sunk in a quad, outoIndex is 1 and
            // intoIndex becomes 3.
            if (intoIndex == -1)
                intoIndex = n - 1;
            else
                outoIndex = n - 1;
            break;
        default: break;
    }

    std::int32_t intoIndex2 = (intoIndex + 1) % n;
    std::int32_t outoIndex2 = (outoIndex + 1) % n;
    // Fraction of the edge at which the depth reaches zero: depths 1 and -3 give -1/-4 = 0.25.
    float intoLambda = (0.0f - depths[intoIndex]) / (depths[intoIndex2] - depths[intoIndex]);
    float outoLambda = (0.0f - depths[outoIndex]) / (depths[outoIndex2] - depths[outoIndex]);
    knVec2 intoVec(m_vertices[intoIndex].x * (1.0f - intoLambda) + m_vertices[intoIndex2].x * intoLambda,
                   m_vertices[intoIndex].y * (1.0f - intoLambda) + m_vertices[intoIndex2].y * intoLambda);
    knVec2 outoVec(m_vertices[outoIndex].x * (1.0f - outoLambda) + m_vertices[outoIndex2].x * outoLambda,
                   m_vertices[outoIndex].y * (1.0f - outoLambda) + m_vertices[outoIndex2].y * outoLambda);

    float area = 0.0f;
    knVec2 center(0.0f, 0.0f);
    knVec2 p2 = m_vertices[intoIndex2];
    std::int32_t i = intoIndex2;
    // Fans triangles from the entry crossing over the sunk vertices and closes at the exit
    // crossing. In the quad with 0 and 1 sunk, these are (intoVec, 0, 1) and (intoVec, 1,
    // outoVec).
    while (i != outoIndex2) {
        i = (i + 1) % n;
        knVec2 p3 = i == outoIndex2 ? outoVec : m_vertices[i];
        float triangleArea = 0.5f * knCross(p2 - intoVec, p3 - intoVec);
        area += triangleArea;
        center += triangleArea * kn_inv3 * (intoVec + p2 + p3);
        p2 = p3;
    }
    // A sliver with no area has no centroid to divide out.
    if (!(area > 0.0f)) return 0.0f;
    center.x /= area;
    center.y /= area;
    *centroid = knMul(xf, center);
    return area;
}
