/*
 * Holds a weighted sum of two joint coordinates at the value it had when the gear was built. The
 * constructor picks the moving bodies and records that constant, InitVelocityConstraints builds
 * the Jacobian and effective mass, and the velocity and position iterations both reuse them. The
 * coupled joints are read again in each position iteration, so they must outlive the gear. The
 * ground bodies lend only their rotation and receive no impulse.
 */
#include "Dynamics/Joints/knGearJoint.h"

#include "Common/knSettings.h"
#include "Dynamics/Joints/knPrismaticJoint.h"
#include "Dynamics/Joints/knRevoluteJoint.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knTimeStep.h"

static const char* const kn_unit = "Source\\Dynamics\\Joints\\knGearJoint";

knGearJoint::knGearJoint(const knGearJointDef* def, const knWorldSettings* settings)
    : knTwoAnchorJoint(def, settings) {
    knJoint* joint1 = def->joint1;
    knJoint* joint2 = def->joint2;

    // The gear drives the coupled joints' second bodies, whatever the definition names.
    m_ground1 = joint1->GetBody1();
    m_body1 = joint1->GetBody2();
    m_ground2 = joint2->GetBody1();
    m_body2 = joint2->GetBody2();

    m_revolute1 = nullptr;
    m_prismatic1 = nullptr;
    m_revolute2 = nullptr;
    m_prismatic2 = nullptr;

    float coordinate1, coordinate2;
    // A joint that is not revolute is cast to prismatic without a test, so the type check in
    // knJoint::Create must come first. One pointer of each pair stays null, and the later methods
    // branch on that.
    if (joint1->GetType() == e_revoluteJoint) {
        m_revolute1 = static_cast<knRevoluteJoint*>(joint1);
        m_groundAnchor1 = m_revolute1->m_localAnchor1;
        m_localAnchor1 = m_revolute1->m_localAnchor2;
        coordinate1 = m_revolute1->GetJointAngle();
    } else {
        m_prismatic1 = static_cast<knPrismaticJoint*>(joint1);
        m_groundAnchor1 = m_prismatic1->m_localAnchor1;
        m_localAnchor1 = m_prismatic1->m_localAnchor2;
        coordinate1 = m_prismatic1->GetSweepTranslation();
    }

    if (joint2->GetType() == e_revoluteJoint) {
        m_revolute2 = static_cast<knRevoluteJoint*>(joint2);
        m_groundAnchor2 = m_revolute2->m_localAnchor1;
        m_localAnchor2 = m_revolute2->m_localAnchor2;
        coordinate2 = m_revolute2->GetJointAngle();
    } else {
        m_prismatic2 = static_cast<knPrismaticJoint*>(joint2);
        m_groundAnchor2 = m_prismatic2->m_localAnchor1;
        m_localAnchor2 = m_prismatic2->m_localAnchor2;
        coordinate2 = m_prismatic2->GetSweepTranslation();
    }

    m_ratio = def->ratio;
    // An angle of 0.5 with a ratio of 2 and a translation of 3 gives 6.5, the sum the position
    // pass restores.
    m_constant = coordinate1 + m_ratio * coordinate2;
    m_impulse = 0.0f;
    m_mass = 0.0f;
    m_J.SetZero();
}

bool knGearJoint::Couples(const knJoint* joint) const {
    // The null test is needed because the unused pointer of each pair is null, so a null joint
    // would otherwise compare equal and count as coupled.
    return joint != nullptr &&
           (joint == m_revolute1 || joint == m_prismatic1 || joint == m_revolute2 || joint == m_prismatic2);
}

knVec2 knGearJoint::GetReactionForce(float inv_dt) const {
    knVec2 P = m_impulse * m_J.linear2;
    return inv_dt * P;
}

float knGearJoint::GetReactionTorque(float inv_dt) const {
    knVec2 r = knMul(m_body2->m_xf.R, m_localAnchor2 - m_body2->GetLocalCenter());
    knVec2 P = m_impulse * m_J.linear2;
    // The angular impulse acts about the centre of body 2; taking off the moment of the linear
    // impulse leaves the torque at the anchor. With a revolute second joint P is zero and nothing
    // is taken off.
    float L = m_impulse * m_J.angular2 - knCross(r, P);
    return inv_dt * L;
}

