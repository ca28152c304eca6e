#pragma once
// A convex polygon fixed to a body. Its vertex, normal and core-vertex arrays live in the
// shape's own block, sized by the vertex count at run time.
#include "Collision/Shapes/knShape.h"

// An oriented bounding box, in body coordinates.
struct knOBB {
    knMat22 R; // columns are the box axes
    knVec2 center;
    knVec2 extents; // half sizes along the axes
};

class knPolygonShape : public knShape {
public:
    knPolygonShape(const knShapeDef* def, const knWorldSettings* settings);

    // Block size of a polygon of n vertices: the record and its three arrays.
    static std::int32_t BlockSize(std::int32_t vertexCount);

    bool TestPoint(const knXForm& xf, const knVec2& p) const override;
    knSegmentCollide TestSegment(const knXForm& xf, float* lambda, knVec2* normal, const knSegment& segment,
                                 float maxLambda) const override;
    void ComputeAABB(knAABB* aabb, const knXForm& xf) const override;
    void ComputeSweptAABB(knAABB* aabb, const knXForm& xf1, const knXForm& xf2) const override;
    void ComputeMass(knMassData* massData) const override;
    float ComputeSubmergedArea(const knVec2& normal, float offset, const knXForm& xf,
                               knVec2* centroid) const override;
    void UpdateSweepRadius(const knVec2& center) override;

    // World position of the core vertex farthest along the world direction d.
    knVec2 Support(const knXForm& xf, const knVec2& d) const;
    knVec2 GetFirstVertex(const knXForm& xf) const { return knMul(xf, m_coreVertices[0]); }

    const knOBB& GetOBB() const { return m_obb; }
    const knVec2& GetCentroid() const { return m_centroid; }
    std::int32_t GetVertexCount() const { return m_vertexCount; }
    const knVec2* GetVertices() const { return m_vertices; }
    const knVec2* GetNormals() const { return m_normals; }
    const knVec2* GetCoreVertices() const { return m_coreVertices; }

    // Signed area of the fan from the origin; not above KN_FLT_EPSILON for an unusable outline.
    static float ComputeArea(const knVec2* vertices, std::int32_t count);
    static knVec2 ComputeCentroid(const knVec2* vertices, std::int32_t count);
    static void ComputeOBB(knOBB* obb, const knVec2* vertices, std::int32_t count);

    knVec2 m_centroid;
    knOBB m_obb;
    knVec2* m_vertices;
    knVec2* m_normals;
    knVec2* m_coreVertices;
    std::int32_t m_vertexCount;
};
