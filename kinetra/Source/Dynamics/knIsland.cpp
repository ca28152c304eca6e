#include "Dynamics/knIsland.h"

#include "Collision/Shapes/knShape.h"
#include "Common/knSettings.h"
#include "Common/knStackAllocator.h"
#include "Dynamics/Contacts/knContact.h"
#include "Dynamics/Contacts/knContactSolver.h"
#include "Dynamics/Joints/knJoint.h"
#include "Dynamics/Joints/knRevoluteJoint.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knTimeStep.h"
#include "Dynamics/knWorldCallbacks.h"

#include <cmath>

static const char* const kn_unit = "source\\dynamics\\knIsland";

// A velocity whose square a float cannot hold (a huge impulse or force) scaled down to one
// that keeps its direction, so that its clamp keeps the direction too: an infinite component
// stands for the whole of it.
[[gnu::cold, gnu::noinline]] static knVec2 TameHugeVelocity(const knVec2& v) {
    if (std::isinf(v.x) || std::isinf(v.y))
        return knVec2(std::isinf(v.x) ? std::copysign(1.0f, v.x) : 0.0f,
                      std::isinf(v.y) ? std::copysign(1.0f, v.y) : 0.0f);
    return (1.0f / knMax(knAbs(v.x), knAbs(v.y))) * v;
}

template <typename T> static T** TakeArray(knStackAllocator* allocator, std::int32_t& capacity) {
    if (capacity < 0) capacity = 0;
    // A capacity from the settings record may be any number: the byte count is worked out wide,
    // so it can never wrap to a smaller array than the capacity says.
    std::int64_t bytes = std::int64_t(capacity) * std::int64_t(sizeof(T*));
    T** array = nullptr;
    if (bytes <= 0x7FFFFFF0) array = static_cast<T**>(allocator->Allocate(std::int32_t(bytes)));
    if (!array) capacity = 0; // no room: the island holds nothing of this kind
    return array;
}

knIsland::knIsland(std::int32_t bodyCapacity, std::int32_t contactCapacity, std::int32_t jointCapacity,
                   knStackAllocator* allocator, knContactListener* listener, const knWorldSettings* settings)
    : m_allocator(allocator), m_listener(listener), m_bodyCount(0), m_jointCount(0), m_contactCount(0),
      m_bodyCapacity(bodyCapacity), m_contactCapacity(contactCapacity), m_jointCapacity(jointCapacity),
      m_settings(settings) {
    m_bodies = TakeArray<knBody>(allocator, m_bodyCapacity);
    m_contacts = TakeArray<knContact>(allocator, m_contactCapacity);
    m_joints = TakeArray<knJoint>(allocator, m_jointCapacity);
}

knIsland::~knIsland() {
    if (m_joints) m_allocator->Free(m_joints);
    if (m_contacts) m_allocator->Free(m_contacts);
    if (m_bodies) m_allocator->Free(m_bodies);
}

bool knIsland::Add(knBody* body) {
    if (!knAssert(m_bodyCount < m_bodyCapacity)) return false;
    body->m_islandIndex = m_bodyCount;
    m_bodies[m_bodyCount++] = body;
    return true;
}

bool knIsland::Add(knContact* contact) {
    if (!knAssert(m_contactCount < m_contactCapacity)) return false;
    m_contacts[m_contactCount++] = contact;
    return true;
}

bool knIsland::Add(knJoint* joint) {
    if (!knAssert(m_jointCount < m_jointCapacity)) return false;
    m_joints[m_jointCount++] = joint;
    return true;
}

