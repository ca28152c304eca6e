// Controllers, the world boundary, attachment settings, enumerations, ray casts, shape tests,
// and bodies and shapes from stored definitions.
#include "Collision/knBroadPhase.h"
#include "Dynamics/Controllers/knBuoyancyController.h"
#include "Dynamics/Controllers/knConstantAccelController.h"
#include "Dynamics/Controllers/knConstantForceController.h"
#include "Dynamics/Controllers/knController.h"
#include "Dynamics/Controllers/knGravityController.h"
#include "Dynamics/Controllers/knTensorDampingController.h"
#include "Dynamics/Joints/knJoint.h"
#include "kinetra/extension/KinetraBodies.h"
#include "kinetra/extension/KinetraListeners.h"
#include "kinetra/extension/KinetraRoutines.h"

#include <cmath>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace kinetra {

namespace {

// ---- Controllers.

knVec2 SurfaceNormal(float degrees) {
    // Turns an angle in degrees into a unit vector: 0 gives (1, 0), 90 gives (0, 1).
    const float a = degrees * kDegreesToRadians;
    return knVec2(std::cos(a), std::sin(a));
}

// The world's lock is not consulted: a controller joins the world's list at its head, and the
// step walks that list only before its events can run.
void CreateController(RunObjectData* data, const knControllerDef& def) {
    // Callers read all their parameters before coming here, so refused input leaves both the world
    // and the slot table untouched.
    if (!InputAccepted(data)) return;
    const int32_t slot =
        FindFreeSlot(reinterpret_cast<void* const*>(data->controllers), data->maxControllers);
    // A negative slot means the table is full. The check comes before the world is asked, so no
    // controller is made that no id could reach.
    if (slot < 0) return;
    knController* c = data->world->CreateController(&def);
    data->controllers[slot] = c;
    // A creation that returns null leaves the slot free and makes the last id kNoId, so it does
    // not go on naming an earlier controller.
    data->lastControllerId = c ? slot : kNoId;
}

// Walks the body's own list of controller edges, so the cost grows with the controllers on this
// body and not with the bodies under the controller. The body must not be null.
bool HasController(knBody* body, const knController* controller) {
    for (knControllerEdge* e = body->m_controllerList; e; e = e->nextController)
        if (e->controller == controller) return true;
    return false;
}

// The tag comparison is what makes the static_cast valid: an id that names a controller of another
// kind gives null, just as an id that names none.
template <class C> C* ControllerOf(RunObjectData* data, int32_t id, uint32_t tag) {
    knController* c = GetController(data, id);
    return c && c->GetType() == tag ? static_cast<C*>(c) : nullptr;
}

} // namespace

void CreateBuoyancyController(RunObjectData* data) {
    float v[7];
    // A parameter is asked for without an index, so the order of the reads decides which number
    // lands where: angle, offset, density, velocity x and y, linear drag, angular drag.
    for (float& x : v) x = FloatParam(data);
    knBuoyancyControllerDef def;
    def.normal = SurfaceNormal(v[0]);
    // The offset is a distance in pixels and is stored in metres: 100 pixels at a unit scale of 50
    // become 2. Density, velocity and drags are stored as given.
    def.offset = v[1] / data->unitScale;
    def.density = v[2];
    def.velocity = knVec2(v[3], v[4]);
    def.linearDrag = v[5];
    def.angularDrag = v[6];
    def.useDensity = true;
    def.useWorldGravity = true;
    CreateController(data, def);
}

void CreateConstantForceController(RunObjectData* data) {
    // Each read has a statement of its own because C++ leaves the evaluation order of function
    // arguments open; two reads inside the knVec2 call could swap x and y.
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    knConstantForceControllerDef def;
    def.F = knVec2(x, y);
    CreateController(data, def);
}

void CreateConstantAccelController(RunObjectData* data) {
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    knConstantAccelControllerDef def;
    def.A = knVec2(x, y);
    CreateController(data, def);
}

void CreateTensorDampingController(RunObjectData* data) {
    float v[5];
    for (float& x : v) x = FloatParam(data);
    knTensorDampingControllerDef def;
    // The first two numbers make the first vector of the matrix and the next two the second; the
    // fifth is the time step limit.
    def.T = knMat22(knVec2(v[0], v[1]), knVec2(v[2], v[3]));
    def.maxTimestep = v[4];
    CreateController(data, def);
}

