/*
 * Solves three coupled rows for a sliding joint without relative rotation: across the axis, the
 * angle, and the translation limit along the axis. InitVelocityConstraints builds the 3x3 block
 * and applies the warm start, after which SolveVelocityConstraints iterates on it through
 * SolveRows. The position pass reuses m_K as scratch space through PositionImpulse, so the
 * velocity block has to be set up again before velocities are next solved. The motor's impulse is
 * kept apart from m_impulse and joins it only in the warm start and the reaction force.
 */
#include "Dynamics/Joints/knPrismaticJoint.h"

#include "Common/knSettings.h"
#include "Dynamics/Joints/knAxialRows.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knTimeStep.h"

static const char* const kn_unit = "Source\\Dynamics\\Joints\\knPrismaticJoint";

void knPrismaticJointDef::Initialize(knBody* b1, knBody* b2, const knVec2& anchor, const knVec2& axis) {
    knAxialJointDef::Initialize(b1, b2, anchor, axis);
    referenceAngle = body2->GetAngle() - body1->GetAngle();
}

knPrismaticJoint::knPrismaticJoint(const knPrismaticJointDef* def, const knWorldSettings* settings)
    : knAxialJoint(def, settings, kn_unit) {
    m_K.SetZero();
    m_impulse.SetZero();
    m_referenceAngle = def->referenceAngle;
}

knVec2 knPrismaticJoint::GetReactionForce(float inv_dt) const {
    return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis);
}

float knPrismaticJoint::GetReactionTorque(float inv_dt) const {
    return inv_dt * m_impulse.y;
}

float knPrismaticJoint::GetSweepTranslation() const {
    const knBody* b1 = m_body1;
    const knBody* b2 = m_body2;
    knVec2 r1 = knMul(b1->m_xf.R, m_localAnchor1 - b1->GetLocalCenter());
    knVec2 r2 = knMul(b2->m_xf.R, m_localAnchor2 - b2->GetLocalCenter());
    // Built from the sweep centre plus the rotated arm, because a transform's position would lag
    // behind the iterations.
    knVec2 d = b2->m_sweep.c + r2 - b1->m_sweep.c - r1;
    return knDot(knMul(b1->m_xf.R, m_localXAxis1), d);
}

// The angular row's stiffness; with neither body free to turn the row has nothing to solve,
// and a unit value keeps the block solvable instead of singular.
static float AngularStiffness(float i1, float i2) {
    // When both inverse inertias are zero, the block's terms joining this row to the others vanish
    // too. An angle error of 0.1 then yields an impulse of -0.1, which turns neither body.
    float k22 = i1 + i2;
    return k22 == 0.0f ? 1.0f : k22;
}

// The perpendicular, angular and axial rows as one block, from the present lever arms.
static void SetBlock(knPrismaticJoint* j) {
    float i1 = j->m_invI1, i2 = j->m_invI2;
    float k11 = knAxialInvMass(*j, j->m_s1, j->m_s2);
    float k12 = i1 * j->m_s1 + i2 * j->m_s2;
    // k13 couples the perpendicular and axial rows through rotation alone; their directions are at
    // right angles, so the bodies' linear masses add nothing to it.
    float k13 = i1 * j->m_s1 * j->m_a1 + i2 * j->m_s2 * j->m_a2;
    float k22 = AngularStiffness(i1, i2);
    float k23 = i1 * j->m_a1 + i2 * j->m_a2;
    float k33 = knAxialInvMass(*j, j->m_a1, j->m_a2);

    j->m_K.col1 = knVec3(k11, k12, k13);
    j->m_K.col2 = knVec3(k12, k22, k23);
    j->m_K.col3 = knVec3(k13, k23, k33);
}

void knPrismaticJoint::RowImpulses(const knVec3& f, knVec2* P, float* L1, float* L2) const {
    *P = f.x * m_perp + f.z * m_axis;
    *L1 = f.x * m_s1 + f.y + f.z * m_a1;
    *L2 = f.x * m_s2 + f.y + f.z * m_a2;
}

