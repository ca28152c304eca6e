// The actions on the world: update, reset, settings, collision types,
// attachments and debug drawing.
#include "kinetra/extension/KinetraListeners.h"
#include "kinetra/extension/KinetraRoutines.h"

namespace kinetra {

namespace {

// At least one pass, and no more than the ceiling.
int32_t IterationCount(int32_t n) {
    // Zero and negative counts become 1 and large ones stop at the ceiling, so 0 gives 1, 12 stays
    // 12 and 1000 gives 256.
    return n <= 0 ? 1 : n > kMaxIterations ? kMaxIterations : n;
}

} // namespace

void SetCollisionPair(RunObjectData* data, int8_t value) {
    const int32_t t1 = IntParam(data);
    const int32_t t2 = IntParam(data);
    // The unsigned compare turns away negative types together with those above 31, which would
    // index outside the 32 by 32 table.
    if (uint32_t(t1) >= 32 || uint32_t(t2) >= 32) return;
    const int32_t low = t1 < t2 ? t1 : t2;
    const int32_t high = t1 < t2 ? t2 : t1;
    // A pair has one cell, with the smaller type as the row, so the order of the two parameters
    // does not matter: 5 and 2 as well as 2 and 5 land in 2 * 32 + 5 = 69.
    data->collisionTypes[low * 32 + high] = value;
}

void RefilterShapes(RunObjectData* data) {
    // The whole table is walked because removed bodies leave null slots between the live ones.
    for (int32_t i = 0; i < data->maxBodies; ++i)
        if (knBody* body = data->bodies[i])
            for (knShape* s = body->GetShapeList(); s; s = s->GetNext()) data->world->Refilter(s);
}

// Attach Object (%0) to Body (%1), Offset (%2,%3) Angle Offset (%4) is Local (%5), ...
void AttachObjectToBody(RunObjectData* data) {
    ObjectHeader* target = ObjectParam(data);
    const int32_t bodyId = IntParam(data);
    const float dx = FloatParam(data);
    const float dy = FloatParam(data);
    const float angleOffset = FloatParam(data);
    const int32_t local = IntParam(data);
    const int32_t rotation = IntParam(data);
    const int32_t destroyWithBody = IntParam(data);
    // The number must index objectBodyMap. All eight parameters have been read by now, so an early
    // return skips none of them.
    if (!target || target->number < 0 || target->number >= data->objectBodyMapSize) return;
    if (!InputAccepted(data)) return;
    // The old attachment goes before the new body is looked up, so an id without a body leaves the
    // object detached.
    if (IsObjectAttached(data, target)) DetachObject(data, target);
    knBody* body = GetBody(data, bodyId);
    if (!body) return;
    knVec2 offset;
    float angle;
    if (local == 1) {
        offset = knVec2(dx / data->unitScale, dy / data->unitScale);
        angle = angleOffset;
    } else {
        // The offset is added to the object's own place in pixels and then taken into the body's
        // frame. With the object at x 100, an offset of 20 and a scale of 40, the world point is
        // at 3 metres.
        const knVec2 world((float(target->x) + dx) / data->unitScale,
                           (float(target->y) + dy) / data->unitScale);
        offset = body->GetLocalPoint(world);
        angle = angleOffset - ObjectAngle(data, target);
    }
    // Dividing by the scale or adding to the object's place can overflow although each parameter
    // was finite, so the results are tested again.
    if (!Finite(offset) || !Finite(angle * kDegreesToRadians)) return;
    body->GetUserData().AddAttachment(target->number, offset.x, offset.y, uint8_t(rotation),
                                      destroyWithBody != 0, angle * kDegreesToRadians);
}

void DetachObjectFromBody(RunObjectData* data) {
    ObjectHeader* target = ObjectParam(data);
    if (target && IsObjectAttached(data, target)) DetachObject(data, target);
}

// The overlay is named by its fixed value (its creation id above its object number); it must
// be a live object of a kind that keeps a surface. Any other value changes nothing.
void StartDebugDraw(RunObjectData* data) {
    const int32_t value = IntParam(data);
    // The low half is the object number and the high half the creation id: 0x0003000A means object
    // 10 with creation id 3.
    const int32_t number = value & 0xFFFF;
    const uint16_t creationId = uint16_t(uint32_t(value) >> 16);
    ObjectHeader* overlay = ObjectByNumber(FrameOf(data), number);
    if (!overlay || overlay->creationId != creationId || !KeepsSurface(FrameOf(data), overlay)) return;
    data->overlayObject = number;
    data->overlayCreationId = creationId;
    data->debugDrawOn = true;
    data->world->SetDebugDraw(data->debugDraw);
}

// The drawing flags are left alone, so a later start draws with the same set.
void StopDebugDraw(RunObjectData* data) {
    data->debugDrawOn = false;
    data->overlayObject = -1;
    data->world->SetDebugDraw(nullptr);
}

void SetDebugBit(RunObjectData* data, uint32_t bit) {
    const int32_t on = IntParam(data);
    const uint32_t flags = data->debugDraw->GetFlags();
    // Only the given bit changes: flags 5 with bit 4 switched off leave 1, and switched on again
    // give 5.
    data->debugDraw->SetFlags(on ? flags | bit : flags & ~bit);
}

void SetGravity(RunObjectData* data) {
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    // Gravity is handed over as given, without the division by unitScale that positions get.
    if (InputAccepted(data)) data->world->SetGravity(knVec2(x, y));
}

// A step that is not a number keeps the step there was.
void SetTimeStep(RunObjectData* data) {
    const float dt = FloatParam(data);
    if (InputAccepted(data)) data->timeStep = dt < 0.0f ? 0.0f : dt;
}

void SetPositionIterations(RunObjectData* data) {
    data->positionIterations = IterationCount(IntParam(data));
}

void SetVelocityIterations(RunObjectData* data) {
    data->velocityIterations = IterationCount(IntParam(data));
}

void SetContinuousPhysics(RunObjectData* data) {
    // This sets the live world only; the record's useCCD keeps its value.
    data->world->m_continuousPhysics = IntParam(data) != 0;
}

void SetWarmStarting(RunObjectData* data) {
    data->world->m_warmStarting = IntParam(data) != 0;
}

void SetDebugDrawFlags(RunObjectData* data) {
    // The parameter replaces the whole set of flags, where SetDebugBit changes a single one.
    data->debugDraw->SetFlags(uint32_t(IntParam(data)));
}

void SetAutomaticUpdate(RunObjectData* data) {
    data->automaticUpdate = IntParam(data) != 0;
}

void MarkContactSensor(RunObjectData* data) {
    data->contactSensorFlag = true;
}

void DoNothing(RunObjectData*) {}

} // namespace kinetra
