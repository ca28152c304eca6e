/*
 * Holds body 2's anchor on the axis with one row across it and, while the limit acts, a second row
 * along it, solved together as a 2x2 block. InitVelocityConstraints must run first in a step,
 * since it prepares the block, the motor's mass and the warm start that SolveVelocityConstraints
 * builds on. The shared axial steps reach this joint's own algebra through RowImpulses, SolveRows
 * and PositionImpulse. The accumulated m_impulse carries over between iterations and steps.
 */
#include "Dynamics/Joints/knLineJoint.h"

#include "Common/knSettings.h"
#include "Dynamics/Joints/knAxialRows.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knTimeStep.h"

static const char* const kn_unit = "Source\\Dynamics\\Joints\\knLineJoint";

knLineJoint::knLineJoint(const knLineJointDef* def, const knWorldSettings* settings)
    : knAxialJoint(def, settings, kn_unit) {
    m_K.SetZero();
    m_impulse.SetZero();
}

knVec2 knLineJoint::GetReactionForce(float inv_dt) const {
    return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.y) * m_axis);
}

float knLineJoint::GetReactionTorque(float inv_dt) const {
    (void)inv_dt;
    return 0.0f;
}

// A scalar solve that does nothing where the row has no mass instead of dividing by zero.
static float SafeDivide(float numerator, float denominator) {
    return denominator != 0.0f ? numerator / denominator : 0.0f;
}

// The perpendicular and axial rows as one block, from the present lever arms.
static void SetBlock(knLineJoint* j) {
    float i1 = j->m_invI1, i2 = j->m_invI2;
    float k11 = knAxialInvMass(*j, j->m_s1, j->m_s2);
    float k12 = i1 * j->m_s1 * j->m_a1 + i2 * j->m_s2 * j->m_a2;
    float k22 = knAxialInvMass(*j, j->m_a1, j->m_a2);
    j->m_K.col1.Set(k11, k12);
    j->m_K.col2.Set(k12, k22);
}

void knLineJoint::RowImpulses(const knVec2& f, knVec2* P, float* L1, float* L2) const {
    *P = f.x * m_perp + f.y * m_axis;
    *L1 = f.x * m_s1 + f.y * m_a1;
    *L2 = f.x * m_s2 + f.y * m_a2;
}

void knLineJoint::InitVelocityConstraints(const knTimeStep& step) {
    knInitAxialRows(this, &m_impulse.y);
    m_motorMass = knCheckedInverse(m_motorMass, KN_FLT_EPSILON);
    SetBlock(this);
    knWarmStartAxial(this, step);
}

void knLineJoint::SolveVelocityConstraints(const knTimeStep& step) {
    knSolveAxialVelocity(this, step);
}

void knLineJoint::SolveRows(float Cdot1, knVec2* v1, float* w1, knVec2* v2, float* w2) {
    if (knAxialLimitActs(*this)) {
        float Cdot2 = knAxialSpeed(*this, *v1, *w1, *v2, *w2);
        knVec2 Cdot(Cdot1, Cdot2);

        knVec2 f1 = m_impulse;
        knVec2 df = m_K.Solve(-Cdot, kn_mathHeaderInJoints);
        m_impulse += df;

        knClampLimitImpulse(m_limitState, &m_impulse.y);

        // Clamping the limit's impulse spoils the joint solution, so the perpendicular row is
        // solved again with the limit's share fixed. With columns (2, 1) and (1, 2), f1 zero and
        // -Cdot = (4, -1), the block gives (3, -2); if the clamp lifts y to 0, b is 4 and x
        // becomes 4 / 2 = 2 instead of 3.
        float b = -Cdot1 - (m_impulse.y - f1.y) * m_K.col2.x;
        m_impulse.x = f1.x + SafeDivide(b, m_K.col1.x);

        // The bodies have so far received f1, so only the net change after the clamp may be
        // applied.
        df = m_impulse - f1;
        knApplyAxialRows(*this, df, v1, w1, v2, w2);
    } else {
        float df = SafeDivide(-Cdot1, m_K.col1.x);
        m_impulse.x += df;

        knVec2 P = df * m_perp;
        float L1 = df * m_s1;
        float L2 = df * m_s2;
        knApplyAxialImpulse(*this, P, L1, L2, v1, w1, v2, w2);
    }
}

bool knLineJoint::SolvePositionConstraints(float baumgarte) {
    (void)baumgarte;
    return knSolveAxialPosition(this);
}

// Both bodies turn freely: there is no angular row and no angular error.
knVec2 knLineJoint::PositionImpulse(bool limitActive, float C1, float C2, float relativeAngle,
                                    float* angularError) {
    (void)relativeAngle, (void)angularError;
    if (limitActive) {
        SetBlock(this);
        return m_K.Solve(-knVec2(C1, C2), kn_mathHeaderInJoints);
    }
    // Without an active limit only the perpendicular error is corrected, and the zero second
    // component asks for no push along the axis.
    knVec2 impulse;
    impulse.Set(SafeDivide(-C1, knAxialInvMass(*this, m_s1, m_s2)), 0.0f);
    return impulse;
}
