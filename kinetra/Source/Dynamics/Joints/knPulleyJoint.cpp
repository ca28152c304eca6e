#include "Dynamics/Joints/knPulleyJoint.h"

#include "Common/knSettings.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knTimeStep.h"
#include "Dynamics/knWorld.h"

static const char* const kn_unit = "Source\\Dynamics\\Joints\\knPulleyJoint";

void knPulleyJointDef::Initialize(knBody* b1, knBody* b2, const knVec2& ga1, const knVec2& ga2,
                                  const knVec2& a1, const knVec2& a2, float r, float shortestLength) {
    body1 = b1;
    body2 = b2;
    groundAnchor1 = ga1;
    groundAnchor2 = ga2;
    localAnchor1 = body1->GetLocalPoint(a1);
    localAnchor2 = body2->GetLocalPoint(a2);
    length1 = (a1 - ga1).Length();
    length2 = (a2 - ga2).Length();
    ratio = r;
    // A ratio too small leaves the lengths as they are: the joint refuses it when it is made.
    if (!knAssert(ratio > KN_FLT_EPSILON)) return;
    float C = length1 + ratio * length2;
    maxLength1 = C - ratio * shortestLength;
    maxLength2 = (C - shortestLength) / ratio;
}

knPulleyJoint::knPulleyJoint(const knPulleyJointDef* def, const knWorldSettings* settings)
    : knJoint(def, settings) {
    m_ground = m_body1->GetWorld()->GetGroundBody();
    m_groundAnchor1 = def->groundAnchor1 - m_ground->GetPosition();
    m_groundAnchor2 = def->groundAnchor2 - m_ground->GetPosition();
    m_localAnchor1 = def->localAnchor1;
    m_localAnchor2 = def->localAnchor2;

    // The factory refuses a ratio it cannot divide by, so the ratio here is positive.
    m_ratio = def->ratio;
    m_constant = def->length1 + m_ratio * def->length2;
    m_maxLength1 = knMin(def->maxLength1, m_constant - m_ratio * def->minLength);
    m_maxLength2 = knMin(def->maxLength2, (m_constant - def->minLength) / m_ratio);

    m_u1.SetZero();
    m_u2.SetZero();
    m_pulleyMass = m_limitMass1 = m_limitMass2 = 0.0f;
    m_impulse = 0.0f;
    m_limitImpulse1 = 0.0f;
    m_limitImpulse2 = 0.0f;
    m_state = m_limitState1 = m_limitState2 = e_inactiveLimit;
}

knVec2 knPulleyJoint::GetAnchor1() const {
    return m_body1->GetWorldPoint(m_localAnchor1);
}

knVec2 knPulleyJoint::GetAnchor2() const {
    return m_body2->GetWorldPoint(m_localAnchor2);
}

knVec2 knPulleyJoint::GetReactionForce(float inv_dt) const {
    return (inv_dt * m_impulse) * m_u2;
}

float knPulleyJoint::GetReactionTorque(float inv_dt) const {
    (void)inv_dt;
    return 0.0f;
}

knVec2 knPulleyJoint::GetGroundAnchor1() const {
    return m_ground->GetPosition() + m_groundAnchor1;
}

knVec2 knPulleyJoint::GetGroundAnchor2() const {
    return m_ground->GetPosition() + m_groundAnchor2;
}

float knPulleyJoint::GetLength1() const {
    return (m_body1->GetWorldPoint(m_localAnchor1) - GetGroundAnchor1()).Length();
}

float knPulleyJoint::GetLength2() const {
    return (m_body2->GetWorldPoint(m_localAnchor2) - GetGroundAnchor2()).Length();
}

// Scales u to unit length and answers its length; a rope end on its ground anchor has no
// direction.
static float RopeDirection(knVec2* u, float slop) {
    float length = u->Length();
    if (length > slop)
        *u *= 1.0f / length;
    else
        u->SetZero();
    return length;
}

// The inverse of an effective mass, 0 where nothing can move along the rope (reported).
static float InvertMass(float mass, const char* text) {
    return knAssertText(mass > KN_FLT_EPSILON, text) ? 1.0f / mass : 0.0f;
}

