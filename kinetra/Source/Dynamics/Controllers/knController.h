#pragma once
// The controller base: a force law applied once per step, before the islands are solved, to a
// list of member bodies.
#include <cstdint>

struct knTimeStep;
class knBlockAllocator;
class knBody;
class knController;
class knDebugDraw;
class knWorld;

// One membership: in the controller's body list and in the body's controller list.
struct knControllerEdge {
    knController* controller;
    knBody* body;
    knControllerEdge* prevBody;
    knControllerEdge* nextBody;
    knControllerEdge* prevController;
    knControllerEdge* nextController;
};

class knController {
public:
    virtual ~knController();
    virtual void Step(const knTimeStep& step) = 0;
    virtual void Draw(knDebugDraw* debugDraw) { (void)debugDraw; }
    // Removes every member and returns the controller's own record to the allocator.
    virtual void Destroy(knBlockAllocator* allocator) = 0;

    // A body added twice is a member twice. Answers false when there is no memory.
    bool AddBody(knBody* body);
    void RemoveBody(knBody* body);
    void Clear();

    std::uint32_t GetType() const { return m_type; }
    knController* GetNext() const { return m_next; }
    knWorld* GetWorld() const { return m_world; }
    knControllerEdge* GetBodyList() const { return m_bodyList; }

    std::uint32_t m_type;
    knWorld* m_world;
    knControllerEdge* m_bodyList;
    std::int32_t m_bodyCount;
    knController* m_prev;
    knController* m_next;

protected:
    explicit knController(std::uint32_t type)
        : m_type(type), m_world(nullptr), m_bodyList(nullptr), m_bodyCount(0), m_prev(nullptr),
          m_next(nullptr) {}
};

struct knControllerDef {
    virtual ~knControllerDef() = default;
    virtual knController* Create(knBlockAllocator* allocator) const = 0;
};
