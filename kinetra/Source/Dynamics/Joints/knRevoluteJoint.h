#pragma once
// Pins a point of body 2 to a point of body 1; the relative rotation is free, with an optional
// angle limit and an optional motor. The point and an active limit are solved as one block.
#include "Dynamics/Joints/knLimitMotorJoint.h"

#include <cstddef>

struct knRevoluteJointDef : knJointDef {
    knRevoluteJointDef() { type = e_revoluteJoint; }
    knJointDef* Clone() const override { return new (std::nothrow) knRevoluteJointDef(*this); }

    // Both bodies and the anchor as a world point; the reference angle is their present angle.
    void Initialize(knBody* body1, knBody* body2, const knVec2& anchor);

    // Filled by the physics object before the engine fields are worked out from them.
    knVec2 anchor1 = knVec2(0.0f, 0.0f), anchor2 = knVec2(0.0f, 0.0f);
    std::uint8_t anchorMode1 = 0, anchorMode2 = 0;

    knVec2 localAnchor1 = knVec2(0.0f, 0.0f);
    knVec2 localAnchor2 = knVec2(0.0f, 0.0f);
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerAngle = 0.0f;
    float upperAngle = 0.0f;
    bool enableMotor = false;
    float motorSpeed = 0.0f;
    float maxMotorTorque = 0.0f;
};

class knRevoluteJoint : public knLimitMotorJoint {
public:
    knRevoluteJoint(const knRevoluteJointDef* def, const knWorldSettings* settings);

    knVec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;

    float GetJointAngle() const;
    float GetJointSpeed() const;
    // The accumulated motor impulse of the last step, not multiplied by an inverse time step.
    float GetMotorTorque() const { return m_motorImpulse; }

    void SetMaxMotorTorque(float torque) { SetMaxMotor(torque); }

    void InitVelocityConstraints(const knTimeStep& step) override;
    void SolveVelocityConstraints(const knTimeStep& step) override;
    // One velocity iteration over joints[begin] and the revolute joints that follow it up to
    // end, each solved as SolveVelocityConstraints would; answers the index after the last.
    // In a chain each joint waits on the body the one before it changed: the run hands that
    // body's velocities on in registers rather than through memory. joints[begin] must be a
    // revolute joint.
    static std::int32_t SolveVelocityRun(knJoint* const* joints, std::int32_t begin, std::int32_t end,
                                         const knTimeStep& step);
    bool SolvePositionConstraints(float baumgarte) override;
    // The same for the position corrections, over up to count joints stride apart from
    // joints[0] (a revolute joint) while they are revolute joints: each corrected as
    // SolvePositionConstraints would, *okay cleared where one is not within its tolerance.
    // Answers how many it corrected.
    static std::int32_t SolvePositionRun(knJoint* const* joints, std::ptrdiff_t stride, std::int32_t count,
                                         bool* okay);

    knVec3 m_impulse; // the point rows, then the limit
    knMat33 m_mass;
    float m_referenceAngle;

    // Fixed through the velocity iterations of a step, so worked out once in its set-up: the
    // anchor arms and the point block's inverse determinant.
    knVec2 m_r1, m_r2;
    float m_invDet22;
    // The point rows' inverse, and what it turns each body by per unit of relative velocity.
    knMat22 m_pointInverse;
    knVec2 m_pointTurn1, m_pointTurn2;
    // The point and limit block's part of Cramer's rule, for a limit at work with a regular
    // block (m_limitBlockReady); otherwise each solve works the block out and reports.
    knVec3 m_limitCross23;
    float m_limitInvDet;
    bool m_limitBlockReady;

    // One over the bodies' summed inverse masses (zero where neither moves), for the halving of
    // a large separation, and that sum.
    float m_particleMass, m_invMassSum;
    // The position corrections' values of the two bodies side by side (body 1's in the low
    // lanes): the arms' x and y each twice, the inverse masses, their halves, the inverse
    // inertias.
    knSimd::V4f m_laneArmX, m_laneArmY, m_laneInvMass, m_laneHalfInvMass, m_laneInvI;

private:
    bool LimitActs() const { return m_enableLimit && m_limitState != e_inactiveLimit; }
    void PreparePointSolve();
    void SolvePointVelocity();
    // The same on velocities held by the caller, which writes them back.
    void SolvePointVelocity(knVec2& v1, float& w1, knVec2& v2, float& w2);
    [[gnu::noinline]] void SolveMotorAndLimitVelocity(const knTimeStep& step);
    [[gnu::noinline]] bool CorrectLimitAndPoint();
    // The limit's part of it: both bodies turned towards the limit; answers the angular error.
    float CorrectLimit();
    bool CorrectPoint(float angularError);
    struct PointCorrection;
};