void CreateGravityController(RunObjectData* data) {
    const float g = FloatParam(data);
    const int32_t inverseSquare = IntParam(data);
    const float maxForce = FloatParam(data);
    knGravityControllerDef def;
    def.G = g;
    // Only exactly 1 selects the inverse-square form; 0, 2 or -1 all give false.
    def.invSqr = inverseSquare == 1;
    def.maxForce = maxForce;
    CreateController(data, def);
}

// Adds a body to a controller or takes it out. The body is read first, from an object or from an
// id as the caller says, and the controller id second.
void SetControllerMembership(RunObjectData* data, BodyFrom from, bool member) {
    knBody* body = ReadBody(data, from == BodyFrom::kObject);
    knController* c = GetController(data, IntParam(data));
    if (!c || !body) return;
    // Membership is looked up first so that repeating the action changes nothing: AddBody is
    // reached only for a body not yet listed, RemoveBody only for one that is.
    const bool is = HasController(body, c);
    if (member && !is) c->AddBody(body);
    if (!member && is) c->RemoveBody(body);
}

void ClearController(RunObjectData* data) {
    if (knController* c = GetController(data, IntParam(data))) c->Clear();
}

void DestroyController(RunObjectData* data) {
    int32_t id = IntParam(data);
    // kLastId is resolved here and not left to the lookup, because the same id indexes the slot
    // table below.
    if (id == kLastId) id = data->lastControllerId;
    knController* c = GetController(data, id);
    if (!c) return;
    data->world->DestroyController(c);
    // The slot is emptied after the world has destroyed the controller. Otherwise the id would
    // still lead to a dead pointer, and FindFreeSlot could not hand the slot out again.
    data->controllers[id] = nullptr;
}

// Changes one setting of an existing buoyancy controller. The normal and the offset go through the
// same conversions as at creation, so a value means the same in both places.
void SetBuoyancyField(RunObjectData* data, BuoyancyField field) {
    const int32_t id = IntParam(data);
    const float v = FloatParam(data);
    // Both parameters are already read by now, so a wrong id or a controller of another kind does
    // not shift the reads.
    auto* b = Accept(data, ControllerOf<knBuoyancyController>(data, id, kn_buoyancyTag));
    if (!b) return;
    switch (field) {
        case BuoyancyField::kNormal: b->normal = SurfaceNormal(v); break;
        case BuoyancyField::kOffset: b->offset = v / data->unitScale; break;
        case BuoyancyField::kDensity: b->density = v; break;
        case BuoyancyField::kLinearDrag: b->linearDrag = v; break;
        case BuoyancyField::kAngularDrag: b->angularDrag = v; break;
    }
}

namespace {
// Reads a controller id and a vector; the vector goes to the controller when it is of the kind.
template <class C> void SetControllerVector(RunObjectData* data, uint32_t tag, knVec2 C::*field) {
    const int32_t id = IntParam(data);
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    if (!InputAccepted(data)) return;
    // The member pointer picks which vector of the controller is written, so one body of code
    // serves velocity, acceleration and force. The tag must belong to C, since ControllerOf casts
    // on the strength of it.
    if (auto* c = ControllerOf<C>(data, id, tag)) c->*field = knVec2(x, y);
}
} // namespace

void SetBuoyancyVelocity(RunObjectData* data) {
    // The velocity is stored as given, without the unit scale, as in CreateBuoyancyController.
    SetControllerVector(data, kn_buoyancyTag, &knBuoyancyController::velocity);
}

void SetConstantAccel(RunObjectData* data) {
    SetControllerVector(data, kn_constantAccelTag, &knConstantAccelController::A);
}

void SetConstantForce(RunObjectData* data) {
    SetControllerVector(data, kn_constantForceTag, &knConstantForceController::F);
}

void SetGravityControllerStrength(RunObjectData* data) {
    const int32_t id = IntParam(data);
    const float v = FloatParam(data);
    if (auto* g = Accept(data, ControllerOf<knGravityController>(data, id, kn_gravityTag))) g->G = v;
}

