#include "Dynamics/Joints/knDistanceJoint.h"

#include "Common/knSettings.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knTimeStep.h"

static const char* const kn_unit = "Source\\Dynamics\\Joints\\knDistanceJoint";

void knDistanceJointDef::Initialize(knBody* b1, knBody* b2, const knVec2& a1, const knVec2& a2) {
    body1 = b1;
    body2 = b2;
    localAnchor1 = body1->GetLocalPoint(a1);
    localAnchor2 = body2->GetLocalPoint(a2);
    knVec2 d = a2 - a1;
    length = d.Length();
}

knDistanceJoint::knDistanceJoint(const knDistanceJointDef* def, const knWorldSettings* settings)
    : knJoint(def, settings) {
    m_localAnchor1 = def->localAnchor1;
    m_localAnchor2 = def->localAnchor2;
    m_length = def->length;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_u.SetZero();
    m_impulse = 0.0f;
    m_gamma = 0.0f;
    m_bias = 0.0f;
    m_mass = 0.0f;
}

knVec2 knDistanceJoint::GetAnchor1() const {
    return m_body1->GetWorldPoint(m_localAnchor1);
}

knVec2 knDistanceJoint::GetAnchor2() const {
    return m_body2->GetWorldPoint(m_localAnchor2);
}

knVec2 knDistanceJoint::GetReactionForce(float inv_dt) const {
    return (inv_dt * m_impulse) * m_u;
}

float knDistanceJoint::GetReactionTorque(float inv_dt) const {
    (void)inv_dt;
    return 0.0f;
}

void knDistanceJoint::InitVelocityConstraints(const knTimeStep& step) {
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;

    knVec2 r1 = knMul(b1->m_xf.R, m_localAnchor1 - b1->GetLocalCenter());
    knVec2 r2 = knMul(b2->m_xf.R, m_localAnchor2 - b2->GetLocalCenter());
    m_u = b2->m_sweep.c + r2 - b1->m_sweep.c - r1;

    float length = m_u.Length();
    if (length > m_settings->kn_linearSlop)
        m_u *= 1.0f / length;
    else
        m_u.Set(0.0f, 0.0f);

    float cr1 = knCross(r1, m_u);
    float cr2 = knCross(r2, m_u);
    float invMass = b1->m_invMass + b1->m_invI * cr1 * cr1 + b2->m_invMass + b2->m_invI * cr2 * cr2;
    // Neither body can move along the direction: the joint has nothing to act on.
    bool movable = knAssert(invMass > KN_FLT_EPSILON);
    m_mass = movable ? 1.0f / invMass : 0.0f;

    // A joint that is (or has become) rigid keeps no spring terms from an earlier step.
    m_gamma = 0.0f;
    m_bias = 0.0f;
    if (m_frequencyHz > 0.0f && movable) {
        float C = length - m_length;
        float omega = 2.0f * kn_pi * m_frequencyHz;
        float d = 2.0f * m_mass * m_dampingRatio * omega;
        float k = m_mass * omega * omega;
        float softness = step.dt * (d + step.dt * k);
        if (softness > 0.0f) {
            m_gamma = 1.0f / softness;
            m_bias = C * step.dt * k * m_gamma;
            m_mass = 1.0f / (invMass + m_gamma);
        }
    }

    if (step.warmStarting) {
        m_impulse *= step.dtRatio;
        knVec2 P = m_impulse * m_u;
        b1->m_linearVelocity -= b1->m_invMass * P;
        b1->m_angularVelocity -= b1->m_invI * knCross(r1, P);
        b2->m_linearVelocity += b2->m_invMass * P;
        b2->m_angularVelocity += b2->m_invI * knCross(r2, P);
    } else {
        m_impulse = 0.0f;
    }
}

void knDistanceJoint::SolveVelocityConstraints(const knTimeStep& step) {
    (void)step;
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;

    knVec2 r1 = knMul(b1->m_xf.R, m_localAnchor1 - b1->GetLocalCenter());
    knVec2 r2 = knMul(b2->m_xf.R, m_localAnchor2 - b2->GetLocalCenter());

    knVec2 v1 = b1->m_linearVelocity + knCross(b1->m_angularVelocity, r1);
    knVec2 v2 = b2->m_linearVelocity + knCross(b2->m_angularVelocity, r2);
    float Cdot = knDot(m_u, v2 - v1);

    float impulse = -m_mass * (Cdot + m_bias + m_gamma * m_impulse);
    m_impulse += impulse;

    knVec2 P = impulse * m_u;
    b1->m_linearVelocity -= b1->m_invMass * P;
    b1->m_angularVelocity -= b1->m_invI * knCross(r1, P);
    b2->m_linearVelocity += b2->m_invMass * P;
    b2->m_angularVelocity += b2->m_invI * knCross(r2, P);
}

bool knDistanceJoint::SolvePositionConstraints(float baumgarte) {
    (void)baumgarte;
    // A spring is soft: its position is left to the velocity solve.
    if (m_frequencyHz > 0.0f) return true;

    knBody* b1 = m_body1;
    knBody* b2 = m_body2;

    knVec2 r1 = knMul(b1->m_xf.R, m_localAnchor1 - b1->GetLocalCenter());
    knVec2 r2 = knMul(b2->m_xf.R, m_localAnchor2 - b2->GetLocalCenter());

    knVec2 d = b2->m_sweep.c + r2 - b1->m_sweep.c - r1;
    float length = d.Normalize();
    float C = length - m_length;
    C = knClamp(C, -m_settings->kn_maxLinearCorrection, m_settings->kn_maxLinearCorrection);

    float impulse = -m_mass * C;
    m_u = d;
    knVec2 P = impulse * m_u;

    b1->m_sweep.c -= b1->m_invMass * P;
    b1->m_sweep.a -= b1->m_invI * knCross(r1, P);
    b2->m_sweep.c += b2->m_invMass * P;
    b2->m_sweep.a += b2->m_invI * knCross(r2, P);

    b1->SynchronizeTransform();
    b2->SynchronizeTransform();

    return knAbs(C) < m_settings->kn_linearSlop;
}
