#pragma once
// The rows the line and prismatic joints both solve along the axis fixed in body 1: the motor
// and the translation limit, with the anchor geometry under them, and the steps of both kinds
// around the rows that are their own. A kind gives, as members:
//   RowImpulses(f, &P, &L1, &L2)  its impulse vector f as the linear impulse and the angular ones;
//   WarmStartImpulse()            the impulse its warm start applies again, the motor's included;
//   SolveRows(perpSpeed, ...)     a velocity iteration of its rows and its limit;
//   PositionImpulse(...)          a position iteration's impulse vector.
// Reports stay with the kinds, which name their own units.
#include "Common/knSettings.h"
#include "Dynamics/Joints/knAxialJoint.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knTimeStep.h"

// The anchors' arms about the bodies' centres and the separation of anchor 2 from anchor 1.
struct knAxialFrame {
    knVec2 r1, r2, d;
};

// The frame for rotations R1, R2 and centres c1, c2 (the transforms' in the velocity set-up, the
// sweeps' in the position step), about the local centres the set-up copied.
inline knAxialFrame knAxialFrameAt(const knAxialJoint& j, const knMat22& R1, const knMat22& R2,
                                   const knVec2& c1, const knVec2& c2) {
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
inline void knInitAxialRows(knAxialJoint* j, float* limitImpulse) {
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

// Applies the kind's impulse vector f.
template <typename Kind, typename Vec>
void knApplyAxialRows(const Kind& j, const Vec& f, knVec2* v1, float* w1, knVec2* v2, float* w2) {
    knVec2 P;
    float L1, L2;
    j.RowImpulses(f, &P, &L1, &L2);
    knApplyAxialImpulse(j, P, L1, L2, v1, w1, v2, w2);
}

// The end of the velocity set-up: the motor's warm start, and the last step's impulse vector
// scaled to this step and applied again; without warm starting it is forgotten.
template <typename Kind> void knWarmStartAxial(Kind* j, const knTimeStep& step) {
    j->WarmStartMotor(step);
    if (step.warmStarting) {
        j->m_impulse *= step.dtRatio;
        knBody* b1 = j->m_body1;
        knBody* b2 = j->m_body2;
        knApplyAxialRows(*j, j->WarmStartImpulse(), &b1->m_linearVelocity, &b1->m_angularVelocity,
                         &b2->m_linearVelocity, &b2->m_angularVelocity);
    } else {
        j->m_impulse.SetZero();
    }
}

// How fast the anchors move apart along the axis.
inline float knAxialSpeed(const knAxialJoint& j, const knVec2& v1, float w1, const knVec2& v2, float w2) {
    return knDot(j.m_axis, v2 - v1) + j.m_a2 * w2 - j.m_a1 * w1;
}

// One velocity iteration of the motor along the axis, unless it is off or the limits lock it.
inline void knSolveAxialMotor(knAxialJoint* j, const knTimeStep& step, knVec2* v1, float* w1, knVec2* v2,
                              float* w2) {
    if (!j->MotorActs()) return;
    float Cdot = knAxialSpeed(*j, *v1, *w1, *v2, *w2);
    float impulse = j->SolveMotor(j->m_motorSpeed - Cdot, step);

    knVec2 P = impulse * j->m_axis;
    float L1 = impulse * j->m_a1;
    float L2 = impulse * j->m_a2;
    knApplyAxialImpulse(*j, P, L1, L2, v1, w1, v2, w2);
}

// One velocity iteration: the motor, then the kind's rows from the speed across the axis.
template <typename Kind> void knSolveAxialVelocity(Kind* j, const knTimeStep& step) {
    knBody* b1 = j->m_body1;
    knBody* b2 = j->m_body2;

    knVec2 v1 = b1->m_linearVelocity;
    float w1 = b1->m_angularVelocity;
    knVec2 v2 = b2->m_linearVelocity;
    float w2 = b2->m_angularVelocity;

    knSolveAxialMotor(j, step, &v1, &w1, &v2, &w2);
    const float perpSpeed = knDot(j->m_perp, v2 - v1) + j->m_s2 * w2 - j->m_s1 * w1;
    j->SolveRows(perpSpeed, &v1, &w1, &v2, &w2);

    b1->m_linearVelocity = v1;
    b1->m_angularVelocity = w1;
    b2->m_linearVelocity = v2;
    b2->m_angularVelocity = w2;
}

// Whether the translation limit's row is in the block this iteration.
inline bool knAxialLimitActs(const knAxialJoint& j) {
    return j.m_enableLimit && j.m_limitState != e_inactiveLimit;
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
inline bool knAxialLimitError(knAxialJoint* j, const knMat22& R1, const knAxialFrame& f, float* C2,
                              float* linearError) {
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

// One position iteration: the limit's error, the separation across the axis (C1) and the
// relative angle handed to the kind, whose impulse vector then moves the sweeps, which become
// the bodies' sweeps and rotations. Answers whether what is left lies within the slops.
template <typename Kind> bool knSolveAxialPosition(Kind* j) {
    knBody* b1 = j->m_body1;
    knBody* b2 = j->m_body2;
    const knWorldSettings* s = j->m_settings;

    knVec2 c1 = b1->m_sweep.c;
    float a1 = b1->m_sweep.a;
    knVec2 c2 = b2->m_sweep.c;
    float a2 = b2->m_sweep.a;

    float linearError = 0.0f, angularError = 0.0f;
    float C2 = 0.0f;

    knMat22 R1(a1), R2(a2);
    const knAxialFrame f = knAxialFrameAt(*j, R1, R2, c1, c2);
    const bool active = j->m_enableLimit && knAxialLimitError(j, R1, f, &C2, &linearError);

    knAxisArms(R1, j->m_localYAxis1, f, &j->m_perp, &j->m_s1, &j->m_s2);
    const float C1 = knDot(j->m_perp, f.d);
    linearError = knMax(linearError, knAbs(C1));

    const auto impulse = j->PositionImpulse(active, C1, C2, a2 - a1, &angularError);
    knApplyAxialRows(*j, impulse, &c1, &a1, &c2, &a2);

    b1->m_sweep.c = c1;
    b1->m_sweep.a = a1;
    b2->m_sweep.c = c2;
    b2->m_sweep.a = a2;
    knBody::SynchronizeRotations(b1, b2);

    return linearError <= s->kn_linearSlop && angularError <= s->kn_angularSlop;
}
