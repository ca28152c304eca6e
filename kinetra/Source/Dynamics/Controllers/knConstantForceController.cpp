/*
 * Pushes each awake, non-static member with the same force F, whatever its mass, through the
 * body's force accumulation.
 */
#include "Dynamics/Controllers/knConstantForceController.h"

#include "Dynamics/knBody.h"
#include "Dynamics/knTimeStep.h"

void knConstantForceController::Step(const knTimeStep& step) {
    (void)step;
    for (knControllerEdge* i = m_bodyList; i; i = i->nextBody) {
        knBody* body = i->body;
        if (!IsDriven(body)) continue;
        // Applied at the centre of mass, the force has no lever arm and adds no torque.
        body->ApplyForce(F, body->GetWorldCenter());
    }
}

void knConstantForceController::Destroy(knBlockAllocator* allocator) {
    knDeleteController(this, allocator);
}

knController* knConstantForceControllerDef::Create(knBlockAllocator* allocator) const {
    knConstantForceController* c = knNewController<knConstantForceController>(allocator);
    if (c) c->F = F;
    return c;
}
