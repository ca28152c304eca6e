/*
 * A contact kind with its own creation, destruction and collide step; its evaluation goes through
 * the base's one-point routine.
 */
#pragma once
#include "Dynamics/Contacts/knContact.h"

class knPolyAndCircleContact : public knContact {
public:
    static knContact* Create(knShape* shape1, knShape* shape2, knBlockAllocator* allocator);
    static void Destroy(knContact* contact, knBlockAllocator* allocator);

    knPolyAndCircleContact(knShape* shape1, knShape* shape2);
    void Evaluate(knContactListener* listener) override { EvaluateOnePoint(listener); }

protected:
    void Collide() override;
};
