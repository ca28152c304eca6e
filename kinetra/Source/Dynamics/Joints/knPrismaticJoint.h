#pragma once
// Lets body 2 slide along an axis fixed in body 1 and keeps the relative angle, with an optional
// translation limit and an optional motor along the axis.
#include "Dynamics/Joints/knLimitMotorJoint.h"

struct knPrismaticJointDef : knJointDef {
    knPrismaticJointDef() { type = e_prismaticJoint; }
    knJointDef* Clone() const override { return new (std::nothrow) knPrismaticJointDef(*this); }

    // Both bodies, the anchor as a world point and the axis as a world vector.
    void Initialize(knBody* body1, knBody* body2, const knVec2& anchor, const knVec2& axis);

    knVec2 anchor1 = knVec2(0.0f, 0.0f), anchor2 = knVec2(0.0f, 0.0f);
    std::uint8_t anchorMode1 = 0, anchorMode2 = 0;
    float axisAngle = 0.0f;
    std::uint8_t axisAngleMode = 0;

    knVec2 localAnchor1 = knVec2(0.0f, 0.0f);
    knVec2 localAnchor2 = knVec2(0.0f, 0.0f);
    knVec2 localAxis1 = knVec2(1.0f, 0.0f);
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerTranslation = 0.0f;
    float upperTranslation = 0.0f;
    bool enableMotor = false;
    float maxMotorForce = 0.0f;
    float motorSpeed = 0.0f;
};

class knPrismaticJoint : public knLimitMotorJoint {
public:
    knPrismaticJoint(const knPrismaticJointDef* def, const knWorldSettings* settings);

    knVec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    float GetJointTranslation() const;
    float GetJointSpeed() const;
    // The accumulated motor impulse, not a force.
    float GetMotorForce() const { return m_motorImpulse; }

    void SetMaxMotorForce(float force) { SetMaxMotor(force); }

    void InitVelocityConstraints(const knTimeStep& step) override;
    void SolveVelocityConstraints(const knTimeStep& step) override;
    bool SolvePositionConstraints(float baumgarte) override;

    knVec2 m_localXAxis1;
    knVec2 m_localYAxis1;
    float m_referenceAngle;
    knVec2 m_axis, m_perp;
    float m_s1, m_s2;
    float m_a1, m_a2;
    knMat33 m_K;
    knVec3 m_impulse; // the perpendicular and angular rows, then the limit

    // The translation as the position iterations see it: from the bodies' sweeps and present
    // rotations (the iterations move the sweeps' centres; the transforms' positions follow only
    // after the last of them), as the joint's own position step reads it.
    float GetSweepTranslation() const;
};

// The translation along body 1's axis and its rate, shared with the line joint.
float knJointTranslation(const knBody* b1, const knBody* b2, const knVec2& localAnchor1,
                         const knVec2& localAnchor2, const knVec2& localAxis1);
float knJointTranslationSpeed(const knBody* b1, const knBody* b2, const knVec2& localAnchor1,
                              const knVec2& localAnchor2, const knVec2& localAxis1);
