#pragma once
// The rows the line and prismatic joints both solve along the axis fixed in body 1: the motor
// and the translation limit, with the anchor geometry under them. The two kinds keep these
// fields under the same names but in records laid out apart, so the helpers are templates over
// the kind; the limit and the motor themselves are the kinds' shared knLimitMotorJoint part.
// Reports stay with the kinds, which name their own units.
#include "Common/knSettings.h"
#include "Dynamics/Joints/knLimitMotorJoint.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knTimeStep.h"

// The anchors' arms about the bodies' centres and the separation of anchor 2 from anchor 1.
struct knAxialFrame {
    knVec2 r1, r2, d;
};

// The frame for rotations R1, R2 and centres c1, c2 (the transforms' in the velocity set-up, the
// sweeps' in the position step), about the local centres the set-up copied.
template <typename Kind>
knAxialFrame knAxialFrameAt(const Kind& j, const knMat22& R1, const knMat22& R2, const knVec2& c1,
                            const knVec2& c2) {
    knAxialFrame f;
    f.r1 = knMul(R1, j.m_localAnchor1 - j.m_localCenter1);
    f.r2 = knMul(R2, j.m_localAnchor2 - j.m_localCenter2);
    f.d = c2 + f.r2 - c1 - f.r1;
    return f;
}

// A direction fixed in body 1, in the world, and the anchors' lever arms about it.
inline void knAxisArms(const knMat22& R1, const knVec2& localAxis, const knAxialFrame& f, knVec2* axis,
                       float* arm1, float* arm2) {
    *axis = knMul(R1, localAxis);
    *arm1 = knCross(f.d + f.r1, *axis);
    *arm2 = knCross(f.r2, *axis);
}

// The inverse effective mass of a row whose direction has lever arms arm1 and arm2.
inline float knAxialInvMass(const knJoint& j, float arm1, float arm2) {
    return j.m_invMass1 + j.m_invMass2 + j.m_invI1 * arm1 * arm1 + j.m_invI2 * arm2 * arm2;
}

// The velocity set-up both kinds make before their blocks: the step's copies of centres and
// masses, the axis and the perpendicular with their arms, the limit's state (limitImpulse is
// the kind's limit component) and a motor that is off forgetting its impulse. m_motorMass is
// left as the motor row's inverse mass, for the kind to invert and to report in its own unit
// where the row has none.
template <typename Kind> void knInitAxialRows(Kind* j, float* limitImpulse) {
    const knBody* b1 = j->m_body1;
    const knBody* b2 = j->m_body2;
    j->m_localCenter1 = b1->GetLocalCenter();
    j->m_localCenter2 = b2->GetLocalCenter();
    const knAxialFrame f = knAxialFrameAt(*j, b1->m_xf.R, b2->m_xf.R, b1->m_sweep.c, b2->m_sweep.c);
    j->m_invMass1 = b1->m_invMass;
    j->m_invI1 = b1->m_invI;
    j->m_invMass2 = b2->m_invMass;
    j->m_invI2 = b2->m_invI;

    const knMat22& R1 = b1->m_xf.R;

    knAxisArms(R1, j->m_localXAxis1, f, &j->m_axis, &j->m_a1, &j->m_a2);
    j->m_motorMass = knAxialInvMass(*j, j->m_a1, j->m_a2);
    knAxisArms(R1, j->m_localYAxis1, f, &j->m_perp, &j->m_s1, &j->m_s2);

    j->InitLimitAndMotor(knDot(j->m_axis, f.d), j->m_settings->kn_linearSlop, limitImpulse);
}

// Applies an impulse P with angular parts L1, L2, taken from body 1 and given to body 2, to the
// pair's velocities (or, in the position step, to their positions).
inline void knApplyAxialImpulse(const knJoint& j, const knVec2& P, float L1, float L2, knVec2* v1, float* w1,
                                knVec2* v2, float* w2) {
    *v1 -= j.m_invMass1 * P;
    *w1 -= j.m_invI1 * L1;
    *v2 += j.m_invMass2 * P;
    *w2 += j.m_invI2 * L2;
}

