/*
 * Decides from two shapes' filter data whether they collide, for pairs and rays alike.
 */
#include "Dynamics/knWorldCallbacks.h"

#include "Collision/Shapes/knShape.h"
#include "Dynamics/Contacts/knContact.h"

knContactFilter kn_defaultFilter;

bool knContactFilter::ShouldCollide(knShape* shape1, knShape* shape2) {
    const knFilterData& filter1 = shape1->GetFilterData();
    const knFilterData& filter2 = shape2->GetFilterData();
    // A shared nonzero group overrides the masks: -2 with -2 never collides, 3 with 3 always does.
    if (filter1.groupIndex == filter2.groupIndex && filter1.groupIndex != 0) return filter1.groupIndex > 0;
    return (filter1.maskBits & filter2.categoryBits) != 0 && (filter1.categoryBits & filter2.maskBits) != 0;
}

bool knContactFilter::RayCollide(void* userData, knShape* shape) {
    if (userData == nullptr) return true;
    // The cast is unchecked, so non-null user data must point to a knShape.
    return ShouldCollide(static_cast<knShape*>(userData), shape);
}

bool knContactListener::BeginContact(knContact* contact) {
    return contact->IsSolid();
}
