/*
 * Chooses the contact kind for a pair of shape types and keeps each contact's state current from
 * step to step. Create and Destroy look the pair up in one constant table. Update runs the
 * evaluation, wakes the bodies when touching ends, and keeps the manager's continuous list in step
 * with the slow flag. The evaluation functions save the old manifold, let the kind's Collide write
 * a new one, carry impulses over and tell the listener which points were added, kept or removed.
 */
#include "Dynamics/Contacts/knContact.h"

#include "Collision/Shapes/knShape.h"
#include "Common/knBlockAllocator.h"
#include "Common/knSettings.h"
#include "Dynamics/Contacts/knContactKinds.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knWorld.h"
#include "Dynamics/knWorldCallbacks.h"

static const char* const kn_unit = "Source\\Dynamics\\Contacts\\knContact";

namespace {

// The kinds, each registered for its two shape types in its order (primary) and, when the types
// differ, for the swapped pair, whose shapes the factory swaps back. Two edges have no kind:
// their cell stays empty.
struct knContactKindRow {
    std::int32_t type1, type2;
    knContactCreateFcn createFcn;
    knContactDestroyFcn destroyFcn;
};

template <typename Kind> constexpr knContactKindRow Row() {
    static_assert(sizeof(Kind) == sizeof(knContact), "every contact kind has the size of the base");
    return {Kind::e_type1, Kind::e_type2, Kind::Create, Kind::Destroy};
}

constexpr knContactKindRow kn_contactKinds[] = {
    Row<knCircleContact>(),        Row<knPolyAndCircleContact>(), Row<knPolyContact>(),
    Row<knEdgeAndCircleContact>(), Row<knPolyAndEdgeContact>(),
};

const char* const kn_shape1TypeTexts[e_shapeTypeCount] = {"m_shape1->GetType() == e_circleShape",
                                                          "m_shape1->GetType() == e_polygonShape",
                                                          "m_shape1->GetType() == e_edgeShape"};
const char* const kn_shape2TypeTexts[e_shapeTypeCount] = {"m_shape2->GetType() == e_circleShape",
                                                          "m_shape2->GetType() == e_polygonShape",
                                                          "m_shape2->GetType() == e_edgeShape"};

// The pair table, built once at compile time from the rows: a pair of types given by two rows
// does not compile.
struct knContactTable {
    knContactRegister cells[e_shapeTypeCount][e_shapeTypeCount];
};

constexpr knContactTable BuildContactTable() {
    knContactTable table{};
    auto put = [&table](std::int32_t type1, std::int32_t type2, const knContactKindRow& kind, bool primary) {
        // A throw reached during constant evaluation is a compile error, which is how a second
        // kind for an occupied cell is stopped.
        if (table.cells[type1][type2].createFcn) throw "two contact kinds for one pair of shape types";
        table.cells[type1][type2] = {kind.createFcn, kind.destroyFcn, primary};
    };
    for (const knContactKindRow& kind : kn_contactKinds) {
        put(kind.type1, kind.type2, kind, true);
        // Two equal types share one cell, so entering the swapped pair as well would run into the
        // duplicate check.
        if (kind.type1 != kind.type2) put(kind.type2, kind.type1, kind, false);
    }
    return table;
}

constexpr knContactTable kn_contactTable = BuildContactTable();

} // namespace

// A mismatch is only reported, and the contact keeps its shapes. The expected types index the text
// arrays, so they must be valid shape types. The caller passes its own unit so that the report
// names the kind's source path.
void knContact::CheckShapeTypes(std::int32_t type1, std::int32_t type2, const char* unit) const {
    if (m_shape1->GetType() != type1) knCheckFailed(kn_shape1TypeTexts[type1], unit, __LINE__);
    if (m_shape2->GetType() != type2) knCheckFailed(kn_shape2TypeTexts[type2], unit, __LINE__);
}

knContact* knContact::Create(knShape* shape1, knShape* shape2, knBlockAllocator* allocator) {
    std::int32_t type1 = shape1->GetType();
    std::int32_t type2 = shape2->GetType();
    if (!knAssert(e_unknownShape < type1 && type1 < e_shapeTypeCount)) return nullptr;
    if (!knAssert(e_unknownShape < type2 && type2 < e_shapeTypeCount)) return nullptr;

    const knContactRegister& cell = kn_contactTable.cells[type1][type2];
    knContactCreateFcn createFcn = cell.createFcn;
    // An empty cell is a normal answer, not a failed check, so callers must accept null for pairs
    // that have no kind.
    if (!createFcn) return nullptr;
    if (cell.primary) return createFcn(shape1, shape2, allocator);
    // After this swap the contact's m_shape1 is the caller's shape2, so code that uses the contact
    // must take the shapes from it and not assume the order passed in.
    return createFcn(shape2, shape1, allocator);
}

