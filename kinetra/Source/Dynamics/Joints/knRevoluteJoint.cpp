#include "Dynamics/Joints/knRevoluteJoint.h"

#include "Common/knSettings.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knTimeStep.h"

static const char* const kn_unit = "Source\\Dynamics\\Joints\\knRevoluteJoint";

void knRevoluteJointDef::Initialize(knBody* b1, knBody* b2, const knVec2& anchor) {
    body1 = b1;
    body2 = b2;
    localAnchor1 = body1->GetLocalPoint(anchor);
    localAnchor2 = body2->GetLocalPoint(anchor);
    referenceAngle = body2->GetAngle() - body1->GetAngle();
}

knRevoluteJoint::knRevoluteJoint(const knRevoluteJointDef* def, const knWorldSettings* settings)
    : knLimitMotorJoint(def, settings, kn_unit, def->enableLimit, def->lowerAngle, def->upperAngle,
                        def->enableMotor, def->motorSpeed, def->maxMotorTorque) {
    m_localAnchor1 = def->localAnchor1;
    m_localAnchor2 = def->localAnchor2;
    m_referenceAngle = def->referenceAngle;
    m_impulse.SetZero();
    m_mass.SetZero();
    m_r1.SetZero();
    m_r2.SetZero();
    m_invDet22 = 0.0f;
}

knVec2 knRevoluteJoint::GetAnchor1() const {
    return m_body1->GetWorldPoint(m_localAnchor1);
}

knVec2 knRevoluteJoint::GetAnchor2() const {
    return m_body2->GetWorldPoint(m_localAnchor2);
}

knVec2 knRevoluteJoint::GetReactionForce(float inv_dt) const {
    return inv_dt * knVec2(m_impulse.x, m_impulse.y);
}

float knRevoluteJoint::GetReactionTorque(float inv_dt) const {
    return inv_dt * m_impulse.z;
}

float knRevoluteJoint::GetJointAngle() const {
    return m_body2->m_sweep.a - m_body1->m_sweep.a - m_referenceAngle;
}

float knRevoluteJoint::GetJointSpeed() const {
    return m_body2->m_angularVelocity - m_body1->m_angularVelocity;
}

void knRevoluteJoint::InitVelocityConstraints(const knTimeStep& step) {
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;

    if (m_enableMotor || m_enableLimit) knAssert(b1->m_invI > 0.0f || b2->m_invI > 0.0f);

    knVec2 r1 = knMul(b1->m_xf.R, m_localAnchor1 - b1->GetLocalCenter());
    knVec2 r2 = knMul(b2->m_xf.R, m_localAnchor2 - b2->GetLocalCenter());

    float m1 = b1->m_invMass, m2 = b2->m_invMass;
    float i1 = b1->m_invI, i2 = b2->m_invI;

    m_mass.col1.x = m1 + m2 + r1.y * r1.y * i1 + r2.y * r2.y * i2;
    m_mass.col2.x = -r1.y * r1.x * i1 - r2.y * r2.x * i2;
    m_mass.col3.x = -r1.y * i1 - r2.y * i2;
    m_mass.col1.y = m_mass.col2.x;
    m_mass.col2.y = m1 + m2 + r1.x * r1.x * i1 + r2.x * r2.x * i2;
    m_mass.col3.y = r1.x * i1 + r2.x * i2;
    m_mass.col1.z = m_mass.col3.x;
    m_mass.col2.z = m_mass.col3.y;
    m_mass.col3.z = i1 + i2;

    // Neither body turns: the motor and the limit have nothing to act on (reported above).
    m_motorMass = i1 + i2 > 0.0f ? 1.0f / (i1 + i2) : 0.0f;

    // The transforms stay as they are until the positions are integrated.
    m_r1 = r1;
    m_r2 = r2;
    m_invDet22 = m_mass.InverseDet22();

    InitLimitAndMotor(GetJointAngle(), m_settings->kn_angularSlop, &m_impulse.z);

    WarmStartMotor(step);
    if (step.warmStarting) {
        m_impulse *= step.dtRatio;

        knVec2 P(m_impulse.x, m_impulse.y);
        b1->m_linearVelocity -= m1 * P;
        b1->m_angularVelocity -= i1 * (knCross(r1, P) + m_motorImpulse + m_impulse.z);
        b2->m_linearVelocity += m2 * P;
        b2->m_angularVelocity += i2 * (knCross(r2, P) + m_motorImpulse + m_impulse.z);
    } else {
        m_impulse.SetZero();
    }
}

