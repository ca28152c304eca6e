#include "Dynamics/Joints/knRevoluteJoint.h"

#include "Common/knSettings.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knHeldVelocities.h"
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
    m_limitCross23.SetZero();
    m_limitInvDet = 0.0f;
    m_limitBlockReady = false;
    m_particleMass = 0.0f;
    m_invMassSum = 0.0f;
    m_laneArmX = m_laneArmY = m_laneInvMass = m_laneHalfInvMass = m_laneInvI = knSimd::V4f{};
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

    // The anchors from the centres in the bodies' frames, which the position corrections turn.
    const knVec2 arm1 = m_localAnchor1 - b1->GetLocalCenter();
    const knVec2 arm2 = m_localAnchor2 - b2->GetLocalCenter();
    knVec2 r1 = knMul(b1->m_xf.R, arm1);
    knVec2 r2 = knMul(b2->m_xf.R, arm2);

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
    m_particleMass = m1 + m2 > KN_FLT_EPSILON ? 1.0f / (m1 + m2) : 0.0f;
    // The position corrections' per-body values, side by side.
    m_laneArmX = knSimd::V4f{arm1.x, arm1.x, arm2.x, arm2.x};
    m_laneArmY = knSimd::V4f{arm1.y, arm1.y, arm2.y, arm2.y};
    m_laneInvMass = knSimd::V4f{m1, m1, m2, m2};
    m_laneHalfInvMass = 0.5f * m_laneInvMass;
    m_laneInvI = knSimd::V4f{i1, i1, i2, i2};
    m_invMassSum = m1 + m2;

    // The transforms stay as they are until the positions are integrated.
    m_r1 = r1;
    m_r2 = r2;
    m_invDet22 = m_mass.InverseDet22();
    PreparePointSolve();

    InitLimitAndMotor(GetJointAngle(), m_settings->kn_angularSlop, &m_impulse.z);
    m_limitBlockReady = LimitActs() && m_mass.PrepareSolve33(&m_limitCross23, &m_limitInvDet);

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

void knRevoluteJoint::PreparePointSolve() {
    // The inverse of the point block, zero when it is singular (reported once a step: the
    // solve then changes nothing).
    if (m_invDet22 == 0.0f) knSingularMatrix(kn_mathHeaderInJoints, __LINE__);
    m_pointInverse = knInverse22(m_mass.col1.x, m_mass.col2.x, m_mass.col1.y, m_mass.col2.y, m_invDet22);
    // What the impulse for a unit relative velocity turns each body by.
    const knVec2 row1(m_pointInverse.col1.x, m_pointInverse.col2.x);
    const knVec2 row2(m_pointInverse.col1.y, m_pointInverse.col2.y);
    m_pointTurn1 = m_body1->m_invI * (m_r1.x * row2 - m_r1.y * row1);
    m_pointTurn2 = m_body2->m_invI * (m_r2.x * row2 - m_r2.y * row1);
}

void knRevoluteJoint::SolveVelocityConstraints(const knTimeStep& step) {
    // Most joints have neither a motor nor a limit at work. Their solve makes no call, so it
    // keeps its values in registers and needs no stack frame.
    if (MotorActs() || LimitActs()) {
        SolveMotorAndLimitVelocity(step);
        return;
    }
    SolvePointVelocity();
}

inline void knRevoluteJoint::SolvePointVelocity() {
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;
    knVec2 v1 = b1->m_linearVelocity, v2 = b2->m_linearVelocity;
    float w1 = b1->m_angularVelocity, w2 = b2->m_angularVelocity;
    SolvePointVelocity(v1, w1, v2, w2);
    b1->m_linearVelocity = v1;
    b1->m_angularVelocity = w1;
    b2->m_linearVelocity = v2;
    b2->m_angularVelocity = w2;
}

