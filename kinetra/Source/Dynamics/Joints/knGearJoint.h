#pragma once
// Couples two revolute or prismatic joints so that coordinate1 + ratio * coordinate2 stays
// constant. It acts on the second bodies of the coupled joints; their first bodies serve as its
// grounds.
#include "Dynamics/Joints/knJoint.h"

class knRevoluteJoint;
class knPrismaticJoint;

struct knGearJointDef : knJointDef {
    knGearJointDef() { type = e_gearJoint; }
    knJointDef* Clone() const override { return new (std::nothrow) knGearJointDef(*this); }

    std::int32_t jointRef1 = 0, jointRef2 = 0;
    std::uint8_t jointRefMode1 = 0, jointRefMode2 = 0;

    knJoint* joint1 = nullptr;
    knJoint* joint2 = nullptr;
    float ratio = 1.0f;
};

struct knJacobian {
    knVec2 linear1;
    float angular1;
    knVec2 linear2;
    float angular2;

    void SetZero() {
        linear1.SetZero();
        angular1 = 0.0f;
        linear2.SetZero();
        angular2 = 0.0f;
    }
    float Compute(const knVec2& x1, float a1, const knVec2& x2, float a2) const {
        return knDot(linear1, x1) + angular1 * a1 + knDot(linear2, x2) + angular2 * a2;
    }
};

class knGearJoint : public knTwoAnchorJoint {
public:
    // The definition's coupled joints are checked by the factory before this runs.
    knGearJoint(const knGearJointDef* def, const knWorldSettings* settings);

    knVec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    float GetRatio() const { return m_ratio; }
    // True when the gear is built on the joint.
    bool Couples(const knJoint* joint) const;

    void InitVelocityConstraints(const knTimeStep& step) override;
    void SolveVelocityConstraints(const knTimeStep& step) override;
    bool SolvePositionConstraints(float baumgarte) override;

    knBody* m_ground1;
    knBody* m_ground2;
    knRevoluteJoint* m_revolute1;
    knPrismaticJoint* m_prismatic1;
    knRevoluteJoint* m_revolute2;
    knPrismaticJoint* m_prismatic2;
    knVec2 m_groundAnchor1;
    knVec2 m_groundAnchor2;
    knJacobian m_J;
    float m_constant;
    float m_ratio;
    float m_mass;
    float m_impulse;
};
