#pragma once
// Hangs each body from a fixed ground anchor by a rope over a pulley: length1 + ratio * length2
// may not exceed a constant, and each side may not exceed its own maximum. The rope only pulls.
#include "Dynamics/Joints/knJoint.h"

struct knPulleyJointDef : knJointDef {
    knPulleyJointDef() {
        type = e_pulleyJoint;
        collideConnected = true;
    }
    knJointDef* Clone() const override { return new (std::nothrow) knPulleyJointDef(*this); }

    // Both bodies, the ground anchors and body anchors as world points, the ratio and the
    // shortest length either side keeps.
    void Initialize(knBody* body1, knBody* body2, const knVec2& groundAnchor1, const knVec2& groundAnchor2,
                    const knVec2& anchor1, const knVec2& anchor2, float ratio, float shortestLength);

    knVec2 anchor1 = knVec2(0.0f, 0.0f), anchor2 = knVec2(0.0f, 0.0f);
    std::uint8_t anchorMode1 = 0, anchorMode2 = 0;
    knVec2 groundAnchorValue1 = knVec2(0.0f, 0.0f), groundAnchorValue2 = knVec2(0.0f, 0.0f);
    std::uint8_t groundAnchorMode1 = 0, groundAnchorMode2 = 0;
    float maxLengthValue1 = 0.0f, maxLengthValue2 = 0.0f;
    std::uint8_t maxLengthAbsolute1 = 0, maxLengthAbsolute2 = 0;

    float minLength = 0.0f;
    knVec2 groundAnchor1 = knVec2(-1.0f, 1.0f);
    knVec2 groundAnchor2 = knVec2(1.0f, 1.0f);
    knVec2 localAnchor1 = knVec2(-1.0f, 0.0f);
    knVec2 localAnchor2 = knVec2(1.0f, 0.0f);
    float length1 = 0.0f;
    float maxLength1 = 0.0f;
    float length2 = 0.0f;
    float maxLength2 = 0.0f;
    float ratio = 1.0f;
};

class knPulleyJoint : public knTwoAnchorJoint {
public:
    knPulleyJoint(const knPulleyJointDef* def, const knWorldSettings* settings);

    knVec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    knVec2 GetGroundAnchor1() const;
    knVec2 GetGroundAnchor2() const;
    float GetLength1() const;
    float GetLength2() const;
    float GetRatio() const { return m_ratio; }

    void InitVelocityConstraints(const knTimeStep& step) override;
    void SolveVelocityConstraints(const knTimeStep& step) override;
    bool SolvePositionConstraints(float baumgarte) override;

    knBody* m_ground;
    knVec2 m_groundAnchor1;
    knVec2 m_groundAnchor2;
    knVec2 m_u1;
    knVec2 m_u2;
    float m_constant;
    float m_ratio;
    float m_maxLength1;
    float m_maxLength2;
    float m_pulleyMass;
    float m_limitMass1;
    float m_limitMass2;
    float m_impulse;
    float m_limitImpulse1;
    float m_limitImpulse2;
    knLimitState m_state;
    knLimitState m_limitState1;
    knLimitState m_limitState2;
};
