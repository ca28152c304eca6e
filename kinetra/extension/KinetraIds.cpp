// Ids of bodies, joints, controllers and stored definitions, and the operations on them.
#include "Dynamics/Controllers/knController.h"
#include "Dynamics/Joints/knDistanceJoint.h"
#include "Dynamics/Joints/knGearJoint.h"
#include "Dynamics/Joints/knJoint.h"
#include "Dynamics/Joints/knLineJoint.h"
#include "Dynamics/Joints/knMouseJoint.h"
#include "Dynamics/Joints/knPrismaticJoint.h"
#include "Dynamics/Joints/knPulleyJoint.h"
#include "Dynamics/Joints/knRevoluteJoint.h"
#include "kinetra/extension/Kinetra.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace kinetra {

namespace {
// kLastId is swapped for the last id before the range test, and the swapped id is tested like any
// other. With a capacity of 16 and a last id of 3, kLastId reads slot 3 and id 16 gives null. An
// empty slot gives null as well, so callers cannot tell a bad id from an unused one.
template <class T> T* Lookup(T* const* table, int32_t capacity, int32_t id, int32_t last) {
    if (id == kLastId) {
        if (last < 0) return nullptr;
        id = last;
    }
    if (id < 0 || id >= capacity) return nullptr;
    return table[id];
}
} // namespace

knBody* GetBody(const RunObjectData* data, int32_t id) {
    return Lookup(data->bodies, data->maxBodies, id, data->lastBodyId);
}
knJoint* GetJoint(const RunObjectData* data, int32_t id) {
    return Lookup(data->joints, data->maxJoints, id, data->lastJointId);
}
knController* GetController(const RunObjectData* data, int32_t id) {
    return Lookup(data->controllers, data->maxControllers, id, data->lastControllerId);
}
// Definitions have no last id: kLastId gets no special treatment here, and a negative id gives
// null.
knBodyDef* GetBodyDef(const RunObjectData* data, int32_t id) {
    return id >= 0 && id < data->maxBodyDefs ? data->bodyDefs[id] : nullptr;
}
knJointDef* GetJointDef(const RunObjectData* data, int32_t id) {
    return id >= 0 && id < data->maxJointDefs ? data->jointDefs[id] : nullptr;
}
knShapeDef* GetShapeDef(const RunObjectData* data, int32_t id) {
    return id >= 0 && id < data->maxShapeDefs ? data->shapeDefs[id] : nullptr;
}

// The lowest empty slot is taken, so an id is used again once its slot is cleared. Nothing is
// reserved: a second call before the slot is filled returns the same number.
int32_t FindFreeSlot(void* const* table, int32_t capacity) {
    for (int32_t i = 0; i < capacity; ++i)
        if (!table[i]) return i;
    return -1;
}

knShape* GetBodyShape(knBody* body, int32_t n) {
    // The limit is the count NumberBodyShapes stored, so a shape added since then may stay out of
    // reach until the body is numbered again.
    if (!body || n < 0 || n >= body->GetUserData().shapeCount) return nullptr;
    knShape* s = body->GetShapeList();
    for (int32_t i = 0; s && i < n; ++i) s = s->GetNext();
    return s;
}

knJoint* GetBodyJoint(knBody* body, int32_t n) {
    if (!body || n < 0 || n >= body->GetUserData().jointCount) return nullptr;
    knJointEdge* e = body->GetJointList();
    for (int32_t i = 0; e && i < n; ++i) e = e->next;
    return e ? e->joint : nullptr;
}

knBody* GetControllerBody(knController* controller, int32_t n) {
    // No stored count is consulted here; the end of the list is the upper limit.
    if (!controller || n < 0) return nullptr;
    knControllerEdge* e = controller->GetBodyList();
    for (int32_t i = 0; e && i < n; ++i) e = e->nextBody;
    return e ? e->body : nullptr;
}

void NumberBodyShapes(RunObjectData* data, knBody* body) {
    if (!body) return;
    knBodyUserData& user = body->GetUserData();
    int32_t n = 0;
    for (knShape* s = body->GetShapeList(); s; s = s->GetNext(), ++n) {
        knShapeUserData& su = s->GetUserData();
        // A missing owner marks a shape not numbered before. Owner and body id are set once, while
        // the index below is rewritten on every pass, because adding or removing a shape moves the
        // others along the list.
        if (!su.owner) {
            su.owner = data;
            su.bodyId = user.bodyId;
        }
        su.shapeIndex = n;
    }
    user.shapeCount = n;
}

