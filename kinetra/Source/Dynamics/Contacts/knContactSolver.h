#pragma once
// Sequential impulses over the solid, touching contacts of one island: normal impulses point
// by point or with a two-point block solve, friction after them, and a separate position pass
// with equalised masses.
#include "Collision/knCollision.h"
#include "Common/knMath.h"
#include "Dynamics/knTimeStep.h"

#include <cstdint>

struct knWorldSettings;
class knBody;
class knContact;
class knStackAllocator;

struct knContactConstraintPoint {
    // The point in each body's frame, from the body's centre: what the position corrections
    // turn with the body.
    knVec2 localArm1;
    knVec2 localArm2;
    knVec2 r1;
    knVec2 r2;
    // The arms crossed with the normal and the tangent: a body's turning speed times these is
    // its share of the point's speed along them.
    float rn1, rn2, rt1, rt2;
    float normalImpulse;
    float tangentImpulse;
    float normalMass;
    float tangentMass;
    float equalizedMass;
    float separation;
    float velocityBias;
};

struct knContactConstraint {
    knContactConstraintPoint points[kn_maxManifoldPoints];
    knVec2 normal;
    knMat22 normalMass; // inverse of K (two-point block only)
    knMat22 K;
    knManifold* manifold;
    knBody* body1;
    knBody* body2;
    // The position corrections' masses, equalised: each body's mass times its inverse mass
    // and times its inverse inertia, fixed through the step.
    float equalizedInvMass1, equalizedInvI1, equalizedInvMass2, equalizedInvI2;
    float friction;
    float restitution;
    std::int32_t pointCount;
};

class knContactSolver {
public:
    knContactSolver(const knTimeStep& step, knContact** contacts, std::int32_t contactCount,
                    knStackAllocator* allocator, const knWorldSettings* settings);
    ~knContactSolver();
    knContactSolver(const knContactSolver&) = delete;
    knContactSolver& operator=(const knContactSolver&) = delete;

    void InitVelocityConstraints(const knTimeStep& step);
    void SolveVelocityConstraints();
    void FinalizeVelocityConstraints();
    // True when no point is deeper than 1.5 linear slops.
    bool SolvePositionConstraints(float baumgarte);

    knTimeStep m_step;
    knStackAllocator* m_allocator;
    knContactConstraint* m_constraints;
    std::int32_t m_constraintCount;
    const knWorldSettings* m_settings;
};