void knPrismaticJoint::InitVelocityConstraints(const knTimeStep& step) {
    const knBody* b1 = m_body1;
    const knBody* b2 = m_body2;
    knAssert(b1->m_invI > 0.0f || b2->m_invI > 0.0f);

    knInitAxialRows(this, &m_impulse.z);
    // No mass along the axis: the motor and the limit have nothing to push.
    m_motorMass = knCheckedInverse(m_motorMass, KN_FLT_EPSILON);
    // The block has to exist before the velocity iterations, and its lever arms must be those of
    // this step.
    SetBlock(this);
    knWarmStartAxial(this, step);
}

void knPrismaticJoint::SolveVelocityConstraints(const knTimeStep& step) {
    knSolveAxialVelocity(this, step);
}

void knPrismaticJoint::SolveRows(float perpSpeed, knVec2* v1, float* w1, knVec2* v2, float* w2) {
    // The angular row's speed is simply the relative spin, which is why the angular impulse enters
    // L1 and L2 below without a lever arm.
    knVec2 Cdot1(perpSpeed, *w2 - *w1);

    if (knAxialLimitActs(*this)) {
        float Cdot2 = knAxialSpeed(*this, *v1, *w1, *v2, *w2);
        knVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

        knVec3 f1 = m_impulse;
        knVec3 df = m_K.Solve33(-Cdot);
        m_impulse += df;

        // The clamp works on the accumulated impulse, not on the increment. If z was 1 and the
        // solve asks for -3, a clamp at zero leaves a change of -1, and the other two rows must be
        // solved for that change.
        knClampLimitImpulse(m_limitState, &m_impulse.z);

        // With the limit impulse settled, solve the other two rows again for what is left.
        knVec2 b = -Cdot1 - (m_impulse.z - f1.z) * knVec2(m_K.col3.x, m_K.col3.y);
        // b describes what is lacking since f1, so Solve22 returns an increment, and adding f1
        // turns it back into accumulated impulses.
        knVec2 f2r = m_K.Solve22(b, kn_mathHeaderInJoints) + knVec2(f1.x, f1.y);
        m_impulse.x = f2r.x;
        m_impulse.y = f2r.y;

        df = m_impulse - f1;
        knApplyAxialRows(*this, df, v1, w1, v2, w2);
    } else {
        // An inactive limit leaves the upper 2x2 corner of the same block, and m_impulse.z stays
        // as it is.
        knVec2 df = m_K.Solve22(-Cdot1, kn_mathHeaderInJoints);
        m_impulse.x += df.x;
        m_impulse.y += df.y;

        knVec2 P = df.x * m_perp;
        float L1 = df.x * m_s1 + df.y;
        float L2 = df.x * m_s2 + df.y;
        knApplyAxialImpulse(*this, P, L1, L2, v1, w1, v2, w2);
    }
}

bool knPrismaticJoint::SolvePositionConstraints(float baumgarte) {
    (void)baumgarte;
    return knSolveAxialPosition(this);
}

knVec3 knPrismaticJoint::PositionImpulse(bool limitActive, float C1, float C2, float relativeAngle,
                                         float* angularError) {
    // The error is signed for the solve, while the caller receives its size to judge convergence.
    const float angle = relativeAngle - m_referenceAngle;
    *angularError = knAbs(angle);
    if (limitActive) {
        // The bodies have moved since the velocity set-up, so the block is rebuilt from the
        // current arms before it is used.
        SetBlock(this);
        knVec3 C(C1, angle, C2);
        return m_K.Solve33(-C);
    }
    // Only the perpendicular and angular rows; the third column keeps what it held.
    float i1 = m_invI1, i2 = m_invI2;
    float k11 = knAxialInvMass(*this, m_s1, m_s2);
    float k12 = i1 * m_s1 + i2 * m_s2;
    float k22 = AngularStiffness(i1, i2);

    m_K.col1 = knVec3(k11, k12, 0.0f);
    m_K.col2 = knVec3(k12, k22, 0.0f);

    knVec2 impulse1 = m_K.Solve22(-knVec2(C1, angle), kn_mathHeaderInJoints);
    // The zero third component keeps the axial row out of the correction while the translation is
    // within its limits.
    return knVec3(impulse1.x, impulse1.y, 0.0f);
}
