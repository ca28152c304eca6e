/*
 * Fills the vertex arrays of shape definitions, turns a definition into a shape in allocator
 * memory, and ties that shape to the broad phase and to the contacts of its body. Create checks a
 * definition before it takes a block; CreateProxy then registers the shape's box, Synchronize
 * moves it and DestroyProxy withdraws it. m_proxyId carries the state between these calls, with
 * kn_nullProxy meaning that the broad phase holds no entry for the shape. DestroyProxy has to run
 * before Destroy, because the destructor asserts that no proxy is left.
 */
#include "Collision/Shapes/knShape.h"

#include "Collision/Shapes/knCircleShape.h"
#include "Collision/Shapes/knEdgeShape.h"
#include "Collision/Shapes/knPolygonShape.h"
#include "Collision/knBroadPhase.h"
#include "Common/knBlockAllocator.h"
#include "Common/knSettings.h"
#include "Dynamics/Contacts/knContact.h"
#include "Dynamics/knBody.h"

#include <algorithm>
#include <new>

static const char* const kn_unit = "Source\\Collision\\Shapes\\knShape";

// A refused or failed Reserve leaves a null array with capacity 0, which AddVertex can still try
// to grow later.
knVertexArrayDef::knVertexArrayDef(std::int32_t capacity_) {
    Reserve(capacity_);
}

// When the array cannot be had, capacity stays 0 while the source's is larger; CloneWhole compares
// the two to detect an incomplete copy.
knVertexArrayDef::knVertexArrayDef(const knVertexArrayDef& other) : knShapeDef(other) {
    if (Reserve(other.capacity)) {
        // The count is a public field, so it is cut to the capacity before it is used as a copy
        // length.
        vertexCount = std::min(other.vertexCount, capacity);
        if (vertexCount > 0 && other.vertices)
            std::copy(other.vertices, other.vertices + vertexCount, vertices);
    }
}

knVertexArrayDef& knVertexArrayDef::operator=(const knVertexArrayDef& other) {
    // Without this test the source's own array would be deleted before it is copied.
    if (this == &other) return *this;
    knShapeDef::operator=(other);
    delete[] vertices;
    vertices = nullptr;
    // Capacity must be 0 before Reserve runs; otherwise Reserve could find enough room and return
    // true with no array behind it.
    vertexCount = capacity = 0;
    if (Reserve(other.capacity)) {
        vertexCount = std::min(other.vertexCount, capacity);
        if (vertexCount > 0 && other.vertices)
            std::copy(other.vertices, other.vertices + vertexCount, vertices);
    }
    return *this;
}

knVertexArrayDef::~knVertexArrayDef() {
    delete[] vertices;
}

// The old array is released only after the new one exists, so a failure leaves the definition as
// it was. Requests above 1 << 24 (16777216) vertices are refused, and one within the present
// capacity changes nothing.
bool knVertexArrayDef::Reserve(std::int32_t n) {
    if (n <= capacity) return true;
    if (n > (1 << 24)) return false;
    auto* grown = new (std::nothrow) knVec2[std::size_t(n)]();
    if (!grown) return false;
    std::int32_t keep = std::max(0, std::min(vertexCount, capacity));
    if (keep > 0 && vertices) std::copy(vertices, vertices + keep, grown);
    delete[] vertices;
    vertices = grown;
    capacity = n;
    return true;
}

// Room grows by doubling from a minimum of four: 0, 4, 8, 16. False means the vertex was not
// added.
bool knVertexArrayDef::AddVertex(const knVec2& v) {
    if (vertexCount < 0) vertexCount = 0;
    if (vertexCount >= capacity && !Reserve(std::max(4, 2 * capacity))) return false;
    vertices[vertexCount++] = v;
    return true;
}