void SetGravityControllerMaxForce(RunObjectData* data) {
    const int32_t id = IntParam(data);
    const float v = FloatParam(data);
    if (auto* g = Accept(data, ControllerOf<knGravityController>(data, id, kn_gravityTag))) g->maxForce = v;
}

void SetTensorDampingMaxTimestep(RunObjectData* data) {
    const int32_t id = IntParam(data);
    const float v = FloatParam(data);
    if (auto* t = Accept(data, ControllerOf<knTensorDampingController>(data, id, kn_tensorDampingTag)))
        t->maxTimestep = v;
}

void SetTensorDampingMatrix(RunObjectData* data) {
    const int32_t id = IntParam(data);
    float v[4];
    // The same four numbers in the same order as at creation; the time step limit has its own
    // setter and stays as it is.
    for (float& x : v) x = FloatParam(data);
    if (auto* t = Accept(data, ControllerOf<knTensorDampingController>(data, id, kn_tensorDampingTag)))
        t->T = knMat22(knVec2(v[0], v[1]), knVec2(v[2], v[3]));
}

namespace {

// ---- Enumerations and shape tests. An event may remove what the walk would visit next, or
// reset the world: the walk takes the ids first and finds each element again before raising.

knBody* BodyById(RunObjectData* data, int32_t id) {
    // kNoId stands for the ground body, which has no slot in the body table. Other negative ids
    // give null.
    if (id == kNoId) return data->world->GetGroundBody();
    return id >= 0 ? GetBody(data, id) : nullptr;
}

// A shape named by body id and index instead of by pointer, so that it can be kept across events
// that may destroy it.
struct ShapeRef {
    int32_t body;
    int32_t shape;
};

// Looks the shape up afresh on each call. Use the result at once: the next raised event may make
// it invalid.
knShape* Resolve(RunObjectData* data, const ShapeRef& ref) {
    return GetBodyShape(BodyById(data, ref.body), ref.shape);
}

// The condition number for the shape's kind; whatever is neither circle nor polygon shares 63.
int32_t ShapeCondition(const knShape* s) {
    switch (s->GetType()) {
        case e_circleShape: return 62;
        case e_polygonShape: return 61;
        default: return 63;
    }
}

// Gives -1 for a joint type without a condition of its own, and the caller then raises only the
// general joint event.
int32_t JointCondition(knJointType type) {
    switch (type) {
        case e_revoluteJoint: return 64;
        case e_prismaticJoint: return 65;
        case e_distanceJoint: return 66;
        case e_pulleyJoint: return 67;
        case e_lineJoint: return 68;
        case e_gearJoint: return 69;
        case e_mouseJoint: return 70;
        default: return -1;
    }
}

// Raises the body event, the shape events or both for what is in the world when the walk begins.
// Bodies that events create meanwhile are not visited, as their ids are not in the list.
void EnumerateBodiesAndShapes(RunObjectData* data, bool bodies, bool shapes) {
    const uint32_t generation = data->worldGeneration;
    std::vector<int32_t> ids;
    for (knBody* b = data->world->GetBodyList(); b; b = b->GetNext()) ids.push_back(b->GetUserData().bodyId);
    for (int32_t id : ids) {
        // After a world reset the collected ids would name bodies of the new world, so the walk
        // ends there.
        if (data->worldGeneration != generation) return;
        knBody* body = BodyById(data, id);
        if (!body) continue;
        // The ground body raises no body event, but its shapes are enumerated like those of other
        // bodies.
        const bool ground = body == data->world->GetGroundBody();
        data->enumBodyId = id;
        if (bodies && !ground) Raise(data, Raised::kEnumBody);
        if (!shapes) continue;
        // The body event may have destroyed this body, so the pointer from before it must not be
        // used again.
        body = BodyById(data, id);
        if (!body) continue;
        // The count is taken once, so shapes that an event adds to this body are not visited. If
        // shapes are removed, the lookup below finds none at the index and the loop ends.
        const int32_t count = body->GetUserData().shapeCount;
        for (int32_t n = 0; n < count; ++n) {
            if (data->worldGeneration != generation) return;
            knShape* s = GetBodyShape(BodyById(data, id), n);
            if (!s) break;
            // Set again for each shape, because an event that runs an enumeration of its own
            // leaves these ids cleared.
            data->enumBodyId = id;
            data->enumShapeId = n;
            // The kind is read before the first event, which may destroy the shape; afterwards s
            // may no longer be touched.
            const int32_t typed = ShapeCondition(s);
            Raise(data, Raised::kEnumShape);
            Raise(data, typed);
        }
    }
}

void EnumerateJoints(RunObjectData* data) {
    const uint32_t generation = data->worldGeneration;
    std::vector<int32_t> ids;
    for (knJoint* j = data->world->GetJointList(); j; j = j->GetNext())
        ids.push_back(j->GetUserData().jointId);
    for (int32_t id : ids) {
        if (data->worldGeneration != generation) return;
        const knJoint* joint = GetJoint(data, id < 0 ? kNoId : id);
        if (!joint) continue; // removed by an earlier event
        data->enumJointId = id;
        Raise(data, Raised::kEnumJoint);
        // The kind of the joint the id names now: an earlier event may have put another there.
        joint = GetJoint(data, id);
        const int32_t typed = joint ? JointCondition(joint->GetType()) : -1;
        if (typed >= 0) Raise(data, typed);
    }
}

// Raises one event per shape found, checking before each that the world is still the same and that
// the shape still exists.
void RaiseShapeTests(RunObjectData* data, const std::vector<ShapeRef>& found) {
    const uint32_t generation = data->worldGeneration;
    for (const ShapeRef& ref : found) {
        if (data->worldGeneration != generation) return;
        if (!Resolve(data, ref)) continue;
        data->eventShapeId = ref.shape;
        data->eventBodyId = ref.body;
        Raise(data, Raised::kShapeTest);
        // The ids are valid only while the event runs; afterwards they read kNoId again.
        data->eventShapeId = kNoId;
        data->eventBodyId = kNoId;
    }
}

void ShapeTest(RunObjectData* data, bool zone) {
    float v[4] = {};
    // A point needs two numbers and a zone four. A point leaves the last two at zero, and they are
    // not used.
    for (int i = 0; i < (zone ? 4 : 2); ++i) v[i] = ToMetres(data, FloatParam(data));
    if (!InputAccepted(data)) return;
    const knAABB& world = data->worldBoundary;
    knAABB box;
    box.lowerBound = knVec2(v[0], v[1]);
    // For a point both corners are the same, giving a box without extent.
    box.upperBound = zone ? knVec2(v[2], v[3]) : box.lowerBound;
    // The box must lie strictly inside the world boundary, so one that touches the edge finds
    // nothing. Because the whole condition is negated, a NaN coordinate also fails it.
    if (!(world.lowerBound.x < box.lowerBound.x && box.upperBound.x < world.upperBound.x &&
          world.lowerBound.y < box.lowerBound.y && box.upperBound.y < world.upperBound.y))
        return;
    if (!BoxIsProper(box)) return;
    const int32_t capacity = data->settings.kn_maxProxies;
    if (capacity <= 0) return;
    // The query writes shape pointers into this buffer, so it is sized by the world's proxy limit.
    // The nothrow form turns a failed allocation into a test that finds nothing.
    std::unique_ptr<knShape*[]> shapes(new (std::nothrow) knShape*[size_t(capacity)]);
    if (!shapes) return;
    const int32_t n = data->world->Query(box, shapes.get(), capacity);
    std::vector<ShapeRef> found;
    for (int32_t i = 0; i < n; ++i) {
        knShape* s = shapes[i];
        // The box query alone is too coarse for a point, so the shape itself must contain it. In a
        // zone test each shape the query returns counts.
        if (!zone && !s->TestPoint(s->GetBody()->GetXForm(), box.lowerBound)) continue;
        found.push_back({s->GetBody()->GetUserData().bodyId, s->GetUserData().shapeIndex});
    }
    // From here on only ids are needed, so the buffer is freed before events run.
    shapes.reset();
    RaiseShapeTests(data, found);
}

// ---- Ray casts.

void RecordHits(RayCastState& ray) {
    // Turns the hits into body ids and shape indexes, -1 for an empty entry, and clears each
    // pointer, so that no shape pointer outlives the cast. The count is also held to the capacity
    // of the arrays.
    for (int32_t i = 0; i < ray.hitCount && i < ray.capacity; ++i) {
        knShape* s = ray.hits[i];
        ray.hitBodies[i] = s ? s->GetBody()->GetUserData().bodyId : -1;
        ray.hitShapes[i] = s ? s->GetUserData().shapeIndex : -1;
        ray.hits[i] = nullptr;
    }
}

// The four numbers of a cast (pixels) and the segment they give (metres).
knSegment ReadSegment(RunObjectData* data, float* v) {
    for (int i = 0; i < 4; ++i) v[i] = FloatParam(data);
    return knSegment{ToMetres(data, v[0], v[1]), ToMetres(data, v[2], v[3])};
}

// A segment whose length the broad phase's grid cannot tell from none has no direction to walk.
bool HasDirection(const RunObjectData* data, const knSegment& segment) {
    // Without a broad phase the factor is zero, both products are zero, and the segment counts as
    // having no direction.
    const knVec2 factor =
        data->world->m_broadPhase ? data->world->m_broadPhase->m_quantizationFactor : knVec2(0.0f, 0.0f);
    const knVec2 d = segment.p2 - segment.p1;
    return std::fabs(d.x * factor.x) > KN_FLT_EPSILON || std::fabs(d.y * factor.y) > KN_FLT_EPSILON;
}

void SingleCast(RunObjectData* data) {
    float v[4];
    const knSegment segment = ReadSegment(data, v);
    if (!InputAccepted(data)) return;
    // Compares the ends in pixels as they were given; a segment without length is dropped before
    // the results of the previous cast are touched.
    if (std::fabs(v[0] - v[2]) < 1.1920929e-7f && std::fabs(v[1] - v[3]) < 1.1920929e-7f) return;
    if (!HasDirection(data, segment)) return;
    RayCastState& ray = data->ray;
    if (!ray.Reserve(1)) return;
    float lambda = 0.0f;
    ray.hits[0] =
        data->world->RaycastOne(segment, &lambda, &ray.normal, ray.collideWithStartingShapes, &ray.filter);
    if (ray.hits[0]) {
        // Lambda is the fraction of the way to the end point: 0.25 on a segment from (0, 0) to (8,
        // 4) gives (2, 1), in metres.
        ray.point = (1.0f - lambda) * segment.p1 + lambda * segment.p2;
        ray.hitCount = 1;
    } else {
        ray.normal = knVec2(0.0f, 0.0f); // nothing hit: point and normal read 0
    }
    RecordHits(ray);
}

void MultiCast(RunObjectData* data) {
    float v[4];
    const knSegment segment = ReadSegment(data, v);
    int32_t maxShapes = IntParam(data);
    // The limit is read before any return, so all five parameters are consumed even when the cast
    // is refused.
    if (maxShapes < 1 || !InputAccepted(data)) return;
    if (v[0] == v[2] && v[1] == v[3]) return;
    if (!HasDirection(data, segment)) return;
    // More hits than the world has shapes cannot come back.
    if (maxShapes > data->settings.kn_maxProxies) maxShapes = data->settings.kn_maxProxies;
    RayCastState& ray = data->ray;
    // Must succeed before the cast, which writes up to maxShapes pointers into ray.hits.
    if (!ray.Reserve(maxShapes)) return;
    ray.hitCount =
        data->world->Raycast(segment, ray.hits, maxShapes, ray.collideWithStartingShapes, &ray.filter);
    RecordHits(ray);
}

} // namespace

