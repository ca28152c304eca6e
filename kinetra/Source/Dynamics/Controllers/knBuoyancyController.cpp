/*
 * Pushes partly or wholly submerged bodies against gravity and slows them relative to the fluid.
 * For each awake, non-static member, Step sums the submerged area and centroid of every shape,
 * then turns the totals into one buoyancy force, one drag force and one torque. The fields it
 * reads are filled by the definition's Create.
 */
#include "Dynamics/Controllers/knBuoyancyController.h"

#include "Collision/Shapes/knShape.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knWorld.h"
#include "Dynamics/knWorldCallbacks.h"

void knBuoyancyController::Step(const knTimeStep& step) {
    (void)step;
    if (!m_bodyList) return;
    // Overwrites the stored gravity, so a value set by hand lasts only while useWorldGravity is
    // off or there is no world.
    if (useWorldGravity && m_world) gravity = m_world->GetGravity();

    for (knControllerEdge* i = m_bodyList; i; i = i->nextBody) {
        knBody* body = i->body;
        if (!IsDriven(body)) continue;

        knVec2 areac(0.0f, 0.0f);
        knVec2 massc(0.0f, 0.0f);
        float area = 0.0f;
        float mass = 0.0f;
        for (knShape* shape = body->GetShapeList(); shape; shape = shape->GetNext()) {
            float shapeDensity = 1.0f;
            if (useDensity) {
                shapeDensity = shape->m_density;
                if (shapeDensity == 0.0f) continue; // neither floats nor displaces
            }
            knVec2 sc(0.0f, 0.0f);
            float sarea = shape->ComputeSubmergedArea(normal, offset, body->GetXForm(), &sc);
            area += sarea;
            // Centroids are summed weighted by area and divided by the total after the loop: areas
            // 1 and 3 centred at x = 0 and x = 4 give 12 / 4 = 3.
            areac += sarea * sc;
            mass += sarea * shapeDensity;
            massc += (sarea * shapeDensity) * sc;
        }
        // Out of the fluid nothing acts, and the division below needs a nonzero area.
        if (area < KN_FLT_EPSILON) continue;
        areac *= 1.0f / area;
        // Densities that cancel out displace no mass: take the area's centroid.
        if (mass != 0.0f)
            massc *= 1.0f / mass;
        else
            massc = areac;

        // Density 2, area 3 and gravity (0, -10) give (0, 60).
        knVec2 buoyancyForce = -density * area * gravity;
        body->ApplyForce(buoyancyForce, massc);

        // Measured relative to the fluid, so a body drifting along with it feels no drag.
        knVec2 dragForce = body->GetLinearVelocityFromWorldPoint(areac) - velocity;
        dragForce *= -linearDrag * area;
        body->ApplyForce(dragForce, areac);

        // A body without mass (turning only) has no ratio of inertia to mass to drag with.
        float bodyMass = body->GetMass();
        float inertiaPerMass = bodyMass > 0.0f ? body->GetInertia() / bodyMass : 0.0f;
        body->ApplyTorque(-inertiaPerMass * area * body->GetAngularVelocity() * angularDrag);
    }
}

void knBuoyancyController::Draw(knDebugDraw* debugDraw) {
    const float r = 1000.0f;
    // The cross product turns the normal into the direction of the surface; offset * normal lies
    // on that line only if normal has unit length.
    knVec2 p1 = offset * normal + knCross(normal, r);
    knVec2 p2 = offset * normal - knCross(normal, r);
    debugDraw->DrawSegment(p1, p2, knColor(0.0f, 0.0f, 0.8f));
}

void knBuoyancyController::Destroy(knBlockAllocator* allocator) {
    knDeleteController(this, allocator);
}

knController* knBuoyancyControllerDef::Create(knBlockAllocator* allocator) const {
    knBuoyancyController* c = knNewController<knBuoyancyController>(allocator);
    if (!c) return nullptr;
    // The constructor leaves these fields unset, so each one has to be copied here before the
    // first Step.
    c->normal = normal;
    c->offset = offset;
    c->density = density;
    c->velocity = velocity;
    c->linearDrag = linearDrag;
    c->angularDrag = angularDrag;
    c->useDensity = useDensity;
    c->useWorldGravity = useWorldGravity;
    c->gravity = gravity;
    return c;
}
