#include "Dynamics/Joints/knLineJoint.h"

#include "Common/knSettings.h"
#include "Dynamics/Joints/knAxialRows.h"
#include "Dynamics/Joints/knPrismaticJoint.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knTimeStep.h"

static const char* const kn_unit = "Source\\Dynamics\\Joints\\knLineJoint";

void knLineJointDef::Initialize(knBody* b1, knBody* b2, const knVec2& anchor, const knVec2& axis) {
    body1 = b1;
    body2 = b2;
    localAnchor1 = body1->GetLocalPoint(anchor);
    localAnchor2 = body2->GetLocalPoint(anchor);
    localAxis1 = body1->GetLocalVector(axis);
}

knLineJoint::knLineJoint(const knLineJointDef* def, const knWorldSettings* settings)
    : knLimitMotorJoint(def, settings, kn_unit, def->enableLimit, def->lowerTranslation,
                        def->upperTranslation, def->enableMotor, def->motorSpeed, def->maxMotorForce) {
    knInitAxialFields(this, def);
}

knVec2 knLineJoint::GetReactionForce(float inv_dt) const {
    return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.y) * m_axis);
}

float knLineJoint::GetReactionTorque(float inv_dt) const {
    (void)inv_dt;
    return 0.0f;
}

float knLineJoint::GetJointTranslation() const {
    return knJointTranslation(m_body1, m_body2, m_localAnchor1, m_localAnchor2, m_localXAxis1);
}

float knLineJoint::GetJointSpeed() const {
    return knJointTranslationSpeed(m_body1, m_body2, m_localAnchor1, m_localAnchor2, m_localXAxis1);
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

void knLineJoint::InitVelocityConstraints(const knTimeStep& step) {
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;

    knInitAxialRows(this, &m_impulse.y);
    m_motorMass = knCheckedInverse(m_motorMass, KN_FLT_EPSILON);
    SetBlock(this);

    WarmStartMotor(step);
    if (step.warmStarting) {
        m_impulse *= step.dtRatio;

        float q = m_motorImpulse + m_impulse.y;
        knVec2 P = m_impulse.x * m_perp + q * m_axis;
        float L1 = m_impulse.x * m_s1 + q * m_a1;
        float L2 = m_impulse.x * m_s2 + q * m_a2;
        knApplyAxialImpulse(*this, P, L1, L2, &b1->m_linearVelocity, &b1->m_angularVelocity,
                            &b2->m_linearVelocity, &b2->m_angularVelocity);
    } else {
        m_impulse.SetZero();
    }
}

void knLineJoint::SolveVelocityConstraints(const knTimeStep& step) {
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;

    knVec2 v1 = b1->m_linearVelocity;
    float w1 = b1->m_angularVelocity;
    knVec2 v2 = b2->m_linearVelocity;
    float w2 = b2->m_angularVelocity;

    knSolveAxialMotor(this, step, &v1, &w1, &v2, &w2);

    float Cdot1 = knDot(m_perp, v2 - v1) + m_s2 * w2 - m_s1 * w1;

    if (m_enableLimit && m_limitState != e_inactiveLimit) {
        float Cdot2 = knDot(m_axis, v2 - v1) + m_a2 * w2 - m_a1 * w1;
        knVec2 Cdot(Cdot1, Cdot2);

        knVec2 f1 = m_impulse;
        knVec2 df = m_K.Solve(-Cdot, kn_mathHeaderInJoints);
        m_impulse += df;

        knClampLimitImpulse(m_limitState, &m_impulse.y);

        float b = -Cdot1 - (m_impulse.y - f1.y) * m_K.col2.x;
        m_impulse.x = f1.x + SafeDivide(b, m_K.col1.x);

        df = m_impulse - f1;

        knVec2 P = df.x * m_perp + df.y * m_axis;
        float L1 = df.x * m_s1 + df.y * m_a1;
        float L2 = df.x * m_s2 + df.y * m_a2;
        knApplyAxialImpulse(*this, P, L1, L2, &v1, &w1, &v2, &w2);
    } else {
        float df = SafeDivide(-Cdot1, m_K.col1.x);
        m_impulse.x += df;

        knVec2 P = df * m_perp;
        float L1 = df * m_s1;
        float L2 = df * m_s2;
        knApplyAxialImpulse(*this, P, L1, L2, &v1, &w1, &v2, &w2);
    }

    b1->m_linearVelocity = v1;
    b1->m_angularVelocity = w1;
    b2->m_linearVelocity = v2;
    b2->m_angularVelocity = w2;
}

bool knLineJoint::SolvePositionConstraints(float baumgarte) {
    (void)baumgarte;
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;
    const knWorldSettings* s = m_settings;

    knVec2 c1 = b1->m_sweep.c;
    float a1 = b1->m_sweep.a;
    knVec2 c2 = b2->m_sweep.c;
    float a2 = b2->m_sweep.a;

    float linearError = 0.0f;
    const float angularError = 0.0f;
    float C2 = 0.0f;

    knMat22 R1(a1), R2(a2);
    const knAxialFrame f = knAxialFrameAt(*this, R1, R2, c1, c2);
    const bool active = m_enableLimit && knAxialLimitError(this, R1, f, &C2, &linearError);

    knAxisArms(R1, m_localYAxis1, f, &m_perp, &m_s1, &m_s2);
    float C1 = knDot(m_perp, f.d);
    linearError = knMax(linearError, knAbs(C1));

    knVec2 impulse;
    if (active) {
        SetBlock(this);
        impulse = m_K.Solve(-knVec2(C1, C2), kn_mathHeaderInJoints);
    } else {
        impulse.Set(SafeDivide(-C1, knAxialInvMass(*this, m_s1, m_s2)), 0.0f);
    }

    knVec2 P = impulse.x * m_perp + impulse.y * m_axis;
    float L1 = impulse.x * m_s1 + impulse.y * m_a1;
    float L2 = impulse.x * m_s2 + impulse.y * m_a2;
    knApplyAxialImpulse(*this, P, L1, L2, &c1, &a1, &c2, &a2);
    knStoreAxialPositions(b1, b2, c1, a1, c2, a2);

    return linearError <= s->kn_linearSlop && angularError <= s->kn_angularSlop;
}
