#pragma once
// One straight, one-sided segment of an edge chain (solid on the side opposite its normal),
// linked to its neighbours so that the corners between them are known.
#include "Collision/Shapes/knShape.h"

class knEdgeShape : public knShape {
public:
    knEdgeShape(const knVec2& vertex1, const knVec2& vertex2, const knShapeDef* def,
                const knWorldSettings* settings);

    bool TestPoint(const knXForm& xf, const knVec2& p) const override;
    knSegmentCollide TestSegment(const knXForm& xf, float* lambda, knVec2* normal, const knSegment& segment,
                                 float maxLambda) const override;
    void ComputeAABB(knAABB* aabb, const knXForm& xf) const override;
    void ComputeSweptAABB(knAABB* aabb, const knXForm& xf1, const knXForm& xf2) const override;
    void ComputeMass(knMassData* massData) const override;
    // The signed area of the triangle between a point of the surface line and the submerged part
    // of the edge: summed over a closed chain it is the chain's submerged area.
    float ComputeSubmergedArea(const knVec2& normal, float offset, const knXForm& xf,
                               knVec2* centroid) const override;
    void UpdateSweepRadius(const knVec2& center) override;

    // World position of the core end farthest along d (the second end on a tie).
    knVec2 Support(const knXForm& xf, const knVec2& d) const;
    knVec2 GetFirstVertex(const knXForm& xf) const { return knMul(xf, m_coreV1); }

    void SetPrevEdge(knEdgeShape* edge, const knVec2& core, const knVec2& cornerDir, bool convex);
    void SetNextEdge(knEdgeShape* edge, const knVec2& core, const knVec2& cornerDir, bool convex);

    float GetLength() const { return m_length; }
    const knVec2& GetVertex1() const { return m_v1; }
    const knVec2& GetVertex2() const { return m_v2; }
    const knVec2& GetCoreVertex1() const { return m_coreV1; }
    const knVec2& GetCoreVertex2() const { return m_coreV2; }
    const knVec2& GetNormalVector() const { return m_normal; }
    const knVec2& GetDirectionVector() const { return m_direction; }
    const knVec2& GetCorner1Vector() const { return m_cornerDir1; }
    const knVec2& GetCorner2Vector() const { return m_cornerDir2; }
    bool Corner1IsConvex() const { return m_cornerConvex1; }
    bool Corner2IsConvex() const { return m_cornerConvex2; }
    knEdgeShape* GetNextEdge() const { return m_nextEdge; }
    knEdgeShape* GetPrevEdge() const { return m_prevEdge; }

    knVec2 m_v1;
    knVec2 m_v2;
    knVec2 m_coreV1;
    knVec2 m_coreV2;
    float m_length;
    knVec2 m_normal;
    knVec2 m_direction;
    knVec2 m_cornerDir1;
    knVec2 m_cornerDir2;
    // An end that is not linked to a neighbour has no corner to be convex.
    bool m_cornerConvex1;
    bool m_cornerConvex2;
    knEdgeShape* m_nextEdge;
    knEdgeShape* m_prevEdge;
};
