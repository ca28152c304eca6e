#pragma once
#include "Common/knMath.h"
#include "Dynamics/Controllers/knController.h"

// Adds dt * A to the velocity of every awake dynamic member.
class knConstantAccelController : public knController {
public:
    knConstantAccelController() : knController(kn_constantAccelTag) {}
    void Step(const knTimeStep& step) override;
    void Destroy(knBlockAllocator* allocator) override;

    knVec2 A;
};

struct knConstantAccelControllerDef : knControllerDef {
    knController* Create(knBlockAllocator* allocator) const override;
    knVec2 A;
};
