/*
 * Turns body definitions into simulated bodies and keeps each body's shapes, mass, pose and sleep
 * state in step with one another. Shapes hang on a singly linked list with a tail pointer; adding
 * one gives it a broad-phase proxy, while the mass stays as it was until SetMass or
 * SetMassFromShapes is called. The pose is held twice, as the origin transform m_xf and as the
 * sweep of the centre of mass, so code that changes the pose or the local centre rewrites the
 * sweep too. Changes to shapes, mass or pose are refused while the world is locked. A shape that
 * leaves the broad phase's range freezes the whole body.
 */
#include "Dynamics/knBody.h"

#include "Collision/Shapes/knEdgeShape.h"
#include "Collision/knBroadPhase.h"
#include "Common/knSettings.h"
#include "Dynamics/Contacts/knContact.h"
#include "Dynamics/knWorld.h"

#include <new>

static const char* const kn_unit = "Source\\Dynamics\\knBody";

static void DeleteShapeDefs(knShapeDef** defs, std::int32_t count);

knBodyDef::~knBodyDef() {
    DeleteShapeDefs(shapeDefs, shapeDefCount);
}

knBodyDef::knBodyDef(const knBodyDef& other) {
    CopyFrom(other);
}

knBodyDef& knBodyDef::operator=(const knBodyDef& other) {
    CopyFrom(other);
    return *this;
}

static void DeleteShapeDefs(knShapeDef** defs, std::int32_t count) {
    if (!defs) return;
    for (std::int32_t i = 0; i < count; ++i) delete defs[i];
    delete[] defs;
}

// Deep copy: the shape definitions are cloned and owned by this object, the other fields are
// plainly assigned. The old definitions are deleted first, so shapeDefs must be null or owned on
// entry, also when the copy constructor calls this. Answers false when memory ran out; the other
// fields are still copied then, but the shape list is left empty rather than partial.
bool knBodyDef::CopyFrom(const knBodyDef& other) {
    if (this == &other) return true;
    DeleteShapeDefs(shapeDefs, shapeDefCount);
    shapeDefs = nullptr;
    shapeDefCount = 0;
    bool whole = true;
    if (other.shapeDefs && other.shapeDefCount > 0) {
        // Reached from the physics object's C entry points: nothing here may throw.
        auto** copies = new (std::nothrow) knShapeDef* [std::size_t(other.shapeDefCount)] {};
        whole = copies != nullptr;
        // Null entries are allowed and stay null in the copy, so indices match the source. The
        // first failed clone ends the loop.
        for (std::int32_t i = 0; whole && i < other.shapeDefCount; ++i)
            if (other.shapeDefs[i] && !(copies[i] = other.shapeDefs[i]->Clone())) whole = false;
        if (whole) {
            shapeDefs = copies;
            shapeDefCount = other.shapeDefCount;
        } else {
            // The array was zero-filled, so the slots no clone reached are null and deleting them
            // does nothing. The array itself may be null here as well.
            DeleteShapeDefs(copies, other.shapeDefCount);
        }
    }
    massData = other.massData;
    userData = other.userData;
    position = other.position;
    angle = other.angle;
    linearDamping = other.linearDamping;
    angularDamping = other.angularDamping;
    allowSleep = other.allowSleep;
    isSleeping = other.isSleeping;
    fixedRotation = other.fixedRotation;
    isBullet = other.isBullet;
    return whole;
}

