#pragma once
// The limit and the motor of the joints with one free coordinate: the revolute joint's angle,
// the prismatic and line joints' translation along their axis. The part holds the settings, the
// limit's state for the step and the motor's accumulated impulse, with the steps every such
// kind takes alike. The kinds solve an active limit inside their own block, so the limit's
// impulse stays a component of their impulse vector and is handed in where a step needs it.
#include "Dynamics/Joints/knJoint.h"
#include "Dynamics/knTimeStep.h"

class knLimitMotorJoint : public knTwoAnchorJoint {
public:
    bool IsLimitEnabled() const { return m_enableLimit; }
    void EnableLimit(bool flag);
    float GetLowerLimit() const { return m_lowerLimit; }
    float GetUpperLimit() const { return m_upperLimit; }
    void SetLimits(float lower, float upper);
    bool IsMotorEnabled() const { return m_enableMotor; }
    void EnableMotor(bool flag);
    void SetMotorSpeed(float speed);
    float GetMotorSpeed() const { return m_motorSpeed; }

    bool m_enableLimit;
    float m_lowerLimit;
    float m_upperLimit;
    knLimitState m_limitState;
    bool m_enableMotor;
    float m_motorSpeed;
    float m_maxMotor; // the largest torque (revolute) or force (along an axis)
    float m_motorMass;
    float m_motorImpulse;

    // The velocity set-up's part: the limit's state for the coordinate (restarting the limit's
    // impulse as knUpdateLimitState says) and a motor that is off forgetting its impulse.
    void InitLimitAndMotor(float coordinate, float slop, float* limitImpulse);

    // Warm starting scales the motor's impulse to this step; without it the impulse is forgotten.
    void WarmStartMotor(const knTimeStep& step);

    // The motor acts unless it is off or limits closer than the slop lock the coordinate.
    bool MotorActs() const { return m_enableMotor && m_limitState != e_equalLimits; }

    // One velocity iteration of the motor for the speed it still lacks, with its accumulated
    // impulse kept within what the largest torque or force gives in a step. Answers the impulse
    // to apply.
    float SolveMotor(float speedError, const knTimeStep& step) {
        float impulse = m_motorMass * speedError;
        float oldImpulse = m_motorImpulse;
        float maxImpulse = step.dt * m_maxMotor;
        m_motorImpulse = knClamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        return m_motorImpulse - oldImpulse;
    }

    // The position correction at a one-sided limit: towards the limit, leaving a slop of overlap,
    // by at most maxCorrection. Answers how far the coordinate lies beyond the limit.
    float OneSidedCorrection(bool atLower, float coordinate, float slop, float maxCorrection, float* C) const;

protected:
    // unit: the source path the kind's reports name.
    knLimitMotorJoint(const knJointDef* def, const knWorldSettings* settings, const char* unit,
                      bool enableLimit, float lower, float upper, bool enableMotor, float motorSpeed,
                      float maxMotor);

    // The kinds name it for what their motor gives, a torque or a force.
    void SetMaxMotor(float value);

private:
    const char* m_unit;
};
