#pragma once
#include "Common/knMath.h"
#include "Dynamics/Controllers/knController.h"

// Attracts every pair of members: G m1 m2 / r^2 with invSqr, else G m1 m2 / r.
class knGravityController : public knController {
public:
    knGravityController() : knController(kn_gravityTag) {}
    void Step(const knTimeStep& step) override;
    void Destroy(knBlockAllocator* allocator) override;

    float G;
    bool invSqr;
    float maxForce; // 0 or less: unlimited
};

struct knGravityControllerDef : knControllerDef {
    knController* Create(knBlockAllocator* allocator) const override;
    float G;
    bool invSqr;
    float maxForce;
};