void knGearJoint::InitVelocityConstraints(const knTimeStep& step) {
    knBody* g1 = m_ground1;
    knBody* g2 = m_ground2;
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;

    float K = 0.0f;
    m_J.SetZero();

    if (m_revolute1) {
        // The Jacobian carries the negated coordinate speeds, matching C in the position pass,
        // which subtracts the coordinates from the constant. Changing the sign in one place alone
        // would drive the gear away from its constant.
        m_J.angular1 = -1.0f;
        K += b1->m_invI;
    } else {
        knVec2 ug = knMul(g1->m_xf.R, m_prismatic1->m_localXAxis1);
        knVec2 r = knMul(b1->m_xf.R, m_localAnchor1 - b1->GetLocalCenter());
        // Turning the body also moves its anchor along the axis; crug is that travel per unit of
        // angular velocity.
        float crug = knCross(r, ug);
        m_J.linear1 = -ug;
        m_J.angular1 = -crug;
        K += b1->m_invMass + b1->m_invI * crug * crug;
    }

    if (m_revolute2) {
        m_J.angular2 = -m_ratio;
        // The ratio enters squared: inverse inertias 0.5 and 0.25 on two revolute joints with
        // ratio 2 give K = 0.5 + 4 * 0.25 = 1.5.
        K += m_ratio * m_ratio * b2->m_invI;
    } else {
        knVec2 ug = knMul(g2->m_xf.R, m_prismatic2->m_localXAxis1);
        knVec2 r = knMul(b2->m_xf.R, m_localAnchor2 - b2->GetLocalCenter());
        float crug = knCross(r, ug);
        m_J.linear2 = -m_ratio * ug;
        m_J.angular2 = -m_ratio * crug;
        K += m_ratio * m_ratio * (b2->m_invMass + b2->m_invI * crug * crug);
    }

    // Neither body has the freedom the gear drives: it has nothing to act on.
    m_mass = knCheckedInverse(K, 0.0f);

    if (step.warmStarting) {
        b1->m_linearVelocity += b1->m_invMass * m_impulse * m_J.linear1;
        b1->m_angularVelocity += b1->m_invI * m_impulse * m_J.angular1;
        b2->m_linearVelocity += b2->m_invMass * m_impulse * m_J.linear2;
        b2->m_angularVelocity += b2->m_invI * m_impulse * m_J.angular2;
    } else {
        m_impulse = 0.0f;
    }
}

void knGearJoint::SolveVelocityConstraints(const knTimeStep& step) {
    (void)step;
    knBody* b1 = m_body1;
    knBody* b2 = m_body2;

    float Cdot =
        m_J.Compute(b1->m_linearVelocity, b1->m_angularVelocity, b2->m_linearVelocity, b2->m_angularVelocity);
    // With that K of 1.5 and angular velocities 3 and 0, Cdot is -3 and the impulse 2. The
    // velocities become 2 and -1, and 2 + 2 * -1 is zero, so the weighted sum stops changing.
    float impulse = m_mass * (-Cdot);
    m_impulse += impulse;

    b1->m_linearVelocity += b1->m_invMass * impulse * m_J.linear1;
    b1->m_angularVelocity += b1->m_invI * impulse * m_J.angular1;
    b2->m_linearVelocity += b2->m_invMass * impulse * m_J.linear2;
    b2->m_angularVelocity += b2->m_invI * impulse * m_J.angular2;
}

bool knGearJoint::SolvePositionConstraints(float baumgarte) {
    (void)baumgarte;
    float linearError = 0.0f;

    knBody* b1 = m_body1;
    knBody* b2 = m_body2;

    // Each coordinate as it stands after the corrections made so far in this step: an angle
    // from the sweeps, a translation from the sweeps too, not from transforms not yet moved.
    float coordinate1 = m_revolute1 ? m_revolute1->GetJointAngle() : m_prismatic1->GetSweepTranslation();
    float coordinate2 = m_revolute2 ? m_revolute2->GetJointAngle() : m_prismatic2->GetSweepTranslation();

    float C = m_constant - (coordinate1 + m_ratio * coordinate2);
    float impulse = m_mass * (-C);

    // Corrections go to the sweeps, along the Jacobian built at the start of the step. In the same
    // example, a first angle 0.3 too large gives C = -0.3 and impulse 0.2; both angles drop by
    // 0.1, which lowers the sum by 0.1 + 2 * 0.1 = 0.3.
    b1->m_sweep.c += b1->m_invMass * impulse * m_J.linear1;
    b1->m_sweep.a += b1->m_invI * impulse * m_J.angular1;
    b2->m_sweep.c += b2->m_invMass * impulse * m_J.linear2;
    b2->m_sweep.a += b2->m_invI * impulse * m_J.angular2;

    knBody::SynchronizeRotations(b1, b2);

    // The gear reports no error of its own: the other constraints end the iterations.
    return linearError < m_settings->kn_linearSlop;
}
