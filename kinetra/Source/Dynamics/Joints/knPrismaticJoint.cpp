#include "Dynamics/Joints/knPrismaticJoint.h"

#include "Common/knSettings.h"
#include "Dynamics/Joints/knAxialRows.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knTimeStep.h"

static const char* const kn_unit = "Source\\Dynamics\\Joints\\knPrismaticJoint";

void knPrismaticJointDef::Initialize(knBody* b1, knBody* b2, const knVec2& anchor, const knVec2& axis) {
    body1 = b1;
    body2 = b2;
    localAnchor1 = body1->GetLocalPoint(anchor);
    localAnchor2 = body2->GetLocalPoint(anchor);
    localAxis1 = body1->GetLocalVector(axis);
    referenceAngle = body2->GetAngle() - body1->GetAngle();
}

float knJointTranslation(const knBody* b1, const knBody* b2, const knVec2& localAnchor1,
                         const knVec2& localAnchor2, const knVec2& localAxis1) {
    knVec2 p1 = b1->GetWorldPoint(localAnchor1);
    knVec2 p2 = b2->GetWorldPoint(localAnchor2);
    knVec2 axis = b1->GetWorldVector(localAxis1);
    return knDot(p2 - p1, axis);
}

float knJointTranslationSpeed(const knBody* b1, const knBody* b2, const knVec2& localAnchor1,
                              const knVec2& localAnchor2, const knVec2& localAxis1) {
    knVec2 r1 = knMul(b1->m_xf.R, localAnchor1 - b1->GetLocalCenter());
    knVec2 r2 = knMul(b2->m_xf.R, localAnchor2 - b2->GetLocalCenter());
    knVec2 p1 = b1->m_sweep.c + r1;
    knVec2 p2 = b2->m_sweep.c + r2;
    knVec2 d = p2 - p1;
    knVec2 axis = b1->GetWorldVector(localAxis1);

    knVec2 v1 = b1->m_linearVelocity, v2 = b2->m_linearVelocity;
    float w1 = b1->m_angularVelocity, w2 = b2->m_angularVelocity;
    return knDot(d, knCross(w1, axis)) + knDot(axis, v2 + knCross(w2, r2) - v1 - knCross(w1, r1));
}

knPrismaticJoint::knPrismaticJoint(const knPrismaticJointDef* def, const knWorldSettings* settings)
    : knLimitMotorJoint(def, settings, kn_unit, def->enableLimit, def->lowerTranslation,
                        def->upperTranslation, def->enableMotor, def->motorSpeed, def->maxMotorForce) {
    knInitAxialFields(this, def);
    m_referenceAngle = def->referenceAngle;
}

knVec2 knPrismaticJoint::GetReactionForce(float inv_dt) const {
    return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis);
}

float knPrismaticJoint::GetReactionTorque(float inv_dt) const {
    return inv_dt * m_impulse.y;
}

float knPrismaticJoint::GetJointTranslation() const {
    return knJointTranslation(m_body1, m_body2, m_localAnchor1, m_localAnchor2, m_localXAxis1);
}

float knPrismaticJoint::GetSweepTranslation() const {
    const knBody* b1 = m_body1;
    const knBody* b2 = m_body2;
    knVec2 r1 = knMul(b1->m_xf.R, m_localAnchor1 - b1->GetLocalCenter());
    knVec2 r2 = knMul(b2->m_xf.R, m_localAnchor2 - b2->GetLocalCenter());
    knVec2 d = b2->m_sweep.c + r2 - b1->m_sweep.c - r1;
    return knDot(knMul(b1->m_xf.R, m_localXAxis1), d);
}

float knPrismaticJoint::GetJointSpeed() const {
    return knJointTranslationSpeed(m_body1, m_body2, m_localAnchor1, m_localAnchor2, m_localXAxis1);
}

// The angular row's stiffness; with neither body free to turn the row has nothing to solve,
// and a unit value keeps the block solvable instead of singular.
static float AngularStiffness(float i1, float i2) {
    float k22 = i1 + i2;
    return k22 == 0.0f ? 1.0f : k22;
}

// The perpendicular, angular and axial rows as one block, from the present lever arms.
static void SetBlock(knPrismaticJoint* j) {
    float i1 = j->m_invI1, i2 = j->m_invI2;
    float k11 = knAxialInvMass(*j, j->m_s1, j->m_s2);
    float k12 = i1 * j->m_s1 + i2 * j->m_s2;
    float k13 = i1 * j->m_s1 * j->m_a1 + i2 * j->m_s2 * j->m_a2;
    float k22 = AngularStiffness(i1, i2);
    float k23 = i1 * j->m_a1 + i2 * j->m_a2;
    float k33 = knAxialInvMass(*j, j->m_a1, j->m_a2);

    j->m_K.col1 = knVec3(k11, k12, k13);
    j->m_K.col2 = knVec3(k12, k22, k23);
    j->m_K.col3 = knVec3(k13, k23, k33);
}

