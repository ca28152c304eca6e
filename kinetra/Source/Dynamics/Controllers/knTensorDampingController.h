#pragma once
#include "Common/knMath.h"
#include "Dynamics/Controllers/knController.h"

// Damps the velocity of every awake dynamic member by a tensor given in body coordinates.
class knTensorDampingController : public knController {
public:
    knTensorDampingController() : knController(kn_tensorDampingTag) {}
    void Step(const knTimeStep& step) override;
    void Destroy(knBlockAllocator* allocator) override;

    knMat22 T;
    float maxTimestep; // 0 or less: the step's dt unclamped
};

struct knTensorDampingControllerDef : knControllerDef {
    knController* Create(knBlockAllocator* allocator) const override;
    knMat22 T;
    float maxTimestep;
};