void knContact::Destroy(knContact* contact, knBlockAllocator* allocator) {
    // A touching contact may be what holds a body at rest, so both bodies are woken before it
    // goes. This has to come first, because the shapes are reached through the contact that
    // destroyFcn releases.
    if (contact->m_manifoldCount > 0) {
        contact->m_shape1->GetBody()->WakeUp();
        contact->m_shape2->GetBody()->WakeUp();
    }

    std::int32_t type1 = contact->m_shape1->GetType();
    std::int32_t type2 = contact->m_shape2->GetType();
    if (!knAssert(e_unknownShape < type1 && type1 < e_shapeTypeCount)) return;
    if (!knAssert(e_unknownShape < type2 && type2 < e_shapeTypeCount)) return;

    // Both cells of a mixed pair hold the same destroy function, so the order of the shapes does
    // not matter here.
    knContactDestroyFcn destroyFcn = kn_contactTable.cells[type1][type2].destroyFcn;
    if (destroyFcn) destroyFcn(contact, allocator);
}

knContact::knContact(knShape* s1, knShape* s2) {
    // The slow flag starts clear, which Update takes to mean that the contact is in the manager's
    // continuous list.
    m_flags = 0;
    if (s1 && s2 && (s1->IsSensor() || s2->IsSensor())) m_flags |= e_nonSolidFlag;
    m_shape1 = s1;
    m_shape2 = s2;
    m_manifoldCount = 0;
    m_prev = nullptr;
    m_next = nullptr;
    m_toiPrev = nullptr;
    m_toiNext = nullptr;
    m_node1 = {nullptr, nullptr, nullptr, nullptr};
    m_node2 = {nullptr, nullptr, nullptr, nullptr};
    m_toi = 0.0f;
    m_manifold.pointCount = 0;
    m_manifold.normal.SetZero();
}

float knContact::MixedFriction() const {
    // The geometric mean lets a frictionless shape win: 0 with any finite friction gives 0, while
    // 0.2 with 0.8 gives about 0.4.
    return knSqrtf(m_shape1->m_friction * m_shape2->m_friction);
}

float knContact::MixedRestitution() const {
    // The bouncier shape decides: 0 with 0.5 gives 0.5.
    return knMax(m_shape1->m_restitution, m_shape2->m_restitution);
}

void knContact::Update(knContactListener* listener) {
    // Taken before the evaluation overwrites it, since the end of touching shows only as a change
    // from above zero to zero.
    std::int32_t oldCount = m_manifoldCount;
    Evaluate(listener);

    knBody* body1 = m_shape1->GetBody();
    knBody* body2 = m_shape2->GetBody();
    if (m_manifoldCount == 0 && oldCount > 0) {
        body1->WakeUp();
        body2->WakeUp();
    }

    // The continuous step walks the manager's list of the contacts that are not slow, which
    // follows every change of the flag.
    const bool slow = BodiesAreSlow();
    // Leaving when nothing changed keeps a contact from being linked or unlinked twice. In both
    // branches below the manager is called while the flag is clear.
    if (slow == ((m_flags & e_slowFlag) != 0)) return;
    knContactManager& manager = body1->GetWorld()->m_contactManager;
    if (slow) {
        manager.UnlinkForTOI(this);
        m_flags |= e_slowFlag;
    } else {
        m_flags &= ~e_slowFlag;
        manager.LinkForTOI(this);
    }
}

// True only when neither body is static or a bullet. Two ordinary moving bodies are slow; one of
// them against static ground is not, so that contact stays in the continuous list.
bool knContact::BodiesAreSlow() const {
    const knBody* body1 = m_shape1->GetBody();
    const knBody* body2 = m_shape2->GetBody();
    return !(body1->IsStatic() || body1->IsBullet() || body2->IsStatic() || body2->IsBullet());
}

// Position comes from body 1 alone, and velocity is that of body 2 relative to body 1. Both use
// the bodies' present state, so a removed point is reported where its old local point lies now.
void knContact::FillPoint(knContactPoint* cp, const knManifoldPoint& mp, const knVec2& normal) const {
    knBody* b1 = m_shape1->GetBody();
    knBody* b2 = m_shape2->GetBody();
    cp->position = b1->GetWorldPoint(mp.localPoint1);
    knVec2 v1 = b1->GetLinearVelocityFromLocalPoint(mp.localPoint1);
    knVec2 v2 = b2->GetLinearVelocityFromLocalPoint(mp.localPoint2);
    cp->velocity = v2 - v1;
    cp->normal = normal;
    cp->separation = mp.separation;
    cp->id = mp.id;
}

// Fills the fields that are the same for all points of the contact. FillPoint leaves them alone,
// so one prepared cp can serve a whole series of callbacks.
void knContact::PreparePoint(knContactPoint* cp) const {
    cp->shape1 = m_shape1;
    cp->shape2 = m_shape2;
    cp->friction = MixedFriction();
    cp->restitution = MixedRestitution();
}