void CastRay(RunObjectData* data) {
    SingleCast(data);
}

void CastRayThroughAll(RunObjectData* data) {
    MultiCast(data);
}

void SetRayTargetType(RunObjectData* data) {
    const int32_t t = IntParam(data);
    // The cast to unsigned rejects negative numbers and those above 31 in one comparison, as -1
    // becomes 4294967295. A rejected number keeps the previous type; the -1 that clears the filter
    // is set only by ClearRayTargetType.
    if (uint32_t(t) < 32) data->ray.filter.targetType = t;
}

void ClearRayTargetType(RunObjectData* data) {
    data->ray.filter.targetType = -1;
}

void SetRayMask(RunObjectData* data) {
    // Only the low 16 bits count, so 65536 gives an empty mask. The mask stays for later casts
    // until it is set again or cleared.
    data->ray.filter.maskBits = uint16_t(IntParam(data) & 0xFFFF);
}

void ClearRayMask(RunObjectData* data) {
    data->ray.filter.maskBits = 0xFFFF;
}

void SetRayHitsStartingShapes(RunObjectData* data, bool on) {
    // A lasting setting that both kinds of cast read, not a parameter of a single cast.
    data->ray.collideWithStartingShapes = on;
}

void TestShapesAtPoint(RunObjectData* data) {
    ShapeTest(data, false);
}