void knPolygonDef::SetAsBox(float hx, float hy) {
    // The definition may not hold four vertices yet (a default one holds none).
    if (!Reserve(4)) return;
    // For positive half sizes the corners run counterclockwise: hx = 2, hy = 1 gives (-2,-1),
    // (2,-1), (2,1), (-2,1).
    vertexCount = 4;
    vertices[0].Set(-hx, -hy);
    vertices[1].Set(hx, -hy);
    vertices[2].Set(hx, hy);
    vertices[3].Set(-hx, hy);
}

void knPolygonDef::SetAsBox(float hx, float hy, const knVec2& center, float angle) {
    SetAsBox(hx, hy);
    // The plain overload reports nothing when Reserve fails, so the count shows whether there are
    // four corners to transform.
    if (vertexCount != 4) return;
    knXForm xf(center, knMat22(angle));
    for (std::int32_t i = 0; i < 4; ++i) vertices[i] = knMul(xf, vertices[i]);
}

// ---------------------------------------------------------------------------------------------

knShape* knShape::Create(const knShapeDef* def, knBlockAllocator* allocator,
                         const knWorldSettings* settings) {
    // The type field selects the case and the dynamic_cast confirms that the object really is of
    // that class, since the field can be set independently. The checks come before Allocate, so a
    // refused definition leaves no block to give back.
    switch (def->type) {
        case e_circleShape: {
            if (!knAssert(dynamic_cast<const knCircleDef*>(def) != nullptr)) return nullptr;
            void* mem = allocator->Allocate(sizeof(knCircleShape));
            if (!mem) return nullptr;
            return new (mem) knCircleShape(def, settings);
        }
        case e_polygonShape: {
            auto* poly = dynamic_cast<const knPolygonDef*>(def);
            if (!knAssert(poly != nullptr)) return nullptr;
            // An outline the polygon cannot be built from is refused: fewer than three vertices,
            // more than the array holds, or no area (its centroid would divide by zero). A
            // clockwise outline is reported when it is built, and built all the same.
            std::int32_t count = poly->vertexCount;
            if (!knAssertText(3 <= count, "3 <= m_vertexCount")) return nullptr;
            if (!knAssertText(poly->vertices != nullptr && count <= poly->capacity, "count <= capacity"))
                return nullptr;
            if (!knAssertText(knAbs(knPolygonShape::ComputeArea(poly->vertices, count)) > KN_FLT_EPSILON,
                              "area > KN_FLT_EPSILON"))
                return nullptr;
            void* mem = allocator->Allocate(knPolygonShape::BlockSize(count));
            if (!mem) return nullptr;
            return new (mem) knPolygonShape(def, settings);
        }
        default: knAssert(false); return nullptr;
    }
}

// The sizes passed to Free must equal those Create allocated with, so a new shape type needs
// matching entries in both switches.
void knShape::Destroy(knShape* shape, knBlockAllocator* allocator) {
    switch (shape->m_type) {
        case e_circleShape:
            shape->~knShape();
            allocator->Free(shape, sizeof(knCircleShape));
            break;
        case e_polygonShape: {
            // The vertex count lives inside the shape, so the block size has to be worked out
            // before the destructor runs.
            std::int32_t size = knPolygonShape::BlockSize(static_cast<knPolygonShape*>(shape)->m_vertexCount);
            shape->~knShape();
            allocator->Free(shape, size);
            break;
        }
        case e_edgeShape: {
            // A neighbour must not keep a link to an edge that is gone.
            auto* edge = static_cast<knEdgeShape*>(shape);
            if (edge->m_prevEdge) edge->m_prevEdge->m_nextEdge = nullptr;
            if (edge->m_nextEdge) edge->m_nextEdge->m_prevEdge = nullptr;
            shape->~knShape();
            allocator->Free(shape, sizeof(knEdgeShape));
            break;
        }
        default: knAssert(false);
    }
}

