/*
 * Declares the disc as a centre and a radius behind the common shape interface, so code holding a
 * knShape reaches its queries by virtual call.
 */
#pragma once
// A solid disc fixed to a body.
#include "Collision/Shapes/knShape.h"

class knCircleShape : public knShape {
public:
    knCircleShape(const knShapeDef* def, const knWorldSettings* settings);

    bool TestPoint(const knXForm& xf, const knVec2& p) const override;
    knSegmentCollide TestSegment(const knXForm& xf, float* lambda, knVec2* normal, const knSegment& segment,
                                 float maxLambda) const override;
    void ComputeAABB(knAABB* aabb, const knXForm& xf) const override;
    void ComputeSweptAABB(knAABB* aabb, const knXForm& xf1, const knXForm& xf2) const override;
    void ComputeMass(knMassData* massData) const override;
    float ComputeSubmergedArea(const knVec2& normal, float offset, const knXForm& xf,
                               knVec2* centroid) const override;
    void UpdateSweepRadius(const knVec2& center) override;

    const knVec2& GetLocalPosition() const { return m_localPosition; }
    float GetRadius() const { return m_radius; }

    // In body coordinates: queries need the body's transform to place it in the world, while
    // ComputeMass reports it directly as the centre of mass.
    knVec2 m_localPosition;
    float m_radius;
};
