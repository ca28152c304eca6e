#pragma once
// What every joint kind shares: the base class with its links and solver operations, the
// per-joint record of the physics object, the definition base and the factory.
#include "Common/knMath.h"

#include <cstdint>
#include <new>

struct knWorldSettings;
struct knTimeStep;
class knBlockAllocator;
class knBody;
class knJoint;

enum knJointType : std::int32_t {
    e_unknownJoint = 0,
    e_revoluteJoint = 1,
    e_prismaticJoint = 2,
    e_distanceJoint = 3,
    e_pulleyJoint = 4,
    e_mouseJoint = 5,
    e_gearJoint = 6,
    e_lineJoint = 7,
    e_maxMinJoint = 8,
};

enum knLimitState : std::int32_t {
    e_inactiveLimit = 0,
    e_atLowerLimit = 1,
    e_atUpperLimit = 2,
    e_equalLimits = 3,
};

struct knJointUserData {
    std::int32_t body1Id = -1;
    std::int32_t body2Id = -1;
    std::int32_t jointId = -1;
};

// One end of a joint in a body's joint list.
struct knJointEdge {
    knBody* other = nullptr;
    knJoint* joint = nullptr;
    knJointEdge* prev = nullptr;
    knJointEdge* next = nullptr;
};

struct knJointDef {
    knJointDef() = default;
    virtual ~knJointDef() = default;
    virtual knJointDef* Clone() const { return new (std::nothrow) knJointDef(*this); }

    std::int32_t type = e_unknownJoint;
    knJointUserData userData;
    knBody* body1 = nullptr;
    knBody* body2 = nullptr;
    bool collideConnected = false;
};

class knJoint {
public:
    // Answers null (after a report) for a type without a kind, a definition that lacks a body,
    // a gear without two revolute or prismatic joints, a pulley ratio it cannot divide by, or
    // when the allocator has no memory.
    static knJoint* Create(const knJointDef* def, knBlockAllocator* allocator,
                           const knWorldSettings* settings);
    static void Destroy(knJoint* joint, knBlockAllocator* allocator);
    // Record size of a kind (0 for a type without one).
    static std::int32_t SizeOf(std::int32_t type);

    knJointType GetType() const { return m_type; }
    knBody* GetBody1() const { return m_body1; }
    knBody* GetBody2() const { return m_body2; }
    knJoint* GetNext() const { return m_next; }
    knJointUserData& GetUserData() { return m_userData; }
    bool GetCollideConnected() const { return m_collideConnected; }

    virtual knVec2 GetAnchor1() const = 0;
    virtual knVec2 GetAnchor2() const = 0;
    virtual knVec2 GetReactionForce(float inv_dt) const = 0;
    virtual float GetReactionTorque(float inv_dt) const = 0;
    virtual ~knJoint() = default;
    virtual void InitVelocityConstraints(const knTimeStep& step) = 0;
    virtual void SolveVelocityConstraints(const knTimeStep& step) = 0;
    // True when the kind's position error is within tolerance.
    virtual bool SolvePositionConstraints(float baumgarte) = 0;

    knJointType m_type;
    knJoint* m_prev;
    knJoint* m_next;
    knJointEdge m_node1; // in body 1's list, other = body 2
    knJointEdge m_node2; // in body 2's list, other = body 1
    knBody* m_body1;
    knBody* m_body2;
    bool m_islandFlag;
    bool m_collideConnected;
    knJointUserData m_userData;
    knVec2 m_localCenter1, m_localCenter2;
    float m_invMass1, m_invI1;
    float m_invMass2, m_invI2;
    const knWorldSettings* m_settings;

protected:
    knJoint(const knJointDef* def, const knWorldSettings* settings);
    // Before a limit or motor setting changes: the change must reach bodies that sleep.
    void WakeBodies();
};

// The kinds that hold an anchor on each body, in that body's frame, and answer those anchors'
// world points: every kind but the mouse joint, whose one anchor follows its target.
class knTwoAnchorJoint : public knJoint {
public:
    knVec2 GetAnchor1() const override;
    knVec2 GetAnchor2() const override;

    knVec2 m_localAnchor1;
    knVec2 m_localAnchor2;

protected:
    knTwoAnchorJoint(const knJointDef* def, const knWorldSettings* settings)
        : knJoint(def, settings), m_localAnchor1(0.0f, 0.0f), m_localAnchor2(0.0f, 0.0f) {}
};

// The state of an enabled limit at a coordinate: limits closer than two slops lock it,
// otherwise it is at the limit it reaches or inactive between them.
knLimitState knLimitStateAt(float coordinate, float lower, float upper, float slop);

// Moves an enabled limit on a joint coordinate to its state for this step. Limits closer than
// two slops lock the coordinate; entering a limit from another state, or lying between the
// limits, restarts the limit's accumulated impulse.
void knUpdateLimitState(float coordinate, float lower, float upper, float slop, knLimitState* state,
                        float* limitImpulse);