void knIsland::Solve(const knTimeStep& step, const knVec2& gravity, bool allowSleep) {
    const float dt = step.dt;

    // Velocities: gravity, forces, damping and the speed limits.
    for (std::int32_t i = 0; i < m_bodyCount; ++i) {
        knBody* b = m_bodies[i];
        if (b->IsStatic()) continue;

        b->m_linearVelocity += dt * (gravity + b->m_invMass * b->m_force);
        b->m_angularVelocity += dt * b->m_invI * b->m_torque;

        b->m_force.Set(0.0f, 0.0f);
        b->m_torque = 0.0f;

        b->m_linearVelocity *= knClamp(1.0f - dt * b->m_linearDamping, 0.0f, 1.0f);
        b->m_angularVelocity *= knClamp(1.0f - dt * b->m_angularDamping, 0.0f, 1.0f);

        // Compared with the stored squares, clamped to the plain values.
        if (const float speedSquared = knDot(b->m_linearVelocity, b->m_linearVelocity);
            speedSquared > m_settings->kn_maxLinearVelocitySquared) {
            if (speedSquared > KN_FLT_MAX) b->m_linearVelocity = TameHugeVelocity(b->m_linearVelocity);
            b->m_linearVelocity.Normalize();
            b->m_linearVelocity *= m_settings->kn_maxLinearVelocity;
        }
        if (b->m_angularVelocity * b->m_angularVelocity > m_settings->kn_maxAngularVelocitySquared) {
            if (b->m_angularVelocity < 0.0f)
                b->m_angularVelocity = -m_settings->kn_maxAngularVelocity;
            else
                b->m_angularVelocity = m_settings->kn_maxAngularVelocity;
        }
    }

    knContactSolver contactSolver(step, m_contacts, m_contactCount, m_allocator, m_settings);
    contactSolver.InitVelocityConstraints(step);

    for (std::int32_t i = 0; i < m_jointCount; ++i) m_joints[i]->InitVelocityConstraints(step);

    for (std::int32_t i = 0; i < step.velocityIterations; ++i) {
        SolveJointVelocities(step);
        contactSolver.SolveVelocityConstraints();
    }

    contactSolver.FinalizeVelocityConstraints();

    IntegratePositions(dt);
    SolvePositions(contactSolver, step.positionIterations, m_settings->kn_contactBaumgarte);

    Report(contactSolver.m_constraints, contactSolver.m_constraintCount);

    if (allowSleep) {
        float minSleepTime = KN_FLT_MAX;
        bool tested = false;
        const float linTolSqr = m_settings->kn_linearSleepTolerance * m_settings->kn_linearSleepTolerance;
        const float angTolSqr = m_settings->kn_angularSleepTolerance * m_settings->kn_angularSleepTolerance;

        for (std::int32_t i = 0; i < m_bodyCount; ++i) {
            knBody* b = m_bodies[i];
            if (b->m_invMass == 0.0f) continue;
            tested = true;
            if ((b->m_flags & knBody::e_allowSleepFlag) == 0 ||
                b->m_angularVelocity * b->m_angularVelocity > angTolSqr ||
                knDot(b->m_linearVelocity, b->m_linearVelocity) > linTolSqr) {
                b->m_sleepTime = 0.0f;
                minSleepTime = 0.0f;
            } else {
                b->m_sleepTime += dt;
                minSleepTime = knMin(minSleepTime, b->m_sleepTime);
            }
        }

        // An island in which no body was tested (all turn without mass) has not rested: it
        // would otherwise fall asleep at once, stopping its spin.
        if (tested && minSleepTime >= m_settings->kn_timeToSleep) {
            for (std::int32_t i = 0; i < m_bodyCount; ++i) {
                knBody* b = m_bodies[i];
                b->m_flags |= knBody::e_sleepFlag;
                b->m_linearVelocity.SetZero();
                b->m_angularVelocity = 0.0f;
            }
        }
    }
}

void knIsland::SolveTOI(const knTimeStep& subStep) {
    knContactSolver contactSolver(subStep, m_contacts, m_contactCount, m_allocator, m_settings);
    // The sub-step does not warm start, so this zeroes the impulses the constraints copied from
    // the manifolds; left as they are, the solver would clamp against impulses never applied.
    contactSolver.InitVelocityConstraints(subStep);

    for (std::int32_t i = 0; i < m_jointCount; ++i) m_joints[i]->InitVelocityConstraints(subStep);

    for (std::int32_t i = 0; i < subStep.velocityIterations; ++i) {
        contactSolver.SolveVelocityConstraints();
        SolveJointVelocities(subStep);
    }

    IntegratePositions(subStep.dt);

    const float k_toiBaumgarte = 0.75f;
    SolvePositions(contactSolver, subStep.positionIterations, k_toiBaumgarte);

    Report(contactSolver.m_constraints, contactSolver.m_constraintCount);
}

void knIsland::SolveJointVelocities(const knTimeStep& step) {
    for (std::int32_t j = 0; j < m_jointCount;) {
        if (m_joints[j]->m_type == e_revoluteJoint) {
            j = knRevoluteJoint::SolveVelocityRun(m_joints, j, m_jointCount, step);
        } else {
            m_joints[j]->SolveVelocityConstraints(step);
            ++j;
        }
    }
}

void knIsland::SolveJointPositions(std::int32_t first, std::int32_t stride, std::int32_t count,
                                   float baumgarte, bool* okay) {
    for (std::int32_t n = 0; n < count;) {
        knJoint* const* joint = m_joints + first + std::ptrdiff_t(n) * stride;
        if ((*joint)->m_type == e_revoluteJoint) {
            n += knRevoluteJoint::SolvePositionRun(joint, stride, count - n, okay);
        } else {
            const bool jointOkay = (*joint)->SolvePositionConstraints(baumgarte);
            *okay = *okay && jointOkay;
            ++n;
        }
    }
}

