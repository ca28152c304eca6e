/*
 * Creates, destroys and collides contacts between a polygon and an edge. The polygon must be the
 * first shape: the constructor checks this, and Collide casts both shapes on the strength of it.
 */
#include "Dynamics/Contacts/knPolyAndEdgeContact.h"

#include "Collision/Shapes/knCircleShape.h"
#include "Collision/Shapes/knEdgeShape.h"
#include "Collision/Shapes/knPolygonShape.h"
#include "Common/knBlockAllocator.h"
#include "Common/knSettings.h"
#include "Dynamics/knBody.h"

#include <new>

static const char* const kn_unit = "Source\\Dynamics\\Contacts\\knPolyAndEdgeContact";

// Keeps this kind free of extra fields, since any growth over the base stops the build.
static_assert(sizeof(knPolyAndEdgeContact) == sizeof(knContact),
              "every contact kind has the size of the base");

knContact* knPolyAndEdgeContact::Create(knShape* shape1, knShape* shape2, knBlockAllocator* allocator) {
    void* mem = allocator->Allocate(sizeof(knPolyAndEdgeContact));
    if (!mem) return nullptr;
    return new (mem) knPolyAndEdgeContact(shape1, shape2);
}

void knPolyAndEdgeContact::Destroy(knContact* contact, knBlockAllocator* allocator) {
    // Ends the object's life before its memory is returned, with the same size that Create asked
    // for.
    contact->~knContact();
    allocator->Free(contact, sizeof(knPolyAndEdgeContact));
}

knPolyAndEdgeContact::knPolyAndEdgeContact(knShape* s1, knShape* s2) : knContact(s1, s2) {
    knAssert(m_shape1->GetType() == e_polygonShape);
    knAssert(m_shape2->GetType() == e_edgeShape);
    // Starts with an empty manifold, so there are no old points to match.
    m_manifold.pointCount = 0;
}

void knPolyAndEdgeContact::Collide() {
    knCollidePolyAndEdge(&m_manifold, static_cast<const knPolygonShape*>(m_shape1),
                         m_shape1->GetBody()->GetXForm(), static_cast<const knEdgeShape*>(m_shape2),
                         m_shape2->GetBody()->GetXForm());
}
