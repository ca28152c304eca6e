/*
 * Keeps the limit and motor settings of a joint with one coordinate and prepares their state for
 * each step. The setters wake both bodies before storing a value, and the new setting takes effect
 * when the step methods next read it. The limit's impulse belongs to the caller, while the motor's
 * is kept here.
 */
#include "Dynamics/Joints/knLimitMotorJoint.h"

#include "Common/knSettings.h"
#include "Dynamics/knTimeStep.h"

knLimitMotorJoint::knLimitMotorJoint(const knJointDef* def, const knWorldSettings* settings, const char* unit,
                                     bool enableLimit, float lower, float upper, bool enableMotor,
                                     float motorSpeed, float maxMotor)
    : knTwoAnchorJoint(def, settings), m_enableLimit(enableLimit), m_lowerLimit(lower), m_upperLimit(upper),
      m_limitState(e_inactiveLimit), m_enableMotor(enableMotor), m_motorSpeed(motorSpeed),
      m_maxMotor(maxMotor), m_motorMass(0.0f), m_motorImpulse(0.0f), m_unit(unit) {}

void knLimitMotorJoint::EnableLimit(bool flag) {
    WakeBodies();
    m_enableLimit = flag;
}

void knLimitMotorJoint::SetLimits(float lower, float upper) {
    // The check names the kind's unit, as the kind's own checks do.
    if (!(lower <= upper)) knCheckFailed("lower <= upper", m_unit, __LINE__);
    WakeBodies();
    m_lowerLimit = lower;
    m_upperLimit = upper;
}

void knLimitMotorJoint::EnableMotor(bool flag) {
    WakeBodies();
    m_enableMotor = flag;
}

void knLimitMotorJoint::SetMotorSpeed(float speed) {
    WakeBodies();
    m_motorSpeed = speed;
}

void knLimitMotorJoint::SetMaxMotor(float value) {
    WakeBodies();
    m_maxMotor = value;
}

void knLimitMotorJoint::InitLimitAndMotor(float coordinate, float slop, float* limitImpulse) {
    if (m_enableLimit)
        knUpdateLimitState(coordinate, m_lowerLimit, m_upperLimit, slop, &m_limitState, limitImpulse);
    else
        m_limitState = e_inactiveLimit;

    // Clearing the impulse here keeps a motor that is switched on again from starting with an old
    // push.
    if (m_enableMotor == false) m_motorImpulse = 0.0f;
}

void knLimitMotorJoint::WarmStartMotor(const knTimeStep& step) {
    if (step.warmStarting)
        m_motorImpulse *= step.dtRatio;
    else
        m_motorImpulse = 0.0f;
}

float knLimitMotorJoint::OneSidedCorrection(bool atLower, float coordinate, float slop, float maxCorrection,
                                            float* C) const {
    // C leaves the slop uncorrected and is capped, while the returned error is neither. At a lower
    // limit of 0 with slop 0.005 and cap 0.2, coordinate -0.1 gives C = -0.095 and error 0.1.
    // Inside the limit C is 0 and the error negative.
    if (atLower) {
        *C = knClamp(coordinate - m_lowerLimit + slop, -maxCorrection, 0.0f);
        return m_lowerLimit - coordinate;
    }
    *C = knClamp(coordinate - m_upperLimit - slop, 0.0f, maxCorrection);
    return coordinate - m_upperLimit;
}