void knPulleyJoint::InitVelocityConstraints(const knTimeStep& step) {
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;

    knVec2 r1 = knMul(b1->m_xf.R, m_localAnchor1 - b1->GetLocalCenter());
    knVec2 r2 = knMul(b2->m_xf.R, m_localAnchor2 - b2->GetLocalCenter());

    knVec2 p1 = b1->m_sweep.c + r1;
    knVec2 p2 = b2->m_sweep.c + r2;

    knVec2 s1 = m_ground->GetPosition() + m_groundAnchor1;
    knVec2 s2 = m_ground->GetPosition() + m_groundAnchor2;

    m_u1 = p1 - s1;
    m_u2 = p2 - s2;
    float length1 = RopeDirection(&m_u1, m_settings->kn_linearSlop);
    float length2 = RopeDirection(&m_u2, m_settings->kn_linearSlop);

    float C = m_constant - length1 - m_ratio * length2;
    if (C > 0.0f) {
        m_state = e_inactiveLimit;
        m_impulse = 0.0f;
    } else {
        m_state = e_atUpperLimit;
    }

    if (length1 < m_maxLength1) {
        m_limitState1 = e_inactiveLimit;
        m_limitImpulse1 = 0.0f;
    } else {
        m_limitState1 = e_atUpperLimit;
    }

    if (length2 < m_maxLength2) {
        m_limitState2 = e_inactiveLimit;
        m_limitImpulse2 = 0.0f;
    } else {
        m_limitState2 = e_atUpperLimit;
    }

    float cr1 = knCross(r1, m_u1);
    float cr2 = knCross(r2, m_u2);

    m_limitMass1 = b1->m_invMass + b1->m_invI * cr1 * cr1;
    m_limitMass2 = b2->m_invMass + b2->m_invI * cr2 * cr2;
    m_pulleyMass = m_limitMass1 + m_ratio * m_ratio * m_limitMass2;
    m_limitMass1 = InvertMass(m_limitMass1, "m_limitMass1 > KN_FLT_EPSILON");
    m_limitMass2 = InvertMass(m_limitMass2, "m_limitMass2 > KN_FLT_EPSILON");
    m_pulleyMass = InvertMass(m_pulleyMass, "m_pulleyMass > KN_FLT_EPSILON");

    if (step.warmStarting) {
        m_impulse *= step.dtRatio;
        m_limitImpulse1 *= step.dtRatio;
        m_limitImpulse2 *= step.dtRatio;

        knVec2 P1 = -(m_impulse + m_limitImpulse1) * m_u1;
        knVec2 P2 = (-m_ratio * m_impulse - m_limitImpulse2) * m_u2;
        b1->m_linearVelocity += b1->m_invMass * P1;
        b1->m_angularVelocity += b1->m_invI * knCross(r1, P1);
        b2->m_linearVelocity += b2->m_invMass * P2;
        b2->m_angularVelocity += b2->m_invI * knCross(r2, P2);
    } else {
        m_impulse = 0.0f;
        m_limitImpulse1 = 0.0f;
        m_limitImpulse2 = 0.0f;
    }
}

void knPulleyJoint::SolveVelocityConstraints(const knTimeStep& step) {
    (void)step;
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;

    knVec2 r1 = knMul(b1->m_xf.R, m_localAnchor1 - b1->GetLocalCenter());
    knVec2 r2 = knMul(b2->m_xf.R, m_localAnchor2 - b2->GetLocalCenter());

    if (m_state == e_atUpperLimit) {
        knVec2 v1 = b1->m_linearVelocity + knCross(b1->m_angularVelocity, r1);
        knVec2 v2 = b2->m_linearVelocity + knCross(b2->m_angularVelocity, r2);

        float Cdot = -knDot(m_u1, v1) - m_ratio * knDot(m_u2, v2);
        float impulse = m_pulleyMass * (-Cdot);
        float oldImpulse = m_impulse;
        m_impulse = knMax(0.0f, m_impulse + impulse);
        impulse = m_impulse - oldImpulse;

        knVec2 P1 = -impulse * m_u1;
        knVec2 P2 = -m_ratio * impulse * m_u2;
        b1->m_linearVelocity += b1->m_invMass * P1;
        b1->m_angularVelocity += b1->m_invI * knCross(r1, P1);
        b2->m_linearVelocity += b2->m_invMass * P2;
        b2->m_angularVelocity += b2->m_invI * knCross(r2, P2);
    }

    if (m_limitState1 == e_atUpperLimit) {
        knVec2 v1 = b1->m_linearVelocity + knCross(b1->m_angularVelocity, r1);

        float Cdot = -knDot(m_u1, v1);
        float impulse = -m_limitMass1 * Cdot;
        float oldImpulse = m_limitImpulse1;
        m_limitImpulse1 = knMax(0.0f, m_limitImpulse1 + impulse);
        impulse = m_limitImpulse1 - oldImpulse;

        knVec2 P1 = -impulse * m_u1;
        b1->m_linearVelocity += b1->m_invMass * P1;
        b1->m_angularVelocity += b1->m_invI * knCross(r1, P1);
    }

    if (m_limitState2 == e_atUpperLimit) {
        knVec2 v2 = b2->m_linearVelocity + knCross(b2->m_angularVelocity, r2);

        float Cdot = -knDot(m_u2, v2);
        float impulse = -m_limitMass2 * Cdot;
        float oldImpulse = m_limitImpulse2;
        m_limitImpulse2 = knMax(0.0f, m_limitImpulse2 + impulse);
        impulse = m_limitImpulse2 - oldImpulse;

        knVec2 P2 = -impulse * m_u2;
        b2->m_linearVelocity += b2->m_invMass * P2;
        b2->m_angularVelocity += b2->m_invI * knCross(r2, P2);
    }
}