void knRevoluteJoint::SolveVelocityConstraints(const knTimeStep& step) {
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;

    knVec2 v1 = b1->m_linearVelocity;
    float w1 = b1->m_angularVelocity;
    knVec2 v2 = b2->m_linearVelocity;
    float w2 = b2->m_angularVelocity;

    float m1 = b1->m_invMass, m2 = b2->m_invMass;
    float i1 = b1->m_invI, i2 = b2->m_invI;

    if (MotorActs()) {
        float Cdot = w2 - w1 - m_motorSpeed;
        float impulse = SolveMotor(-Cdot, step);
        w1 -= i1 * impulse;
        w2 += i2 * impulse;
    }

    const knVec2 r1 = m_r1;
    const knVec2 r2 = m_r2;

    if (m_enableLimit && m_limitState != e_inactiveLimit) {
        knVec2 Cdot1 = v2 + knCross(w2, r2) - v1 - knCross(w1, r1);
        float Cdot2 = w2 - w1;
        knVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

        knVec3 impulse = m_mass.Solve33(-Cdot);

        if (m_limitState == e_equalLimits) {
            m_impulse += impulse;
        } else if (m_limitState == e_atLowerLimit || m_limitState == e_atUpperLimit) {
            // At a limit the accumulated limit impulse only pushes away from it: where it would
            // change sign it is released, and the point rows are solved alone.
            float newImpulse = m_impulse.z + impulse.z;
            bool released = m_limitState == e_atLowerLimit ? newImpulse < 0.0f : newImpulse > 0.0f;
            if (released) {
                knVec2 reduced = m_mass.Solve22(-Cdot1, m_invDet22);
                impulse.x = reduced.x;
                impulse.y = reduced.y;
                impulse.z = -m_impulse.z;
                m_impulse.x += reduced.x;
                m_impulse.y += reduced.y;
                m_impulse.z = 0.0f;
            } else {
                // The impulse applied is also kept: the reaction and the next step's warm start
                // see what the limit really did.
                m_impulse += impulse;
            }
        }

        knVec2 P(impulse.x, impulse.y);
        v1 -= m1 * P;
        w1 -= i1 * (knCross(r1, P) + impulse.z);
        v2 += m2 * P;
        w2 += i2 * (knCross(r2, P) + impulse.z);
    } else {
        knVec2 Cdot = v2 + knCross(w2, r2) - v1 - knCross(w1, r1);
        knVec2 impulse = m_mass.Solve22(-Cdot, m_invDet22);
        m_impulse.x += impulse.x;
        m_impulse.y += impulse.y;

        v1 -= m1 * impulse;
        w1 -= i1 * knCross(r1, impulse);
        v2 += m2 * impulse;
        w2 += i2 * knCross(r2, impulse);
    }

    b1->m_linearVelocity = v1;
    b1->m_angularVelocity = w1;
    b2->m_linearVelocity = v2;
    b2->m_angularVelocity = w2;
}

bool knRevoluteJoint::SolvePositionConstraints(float baumgarte) {
    (void)baumgarte;
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;
    const knWorldSettings* s = m_settings;

    float angularError = 0.0f;
    float positionError = 0.0f;

    if (m_enableLimit && m_limitState != e_inactiveLimit) {
        float angle = b2->m_sweep.a - b1->m_sweep.a - m_referenceAngle;
        float maxCorrection = s->kn_maxAngularCorrection;
        float C;
        if (m_limitState == e_equalLimits) {
            C = knClamp(angle - m_lowerLimit, -maxCorrection, maxCorrection);
            angularError = knAbs(C);
        } else {
            angularError = OneSidedCorrection(m_limitState == e_atLowerLimit, angle, s->kn_angularSlop,
                                              maxCorrection, &C);
        }
        float limitImpulse = -m_motorMass * C;

        const float turn1 = -(b1->m_invI * limitImpulse), turn2 = b2->m_invI * limitImpulse;
        b1->m_sweep.a += turn1;
        b2->m_sweep.a += turn2;
        knBody::TurnRotations(b1, turn1, b2, turn2);
    }

    {
        knVec2 r1 = knMul(b1->m_xf.R, m_localAnchor1 - b1->GetLocalCenter());
        knVec2 r2 = knMul(b2->m_xf.R, m_localAnchor2 - b2->GetLocalCenter());

        knVec2 C = b2->m_sweep.c + r2 - b1->m_sweep.c - r1;
        positionError = C.Length();

        float invMass1 = b1->m_invMass, invMass2 = b2->m_invMass;
        float invI1 = b1->m_invI, invI2 = b2->m_invI;

        // A large separation is first halved as between two particles, which converges better.
        const float k_allowedStretch = 10.0f * s->kn_linearSlop;
        if (C.LengthSquared() > k_allowedStretch * k_allowedStretch) {
            float k = invMass1 + invMass2;
            // Neither body moves: the correction has nothing to act on.
            if (knAssert(k > KN_FLT_EPSILON)) {
                float m = 1.0f / k;
                knVec2 impulse = m * (-C);
                const float k_beta = 0.5f;
                b1->m_sweep.c -= k_beta * invMass1 * impulse;
                b2->m_sweep.c += k_beta * invMass2 * impulse;
                C = b2->m_sweep.c + r2 - b1->m_sweep.c - r1;
            }
        }

        knMat22 K1;
        K1.col1.x = invMass1 + invMass2;
        K1.col2.x = 0.0f;
        K1.col1.y = 0.0f;
        K1.col2.y = invMass1 + invMass2;

        knMat22 K2;
        K2.col1.x = invI1 * r1.y * r1.y;
        K2.col2.x = -invI1 * r1.x * r1.y;
        K2.col1.y = -invI1 * r1.x * r1.y;
        K2.col2.y = invI1 * r1.x * r1.x;

        knMat22 K3;
        K3.col1.x = invI2 * r2.y * r2.y;
        K3.col2.x = -invI2 * r2.x * r2.y;
        K3.col1.y = -invI2 * r2.x * r2.y;
        K3.col2.y = invI2 * r2.x * r2.x;

        knMat22 K = K1 + K2 + K3;
        knVec2 impulse = K.Solve(-C);

        const float turn1 = -(b1->m_invI * knCross(r1, impulse)), turn2 = b2->m_invI * knCross(r2, impulse);
        b1->m_sweep.c -= b1->m_invMass * impulse;
        b1->m_sweep.a += turn1;
        b2->m_sweep.c += b2->m_invMass * impulse;
        b2->m_sweep.a += turn2;

        knBody::TurnRotations(b1, turn1, b2, turn2);
    }

    return positionError <= s->kn_linearSlop && angularError <= s->kn_angularSlop;
}
