/*
 * Makes, collides and frees the contact between two polygons. Create builds it in allocator
 * memory, Collide rewrites the manifold from both bodies' transforms, and Destroy must get the
 * allocator that Create used.
 */
#include "Dynamics/Contacts/knPolyContact.h"

#include "Collision/Shapes/knCircleShape.h"
#include "Collision/Shapes/knPolygonShape.h"
#include "Common/knBlockAllocator.h"
#include "Common/knSettings.h"
#include "Dynamics/knBody.h"

#include <new>

static const char* const kn_unit = "Source\\Dynamics\\Contacts\\knPolyContact";

static_assert(sizeof(knPolyContact) == sizeof(knContact), "every contact kind has the size of the base");

knContact* knPolyContact::Create(knShape* shape1, knShape* shape2, knBlockAllocator* allocator) {
    void* mem = allocator->Allocate(sizeof(knPolyContact));
    if (!mem) return nullptr;
    return new (mem) knPolyContact(shape1, shape2);
}

void knPolyContact::Destroy(knContact* contact, knBlockAllocator* allocator) {
    // Placement new built the object, so its destructor is run by hand before the block goes back
    // under the size it was allocated with.
    contact->~knContact();
    allocator->Free(contact, sizeof(knPolyContact));
}

knPolyContact::knPolyContact(knShape* s1, knShape* s2) : knContact(s1, s2) {
    // Collide casts both shapes to knPolygonShape unchecked, so their types have to hold here.
    knAssert(m_shape1->GetType() == e_polygonShape);
    knAssert(m_shape2->GetType() == e_polygonShape);
    m_manifold.pointCount = 0;
}

void knPolyContact::Collide() {
    knCollidePolygons(&m_manifold, static_cast<const knPolygonShape*>(m_shape1),
                      m_shape1->GetBody()->GetXForm(), static_cast<const knPolygonShape*>(m_shape2),
                      m_shape2->GetBody()->GetXForm());
}
