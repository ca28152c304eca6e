#pragma once
// The joints that let an anchor of body 2 slide along an axis fixed in body 1: the prismatic
// joint (which also keeps the relative angle) and the line joint (which lets both bodies turn).
// Their definitions, their axis and lever arms, and what they report of the translation are one;
// the kinds add their own rows and impulse vector.
#include "Dynamics/Joints/knLimitMotorJoint.h"

struct knAxialJointDef : knJointDef {
    // Both bodies, the anchor as a world point and the axis as a world vector.
    void Initialize(knBody* body1, knBody* body2, const knVec2& anchor, const knVec2& axis);

    knVec2 anchor1 = knVec2(0.0f, 0.0f), anchor2 = knVec2(0.0f, 0.0f);
    std::uint8_t anchorMode1 = 0, anchorMode2 = 0;
    float axisAngle = 0.0f;
    std::uint8_t axisAngleMode = 0;

    knVec2 localAnchor1 = knVec2(0.0f, 0.0f);
    knVec2 localAnchor2 = knVec2(0.0f, 0.0f);
    knVec2 localAxis1 = knVec2(1.0f, 0.0f);
    bool enableLimit = false;
    float lowerTranslation = 0.0f;
    float upperTranslation = 0.0f;
    bool enableMotor = false;
    float maxMotorForce = 0.0f;
    float motorSpeed = 0.0f;
};

class knAxialJoint : public knLimitMotorJoint {
public:
    float GetJointTranslation() const;
    float GetJointSpeed() const;
    // The accumulated motor impulse, not a force.
    float GetMotorForce() const { return m_motorImpulse; }

    void SetMaxMotorForce(float force) { SetMaxMotor(force); }

    knVec2 m_localXAxis1;
    knVec2 m_localYAxis1;
    knVec2 m_axis, m_perp;
    float m_s1, m_s2;
    float m_a1, m_a2;

protected:
    // unit: the source path the kind's reports name.
    knAxialJoint(const knAxialJointDef* def, const knWorldSettings* settings, const char* unit);
};
