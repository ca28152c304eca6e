// The world's lifecycle, the per-loop update with its deferred events, and the engine callbacks.
#include "Dynamics/Joints/knJoint.h"
#include "kinetra/extension/Kinetra.h"
#include "kinetra/extension/KinetraListeners.h"
#include "zrvs2/ZsSurface.h"

#include <cmath>
#include <initializer_list>
#include <new>
#include <utility>

namespace kinetra {

// ---- Owner of bodies and shapes.

void RunObjectData::DestroyAttachedObject(int32_t objectNumber, uint32_t objectStamp) {
    // Object numbers can be used again, so the stamp must match as well; otherwise a newer object
    // under the same number would be destroyed in place of the attached one.
    FrameRunState* frame = FrameOf(this);
    ObjectHeader* target = ObjectByNumber(frame, objectNumber);
    if (target && target->creationId == objectStamp && frame->services.DestroyObjectService)
        frame->services.DestroyObjectService(target, 0, 0);
}

// Records which body an object number belongs to, along with the object's creation stamp. The
// stamp is returned so the caller can pass it back to ForgetObjectBody or DestroyAttachedObject; 0
// means the number is out of range or no object was found.
uint32_t RunObjectData::SetObjectBody(int32_t objectNumber, int32_t bodyId) {
    if (objectNumber < 0 || objectNumber >= objectBodyMapSize) return 0;
    const ObjectHeader* target = ObjectByNumber(FrameOf(this), objectNumber);
    objectBodyMap[objectNumber] = bodyId;
    objectCreationIds[objectNumber] = target ? target->creationId : 0;
    return objectCreationIds[objectNumber];
}

// Only the entry of the node's own object: a later object under the number may be attached.
void RunObjectData::ForgetObjectBody(int32_t objectNumber, uint32_t objectStamp) {
    if (objectNumber < 0 || objectNumber >= objectBodyMapSize) return;
    if (objectCreationIds[objectNumber] == objectStamp) objectBodyMap[objectNumber] = -1;
}

// ---- World lifecycle.

bool CreateListeners(RunObjectData* data) {
    // All five are attempted even when one fails. On false the ones that were made stay in place,
    // and DeleteListeners copes with such a mix because deleting null does nothing.
    data->boundaryListener = new (std::nothrow) BoundaryListener(data);
    data->contactListener = new (std::nothrow) ContactListener(data);
    data->destructionListener = new (std::nothrow) DestructionListener(data);
    data->contactFilter = new (std::nothrow) ContactFilter(data);
    data->debugDraw = new (std::nothrow) DebugDraw(data);
    return data->boundaryListener && data->contactListener && data->destructionListener &&
           data->contactFilter && data->debugDraw;
}

// The pointers are cleared after deletion, so a second call does nothing. A world still holding
// these pointers must not be used afterwards.
void DeleteListeners(RunObjectData* data) {
    delete data->boundaryListener;
    delete data->contactListener;
    delete data->destructionListener;
    delete data->contactFilter;
    delete data->debugDraw;
    data->boundaryListener = nullptr;
    data->contactListener = nullptr;
    data->destructionListener = nullptr;
    data->contactFilter = nullptr;
    data->debugDraw = nullptr;
}

// The listeners must exist before this call, as the world is given their current pointers.
// Boundary, gravity, sleeping and settings come from data, so a reset builds the new world from
// the values stored there.
bool CreateWorld(RunObjectData* data) {
    data->world = new (std::nothrow)
        knWorld(data->worldBoundary, data->storedGravity, data->allowSleep, &data->settings);
    if (!data->world) return false;
    data->world->SetBoundaryListener(data->boundaryListener);
    data->world->SetContactListener(data->contactListener);
    data->world->SetDestructionListener(data->destructionListener);
    data->world->SetContactFilter(data->contactFilter);
    if (knBody* ground = data->world->GetGroundBody()) {
        ground->GetUserData().owner = data;
        // The ground occupies no slot in the body table. Its id is marked so that code reading a
        // body's user data does not take it for a slot number.
        ground->GetUserData().bodyId = kNoId;
    }
    // Counted only on success, so an unchanged number means no new world has been made since it
    // was last read.
    ++data->worldGeneration;
    return true;
}

// Only forgets the pointers and frees nothing. It belongs after the world's destruction, or live
// bodies, joints and controllers would lose their table entries.
void ClearTables(RunObjectData* data) {
    for (int32_t i = 0; i < data->maxBodies; ++i) data->bodies[i] = nullptr;
    for (int32_t i = 0; i < data->maxJoints; ++i) data->joints[i] = nullptr;
    for (int32_t i = 0; i < data->maxControllers; ++i) data->controllers[i] = nullptr;
    for (int32_t i = 0; i < data->objectBodyMapSize; ++i) data->objectBodyMap[i] = -1;
    data->lastBodyId = data->lastJointId = data->lastControllerId = kNoId;
}

void ResetWorld(RunObjectData* data) {
    // From inside the step the world cannot be torn down: the step walks it.
    if (data->world && data->world->IsLocked()) return;
    DeleteDefinitions(data);
    // If the world refuses to be destroyed, the function stops with the pointer and tables still
    // matching it. Clearing them first would leave a live world that nothing refers to.
    if (data->world && !knWorld::Destroy(data->world)) return;
    data->world = nullptr;
    ClearTables(data);
    data->eventBodyId = data->eventJointId = data->eventShapeId = kNoId;
    data->collision = CollisionInfo{};
    data->overlayObject = -1;
    data->debugDrawOn = false;
    data->enumBodyId = data->enumJointId = data->enumShapeId = kNoId;
    // Should this fail, data->world stays null, and UpdateWorld then only flushes the queue.
    // Callbacks queued before the reset are not dropped here; they fire at the next flush.
    CreateWorld(data);
}

// ---- Deferred events.

void QueueCallback(RunObjectData* data, Callback* callback) {
    // Callers pass the result of a nothrow new directly, so null means the allocation failed and
    // that event is lost. Otherwise the queue takes ownership, and events fire in the order they
    // were queued.
    if (!callback) return;
    if (data->queue.tail)
        data->queue.tail->next = callback;
    else
        data->queue.head = callback;
    data->queue.tail = callback;
}

// An event raised during a flush may update the world again, which flushes: the inner call
// leaves the queue to the running flush, which fires what the inner update queued before it
// returns.
void FlushCallbacks(RunObjectData* data) {
    if (data->flushDepth > 0) return;
    ++data->flushDepth;
    while (Callback* head = data->queue.head) {
        // The head stays linked while it fires, so an event queued by its handler is attached
        // behind it. That is why head->next is read only after Fire returns; reading it earlier
        // would miss such an event when the head was also the tail.
        head->Fire(data->object, data);
        data->queue.head = head->next;
        if (data->queue.tail == head) data->queue.tail = nullptr;
        delete head;
    }
    data->queue.tail = nullptr;
    --data->flushDepth;
}

// Throws the pending events away without firing them.
void DeleteCallbacks(RunObjectData* data) {
    Callback* c = data->queue.head;
    while (c) {
        Callback* next = c->next;
        delete c;
        c = next;
    }
    data->queue.head = data->queue.tail = nullptr;
}

void BodyEventCallback::Fire(ObjectHeader*, RunObjectData* data) {
    // The id is set just for the length of Raise, so handlers can tell which body the event
    // concerns.
    data->eventBodyId = id;
    Raise(data, condition);
    data->eventBodyId = -1;
}

void JointDieCallback::Fire(ObjectHeader*, RunObjectData* data) {
    data->eventJointId = id;
    Raise(data, Raised::kJointDestroyed);
    data->eventJointId = -1;
}

// Ids, types and shape indexes are copied now, because the event fires later and either shape may
// be gone by then. Fire works from the payload alone and never touches a shape.
CollideCallback::CollideCallback(int16_t base_, knShape* shape1, knShape* shape2) : Callback(0), base(base_) {
    const knShapeUserData& u1 = shape1->GetUserData();
    const knShapeUserData& u2 = shape2->GetUserData();
    payload.body1 = u1.bodyId;
    payload.body2 = u2.bodyId;
    payload.type1 = u1.collisionType;
    payload.type2 = u2.collisionType;
    payload.shape1 = u1.shapeIndex;
    payload.shape2 = u2.shapeIndex;
}

void CollideCallback::Fire(ObjectHeader*, RunObjectData* data) {
    // Raises the same three conditions twice, the second time with the two sides exchanged, so a
    // condition that looks at the first body meets both bodies of the pair.
    data->collision = payload;
    for (int16_t i = 0; i < 3; ++i) Raise(data, int16_t(base + i));
    CollisionInfo& c = data->collision;
    // Starts again from the payload, since handlers run by the first round may have led to changes
    // in data->collision.
    c = payload;
    c.body1 = payload.body2, c.body2 = payload.body1;
    c.type1 = payload.type2, c.type2 = payload.type1;
    c.shape1 = payload.shape2, c.shape2 = payload.shape1;
    // Seen from the other side the normal points the opposite way: 30 degrees becomes 210. The sum
    // is not wrapped; for the angles Result stores, it lies between 0 and 360.
    c.angle = payload.angle + 180.0f;
    c.tangentImpulse = payload.tangentImpulse * -1.0f;
    for (int16_t i = 0; i < 3; ++i) Raise(data, int16_t(base + i));
}

// ---- The per-loop update.

namespace {

// With real angles the field receives the float's bit pattern, not its value: 90 degrees is stored
// as 0x42B40000. Otherwise the whole number is stored as it is.
void WriteObjectAngle(RunObjectData* data, ObjectHeader* target, MotionPart* motion, int32_t degrees) {
    // A host that keeps real angles reads the field as a float.
    motion->angle = data->anglesAreReal ? int32_t(FloatToBits(float(degrees))) : degrees;
    (void)target;
}

// Brings each attached object to its body's place after a step. An attachment whose object no
// longer exists is removed here and reported through a queued event, which keeps handlers from
// running while the list is being walked.
void MoveAttachedObjects(RunObjectData* data, FrameRunState* frame, knBody* body, int32_t id) {
    knBodyUserData& user = body->GetUserData();
    Attachment* node = user.attachments;
    while (node) {
        ObjectHeader* target = AttachedObject(data, *node);
        if (!target) {
            // The list head must be moved on before its node is removed, or the body would keep
            // pointing at the removed node. The continue below skips the usual step, so the loop
            // counts on RemoveAttachmentAt to move node on.
            if (node == user.attachments) user.attachments = node->next;
            user.RemoveAttachmentAt(node);
            QueueCallback(data, new (std::nothrow) BodyEventCallback(id, Raised::kBodyLostAttachment));
            continue;
        }
        // The offset is in the body's own frame, so an object attached off centre circles the body
        // as it turns.
        const knVec2 p = body->GetWorldPoint(knVec2(node->localX, node->localY));
        // Converts to pixels and rounds to the nearest, halves upward: with a scale of 32, 1.2
        // gives 38.4 and so 38, while -2.5 pixels gives -2.
        const double x = std::floor(double(data->unitScale) * p.x + 0.5);
        const double y = std::floor(double(data->unitScale) * p.y + 0.5);
        // A position that is not a number moves nothing; one past 32 bits goes as far as 32
        // bits hold, and the player holds it nearer.
        if (frame->services.SetPositionService && std::isfinite(x) && std::isfinite(y))
            frame->services.SetPositionService(target, intptr_t(ClampToInt(x)), intptr_t(ClampToInt(y)));
        if (MotionPart* motion = MotionPartOf(target)) {
            motion->changed = 1;
            // Modes 1 and 2 both turn the object and differ only in the smooth rotation flag. With
            // any other mode the object moves but keeps its angle and flag.
            if (node->rotationMode == 1 || node->rotationMode == 2) {
                const float radians = body->GetAngle() - node->angleOffset;
                // The sign is reversed and the result rounded: a quarter turn of about 1.5708
                // radians gives 0.5 - 90, whose floor is -90. Nothing wraps the angle, so a body
                // that keeps spinning yields ever larger numbers.
                const int32_t degrees = ClampToInt(std::floor(0.5 - double(radians * 57.29578f)));
                WriteObjectAngle(data, target, motion, degrees);
                if (SpriteBlock* sprite = SpriteBlockOf(target)) {
                    if (node->rotationMode == 2)
                        sprite->spriteState |= SpriteState::kSmoothRotation;
                    else
                        sprite->spriteState &= uint16_t(~SpriteState::kSmoothRotation);
                }
            }
        }
        node = node->next;
    }
}

} // namespace

void UpdateWorld(RunObjectData* data) {
    knWorld* world = data->world;
    if (world && world->IsLocked()) return; // an event raised inside the step cannot step again
    if (!world) {
        FlushCallbacks(data); // what was queued before a reset that found no world still fires
        return;
    }
    if (ZsSurface* surface = OverlaySurface(data)) {
        ZsSurfaceFill(surface, 0);
        FrameRunState* frame = FrameOf(data);
        ObjectHeader* overlay = ObjectByNumber(frame, data->overlayObject);
        if (frame->services.RequestRedrawService) frame->services.RequestRedrawService(overlay, 0, 0);
    }
    world->Step(data->timeStep, data->velocityIterations, data->positionIterations);
    FrameRunState* frame = FrameOf(data);
    // The slot index is the body's id, so it goes straight into the events. Empty slots are normal
    // and are skipped.
    for (int32_t i = 0; i < data->maxBodies; ++i) {
        knBody* body = data->bodies[i];
        if (!body) continue;
        knBodyUserData& user = body->GetUserData();
        // sleepReported remembers the last state announced, so each change gives one event and a
        // body that stays asleep is not reported again on every loop.
        if (body->IsSleeping() && !user.sleepReported) {
            user.sleepReported = true;
            QueueCallback(data, new (std::nothrow) BodyEventCallback(i, Raised::kBodyFallAsleep));
        } else if (!body->IsSleeping() && user.sleepReported) {
            user.sleepReported = false;
            QueueCallback(data, new (std::nothrow) BodyEventCallback(i, Raised::kBodyWakeUp));
        }
        if (user.attachments && frame) MoveAttachedObjects(data, frame, body, i);
    }
    // Handlers run last, when the step is over and the attached objects have been moved. They may
    // then create or destroy bodies without disturbing the step or the loop above.
    FlushCallbacks(data);
}

// ---- Engine callbacks.

namespace {

bool PairIsMarked(const RunObjectData* data, const knShape* a, const knShape* b) {
    return CollisionPairValue(data, a->GetUserData().collisionType, b->GetUserData().collisionType) == 1;
}

} // namespace

int8_t CollisionPairValue(const RunObjectData* data, int32_t type1, int32_t type2) {
    // The unsigned cast turns negative types into huge numbers, so one comparison covers both
    // ends. Types out of range give 0, meaning neither marked nor blocked.
    if (uint32_t(type1) >= 32 || uint32_t(type2) >= 32) return 0;
    // A pair may be set in either order, so both cells are combined: types 3 and 5 use cells 101
    // and 163. With 1 in one and 0 in the other the result is 1; a -1 in either has all bits set
    // and always wins.
    return int8_t(data->collisionTypes[type1 * 32 + type2] | data->collisionTypes[type2 * 32 + type1]);
}

// Runs while the world is finding contacts, and its return value tells the engine whether the
// contact is solid. For a marked pair it queues the begin event for later but raises the
// evaluation conditions at once, since their outcome is needed before returning.
bool ContactListener::BeginContact(knContact* contact) {
    knShape* s1 = contact->GetShape1();
    knShape* s2 = contact->GetShape2();
    data_->contactSensorFlag = s1->IsSensor() || s2->IsSensor();
    if (PairIsMarked(data_, s1, s2)) {
        auto* callback = new (std::nothrow) CollideCallback(CollisionBase::kBegin, s1, s2);
        if (callback) {
            QueueCallback(data_, callback);
            // The payload is copied before the first Raise because the queue now owns the
            // callback. Nothing below touches the callback again.
            data_->collision = callback->payload;
            Raise(data_, Raised::kCollisionEvaluation);
            Raise(data_, Raised::kCollisionEvaluation + 1);
            Raise(data_, Raised::kCollisionEvaluation + 2);
            CollisionInfo& c = data_->collision;
            // The second round shows the pair from the other side. Only the last two conditions
            // are repeated; the first is raised once for each contact.
            std::swap(c.body1, c.body2);
            std::swap(c.type1, c.type2);
            std::swap(c.shape1, c.shape2);
            Raise(data_, Raised::kCollisionEvaluation + 1);
            Raise(data_, Raised::kCollisionEvaluation + 2);
        }
    }
    // The flag is read again after the conditions have run, so a change made to it by a handler
    // decides the result. It starts as true when either shape is a sensor.
    return !data_->contactSensorFlag;
}

void ContactListener::EndContact(knContact* contact) {
    knShape* s1 = contact->GetShape1();
    knShape* s2 = contact->GetShape2();
    if (PairIsMarked(data_, s1, s2))
        QueueCallback(data_, new (std::nothrow) CollideCallback(CollisionBase::kEnd, s1, s2));
}

// Shared by Add, Persist and Remove, which differ only in the base number. Everything needed is
// copied out of the point, as the event fires after the step.
void ContactListener::QueuePoint(int16_t base, const knContactPoint* point) {
    if (!PairIsMarked(data_, point->shape1, point->shape2)) return;
    auto* callback = new (std::nothrow) CollideCallback(base, point->shape1, point->shape2);
    if (!callback) return;
    CollisionInfo& c = callback->payload;
    // Only the position is turned into pixels: 1.5 at a scale of 32 becomes 48. Velocity and
    // separation stay in the world's units.
    c.pointX = data_->unitScale * point->position.x;
    c.pointY = data_->unitScale * point->position.y;
    c.velocityX = point->velocity.x;
    c.velocityY = point->velocity.y;
    c.separation = point->separation;
    c.friction = point->friction;
    c.elasticity = point->restitution;
    QueueCallback(data_, callback);
}

void ContactListener::Add(knContact*, const knContactPoint* point) {
    QueuePoint(CollisionBase::kAdd, point);
}
void ContactListener::Persist(knContact*, const knContactPoint* point) {
    QueuePoint(CollisionBase::kPersist, point);
}
void ContactListener::Remove(knContact*, const knContactPoint* point) {
    QueuePoint(CollisionBase::kRemove, point);
}

void ContactListener::Result(knContact*, const knContactResult* result) {
    if (!PairIsMarked(data_, result->shape1, result->shape2)) return;
    auto* callback =
        new (std::nothrow) CollideCallback(CollisionBase::kResult, result->shape1, result->shape2);
    if (!callback) return;
    CollisionInfo& c = callback->payload;
    c.pointX = data_->unitScale * result->position.x;
    c.pointY = data_->unitScale * result->position.y;
    c.tangentImpulse = result->tangentImpulse;
    c.normalImpulse = result->normalImpulse;
    // The normal's direction in degrees, from -180 to 180: (0, 1) gives 90. CollideCallback::Fire
    // adds the half turn for the second body.
    c.angle = std::atan2(result->normal.y, result->normal.x) * kRadiansToDegrees;
    QueueCallback(data_, callback);
}

bool ContactFilter::ShouldCollide(knShape* shape1, knShape* shape2) {
    const knFilterData& f1 = shape1->GetFilterData();
    const knFilterData& f2 = shape2->GetFilterData();
    // A shared group that is not zero settles the matter before masks or the pair table are looked
    // at: two shapes in group 4 always collide, two in group -4 never do.
    if (f1.groupIndex == f2.groupIndex && f1.groupIndex != 0) return f1.groupIndex > 0;
    // Both shapes must accept each other; one mask that lacks the other's category is enough to
    // prevent the collision.
    const bool collide = (f1.maskBits & f2.categoryBits) != 0 && (f2.maskBits & f1.categoryBits) != 0;
    // The table can only forbid here. A value of 1 marks the pair for events but does not override
    // the masks.
    if (CollisionPairValue(data_, shape1->GetUserData().collisionType, shape2->GetUserData().collisionType) ==
        -1)
        return false;
    return collide;
}

bool ContactFilter::RayCollide(void* userData, knShape* shape) {
    const auto* filter = static_cast<const RayCastState::Filter*>(userData);
    // Without a filter every shape can be hit.
    if (!filter) return true;
    // A negative target type turns the pair test off and leaves only the category mask. Otherwise
    // the shape's type must be marked against the target type, so both unset and blocked pairs are
    // passed through.
    if (filter->targetType >= 0) {
        const int8_t value =
            CollisionPairValue(data_, filter->targetType, shape->GetUserData().collisionType);
        if (value == 0 || value == -1) return false;
    }
    return (shape->GetFilterData().categoryBits & int32_t(int16_t(filter->maskBits))) != 0;
}

// Settles the accounts for a joint the engine is destroying: the event is queued with the id
// alone, both bodies' joint counts go down, and the table slot is emptied. By the time the event
// fires, the joint itself must not be looked up.
void DestructionListener::SayGoodbye(knJoint* joint) {
    const knJointUserData& user = joint->GetUserData();
    QueueCallback(data_, new (std::nothrow) JointDieCallback(user.jointId));
    // Stored ids are slots or the ground's -2; -1 would read as "the last body" and is skipped.
    for (int32_t bodyId : {user.body1Id, user.body2Id})
        if (bodyId >= 0)
            if (knBody* b = GetBody(data_, bodyId)) --b->GetUserData().jointCount;
    // The slot is cleared only if it still holds this very joint, so an entry for another joint
    // under the same id survives.
    if (user.jointId >= 0 && user.jointId < data_->maxJoints && data_->joints[user.jointId] == joint)
        data_->joints[user.jointId] = nullptr;
}

// Only reports the body by its id; the body is neither moved nor destroyed here.
void BoundaryListener::Violation(knBody* body) {
    QueueCallback(data_, new (std::nothrow)
                             BodyEventCallback(body->GetUserData().bodyId, Raised::kBodyLeavingWorld));
}

// ---- Ray-cast state.

bool RayCastState::Reserve(int32_t count) {
    // Any earlier buffers go first, so the object can be reused for one cast after another. A
    // count of zero or less returns false with no buffers held.
    Release();
    hitCount = 0;
    point = knVec2(0.0f, 0.0f);
    normal = knVec2(0.0f, 0.0f);
    if (count <= 0) return false;
    hits = new (std::nothrow) knShape*[size_t(count)]();
    hitBodies = new (std::nothrow) int32_t[size_t(count)]();
    hitShapes = new (std::nothrow) int32_t[size_t(count)]();
    // The three arrays are used side by side, so having only some of them is useless: all are
    // freed, and capacity stays 0.
    if (!hits || !hitBodies || !hitShapes) {
        Release();
        return false;
    }
    capacity = count;
    return true;
}

// Can be called repeatedly, as the pointers are cleared and deleting null does nothing. The hit
// count, point and normal are left alone; Reserve resets those.
void RayCastState::Release() {
    delete[] hits;
    delete[] hitBodies;
    delete[] hitShapes;
    hits = nullptr;
    hitBodies = hitShapes = nullptr;
    capacity = 0;
}

} // namespace kinetra
