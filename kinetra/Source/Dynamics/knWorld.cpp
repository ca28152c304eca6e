#include "Dynamics/knWorld.h"

#include "Collision/Shapes/knShape.h"
#include "Collision/knBroadPhase.h"
#include "Common/knSettings.h"
#include "Dynamics/Contacts/knContact.h"
#include "Dynamics/Controllers/knController.h"
#include "Dynamics/Joints/knJoint.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knIsland.h"
#include "Dynamics/knTimeStep.h"
#include "Dynamics/knWorldCallbacks.h"

#include <new>

static const char* const kn_unit = "Source\\Dynamics\\knWorld";

static_assert(sizeof(knBody) <= kn_maxBlockSize);

knWorld::knWorld(const knAABB& worldAABB, const knVec2& gravity, bool doSleep,
                 const knWorldSettings* settings)
    : m_settings(settings) {
    m_contactManager.m_world = this;
    m_destructionListener = nullptr;
    m_boundaryListener = nullptr;
    m_contactFilter = &kn_defaultFilter;
    m_contactListener = nullptr;
    m_debugDraw = nullptr;

    m_bodyList = nullptr;
    m_jointList = m_jointTail = nullptr;
    m_controllerList = nullptr;
    m_contactList = nullptr;
    m_bodyCount = 0;
    m_contactCount = 0;
    m_jointCount = 0;
    m_controllerCount = 0;
    m_pendingRefilter = nullptr;

    m_warmStarting = true;
    m_continuousPhysics = true;
    m_allowSleep = doSleep;
    m_gravity = gravity;
    m_lock = false;
    m_inv_dt0 = 0.0f;

    // Without a broad phase the world still has its ground body, but no body can take shapes.
    void* mem = knAlloc(sizeof(knBroadPhase));
    m_broadPhase = mem ? new (mem) knBroadPhase(worldAABB, &m_contactManager, settings) : nullptr;

    knBodyDef bd;
    m_groundBody = CreateBody(&bd);
}

bool knWorld::Destroy(knWorld* world) {
    if (!world) return true;
    // Tearing the world down from a callback of its own step would free what the step walks.
    if (!knAssertText(world->m_lock == false, "m_lock == false")) return false;
    delete world;
    return true;
}

knWorld::~knWorld() {
    if (m_groundBody) DestroyBody(m_groundBody);

    // The other bodies go with the block allocator's chunks, without their destructors; only
    // the attachment nodes they hold on the general heap are let go (no object is destroyed).
    for (knBody* b = m_bodyList; b; b = b->m_next) b->m_userData.DropAttachments();

    if (m_broadPhase) {
        m_broadPhase->~knBroadPhase();
        knFree(m_broadPhase);
    }
}

std::int32_t knWorld::GetProxyCount() const {
    return m_broadPhase ? m_broadPhase->m_proxyCount : 0;
}

std::int32_t knWorld::GetPairCount() const {
    return m_broadPhase ? m_broadPhase->m_pairManager.m_pairCount : 0;
}

knBody* knWorld::CreateBody(const knBodyDef* def) {
    if (!knAssert(m_lock == false)) return nullptr;

    void* mem = m_blockAllocator.Allocate(sizeof(knBody));
    if (!mem) return nullptr;
    knBody* b = new (mem) knBody(def, this);

    b->m_prev = nullptr;
    b->m_next = m_bodyList;
    if (m_bodyList) m_bodyList->m_prev = b;
    m_bodyList = b;
    ++m_bodyCount;
    return b;
}

bool knWorld::DestroyBody(knBody* b) {
    knAssert(m_bodyCount > 0);
    if (!knAssert(m_lock == false)) return false;

    // Joints first, each told to the listener before it goes.
    knJointEdge* jn = b->m_jointList;
    while (jn) {
        knJointEdge* jn0 = jn;
        jn = jn->next;
        if (m_destructionListener) m_destructionListener->SayGoodbye(jn0->joint);
        DestroyJoint(jn0->joint);
    }

    // Controller memberships.
    while (knControllerEdge* ce = b->m_controllerList) {
        ce->controller->RemoveBody(b);
        if (b->m_controllerList == ce) break; // inconsistent lists: nothing more to unlink
    }

    // Shapes.
    knShape* s = b->m_shapeList;
    while (s) {
        knShape* s0 = s;
        s = s->m_next;
        if (m_destructionListener) m_destructionListener->SayGoodbye(s0);
        s0->DestroyProxy(m_broadPhase);
        CancelRefilter(s0);
        knShape::Destroy(s0, &m_blockAllocator);
    }
    b->m_shapeList = b->m_shapeTail = nullptr;
    b->m_shapeCount = 0;

    if (b->m_prev) b->m_prev->m_next = b->m_next;
    if (b->m_next) b->m_next->m_prev = b->m_prev;
    if (b == m_bodyList) m_bodyList = b->m_next;
    --m_bodyCount;

    b->~knBody();
    m_blockAllocator.Free(b, sizeof(knBody));
    if (b == m_groundBody) m_groundBody = nullptr;
    return true;
}

