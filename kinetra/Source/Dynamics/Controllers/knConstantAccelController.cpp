/*
 * Changes velocities directly instead of applying a force, so members of different mass gain the
 * same speed.
 */
#include "Dynamics/Controllers/knConstantAccelController.h"

#include "Dynamics/knBody.h"
#include "Dynamics/knTimeStep.h"

void knConstantAccelController::Step(const knTimeStep& step) {
    for (knControllerEdge* i = m_bodyList; i; i = i->nextBody) {
        knBody* body = i->body;
        if (!IsDriven(body)) continue;
        // With dt 0.5 and A (0, 4), a step adds (0, 2) to the velocity.
        body->SetLinearVelocity(body->GetLinearVelocity() + step.dt * A);
    }
}

void knConstantAccelController::Destroy(knBlockAllocator* allocator) {
    knDeleteController(this, allocator);
}

knController* knConstantAccelControllerDef::Create(knBlockAllocator* allocator) const {
    knConstantAccelController* c = knNewController<knConstantAccelController>(allocator);
    if (c) c->A = A;
    return c;
}
