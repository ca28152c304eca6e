/*
 * Models a rope over two ground anchors in which length1 + ratio * length2 may not exceed a
 * constant, plus a maximum length for each side. InitVelocityConstraints decides which of the
 * three rows are taut, computes their masses and applies the warm start; both solvers then act
 * only on the taut ones. The rope can pull but not push, so accumulated impulses are kept at zero
 * or above. The velocity pass relies on the set-up's directions, while the position pass renews
 * them as the bodies move but keeps the set-up's masses.
 */
#include "Dynamics/Joints/knPulleyJoint.h"

#include "Common/knSettings.h"
#include "Dynamics/Joints/knLengthRows.h"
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
    // Each maximum is the length one side has when the other is at its shortest. For lengths 4 and
    // 3, ratio 2 and shortest length 1, C is 10, so side 1 may reach 10 - 2 * 1 = 8 and side 2 (10
    // - 1) / 2 = 4.5.
    float C = length1 + ratio * length2;
    maxLength1 = C - ratio * shortestLength;
    maxLength2 = (C - shortestLength) / ratio;
}

knPulleyJoint::knPulleyJoint(const knPulleyJointDef* def, const knWorldSettings* settings)
    : knTwoAnchorJoint(def, settings) {
    m_ground = m_body1->GetWorld()->GetGroundBody();
    // Stored as offsets from the ground body's position, which GetGroundAnchor1 and the solvers
    // add back; the ground body's rotation plays no part.
    m_groundAnchor1 = def->groundAnchor1 - m_ground->GetPosition();
    m_groundAnchor2 = def->groundAnchor2 - m_ground->GetPosition();
    m_localAnchor1 = def->localAnchor1;
    m_localAnchor2 = def->localAnchor2;

    // The factory refuses a ratio it cannot divide by, so the ratio here is positive.
    m_ratio = def->ratio;
    m_constant = def->length1 + m_ratio * def->length2;
    // A maximum from the definition is honoured only as far as the rope allows with the other side
    // at minLength, so a larger one is cut down here.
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

// A side's own maximum length acts once the side reaches it; below it the side's impulse
// restarts.
static knLimitState SideLimitState(float length, float maxLength, float* limitImpulse) {
    // Exactly at the maximum already counts as taut. Clearing the impulse of a slack side keeps an
    // old pull out of the warm start.
    if (length < maxLength) {
        *limitImpulse = 0.0f;
        return e_inactiveLimit;
    }
    return e_atUpperLimit;
}

// One velocity iteration of a side's own maximum length: that side's rope pulls its body alone,
// and only pulls.
static void SolveSideLimit(knBody* b, const knVec2& r, const knVec2& u, float limitMass,
                           float* limitImpulse) {
    knVec2 v = b->m_linearVelocity + knCross(b->m_angularVelocity, r);

    // Cdot is the rate of maxLength - length, negative while the side lengthens. For u = (0, -1),
    // v = (0, -2) and unit masses without spin, Cdot is -2, the impulse 2 and P = (0, 2), which
    // stops the body.
    float Cdot = -knDot(u, v);
    float impulse = -limitMass * Cdot;
    // Limiting the running total rather than the increment lets a later iteration give back part
    // of an earlier pull.
    float oldImpulse = *limitImpulse;
    *limitImpulse = knMax(0.0f, *limitImpulse + impulse);
    impulse = *limitImpulse - oldImpulse;

    knVec2 P = -impulse * u;
    b->m_linearVelocity += b->m_invMass * P;
    b->m_angularVelocity += b->m_invI * knCross(r, P);
}

// One position iteration of a side's own maximum length, with u the side's rope direction
// from its ground anchor; answers how far the side is longer than its maximum.
static float CorrectSideLimit(knBody* b, const knVec2& localAnchor, const knVec2& groundAnchor,
                              float maxLength, float limitMass, const knWorldSettings* s, knVec2* u) {
    // The arm is taken afresh because earlier corrections in the same pass may have turned the
    // body.
    knVec2 r = knMul(b->m_xf.R, localAnchor - b->GetLocalCenter());
    *u = b->m_sweep.c + r - groundAnchor;
    float length = knUnitOrZero(u, s->kn_linearSlop);

    float C = maxLength - length;
    const float error = -C;
    // A slop of excess is left so the limit stays engaged without jitter, and one pass corrects no
    // more than the set maximum. With a maximum length of 2 and a slop of 0.005, a length of 2.105
    // gives C = -0.1 (if the cap permits), while 2.003 gives 0 and no movement.
    C = knClamp(C + s->kn_linearSlop, -s->kn_maxLinearCorrection, 0.0f);
    float impulse = -limitMass * C;

    knVec2 P = -impulse * *u;
    b->m_sweep.c += b->m_invMass * P;
    b->m_sweep.a += b->m_invI * knCross(r, P);
    // The rotation must follow the new angle before another row reads its arm from it.
    b->SynchronizeRotation();
    return error;
}

void knPulleyJoint::InitVelocityConstraints(const knTimeStep& step) {
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;

    knVec2 r1, r2;
    knAnchorArms(b1, b2, m_localAnchor1, m_localAnchor2, &r1, &r2);

    knVec2 p1 = b1->m_sweep.c + r1;
    knVec2 p2 = b2->m_sweep.c + r2;

    knVec2 s1 = m_ground->GetPosition() + m_groundAnchor1;
    knVec2 s2 = m_ground->GetPosition() + m_groundAnchor2;

    // A rope end on its ground anchor has no direction.
    m_u1 = p1 - s1;
    m_u2 = p2 - s2;
    float length1 = knUnitOrZero(&m_u1, m_settings->kn_linearSlop);
    float length2 = knUnitOrZero(&m_u2, m_settings->kn_linearSlop);

    // Positive C means slack. With a constant of 10 and ratio 2, lengths 4 and 2.5 leave C = 1 and
    // the row rests; 4 and 3.1 give C = -0.2 and it pulls.
    float C = m_constant - length1 - m_ratio * length2;
    if (C > 0.0f) {
        m_state = e_inactiveLimit;
        m_impulse = 0.0f;
    } else {
        m_state = e_atUpperLimit;
    }

    // The side states come before the warm start, since they may clear the impulses it applies.
    m_limitState1 = SideLimitState(length1, m_maxLength1, &m_limitImpulse1);
    m_limitState2 = SideLimitState(length2, m_maxLength2, &m_limitImpulse2);

    float cr1 = knCross(r1, m_u1);
    float cr2 = knCross(r2, m_u2);

    m_limitMass1 = b1->m_invMass + b1->m_invI * cr1 * cr1;
    m_limitMass2 = b2->m_invMass + b2->m_invI * cr2 * cr2;
    // The order matters: the limit masses still hold inverse masses here and are inverted only
    // afterwards. For inverse masses 1 and 0.5 with ratio 2, the sum is 1 + 4 * 0.5 = 3, giving a
    // pulley mass of 1/3 and limit masses of 1 and 2.
    m_pulleyMass = m_limitMass1 + m_ratio * m_ratio * m_limitMass2;
    m_limitMass1 = knCheckedInverse(m_limitMass1, KN_FLT_EPSILON);
    m_limitMass2 = knCheckedInverse(m_limitMass2, KN_FLT_EPSILON);
    m_pulleyMass = knCheckedInverse(m_pulleyMass, KN_FLT_EPSILON);

    if (step.warmStarting) {
        // dtRatio rescales the impulses to this step's length, so the rope starts with about the
        // force it held before.
        m_impulse *= step.dtRatio;
        m_limitImpulse1 *= step.dtRatio;
        m_limitImpulse2 *= step.dtRatio;

        knVec2 P1 = -(m_impulse + m_limitImpulse1) * m_u1;
        // Side 2 feels the shared rope impulse multiplied by the ratio, but its own limit's
        // impulse unscaled.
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

    knVec2 r1, r2;
    knAnchorArms(b1, b2, m_localAnchor1, m_localAnchor2, &r1, &r2);

    if (m_state == e_atUpperLimit) {
        knVec2 v1 = b1->m_linearVelocity + knCross(b1->m_angularVelocity, r1);
        knVec2 v2 = b2->m_linearVelocity + knCross(b2->m_angularVelocity, r2);

        // This is the rate of C, so it is negative while the weighted rope length grows.
        // Lengthening on one side can be balanced by shortening on the other, in which case
        // nothing is applied.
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

    // The side limits run after the pulley row and so act on the velocities it has just changed.
    if (m_limitState1 == e_atUpperLimit) SolveSideLimit(b1, r1, m_u1, m_limitMass1, &m_limitImpulse1);
    if (m_limitState2 == e_atUpperLimit) SolveSideLimit(b2, r2, m_u2, m_limitMass2, &m_limitImpulse2);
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
        knVec2 r1, r2;
        knAnchorArms(b1, b2, m_localAnchor1, m_localAnchor2, &r1, &r2);

        // Directions are measured again in each pass, as the previous corrections moved the sweep
        // centres.
        m_u1 = b1->m_sweep.c + r1 - s1;
        m_u2 = b2->m_sweep.c + r2 - s2;
        float length1 = knUnitOrZero(&m_u1, s->kn_linearSlop);
        float length2 = knUnitOrZero(&m_u2, s->kn_linearSlop);

        float C = m_constant - length1 - m_ratio * length2;
        // The unclamped error is recorded before the slop and the cap alter C, so convergence is
        // judged on the true excess.
        linearError = knMax(linearError, -C);

        C = knClamp(C + s->kn_linearSlop, -s->kn_maxLinearCorrection, 0.0f);
        float impulse = -m_pulleyMass * C;

        knVec2 P1 = -impulse * m_u1;
        knVec2 P2 = -m_ratio * impulse * m_u2;

        b1->m_sweep.c += b1->m_invMass * P1;
        b1->m_sweep.a += b1->m_invI * knCross(r1, P1);
        b2->m_sweep.c += b2->m_invMass * P2;
        b2->m_sweep.a += b2->m_invI * knCross(r2, P2);

        // The side limits below take their arms from these rotations.
        knBody::SynchronizeRotations(b1, b2);
    }

    if (m_limitState1 == e_atUpperLimit)
        linearError = knMax(linearError,
                            CorrectSideLimit(b1, m_localAnchor1, s1, m_maxLength1, m_limitMass1, s, &m_u1));
    if (m_limitState2 == e_atUpperLimit)
        linearError = knMax(linearError,
                            CorrectSideLimit(b2, m_localAnchor2, s2, m_maxLength2, m_limitMass2, s, &m_u2));

    // The errors were measured before their corrections, so a pass that removes a large excess
    // still answers false, and a further pass has to confirm the result.
    return linearError < s->kn_linearSlop;
}
