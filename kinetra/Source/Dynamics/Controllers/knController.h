#pragma once
// The controller base: a force law applied once per step, before the islands are solved, to a
// list of member bodies.
#include "Common/knBlockAllocator.h"

#include <cstdint>
#include <new>

struct knTimeStep;
class knBlockAllocator;
class knBody;
class knController;
class knDebugDraw;
class knWorld;

// Four characters, the first in the most significant byte.
constexpr std::uint32_t knTypeTag(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) << 24 | std::uint32_t(std::uint8_t(b)) << 16 |
           std::uint32_t(std::uint8_t(c)) << 8 | std::uint32_t(std::uint8_t(d));
}

constexpr std::uint32_t kn_constantForceTag = knTypeTag('c', 'f', 'c', ' ');
constexpr std::uint32_t kn_constantAccelTag = knTypeTag('c', 'a', 'c', ' ');
constexpr std::uint32_t kn_tensorDampingTag = knTypeTag('t', 'd', 'c', ' ');
constexpr std::uint32_t kn_gravityTag = knTypeTag('g', 'c', ' ', ' ');
constexpr std::uint32_t kn_buoyancyTag = knTypeTag('b', 'c', ' ', ' ');
static_assert(kn_constantForceTag == 0x63666320 && kn_gravityTag == 0x67632020 &&
              kn_buoyancyTag == 0x62632020);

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
    // Whether a law that feeds force or velocity acts on the member this step: awake and not
    // static. A static body is never integrated, nor are its force and velocity ever cleared, so
    // feeding them would accumulate without bound and fling whatever touches it.
    static bool IsDriven(const knBody* body);

    explicit knController(std::uint32_t type)
        : m_type(type), m_world(nullptr), m_bodyList(nullptr), m_bodyCount(0), m_prev(nullptr),
          m_next(nullptr) {}
};

struct knControllerDef {
    virtual ~knControllerDef() = default;
    virtual knController* Create(knBlockAllocator* allocator) const = 0;
};

// Every kind's record lives in the world's block allocator; destroying one ends its memberships
// first.
template <typename Controller> Controller* knNewController(knBlockAllocator* allocator) {
    static_assert(sizeof(Controller) <= kn_maxBlockSize);
    void* mem = allocator->Allocate(sizeof(Controller));
    return mem ? new (mem) Controller() : nullptr;
}

template <typename Controller> void knDeleteController(Controller* c, knBlockAllocator* allocator) {
    c->Clear();
    c->~Controller();
    allocator->Free(c, sizeof(Controller));
}