// m_type starts as unknown and the derived constructor has to set it, because Destroy chooses the
// block size by it.
knShape::knShape(const knShapeDef* def, const knWorldSettings* settings)
    : m_settings(settings), m_type(e_unknownShape), m_next(nullptr), m_body(nullptr), m_sweepRadius(0.0f),
      m_density(def->density), m_friction(def->friction), m_restitution(def->restitution),
      m_proxyId(kn_nullProxy), m_filter(def->filter), m_isSensor(def->isSensor), m_userData(def->userData),
      m_nextRefilter(nullptr), m_refilterPending(false) {}

knShape::~knShape() {
    knAssert(m_proxyId == kn_nullProxy);
}

// A shape whose box is outside the world, or for which the broad phase has no proxy left, ends
// with kn_nullProxy; the other proxy methods then do nothing.
void knShape::CreateProxy(knBroadPhase* broadPhase, const knXForm& xf) {
    knAssert(m_proxyId == kn_nullProxy);
    knAABB aabb;
    ComputeAABB(&aabb, xf);
    bool inRange = broadPhase->InRange(aabb);
    if (inRange)
        m_proxyId = broadPhase->CreateProxy(aabb, this);
    else {
        knAssert(inRange);
        m_proxyId = kn_nullProxy;
    }
}

void knShape::DestroyProxy(knBroadPhase* broadPhase) {
    if (m_proxyId != kn_nullProxy) {
        broadPhase->DestroyProxy(m_proxyId);
        m_proxyId = kn_nullProxy;
    }
}

// The swept box takes in both poses, so movement between them is covered. False means there is no
// proxy or the box has left the world; in the latter case the proxy stays registered with its
// former bounds.
bool knShape::Synchronize(knBroadPhase* broadPhase, const knXForm& xf1, const knXForm& xf2) {
    if (m_proxyId == kn_nullProxy) return false;
    knAABB aabb;
    ComputeSweptAABB(&aabb, xf1, xf2);
    if (broadPhase->InRange(aabb)) {
        broadPhase->MoveProxy(m_proxyId, aabb);
        return true;
    }
    return false;
}

// The broad phase asks its pair callback only when a pair is being added. Removing and recreating
// the proxy therefore puts the shape's pairs to the callback again, which a changed m_filter alone
// would not do.
void knShape::RefilterProxy(knBroadPhase* broadPhase, const knXForm& xf) {
    if (m_proxyId == kn_nullProxy) return;
    broadPhase->DestroyProxy(m_proxyId);
    knAABB aabb;
    ComputeAABB(&aabb, xf);
    if (broadPhase->InRange(aabb))
        m_proxyId = broadPhase->CreateProxy(aabb, this);
    else
        m_proxyId = kn_nullProxy;
}

// Searches the contacts of this shape's body. A contact can exist with no manifold, so the
// manifold count must be above 0, and the two shapes may be stored in either order.
bool knShape::IsTouchingShape(const knShape* other) const {
    if (!m_body || !other || !other->m_body) return false;
    for (knContactEdge* edge = m_body->m_contactList; edge; edge = edge->next) {
        if (edge->other != other->m_body) continue;
        knContact* c = edge->contact;
        if (c->m_manifoldCount > 0 &&
            ((c->m_shape1 == this && c->m_shape2 == other) || (c->m_shape1 == other && c->m_shape2 == this)))
            return true;
    }
    return false;
}

// Works like IsTouchingShape, but accepts any partner with the given collision type, whichever
// side of the contact it is on.
bool knShape::IsTouchingType(std::int32_t collisionType) const {
    if (!m_body) return false;
    for (knContactEdge* edge = m_body->m_contactList; edge; edge = edge->next) {
        knContact* c = edge->contact;
        if (c->m_manifoldCount == 0) continue;
        if ((c->m_shape1 == this && c->m_shape2->m_userData.collisionType == collisionType) ||
            (c->m_shape1->m_userData.collisionType == collisionType && c->m_shape2 == this))
            return true;
    }
    return false;
}
