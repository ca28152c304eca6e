#pragma once
// Turns broad-phase pairs into contacts: the pair callback of the pair manager.
#include "Collision/knPairManager.h"
#include "Dynamics/Contacts/knContact.h"

class knWorld;

class knContactManager : public knPairCallback {
public:
    knContactManager() : m_world(nullptr), m_toiList(nullptr) {}

    void* PairAdded(void* proxyUserData1, void* proxyUserData2) override;
    void PairRemoved(void* proxyUserData1, void* proxyUserData2, void* pairUserData) override;
    bool ShouldBuffer(void* proxyUserData1, void* proxyUserData2) override;

    void Destroy(knContact* c);
    // Updates every contact that is not between two sleeping bodies.
    void Collide();

    // A contact that is not slow joins the list after the nearest such contact before it in the
    // world's list, so that both lists keep one order; a slow one leaves it.
    void LinkForTOI(knContact* c);
    void UnlinkForTOI(knContact* c);

    knWorld* m_world;
    // The contacts the continuous step may choose (those not slow), in the world's list order.
    knContact* m_toiList;
    // Pair user data of every pair that has no contact, so it is not offered again until it
    // separates.
    knNullContact m_nullContact;
};
