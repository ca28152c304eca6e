/*
 * A contact kind that supplies its own collide step and leaves the reporting of its point to the
 * base's one-point routine.
 */
#pragma once
#include "Dynamics/Contacts/knContact.h"

class knEdgeAndCircleContact : public knContact {
public:
    static knContact* Create(knShape* shape1, knShape* shape2, knBlockAllocator* allocator);
    static void Destroy(knContact* contact, knBlockAllocator* allocator);

    knEdgeAndCircleContact(knShape* shape1, knShape* shape2);
    void Evaluate(knContactListener* listener) override { EvaluateOnePoint(listener); }

protected:
    void Collide() override;
};
