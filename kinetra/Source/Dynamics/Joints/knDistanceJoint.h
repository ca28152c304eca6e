#pragma once
// Keeps the distance between an anchor on each body at a rest length, rigidly or as a spring
// with a frequency and a damping ratio.
#include "Dynamics/Joints/knLengthJoint.h"

struct knDistanceJointDef : knJointDef {
    knDistanceJointDef() { type = e_distanceJoint; }
    knJointDef* Clone() const override { return new (std::nothrow) knDistanceJointDef(*this); }

    // Both bodies and the two anchors as world points; the rest length is their distance.
    void Initialize(knBody* body1, knBody* body2, const knVec2& anchor1, const knVec2& anchor2);

    knVec2 anchor1 = knVec2(0.0f, 0.0f), anchor2 = knVec2(0.0f, 0.0f);
    std::uint8_t anchorMode1 = 0, anchorMode2 = 0;
    float lengthValue = 0.0f;
    std::uint8_t lengthAbsolute = 0;

    knVec2 localAnchor1 = knVec2(0.0f, 0.0f);
    knVec2 localAnchor2 = knVec2(0.0f, 0.0f);
    float length = 1.0f;
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

class knDistanceJoint : public knLengthJoint {
public:
    knDistanceJoint(const knDistanceJointDef* def, const knWorldSettings* settings);

    void InitVelocityConstraints(const knTimeStep& step) override;
    void SolveVelocityConstraints(const knTimeStep& step) override;
    bool SolvePositionConstraints(float baumgarte) override;

    float m_frequencyHz;
    float m_dampingRatio;
    float m_gamma;
    float m_bias;
    float m_length;
};
