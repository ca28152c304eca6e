#pragma once
// Lets body 2 slide along an axis fixed in body 1 and keeps the relative angle, with an optional
// translation limit and an optional motor along the axis.
#include "Dynamics/Joints/knAxialJoint.h"

struct knPrismaticJointDef : knAxialJointDef {
    knPrismaticJointDef() { type = e_prismaticJoint; }
    knJointDef* Clone() const override { return new (std::nothrow) knPrismaticJointDef(*this); }

    // Both bodies, the anchor as a world point and the axis as a world vector; the relative angle
    // kept is the bodies' present one.
    void Initialize(knBody* body1, knBody* body2, const knVec2& anchor, const knVec2& axis);

    float referenceAngle = 0.0f;
};

class knPrismaticJoint : public knAxialJoint {
public:
    knPrismaticJoint(const knPrismaticJointDef* def, const knWorldSettings* settings);

    knVec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    void InitVelocityConstraints(const knTimeStep& step) override;
    void SolveVelocityConstraints(const knTimeStep& step) override;
    bool SolvePositionConstraints(float baumgarte) override;

    float m_referenceAngle;
    knMat33 m_K;
    knVec3 m_impulse; // the perpendicular and angular rows, then the limit

    // The translation as the position iterations see it: from the bodies' sweeps and present
    // rotations (the iterations move the sweeps' centres; the transforms' positions follow only
    // after the last of them), as the joint's own position step reads it.
    float GetSweepTranslation() const;

    // The kind's rows, for the steps the axial kinds share (knAxialRows.h).
    void RowImpulses(const knVec3& f, knVec2* P, float* L1, float* L2) const;
    knVec3 WarmStartImpulse() const { return knVec3(m_impulse.x, m_impulse.y, m_motorImpulse + m_impulse.z); }
    void SolveRows(float perpSpeed, knVec2* v1, float* w1, knVec2* v2, float* w2);
    knVec3 PositionImpulse(bool limitActive, float C1, float C2, float relativeAngle, float* angularError);
};