inline void knRevoluteJoint::SolvePointVelocity(knVec2& v1, float& w1, knVec2& v2, float& w2) {
    // The velocity iterations run along a chain one joint after another, each waiting on the
    // bodies the one before it changed: every update here is one product with the relative
    // velocity, worked out once a step, rather than the solve followed by the turns.
    const knVec2 Cdot = v2 + knCross(w2, m_r2) - v1 - knCross(w1, m_r1);
    const knVec2 impulse = knMul(m_pointInverse, Cdot); // the impulse is minus this
    m_impulse.x -= impulse.x;
    m_impulse.y -= impulse.y;

    v1 = v1 + m_body1->m_invMass * impulse;
    w1 = w1 + knDot(m_pointTurn1, Cdot);
    v2 = v2 - m_body2->m_invMass * impulse;
    w2 = w2 - knDot(m_pointTurn2, Cdot);
}

std::int32_t knRevoluteJoint::SolveVelocityRun(knJoint* const* joints, std::int32_t begin, std::int32_t end,
                                               const knTimeStep& step) {
    knHeldVelocities held;
    std::int32_t j = begin;
    for (; j < end && joints[j]->m_type == e_revoluteJoint; ++j) {
        auto* joint = static_cast<knRevoluteJoint*>(joints[j]);
        knBody* b1 = joint->m_body1;
        knBody* b2 = joint->m_body2;
        if (joint->MotorActs() || joint->LimitActs() || b1 == b2) {
            joint->SolveVelocityConstraints(step);
            held.Drop();
            continue;
        }
        knVec2 v1, v2;
        float w1, w2;
        held.Fetch(b1, v1, w1);
        held.Fetch(b2, v2, w2);
        joint->SolvePointVelocity(v1, w1, v2, w2);
        held.Store(b1, v1, w1, b2, v2, w2);
    }
    return j;
}