void knPrismaticJoint::InitVelocityConstraints(const knTimeStep& step) {
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;

    knAssert(b1->m_invI > 0.0f || b2->m_invI > 0.0f);

    knInitAxialRows(this, &m_impulse.z);
    // No mass along the axis: the motor and the limit have nothing to push.
    m_motorMass = knCheckedInverse(m_motorMass, KN_FLT_EPSILON);
    SetBlock(this);

    WarmStartMotor(step);
    if (step.warmStarting) {
        m_impulse *= step.dtRatio;

        knVec2 P = m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis;
        float L1 = m_impulse.x * m_s1 + m_impulse.y + (m_motorImpulse + m_impulse.z) * m_a1;
        float L2 = m_impulse.x * m_s2 + m_impulse.y + (m_motorImpulse + m_impulse.z) * m_a2;
        knApplyAxialImpulse(*this, P, L1, L2, &b1->m_linearVelocity, &b1->m_angularVelocity,
                            &b2->m_linearVelocity, &b2->m_angularVelocity);
    } else {
        m_impulse.SetZero();
    }
}

void knPrismaticJoint::SolveVelocityConstraints(const knTimeStep& step) {
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;

    knVec2 v1 = b1->m_linearVelocity;
    float w1 = b1->m_angularVelocity;
    knVec2 v2 = b2->m_linearVelocity;
    float w2 = b2->m_angularVelocity;

    knSolveAxialMotor(this, step, &v1, &w1, &v2, &w2);

    knVec2 Cdot1;
    Cdot1.x = knDot(m_perp, v2 - v1) + m_s2 * w2 - m_s1 * w1;
    Cdot1.y = w2 - w1;

    if (m_enableLimit && m_limitState != e_inactiveLimit) {
        float Cdot2 = knDot(m_axis, v2 - v1) + m_a2 * w2 - m_a1 * w1;
        knVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

        knVec3 f1 = m_impulse;
        knVec3 df = m_K.Solve33(-Cdot);
        m_impulse += df;

        knClampLimitImpulse(m_limitState, &m_impulse.z);

        // With the limit impulse settled, solve the other two rows again for what is left.
        knVec2 b = -Cdot1 - (m_impulse.z - f1.z) * knVec2(m_K.col3.x, m_K.col3.y);
        knVec2 f2r = m_K.Solve22(b, kn_mathHeaderInJoints) + knVec2(f1.x, f1.y);
        m_impulse.x = f2r.x;
        m_impulse.y = f2r.y;

        df = m_impulse - f1;

        knVec2 P = df.x * m_perp + df.z * m_axis;
        float L1 = df.x * m_s1 + df.y + df.z * m_a1;
        float L2 = df.x * m_s2 + df.y + df.z * m_a2;
        knApplyAxialImpulse(*this, P, L1, L2, &v1, &w1, &v2, &w2);
    } else {
        knVec2 df = m_K.Solve22(-Cdot1, kn_mathHeaderInJoints);
        m_impulse.x += df.x;
        m_impulse.y += df.y;

        knVec2 P = df.x * m_perp;
        float L1 = df.x * m_s1 + df.y;
        float L2 = df.x * m_s2 + df.y;
        knApplyAxialImpulse(*this, P, L1, L2, &v1, &w1, &v2, &w2);
    }

    b1->m_linearVelocity = v1;
    b1->m_angularVelocity = w1;
    b2->m_linearVelocity = v2;
    b2->m_angularVelocity = w2;
}

bool knPrismaticJoint::SolvePositionConstraints(float baumgarte) {
    (void)baumgarte;
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;
    const knWorldSettings* s = m_settings;

    knVec2 c1 = b1->m_sweep.c;
    float a1 = b1->m_sweep.a;
    knVec2 c2 = b2->m_sweep.c;
    float a2 = b2->m_sweep.a;

    float linearError = 0.0f, angularError = 0.0f;
    float C2 = 0.0f;

    knMat22 R1(a1), R2(a2);
    const knAxialFrame f = knAxialFrameAt(*this, R1, R2, c1, c2);
    const bool active = m_enableLimit && knAxialLimitError(this, R1, f, &C2, &linearError);

    knAxisArms(R1, m_localYAxis1, f, &m_perp, &m_s1, &m_s2);
    knVec2 C1(knDot(m_perp, f.d), a2 - a1 - m_referenceAngle);
    linearError = knMax(linearError, knAbs(C1.x));
    angularError = knAbs(C1.y);

    knVec3 impulse;
    if (active) {
        SetBlock(this);
        knVec3 C(C1.x, C1.y, C2);
        impulse = m_K.Solve33(-C);
    } else {
        // Only the perpendicular and angular rows; the third column keeps what it held.
        float i1 = m_invI1, i2 = m_invI2;
        float k11 = knAxialInvMass(*this, m_s1, m_s2);
        float k12 = i1 * m_s1 + i2 * m_s2;
        float k22 = AngularStiffness(i1, i2);

        m_K.col1 = knVec3(k11, k12, 0.0f);
        m_K.col2 = knVec3(k12, k22, 0.0f);

        knVec2 impulse1 = m_K.Solve22(-C1, kn_mathHeaderInJoints);
        impulse.x = impulse1.x;
        impulse.y = impulse1.y;
        impulse.z = 0.0f;
    }

    knVec2 P = impulse.x * m_perp + impulse.z * m_axis;
    float L1 = impulse.x * m_s1 + impulse.y + impulse.z * m_a1;
    float L2 = impulse.x * m_s2 + impulse.y + impulse.z * m_a2;
    knApplyAxialImpulse(*this, P, L1, L2, &c1, &a1, &c2, &a2);
    knStoreAxialPositions(b1, b2, c1, a1, c2, a2);

    return linearError <= s->kn_linearSlop && angularError <= s->kn_angularSlop;
}