namespace {
bool IsCsvSeparator(char c) {
    return c == ',' || c == ';';
}
} // namespace

// An entry that does not convert reads 0 rather than whatever the new array held.
float* ParseCsvFloats(const char* text, int32_t* count) {
    if (!text) text = "";
    int32_t n = 1;
    for (const char* p = text; *p; ++p)
        if (IsCsvSeparator(*p)) {
            // Stopping here avoids overflow, and as INT32_MAX is odd, such a text is then refused
            // by the pair test.
            if (n == INT32_MAX) break;
            ++n;
        }
    // The count is stored before either failure can return, so the caller gets it even with a null
    // result: "1,2,3" gives a count of 3 and no array.
    if (count) *count = n;
    if (n % 2 != 0) return nullptr;
    // The caller owns the array and must release it with delete[].
    auto* values = new (std::nothrow) float[size_t(n)]();
    if (!values) return nullptr;
    const char* p = text;
    for (int32_t i = 0; i < n; ++i) {
        float v = 0.0f;
        // The number ends at the separator, and the pointer is moved on separately, so a bad entry
        // does not shift the later ones: "1,,3,x" gives 1, 0, 3, 0.
        if (std::sscanf(p, "%f", &v) == 1) values[i] = v;
        while (*p && !IsCsvSeparator(*p)) ++p;
        if (*p) ++p;
    }
    return values;
}

void CopyShapeDef(const knShapeDef* source, knShapeDef** slot) {
    // The old definition goes first, so source must not be the one held in this slot.
    delete *slot;
    *slot = source ? source->Clone() : nullptr;
}

void CopyJointDef(const knJointDef* source, knJointDef** slot) {
    delete *slot;
    *slot = source ? source->Clone() : nullptr;
}

// A copy that cannot be had whole (no memory) leaves the slot empty.
void CopyBodyDef(const knBodyDef* source, knBodyDef** slot) {
    delete *slot;
    *slot = nullptr;
    if (!source) return;
    auto* copy = new (std::nothrow) knBodyDef;
    // A copy left incomplete is deleted and handled like a failed allocation, so the slot never
    // holds part of a definition.
    if (copy && !copy->CopyFrom(*source)) {
        delete copy;
        copy = nullptr;
    }
    *slot = copy;
}

// The tables themselves are kept and their slots set to null, so a second call does no harm and
// FindFreeSlot can hand the slots out again.
void DeleteDefinitions(RunObjectData* data) {
    if (data->bodyDefs)
        for (int32_t i = 0; i < data->maxBodyDefs; ++i) {
            delete data->bodyDefs[i];
            data->bodyDefs[i] = nullptr;
        }
    if (data->jointDefs)
        for (int32_t i = 0; i < data->maxJointDefs; ++i) {
            delete data->jointDefs[i];
            data->jointDefs[i] = nullptr;
        }
    if (data->shapeDefs)
        for (int32_t i = 0; i < data->maxShapeDefs; ++i) {
            delete data->shapeDefs[i];
            data->shapeDefs[i] = nullptr;
        }
}

// ---- Joint definitions: the object's own fields become the engine's.

