// The conditions: triggered ones confirm the event being raised, tests read the world.
#include "Dynamics/Controllers/knController.h"
#include "Dynamics/Joints/knJoint.h"
#include "kinetra/extension/KinetraRoutines.h"

namespace kinetra {
namespace {

bool IsStatic(const knBody* body) {
    return body->m_invMass == 0.0f && body->m_invI == 0.0f;
}

enum class BodyTest { kSleeping, kFrozen, kStatic, kBullet };
bool TestBody(const knBody* body, BodyTest test) {
    if (!body) return false;
    switch (test) {
        case BodyTest::kSleeping: return (body->m_flags & knBody::e_sleepFlag) != 0;
        case BodyTest::kFrozen: return (body->m_flags & knBody::e_frozenFlag) != 0;
        case BodyTest::kStatic: return IsStatic(body);
        case BodyTest::kBullet: return (body->m_flags & knBody::e_bulletFlag) != 0;
    }
    return false;
}

enum class ShapeTest { kSensor, kPolygon, kCircle, kEdge };
bool TestShape(const knShape* shape, ShapeTest test) {
    if (!shape) return false;
    switch (test) {
        case ShapeTest::kSensor: return shape->IsSensor();
        case ShapeTest::kPolygon: return shape->GetType() == e_polygonShape;
        case ShapeTest::kCircle: return shape->GetType() == e_circleShape;
        case ShapeTest::kEdge: return shape->GetType() == e_edgeShape;
    }
    return false;
}

// ---- Object variants: the predicate takes the instance's body.

struct BodyTestExtra {
    BodyTest test;
};
bool KeepBodyTest(RunObjectData* data, ObjectHeader* instance, const void* extra) {
    return TestBody(BodyOfObject(data, instance), static_cast<const BodyTestExtra*>(extra)->test);
}

struct ShapeTestExtra {
    ShapeTest test;
    int32_t shape;
};
bool KeepShapeTest(RunObjectData* data, ObjectHeader* instance, const void* extra) {
    const auto* e = static_cast<const ShapeTestExtra*>(extra);
    return TestShape(GetBodyShape(BodyOfObject(data, instance), e->shape), e->test);
}

struct TouchBodyExtra {
    knBody* other;
};
bool KeepTouchingBody(RunObjectData* data, ObjectHeader* instance, const void* extra) {
    knBody* body = BodyOfObject(data, instance);
    knBody* other = static_cast<const TouchBodyExtra*>(extra)->other;
    return body && other && body->IsTouchingBody(other);
}

struct TouchTypeExtra {
    bool wholeBody;
    int32_t shape;
    int32_t type;
};
bool KeepTouchingType(RunObjectData* data, ObjectHeader* instance, const void* extra) {
    const auto* e = static_cast<const TouchTypeExtra*>(extra);
    knBody* body = BodyOfObject(data, instance);
    if (!body) return false;
    if (e->wholeBody) return body->IsTouchingType(e->type);
    knShape* shape = GetBodyShape(body, e->shape);
    return shape && shape->IsTouchingType(e->type);
}

struct TouchShapeExtra {
    int32_t bodyId;
    int32_t firstShape;
    int32_t secondShape;
};
bool KeepTouchingShape(RunObjectData* data, ObjectHeader* instance, const void* extra) {
    const auto* e = static_cast<const TouchShapeExtra*>(extra);
    knShape* first = GetBodyShape(BodyOfObject(data, instance), e->firstShape);
    knShape* second = GetBodyShape(GetBody(data, e->bodyId), e->secondShape);
    return first && second && first->IsTouchingShape(second);
}

const EventParameter* AsParameter(intptr_t value) {
    return reinterpret_cast<const EventParameter*>(value);
}

// The first value the player passed, as the record of an object parameter: only when it is the
// record the player's cursor stands on and that record is stored as an object. A number stored
// in its place is never taken for an address.
const EventParameter* FirstObjectParameter(RunObjectData* data, intptr_t first) {
    const EventParameter* cursor = data->object ? data->object->currentParameter : nullptr;
    if (!cursor || first != reinterpret_cast<intptr_t>(cursor) || cursor->type != ParameterType::kObject)
        return nullptr;
    return cursor;
}

bool ShapeById(RunObjectData* data, ShapeTest test) {
    const int32_t bodyId = IntParam(data);
    const int32_t shape = IntParam(data);
    return TestShape(GetBodyShape(GetBody(data, bodyId), shape), test);
}

bool ShapeByObject(RunObjectData* data, intptr_t first, intptr_t second, ShapeTest test) {
    const ShapeTestExtra extra{test, int32_t(second)};
    return FilterSelectedObjects(data, FirstObjectParameter(data, first), &extra, KeepShapeTest);
}

bool BodyByObject(RunObjectData* data, intptr_t first, BodyTest test) {
    const BodyTestExtra extra{test};
    return FilterSelectedObjects(data, FirstObjectParameter(data, first), &extra, KeepBodyTest);
}

} // namespace

intptr_t RunCondition(int32_t code, RunObjectData* data, intptr_t first, intptr_t second) {
    switch (code) {
        // Triggered, without parameters: the event being raised is the match.
        case 0:
        case 3:
        case 4:
        case 11:
        case 12:
        case 15:
        case 18:
        case 21:
        case 24:
        case 27:
        case 40:
        case 41:
        case 57:
        case 58:
        case 59:
        case 60:
        case 61:
        case 62:
        case 63:
        case 64:
        case 65:
        case 66:
        case 67:
        case 68:
        case 69:
        case 70:
        case 71: return 1;
        // "for Type": side 1 has the type.
        case 1:
        case 13:
        case 16:
        case 19:
        case 22:
        case 25:
        case 28: return IntParam(data) == data->collision.type1;
        // "Between Types": side 1 and side 2 have the two types, in this order.
        case 2:
        case 14:
        case 17:
        case 20:
        case 23:
        case 26:
        case 29: {
            const int32_t t1 = IntParam(data);
            const int32_t t2 = IntParam(data);
            return t1 == data->collision.type1 && t2 == data->collision.type2;
        }
        case 5: return data->allowSleep;
        case 6: return data->useCCD;
        case 7: return data->useWarmStarting;
        case 8: return data->usePositionCorrection;
        case 9: return TestBody(GetBody(data, IntParam(data)), BodyTest::kSleeping);
        case 10: return TestBody(GetBody(data, IntParam(data)), BodyTest::kFrozen);
        case 30: {
            knBody* a = GetBody(data, IntParam(data));
            knBody* b = GetBody(data, IntParam(data));
            return a && b && a->IsTouchingBody(b);
        }
        case 31: {
            const int32_t b1 = IntParam(data);
            const int32_t s1 = IntParam(data);
            const int32_t b2 = IntParam(data);
            const int32_t s2 = IntParam(data);
            knShape* first = GetBodyShape(GetBody(data, b1), s1);
            knShape* secondShape = GetBodyShape(GetBody(data, b2), s2);
            return first && secondShape && first->IsTouchingShape(secondShape);
        }
        case 32: {
            knBody* body = GetBody(data, IntParam(data));
            const int32_t type = IntParam(data);
            return body && body->IsTouchingType(type);
        }
        case 33: {
            const int32_t bodyId = IntParam(data);
            const int32_t shapeId = IntParam(data);
            const int32_t type = IntParam(data);
            knShape* shape = GetBodyShape(GetBody(data, bodyId), shapeId);
            return shape && shape->IsTouchingType(type);
        }
        case 34: {
            const TouchBodyExtra extra{GetBody(data, int32_t(second))};
            return FilterSelectedObjects(data, FirstObjectParameter(data, first), &extra, KeepTouchingBody);
        }
        case 35: {
            const auto* parameter = AsParameter(ActionParam(data, WantedType::kAsEvaluated));
            TouchShapeExtra extra;
            extra.firstShape = IntParam(data);
            extra.bodyId = IntParam(data);
            extra.secondShape = IntParam(data);
            return FilterSelectedObjects(data, parameter, &extra, KeepTouchingShape);
        }
        case 36: {
            const TouchTypeExtra extra{true, 0, int32_t(second)};
            return FilterSelectedObjects(data, FirstObjectParameter(data, first), &extra, KeepTouchingType);
        }
        case 37: {
            const auto* parameter = AsParameter(ActionParam(data, WantedType::kAsEvaluated));
            TouchTypeExtra extra;
            extra.wholeBody = false;
            extra.shape = IntParam(data);
            extra.type = IntParam(data);
            return FilterSelectedObjects(data, parameter, &extra, KeepTouchingType);
        }
        case 38: return BodyByObject(data, first, BodyTest::kSleeping);
        case 39: return BodyByObject(data, first, BodyTest::kFrozen);
        case 42: return TestBody(GetBody(data, IntParam(data)), BodyTest::kStatic);
        case 43: return BodyByObject(data, first, BodyTest::kStatic);
        case 44: return TestBody(GetBody(data, IntParam(data)), BodyTest::kBullet);
        case 45: return BodyByObject(data, first, BodyTest::kBullet);
        case 46: return ShapeById(data, ShapeTest::kSensor);
        case 47: return ShapeByObject(data, first, second, ShapeTest::kSensor);
        case 48: return ShapeById(data, ShapeTest::kPolygon);
        case 49: return ShapeByObject(data, first, second, ShapeTest::kPolygon);
        case 50: return ShapeById(data, ShapeTest::kCircle);
        case 51: return ShapeByObject(data, first, second, ShapeTest::kCircle);
        case 52: return ShapeById(data, ShapeTest::kEdge);
        case 53: return ShapeByObject(data, first, second, ShapeTest::kEdge);
        case 54: return GetBody(data, int32_t(first)) != nullptr;
        case 55: return GetJoint(data, int32_t(first)) != nullptr;
        case 56: return GetController(data, int32_t(first)) != nullptr;
        default: return 0;
    }
}

} // namespace kinetra
