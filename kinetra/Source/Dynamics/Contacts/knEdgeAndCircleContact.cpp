/*
 * Creates, destroys and collides contacts between an edge and a circle, in that order. Create
 * builds the contact in block allocator memory, the constructor checks the shape types, and
 * Collide relies on them when it casts.
 */
#include "Dynamics/Contacts/knEdgeAndCircleContact.h"

#include "Collision/Shapes/knCircleShape.h"
#include "Collision/Shapes/knEdgeShape.h"
#include "Collision/Shapes/knPolygonShape.h"
#include "Common/knBlockAllocator.h"
#include "Common/knSettings.h"
#include "Dynamics/knBody.h"

#include <new>

static const char* const kn_unit = "Source\\Dynamics\\Contacts\\knEdgeAndCircleContact";

// A field added to this class alone would break the build here.
static_assert(sizeof(knEdgeAndCircleContact) == sizeof(knContact),
              "every contact kind has the size of the base");

knContact* knEdgeAndCircleContact::Create(knShape* shape1, knShape* shape2, knBlockAllocator* allocator) {
    void* mem = allocator->Allocate(sizeof(knEdgeAndCircleContact));
    if (!mem) return nullptr;
    return new (mem) knEdgeAndCircleContact(shape1, shape2);
}

void knEdgeAndCircleContact::Destroy(knContact* contact, knBlockAllocator* allocator) {
    // The virtual destructor must run before the memory goes back, and the size must equal the one
    // Create requested.
    contact->~knContact();
    allocator->Free(contact, sizeof(knEdgeAndCircleContact));
}

knEdgeAndCircleContact::knEdgeAndCircleContact(knShape* s1, knShape* s2) : knContact(s1, s2) {
    knAssert(m_shape1->GetType() == e_edgeShape);
    knAssert(m_shape2->GetType() == e_circleShape);
    // A new contact has no earlier points to carry impulses from.
    m_manifold.pointCount = 0;
}

void knEdgeAndCircleContact::Collide() {
    knCollideEdgeAndCircle(&m_manifold, static_cast<const knEdgeShape*>(m_shape1),
                           m_shape1->GetBody()->GetXForm(), static_cast<const knCircleShape*>(m_shape2),
                           m_shape2->GetBody()->GetXForm());
}
