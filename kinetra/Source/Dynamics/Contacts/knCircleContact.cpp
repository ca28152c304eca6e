/*
 * Creates, destroys and collides contacts between two circles. Create builds the object in memory
 * from the block allocator and passes a failed allocation on as null. Collide refills the manifold
 * from the two circles and the current transforms of their bodies, after the base class has copied
 * the previous result.
 */
#include "Dynamics/Contacts/knCircleContact.h"

#include "Collision/Shapes/knCircleShape.h"
#include "Collision/Shapes/knPolygonShape.h"
#include "Common/knBlockAllocator.h"
#include "Common/knSettings.h"
#include "Dynamics/knBody.h"

#include <new>

static const char* const kn_unit = "Source\\Dynamics\\Contacts\\knCircleContact";

static_assert(sizeof(knCircleContact) == sizeof(knContact), "every contact kind has the size of the base");

knContact* knCircleContact::Create(knShape* shape1, knShape* shape2, knBlockAllocator* allocator) {
    void* mem = allocator->Allocate(sizeof(knCircleContact));
    if (!mem) return nullptr;
    return new (mem) knCircleContact(shape1, shape2);
}

void knCircleContact::Destroy(knContact* contact, knBlockAllocator* allocator) {
    // Placement new built the object, so its destructor is called by hand before the block goes
    // back with the size it was allocated with.
    contact->~knContact();
    allocator->Free(contact, sizeof(knCircleContact));
}

knCircleContact::knCircleContact(knShape* s1, knShape* s2) : knContact(s1, s2) {
    knAssert(m_shape1->GetType() == e_circleShape);
    knAssert(m_shape2->GetType() == e_circleShape);
    m_manifold.pointCount = 0;
}

void knCircleContact::Collide() {
    knCollideCircles(&m_manifold, static_cast<const knCircleShape*>(m_shape1),
                     m_shape1->GetBody()->GetXForm(), static_cast<const knCircleShape*>(m_shape2),
                     m_shape2->GetBody()->GetXForm());
}
