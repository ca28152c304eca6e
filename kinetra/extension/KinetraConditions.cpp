// The conditions: triggered ones confirm the event being raised, tests read the world.
#include "Dynamics/Controllers/knController.h"
#include "Dynamics/Joints/knJoint.h"
#include "kinetra/extension/KinetraRoutines.h"

namespace kinetra {
namespace {

// Both inverses must be exactly zero. A body with mass but no rotational freedom has m_invI 0 and
// a positive m_invMass, so it does not count as static.
bool IsStatic(const knBody* body) {
    return body->m_invMass == 0.0f && body->m_invI == 0.0f;
}

// A missing body answers false to every property, so an id that finds no body makes the condition
// fail instead of being dereferenced.
bool TestBody(const knBody* body, BodyProperty test) {
    if (!body) return false;
    switch (test) {
        case BodyProperty::kSleeping: return (body->m_flags & knBody::e_sleepFlag) != 0;
        case BodyProperty::kFrozen: return (body->m_flags & knBody::e_frozenFlag) != 0;
        case BodyProperty::kStatic: return IsStatic(body);
        case BodyProperty::kBullet: return (body->m_flags & knBody::e_bulletFlag) != 0;
    }
    // Reached only by a value outside the four cases above. A new BodyProperty without its own
    // case would therefore read as false for every body.
    return false;
}

// As with TestBody, a missing shape has no property at all: it is neither a sensor nor of any
// kind.
bool TestShape(const knShape* shape, ShapeProperty test) {
    if (!shape) return false;
    switch (test) {
        case ShapeProperty::kSensor: return shape->IsSensor();
        case ShapeProperty::kPolygon: return shape->GetType() == e_polygonShape;
        case ShapeProperty::kCircle: return shape->GetType() == e_circleShape;
        case ShapeProperty::kEdge: return shape->GetType() == e_edgeShape;
    }
    return false;
}

// ---- Object variants: the predicate takes the instance's body.

struct BodyTestExtra {
    BodyProperty test;
};
// The cast from the untyped extra is unchecked, so this predicate must be passed to
// FilterSelectedObjects together with a BodyTestExtra. Each Keep function below is tied to its own
// struct in the same way.
bool KeepBodyTest(RunObjectData* data, ObjectHeader* instance, const void* extra) {
    return TestBody(BodyOfObject(data, instance), static_cast<const BodyTestExtra*>(extra)->test);
}

struct ShapeTestExtra {
    ShapeProperty test;
    int32_t shape;
};
bool KeepShapeTest(RunObjectData* data, ObjectHeader* instance, const void* extra) {
    const auto* e = static_cast<const ShapeTestExtra*>(extra);
    return TestShape(GetBodyShape(BodyOfObject(data, instance), e->shape), e->test);
}

// Holds the other body already looked up, so one lookup serves all tested instances. It may be
// null, and KeepTouchingBody then rejects every instance.
struct TouchBodyExtra {
    knBody* other;
};
bool KeepTouchingBody(RunObjectData* data, ObjectHeader* instance, const void* extra) {
    knBody* body = BodyOfObject(data, instance);
    knBody* other = static_cast<const TouchBodyExtra*>(extra)->other;
    return body && other && body->IsTouchingBody(other);
}

// When wholeBody is true, the type is tested against the body and shape is not read; otherwise
// only the shape numbered shape is tested.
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

// Carries the second body as an id, which KeepTouchingShape resolves again for each instance it
// tests.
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

} // namespace

// Triggered: the event being raised is the match.
bool IsRaised(RunObjectData*, intptr_t, intptr_t) {
    return true;
}

// "for Type": side 1 has the type.
bool IsRaisedForType(RunObjectData* data, intptr_t, intptr_t) {
    // Only side 1 is compared. For a collision of types 3 and 5, the parameter 3 matches and 5
    // does not.
    return IntParam(data) == data->collision.type1;
}

// "Between Types": side 1 and side 2 have the two types, in this order.
bool IsRaisedBetweenTypes(RunObjectData* data, intptr_t, intptr_t) {
    // IntParam moves on to the next parameter with each call. Both are read before comparing,
    // because calls placed inside the && would skip the second read whenever the first type
    // differs.
    const int32_t t1 = IntParam(data);
    const int32_t t2 = IntParam(data);
    // With type1 3 and type2 5, the parameters 3, 5 match and 5, 3 do not.
    return t1 == data->collision.type1 && t2 == data->collision.type2;
}

// The setting is a pointer to member, so this one function can serve any bool field of the record.
bool WorldSettingIsOn(RunObjectData* data, intptr_t, intptr_t, bool RunObjectData::*setting) {
    return data->*setting;
}

bool BodyIs(RunObjectData* data, intptr_t, intptr_t, BodyProperty test) {
    return TestBody(GetBody(data, IntParam(data)), test);
}

bool BodyOfObjectIs(RunObjectData* data, intptr_t first, intptr_t, BodyProperty test) {
    // The struct lives on this stack frame and is passed by address, so it is valid only until the
    // filter returns.
    const BodyTestExtra extra{test};
    return FilterSelectedObjects(data, ObjectParameterRecord(data, first), &extra, KeepBodyTest);
}

bool ShapeIs(RunObjectData* data, intptr_t, intptr_t, ShapeProperty test) {
    // Read in separate statements because C++ leaves the evaluation order of function arguments
    // open. Nested in one call, the body id and shape number could be swapped.
    const int32_t bodyId = IntParam(data);
    const int32_t shape = IntParam(data);
    return TestShape(GetBodyShape(GetBody(data, bodyId), shape), test);
}

bool ShapeOfObjectIs(RunObjectData* data, intptr_t first, intptr_t second, ShapeProperty test) {
    const ShapeTestExtra extra{test, int32_t(second)};
    return FilterSelectedObjects(data, ObjectParameterRecord(data, first), &extra, KeepShapeTest);
}

bool BodyTouchesBody(RunObjectData* data, intptr_t, intptr_t) {
    // Both ids are read and looked up before either result is tested, so a missing first body does
    // not leave the second parameter unread.
    knBody* a = GetBody(data, IntParam(data));
    knBody* b = GetBody(data, IntParam(data));
    return a && b && a->IsTouchingBody(b);
}

bool ShapeTouchesShape(RunObjectData* data, intptr_t, intptr_t) {
    // The parameters come as body, shape, body, shape, and these four statements fix that order.
    const int32_t b1 = IntParam(data);
    const int32_t s1 = IntParam(data);
    const int32_t b2 = IntParam(data);
    const int32_t s2 = IntParam(data);
    knShape* first = GetBodyShape(GetBody(data, b1), s1);
    knShape* second = GetBodyShape(GetBody(data, b2), s2);
    return first && second && first->IsTouchingShape(second);
}

bool BodyTouchesType(RunObjectData* data, intptr_t, intptr_t) {
    knBody* body = GetBody(data, IntParam(data));
    // Read before the body is tested, so the parameter is consumed even when there is no body.
    const int32_t type = IntParam(data);
    return body && body->IsTouchingType(type);
}

bool ShapeTouchesType(RunObjectData* data, intptr_t, intptr_t) {
    const int32_t bodyId = IntParam(data);
    const int32_t shapeId = IntParam(data);
    const int32_t type = IntParam(data);
    knShape* shape = GetBodyShape(GetBody(data, bodyId), shapeId);
    return shape && shape->IsTouchingType(type);
}

bool BodyOfObjectTouchesBody(RunObjectData* data, intptr_t first, intptr_t second) {
    const TouchBodyExtra extra{GetBody(data, int32_t(second))};
    return FilterSelectedObjects(data, ObjectParameterRecord(data, first), &extra, KeepTouchingBody);
}

bool ShapeOfObjectTouchesShape(RunObjectData* data, intptr_t, intptr_t) {
    // The object parameter is taken first, and the IntParam calls after it continue from there.
    const auto* parameter = ConditionObjectParam(data);
    TouchShapeExtra extra;
    // The parameter order differs from the field order: the instance's shape comes before the
    // other body's id. Parameters 0, 7, 2 test shape 0 of the instance's body against shape 2 of
    // body 7. A braced initialiser would read them in field order and mix them up.
    extra.firstShape = IntParam(data);
    extra.bodyId = IntParam(data);
    extra.secondShape = IntParam(data);
    return FilterSelectedObjects(data, parameter, &extra, KeepTouchingShape);
}

bool BodyOfObjectTouchesType(RunObjectData* data, intptr_t first, intptr_t second) {
    // The 0 is only a filler, since wholeBody is true and the shape number goes unread.
    const TouchTypeExtra extra{true, 0, int32_t(second)};
    return FilterSelectedObjects(data, ObjectParameterRecord(data, first), &extra, KeepTouchingType);
}

bool ShapeOfObjectTouchesType(RunObjectData* data, intptr_t, intptr_t) {
    const auto* parameter = ConditionObjectParam(data);
    TouchTypeExtra extra;
    // The struct has no default values, so every field has to be set before the filter runs.
    extra.wholeBody = false;
    extra.shape = IntParam(data);
    extra.type = IntParam(data);
    return FilterSelectedObjects(data, parameter, &extra, KeepTouchingType);
}

bool BodyIdIsValid(RunObjectData* data, intptr_t first, intptr_t) {
    // The id is valid when the lookup finds a body; the joint and controller tests below work the
    // same way on their own lookups.
    return GetBody(data, int32_t(first)) != nullptr;
}

bool JointIdIsValid(RunObjectData* data, intptr_t first, intptr_t) {
    return GetJoint(data, int32_t(first)) != nullptr;
}

bool ControllerIdIsValid(RunObjectData* data, intptr_t first, intptr_t) {
    return GetController(data, int32_t(first)) != nullptr;
}

} // namespace kinetra
