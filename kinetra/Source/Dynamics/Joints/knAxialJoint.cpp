/*
 * Sets up a joint whose second anchor slides along an axis fixed in body 1, and measures that
 * slide. Initialize stores world geometry in body coordinates, the constructor copies it, and the
 * two getters turn it back into world space from the bodies' present state.
 */
#include "Dynamics/Joints/knAxialJoint.h"

#include "Dynamics/knBody.h"

void knAxialJointDef::Initialize(knBody* b1, knBody* b2, const knVec2& anchor, const knVec2& axis) {
    body1 = b1;
    body2 = b2;
    // Both local anchors come from the same world point, so the translation is zero in the pose
    // the bodies have now.
    localAnchor1 = body1->GetLocalPoint(anchor);
    localAnchor2 = body2->GetLocalPoint(anchor);
    localAxis1 = body1->GetLocalVector(axis);
}

knAxialJoint::knAxialJoint(const knAxialJointDef* def, const knWorldSettings* settings, const char* unit)
    : knLimitMotorJoint(def, settings, unit, def->enableLimit, def->lowerTranslation, def->upperTranslation,
                        def->enableMotor, def->motorSpeed, def->maxMotorForce) {
    m_localAnchor1 = def->localAnchor1;
    m_localAnchor2 = def->localAnchor2;
    m_localXAxis1 = def->localAxis1;
    // A quarter turn counter-clockwise: axis (1, 0) gives (0, 1).
    m_localYAxis1 = knCross(1.0f, m_localXAxis1);
    m_axis.SetZero();
    m_perp.SetZero();
    m_s1 = m_s2 = m_a1 = m_a2 = 0.0f;
}

float knAxialJoint::GetJointTranslation() const {
    knVec2 p1 = m_body1->GetWorldPoint(m_localAnchor1);
    knVec2 p2 = m_body2->GetWorldPoint(m_localAnchor2);
    knVec2 axis = m_body1->GetWorldVector(m_localXAxis1);
    return knDot(p2 - p1, axis);
}

float knAxialJoint::GetJointSpeed() const {
    const knBody* b1 = m_body1;
    const knBody* b2 = m_body2;
    knVec2 r1 = knMul(b1->m_xf.R, m_localAnchor1 - b1->GetLocalCenter());
    knVec2 r2 = knMul(b2->m_xf.R, m_localAnchor2 - b2->GetLocalCenter());
    knVec2 p1 = b1->m_sweep.c + r1;
    knVec2 p2 = b2->m_sweep.c + r2;
    knVec2 d = p2 - p1;
    knVec2 axis = b1->GetWorldVector(m_localXAxis1);

    knVec2 v1 = b1->m_linearVelocity, v2 = b2->m_linearVelocity;
    float w1 = b1->m_angularVelocity, w2 = b2->m_angularVelocity;
    // The derivative of dot(d, axis) by the product rule: the first term is the axis turning with
    // body 1, the second the anchors' relative velocity along it. Without the first, the speed
    // would be wrong whenever body 1 spins and the anchors are apart.
    return knDot(d, knCross(w1, axis)) + knDot(axis, v2 + knCross(w2, r2) - v1 - knCross(w1, r1));
}
