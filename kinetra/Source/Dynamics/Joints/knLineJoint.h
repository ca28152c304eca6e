#pragma once
// Lets an anchor of body 2 slide along an axis fixed in body 1 while both bodies turn freely,
// with an optional translation limit and an optional motor along the axis.
#include "Dynamics/Joints/knAxialJoint.h"

struct knLineJointDef : knAxialJointDef {
    knLineJointDef() { type = e_lineJoint; }
    knJointDef* Clone() const override { return new (std::nothrow) knLineJointDef(*this); }
};

class knLineJoint : public knAxialJoint {
public:
    knLineJoint(const knLineJointDef* def, const knWorldSettings* settings);

    knVec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    void InitVelocityConstraints(const knTimeStep& step) override;
    void SolveVelocityConstraints(const knTimeStep& step) override;
    bool SolvePositionConstraints(float baumgarte) override;

    knMat22 m_K;
    knVec2 m_impulse; // the perpendicular row, then the limit

    // The kind's rows, for the steps the axial kinds share (knAxialRows.h).
    void RowImpulses(const knVec2& f, knVec2* P, float* L1, float* L2) const;
    knVec2 WarmStartImpulse() const { return knVec2(m_impulse.x, m_motorImpulse + m_impulse.y); }
    void SolveRows(float perpSpeed, knVec2* v1, float* w1, knVec2* v2, float* w2);
    knVec2 PositionImpulse(bool limitActive, float C1, float C2, float relativeAngle, float* angularError);
};
