/*
 * Pulls the members of one controller towards each other. Step visits the pairs in its member list
 * and applies equal and opposite forces at the two centres of mass, so a pair's total momentum is
 * unchanged.
 */
#include "Dynamics/Controllers/knGravityController.h"

#include "Dynamics/knBody.h"
#include "Dynamics/knTimeStep.h"

void knGravityController::Step(const knTimeStep& step) {
    (void)step;
    for (knControllerEdge* i = m_bodyList; i; i = i->nextBody) {
        knBody* body1 = i->body;
        // Stopping at i takes each pair once and never an edge with itself: three members make
        // three pairs.
        for (knControllerEdge* j = m_bodyList; j != i; j = j->nextBody) {
            knBody* body2 = j->body;
            knVec2 d = body2->GetWorldCenter() - body1->GetWorldCenter();
            float r2 = d.LengthSquared();
            // Coinciding centres give no direction and would divide by zero; this also skips a
            // body paired with its own second membership.
            if (r2 <= KN_FLT_EPSILON) continue;
            // d is not normalised, so each form divides by one more power of r. With G 1, masses 2
            // and 3 and distance 2, the force is 1.5 with invSqr and 3 without.
            knVec2 f = invSqr ? (G / r2 / knSqrtf(r2) * body1->GetMass() * body2->GetMass()) * d
                              : (G / r2 * body1->GetMass() * body2->GetMass()) * d;
            if (maxForce > 0.0f && f.Length() > maxForce) {
                f.Normalize();
                f *= maxForce;
            }
            // Applying a force wakes a sleeping body, so every pair that acts wakes both.
            body1->ApplyForce(f, body1->GetWorldCenter());
            body2->ApplyForce(-f, body2->GetWorldCenter());
        }
    }
}

void knGravityController::Destroy(knBlockAllocator* allocator) {
    knDeleteController(this, allocator);
}

knController* knGravityControllerDef::Create(knBlockAllocator* allocator) const {
    knGravityController* c = knNewController<knGravityController>(allocator);
    if (c) {
        c->G = G;
        c->invSqr = invSqr;
        c->maxForce = maxForce;
    }
    return c;
}
