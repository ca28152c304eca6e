#pragma once
// The root of the engine: allocators, broad phase, contact manager and the lists of bodies,
// joints, controllers and contacts; it creates and destroys them and steps the simulation.
#include "Common/knBlockAllocator.h"
#include "Common/knMath.h"
#include "Common/knStackAllocator.h"
#include "Dynamics/knContactManager.h"

#include <cstdint>

struct knWorldSettings;
struct knTimeStep;
struct knBodyDef;
struct knJointDef;
struct knControllerDef;
struct knSegment;
class knBroadPhase;
class knBody;
class knJoint;
class knController;
class knShape;
class knContact;
class knDestructionListener;
class knBoundaryListener;
class knContactFilter;
class knContactListener;
class knDebugDraw;
struct knColor;

class knWorld {
public:
    // The settings record must outlive the world; the world reads it through the pointer.
    knWorld(const knAABB& worldAABB, const knVec2& gravity, bool doSleep, const knWorldSettings* settings);

    // A world may not be torn down from inside its own step (a listener or controller): that
    // is reported and refused, and the answer is false. Otherwise the world is destroyed.
    static bool Destroy(knWorld* world);

    void SetDestructionListener(knDestructionListener* listener) { m_destructionListener = listener; }
    void SetBoundaryListener(knBoundaryListener* listener) { m_boundaryListener = listener; }
    void SetContactFilter(knContactFilter* filter) { m_contactFilter = filter; }
    void SetContactListener(knContactListener* listener) { m_contactListener = listener; }
    void SetDebugDraw(knDebugDraw* debugDraw) { m_debugDraw = debugDraw; }

    // Null while the world steps (reported), or when there is no memory.
    knBody* CreateBody(const knBodyDef* def);
    // False while the world steps (reported): the body stays.
    bool DestroyBody(knBody* body);
    // While the world steps a joint is still made or destroyed, after a report. Destroying a
    // revolute or prismatic joint first destroys every gear built on it, each told to the
    // destruction listener.
    knJoint* CreateJoint(const knJointDef* def);
    void DestroyJoint(knJoint* joint);
    knController* CreateController(const knControllerDef* def);
    void DestroyController(knController* controller);

    // Makes the broad phase run the contact filter again for the shape. While the world steps
    // the proxy is rebuilt when the step ends, since rebuilding it frees contacts the step
    // still walks.
    void Refilter(knShape* shape);

    void Step(float dt, std::int32_t velocityIterations, std::int32_t positionIterations);

    // The shapes whose broad-phase boxes overlap the box (at most maxCount); answers how many.
    std::int32_t Query(const knAABB& aabb, knShape** shapes, std::int32_t maxCount);
    // The shapes the segment crosses, nearest first (at most maxCount). With solidShapes a
    // shape the segment starts in counts too. The contact filter's RayCollide sees userData.
    std::int32_t Raycast(const knSegment& segment, knShape** shapes, std::int32_t maxCount, bool solidShapes,
                         void* userData);
    // The nearest shape the segment crosses with its hit fraction and normal, or null.
    knShape* RaycastOne(const knSegment& segment, float* lambda, knVec2* normal, bool solidShapes,
                        void* userData);
    // Draws through the debug-draw interface as its flags select; the step calls it.
    void DrawDebugData();

    bool IsLocked() const { return m_lock; }
    knBody* GetGroundBody() const { return m_groundBody; }
    knBody* GetBodyList() const { return m_bodyList; }
    knJoint* GetJointList() const { return m_jointList; }
    knController* GetControllerList() const { return m_controllerList; }
    knContact* GetContactList() const { return m_contactList; }
    std::int32_t GetBodyCount() const { return m_bodyCount; }
    std::int32_t GetJointCount() const { return m_jointCount; }
    std::int32_t GetControllerCount() const { return m_controllerCount; }
    std::int32_t GetContactCount() const { return m_contactCount; }
    std::int32_t GetProxyCount() const;
    // Time-of-impact events handled by the step so far, or by the last one between steps (the
    // step stops at a limit of its own).
    std::int32_t GetTOIEventCount() const { return m_toiEventCount; }
    std::int32_t GetPairCount() const;
    void SetGravity(const knVec2& gravity) { m_gravity = gravity; }
    const knVec2& GetGravity() const { return m_gravity; }

    // Internal: rebuilds a shape's proxy now, or after the step while the world is locked.
    void RefilterShape(knShape* shape);
    // Internal: forgets a pending rebuild of a shape that is going away.
    void CancelRefilter(knShape* shape);

    const knWorldSettings* m_settings;
    knBlockAllocator m_blockAllocator;
    knStackAllocator m_stackAllocator;
    bool m_lock;
    knBroadPhase* m_broadPhase;
    knContactManager m_contactManager;
    knBody* m_bodyList;
    knJoint* m_jointList;
    knJoint* m_jointTail;
    knController* m_controllerList;
    knContact* m_contactList;
    std::int32_t m_bodyCount;
    std::int32_t m_contactCount;
    std::int32_t m_jointCount;
    std::int32_t m_controllerCount;
    knVec2 m_gravity;
    bool m_allowSleep;
    knBody* m_groundBody;
    knDestructionListener* m_destructionListener;
    knBoundaryListener* m_boundaryListener;
    knContactFilter* m_contactFilter;
    knContactListener* m_contactListener;
    knDebugDraw* m_debugDraw;
    float m_inv_dt0;
    bool m_warmStarting;
    bool m_continuousPhysics;

    // Ray-cast scratch, valid during Raycast only.
    knVec2 m_raycastNormal;
    void* m_raycastUserData;
    const knSegment* m_raycastSegment;
    bool m_raycastSolidShape;

    // Shapes whose proxies are rebuilt when the current step ends.
    knShape* m_pendingRefilter;
    // Gear joints alive: a destroyed revolute or prismatic joint looks for its gears only then.
    std::int32_t m_gearJointCount;
    std::int32_t m_toiEventCount;
    // The last solve ran without the continuous step and left the bodies' island flags set.
    bool m_bodyIslandFlagsKept;

private:
    ~knWorld();
    knWorld(const knWorld&) = delete;
    knWorld& operator=(const knWorld&) = delete;

    void Solve(const knTimeStep& step);
    void SolveTOI(const knTimeStep& step);
    void DestroyGearsOf(knJoint* joint);
    void DrawShape(knShape* shape, const knXForm& xf, const knColor& color, bool core);
    void DrawJoint(knJoint* joint);
    static float RaycastSortKey(void* world, void* shape);
    void RefilterBodyShapes(knBody* body1, knBody* body2);
    void FlushRefilters();
};