knBody::knBody(const knBodyDef* def, knWorld* world) : m_userData() {
    knAssertText(world->m_lock == false, "world->m_lock == false");

    m_settings = world->m_settings;
    m_flags = 0;
    if (def->isBullet) m_flags |= e_bulletFlag;
    if (def->fixedRotation) m_flags |= e_fixedRotationFlag;
    if (def->allowSleep) m_flags |= e_allowSleepFlag;
    if (def->isSleeping) m_flags |= e_sleepFlag;
    m_world = world;
    m_islandIndex = 0;

    m_xf.position = def->position;
    m_xf.R.Set(def->angle);
    m_xfAngle = def->angle;
    // m_xf0R is the rotation for m_xf0Angle, and SynchronizeShapes reuses it when the sweep starts
    // at exactly that angle. The two must change together.
    m_xf0R = m_xf.R;
    m_xf0Angle = def->angle;

    m_sweep.localCenter = def->massData.center;
    m_sweep.t0 = 1.0f;
    m_sweep.a0 = m_sweep.a = def->angle;
    // The sweep follows the centre of mass, not the origin, and needs m_xf set above. At position
    // (2, 3), angle 0 and local centre (1, 0) the centre is (3, 3). Start and end are equal, so
    // the body begins with no motion to sweep.
    m_sweep.c0 = m_sweep.c = knMul(m_xf, m_sweep.localCenter);

    m_prev = m_next = nullptr;
    m_jointList = m_jointTail = nullptr;
    m_contactList = nullptr;
    m_controllerList = nullptr;
    m_shapeList = m_shapeTail = nullptr;
    m_shapeCount = 0;

    m_linearDamping = def->linearDamping;
    m_angularDamping = def->angularDamping;

    m_force.Set(0.0f, 0.0f);
    m_torque = 0.0f;
    m_linearVelocity.SetZero();
    m_angularVelocity = 0.0f;
    m_sleepTime = 0.0f;

    m_mass = def->massData.mass;
    m_invMass = m_mass > 0.0f ? 1.0f / m_mass : 0.0f;
    m_I = (m_flags & e_fixedRotationFlag) == 0 ? def->massData.I : 0.0f;
    m_invI = m_I > 0.0f ? 1.0f / m_I : 0.0f;
    // Static means that neither inverse is positive. A body of mass 0 with inertia 2 has m_invI
    // 0.5 and so counts as dynamic.
    m_type = m_invMass == 0.0f && m_invI == 0.0f ? e_staticType : e_dynamicType;

    m_userData = def->userData;
}

knBody::~knBody() {
    knAssertText(m_world->m_lock == false, "m_world->m_lock == false");
    m_userData.ClearAttachments();
}

knShape* knBody::CreateShape(const knShapeDef* def) {
    if (!knAssertText(m_world->m_lock == false, "m_world->m_lock == false")) return nullptr;
    if (!m_world->m_broadPhase) return nullptr;

    if (def->type == e_edgeShape) return CreateEdgeChain(def);

    knShape* s = knShape::Create(def, &m_world->m_blockAllocator, m_settings);
    if (!s) return nullptr;
    AddShape(s);
    return s;
}

// Appends at the tail, so the list keeps the order of creation. The shape's own m_next is not
// written here and must already be null.
void knBody::AddShape(knShape* s) {
    if (m_shapeTail)
        m_shapeTail->m_next = s;
    else
        m_shapeList = s;
    m_shapeTail = s;
    ++m_shapeCount;
    s->m_body = this;

    s->CreateProxy(m_world->m_broadPhase, m_xf);
    s->UpdateSweepRadius(m_sweep.localCenter);
}

// Makes one edge shape per usable segment, each added to the body as a shape of its own, and
// answers the first of them. Null comes back when no edge was made.
knShape* knBody::CreateEdgeChain(const knShapeDef* def) {
    const auto* chain = dynamic_cast<const knEdgeChainDef*>(def);
    if (!knAssert(chain != nullptr)) return nullptr;
    const std::int32_t count = chain->vertexCount;
    if (!knAssertText(count >= 0 && count <= chain->capacity, "count <= capacity")) return nullptr;
    if (count == 0 || !chain->vertices) return nullptr;
    const knVec2* vertices = chain->vertices;

    // A loop starts with the segment that closes it, from the last vertex to the first.
    knVec2 start = chain->isALoop ? vertices[count - 1] : vertices[0];
    knEdgeShape* first = nullptr;
    knEdgeShape* previous = nullptr;
    float angle = 0.0f;

    // Four vertices 0 to 3 give a loop the segments 3-0, 0-1, 1-2 and 2-3; an open chain starts at
    // index 1 and has just the last three.
    for (std::int32_t i = chain->isALoop ? 0 : 1; i < count; ++i) {
        knVec2 end = vertices[i];
        // A segment shorter than the slop has no direction to speak of: the next one starts
        // where it started, so the chain stays closed.
        if ((end - start).Length() < m_settings->kn_linearSlop) continue;

        void* mem = m_world->m_blockAllocator.Allocate(sizeof(knEdgeShape));
        if (!mem) break;
        auto* edge = new (mem) knEdgeShape(start, end, def, m_settings);
        AddShape(edge);

        if (previous == nullptr) {
            first = edge;
            angle = knAtan2f(edge->m_direction.y, edge->m_direction.x);
        } else {
            angle = ConnectEdges(previous, edge, angle);
        }
        previous = edge;
        start = end;
    }

    // The loop's last corner joins the final edge back to the first. A lone edge is not linked to
    // itself.
    if (chain->isALoop && first && previous != first) ConnectEdges(previous, first, angle);
    return first;
}