// The copy must precede Collide, which overwrites m_manifold; m0 is then the only source of the
// old impulses and of the points to report as removed.
void knContact::CollideKeeping(knManifold* m0, knContactPoint* cp) {
    *m0 = m_manifold;
    Collide();
    PreparePoint(cp);
}

// The listener must not be null here. Only the points are reported: EndContact is not called and
// the manifold stays as it is.
void knContact::ReportRemovedPoints(knContactListener* listener) {
    knContactPoint cp;
    PreparePoint(&cp);
    knManifold* manifolds = GetManifolds();
    for (std::int32_t i = 0; i < m_manifoldCount; ++i)
        for (std::int32_t j = 0; j < manifolds[i].pointCount; ++j) {
            FillPoint(&cp, manifolds[i].points[j], manifolds[i].normal);
            listener->Remove(this, &cp);
        }
}

// The listener's answer replaces the choice the constructor made from the sensor flags, and it
// holds until touching begins anew. Without a listener the constructor's choice stands.
void knContact::BeginTouching(knContactListener* listener) {
    if (listener->BeginContact(this))
        m_flags &= ~e_nonSolidFlag;
    else
        m_flags |= e_nonSolidFlag;
}

void knContact::EvaluateTwoPoint(knContactListener* listener) {
    knManifold m0;
    knContactPoint cp;
    CollideKeeping(&m0, &cp);

    bool persisted[kn_maxManifoldPoints] = {false, false};

    if (m_manifold.pointCount > 0) {
        if (m0.pointCount == 0 && listener) BeginTouching(listener);

        // Match new points to old ones by feature id, carrying their impulses over.
        for (std::int32_t i = 0; i < m_manifold.pointCount; ++i) {
            knManifoldPoint& mp = m_manifold.points[i];
            // Cleared first, so that a point without an old partner starts with no impulse.
            mp.normalImpulse = 0.0f;
            mp.tangentImpulse = 0.0f;
            bool found = false;
            std::uint32_t key = mp.id.Key();
            for (std::int32_t j = 0; j < m0.pointCount; ++j) {
                // An old point is claimed once, so two new points with equal keys cannot both
                // inherit its impulses. With old keys 5 and 7 and new keys 7 and 9, point 7
                // persists with its impulses, 9 is added with none, and 5 is left to be removed
                // below.
                if (persisted[j] == true) continue;
                const knManifoldPoint& mp0 = m0.points[j];
                if (mp0.id.Key() == key) {
                    persisted[j] = true;
                    mp.normalImpulse = mp0.normalImpulse;
                    mp.tangentImpulse = mp0.tangentImpulse;
                    found = true;
                    if (listener) {
                        FillPoint(&cp, mp, m_manifold.normal);
                        listener->Persist(this, &cp);
                    }
                    break;
                }
            }
            if (found == false && listener) {
                FillPoint(&cp, mp, m_manifold.normal);
                listener->Add(this, &cp);
            }
        }
        m_manifoldCount = 1;
    } else {
        m_manifoldCount = 0;
    }

    if (listener == nullptr || m0.pointCount == 0) return;

    for (std::int32_t i = 0; i < m0.pointCount; ++i) {
        if (persisted[i]) continue;
        // A removed point is described with the old normal, because the new manifold may have
        // another normal or no points at all.
        FillPoint(&cp, m0.points[i], m0.normal);
        listener->Remove(this, &cp);
    }
    // Sent after the removals, so the listener has seen each old point go before the contact ends.
    if (m_manifold.pointCount == 0) listener->EndContact(this);
}

// For kinds with at most one point. Old and new points are matched without comparing ids, so
// impulses carry over for as long as the shapes keep touching, even if the id changes.
void knContact::EvaluateOnePoint(knContactListener* listener) {
    knManifold m0;
    knContactPoint cp;
    CollideKeeping(&m0, &cp);

    if (m_manifold.pointCount > 0) {
        m_manifoldCount = 1;
        knManifoldPoint& mp = m_manifold.points[0];
        if (m0.pointCount == 0) {
            mp.normalImpulse = 0.0f;
            mp.tangentImpulse = 0.0f;
            if (listener) {
                BeginTouching(listener);
                FillPoint(&cp, mp, m_manifold.normal);
                listener->Add(this, &cp);
            }
        } else {
            mp.normalImpulse = m0.points[0].normalImpulse;
            mp.tangentImpulse = m0.points[0].tangentImpulse;
            if (listener) {
                FillPoint(&cp, mp, m_manifold.normal);
                listener->Persist(this, &cp);
            }
        }
    } else {
        m_manifoldCount = 0;
        if (m0.pointCount > 0 && listener) {
            FillPoint(&cp, m0.points[0], m0.normal);
            listener->Remove(this, &cp);
            listener->EndContact(this);
        }
    }
}
