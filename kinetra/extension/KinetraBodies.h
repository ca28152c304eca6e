#pragma once
// What the body, shape and joint actions share: finding a body from its parameter, the mass
// step after shapes were added, and the shapes a "Shape ID (-1 = all)" chooses.
#include "kinetra/extension/Kinetra.h"

namespace kinetra {

// Reads one parameter: an object (its attached body) or a body id.
knBody* ReadBody(RunObjectData* data, bool byObject);
// Numbers the body's shapes; recomputes its mass from them unless the mass was given.
void MassStep(RunObjectData* data, knBody* body);

// The attachments of a body definition the world refused: the objects lose their body but
// stay, since the body they were to be destroyed with never existed.
void ReleaseRefusedAttachments(knBodyDef* def);

// A definition the engine can hold: finite values, a material of no negative density, a
// circle of some radius, a polygon of at least three corners and no more than its settings
// allow (a larger one does not fit the engine's shape blocks) whose outline encloses an area.
bool ShapeDefFits(const RunObjectData* data, const knShapeDef* def);
// Adds a shape the definition describes, when the engine can hold it and it reaches into the
// world's bounds (a shape wholly outside gets no place in the broad phase), then runs the mass
// step. Answers whether a shape was added.
bool AddShapeToBody(RunObjectData* data, knBody* body, const knShapeDef* def);
// A body definition of finite place, angle, damping and attachment offsets, and of a given mass
// that is not negative.
bool BodyDefIsSound(const knBodyDef* def);
// A joint definition whose limits are in order, whose pulley ratio can be divided by, and whose
// bodies have the freedom the engine's solver of the joint divides by.
bool JointDefIsSound(const knJointDef* def);
// The joints of the body keep that freedom with the body's mass data as it is now.
bool BodyJointsStaySolvable(const knBody* body);
// Creates the body into its slot; the definition's attachments move to the body, or are
// released as when a body dies when the world refuses it. Adds the definition's shapes.
knBody* CreateIntoSlot(RunObjectData* data, knBodyDef* def, int32_t slot);

// Visits the shapes an id chooses (-1 every shape in list order, else shape number id);
// false when it chooses nothing.
template <class Visit> bool ForChosenShapes(knBody* body, int32_t id, Visit visit) {
    if (!body) return false;
    if (id == -1) {
        for (knShape* s = body->GetShapeList(); s; s = s->GetNext()) visit(s);
        return true;
    }
    knShape* s = GetBodyShape(body, id);
    if (!s) return false;
    visit(s);
    return true;
}

} // namespace kinetra