// Works out the corner shared by two consecutive edges and stores it in both. angle1 is the
// direction angle of s1; the answer is that of s2, which the caller passes on for the next corner.
// The angles may differ by a full turn: halving makes that half a turn, and the tangent repeats
// after half a turn.
float knBody::ConnectEdges(knEdgeShape* s1, knEdgeShape* s2, float angle1) {
    float angle2 = knAtan2f(s2->m_direction.y, s2->m_direction.x);
    float t = knTanf((angle2 - angle1) * 0.5f);
    const float slop = m_settings->kn_toiSlop;
    // A chain that turns back on itself would put the shared core corner near infinity: keep it
    // within the reach of the shorter of the two edges.
    if (slop > 0.0f) {
        // Keeps slop * t within the shorter edge: lengths 2 and 0.5 with a slop of 0.01 give a
        // limit of 50, hence a shift of at most 0.5.
        float limit = knMin(s1->m_length, s2->m_length) / slop;
        t = knClamp(t, -limit, limit);
    }
    // The corner moved by slop against s2's normal and by slop * t along s2, which puts it at the
    // same depth behind both edges. For s1 along (1, 0) and s2 along (0, 1) with normal (1, 0), t
    // is 1 and the core lies at the corner plus (-slop, slop).
    knVec2 core = s2->m_v1 + slop * (t * s2->m_direction - s2->m_normal);
    knVec2 cornerDir = s1->m_direction + s2->m_direction;
    cornerDir.Normalize();
    bool convex = knDot(s1->m_direction, s2->m_normal) > 0.0f;
    s1->SetNextEdge(s2, core, cornerDir, convex);
    s2->SetPrevEdge(s1, core, cornerDir, convex);
    return angle2;
}

bool knBody::DestroyShape(knShape* s) {
    if (!knAssertText(m_world->m_lock == false, "m_world->m_lock == false")) return false;
    // A shape of another body is not this body's to destroy.
    if (!knAssert(s->GetBody() == this)) return false;

    knShape* prev = nullptr;
    knShape* node = m_shapeList;
    while (node && node != s) {
        prev = node;
        node = node->m_next;
    }
    bool found = node == s;
    if (!knAssert(found)) return false;

    s->DestroyProxy(m_world->m_broadPhase);
    knAssert(m_shapeCount > 0);

    if (prev)
        prev->m_next = s->m_next;
    else
        m_shapeList = s->m_next;
    // Removing the last shape moves the tail back to its predecessor, or to null when the list is
    // now empty; AddShape relies on that.
    if (m_shapeTail == s) m_shapeTail = prev;

    // Must come before Destroy, while the shape still exists. The body's mass is left unchanged.
    m_world->CancelRefilter(s);
    s->m_body = nullptr;
    s->m_next = nullptr;
    --m_shapeCount;
    knShape::Destroy(s, &m_world->m_blockAllocator);
    return true;
}

// Call after the inverse masses are set. oldType is taken by value, so callers can pass m_type
// itself although it is overwritten here.
void knBody::UpdateTypeAndRefilter(std::int16_t oldType) {
    m_type = m_invMass == 0.0f && m_invI == 0.0f ? e_staticType : e_dynamicType;
    // Static and dynamic bodies pair differently in the broad phase.
    if (m_type != oldType)
        for (knShape* s = m_shapeList; s; s = s->m_next) s->RefilterProxy(m_world->m_broadPhase, m_xf);
}