void knRevoluteJoint::SolveMotorAndLimitVelocity(const knTimeStep& step) {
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

    if (!LimitActs()) {
        b1->m_angularVelocity = w1;
        b2->m_angularVelocity = w2;
        SolvePointVelocity();
        return;
    }

    const knVec2 r1 = m_r1;
    const knVec2 r2 = m_r2;
    knVec2 Cdot1 = v2 + knCross(w2, r2) - v1 - knCross(w1, r1);
    float Cdot2 = w2 - w1;
    knVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

    knVec3 impulse =
        m_limitBlockReady ? m_mass.Solve33(-Cdot, m_limitCross23, m_limitInvDet) : m_mass.Solve33(-Cdot);

    if (m_limitState == e_equalLimits) {
        m_impulse += impulse;
    } else if (m_limitState == e_atLowerLimit || m_limitState == e_atUpperLimit) {
        // At a limit the accumulated limit impulse only pushes away from it: where it would
        // change sign it is released, and the point rows are solved alone.
        float newImpulse = m_impulse.z + impulse.z;
        bool released = m_limitState == e_atLowerLimit ? newImpulse < 0.0f : newImpulse > 0.0f;
        if (released) {
            knVec2 reduced = m_mass.Solve22(-Cdot1, m_invDet22, kn_mathHeaderInJoints);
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

    b1->m_linearVelocity = v1;
    b1->m_angularVelocity = w1;
    b2->m_linearVelocity = v2;
    b2->m_angularVelocity = w2;
}

bool knRevoluteJoint::SolvePositionConstraints(float baumgarte) {
    (void)baumgarte;
    // As in the velocity solve, the common joint's correction makes no call on its way.
    if (LimitActs()) return CorrectLimitAndPoint();
    return CorrectPoint(0.0f);
}

bool knRevoluteJoint::CorrectLimitAndPoint() {
    return CorrectPoint(CorrectLimit());
}

inline float knRevoluteJoint::CorrectLimit() {
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;
    const knWorldSettings* s = m_settings;

    float angularError;
    float angle = b2->m_sweep.a - b1->m_sweep.a - m_referenceAngle;
    float maxCorrection = s->kn_maxAngularCorrection;
    float C;
    if (m_limitState == e_equalLimits) {
        C = knClamp(angle - m_lowerLimit, -maxCorrection, maxCorrection);
        angularError = knAbs(C);
    } else {
        angularError =
            OneSidedCorrection(m_limitState == e_atLowerLimit, angle, s->kn_angularSlop, maxCorrection, &C);
    }
    float limitImpulse = -m_motorMass * C;

    const float turn1 = -(b1->m_invI * limitImpulse), turn2 = b2->m_invI * limitImpulse;
    b1->m_sweep.a += turn1;
    b2->m_sweep.a += turn2;
    knBody::TurnRotations(b1, turn1, b2, turn2);
    return angularError;
}

// The rare end of a point correction, out of its way: a large turn, or a fault to report.
[[gnu::noinline]] static bool FinishPointRarely(knBody* b1, knBody* b2, bool turned, bool unmovable,
                                                bool singular, bool okay) {
    if (!turned) knBody::SynchronizeRotations(b1, b2);
    // Neither body moves: the correction has nothing to act on.
    if (unmovable) knCheckFailed("k > KN_FLT_EPSILON", kn_unit, __LINE__);
    if (singular) knSingularMatrix(kn_mathHeaderInJoints, __LINE__);
    return okay;
}

// A point correction in three stages, so that two joints on four different bodies can be
// corrected side by side: each stage of one, then the same stage of the other. Every value
// is worked out as one correction after the other would, since neither reads what the other
// writes; the two only overlap in the processor.
struct knRevoluteJoint::PointCorrection {
    knRevoluteJoint* joint;
    knBody* b1;
    knBody* b2;
    knSimd::V4f r, C;
    bool okay, unmovable, singular;
    float turn1, turn2;

    // The separation, halved first where it is large.
    [[gnu::always_inline]] void Measure(knRevoluteJoint* j, float angularError) {
        using namespace knSimd;
        joint = j;
        b1 = j->m_body1;
        b2 = j->m_body2;
        const knWorldSettings* s = j->m_settings;

        // The two bodies' vectors side by side in one register, body 1's in the low lanes: the
        // same operations in the same order as one body at a time, so the same roundings.
        const V4f R1 = LoadV4f(&b1->m_xf.R), R2 = LoadV4f(&b2->m_xf.R);
        const V4f col1 = Shuffle<0, 1, 4, 5>(R1, R2);
        const V4f col2 = Shuffle<2, 3, 6, 7>(R1, R2);
        r = col1 * j->m_laneArmX + col2 * j->m_laneArmY; // r1.x, r1.y, r2.x, r2.y

        C = Separation();
        const float lengthSquared = C[0] * C[0] + C[1] * C[1];
        okay = knSqrtf(lengthSquared) <= s->kn_linearSlop && angularError <= s->kn_angularSlop;

        // A large separation is first halved as between two particles, which converges better.
        const float k_allowedStretch = 10.0f * s->kn_linearSlop;
        unmovable = false;
        if (lengthSquared > k_allowedStretch * k_allowedStretch) {
            if (j->m_particleMass > 0.0f) {
                const V4f impulse = j->m_particleMass * -Shuffle<0, 1, 0, 1>(C);
                const V4f move = j->m_laneHalfInvMass * impulse;
                b1->m_sweep.c -= knVec2(move[0], move[1]);
                b2->m_sweep.c += knVec2(move[2], move[3]);
                C = Separation();
            } else {
                unmovable = true;
            }
        }
    }

    // C = c2 + r2 - c1 - r1 from the centres as they stand, in the low lanes.
    [[gnu::always_inline]] knSimd::V4f Separation() const {
        using namespace knSimd;
        const V4f c = V4f{b1->m_sweep.c.x, b1->m_sweep.c.y, b2->m_sweep.c.x, b2->m_sweep.c.y};
        return ((Shuffle<2, 3, 2, 3>(c) + Shuffle<2, 3, 2, 3>(r)) - c) - r;
    }

    // The impulse that closes it, applied to the centres and the angles.
    [[gnu::always_inline]] void Apply() {
        using namespace knSimd;
        // K = (m1 + m2) I + i1 (r1.r1 I - r1 r1') + i2 (r2.r2 I - r2 r2'), symmetric.
        const V4f ir = joint->m_laneInvI * r; // i1 r1.x, i1 r1.y, i2 r2.x, i2 r2.y
        // i1 r1.y², i1 r1.x², i2 r2.y², i2 r2.x²
        const V4f squares = Shuffle<1, 0, 3, 2>(ir * r);
        const V4f diagonal = (joint->m_invMassSum + squares) + Shuffle<2, 3, 2, 3>(squares);
        const float k11 = diagonal[0], k22 = diagonal[1];
        const V4f products = ir * Shuffle<1, 0, 3, 2>(r); // i1 r1.x r1.y in lane 0
        const float k12 = -(products[0] + products[2]);

        // K.Solve(-C), a singular K answering zero, with its report left to the end.
        const float invDet = knInverseDet22(k11, k12, k12, k22);
        singular = invDet == 0.0f;
        const knVec2 solved = knSolve22(k11, k12, k12, k22, invDet, knVec2(-C[0], -C[1]));
        const V4f impulse{solved.x, solved.y, solved.x, solved.y};

        // The arms crossed with the impulse, each times the body's inverse inertia.
        const V4f crossed = r * Shuffle<1, 0, 1, 0>(impulse);
        const V4f spin = joint->m_laneInvI * (crossed - Shuffle<1, 0, 3, 2>(crossed));
        turn1 = -spin[0], turn2 = spin[2];
        const V4f move = joint->m_laneInvMass * impulse;
        b1->m_sweep.c -= knVec2(move[0], move[1]);
        b1->m_sweep.a += turn1;
        b2->m_sweep.c += knVec2(move[2], move[3]);
        b2->m_sweep.a += turn2;
    }

    // The rotations carried on; answers whether the joint was within its tolerance.
    [[gnu::always_inline]] bool Finish() const {
        const bool turned = knBody::TurnRotationsIfSmall(b1, turn1, b2, turn2);
        if (!turned || unmovable || singular) [[unlikely]]
            return FinishPointRarely(b1, b2, turned, unmovable, singular, okay);
        return okay;
    }
};

inline bool knRevoluteJoint::CorrectPoint(float angularError) {
    PointCorrection correction;
    correction.Measure(this, angularError);
    correction.Apply();
    return correction.Finish();
}

std::int32_t knRevoluteJoint::SolvePositionRun(knJoint* const* joints, std::ptrdiff_t stride,
                                               std::int32_t count, bool* okay) {
    std::int32_t n = 0;
    while (n < count && joints[n * stride]->m_type == e_revoluteJoint) {
        auto* joint = static_cast<knRevoluteJoint*>(joints[n * stride]);
        // The next joint, on two bodies other than this one's two (a chain's every other joint,
        // say), goes side by side with it.
        if (n + 1 < count && joints[(n + 1) * stride]->m_type == e_revoluteJoint) {
            auto* next = static_cast<knRevoluteJoint*>(joints[(n + 1) * stride]);
            const knBody* a1 = joint->m_body1;
            const knBody* a2 = joint->m_body2;
            const knBody* n1 = next->m_body1;
            const knBody* n2 = next->m_body2;
            if (a1 != a2 && n1 != n2 && a1 != n1 && a1 != n2 && a2 != n1 && a2 != n2) {
                const float firstError = joint->LimitActs() ? joint->CorrectLimit() : 0.0f;
                const float secondError = next->LimitActs() ? next->CorrectLimit() : 0.0f;
                PointCorrection first, second;
                first.Measure(joint, firstError);
                second.Measure(next, secondError);
                first.Apply();
                second.Apply();
                const bool firstOkay = first.Finish();
                *okay = *okay && firstOkay;
                const bool secondOkay = second.Finish();
                *okay = *okay && secondOkay;
                n += 2;
                continue;
            }
        }
        const bool jointOkay = joint->LimitActs() ? joint->CorrectLimitAndPoint() : joint->CorrectPoint(0.0f);
        *okay = *okay && jointOkay;
        ++n;
    }
    return n;
}
