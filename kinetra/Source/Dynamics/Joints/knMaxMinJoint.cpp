/*
 * Decides once per step whether the anchor distance is free, at its maximum or at its minimum, and
 * then treats the chosen bound as a fixed length. InitVelocityConstraints sets the state, the
 * target length and the mass that both solvers read, so it must precede them in the step. In the
 * inactive state both solvers return without touching the bodies.
 */
#include "Dynamics/Joints/knMaxMinJoint.h"

#include "Common/knSettings.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knTimeStep.h"

static const char* const kn_unit = "Source\\Dynamics\\Joints\\knMaxMinJoint";

void knMaxMinJointDef::Initialize(knBody* b1, knBody* b2, const knVec2& a1, const knVec2& a2, float minimum,
                                  float maximum) {
    body1 = b1;
    body2 = b2;
    localAnchor1 = body1->GetLocalPoint(a1);
    localAnchor2 = body2->GetLocalPoint(a2);
    minLength = minimum;
    maxLength = maximum;
}

knMaxMinJoint::knMaxMinJoint(const knMaxMinJointDef* def, const knWorldSettings* settings)
    : knLengthJoint(def, def->localAnchor1, def->localAnchor2, settings) {
    m_minLength = def->minLength;
    m_maxLength = def->maxLength;
    // No bound is chosen yet; the inactive state keeps this zero from being used as a length.
    m_targetLength = 0.0f;
    m_state = e_inactiveLimit;
}

void knMaxMinJoint::InitVelocityConstraints(const knTimeStep& step) {
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;
    const knWorldSettings* s = m_settings;

    knVec2 r1, r2;
    float length =
        knAnchorDirection(b1, b2, m_localAnchor1, m_localAnchor2, s->kn_linearSlop, &r1, &r2, &m_u);

    // Look ahead along the relative velocity: moving apart engages the maximum early, moving
    // together the minimum.
    knVec2 dv = b2->m_linearVelocity - b1->m_linearVelocity;
    knVec2 d = b2->GetWorldPoint(m_localAnchor2) - b1->GetWorldPoint(m_localAnchor1);
    // Adding half a turn's half to the sine makes it a cosine, so lead is the slop times the
    // cosine of the angle between dv and d: the full slop when moving straight apart, minus the
    // slop when closing, zero when moving sideways. With a slop of 0.005 and a maximum of 2,
    // bodies flying apart engage the bound beyond 1.995.
    float lead = s->kn_linearSlop * knSinf(knAtan2f(dv.y, dv.x) - knAtan2f(d.y, d.x) + 1.5707964f);
    if (dv.x * dv.x + dv.y * dv.y < s->kn_velocityThreshold) lead = 0.0f;

    if (length > m_maxLength - knMax(lead, 0.0f)) {
        m_state = e_atUpperLimit;
        m_targetLength = m_maxLength;
    } else if (length < m_minLength - knMin(lead, 0.0f)) {
        m_state = e_atLowerLimit;
        m_targetLength = m_minLength;
    } else {
        m_state = e_inactiveLimit;
        // A bound left behind must not pull through the warm start below, nor on the next contact
        // with a bound.
        m_impulse = 0.0f;
    }

    float invMass = knLengthInvMass(b1, b2, r1, r2, m_u);
    m_mass = knCheckedInverse(invMass, KN_FLT_EPSILON);

    knWarmStartLength(step, b1, b2, r1, r2, m_u, &m_impulse);
}

void knMaxMinJoint::SolveVelocityConstraints(const knTimeStep& step) {
    (void)step;
    if (m_state == e_inactiveLimit) return;
    SolveLengthVelocity([this](float Cdot) { return -m_mass * Cdot; });
}

bool knMaxMinJoint::SolvePositionConstraints(float baumgarte) {
    (void)baumgarte;
    if (m_state == e_inactiveLimit) return true;
    return SolveLengthPosition(m_targetLength);
}
