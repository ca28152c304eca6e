#pragma once
// The joints that hold the distance between an anchor on each body along the direction from
// anchor 1 to anchor 2: the distance joint (at a rest length, rigid or as a spring) and the
// max-min joint (at the bound it reaches). Their direction, impulse and mass, their reports and
// the row's velocity and position iterations are one; the kinds choose the target and when the
// row acts, and apply the row's inverse mass with their own reports (knLengthRows.h).
#include "Dynamics/Joints/knJoint.h"
#include "Dynamics/Joints/knLengthRows.h"

class knLengthJoint : public knTwoAnchorJoint {
public:
    knVec2 GetReactionForce(float inv_dt) const override { return (inv_dt * m_impulse) * m_u; }
    float GetReactionTorque(float inv_dt) const override {
        (void)inv_dt;
        return 0.0f;
    }

    knVec2 m_u;
    float m_impulse;
    float m_mass;

protected:
    knLengthJoint(const knJointDef* def, const knVec2& localAnchor1, const knVec2& localAnchor2,
                  const knWorldSettings* settings)
        : knTwoAnchorJoint(def, settings), m_impulse(0.0f), m_mass(0.0f) {
        m_localAnchor1 = localAnchor1;
        m_localAnchor2 = localAnchor2;
        m_u.SetZero();
    }

    // One velocity iteration of the row: impulseFor(Cdot) answers the impulse for the speed Cdot
    // at which the anchors move apart, before it is added to the accumulated one.
    template <typename ImpulseFor> void SolveLengthVelocity(ImpulseFor impulseFor) {
        knBody* b1 = m_body1;
        knBody* b2 = m_body2;

        knVec2 r1, r2;
        knAnchorArms(b1, b2, m_localAnchor1, m_localAnchor2, &r1, &r2);
        float Cdot = knLengthSpeed(b1, b2, r1, r2, m_u);
        float impulse = impulseFor(Cdot);
        m_impulse += impulse;
        knApplyAnchorImpulse(b1, b2, r1, r2, impulse * m_u);
    }

    // One position iteration towards the target length (knSolveLengthPosition).
    bool SolveLengthPosition(float target) {
        return knSolveLengthPosition(m_body1, m_body2, m_localAnchor1, m_localAnchor2, target, m_mass,
                                     m_settings, &m_u);
    }
};
