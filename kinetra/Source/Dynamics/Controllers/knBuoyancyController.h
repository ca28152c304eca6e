#pragma once
// Floats its members in a fluid whose surface is a line: buoyancy at the centroid of the
// displaced mass, a linear drag at the centroid of the submerged area, and an angular drag.
#include "Common/knMath.h"
#include "Dynamics/Controllers/knController.h"

class knBuoyancyController : public knController {
public:
    knBuoyancyController() : knController(kn_buoyancyTag) {}
    void Step(const knTimeStep& step) override;
    // The surface line, 2000 units long about offset * normal.
    void Draw(knDebugDraw* debugDraw) override;
    void Destroy(knBlockAllocator* allocator) override;

    knVec2 normal; // out of the fluid
    float offset;  // points p with dot(normal, p) < offset are submerged
    float density;
    knVec2 velocity; // of the fluid
    float linearDrag;
    float angularDrag;
    bool useDensity;      // weight each shape by its own density
    bool useWorldGravity; // take the world's gravity at every step
    knVec2 gravity;
};

struct knBuoyancyControllerDef : knControllerDef {
    knController* Create(knBlockAllocator* allocator) const override;

    knVec2 normal = knVec2(0.0f, 1.0f);
    float offset = 0.0f;
    float density = 0.0f;
    knVec2 velocity = knVec2(0.0f, 0.0f);
    float linearDrag = 0.0f;
    float angularDrag = 0.0f;
    bool useDensity = false;
    bool useWorldGravity = true;
    knVec2 gravity = knVec2(0.0f, 0.0f);
};