void TestShapesInZone(RunObjectData* data) {
    ShapeTest(data, true);
}

namespace {

// ---- Boundary, attachments, enumerations.

Attachment* AttachmentOf(RunObjectData* data, ObjectHeader* target) {
    // BodyOfObject compares creation ids, so a new object that has taken over an old number does
    // not reach the old object's attachment.
    knBody* body = BodyOfObject(data, target);
    return body ? body->GetUserData().FindAttachment(target->number, target->creationId) : nullptr;
}

} // namespace

// The next world is built on this box: one that is not a proper box keeps the last.
void SetWorldBoundary(RunObjectData* data) {
    float v[4];
    // Read as left, top, right, bottom in the sense that the first pair becomes the lower corner
    // and the second the upper; swapped corners are not put in order here.
    for (float& x : v) x = FloatParam(data);
    knAABB box;
    box.lowerBound = ToMetres(data, v[0], v[1]);
    box.upperBound = ToMetres(data, v[2], v[3]);
    if (InputAccepted(data) && BoxIsProper(box)) data->worldBoundary = box;
}

void SetAttachmentOffset(RunObjectData* data) {
    const float k = data->unitScale;
    ObjectHeader* target = ObjectParam(data);
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    const float a = FloatParam(data);
    if (Attachment* at = Accept(data, AttachmentOf(data, target))) {
        // Offsets are kept in metres and the angle in radians: 25 pixels at a unit scale of 50 are
        // stored as 0.5, and 180 degrees as about 3.1416.
        at->localX = x / k;
        at->localY = y / k;
        at->angleOffset = a * kDegreesToRadians;
    }
}

