#pragma once
// The engine's callbacks as the physics object answers them, and the deferred events they queue.
#include "kinetra/extension/Kinetra.h"

namespace kinetra {

// Condition numbers raised by the object.
namespace Raised {
inline constexpr int32_t kBodyLeavingWorld = 3;
inline constexpr int32_t kJointDestroyed = 4;
inline constexpr int32_t kShapeTest = 11;
inline constexpr int32_t kCollisionEvaluation = 18;
inline constexpr int32_t kBodyFallAsleep = 40;
inline constexpr int32_t kBodyWakeUp = 41;
inline constexpr int32_t kEnumBody = 57;
inline constexpr int32_t kEnumShape = 58;
inline constexpr int32_t kEnumJoint = 59;
inline constexpr int32_t kBodyLostAttachment = 71;
} // namespace Raised

// Event bases of deferred collisions: the plain event, "for Type" and "Between Types" follow.
namespace CollisionBase {
inline constexpr int16_t kResult = 0;
inline constexpr int16_t kBegin = 12;
inline constexpr int16_t kEnd = 15;
inline constexpr int16_t kAdd = 21;
inline constexpr int16_t kPersist = 24;
inline constexpr int16_t kRemove = 27;
} // namespace CollisionBase

// Raises one condition with EventBodyID (or EventJointID) set, then -1.
struct BodyEventCallback : Callback {
    BodyEventCallback(int32_t bodyId, int32_t condition_) : Callback(bodyId), condition(condition_) {}
    void Fire(ObjectHeader* object, RunObjectData* data) override;
    int32_t condition;
};
struct JointDieCallback : Callback {
    explicit JointDieCallback(int32_t jointId) : Callback(jointId) {}
    void Fire(ObjectHeader* object, RunObjectData* data) override;
};
struct CollideCallback : Callback {
    CollideCallback(int16_t base_, knShape* shape1, knShape* shape2);
    void Fire(ObjectHeader* object, RunObjectData* data) override;
    CollisionInfo payload{};
    int16_t base;
};

class ContactListener final : public knContactListener {
public:
    explicit ContactListener(RunObjectData* data) : data_(data) {}
    bool BeginContact(knContact* contact) override;
    void EndContact(knContact* contact) override;
    void Add(knContact* contact, const knContactPoint* point) override;
    void Persist(knContact* contact, const knContactPoint* point) override;
    void Remove(knContact* contact, const knContactPoint* point) override;
    void Result(knContact* contact, const knContactResult* result) override;

private:
    void QueuePoint(int16_t base, const knContactPoint* point);
    RunObjectData* data_;
};

class ContactFilter final : public knContactFilter {
public:
    explicit ContactFilter(RunObjectData* data) : data_(data) {}
    bool ShouldCollide(knShape* shape1, knShape* shape2) override;
    bool RayCollide(void* userData, knShape* shape) override;

private:
    RunObjectData* data_;
};

class DestructionListener final : public knDestructionListener {
public:
    explicit DestructionListener(RunObjectData* data) : data_(data) {}
    void SayGoodbye(knShape*) override {}
    void SayGoodbye(knJoint* joint) override;

private:
    RunObjectData* data_;
};

class BoundaryListener final : public knBoundaryListener {
public:
    explicit BoundaryListener(RunObjectData* data) : data_(data) {}
    void Violation(knBody* body) override;

private:
    RunObjectData* data_;
};

class DebugDraw final : public knDebugDraw {
public:
    explicit DebugDraw(RunObjectData* data) : data_(data) {}
    void DrawPolygon(const knVec2* vertices, int32_t count, const knColor& color) override;
    void DrawSolidPolygon(const knVec2* vertices, int32_t count, const knColor& color) override;
    void DrawCircle(const knVec2& center, float radius, const knColor& color) override;
    void DrawSolidCircle(const knVec2& center, float radius, const knVec2& axis,
                         const knColor& color) override;
    void DrawSegment(const knVec2& p1, const knVec2& p2, const knColor& color) override;
    void DrawXForm(const knXForm& xf) override;

private:
    RunObjectData* data_;
};

// The overlay's surface while debug drawing is on and the overlay is still alive; else null.
// The surface of the overlay while debug drawing is on: the one its kind answers for it.
ZsSurface* OverlaySurface(RunObjectData* data);
// Whether the object is of a kind that keeps a surface (a plug-in kind that answers one).
bool KeepsSurface(const FrameRunState* frame, const ObjectHeader* object);
// 0x00BBGGRR, each channel truncated.
uint32_t ColourOf(const knColor& color);

} // namespace kinetra
