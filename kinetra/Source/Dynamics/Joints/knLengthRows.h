#pragma once
// The row the distance and max-min joints both solve: the distance between an anchor on each
// body, along the unit direction from anchor 1 to anchor 2. The two kinds differ in the target
// length and in when the row acts; reports stay with the kinds, which name their own units.
// The pulley takes its anchor arms and rope directions from here too.
#include "Common/knSettings.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knTimeStep.h"

// The anchors' arms about the bodies' centres, from the bodies' transforms.
inline void knAnchorArms(const knBody* b1, const knBody* b2, const knVec2& localAnchor1,
                         const knVec2& localAnchor2, knVec2* r1, knVec2* r2) {
    *r1 = knMul(b1->m_xf.R, localAnchor1 - b1->GetLocalCenter());
    *r2 = knMul(b2->m_xf.R, localAnchor2 - b2->GetLocalCenter());
}

// Scales u to unit length and answers its length. Shorter than the slop, u has no direction
// and becomes zero: the row then applies nothing along it.
inline float knUnitOrZero(knVec2* u, float slop) {
    float length = u->Length();
    if (length > slop)
        *u *= 1.0f / length;
    else
        u->SetZero();
    return length;
}

// The anchors' arms and the direction u from anchor 1 to anchor 2, as knUnitOrZero leaves it;
// answers the anchors' distance.
inline float knAnchorDirection(const knBody* b1, const knBody* b2, const knVec2& localAnchor1,
                               const knVec2& localAnchor2, float slop, knVec2* r1, knVec2* r2, knVec2* u) {
    knAnchorArms(b1, b2, localAnchor1, localAnchor2, r1, r2);
    *u = b2->m_sweep.c + *r2 - b1->m_sweep.c - *r1;
    return knUnitOrZero(u, slop);
}

// The inverse effective mass along u of anchors with arms r1, r2.
inline float knLengthInvMass(const knBody* b1, const knBody* b2, const knVec2& r1, const knVec2& r2,
                             const knVec2& u) {
    float cr1 = knCross(r1, u);
    float cr2 = knCross(r2, u);
    return b1->m_invMass + b1->m_invI * cr1 * cr1 + b2->m_invMass + b2->m_invI * cr2 * cr2;
}

// Applies the impulse P at the anchors, taken from body 1 and given to body 2.
inline void knApplyAnchorImpulse(knBody* b1, knBody* b2, const knVec2& r1, const knVec2& r2,
                                 const knVec2& P) {
    b1->m_linearVelocity -= b1->m_invMass * P;
    b1->m_angularVelocity -= b1->m_invI * knCross(r1, P);
    b2->m_linearVelocity += b2->m_invMass * P;
    b2->m_angularVelocity += b2->m_invI * knCross(r2, P);
}

// The end of the velocity set-up: the last step's impulse along u, scaled to this step, applied
// again; without warm starting it is forgotten.
inline void knWarmStartLength(const knTimeStep& step, knBody* b1, knBody* b2, const knVec2& r1,
                              const knVec2& r2, const knVec2& u, float* impulse) {
    if (step.warmStarting) {
        *impulse *= step.dtRatio;
        knApplyAnchorImpulse(b1, b2, r1, r2, *impulse * u);
    } else {
        *impulse = 0.0f;
    }
}

// How fast the anchors move apart along u.
inline float knLengthSpeed(const knBody* b1, const knBody* b2, const knVec2& r1, const knVec2& r2,
                           const knVec2& u) {
    knVec2 v1 = b1->m_linearVelocity + knCross(b1->m_angularVelocity, r1);
    knVec2 v2 = b2->m_linearVelocity + knCross(b2->m_angularVelocity, r2);
    return knDot(u, v2 - v1);
}

// One position iteration towards the target length, by at most the largest correction of an
// iteration; u becomes the direction of the correction. Answers whether the remaining error
// is within the slop.
inline bool knSolveLengthPosition(knBody* b1, knBody* b2, const knVec2& localAnchor1,
                                  const knVec2& localAnchor2, float target, float mass,
                                  const knWorldSettings* s, knVec2* u) {
    knVec2 r1, r2;
    knAnchorArms(b1, b2, localAnchor1, localAnchor2, &r1, &r2);

    knVec2 d = b2->m_sweep.c + r2 - b1->m_sweep.c - r1;
    float length = d.Normalize();
    float C = length - target;
    C = knClamp(C, -s->kn_maxLinearCorrection, s->kn_maxLinearCorrection);

    float impulse = -mass * C;
    *u = d;
    knVec2 P = impulse * *u;

    b1->m_sweep.c -= b1->m_invMass * P;
    b1->m_sweep.a -= b1->m_invI * knCross(r1, P);
    b2->m_sweep.c += b2->m_invMass * P;
    b2->m_sweep.a += b2->m_invI * knCross(r2, P);

    knBody::SynchronizeRotations(b1, b2);

    return knAbs(C) < s->kn_linearSlop;
}