void SetAttachmentRotation(RunObjectData* data) {
    ObjectHeader* target = ObjectParam(data);
    const int32_t v = IntParam(data);
    // Only the low byte is kept, so 257 is stored as 1.
    if (Attachment* at = AttachmentOf(data, target)) at->rotationMode = uint8_t(v & 0xFF);
}

void SetAttachmentDestruction(RunObjectData* data) {
    ObjectHeader* target = ObjectParam(data);
    const int32_t v = IntParam(data);
    // True only when the low byte is exactly 1; 2 or 255 turn it off.
    if (Attachment* at = AttachmentOf(data, target)) at->destroyWithBody = (v & 0xFF) == 1;
}

void EnumerateBodies(RunObjectData* data) {
    EnumerateBodiesAndShapes(data, true, false);
    // Cleared once the walk is over, so that outside an enumeration the id names no body.
    data->enumBodyId = kNoId;
}

void EnumerateShapes(RunObjectData* data) {
    EnumerateBodiesAndShapes(data, false, true);
    data->enumBodyId = data->enumShapeId = -1;
}

void EnumerateJointsOfWorld(RunObjectData* data) {
    EnumerateJoints(data);
    data->enumJointId = kNoId;
}

void EnumerateEverything(RunObjectData* data) {
    // Bodies and shapes are walked together, so each body's event is followed by the events of its
    // own shapes; joints come after all of them.
    EnumerateBodiesAndShapes(data, true, true);
    data->enumBodyId = data->enumShapeId = kNoId;
    EnumerateJoints(data);
    data->enumJointId = -1;
}

namespace {

// ---- Stored definitions.

void AddStoredShape(RunObjectData* data, knBody* body, const knShapeDef* def) {
    AddShapeToBody(data, body, def);
}

} // namespace