// The fields both kinds take from their definitions alike, beyond the limit and the motor, and
// the step state they start from.
template <typename Kind, typename Def> void knInitAxialFields(Kind* j, const Def* def) {
    j->m_localAnchor1 = def->localAnchor1;
    j->m_localAnchor2 = def->localAnchor2;
    j->m_localXAxis1 = def->localAxis1;
    j->m_localYAxis1 = knCross(1.0f, j->m_localXAxis1);
    j->m_axis.SetZero();
    j->m_perp.SetZero();
    j->m_s1 = j->m_s2 = j->m_a1 = j->m_a2 = 0.0f;
    j->m_K.SetZero();
    j->m_impulse.SetZero();
}

// One velocity iteration of the motor along the axis, unless it is off or the limits lock it.
template <typename Kind>
void knSolveAxialMotor(Kind* j, const knTimeStep& step, knVec2* v1, float* w1, knVec2* v2, float* w2) {
    if (!j->MotorActs()) return;
    float Cdot = knDot(j->m_axis, *v2 - *v1) + j->m_a2 * *w2 - j->m_a1 * *w1;
    float impulse = j->SolveMotor(j->m_motorSpeed - Cdot, step);

    knVec2 P = impulse * j->m_axis;
    float L1 = impulse * j->m_a1;
    float L2 = impulse * j->m_a2;
    knApplyAxialImpulse(*j, P, L1, L2, v1, w1, v2, w2);
}

// At a limit the accumulated limit impulse only pushes away from it.
inline void knClampLimitImpulse(knLimitState state, float* limitImpulse) {
    if (state == e_atLowerLimit)
        *limitImpulse = knMax(*limitImpulse, 0.0f);
    else if (state == e_atUpperLimit)
        *limitImpulse = knMin(*limitImpulse, 0.0f);
}

// The limit's part of a position iteration, with the limit on: the axis and its arms for
// rotation R1 (kept in the kind's fields, as the last iteration's directions are), the
// correction C2 to make (at most the largest correction of an iteration) and how far the
// translation lies outside the limits. Answers whether the limit acts; leaves C2 and the error
// as they are when it does not.
template <typename Kind>
bool knAxialLimitError(Kind* j, const knMat22& R1, const knAxialFrame& f, float* C2, float* linearError) {
    const knWorldSettings* s = j->m_settings;
    knAxisArms(R1, j->m_localXAxis1, f, &j->m_axis, &j->m_a1, &j->m_a2);

    float translation = knDot(j->m_axis, f.d);
    float maxCorrection = s->kn_maxLinearCorrection;
    switch (knLimitStateAt(translation, j->m_lowerLimit, j->m_upperLimit, s->kn_linearSlop)) {
        case e_equalLimits:
            *C2 = knClamp(translation, -maxCorrection, maxCorrection);
            *linearError = knAbs(translation);
            return true;
        case e_atLowerLimit:
            *linearError = j->OneSidedCorrection(true, translation, s->kn_linearSlop, maxCorrection, C2);
            return true;
        case e_atUpperLimit:
            *linearError = j->OneSidedCorrection(false, translation, s->kn_linearSlop, maxCorrection, C2);
            return true;
        default: return false;
    }
}

// The end of a position iteration: the corrected centres and angles become the bodies' sweeps
// and transforms.
inline void knStoreAxialPositions(knBody* b1, knBody* b2, const knVec2& c1, float a1, const knVec2& c2,
                                  float a2) {
    b1->m_sweep.c = c1;
    b1->m_sweep.a = a1;
    b2->m_sweep.c = c2;
    b2->m_sweep.a = a2;
    knBody::SynchronizeRotations(b1, b2);
}
