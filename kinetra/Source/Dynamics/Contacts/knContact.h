#pragma once
// A contact exists for every accepted pair of shapes whose boxes overlap. It keeps the pair's
// manifold up to date, carries impulses from step to step, and reports touching to the
// contact listener.
#include "Collision/knCollision.h"
#include "Common/knMath.h"

#include <cstdint>

class knBody;
class knContact;
class knShape;
class knBlockAllocator;
class knContactListener;
struct knContactPoint;

// A contact's node in one body's contact list.
struct knContactEdge {
    knBody* other;
    knContact* contact;
    knContactEdge* prev;
    knContactEdge* next;
};

using knContactCreateFcn = knContact* (*)(knShape* shape1, knShape* shape2, knBlockAllocator* allocator);
using knContactDestroyFcn = void (*)(knContact* contact, knBlockAllocator* allocator);

struct knContactRegister {
    knContactCreateFcn createFcn;
    knContactDestroyFcn destroyFcn;
    bool primary;
};

class knContact {
public:
    enum : std::uint32_t {
        e_nonSolidFlag = 0x0001,
        e_slowFlag = 0x0002,
        e_islandFlag = 0x0004,
        e_toiFlag = 0x0008,
    };

    // Null when no kind handles the two shape types (two edges), or with no memory. The kind's
    // shape order may swap the two shapes.
    static knContact* Create(knShape* shape1, knShape* shape2, knBlockAllocator* allocator);
    static void Destroy(knContact* contact, knBlockAllocator* allocator);

    virtual knManifold* GetManifolds() { return &m_manifold; }
    virtual ~knContact() = default;
    virtual void Evaluate(knContactListener* listener) = 0;

    std::int32_t GetManifoldCount() const { return m_manifoldCount; }
    bool IsSolid() const { return (m_flags & e_nonSolidFlag) == 0; }
    knShape* GetShape1() const { return m_shape1; }
    knShape* GetShape2() const { return m_shape2; }
    knContact* GetNext() const { return m_next; }

    void Update(knContactListener* listener);
    // A touching contact that goes away reports the removal of each of its points.
    void ReportRemovedPoints(knContactListener* listener);

    // The continuous step skips contacts between two dynamic bodies that are not bullets.
    bool BodiesAreSlow() const;

    // Friction and restitution of the pair, mixed from the two shapes.
    float MixedFriction() const;
    float MixedRestitution() const;

    std::uint32_t m_flags;
    std::int32_t m_manifoldCount;
    knContact* m_prev;
    knContact* m_next;
    knContactEdge m_node1;
    knContactEdge m_node2;
    knShape* m_shape1;
    knShape* m_shape2;
    float m_toi;
    knManifold m_manifold;
    // Links of the contact manager's list of contacts that are not slow, after what every
    // step reads.
    knContact* m_toiPrev;
    knContact* m_toiNext;

protected:
    knContact() : knContact(nullptr, nullptr) {}
    knContact(knShape* shape1, knShape* shape2);

    // Runs the kind's collide routine into the manifold.
    virtual void Collide() {}

    // The kind's constructor checks that its shapes are of the types it collides.
    void CheckShapeTypes(std::int32_t type1, std::int32_t type2, const char* unit) const;

    // The two families of reporting: kinds whose manifold has up to two points match old and
    // new points by id; one-point kinds carry their point over whatever its id.
    void EvaluateTwoPoint(knContactListener* listener);
    void EvaluateOnePoint(knContactListener* listener);

private:
    // Both families begin alike: keep the old manifold, collide anew, prepare the point record.
    void CollideKeeping(knManifold* m0, knContactPoint* cp);
    // The parts of the point record every point of the pair shares.
    void PreparePoint(knContactPoint* cp) const;
    // The listener's answer at the beginning of touching decides whether the contact is solid.
    void BeginTouching(knContactListener* listener);
    void FillPoint(knContactPoint* cp, const knManifoldPoint& mp, const knVec2& normal) const;
};

// Marks pairs that must not touch; it has no shapes and never updates.
class knNullContact : public knContact {
public:
    knNullContact() = default;
    knManifold* GetManifolds() override { return nullptr; }
    void Evaluate(knContactListener*) override {}
};