bool knPulleyJoint::SolvePositionConstraints(float baumgarte) {
    (void)baumgarte;
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;
    const knWorldSettings* s = m_settings;

    knVec2 s1 = m_ground->GetPosition() + m_groundAnchor1;
    knVec2 s2 = m_ground->GetPosition() + m_groundAnchor2;

    float linearError = 0.0f;

    if (m_state == e_atUpperLimit) {
        knVec2 r1 = knMul(b1->m_xf.R, m_localAnchor1 - b1->GetLocalCenter());
        knVec2 r2 = knMul(b2->m_xf.R, m_localAnchor2 - b2->GetLocalCenter());

        m_u1 = b1->m_sweep.c + r1 - s1;
        m_u2 = b2->m_sweep.c + r2 - s2;
        float length1 = RopeDirection(&m_u1, s->kn_linearSlop);
        float length2 = RopeDirection(&m_u2, s->kn_linearSlop);

        float C = m_constant - length1 - m_ratio * length2;
        linearError = knMax(linearError, -C);

        C = knClamp(C + s->kn_linearSlop, -s->kn_maxLinearCorrection, 0.0f);
        float impulse = -m_pulleyMass * C;

        knVec2 P1 = -impulse * m_u1;
        knVec2 P2 = -m_ratio * impulse * m_u2;

        b1->m_sweep.c += b1->m_invMass * P1;
        b1->m_sweep.a += b1->m_invI * knCross(r1, P1);
        b2->m_sweep.c += b2->m_invMass * P2;
        b2->m_sweep.a += b2->m_invI * knCross(r2, P2);

        b1->SynchronizeTransform();
        b2->SynchronizeTransform();
    }

    if (m_limitState1 == e_atUpperLimit) {
        knVec2 r1 = knMul(b1->m_xf.R, m_localAnchor1 - b1->GetLocalCenter());
        m_u1 = b1->m_sweep.c + r1 - s1;
        float length1 = RopeDirection(&m_u1, s->kn_linearSlop);

        float C = m_maxLength1 - length1;
        linearError = knMax(linearError, -C);
        C = knClamp(C + s->kn_linearSlop, -s->kn_maxLinearCorrection, 0.0f);
        float impulse = -m_limitMass1 * C;

        knVec2 P1 = -impulse * m_u1;
        b1->m_sweep.c += b1->m_invMass * P1;
        b1->m_sweep.a += b1->m_invI * knCross(r1, P1);
        b1->SynchronizeTransform();
    }

    if (m_limitState2 == e_atUpperLimit) {
        knVec2 r2 = knMul(b2->m_xf.R, m_localAnchor2 - b2->GetLocalCenter());
        m_u2 = b2->m_sweep.c + r2 - s2;
        float length2 = RopeDirection(&m_u2, s->kn_linearSlop);

        float C = m_maxLength2 - length2;
        linearError = knMax(linearError, -C);
        C = knClamp(C + s->kn_linearSlop, -s->kn_maxLinearCorrection, 0.0f);
        float impulse = -m_limitMass2 * C;

        knVec2 P2 = -impulse * m_u2;
        b2->m_sweep.c += b2->m_invMass * P2;
        b2->m_sweep.a += b2->m_invI * knCross(r2, P2);
        b2->SynchronizeTransform();
    }

    return linearError < s->kn_linearSlop;
}
