/*
 * Changes each awake, non-static member's velocity by a tensor that turns with the body, so
 * resistance can differ along and across it.
 */
#include "Dynamics/Controllers/knTensorDampingController.h"

#include "Dynamics/knBody.h"
#include "Dynamics/knTimeStep.h"

void knTensorDampingController::Step(const knTimeStep& step) {
    float timestep = step.dt;
    if (timestep <= KN_FLT_EPSILON) return;
    // A long step is cut to maxTimestep, which bounds the change one step can make.
    if (timestep > maxTimestep && maxTimestep > 0.0f) timestep = maxTimestep;
    for (knControllerEdge* i = m_bodyList; i; i = i->nextBody) {
        knBody* body = i->body;
        if (!IsDriven(body)) continue;
        // The velocity goes into body coordinates, through T, and back. T has to be negative to
        // slow a body: -2 on the diagonal, a timestep of 0.1 and velocity (5, 0) add (-1, 0).
        knVec2 damping = body->GetWorldVector(knMul(T, body->GetLocalVector(body->GetLinearVelocity())));
        body->SetLinearVelocity(body->GetLinearVelocity() + timestep * damping);
    }
}

void knTensorDampingController::Destroy(knBlockAllocator* allocator) {
    knDeleteController(this, allocator);
}

knController* knTensorDampingControllerDef::Create(knBlockAllocator* allocator) const {
    knTensorDampingController* c = knNewController<knTensorDampingController>(allocator);
    if (c) {
        c->T = T;
        c->maxTimestep = maxTimestep;
    }
    return c;
}
