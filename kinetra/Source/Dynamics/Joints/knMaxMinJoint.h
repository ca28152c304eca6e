#pragma once
// Keeps the distance between an anchor on each body between a minimum and a maximum: free
// inside the range, held like a rigid rod at a bound it reaches. The bound is chosen once per
// step, with a look-ahead of up to one linear slop along the relative velocity.
#include "Dynamics/Joints/knLengthJoint.h"

struct knMaxMinJointDef : knJointDef {
    knMaxMinJointDef() { type = e_maxMinJoint; }
    knJointDef* Clone() const override { return new (std::nothrow) knMaxMinJointDef(*this); }

    // Both bodies, the two anchors as world points and the two bounds (taken as given).
    void Initialize(knBody* body1, knBody* body2, const knVec2& anchor1, const knVec2& anchor2, float minimum,
                    float maximum);

    knVec2 localAnchor1 = knVec2(0.0f, 0.0f);
    knVec2 localAnchor2 = knVec2(0.0f, 0.0f);
    float minLength = 0.0f;
    float maxLength = 1.0f;
};

class knMaxMinJoint : public knLengthJoint {
public:
    knMaxMinJoint(const knMaxMinJointDef* def, const knWorldSettings* settings);

    void InitVelocityConstraints(const knTimeStep& step) override;
    void SolveVelocityConstraints(const knTimeStep& step) override;
    bool SolvePositionConstraints(float baumgarte) override;

    float m_minLength;
    float m_maxLength;
    float m_targetLength;
    knLimitState m_state;
};