void AddObjectAsStoredShape(RunObjectData* data) {
    ObjectHeader* target = ObjectParam(data);
    knBody* body = GetBody(data, IntParam(data));
    const knShapeDef* stored = GetShapeDef(data, IntParam(data));
    if (!target || !body || !stored) return;
    const float k = data->unitScale;
    // The object's position in metres, seen from the body. With an unrotated body at (2, 1) and a
    // unit scale of 50, an object at (150, 100) is at (3, 2) in the world and (1, 1) on the body.
    const knVec2 p = knMulT(body->GetXForm(), knVec2(float(target->x) / k, float(target->y) / k));
    // The shift is applied to a clone, as the stored definition must stay unchanged for its next
    // use. The clone is freed on return.
    std::unique_ptr<knShapeDef> copy(stored->Clone());
    if (!copy) return;
    if (copy->type == e_circleShape) {
        auto* c = static_cast<knCircleDef*>(copy.get());
        c->localPosition = c->localPosition + p;
    } else if (copy->type == e_polygonShape || copy->type == e_edgeShape) {
        auto* chain = static_cast<knVertexArrayDef*>(copy.get());
        // Each vertex moves by the same amount, so the form is kept and only its place on the body
        // changes.
        for (int32_t i = 0; i < chain->vertexCount; ++i) chain->vertices[i] = chain->vertices[i] + p;
    } else {
        return;
    }
    AddStoredShape(data, body, copy.get());
}

void CreateFromStoredAtObject(RunObjectData* data) {
    const knBodyDef* stored = GetBodyDef(data, IntParam(data));
    ObjectHeader* target = ObjectParam(data);
    const float dx = FloatParam(data);
    const float dy = FloatParam(data);
    const int32_t rotation = IntParam(data);
    const int32_t destroyWithBody = IntParam(data);
    // The object's number indexes the map from objects to bodies, so one outside the map cannot be
    // given a body.
    if (!target || !stored || target->number < 0 || target->number >= data->objectBodyMapSize ||
        !InputAccepted(data))
        return;
    // The map holds one body per object, so an earlier body has to let go of the object before a
    // new one takes it.
    if (IsObjectAttached(data, target)) DetachObject(data, target);
    const int32_t slot = FindFreeSlot(reinterpret_cast<void* const*>(data->bodies), data->maxBodies);
    if (slot < 0) return;
    knBodyDef def;
    if (!def.CopyFrom(*stored)) return;
    // Owner and id are set after the copy, which would otherwise overwrite them with those of the
    // stored definition.
    def.userData.owner = data;
    def.userData.bodyId = slot;
    const float k = data->unitScale;
    // The body is placed dx, dy away from the object, so the attachment points back by the same
    // amount. With the object at x 100, dx 25 and a unit scale of 50, the body is at 2.5 and the
    // offset is -0.5, which leads back to 2.0, or 100 pixels.
    if (!def.userData.AddAttachment(target->number, -dx / k, -dy / k, uint8_t(rotation),
                                    (destroyWithBody & 0xFF) == 1, 0.0f))
        return;
    // The body starts with the object's present angle, replacing the one in the stored definition.
    def.angle = ObjectAngle(data, target) * kDegreesToRadians;
    def.position = knVec2((float(target->x) + dx) / k, (float(target->y) + dy) / k);
    CreateIntoSlot(data, &def, slot);
}

void CreateFromStoredAtPoint(RunObjectData* data) {
    const knBodyDef* stored = GetBodyDef(data, IntParam(data));
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    const float a = FloatParam(data);
    const int32_t slot = FindFreeSlot(reinterpret_cast<void* const*>(data->bodies), data->maxBodies);
    // Checked only after all parameters are read. A full body table, an unknown definition or
    // refused input creates nothing.
    if (slot < 0 || !stored || !InputAccepted(data)) return;
    knBodyDef def;
    if (!def.CopyFrom(*stored)) return;
    def.userData.owner = data;
    def.userData.bodyId = slot;
    // Position and angle replace those of the stored definition; no attachment is added here.
    def.position = knVec2(x / data->unitScale, y / data->unitScale);
    def.angle = a * kDegreesToRadians;
    CreateIntoSlot(data, &def, slot);
}

void AddStoredShapeToBody(RunObjectData* data, BodyFrom from) {
    // The body is read before the definition id, matching the parameter order. The definition is
    // used where it stands, without the shift that AddObjectAsStoredShape applies.
    knBody* body = ReadBody(data, from == BodyFrom::kObject);
    const knShapeDef* def = GetShapeDef(data, IntParam(data));
    AddStoredShape(data, body, def);
}

} // namespace kinetra