// The given inertia is used as it stands, without the shift to the centre of mass that
// SetMassFromShapes makes. A mass or inertia that is not positive leaves its inverse at zero, and
// a fixed rotation ignores the inertia.
bool knBody::SetMass(const knMassData* massData) {
    if (!knAssertText(m_world->m_lock == false, "m_world->m_lock == false")) return false;

    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;

    m_mass = massData->mass;
    if (m_mass > 0.0f) m_invMass = 1.0f / m_mass;
    if ((m_flags & e_fixedRotationFlag) == 0) m_I = massData->I;
    if (m_I > 0.0f) m_invI = 1.0f / m_I;

    m_sweep.localCenter = massData->center;
    // The body stays where it is; only the point it turns about moves. The sweep radii below are
    // measured from that point and have to follow.
    m_sweep.c0 = m_sweep.c = knMul(m_xf, m_sweep.localCenter);

    for (knShape* s = m_shapeList; s; s = s->m_next) s->UpdateSweepRadius(m_sweep.localCenter);

    UpdateTypeAndRefilter(m_type);
    return true;
}

bool knBody::SetMassFromShapes() {
    if (!knAssertText(m_world->m_lock == false, "m_world->m_lock == false")) return false;

    m_mass = 0.0f;
    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;

    knVec2 center(0.0f, 0.0f);
    for (knShape* s = m_shapeList; s; s = s->m_next) {
        knMassData massData;
        s->ComputeMass(&massData);
        m_mass += massData.mass;
        // Summed weighted by mass and divided by the total below: masses 1 at (0, 0) and 3 at (4,
        // 0) give (12, 0) / 4 = (3, 0). Without any mass the centre stays at the body origin.
        center += massData.mass * massData.center;
        m_I += massData.I;
    }

    if (m_mass > 0.0f) {
        m_invMass = 1.0f / m_mass;
        center *= m_invMass;
    }

    if (m_I > 0.0f && (m_flags & e_fixedRotationFlag) == 0) {
        // Move the inertia from the body origin to the centre of mass.
        m_I -= m_mass * knDot(center, center);
        // Shapes whose inertia does not cover their offset leave no rotational inertia: the
        // body does not turn rather than dividing by zero or a negative value.
        m_invI = knCheckedInverse(m_I, 0.0f);
        if (m_invI == 0.0f) m_I = 0.0f;
    } else {
        m_I = 0.0f;
        m_invI = 0.0f;
    }

    m_sweep.localCenter = center;
    m_sweep.c0 = m_sweep.c = knMul(m_xf, m_sweep.localCenter);

    for (knShape* s = m_shapeList; s; s = s->m_next) s->UpdateSweepRadius(m_sweep.localCenter);

    // A body without shapes ends up with zero mass and inertia, and so becomes static.
    UpdateTypeAndRefilter(m_type);
    return true;
}

// Takes the body out of collision by dropping its proxies, including those of shapes that were
// synchronized before the one out of range. SetXForm refuses a frozen body from then on.
void knBody::Freeze() {
    m_flags |= e_frozenFlag;
    m_linearVelocity.SetZero();
    m_angularVelocity = 0.0f;
    for (knShape* s = m_shapeList; s; s = s->m_next) s->DestroyProxy(m_world->m_broadPhase);
}

bool knBody::SetXForm(const knVec2& position, float angle) {
    // Refused while the world steps: the body did not move, so the answer says so.
    if (!knAssertText(m_world->m_lock == false, "m_world->m_lock == false")) return false;
    if (IsFrozen()) return false;

    m_xf.R.Set(angle);
    m_xfAngle = angle;
    m_xf.position = position;

    m_sweep.c0 = m_sweep.c = knMul(m_xf, m_sweep.localCenter);
    m_sweep.a0 = m_sweep.a = angle;

    knBroadPhase* broadPhase = m_world->m_broadPhase;
    bool inRange = true;
    for (knShape* s = m_shapeList; s; s = s->m_next) {
        // The same transform twice: this is a jump, with no path between the old and new pose to
        // cover.
        inRange = s->Synchronize(broadPhase, m_xf, m_xf);
        if (inRange == false) break;
    }

    // The new pose is already stored at this point, so false here means moved but frozen, unlike
    // the refusals above.
    if (inRange == false) {
        Freeze();
        return false;
    }

    if (broadPhase) broadPhase->Commit();
    return true;
}

