#pragma once
#include "Common/knMath.h"
#include "Dynamics/Controllers/knController.h"

// Adds F to the force of every awake dynamic member, at its centre of mass.
class knConstantForceController : public knController {
public:
    knConstantForceController() : knController(kn_constantForceTag) {}
    void Step(const knTimeStep& step) override;
    void Destroy(knBlockAllocator* allocator) override;

    knVec2 F;
};

struct knConstantForceControllerDef : knControllerDef {
    knController* Create(knBlockAllocator* allocator) const override;
    knVec2 F;
};