namespace {

knVec2 Resolve(const knVec2& given, uint8_t mode, const knBody* own, const knBody* other) {
    // Mode 0 takes a world point, mode 2 a point of the other body, and other modes a point
    // already in own's frame. With unturned bodies, own at (2, 0) and other at (5, 0), the point
    // (1, 0) becomes (-1, 0), (4, 0) and (1, 0) respectively.
    if (mode == 0) return own->GetLocalPoint(given);
    if (mode == 2) return own->GetLocalPoint(other->GetWorldPoint(given));
    return given;
}

template <class Def> void ResolveAnchors(Def* d) {
    // The given anchors are left as they were, so a definition can be prepared again after its
    // bodies have moved.
    d->localAnchor1 = Resolve(d->anchor1, d->anchorMode1, d->body1, d->body2);
    d->localAnchor2 = Resolve(d->anchor2, d->anchorMode2, d->body2, d->body1);
}

template <class Def> void ResolveAxis(Def* d) {
    float theta = d->axisAngle;
    if (d->axisAngleMode == 1)
        theta = d->axisAngle - d->body1->m_sweep.a;
    else if (d->axisAngleMode == 2)
        theta = d->axisAngle - d->body2->m_sweep.a;
    d->localAxis1 = knVec2(knCosf(theta), knSinf(theta));
}

knJoint* GearReference(const RunObjectData* data, int32_t ref, uint8_t mode, knBody* body) {
    if (mode != 1) return GetJoint(data, ref);
    // Without this test a negative position would skip the loop and return the first joint.
    if (ref < 0) return nullptr;
    knJointEdge* e = body->GetJointList();
    for (int32_t i = 0; e && i < ref; ++i) e = e->next;
    return e ? e->joint : nullptr;
}

} // namespace

bool PrepareJointDef(knJointDef* def, RunObjectData* data) {
    if (!def || !def->body1 || !def->body2) return false;
    knBody* b1 = def->body1;
    knBody* b2 = def->body2;
    switch (def->type) {
        case e_revoluteJoint: ResolveAnchors(static_cast<knRevoluteJointDef*>(def)); return true;
        case e_prismaticJoint: {
            auto* d = static_cast<knPrismaticJointDef*>(def);
            ResolveAnchors(d);
            ResolveAxis(d);
            return true;
        }
        case e_lineJoint: {
            auto* d = static_cast<knLineJointDef*>(def);
            ResolveAnchors(d);
            ResolveAxis(d);
            return true;
        }
        case e_distanceJoint: {
            auto* d = static_cast<knDistanceJointDef*>(def);
            ResolveAnchors(d);
            // A length that is not absolute is added to the present distance: anchors 3 apart with
            // a value of -1 give 2. The local anchors must be resolved first.
            d->length = d->lengthAbsolute ? d->lengthValue
                                          : knDistance(b1->GetWorldPoint(d->localAnchor1),
                                                       b2->GetWorldPoint(d->localAnchor2)) +
                                                d->lengthValue;
            return true;
        }
        case e_pulleyJoint: {
            auto* d = static_cast<knPulleyJointDef*>(def);
            ResolveAnchors(d);
            // The ground anchor ends as a world point. Mode 1 reads it in the frame of its own
            // side's body and mode 2 in that of the opposite one, so the bodies trade places for
            // the second anchor.
            d->groundAnchor1 = d->groundAnchorMode1 == 1   ? b1->GetWorldPoint(d->groundAnchorValue1)
                               : d->groundAnchorMode1 == 2 ? b2->GetWorldPoint(d->groundAnchorValue1)
                                                           : d->groundAnchorValue1;
            d->groundAnchor2 = d->groundAnchorMode2 == 1   ? b2->GetWorldPoint(d->groundAnchorValue2)
                               : d->groundAnchorMode2 == 2 ? b1->GetWorldPoint(d->groundAnchorValue2)
                                                           : d->groundAnchorValue2;
            // This uses the local and ground anchors written above, so it has to come after them.
            d->maxLength1 =
                d->maxLengthAbsolute1
                    ? d->maxLengthValue1
                    : knDistance(b1->GetWorldPoint(d->localAnchor1), d->groundAnchor1) + d->maxLengthValue1;
            d->maxLength2 =
                d->maxLengthAbsolute2
                    ? d->maxLengthValue2
                    : knDistance(b2->GetWorldPoint(d->localAnchor2), d->groundAnchor2) + d->maxLengthValue2;
            return true;
        }
        case e_mouseJoint: {
            auto* d = static_cast<knMouseJointDef*>(def);
            d->target = d->anchorMode == 1 ? b2->GetWorldPoint(d->anchor) : d->anchor;
            return true;
        }
        case e_gearJoint: {
            auto* d = static_cast<knGearJointDef*>(def);
            d->joint1 = GearReference(data, d->jointRef1, d->jointRefMode1, b1);
            d->joint2 = GearReference(data, d->jointRef2, d->jointRefMode2, b2);
            // A gear definition is refused unless both joints were found.
            return d->joint1 && d->joint2;
        }
        default: return true;
    }
}

} // namespace kinetra
