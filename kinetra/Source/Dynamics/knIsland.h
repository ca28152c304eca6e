#pragma once
// One connected group of awake bodies with the touching contacts and the joints between them,
// solved together and put to sleep together.
#include "Common/knMath.h"

#include <cstdint>

struct knWorldSettings;
struct knTimeStep;
struct knContactConstraint;
class knContactSolver;
class knBody;
class knContact;
class knJoint;
class knStackAllocator;
class knContactListener;

class knIsland {
public:
    knIsland(std::int32_t bodyCapacity, std::int32_t contactCapacity, std::int32_t jointCapacity,
             knStackAllocator* allocator, knContactListener* listener, const knWorldSettings* settings);
    ~knIsland();
    knIsland(const knIsland&) = delete;
    knIsland& operator=(const knIsland&) = delete;

    void Clear() {
        m_bodyCount = 0;
        m_contactCount = 0;
        m_jointCount = 0;
    }

    // Each answers false (after a report) when the island is full; nothing is written then.
    bool Add(knBody* body);
    bool Add(knContact* contact);
    bool Add(knJoint* joint);

    bool IsContactArrayFull() const { return m_contactCount >= m_contactCapacity; }
    bool IsJointArrayFull() const { return m_jointCount >= m_jointCapacity; }

    void Solve(const knTimeStep& step, const knVec2& gravity, bool allowSleep);
    void SolveTOI(const knTimeStep& subStep);
    void Report(const knContactConstraint* constraints, std::int32_t constraintCount);
    // The position iterations, until every constraint is within its slop, then the transforms.
    void SolvePositions(knContactSolver& contactSolver, std::int32_t iterations, float baumgarte);
    // One velocity iteration over the joints, in their order.
    void SolveJointVelocities(const knTimeStep& step);
    // The position corrections of count joints from m_joints[first] on, stride apart; *okay is
    // cleared where one is not within its tolerance.
    void SolveJointPositions(std::int32_t first, std::int32_t stride, std::int32_t count, float baumgarte,
                             bool* okay);
    // Each moving body's sweep starts where it stands and moves on by dt at its velocity.
    void IntegratePositions(float dt);

    knStackAllocator* m_allocator;
    knContactListener* m_listener;
    knBody** m_bodies;
    knContact** m_contacts;
    knJoint** m_joints;
    std::int32_t m_bodyCount;
    std::int32_t m_jointCount;
    std::int32_t m_contactCount;
    std::int32_t m_bodyCapacity;
    std::int32_t m_contactCapacity;
    std::int32_t m_jointCapacity;
    const knWorldSettings* m_settings;
};
