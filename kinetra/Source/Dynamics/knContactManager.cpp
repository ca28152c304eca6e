#include "Dynamics/knContactManager.h"

#include "Collision/Shapes/knShape.h"
#include "Common/knPrefetch.h"
#include "Dynamics/Joints/knJoint.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knWorld.h"
#include "Dynamics/knWorldCallbacks.h"

bool knContactManager::ShouldBuffer(void* proxyUserData1, void* proxyUserData2) {
    auto* shape1 = static_cast<knShape*>(proxyUserData1);
    auto* shape2 = static_cast<knShape*>(proxyUserData2);
    knBody* body1 = shape1->GetBody();
    knBody* body2 = shape2->GetBody();
    if (body1 == body2) return false;
    if (body1->IsStatic() && body2->IsStatic()) return false;
    knContactFilter* filter = body1->GetWorld()->m_contactFilter;
    return filter == nullptr || filter->ShouldCollide(shape1, shape2);
}

void* knContactManager::PairAdded(void* proxyUserData1, void* proxyUserData2) {
    auto* shape1 = static_cast<knShape*>(proxyUserData1);
    auto* shape2 = static_cast<knShape*>(proxyUserData2);
    knBody* body1 = shape1->GetBody();
    knBody* body2 = shape2->GetBody();

    if (body1->IsStatic() && body2->IsStatic()) return &m_nullContact;
    if (shape1->GetBody() == shape2->GetBody()) return &m_nullContact;

    // Only the first joint between the two bodies decides.
    for (knJointEdge* jn = body2->GetJointList(); jn; jn = jn->next) {
        if (jn->other == body1) {
            if (jn->joint->m_collideConnected == false) return &m_nullContact;
            break;
        }
    }

    if (m_world->m_contactFilter && m_world->m_contactFilter->ShouldCollide(shape1, shape2) == false)
        return &m_nullContact;

    knContact* c = knContact::Create(shape1, shape2, &m_world->m_blockAllocator);
    if (c == nullptr) return &m_nullContact;

    shape1 = c->m_shape1;
    shape2 = c->m_shape2;
    body1 = shape1->GetBody();
    body2 = shape2->GetBody();

    c->m_prev = nullptr;
    c->m_next = m_world->m_contactList;
    if (m_world->m_contactList) m_world->m_contactList->m_prev = c;
    m_world->m_contactList = c;

    c->m_node1.contact = c;
    c->m_node1.other = body2;
    c->m_node1.prev = nullptr;
    c->m_node1.next = body1->m_contactList;
    if (body1->m_contactList) body1->m_contactList->prev = &c->m_node1;
    body1->m_contactList = &c->m_node1;

    c->m_node2.contact = c;
    c->m_node2.other = body1;
    c->m_node2.prev = nullptr;
    c->m_node2.next = body2->m_contactList;
    if (body2->m_contactList) body2->m_contactList->prev = &c->m_node2;
    body2->m_contactList = &c->m_node2;

    // Slow from the start where both bodies are dynamic and no bullet: a contact made during the
    // continuous step would otherwise take both bodies back to its time of impact before its
    // first update, and the update then leaves the second body out of the island that solves
    // the first, so its joints are left apart.
    if (c->BodiesAreSlow())
        c->m_flags |= knContact::e_slowFlag;
    else
        LinkForTOI(c);

    ++m_world->m_contactCount;
    return c;
}

void knContactManager::PairRemoved(void* proxyUserData1, void* proxyUserData2, void* pairUserData) {
    (void)proxyUserData1, (void)proxyUserData2;
    if (pairUserData == nullptr) return;
    auto* c = static_cast<knContact*>(pairUserData);
    if (c == &m_nullContact) return;
    Destroy(c);
}

void knContactManager::Destroy(knContact* c) {
    knShape* shape1 = c->m_shape1;
    knShape* shape2 = c->m_shape2;
    knBody* body1 = shape1->GetBody();
    knBody* body2 = shape2->GetBody();

    if (c->m_manifoldCount > 0 && m_world->m_contactListener)
        c->ReportRemovedPoints(m_world->m_contactListener);

    if (!(c->m_flags & knContact::e_slowFlag)) UnlinkForTOI(c);

    if (c->m_prev) c->m_prev->m_next = c->m_next;
    if (c->m_next) c->m_next->m_prev = c->m_prev;
    if (c == m_world->m_contactList) m_world->m_contactList = c->m_next;

    if (c->m_node1.prev) c->m_node1.prev->next = c->m_node1.next;
    if (c->m_node1.next) c->m_node1.next->prev = c->m_node1.prev;
    if (&c->m_node1 == body1->m_contactList) body1->m_contactList = c->m_node1.next;

    if (c->m_node2.prev) c->m_node2.prev->next = c->m_node2.next;
    if (c->m_node2.next) c->m_node2.next->prev = c->m_node2.prev;
    if (&c->m_node2 == body2->m_contactList) body2->m_contactList = c->m_node2.next;

    knContact::Destroy(c, &m_world->m_blockAllocator);
    --m_world->m_contactCount;
}

void knContactManager::LinkForTOI(knContact* c) {
    // Contacts only turn from slow when a body's kind changes: the walk back is seldom long.
    knContact* before = c->m_prev;
    while (before && (before->m_flags & knContact::e_slowFlag)) before = before->m_prev;
    c->m_toiPrev = before;
    c->m_toiNext = before ? before->m_toiNext : m_toiList;
    if (c->m_toiNext) c->m_toiNext->m_toiPrev = c;
    if (before)
        before->m_toiNext = c;
    else
        m_toiList = c;
}

void knContactManager::UnlinkForTOI(knContact* c) {
    if (c->m_toiPrev)
        c->m_toiPrev->m_toiNext = c->m_toiNext;
    else if (m_toiList == c)
        m_toiList = c->m_toiNext;
    if (c->m_toiNext) c->m_toiNext->m_toiPrev = c->m_toiPrev;
    c->m_toiPrev = c->m_toiNext = nullptr;
}

void knContactManager::Collide() {
    // The walk fetches ahead of the updates: the contact three on, the shapes of the one two on
    // and the bodies of the next. Updates neither make nor destroy contacts.
    knContact* c = m_world->m_contactList;
    knContact* ahead1 = c ? c->m_next : nullptr;
    knContact* ahead2 = ahead1 ? ahead1->m_next : nullptr;
    for (; c; c = ahead1, ahead1 = ahead2, ahead2 = ahead2 ? ahead2->m_next : nullptr) {
        if (ahead2) {
            knPrefetch<sizeof(knContact)>(ahead2->m_next);
            knPrefetch<sizeof(knShape)>(ahead2->m_shape1);
            knPrefetch<sizeof(knShape)>(ahead2->m_shape2);
        }
        if (ahead1) {
            knPrefetch<sizeof(knBody)>(ahead1->m_shape1->GetBody());
            knPrefetch<sizeof(knBody)>(ahead1->m_shape2->GetBody());
        }
        knBody* body1 = c->m_shape1->GetBody();
        knBody* body2 = c->m_shape2->GetBody();
        if (body1->IsSleeping() && body2->IsSleeping()) continue;
        c->Update(m_world->m_contactListener);
    }
}
