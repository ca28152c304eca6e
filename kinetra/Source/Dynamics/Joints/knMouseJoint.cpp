/*
 * Pulls one point of body 2 to the target through a damped spring that is solved as a velocity
 * constraint. InitVelocityConstraints turns frequency and damping into the softness m_gamma and
 * the bias factor m_beta, stores the position error and applies the carried impulse.
 * SolveVelocityConstraints then iterates with those values, so it depends on that set-up having
 * run in the same step.
 */
#include "Dynamics/Joints/knMouseJoint.h"

#include "Common/knSettings.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knTimeStep.h"

static const char* const kn_unit = "Source\\Dynamics\\Joints\\knMouseJoint";

knMouseJoint::knMouseJoint(const knMouseJointDef* def, const knWorldSettings* settings)
    : knJoint(def, settings) {
    m_target = def->target;
    // The grabbed point is wherever the target lies on the body at creation, so the spring starts
    // unstretched.
    m_localAnchor = m_body2->GetLocalPoint(m_target);
    m_maxForce = def->maxForce;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_impulse.SetZero();
    m_mass.SetZero();
    m_C.SetZero();
    m_beta = 0.0f;
    m_gamma = 0.0f;
}

knVec2 knMouseJoint::GetAnchor2() const {
    return m_body2->GetWorldPoint(m_localAnchor);
}

knVec2 knMouseJoint::GetReactionForce(float inv_dt) const {
    return inv_dt * m_impulse;
}

float knMouseJoint::GetReactionTorque(float inv_dt) const {
    return inv_dt * 0.0f;
}

void knMouseJoint::SetTarget(const knVec2& target) {
    if (m_body2->IsSleeping()) m_body2->WakeUp();
    m_target = target;
}

void knMouseJoint::InitVelocityConstraints(const knTimeStep& step) {
    knBody* b = m_body2;

    float mass = b->GetMass();
    float omega = 2.0f * kn_pi * m_frequencyHz;
    float d = 2.0f * mass * m_dampingRatio * omega;
    float k = mass * omega * omega;

    // Without mass or frequency there is no spring: the joint lets the body go rather than
    // dividing by zero.
    if (!knAssert(d + step.dt * k > KN_FLT_EPSILON)) {
        m_gamma = 0.0f;
        m_beta = 0.0f;
        m_mass.SetZero();
        m_impulse.SetZero();
        return;
    }

    // With mass 1, 5 Hz, damping 0.7 and a step of 1/60, d is about 44 and k about 987, which
    // gives m_gamma about 0.99 and m_beta about 16.3.
    m_gamma = 1.0f / (step.dt * (d + step.dt * k));
    m_beta = step.dt * k * m_gamma;

    knVec2 r = knMul(b->m_xf.R, m_localAnchor - b->GetLocalCenter());

    float invMass = b->m_invMass;
    float invI = b->m_invI;

    knMat22 K;
    K.col1.x = invMass + invI * r.y * r.y + m_gamma;
    K.col2.x = -invI * r.x * r.y;
    K.col1.y = K.col2.x;
    K.col2.y = invMass + invI * r.x * r.x + m_gamma;

    // The positive m_gamma on the diagonal keeps K invertible and makes the constraint yield like
    // a spring.
    m_mass = K.GetInverse();

    m_C = b->m_sweep.c + r - m_target;

    // Takes 2% off the spin once per step, so a dragged body settles instead of swinging on.
    b->m_angularVelocity *= 0.98f;

    m_impulse *= step.dtRatio;
    b->m_linearVelocity += invMass * m_impulse;
    b->m_angularVelocity += invI * knCross(r, m_impulse);
}

void knMouseJoint::SolveVelocityConstraints(const knTimeStep& step) {
    knBody* b = m_body2;

    knVec2 r = knMul(b->m_xf.R, m_localAnchor - b->GetLocalCenter());

    knVec2 Cdot = b->m_linearVelocity + knCross(b->m_angularVelocity, r);
    // The m_gamma term feeds back the impulse gathered so far; without it, repeated iterations
    // would stiffen the spring beyond its settings.
    knVec2 impulse = knMul(m_mass, -1.0f * (Cdot + m_beta * m_C + m_gamma * m_impulse));

    knVec2 oldImpulse = m_impulse;
    m_impulse += impulse;
    // A length cannot be negative: a negative force limit holds the body as a zero one does.
    float maxImpulse = step.dt * knMax(m_maxForce, 0.0f);
    // The limit is on the vector's length, which keeps its direction: (3, 4) under a maximum of
    // 2.5 becomes (1.5, 2). A zero impulse never passes the strict test, so the division is by a
    // positive length.
    if (m_impulse.LengthSquared() > maxImpulse * maxImpulse) m_impulse *= maxImpulse / m_impulse.Length();
    impulse = m_impulse - oldImpulse;

    b->m_linearVelocity += b->m_invMass * impulse;
    b->m_angularVelocity += b->m_invI * knCross(r, impulse);
}

bool knMouseJoint::SolvePositionConstraints(float baumgarte) {
    (void)baumgarte;
    // The velocity bias m_beta * m_C already works off the position error, so no position pass is
    // needed.
    return true;
}
