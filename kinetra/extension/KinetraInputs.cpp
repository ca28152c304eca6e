// The checked readers and validators every family of actions goes through: objects against the
// frame's object table, numbers against what the engine can hold, and the definitions the world
// is asked to build. The engine reports a broken invariant in a box; nothing an application
// writes reaches one of its checks.
#include "Collision/Shapes/knPolygonShape.h"
#include "Collision/knBroadPhase.h"
#include "Dynamics/Joints/knGearJoint.h"
#include "Dynamics/Joints/knLineJoint.h"
#include "Dynamics/Joints/knMouseJoint.h"
#include "Dynamics/Joints/knPrismaticJoint.h"
#include "Dynamics/Joints/knPulleyJoint.h"
#include "Dynamics/Joints/knRevoluteJoint.h"
#include "kinetra/extension/KinetraBodies.h"

#include <cmath>
#include <vector>

namespace kinetra {

// ---- Objects.

ObjectHeader* ObjectParam(RunObjectData* data) {
    return LiveObject(FrameOf(data), ActionParam(data, WantedType::kAsEvaluated));
}

// The player hands a condition the record its parameter cursor stands on; any other value is
// refused unread.
const EventParameter* ObjectParameterRecord(RunObjectData* data, intptr_t value) {
    return zrkit::ObjectParameterAt(data->object, value);
}

const EventParameter* ConditionObjectParam(RunObjectData* data) {
    return zrkit::ReadObjectParameter(data->object);
}

// ---- Numbers.

void RefuseInput(RunObjectData* data) {
    data->inputRefused = true;
}

float FloatParam(RunObjectData* data) {
    const float v = ValueToFloat(ActionParam(data, WantedType::kFloat));
    if (!std::isfinite(v)) RefuseInput(data);
    return v;
}

bool Finite(float v) {
    return std::isfinite(v);
}

bool Finite(const knVec2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

float ToMetres(RunObjectData* data, float pixels) {
    const float metres = pixels / data->unitScale;
    if (!std::isfinite(metres)) RefuseInput(data);
    return metres;
}

knVec2 ToMetres(RunObjectData* data, float x, float y) {
    return knVec2(ToMetres(data, x), ToMetres(data, y));
}

bool BoxIsProper(const knAABB& box) {
    return Finite(box.lowerBound) && Finite(box.upperBound) && box.lowerBound.x <= box.upperBound.x &&
           box.lowerBound.y <= box.upperBound.y;
}

// ---- Definitions.

namespace {

bool MaterialIsSound(const knShapeDef* def) {
    return Finite(def->friction) && Finite(def->restitution) && Finite(def->density) && def->density >= 0.0f;
}

bool VerticesFinite(const knVertexArrayDef* def) {
    if (def->vertexCount < 0 || def->vertexCount > def->capacity || (def->vertexCount > 0 && !def->vertices))
        return false;
    for (int32_t i = 0; i < def->vertexCount; ++i)
        if (!Finite(def->vertices[i])) return false;
    return true;
}

// What the polygon shape checks of its outline when it is built, computed the same way: every
// edge has a direction, every vertex lies more than the linear slop behind the edges it is not
// on (convex and not too thin), the outline turns counter-clockwise at every corner, it encloses
// an area, and its core (the outline moved the time-of-impact slop inwards) keeps every corner.
bool OutlineIsSound(const knVertexArrayDef* def, const knWorldSettings& settings) {
    const int32_t n = def->vertexCount;
    const knVec2* v = def->vertices;
    std::vector<knVec2> normals(size_t(n), knVec2(0.0f, 0.0f));
    for (int32_t i = 0; i < n; ++i) {
        const knVec2 edge = v[(i + 1) % n] - v[i];
        if (!(knDot(edge, edge) > KN_FLT_EPSILON * KN_FLT_EPSILON)) return false;
        normals[size_t(i)] = knVec2(edge.y, -edge.x);
        normals[size_t(i)].Normalize();
    }
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
            if (j == i || j == (i + 1) % n) continue;
            if (!(knDot(normals[size_t(i)], v[j] - v[i]) < -settings.kn_linearSlop)) return false;
        }
    for (int32_t i = 1; i < n; ++i) {
        const float cross = knClamp(knCross(normals[size_t(i - 1)], normals[size_t(i)]), -1.0f, 1.0f);
        if (!(knAsinf(cross) > settings.kn_angularSlop)) return false;
    }
    if (!(knPolygonShape::ComputeArea(v, n) > KN_FLT_EPSILON)) return false;
    const knVec2 centroid = knPolygonShape::ComputeCentroid(v, n);
    for (int32_t i = 0; i < n; ++i) {
        const knVec2& n1 = normals[size_t(i > 0 ? i - 1 : n - 1)];
        const knVec2& n2 = normals[size_t(i)];
        const knVec2 r = v[i] - centroid;
        if (!(knDot(n1, r) - settings.kn_toiSlop >= 0.0f) || !(knDot(n2, r) - settings.kn_toiSlop >= 0.0f))
            return false;
    }
    return true;
}

} // namespace

bool ShapeDefFits(const RunObjectData* data, const knShapeDef* def) {
    if (!def || !MaterialIsSound(def)) return false;
    switch (def->type) {
        case e_circleShape: {
            const auto* c = static_cast<const knCircleDef*>(def);
            return Finite(c->localPosition) && Finite(c->radius) && c->radius > 0.0f;
        }
        case e_polygonShape: {
            const auto* p = static_cast<const knVertexArrayDef*>(def);
            return p->vertexCount >= 3 && p->vertexCount <= data->settings.kn_maxPolygonVertices &&
                   VerticesFinite(p) && OutlineIsSound(p, data->settings);
        }
        case e_edgeShape: return VerticesFinite(static_cast<const knVertexArrayDef*>(def));
        default: return false;
    }
}

namespace {

knAABB PointBox(const knVec2& a, const knVec2& b) {
    knAABB box;
    box.lowerBound = knMin(a, b);
    box.upperBound = knMax(a, b);
    return box;
}

// Each proxy the shape would ask for lies in the broad phase's range, as the engine's boxes of
// the shape at the body's place: a circle's centre and radius, a polygon's corners, each edge of
// a chain (the engine skips edges shorter than its slop, so a longer test list only refuses more).
bool InWorld(const knBroadPhase* broadPhase, const knBody* body, const knShapeDef* def) {
    const knXForm& xf = body->GetXForm();
    if (def->type == e_circleShape) {
        const auto* c = static_cast<const knCircleDef*>(def);
        const knVec2 p = knMul(xf, c->localPosition);
        const knVec2 r(c->radius, c->radius);
        return broadPhase->InRange(PointBox(p - r, p + r));
    }
    const auto* chain = static_cast<const knVertexArrayDef*>(def);
    const int32_t n = chain->vertexCount;
    if (n <= 0) return true;
    if (def->type == e_polygonShape) {
        knAABB box = PointBox(knMul(xf, chain->vertices[0]), knMul(xf, chain->vertices[0]));
        for (int32_t i = 1; i < n; ++i) {
            const knVec2 v = knMul(xf, chain->vertices[i]);
            box.lowerBound = knMin(box.lowerBound, v);
            box.upperBound = knMax(box.upperBound, v);
        }
        return broadPhase->InRange(box);
    }
    const bool loop = static_cast<const knEdgeChainDef*>(def)->isALoop;
    for (int32_t i = loop ? 0 : 1; i < n; ++i) {
        const knVec2& start = i == 0 ? chain->vertices[n - 1] : chain->vertices[i - 1];
        if (!broadPhase->InRange(PointBox(knMul(xf, start), knMul(xf, chain->vertices[i])))) return false;
    }
    return true;
}

} // namespace

bool AddShapeToBody(RunObjectData* data, knBody* body, const knShapeDef* def) {
    if (!body || !def || !ShapeDefFits(data, def) || !data->world->m_broadPhase) return false;
    if (!Finite(body->GetXForm().position) || !InWorld(data->world->m_broadPhase, body, def)) return false;
    // Inside the step the body reports the world's lock and makes no shape: the step walks them.
    if (!body->CreateShape(def)) return false;
    MassStep(data, body);
    return true;
}

bool BodyDefIsSound(const knBodyDef* def) {
    const knMassData& m = def->massData;
    if (def->userData.massDataSet &&
        !(Finite(m.mass) && m.mass >= 0.0f && Finite(m.I) && m.I >= 0.0f && Finite(m.center)))
        return false;
    for (const Attachment* a = def->userData.attachments; a; a = a->next)
        if (!Finite(a->localX) || !Finite(a->localY) || !Finite(a->angleOffset)) return false;
    return Finite(def->position) && Finite(def->angle) && Finite(def->linearDamping) &&
           Finite(def->angularDamping);
}

namespace {

bool Rotates(const knBody* b) {
    return b && b->m_invI > 0.0f;
}

// The engine's gear divides by the freedom of the bodies its two joints move: a revolute's body
// must turn, a prismatic's must move or turn.
bool GearSideFree(const knJoint* joint) {
    const knBody* b = joint ? joint->GetBody2() : nullptr;
    if (!b) return false;
    return joint->GetType() == e_revoluteJoint ? Rotates(b) : b->m_invMass > 0.0f || Rotates(b);
}

// A slider keeps its bodies' relative angle through an angular row, and a revolute motor or
// limit acts on their relative angle: the engine's solver needs one of the two bodies to turn
// (a body with fixed rotation, no inertia or none at all reports at every step otherwise).
bool AngleFree(const knBody* b1, const knBody* b2) {
    return Rotates(b1) || Rotates(b2);
}

bool Moves(const knBody* b) {
    return b && b->m_invMass > 0.0f;
}

// What the engine's rows divide by, from the bodies' masses: a pulley holds each of its bodies by
// a rope of its own, a mouse joint's spring pulls its one body, a line joint's axis needs one body
// that moves. Other joints may link bodies
// that get their shapes, and so their mass, after the joint: they are left to the step.
bool MassesSolvable(int32_t type, const knBody* b1, const knBody* b2) {
    switch (type) {
        case e_pulleyJoint: return Moves(b1) && Moves(b2);
        case e_mouseJoint: return Moves(b2);
        case e_lineJoint: return Moves(b1) || Moves(b2); // its axial row divides at every step
        default: return true;
    }
}

// The mouse joint's spring: with no stiffness or a damping below none, it divides by nothing.
bool SpringSolvable(float frequencyHz, float dampingRatio) {
    return frequencyHz > 0.0f && std::isfinite(frequencyHz) && dampingRatio >= 0.0f && std::isfinite(dampingRatio);
}

} // namespace

bool JointDefIsSound(const knJointDef* def) {
    if (!MassesSolvable(def->type, def->body1, def->body2)) return false;
    switch (def->type) {
        case e_mouseJoint: {
            const auto* m = static_cast<const knMouseJointDef*>(def);
            return SpringSolvable(m->frequencyHz, m->dampingRatio);
        }
        case e_revoluteJoint: {
            const auto* r = static_cast<const knRevoluteJointDef*>(def);
            if ((r->enableMotor || r->enableLimit) && !AngleFree(def->body1, def->body2)) return false;
            return r->lowerAngle <= r->upperAngle;
        }
        case e_prismaticJoint: {
            const auto* p = static_cast<const knPrismaticJointDef*>(def);
            return AngleFree(def->body1, def->body2) && p->lowerTranslation <= p->upperTranslation;
        }
        case e_lineJoint: {
            const auto* l = static_cast<const knLineJointDef*>(def);
            return l->lowerTranslation <= l->upperTranslation;
        }
        case e_pulleyJoint: return static_cast<const knPulleyJointDef*>(def)->ratio > KN_FLT_EPSILON;
        case e_gearJoint: {
            // A gear couples two revolute or prismatic joints, and one of them must be free to move.
            const auto* g = static_cast<const knGearJointDef*>(def);
            for (const knJoint* j : {g->joint1, g->joint2})
                if (!j || (j->GetType() != e_revoluteJoint && j->GetType() != e_prismaticJoint)) return false;
            return GearSideFree(g->joint1) || GearSideFree(g->joint2);
        }
        default: return true;
    }
}

bool JointStaysSolvable(const knJoint* joint) {
    const knBody* b1 = joint->GetBody1();
    const knBody* b2 = joint->GetBody2();
    if (!MassesSolvable(joint->GetType(), b1, b2)) return false;
    switch (joint->GetType()) {
        case e_prismaticJoint: return AngleFree(b1, b2);
        case e_revoluteJoint: {
            const auto* r = static_cast<const knRevoluteJoint*>(joint);
            return !(r->IsMotorEnabled() || r->IsLimitEnabled()) || AngleFree(b1, b2);
        }
        default: return true;
    }
}

bool BodyJointsStaySolvable(const knBody* body) {
    for (const knJointEdge* e = body->GetJointList(); e; e = e->next)
        if (!JointStaysSolvable(e->joint)) return false;
    return true;
}

} // namespace kinetra