void knWorld::RefilterBodyShapes(knBody* body1, knBody* body2) {
    // The body with fewer shapes; body 2 on a tie.
    knBody* b = body1->m_shapeCount < body2->m_shapeCount ? body1 : body2;
    for (knShape* s = b->m_shapeList; s; s = s->m_next) RefilterShape(s);
}

knJoint* knWorld::CreateJoint(const knJointDef* def) {
    knAssert(m_lock == false);

    knJoint* j = knJoint::Create(def, &m_blockAllocator, m_settings);
    if (!j) return nullptr;

    j->m_prev = m_jointTail;
    j->m_next = nullptr;
    if (m_jointTail)
        m_jointTail->m_next = j;
    else
        m_jointList = j;
    m_jointTail = j;
    ++m_jointCount;

    // The edges use the joint's own bodies: a kind may choose them itself.
    knBody* b1 = j->m_body1;
    knBody* b2 = j->m_body2;
    j->m_node1.joint = j;
    j->m_node1.other = b2;
    j->m_node1.prev = b1->m_jointTail;
    j->m_node1.next = nullptr;
    if (b1->m_jointTail)
        b1->m_jointTail->next = &j->m_node1;
    else
        b1->m_jointList = &j->m_node1;
    b1->m_jointTail = &j->m_node1;

    j->m_node2.joint = j;
    j->m_node2.other = b1;
    j->m_node2.prev = b2->m_jointTail;
    j->m_node2.next = nullptr;
    if (b2->m_jointTail)
        b2->m_jointTail->next = &j->m_node2;
    else
        b2->m_jointList = &j->m_node2;
    b2->m_jointTail = &j->m_node2;

    // The contact filter keeps jointed bodies apart: let it see their pairs again.
    if (def->collideConnected == false) RefilterBodyShapes(b1, b2);
    return j;
}

void knWorld::DestroyJoint(knJoint* j) {
    knAssert(m_lock == false);

    bool collideConnected = j->m_collideConnected;
    knBody* b1 = j->m_body1;
    knBody* b2 = j->m_body2;

    if (j->m_prev) j->m_prev->m_next = j->m_next;
    if (j->m_next) j->m_next->m_prev = j->m_prev;
    if (j == m_jointList) m_jointList = j->m_next;
    if (j == m_jointTail) m_jointTail = j->m_prev;

    b1->WakeUp();
    b2->WakeUp();

    knJointEdge* n1 = &j->m_node1;
    if (n1->prev) n1->prev->next = n1->next;
    if (n1->next) n1->next->prev = n1->prev;
    if (n1 == b1->m_jointList) b1->m_jointList = n1->next;
    if (n1 == b1->m_jointTail) b1->m_jointTail = n1->prev;
    n1->prev = n1->next = nullptr;

    knJointEdge* n2 = &j->m_node2;
    if (n2->prev) n2->prev->next = n2->next;
    if (n2->next) n2->next->prev = n2->prev;
    if (n2 == b2->m_jointList) b2->m_jointList = n2->next;
    if (n2 == b2->m_jointTail) b2->m_jointTail = n2->prev;
    n2->prev = n2->next = nullptr;

    knJoint::Destroy(j, &m_blockAllocator);

    if (knAssert(m_jointCount > 0)) --m_jointCount;

    if (collideConnected == false) RefilterBodyShapes(b1, b2);
}

knController* knWorld::CreateController(const knControllerDef* def) {
    knController* c = def->Create(&m_blockAllocator);
    if (!c) return nullptr;
    c->m_prev = nullptr;
    c->m_next = m_controllerList;
    if (m_controllerList) m_controllerList->m_prev = c;
    m_controllerList = c;
    ++m_controllerCount;
    c->m_world = this;
    return c;
}

void knWorld::DestroyController(knController* c) {
    knAssertText(m_controllerCount > 0, "m_controllerCount>0");
    if (c->m_prev) c->m_prev->m_next = c->m_next;
    if (c->m_next) c->m_next->m_prev = c->m_prev;
    if (c == m_controllerList) m_controllerList = c->m_next;
    --m_controllerCount;
    c->Destroy(&m_blockAllocator);
}

void knWorld::Refilter(knShape* shape) {
    knAssert(m_lock == false);
    RefilterShape(shape);
}

void knWorld::RefilterShape(knShape* shape) {
    if (!shape->m_body || !m_broadPhase) return;
    if (m_lock) {
        if (shape->m_refilterPending) return;
        shape->m_refilterPending = true;
        shape->m_nextRefilter = m_pendingRefilter;
        m_pendingRefilter = shape;
        return;
    }
    shape->RefilterProxy(m_broadPhase, shape->m_body->m_xf);
}

void knWorld::CancelRefilter(knShape* shape) {
    if (!shape->m_refilterPending) return;
    for (knShape** link = &m_pendingRefilter; *link; link = &(*link)->m_nextRefilter) {
        if (*link == shape) {
            *link = shape->m_nextRefilter;
            break;
        }
    }
    shape->m_refilterPending = false;
    shape->m_nextRefilter = nullptr;
}

