#pragma once
// The interfaces through which the world talks to its user. The world does not own them.
#include "Collision/knCollision.h"
#include "Common/knMath.h"

#include <cstdint>

class knShape;
class knBody;
class knJoint;
class knContact;

class knDestructionListener {
public:
    virtual ~knDestructionListener() = default;
    // A body is being destroyed: called for each of its shapes and joints just before it goes.
    virtual void SayGoodbye(knShape* shape) = 0;
    virtual void SayGoodbye(knJoint* joint) = 0;
};

class knBoundaryListener {
public:
    virtual ~knBoundaryListener() = default;
    // The body left the world box during a step and was frozen.
    virtual void Violation(knBody* body) = 0;
};

class knContactFilter {
public:
    virtual ~knContactFilter() = default;
    virtual bool ShouldCollide(knShape* shape1, knShape* shape2);
    // True for null user data, else this filter's ShouldCollide of (user data as a shape, shape).
    virtual bool RayCollide(void* userData, knShape* shape);
};

// The record given to Add, Persist and Remove; valid only during the call.
struct knContactPoint {
    knShape* shape1;
    knShape* shape2;
    knVec2 position;  // world, on shape 1's body
    knVec2 velocity;  // of shape 2's body at the point minus that of shape 1's
    knVec2 normal;    // from shape 1 towards shape 2
    float separation; // negative when overlapping
    float friction;
    float restitution;
    knContactID id;
};

// The record given to Result, with the solved impulses.
struct knContactResult {
    knShape* shape1;
    knShape* shape2;
    knVec2 position;
    knVec2 normal;
    float normalImpulse;
    float tangentImpulse;
    knContactID id;
};

class knContactListener {
public:
    virtual ~knContactListener() = default;
    // The contact's manifold goes from no points to points. The answer decides whether the
    // contact is solid until it next begins touching; the default keeps what it is.
    virtual bool BeginContact(knContact* contact);
    virtual void EndContact(knContact* contact) { (void)contact; }
    virtual void Add(knContact* contact, const knContactPoint* point) { (void)contact, (void)point; }
    virtual void Persist(knContact* contact, const knContactPoint* point) { (void)contact, (void)point; }
    virtual void Remove(knContact* contact, const knContactPoint* point) { (void)contact, (void)point; }
    virtual void Result(knContact* contact, const knContactResult* result) { (void)contact, (void)result; }
};

struct knColor {
    knColor() = default;
    knColor(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
    float r, g, b;
};

class knDebugDraw {
public:
    enum : std::uint32_t {
        e_shapeBit = 0x0001,
        e_jointBit = 0x0002,
        e_coreShapeBit = 0x0004,
        e_aabbBit = 0x0008,
        e_obbBit = 0x0010,
        e_pairBit = 0x0020,
        e_centerOfMassBit = 0x0040,
        e_controllerBit = 0x0080,
    };

    knDebugDraw() : m_drawFlags(0) {}
    virtual ~knDebugDraw() = default;

    void SetFlags(std::uint32_t flags) { m_drawFlags = flags; }
    std::uint32_t GetFlags() const { return m_drawFlags; }

    virtual void DrawPolygon(const knVec2* vertices, std::int32_t vertexCount, const knColor& color) = 0;
    virtual void DrawSolidPolygon(const knVec2* vertices, std::int32_t vertexCount, const knColor& color) = 0;
    virtual void DrawCircle(const knVec2& center, float radius, const knColor& color) = 0;
    virtual void DrawSolidCircle(const knVec2& center, float radius, const knVec2& axis,
                                 const knColor& color) = 0;
    virtual void DrawSegment(const knVec2& p1, const knVec2& p2, const knColor& color) = 0;
    virtual void DrawXForm(const knXForm& xf) = 0;

protected:
    std::uint32_t m_drawFlags;
};

// The contact filter every world starts with.
extern knContactFilter kn_defaultFilter;
