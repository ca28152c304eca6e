#pragma once
// Drags a point of body 2 towards a movable world target with a soft spring, limited to a
// maximum force. Body 1 takes no part.
#include "Dynamics/Joints/knJoint.h"

struct knMouseJointDef : knJointDef {
    knMouseJointDef() { type = e_mouseJoint; }
    knJointDef* Clone() const override { return new (std::nothrow) knMouseJointDef(*this); }

    knVec2 anchor = knVec2(0.0f, 0.0f);
    std::uint8_t anchorMode = 0;

    knVec2 target = knVec2(0.0f, 0.0f);
    float maxForce = 0.0f;
    float frequencyHz = 5.0f;
    float dampingRatio = 0.7f;
};

class knMouseJoint : public knJoint {
public:
    knMouseJoint(const knMouseJointDef* def, const knWorldSettings* settings);

    knVec2 GetAnchor1() const override { return m_target; }
    knVec2 GetAnchor2() const override;
    knVec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    // Wakes body 2 only when it is asleep.
    void SetTarget(const knVec2& target);

    void InitVelocityConstraints(const knTimeStep& step) override;
    void SolveVelocityConstraints(const knTimeStep& step) override;
    bool SolvePositionConstraints(float baumgarte) override;

    knVec2 m_localAnchor;
    knVec2 m_target;
    knVec2 m_impulse;
    knMat22 m_mass;
    knVec2 m_C;
    float m_maxForce;
    float m_frequencyHz;
    float m_dampingRatio;
    float m_beta;
    float m_gamma;
};
