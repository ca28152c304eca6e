#pragma once
// Shapes: the collision geometry and the material of one part of a body, and the definition
// records shapes are made from.
#include "Collision/knCollision.h"
#include "Common/knMath.h"

#include <cstdint>
#include <new>

struct knWorldSettings;
class knBlockAllocator;
class knBroadPhase;
class knBody;
class knOwner;

enum knShapeType : std::int32_t {
    e_unknownShape = -1,
    e_circleShape = 0,
    e_polygonShape = 1,
    e_edgeShape = 2,
    e_shapeTypeCount = 3,
};

struct knMassData {
    float mass;
    knVec2 center; // centre of mass, body coordinates
    float I;       // rotational inertia
};

struct knFilterData {
    std::uint16_t categoryBits = 0x0001;
    std::uint16_t maskBits = 0xFFFF;
    std::int16_t groupIndex = 0;
};

// The physics object's record on every shape; the engine compares only the collision type.
struct knShapeUserData {
    knOwner* owner = nullptr;
    std::int8_t collisionType = 0; // indexes the object's 32 x 32 collision-type matrix
    std::int32_t bodyId = -1;
    std::int32_t shapeIndex = -1;
};

struct knShapeDef {
    knShapeDef() = default;
    virtual ~knShapeDef() = default;
    // A deep copy of a definition of any kind (vertex arrays included); null when no memory can
    // be had for the whole of it.
    virtual knShapeDef* Clone() const { return new (std::nothrow) knShapeDef(*this); }

    std::int32_t type = e_unknownShape;
    knShapeUserData userData;
    float friction = 0.2f;
    float restitution = 0.0f;
    float density = 0.0f;
    bool isSensor = false;
    knFilterData filter;
};

struct knCircleDef : knShapeDef {
    knCircleDef() { type = e_circleShape; }
    knShapeDef* Clone() const override { return new (std::nothrow) knCircleDef(*this); }

    knVec2 localPosition = knVec2(0.0f, 0.0f);
    float radius = 1.0f;
};

// A definition that owns an array of vertices. Copies get an array of their own, so a copy
// can never free or edit the vertices of its source.
struct knVertexArrayDef : knShapeDef {
    knVertexArrayDef() = default;
    explicit knVertexArrayDef(std::int32_t capacity);
    knVertexArrayDef(const knVertexArrayDef& other);
    knVertexArrayDef& operator=(const knVertexArrayDef& other);
    ~knVertexArrayDef() override;

    // Grows the array to hold at least n vertices, keeping those it has.
    bool Reserve(std::int32_t n);
    // Appends one vertex, growing the array when needed.
    bool AddVertex(const knVec2& v);

    knVec2* vertices = nullptr;
    std::int32_t vertexCount = 0;
    std::int32_t capacity = 0;

protected:
    // A copy whose vertex array could not be had is none.
    template <class Def> static knShapeDef* CloneWhole(const Def& def) {
        Def* copy = new (std::nothrow) Def(def);
        if (copy && copy->capacity < def.capacity) {
            delete copy;
            return nullptr;
        }
        return copy;
    }
};

struct knPolygonDef : knVertexArrayDef {
    knPolygonDef() { type = e_polygonShape; }
    explicit knPolygonDef(std::int32_t capacity_) : knVertexArrayDef(capacity_) { type = e_polygonShape; }
    knShapeDef* Clone() const override { return CloneWhole(*this); }

    void SetAsBox(float hx, float hy);
    void SetAsBox(float hx, float hy, const knVec2& center, float angle);
};

struct knEdgeChainDef : knVertexArrayDef {
    knEdgeChainDef() { type = e_edgeShape; }
    explicit knEdgeChainDef(std::int32_t capacity_) : knVertexArrayDef(capacity_) { type = e_edgeShape; }
    knShapeDef* Clone() const override { return CloneWhole(*this); }

    bool isALoop = true;
};

class knShape {
public:
    // Circle and polygon definitions only (edge chains are expanded by the body). Answers null
    // for another type, an unusable polygon outline or no memory.
    static knShape* Create(const knShapeDef* def, knBlockAllocator* allocator,
                           const knWorldSettings* settings);
    static void Destroy(knShape* shape, knBlockAllocator* allocator);

    knShapeType GetType() const { return m_type; }
    bool IsSensor() const { return m_isSensor; }
    knBody* GetBody() const { return m_body; }
    knShape* GetNext() const { return m_next; }
    const knFilterData& GetFilterData() const { return m_filter; }
    void SetFilterData(const knFilterData& filter) { m_filter = filter; }
    knShapeUserData& GetUserData() { return m_userData; }
    const knShapeUserData& GetUserData() const { return m_userData; }
    float GetSweepRadius() const { return m_sweepRadius; }

    virtual bool TestPoint(const knXForm& xf, const knVec2& p) const = 0;
    virtual knSegmentCollide TestSegment(const knXForm& xf, float* lambda, knVec2* normal,
                                         const knSegment& segment, float maxLambda) const = 0;
    virtual void ComputeAABB(knAABB* aabb, const knXForm& xf) const = 0;
    virtual void ComputeSweptAABB(knAABB* aabb, const knXForm& xf1, const knXForm& xf2) const = 0;
    virtual void ComputeMass(knMassData* massData) const = 0;
    // Area of the part below the plane dot(normal, p) = offset, and its centroid.
    virtual float ComputeSubmergedArea(const knVec2& normal, float offset, const knXForm& xf,
                                       knVec2* centroid) const = 0;
    virtual ~knShape();
    virtual void UpdateSweepRadius(const knVec2& center) = 0;

    void CreateProxy(knBroadPhase* broadPhase, const knXForm& xf);
    void DestroyProxy(knBroadPhase* broadPhase);
    bool Synchronize(knBroadPhase* broadPhase, const knXForm& xf1, const knXForm& xf2);
    void RefilterProxy(knBroadPhase* broadPhase, const knXForm& xf);

    bool IsTouchingShape(const knShape* other) const;
    bool IsTouchingType(std::int32_t collisionType) const;

    const knWorldSettings* m_settings;
    knShapeType m_type;
    knShape* m_next;
    knBody* m_body;
    float m_sweepRadius;
    float m_density;
    float m_friction;
    float m_restitution;
    std::uint16_t m_proxyId;
    knFilterData m_filter;
    bool m_isSensor;
    knShapeUserData m_userData;

    // Link of the world's list of proxies to refilter once the step has ended.
    knShape* m_nextRefilter;
    bool m_refilterPending;

protected:
    knShape(const knShapeDef* def, const knWorldSettings* settings);
};