namespace {

// Each body's transform follows from its own sweep alone: they are built two at a time, with
// one paired sine and cosine.
class TransformPairs {
public:
    void Add(knBody* b) {
        if (m_waiting) {
            knBody::SynchronizeTransforms(m_waiting, b);
            m_waiting = nullptr;
        } else {
            m_waiting = b;
        }
    }
    bool Waits(const knBody* b) const { return b == m_waiting; }
    void Flush() {
        if (m_waiting) m_waiting->SynchronizeTransform();
        m_waiting = nullptr;
    }

private:
    knBody* m_waiting = nullptr;
};

} // namespace

void knIsland::IntegratePositions(float dt) {
    TransformPairs transforms;
    for (std::int32_t i = 0; i < m_bodyCount; ++i) {
        knBody* b = m_bodies[i];
        if (b->IsStatic()) continue;
        if (transforms.Waits(b)) transforms.Flush(); // listed twice in a row: its start is built now
        b->m_sweep.c0 = b->m_sweep.c;
        b->m_sweep.a0 = b->m_sweep.a;
        b->KeepStartRotation();
        b->m_sweep.c += dt * b->m_linearVelocity;
        b->m_sweep.a += dt * b->m_angularVelocity;
        transforms.Add(b);
    }
    transforms.Flush();
}

void knIsland::SolvePositions(knContactSolver& contactSolver, std::int32_t iterations, float baumgarte) {
    for (std::int32_t i = 0; i < iterations; ++i) {
        bool contactsOkay = contactSolver.SolvePositionConstraints(baumgarte);
        bool jointsOkay = true;
        // Neighbours in the island's order mostly share a body, so each correction waits on the
        // one before it. In a large island the even places go first and the odd ones after,
        // which lets a long chain's corrections overlap: about a fifth off a 200-link chain's
        // step. A small island (a ragdoll, a short rope: fewer than 32 joints, a measured
        // choice) keeps its order, along which a correction travels the whole tree in one sweep:
        // it settles in fewer sweeps and holds tighter. Every other sweep runs backwards. So a
        // sweep is one or two strides through the joints.
        const bool interleave = m_jointCount >= 32;
        const std::int32_t evens = (m_jointCount + 1) / 2;
        const bool backwards = (i & 1) != 0;
        const std::int32_t last = m_jointCount - 1;
        if (!interleave) {
            SolveJointPositions(backwards ? last : 0, backwards ? -1 : 1, m_jointCount, baumgarte,
                                &jointsOkay);
        } else {
            const std::int32_t stride = backwards ? -2 : 2;
            SolveJointPositions(backwards ? last : 0, stride, evens, baumgarte, &jointsOkay);
            SolveJointPositions(backwards ? last - 1 : 1, stride, m_jointCount - evens, baumgarte,
                                &jointsOkay);
        }
        if (contactsOkay && jointsOkay) break;
    }

    // The corrections kept the rotations current and left the transforms' positions behind.
    TransformPairs transforms;
    for (std::int32_t i = 0; i < m_bodyCount; ++i)
        if (!m_bodies[i]->IsStatic()) transforms.Add(m_bodies[i]);
    transforms.Flush();
}

void knIsland::Report(const knContactConstraint* constraints, std::int32_t constraintCount) {
    if (m_listener == nullptr || constraints == nullptr) return;

    // Every island contact has one manifold, so contact i goes with constraint i.
    for (std::int32_t i = 0; i < m_contactCount && i < constraintCount; ++i) {
        knContact* c = m_contacts[i];
        const knContactConstraint* cc = constraints + i;
        knContactResult cr;
        cr.shape1 = c->m_shape1;
        cr.shape2 = c->m_shape2;
        if (cr.shape1->IsSensor() || cr.shape2->IsSensor()) continue;
        knBody* b1 = cr.shape1->GetBody();
        std::int32_t manifoldCount = c->GetManifoldCount();
        knManifold* manifolds = c->GetManifolds();
        for (std::int32_t j = 0; j < manifoldCount; ++j) {
            knManifold* manifold = manifolds + j;
            cr.normal = manifold->normal;
            for (std::int32_t k = 0; k < manifold->pointCount; ++k) {
                knManifoldPoint* point = manifold->points + k;
                const knContactConstraintPoint* ccp = cc->points + k;
                cr.position = b1->GetWorldPoint(point->localPoint1);
                cr.normalImpulse = ccp->normalImpulse;
                cr.tangentImpulse = ccp->tangentImpulse;
                cr.id = point->id;
                m_listener->Result(c, &cr);
            }
        }
    }
}
