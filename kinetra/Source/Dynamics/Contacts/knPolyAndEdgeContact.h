/*
 * Declares the contact kind made for a pair of shapes in block-allocator memory, with Evaluate
 * handed straight to EvaluateTwoPoint.
 */
#pragma once
#include "Dynamics/Contacts/knContact.h"

class knPolyAndEdgeContact : public knContact {
public:
    static knContact* Create(knShape* shape1, knShape* shape2, knBlockAllocator* allocator);
    static void Destroy(knContact* contact, knBlockAllocator* allocator);

    knPolyAndEdgeContact(knShape* shape1, knShape* shape2);
    void Evaluate(knContactListener* listener) override { EvaluateTwoPoint(listener); }

protected:
    void Collide() override;
};
