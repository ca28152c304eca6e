/*
 * Solves a two-body length constraint either rigidly or as a damped spring, the spring being
 * chosen when m_frequencyHz is above zero. InitVelocityConstraints must come first in a step,
 * because it leaves the direction, mass, gamma and bias that the velocity iterations read. The
 * rigid joint then removes leftover length error in the position pass, while the spring feeds its
 * error into the velocity solve through m_bias.
 */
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
    : knLengthJoint(def, def->localAnchor1, def->localAnchor2, settings) {
    m_length = def->length;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_gamma = 0.0f;
    m_bias = 0.0f;
}

void knDistanceJoint::InitVelocityConstraints(const knTimeStep& step) {
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;

    knVec2 r1, r2;
    float length =
        knAnchorDirection(b1, b2, m_localAnchor1, m_localAnchor2, m_settings->kn_linearSlop, &r1, &r2, &m_u);

    float invMass = knLengthInvMass(b1, b2, r1, r2, m_u);
    // Neither body can move along the direction: the joint has nothing to act on.
    m_mass = knCheckedInverse(invMass, KN_FLT_EPSILON);
    const bool movable = m_mass > 0.0f;

    // A joint that is (or has become) rigid keeps no spring terms from an earlier step.
    m_gamma = 0.0f;
    m_bias = 0.0f;
    if (m_frequencyHz > 0.0f && movable) {
        float C = length - m_length;
        float omega = 2.0f * kn_pi * m_frequencyHz;
        // With invMass 0.5, so m_mass 2, damping ratio 0.5, omega 10, dt 0.01 and C 0.1, d is 20,
        // k is 200 and softness 0.22. Then gamma is about 4.55, bias about 0.91, and m_mass drops
        // to 1 / (0.5 + 4.55), about 0.2.
        float d = 2.0f * m_mass * m_dampingRatio * omega;
        float k = m_mass * omega * omega;
        float softness = step.dt * (d + step.dt * k);
        if (softness > 0.0f) {
            m_gamma = 1.0f / softness;
            m_bias = C * step.dt * k * m_gamma;
            m_mass = 1.0f / (invMass + m_gamma);
        }
    }

    knWarmStartLength(step, b1, b2, r1, r2, m_u, &m_impulse);
}

void knDistanceJoint::SolveVelocityConstraints(const knTimeStep& step) {
    (void)step;
    // The gamma term makes the row yield more as its accumulated impulse grows; with gamma and
    // bias at zero this is the plain rigid solve.
    SolveLengthVelocity([this](float Cdot) { return -m_mass * (Cdot + m_bias + m_gamma * m_impulse); });
}

bool knDistanceJoint::SolvePositionConstraints(float baumgarte) {
    (void)baumgarte;
    // A spring is soft: its position is left to the velocity solve.
    if (m_frequencyHz > 0.0f) return true;
    return SolveLengthPosition(m_length);
}