bool knBody::SynchronizeShapes() {
    knXForm xf1;
    // A rotation built from an angle is the same whichever way it was built.
    if (m_sweep.a0 == m_xf0Angle)
        xf1.R = m_xf0R;
    else
        xf1.R.Set(m_sweep.a0);
    // Recovers the origin from the centre at the start of the sweep: centre (3, 3), local centre
    // (1, 0) and angle 0 give (2, 3). The shapes then cover the motion from there to m_xf. Unlike
    // SetXForm, this does not commit the broad phase.
    xf1.position = m_sweep.c0 - knMul(xf1.R, m_sweep.localCenter);

    knBroadPhase* broadPhase = m_world->m_broadPhase;
    bool inRange = true;
    for (knShape* s = m_shapeList; s; s = s->m_next) {
        inRange = s->Synchronize(broadPhase, xf1, m_xf);
        if (inRange == false) break;
    }

    if (inRange == false) {
        Freeze();
        return false;
    }
    return true;
}

void knBody::SetBullet(bool flag) {
    if (flag)
        m_flags |= e_bulletFlag;
    else
        m_flags &= ~e_bulletFlag;
}

void knBody::AllowSleeping(bool flag) {
    if (flag) {
        m_flags |= e_allowSleepFlag;
    } else {
        m_flags &= ~e_allowSleepFlag;
        // A body already asleep would otherwise stay asleep despite the cleared flag.
        WakeUp();
    }
}

void knBody::PutToSleep() {
    m_flags |= e_sleepFlag;
    m_sleepTime = 0.0f;
    m_linearVelocity.SetZero();
    m_angularVelocity = 0.0f;
    // Forces gathered before sleeping are dropped, so they do not act when the body wakes.
    m_force.SetZero();
    m_torque = 0.0f;
}

void knBody::ApplyForce(const knVec2& force, const knVec2& point) {
    if (IsSleeping()) WakeUp();
    m_force += force;
    // The lever arm runs from the centre of mass to a world point: a force (0, 10) applied 2 to
    // the right of the centre adds a torque of 20.
    m_torque += knCross(point - m_sweep.c, force);
}

void knBody::ApplyTorque(float torque) {
    if (IsSleeping()) WakeUp();
    m_torque += torque;
}

// Changes the velocities at once, whereas ApplyForce only accumulates. Zero inverses leave a
// static body's velocities unchanged, and a fixed rotation's spin.
void knBody::ApplyImpulse(const knVec2& impulse, const knVec2& point) {
    if (IsSleeping()) WakeUp();
    m_linearVelocity += m_invMass * impulse;
    m_angularVelocity += m_invI * knCross(point - m_sweep.c, impulse);
}

// A contact in the list may have no manifold yet; only one with a manifold counts as touching.
bool knBody::IsTouchingBody(const knBody* other) const {
    for (knContactEdge* edge = m_contactList; edge; edge = edge->next)
        if (edge->other == other && edge->contact->m_manifoldCount > 0) return true;
    return false;
}

bool knBody::IsTouchingType(std::int32_t collisionType) const {
    for (knContactEdge* edge = m_contactList; edge; edge = edge->next) {
        const knContact* c = edge->contact;
        if (c->m_manifoldCount == 0) continue;
        const knShape* s1 = c->m_shape1;
        const knShape* s2 = c->m_shape2;
        // Only the other body's shape can match: this body's own shapes of the same collision type
        // are passed over.
        if ((s1->m_userData.collisionType == collisionType && s1->m_body != this) ||
            (s2->m_userData.collisionType == collisionType && s2->m_body != this))
            return true;
    }
    return false;
}

void knBody::SynchronizeRotationsApart(knBody* b1, knBody* b2) {
    SynchronizeRotations(b1, b2);
}
