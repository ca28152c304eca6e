#include "Dynamics/knWorld.h"

#include "Collision/Shapes/knCircleShape.h"
#include "Collision/Shapes/knEdgeShape.h"
#include "Collision/Shapes/knPolygonShape.h"
#include "Collision/Shapes/knShape.h"
#include "Collision/knBroadPhase.h"
#include "Common/knPrefetch.h"
#include "Common/knSettings.h"
#include "Dynamics/Contacts/knContact.h"
#include "Dynamics/Controllers/knController.h"
#include "Dynamics/Joints/knGearJoint.h"
#include "Dynamics/Joints/knJoint.h"
#include "Dynamics/Joints/knPulleyJoint.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knIsland.h"
#include "Dynamics/knTimeStep.h"
#include "Dynamics/knWorldCallbacks.h"

#include <new>
#include <utility>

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
    m_gearJointCount = 0;
    m_toiEventCount = 0;
    m_bodyIslandFlagsKept = false;
    m_raycastNormal.SetZero();
    m_raycastUserData = nullptr;
    m_raycastSegment = nullptr;
    m_raycastSolidShape = false;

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

    // Joints first, in list order, each told to the listener before it goes. The head is taken
    // afresh each time: destroying a joint may also destroy a gear further down the list.
    while (knJointEdge* jn = b->m_jointList) {
        knJoint* j = jn->joint;
        if (m_destructionListener) m_destructionListener->SayGoodbye(j);
        DestroyJoint(j);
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

    if (j->m_type == e_gearJoint) ++m_gearJointCount;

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

void knWorld::DestroyGearsOf(knJoint* joint) {
    for (knJoint* g = m_jointList; g;) {
        knJoint* next = g->m_next;
        if (g->m_type == e_gearJoint && static_cast<knGearJoint*>(g)->Couples(joint)) {
            if (m_destructionListener) m_destructionListener->SayGoodbye(g);
            DestroyJoint(g);
        }
        g = next;
    }
}

void knWorld::DestroyJoint(knJoint* j) {
    knAssert(m_lock == false);

    // A gear reads the joints it couples at every step: it goes before them.
    if (m_gearJointCount > 0 && (j->m_type == e_revoluteJoint || j->m_type == e_prismaticJoint))
        DestroyGearsOf(j);
    if (j->m_type == e_gearJoint) --m_gearJointCount;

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
    m_toiEventCount = 0;

    knTimeStep step;
    step.dt = dt;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    step.inv_dt = dt > 0.0f ? 1.0f / dt : 0.0f;
    step.dtRatio = m_inv_dt0 * dt;
    step.warmStarting = m_warmStarting;

    m_contactManager.Collide();

    if (step.dt > 0.0f) Solve(step);

    if (m_continuousPhysics && step.dt > 0.0f) SolveTOI(step);

    DrawDebugData();

    m_inv_dt0 = step.inv_dt;
    m_lock = false;

    // Proxies whose rebuild was asked for during the step.
    FlushRefilters();
}

void knWorld::Solve(const knTimeStep& step) {
    for (knController* c = m_controllerList; c; c = c->m_next) c->Step(step);

    knIsland island(m_bodyCount, m_contactCount, m_jointCount, &m_stackAllocator, m_contactListener,
                    m_settings);

    // The search's flags are clear here, so no list is walked to clear them: each island clears
    // its contacts' and joints' flags once searched, the continuous step clears what its mini
    // islands flag, and the bodies' flags go as the proxies move at the end. Without the
    // continuous step the bodies keep theirs after the step, as they always have.
    if (m_bodyIslandFlagsKept) {
        for (knBody* b = m_bodyList; b; b = b->m_next) b->m_flags &= ~knBody::e_islandFlag;
        m_bodyIslandFlagsKept = false;
    }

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
            if (!island.Add(b)) {
                b->m_flags &= ~knBody::e_islandFlag;
                continue;
            }

            // A whole island wakes together.
            b->m_flags &= ~knBody::e_sleepFlag;

            // The search does not pass through static bodies.
            if (b->IsStatic()) continue;

            for (knContactEdge* cn = b->m_contactList; cn; cn = cn->next) {
                knPrefetch<sizeof(knContactEdge)>(cn->next);
                knContact* c = cn->contact;
                if (c->m_flags & (knContact::e_islandFlag | knContact::e_nonSolidFlag)) continue;
                if (c->GetManifoldCount() == 0) continue;
                if (!island.Add(c)) continue;
                c->m_flags |= knContact::e_islandFlag;

                knBody* other = cn->other;
                if (other->m_flags & knBody::e_islandFlag) continue;
                if (!knAssert(stackCount < stackSize)) continue;
                knPrefetch<sizeof(knBody)>(other);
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

        // The island's contacts and joints are reached by no other island. The joints' flags go
        // before the solve, whose reports to the contact listener may destroy a joint.
        for (std::int32_t i = 0; i < island.m_contactCount; ++i)
            island.m_contacts[i]->m_flags &= ~knContact::e_islandFlag;
        for (std::int32_t i = 0; i < island.m_jointCount; ++i) island.m_joints[i]->m_islandFlag = false;

        island.Solve(step, m_gravity, m_allowSleep);

        // A static body may take part in any number of islands.
        for (std::int32_t i = 0; i < island.m_bodyCount; ++i) {
            knBody* b = island.m_bodies[i];
            if (b->IsStatic()) b->m_flags &= ~knBody::e_islandFlag;
        }
    }

    if (stack) m_stackAllocator.Free(stack);

    // Move the proxies; a body that left the world box is frozen and reported. Every sweep
    // starts the continuous step at its beginning.
    const bool continuous = m_continuousPhysics;
    for (knBody* b = m_bodyList; b; b = b->m_next) {
        if (continuous) {
            b->m_flags &= ~knBody::e_islandFlag;
            b->m_sweep.t0 = 0.0f;
        }
        if (b->m_flags & (knBody::e_sleepFlag | knBody::e_frozenFlag)) continue;
        if (b->IsStatic()) continue;
        bool inRange = b->SynchronizeShapes();
        if (inRange == false && m_boundaryListener) m_boundaryListener->Violation(b);
    }

    m_bodyIslandFlagsKept = !continuous;

    // New overlaps become contacts, ended ones go.
    if (m_broadPhase) m_broadPhase->Commit();
}

// Moves a body back to time t of its sweep and makes that its present.
static void AdvanceBody(knBody* b, float t) {
    b->m_sweep.Advance(t);
    b->m_sweep.c = b->m_sweep.c0;
    b->m_sweep.a = b->m_sweep.a0;
    b->SynchronizeTransform();
}

void knWorld::SolveTOI(const knTimeStep& step) {
    // A mini island never holds more contacts than there can be pairs, nor more joints than the
    // world has: the stored capacities are bounded by those before any memory is taken for them.
    std::int32_t contactCapacity = m_settings->kn_maxTOIContactsPerIsland;
    if (m_broadPhase && contactCapacity > m_broadPhase->m_pairManager.m_maxPairs)
        contactCapacity = m_broadPhase->m_pairManager.m_maxPairs;
    std::int32_t jointCapacity = m_settings->kn_maxTOIJointsPerIsland;
    if (jointCapacity > m_jointCount) jointCapacity = m_jointCount;
    knIsland island(m_bodyCount, contactCapacity, jointCapacity, &m_stackAllocator, m_contactListener,
                    m_settings);

    const std::int32_t queueCapacity = m_bodyCount;
    auto** queue =
        static_cast<knBody**>(m_stackAllocator.Allocate(std::int32_t(queueCapacity * sizeof(knBody*))));
    if (!queue) return;

    // The solve left every sweep at its start and every island flag clear, unless it ran with
    // the continuous step off (a listener turned it on since); no time of impact is kept from
    // the last step (they are cleared at the end).
    if (m_bodyIslandFlagsKept) {
        for (knBody* b = m_bodyList; b; b = b->m_next) {
            b->m_flags &= ~knBody::e_islandFlag;
            b->m_sweep.t0 = 0.0f;
        }
        m_bodyIslandFlagsKept = false;
    }

    // Every event walks the contacts again: a bounded number of them per step keeps many fast
    // bodies from stalling a frame. What is left over is handled by the next step's solve.
    const std::int64_t wanted = 8 * std::int64_t(m_bodyCount);
    const std::int32_t maxEvents =
        std::int32_t(wanted < 64 ? 64 : (wanted > 0x7FFFFFFF ? 0x7FFFFFFF : wanted));

    // The search walks the contact manager's list of the contacts that are not slow, which is
    // mostly short: most of the world's list are slow pairs of dynamic bodies.
    for (;;) {
        // The contact with the earliest time of impact.
        knContact* minContact = nullptr;
        float minTOI = 1.0f;

        for (knContact* c = m_contactManager.m_toiList; c; c = c->m_toiNext) {
            if (c->m_flags & knContact::e_nonSolidFlag) continue;

            float toi = 1.0f;
            if (c->m_flags & knContact::e_toiFlag) {
                toi = c->m_toi;
            } else {
                knShape* s1 = c->m_shape1;
                knShape* s2 = c->m_shape2;
                knBody* b1 = s1->GetBody();
                knBody* b2 = s2->GetBody();

                if ((b1->IsStatic() || b1->IsSleeping()) && (b2->IsStatic() || b2->IsSleeping())) continue;

                // Both sweeps start at the same time.
                float t0 = b1->m_sweep.t0;
                if (b1->m_sweep.t0 < b2->m_sweep.t0) {
                    t0 = b2->m_sweep.t0;
                    b1->m_sweep.Advance(t0);
                } else if (b2->m_sweep.t0 < b1->m_sweep.t0) {
                    t0 = b1->m_sweep.t0;
                    b2->m_sweep.Advance(t0);
                }
                knAssert(t0 < 1.0f);

                toi = knTimeOfImpact(c->m_shape1, b1->m_sweep, c->m_shape2, b2->m_sweep, m_settings);
                knAssert(0.0f <= toi && toi <= 1.0f);

                // From the rest of the sweep to the whole step.
                if (toi > 0.0f && toi < 1.0f) toi = knMin((1.0f - toi) * t0 + toi, 1.0f);

                c->m_toi = toi;
                c->m_flags |= knContact::e_toiFlag;
            }

            if (KN_FLT_EPSILON < toi && toi < minTOI) {
                minContact = c;
                minTOI = toi;
            }
        }

        if (minContact == nullptr || 1.0f - 100.0f * KN_FLT_EPSILON < minTOI) break;
        if (m_toiEventCount >= maxEvents) break;
        ++m_toiEventCount;

        // Advance the two bodies to the time of impact.
        knShape* s1 = minContact->m_shape1;
        knShape* s2 = minContact->m_shape2;
        knBody* b1 = s1->GetBody();
        knBody* b2 = s2->GetBody();
        AdvanceBody(b1, minTOI);
        AdvanceBody(b2, minTOI);

        // The contact may have begun touching (or not) at that moment.
        minContact->Update(m_contactListener);
        minContact->m_flags &= ~knContact::e_toiFlag;

        if (minContact->GetManifoldCount() == 0 || !minContact->IsSolid()) continue;

        // A mini island around the pair, breadth first, with every body moved to the same time.
        knBody* seed = b1->IsStatic() ? b2 : b1;

        island.Clear();
        std::int32_t queueStart = 0;
        std::int32_t queueSize = 0;
        queue[queueStart + queueSize++] = seed;
        seed->m_flags |= knBody::e_islandFlag;

        while (queueSize > 0) {
            knBody* b = queue[queueStart++];
            --queueSize;

            if (!island.Add(b)) {
                b->m_flags &= ~knBody::e_islandFlag;
                continue;
            }
            b->m_flags &= ~knBody::e_sleepFlag;

            // The search does not pass through static bodies.
            if (b->IsStatic()) continue;

            auto reach = [&](knBody* other) {
                if (other->m_flags & knBody::e_islandFlag) return;
                if (!other->IsStatic()) {
                    AdvanceBody(other, minTOI);
                    other->WakeUp();
                }
                if (!knAssert(queueStart + queueSize < queueCapacity)) return;
                queue[queueStart + queueSize] = other;
                ++queueSize;
                other->m_flags |= knBody::e_islandFlag;
            };

            for (knContactEdge* cn = b->m_contactList; cn; cn = cn->next) {
                if (island.IsContactArrayFull()) break;
                knContact* c = cn->contact;
                if (c->m_flags &
                    (knContact::e_islandFlag | knContact::e_slowFlag | knContact::e_nonSolidFlag))
                    continue;
                if (c->GetManifoldCount() == 0) continue;
                island.Add(c);
                c->m_flags |= knContact::e_islandFlag;
                reach(cn->other);
            }

            for (knJointEdge* jn = b->m_jointList; jn; jn = jn->next) {
                if (island.IsJointArrayFull()) break;
                if (jn->joint->m_islandFlag == true) continue;
                island.Add(jn->joint);
                jn->joint->m_islandFlag = true;
                reach(jn->other);
            }
        }

        knTimeStep subStep;
        subStep.warmStarting = false;
        subStep.dt = (1.0f - minTOI) * step.dt;
        subStep.inv_dt = subStep.dt > 0.0f ? 1.0f / subStep.dt : 0.0f;
        subStep.dtRatio = 0.0f;
        subStep.velocityIterations = step.velocityIterations;
        subStep.positionIterations = step.positionIterations;

        // Only the search reads the joints' flags: they are cleared before the solve, whose
        // reports to the contact listener may destroy a joint of the island.
        for (std::int32_t i = 0; i < island.m_jointCount; ++i) island.m_joints[i]->m_islandFlag = false;

        island.SolveTOI(subStep);

        // The contacts' flags go before the bodies are synchronised: a body that left the world
        // box is frozen, which frees its contacts, and the island's list would then point at
        // freed blocks.
        for (std::int32_t i = 0; i < island.m_contactCount; ++i) {
            knContact* c = island.m_contacts[i];
            c->m_flags &= ~(knContact::e_toiFlag | knContact::e_islandFlag);
        }

        for (std::int32_t i = 0; i < island.m_bodyCount; ++i) {
            knBody* b = island.m_bodies[i];
            b->m_flags &= ~knBody::e_islandFlag;

            if (b->m_flags & (knBody::e_sleepFlag | knBody::e_frozenFlag)) continue;
            if (b->IsStatic()) continue;

            bool inRange = b->SynchronizeShapes();
            if (inRange == false && m_boundaryListener) m_boundaryListener->Violation(b);

            // The body moved: every time of impact it takes part in is stale.
            for (knContactEdge* cn = b->m_contactList; cn; cn = cn->next)
                cn->contact->m_flags &= ~knContact::e_toiFlag;
        }

        // New overlaps become contacts, ended ones go.
        m_broadPhase->Commit();
    }

    // The times of impact hold for this step only. Only a contact that is not slow carries one,
    // and only the chosen contact, whose time is cleared, can turn slow during the search.
    for (knContact* c = m_contactManager.m_toiList; c; c = c->m_toiNext) c->m_flags &= ~knContact::e_toiFlag;

    m_stackAllocator.Free(queue);
}

// ---------------------------------------------------------------------------------------------
// Queries.

std::int32_t knWorld::Query(const knAABB& aabb, knShape** shapes, std::int32_t maxCount) {
    if (maxCount <= 0 || !m_broadPhase) return 0;
    // A box that is inverted or not finite overlaps nothing.
    if (!aabb.IsValid()) return 0;
    // No more shapes can be found than the broad phase holds.
    maxCount = maxCount < m_broadPhase->m_maxProxies ? maxCount : m_broadPhase->m_maxProxies;
    auto** results = static_cast<void**>(m_stackAllocator.Allocate(std::int32_t(maxCount * sizeof(void*))));
    if (!results) return 0;
    std::int32_t count = m_broadPhase->Query(aabb, results, maxCount);
    for (std::int32_t i = 0; i < count; ++i) shapes[i] = static_cast<knShape*>(results[i]);
    m_stackAllocator.Free(results);
    return count;
}

// Clips the segment to the box (the part of it inside); false when it misses the box.
static bool ClipSegment(const knSegment& segment, const knAABB& box, knSegment* clipped) {
    if (!segment.p1.IsValid() || !segment.p2.IsValid()) return false;
    float t0 = 0.0f, t1 = 1.0f;
    knVec2 d = segment.p2 - segment.p1;
    const float p1[2] = {segment.p1.x, segment.p1.y};
    const float dd[2] = {d.x, d.y};
    const float lower[2] = {box.lowerBound.x, box.lowerBound.y};
    const float upper[2] = {box.upperBound.x, box.upperBound.y};
    for (int axis = 0; axis < 2; ++axis) {
        if (dd[axis] == 0.0f) {
            if (!(p1[axis] > lower[axis] && p1[axis] < upper[axis])) return false;
            continue;
        }
        float ta = (lower[axis] - p1[axis]) / dd[axis];
        float tb = (upper[axis] - p1[axis]) / dd[axis];
        if (ta > tb) std::swap(ta, tb);
        t0 = knMax(t0, ta);
        t1 = knMin(t1, tb);
        if (!(t0 <= t1)) return false;
    }
    clipped->p1 = segment.p1 + t0 * d;
    clipped->p2 = segment.p1 + t1 * d;
    // Ends so far apart that their difference overflows cannot be walked.
    return clipped->p1.IsValid() && clipped->p2.IsValid();
}

float knWorld::RaycastSortKey(void* context, void* data) {
    auto* world = static_cast<knWorld*>(context);
    auto* shape = static_cast<knShape*>(data);
    if (world->m_contactFilter && !world->m_contactFilter->RayCollide(world->m_raycastUserData, shape))
        return -1.0f;

    float lambda = 0.0f;
    knSegmentCollide collide = shape->TestSegment(shape->GetBody()->GetXForm(), &lambda,
                                                  &world->m_raycastNormal, *world->m_raycastSegment, 1.0f);
    if (world->m_raycastSolidShape) return collide == e_missCollide ? -1.0f : lambda;
    return collide == e_hitCollide ? lambda : -1.0f;
}

std::int32_t knWorld::Raycast(const knSegment& segment, knShape** shapes, std::int32_t maxCount,
                              bool solidShapes, void* userData) {
    if (maxCount <= 0 || !m_broadPhase) return 0;
    maxCount = maxCount < m_broadPhase->m_maxProxies ? maxCount : m_broadPhase->m_maxProxies;

    // The broad phase walks its bounds from the segment's start: a start outside the world box
    // is brought onto the box first. The keys are fractions of the clipped segment, which sort
    // as those of the whole one do.
    knSegment clipped;
    if (!ClipSegment(segment, m_broadPhase->m_worldAABB, &clipped)) return 0;
    knVec2 q = clipped.p2 - clipped.p1;
    const knVec2& f = m_broadPhase->m_quantizationFactor;
    if (knAbs(q.x * f.x) <= KN_FLT_EPSILON && knAbs(q.y * f.y) <= KN_FLT_EPSILON) return 0; // crosses nothing

    m_raycastSegment = &clipped;
    m_raycastUserData = userData;
    m_raycastSolidShape = solidShapes;

    auto** results = static_cast<void**>(m_stackAllocator.Allocate(std::int32_t(maxCount * sizeof(void*))));
    if (!results) return 0;
    std::int32_t count = m_broadPhase->QuerySegment(clipped, results, maxCount, &RaycastSortKey, this);
    for (std::int32_t i = 0; i < count; ++i) shapes[i] = static_cast<knShape*>(results[i]);
    m_stackAllocator.Free(results);
    m_raycastSegment = nullptr;
    return count;
}

knShape* knWorld::RaycastOne(const knSegment& segment, float* lambda, knVec2* normal, bool solidShapes,
                             void* userData) {
    knShape* shape = nullptr;
    std::int32_t count = Raycast(segment, &shape, 1, solidShapes, userData);
    if (count == 0) return nullptr;
    knAssertText(count == 1, "count==1");
    // Once more against the whole segment, for the caller's fraction and normal.
    shape->TestSegment(shape->GetBody()->GetXForm(), lambda, normal, segment, 1.0f);
    return shape;
}

// ---------------------------------------------------------------------------------------------
// Debug drawing.

void knWorld::DrawShape(knShape* shape, const knXForm& xf, const knColor& color, bool core) {
    const knColor coreColor(0.9f, 0.6f, 0.6f);

    switch (shape->GetType()) {
        case e_circleShape: {
            auto* circle = static_cast<knCircleShape*>(shape);
            knVec2 center = knMul(xf, circle->GetLocalPosition());
            float radius = circle->GetRadius();
            knVec2 axis = xf.R.col1;
            m_debugDraw->DrawSolidCircle(center, radius, axis, color);
            if (core) m_debugDraw->DrawCircle(center, radius - m_settings->kn_toiSlop, coreColor);
            break;
        }
        case e_polygonShape: {
            auto* poly = static_cast<knPolygonShape*>(shape);
            std::int32_t vertexCount = poly->GetVertexCount();
            knAssertText(vertexCount <= m_settings->kn_maxPolygonVertices,
                         "vertexCount <= settings->kn_maxPolygonVertices");
            // Small outlines are drawn from a buffer on the stack; larger ones borrow the heap.
            knVec2 local[16];
            knVec2* vertices = local;
            if (vertexCount > 16) {
                vertices = static_cast<knVec2*>(knAlloc(std::int32_t(vertexCount * sizeof(knVec2))));
                if (!vertices) return;
            }
            const knVec2* localVertices = poly->GetVertices();
            for (std::int32_t i = 0; i < vertexCount; ++i) vertices[i] = knMul(xf, localVertices[i]);
            m_debugDraw->DrawSolidPolygon(vertices, vertexCount, color);
            if (core) {
                const knVec2* localCoreVertices = poly->GetCoreVertices();
                for (std::int32_t i = 0; i < vertexCount; ++i) vertices[i] = knMul(xf, localCoreVertices[i]);
                m_debugDraw->DrawPolygon(vertices, vertexCount, coreColor);
            }
            if (vertices != local) knFree(vertices);
            break;
        }
        case e_edgeShape: {
            auto* edge = static_cast<knEdgeShape*>(shape);
            m_debugDraw->DrawSegment(knMul(xf, edge->GetVertex1()), knMul(xf, edge->GetVertex2()), color);
            if (core)
                m_debugDraw->DrawSegment(knMul(xf, edge->GetCoreVertex1()), knMul(xf, edge->GetCoreVertex2()),
                                         coreColor);
            break;
        }
        default: break;
    }
}

void knWorld::DrawJoint(knJoint* joint) {
    knBody* b1 = joint->GetBody1();
    knBody* b2 = joint->GetBody2();
    knVec2 x1 = b1->GetXForm().position;
    knVec2 x2 = b2->GetXForm().position;
    knVec2 p1 = joint->GetAnchor1();
    knVec2 p2 = joint->GetAnchor2();

    const knColor color(0.5f, 0.8f, 0.8f);

    switch (joint->GetType()) {
        case e_distanceJoint: m_debugDraw->DrawSegment(p1, p2, color); break;
        case e_pulleyJoint: {
            auto* pulley = static_cast<knPulleyJoint*>(joint);
            knVec2 s1 = pulley->GetGroundAnchor1();
            knVec2 s2 = pulley->GetGroundAnchor2();
            m_debugDraw->DrawSegment(s1, p1, color);
            m_debugDraw->DrawSegment(s2, p2, color);
            m_debugDraw->DrawSegment(s1, s2, color);
            break;
        }
        case e_mouseJoint: break;
        default:
            m_debugDraw->DrawSegment(x1, p1, color);
            m_debugDraw->DrawSegment(p1, p2, color);
            m_debugDraw->DrawSegment(x2, p2, color);
    }
}

void knWorld::DrawDebugData() {
    if (m_debugDraw == nullptr) return;

    const std::uint32_t flags = m_debugDraw->GetFlags();

    if (flags & knDebugDraw::e_shapeBit) {
        bool core = (flags & knDebugDraw::e_coreShapeBit) == knDebugDraw::e_coreShapeBit;
        for (knBody* b = m_bodyList; b; b = b->GetNext()) {
            const knXForm& xf = b->GetXForm();
            for (knShape* s = b->GetShapeList(); s; s = s->GetNext()) {
                if (b->IsStatic())
                    DrawShape(s, xf, knColor(0.5f, 0.9f, 0.5f), core);
                else if (b->IsSleeping())
                    DrawShape(s, xf, knColor(0.5f, 0.5f, 0.9f), core);
                else
                    DrawShape(s, xf, knColor(0.9f, 0.9f, 0.9f), core);
            }
        }
    }

    if (flags & knDebugDraw::e_jointBit) {
        for (knJoint* j = m_jointList; j; j = j->GetNext())
            if (j->GetType() != e_mouseJoint) DrawJoint(j);
    }

    if (flags & knDebugDraw::e_controllerBit) {
        for (knController* c = m_controllerList; c; c = c->GetNext()) c->Draw(m_debugDraw);
    }

    knBroadPhase* bp = m_broadPhase;
    knVec2 invQ(0.0f, 0.0f);
    if (bp) invQ.Set(1.0f / bp->m_quantizationFactor.x, 1.0f / bp->m_quantizationFactor.y);

    // A proxy's box as the broad phase holds it: its quantised bounds back in world units. The
    // sizes walked are those the tables were built with.
    auto proxyBox = [&](const knProxy* p) {
        knAABB b;
        b.lowerBound.x = bp->m_worldAABB.lowerBound.x + invQ.x * bp->m_bounds[0][p->lowerBounds[0]].value;
        b.lowerBound.y = bp->m_worldAABB.lowerBound.y + invQ.y * bp->m_bounds[1][p->lowerBounds[1]].value;
        b.upperBound.x = bp->m_worldAABB.lowerBound.x + invQ.x * bp->m_bounds[0][p->upperBounds[0]].value;
        b.upperBound.y = bp->m_worldAABB.lowerBound.y + invQ.y * bp->m_bounds[1][p->upperBounds[1]].value;
        return b;
    };
    auto drawBox = [&](const knAABB& b, const knColor& color) {
        knVec2 vs[4];
        vs[0].Set(b.lowerBound.x, b.lowerBound.y);
        vs[1].Set(b.upperBound.x, b.lowerBound.y);
        vs[2].Set(b.upperBound.x, b.upperBound.y);
        vs[3].Set(b.lowerBound.x, b.upperBound.y);
        m_debugDraw->DrawPolygon(vs, 4, color);
    };

    if ((flags & knDebugDraw::e_pairBit) && bp) {
        const knPairManager& pm = bp->m_pairManager;
        const knColor color(0.9f, 0.9f, 0.3f);
        for (std::int32_t i = 0; i < pm.m_tableCapacity; ++i) {
            std::uint16_t index = pm.m_hashTable[i];
            while (index != kn_nullPair && index < pm.m_maxPairs) {
                const knPair* pair = pm.m_pairs + index;
                const knProxy* p1 = bp->m_proxyPool + pair->proxyId1;
                const knProxy* p2 = bp->m_proxyPool + pair->proxyId2;
                knAABB b1 = proxyBox(p1), b2 = proxyBox(p2);
                knVec2 x1 = 0.5f * (b1.lowerBound + b1.upperBound);
                knVec2 x2 = 0.5f * (b2.lowerBound + b2.upperBound);
                m_debugDraw->DrawSegment(x1, x2, color);
                index = pair->next;
            }
        }
    }

    if ((flags & knDebugDraw::e_aabbBit) && bp) {
        const knColor color(0.9f, 0.3f, 0.9f);
        for (std::int32_t i = 0; i < bp->m_maxProxies; ++i) {
            const knProxy* p = bp->m_proxyPool + i;
            if (p->IsValid() == false) continue;
            drawBox(proxyBox(p), color);
        }
        drawBox(bp->m_worldAABB, knColor(0.3f, 0.9f, 0.9f));
    }

    if (flags & knDebugDraw::e_obbBit) {
        const knColor color(0.5f, 0.3f, 0.5f);
        for (knBody* b = m_bodyList; b; b = b->GetNext()) {
            const knXForm& xf = b->GetXForm();
            for (knShape* s = b->GetShapeList(); s; s = s->GetNext()) {
                if (s->GetType() != e_polygonShape) continue;
                const knOBB& obb = static_cast<knPolygonShape*>(s)->GetOBB();
                knVec2 h = obb.extents;
                knVec2 vs[4];
                vs[0].Set(-h.x, -h.y);
                vs[1].Set(h.x, -h.y);
                vs[2].Set(h.x, h.y);
                vs[3].Set(-h.x, h.y);
                for (knVec2& v : vs) {
                    v = obb.center + knMul(obb.R, v);
                    v = knMul(xf, v);
                }
                m_debugDraw->DrawPolygon(vs, 4, color);
            }
        }
    }

    if (flags & knDebugDraw::e_centerOfMassBit) {
        for (knBody* b = m_bodyList; b; b = b->GetNext()) {
            knXForm xf = b->GetXForm();
            xf.position = b->GetWorldCenter();
            m_debugDraw->DrawXForm(xf);
        }
    }
}