void knWorld::FlushRefilters() {
    while (knShape* s = m_pendingRefilter) {
        m_pendingRefilter = s->m_nextRefilter;
        s->m_nextRefilter = nullptr;
        s->m_refilterPending = false;
        if (s->m_body) s->RefilterProxy(m_broadPhase, s->m_body->m_xf);
    }
}

void knWorld::Step(float dt, std::int32_t velocityIterations, std::int32_t positionIterations) {
    m_lock = true;

    knTimeStep step;
    step.dt = dt;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    step.inv_dt = dt > 0.0f ? 1.0f / dt : 0.0f;
    step.dtRatio = m_inv_dt0 * dt;
    step.warmStarting = m_warmStarting;

    m_contactManager.Collide();

    if (step.dt > 0.0f) Solve(step);

    // The time-of-impact sub-steps of continuous collision and the debug drawing come here,
    // after the regular solve.

    m_inv_dt0 = step.inv_dt;
    m_lock = false;

    // Proxies whose rebuild was asked for during the step.
    FlushRefilters();
}

void knWorld::Solve(const knTimeStep& step) {
    for (knController* c = m_controllerList; c; c = c->m_next) c->Step(step);

    knIsland island(m_bodyCount, m_contactCount, m_jointCount, &m_stackAllocator, m_contactListener,
                    m_settings);

    for (knBody* b = m_bodyList; b; b = b->m_next) b->m_flags &= ~knBody::e_islandFlag;
    for (knContact* c = m_contactList; c; c = c->m_next) c->m_flags &= ~knContact::e_islandFlag;
    for (knJoint* j = m_jointList; j; j = j->m_next) j->m_islandFlag = false;

    std::int32_t stackSize = m_bodyCount;
    auto** stack =
        static_cast<knBody**>(m_stackAllocator.Allocate(std::int32_t(stackSize * sizeof(knBody*))));
    if (!stack) stackSize = 0;

    for (knBody* seed = m_bodyList; seed && stack; seed = seed->m_next) {
        if (seed->m_flags & (knBody::e_islandFlag | knBody::e_sleepFlag | knBody::e_frozenFlag)) continue;
        if (seed->IsStatic()) continue;

        // Depth-first search over the constraint graph.
        island.Clear();
        std::int32_t stackCount = 0;
        stack[stackCount++] = seed;
        seed->m_flags |= knBody::e_islandFlag;

        while (stackCount > 0) {
            knBody* b = stack[--stackCount];
            if (!island.Add(b)) continue;

            // A whole island wakes together.
            b->m_flags &= ~knBody::e_sleepFlag;

            // The search does not pass through static bodies.
            if (b->IsStatic()) continue;

            for (knContactEdge* cn = b->m_contactList; cn; cn = cn->next) {
                knContact* c = cn->contact;
                if (c->m_flags & (knContact::e_islandFlag | knContact::e_nonSolidFlag)) continue;
                if (c->GetManifoldCount() == 0) continue;
                if (!island.Add(c)) continue;
                c->m_flags |= knContact::e_islandFlag;

                knBody* other = cn->other;
                if (other->m_flags & knBody::e_islandFlag) continue;
                if (!knAssert(stackCount < stackSize)) continue;
                stack[stackCount++] = other;
                other->m_flags |= knBody::e_islandFlag;
            }

            for (knJointEdge* jn = b->m_jointList; jn; jn = jn->next) {
                if (jn->joint->m_islandFlag == true) continue;
                // A joint made during this step is beyond the island's room: it is solved
                // from the next step on.
                if (!island.Add(jn->joint)) continue;
                jn->joint->m_islandFlag = true;

                knBody* other = jn->other;
                if (other->m_flags & knBody::e_islandFlag) continue;
                if (!knAssert(stackCount < stackSize)) continue;
                stack[stackCount++] = other;
                other->m_flags |= knBody::e_islandFlag;
            }
        }

        island.Solve(step, m_gravity, m_allowSleep);

        // A static body may take part in any number of islands.
        for (std::int32_t i = 0; i < island.m_bodyCount; ++i) {
            knBody* b = island.m_bodies[i];
            if (b->IsStatic()) b->m_flags &= ~knBody::e_islandFlag;
        }
    }

    if (stack) m_stackAllocator.Free(stack);

    // Move the proxies; a body that left the world box is frozen and reported.
    for (knBody* b = m_bodyList; b; b = b->m_next) {
        if (b->m_flags & (knBody::e_sleepFlag | knBody::e_frozenFlag)) continue;
        if (b->IsStatic()) continue;
        bool inRange = b->SynchronizeShapes();
        if (inRange == false && m_boundaryListener) m_boundaryListener->Violation(b);
    }

    // New overlaps become contacts, ended ones go.
    if (m_broadPhase) m_broadPhase->Commit();
}
