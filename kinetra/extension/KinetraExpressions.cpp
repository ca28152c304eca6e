// The expressions: read-only views of the world in pixels and degrees.
#include "Collision/Shapes/knCircleShape.h"
#include "Collision/Shapes/knEdgeShape.h"
#include "Collision/Shapes/knPolygonShape.h"
#include "Dynamics/Controllers/knController.h"
#include "Dynamics/Joints/knGearJoint.h"
#include "Dynamics/Joints/knJoint.h"
#include "Dynamics/Joints/knLineJoint.h"
#include "Dynamics/Joints/knPrismaticJoint.h"
#include "Dynamics/Joints/knPulleyJoint.h"
#include "Dynamics/Joints/knRevoluteJoint.h"
#include "kinetra/extension/KinetraRoutines.h"

#include <cmath>
#include <type_traits>

namespace kinetra {
namespace {

// The sign survives the conversion, so the -1 that several expressions return for a missing id
// still arrives as -1.
intptr_t Int(int32_t value) {
    return intptr_t(value);
}

// The slot at which the count of occupied slots first exceeds index; -1 when there is none.
template <class T> int32_t IndexId(T* const* table, int32_t capacity, int32_t index) {
    // Empty slots are stepped over without being counted. With slots {A, empty, B}, index 1 passes
    // slot 0 at a count of 1 and stops at slot 2 at a count of 2. A negative index finds the same
    // slot as index 0, because a count of 1 already exceeds it.
    int32_t occupied = 0;
    for (int32_t i = 0; i < capacity; ++i)
        if (table[i] && ++occupied > index) return i;
    return -1;
}

// The result is the heading of d less a quarter turn, brought into the range from -180 up to but
// not including 180. The 450 lifts the -180 to 180 of atan2 to 270 to 630, because fmod keeps the
// sign of its first operand and would leave negative angles unwrapped. The vector (1, 0) gives
// 450, then 90, then -90; (0, 1) gives 540, then 180, then 0.
double CornerAngle(const knVec2& d) {
    const double a = std::atan2(double(d.y), double(d.x)) * 57.29577951308232;
    return std::fmod(450.0 + a, 360.0) - 180.0;
}

// The type is compared before the cast because static_cast checks nothing at run time. The caller
// must pass the type that belongs to J; nothing here ties the two together.
template <class J> J* JointOf(knJoint* joint, knJointType type) {
    return joint && joint->GetType() == type ? static_cast<J*>(joint) : nullptr;
}

float InverseStep(const RunObjectData* data) {
    // A time step of 0 is allowed by the settings actions; the reactions are then 0.
    return data->timeStep > 0.0f ? 1.0f / data->timeStep : 0.0f;
}

intptr_t F(RunObjectData* d, double v) {
    return FloatToResult(d, v);
}

// The arguments that name what an expression reads: a body id, a body id and a shape number,
// a joint id.
knBody* BodyArg(RunObjectData* d, intptr_t pass) {
    return GetBody(d, ExprInt(d, pass));
}

knShape* ShapeArg(RunObjectData* d, intptr_t pass) {
    // The reads carry no position, so their order is what tells the arguments apart: the body id
    // comes before the shape number. Two statements fix that order, which C++ leaves open between
    // the arguments of one call. GetBodyShape answers null for a missing body or a number out of
    // range, so callers have one pointer to test.
    knBody* b = BodyArg(d, pass);
    const int32_t n = ExprInt(d, pass);
    return GetBodyShape(b, n);
}

knJoint* JointArg(RunObjectData* d, intptr_t pass) {
    return GetJoint(d, ExprInt(d, pass));
}

// Null is accepted, so the result of ShapeArg can go straight in. A shape of another type becomes
// null too, which makes a wrong id, a wrong number and a wrong kind of shape look alike to the
// expressions.
template <class S> S* ShapeOf(knShape* s, knShapeType type) {
    return s && s->GetType() == type ? static_cast<S*>(s) : nullptr;
}

float Pick(const knVec2& v, Axis axis) {
    return axis == Axis::kX ? v.x : v.y;
}

} // namespace

// ---- The world and its settings

intptr_t LastBodyID(RunObjectData* d, intptr_t) {
    // The same field that GetBody puts in place of kLastId.
    return Int(d->lastBodyId);
}
intptr_t LastJointID(RunObjectData* d, intptr_t) {
    return Int(d->lastJointId);
}
intptr_t LastControllerID(RunObjectData* d, intptr_t) {
    return Int(d->lastControllerId);
}
intptr_t Gravity(RunObjectData* d, intptr_t, Axis axis) {
    // Gravity stays in the engine's units, without the unitScale factor that lengths get.
    return F(d, d->world ? Pick(d->world->GetGravity(), axis) : 0.0);
}
intptr_t BoundaryMin(RunObjectData* d, intptr_t, Axis axis) {
    // The box belongs to the run object and is not asked of the world, so it can be read while
    // there is no world. With a unitScale of 50, a lower bound of -100 reads -5000.
    return F(d, Pick(d->worldBoundary.lowerBound, axis) * d->unitScale);
}
intptr_t BoundaryMax(RunObjectData* d, intptr_t, Axis axis) {
    return F(d, Pick(d->worldBoundary.upperBound, axis) * d->unitScale);
}
intptr_t TimeStep(RunObjectData* d, intptr_t) {
    return F(d, d->timeStep);
}
intptr_t UnitScale(RunObjectData* d, intptr_t) {
    return F(d, d->unitScale);
}
// The member pointer lets one function serve different int32_t fields of the run object. It cannot
// reach into the nested settings, so limits kept there are read by functions of their own, such as
// MaxProxies.
intptr_t IntSetting(RunObjectData* d, intptr_t, int32_t RunObjectData::*field) {
    return Int(d->*field);
}
intptr_t NumProxies(RunObjectData* d, intptr_t) {
    return Int(d->world ? d->world->GetProxyCount() : 0);
}
intptr_t MaxProxies(RunObjectData* d, intptr_t) {
    return Int(d->settings.kn_maxProxies);
}
intptr_t NumPairs(RunObjectData* d, intptr_t) {
    return Int(d->world ? d->world->GetPairCount() : 0);
}
intptr_t MaxPairs(RunObjectData* d, intptr_t) {
    return Int(d->settings.kn_maxPairs);
}
// The ground body is not counted.
intptr_t NumBodies(RunObjectData* d, intptr_t) {
    // Without a world there is no ground body to take off, so the result is then 0 and not -1.
    return Int(d->world ? d->world->GetBodyCount() - 1 : 0);
}
intptr_t NumJoints(RunObjectData* d, intptr_t) {
    return Int(d->world ? d->world->GetJointCount() : 0);
}
intptr_t NumContacts(RunObjectData* d, intptr_t) {
    return Int(d->world ? d->world->GetContactCount() : 0);
}
intptr_t NumControllers(RunObjectData* d, intptr_t) {
    return Int(d->world ? d->world->GetControllerCount() : 0);
}

// ---- Ids of events, enumerations and tables

intptr_t EventId(RunObjectData* d, intptr_t, int32_t RunObjectData::*field) {
    return Int(d->*field);
}
intptr_t BodyFixedID(RunObjectData* d, intptr_t pass) {
    // Only the low 16 bits count, and they are read as signed: 65537 becomes 1, while 65535
    // becomes -1 and fails the range test below. Values from 32768 to 65535 therefore never find a
    // body.
    const int32_t n = int16_t(ExprInt(d, pass) & 0xFFFF);
    return Int(n >= 0 && n < d->objectBodyMapSize ? d->objectBodyMap[n] : -1);
}
intptr_t BodyIndexID(RunObjectData* d, intptr_t pass) {
    // The argument is a position among the occupied slots, so it shifts when a lower slot is
    // filled or emptied. The id returned is the slot itself and does not shift.
    return Int(IndexId(d->bodies, d->maxBodies, ExprInt(d, pass)));
}
intptr_t JointIndexID(RunObjectData* d, intptr_t pass) {
    return Int(IndexId(d->joints, d->maxJoints, ExprInt(d, pass)));
}
intptr_t ControllerIndexID(RunObjectData* d, intptr_t pass) {
    return Int(IndexId(d->controllers, d->maxControllers, ExprInt(d, pass)));
}

// ---- The collision being raised

intptr_t CollisionInt(RunObjectData* d, intptr_t, int32_t CollisionInfo::*field) {
    return Int(d->collision.*field);
}
// Values go out as stored. The separation is a length and needs unitScale, which is why
// CollSeparation reads it instead.
intptr_t CollisionFloat(RunObjectData* d, intptr_t, float CollisionInfo::*field) {
    return F(d, d->collision.*field);
}
intptr_t CollSeparation(RunObjectData* d, intptr_t) {
    return F(d, d->collision.separation * d->unitScale);
}

// ---- Bodies

intptr_t BodyVelocity(RunObjectData* d, intptr_t pass, Axis axis) {
    knBody* b = BodyArg(d, pass);
    // Velocities are not multiplied by unitScale. A missing body reads 0, the same as a body at
    // rest.
    return F(d, b ? Pick(b->GetLinearVelocity(), axis) : 0.0);
}
intptr_t BodyAngularVelocity(RunObjectData* d, intptr_t pass) {
    knBody* b = BodyArg(d, pass);
    return F(d, b ? b->GetAngularVelocity() : 0.0f);
}
// The point is kept for LastConvX( and LastConvY(.
intptr_t ConvertPoint(RunObjectData* d, intptr_t pass, PointFrame to, Axis axis) {
    const float k = d->unitScale;
    knBody* b = BodyArg(d, pass);
    // Both coordinates are read before the body is tested, x first, so the arguments are taken in
    // the same way whether or not the body exists.
    const float x = ExprFloat(d, pass);
    const float y = ExprFloat(d, pass);
    if (!b) return F(d, 0.0);
    const knVec2 p(x / k, y / k);
    // The stored point is in engine units and holds both axes, so the second coordinate needs no
    // second conversion. With a unitScale of 50 and an unturned body at (2, 1), the body point
    // (100, 50) becomes (2, 1), then the world point (4, 2), and reads 200 or 100. When the body
    // is missing, the previous point stays.
    d->lastConv = to == PointFrame::kWorld ? b->GetWorldPoint(p) : b->GetLocalPoint(p);
    return F(d, Pick(d->lastConv, axis) * k);
}
intptr_t LastConv(RunObjectData* d, intptr_t, Axis axis) {
    // The scale is applied at the time of reading, so a unitScale changed since the conversion
    // changes this result.
    return F(d, Pick(d->lastConv, axis) * d->unitScale);
}
intptr_t BodyPosition(RunObjectData* d, intptr_t pass, Axis axis) {
    knBody* b = BodyArg(d, pass);
    return F(d, b ? Pick(b->GetPosition(), axis) * d->unitScale : 0.0);
}
intptr_t BodyAngle(RunObjectData* d, intptr_t pass) {
    knBody* b = BodyArg(d, pass);
    // No wrapping is done here, unlike in CornerAngle: an angle beyond a full turn goes out as the
    // body holds it.
    return F(d, b ? b->GetAngle() * kRadiansToDegreesWide : 0.0);
}
intptr_t BodyMass(RunObjectData* d, intptr_t pass) {
    knBody* b = BodyArg(d, pass);
    return F(d, b ? b->GetMass() : 0.0f);
}
intptr_t BodyInertia(RunObjectData* d, intptr_t pass) {
    knBody* b = BodyArg(d, pass);
    return F(d, b ? b->GetInertia() : 0.0f);
}
intptr_t BodyCoM(RunObjectData* d, intptr_t pass, Axis axis) {
    knBody* b = BodyArg(d, pass);
    // The centre is given in the body's own frame. Adding it to the body's position is right only
    // while the body is unturned; ConvertPoint to the world frame accounts for the angle.
    return F(d, b ? Pick(b->GetLocalCenter(), axis) * d->unitScale : 0.0);
}
intptr_t BodyNumShapes(RunObjectData* d, intptr_t pass) {
    knBody* b = BodyArg(d, pass);
    // This is the count NumberBodyShapes last stored, not a fresh walk of the list. GetBodyShape
    // uses the same count as its limit, so the numbers it accepts run from 0 to this value less 1.
    return Int(b ? b->GetUserData().shapeCount : 0);
}
intptr_t BodyNumJoints(RunObjectData* d, intptr_t pass) {
    knBody* b = BodyArg(d, pass);
    return Int(b ? b->GetUserData().jointCount : 0);
}
intptr_t BodyJointID(RunObjectData* d, intptr_t pass) {
    knBody* b = BodyArg(d, pass);
    // The second argument is a position in the body's joint list, while the result is the id in
    // the joint table. GetBodyJoint takes a null body, so b needs no test of its own.
    knJoint* j = GetBodyJoint(b, ExprInt(d, pass));
    return Int(j ? j->GetUserData().jointId : -1);
}
intptr_t BodyVelocityAtPoint(RunObjectData* d, intptr_t pass, PointFrame frame, Axis axis) {
    const float k = d->unitScale;
    knBody* b = BodyArg(d, pass);
    const float x = ExprFloat(d, pass);
    const float y = ExprFloat(d, pass);
    if (!b) return F(d, 0.0);
    const knVec2 p(x / k, y / k);
    const knVec2 v = frame == PointFrame::kWorld ? b->GetLinearVelocityFromWorldPoint(p)
                                                 : b->GetLinearVelocityFromLocalPoint(p);
    // The point was divided by k on the way in, but the velocity is not multiplied by it on the
    // way out, in keeping with BodyVelocity.
    return F(d, Pick(v, axis));
}

// ---- Rays

intptr_t RayNumHits(RunObjectData* d, intptr_t) {
    return Int(d->ray.hitCount);
}
intptr_t RayHit(RunObjectData* d, intptr_t pass, int32_t* RayCastState::*ids) {
    const int32_t n = ExprInt(d, pass);
    // The hit count and the array size are separate limits, and an entry must lie within both.
    // With 20 hits counted and a capacity of 16, entry 17 is a counted hit but still reads -1.
    if (n < 0 || n >= d->ray.hitCount || n >= d->ray.capacity) return Int(-1);
    // The parentheses are needed: the index operator binds tighter than the member pointer
    // operator.
    return Int((d->ray.*ids)[n]);
}
intptr_t RayPoint(RunObjectData* d, intptr_t, Axis axis) {
    return F(d, Pick(d->ray.point, axis) * d->unitScale);
}
intptr_t RayPointAngle(RunObjectData* d, intptr_t) {
    // The angle is that of the stored normal, from -180 to 180, and does not get the quarter turn
    // that CornerAngle applies. A zero normal reads 0.
    return F(d, std::atan2(d->ray.normal.y, d->ray.normal.x) * kRadiansToDegrees);
}

// ---- Shapes

intptr_t ShapeType(RunObjectData* d, intptr_t pass) {
    knShape* s = ShapeArg(d, pass);
    return Int(s ? s->GetType() : 0);
}
intptr_t ShapeMaterial(RunObjectData* d, intptr_t pass, float knShape::*field) {
    knShape* s = ShapeArg(d, pass);
    return F(d, s ? s->*field : 0.0f);
}
intptr_t ShapeCollType(RunObjectData* d, intptr_t pass) {
    knShape* s = ShapeArg(d, pass);
    return Int(s ? s->GetUserData().collisionType : 0);
}
intptr_t ShapeFilter(RunObjectData* d, intptr_t pass, FilterField field) {
    knShape* s = ShapeArg(d, pass);
    if (!s) return Int(0);
    const knFilterData f = s->GetFilterData();
    // Any field other than the group and the category reads as the mask.
    return Int(field == FilterField::kGroup ? f.groupIndex : field == FilterField::kCategory ? f.categoryBits : f.maskBits);
}
intptr_t ShapeSensor(RunObjectData* d, intptr_t pass) {
    knShape* s = ShapeArg(d, pass);
    if (!s) return Int(0);
    return F(d, s->IsSensor() ? 1.0 : 0.0);
}
intptr_t ShapeBB(RunObjectData* d, intptr_t pass, BoxCorner corner, Axis axis) {
    knShape* s = ShapeArg(d, pass);
    if (!s) return F(d, 0.0);
    knAABB box;
    // The box is worked out from the body's present transform at each call, so it follows a body
    // that has just been moved.
    s->ComputeAABB(&box, s->GetBody()->GetXForm());
    return F(d, Pick(corner == BoxCorner::kMin ? box.lowerBound : box.upperBound, axis) * d->unitScale);
}
intptr_t PolygonShapeNumVerts(RunObjectData* d, intptr_t pass) {
    auto* p = ShapeOf<knPolygonShape>(ShapeArg(d, pass), e_polygonShape);
    return Int(p ? p->GetVertexCount() : 0);
}
intptr_t PolygonShapeVertex(RunObjectData* d, intptr_t pass, Axis axis) {
    auto* p = ShapeOf<knPolygonShape>(ShapeArg(d, pass), e_polygonShape);
    // The vertex number follows the body id and the shape number that ShapeArg takes, so it has to
    // be read after that call.
    const int32_t v = ExprInt(d, pass);
    if (!p || v < 0 || v >= p->GetVertexCount()) return F(d, 0.0);
    return F(d, Pick(p->GetBody()->GetWorldPoint(p->GetVertices()[v]), axis) * d->unitScale);
}
// The direction halfway between the normals of the two sides that meet at the vertex.
intptr_t PolygonShapeVertexAngle(RunObjectData* d, intptr_t pass) {
    auto* p = ShapeOf<knPolygonShape>(ShapeArg(d, pass), e_polygonShape);
    const int32_t v = ExprInt(d, pass);
    if (!p || v < 0 || v >= p->GetVertexCount()) return F(d, 0.0);
    knVec2 dir = p->GetNormals()[v] + p->GetNormals()[(v + 1) % p->GetVertexCount()];
    dir.Normalize();
    return F(d, CornerAngle(dir));
}
intptr_t PolygonShapeCentroid(RunObjectData* d, intptr_t pass, Axis axis) {
    auto* p = ShapeOf<knPolygonShape>(ShapeArg(d, pass), e_polygonShape);
    if (!p) return F(d, 0.0);
    // Unlike BodyCoM, this is the centre of a single shape and is already turned into a world
    // position.
    return F(d, Pick(p->GetBody()->GetWorldPoint(p->GetCentroid()), axis) * d->unitScale);
}
intptr_t CircleShapeRadius(RunObjectData* d, intptr_t pass) {
    auto* c = ShapeOf<knCircleShape>(ShapeArg(d, pass), e_circleShape);
    return F(d, c ? c->GetRadius() * d->unitScale : 0.0);
}
intptr_t CircleShapeCenter(RunObjectData* d, intptr_t pass, Axis axis) {
    auto* c = ShapeOf<knCircleShape>(ShapeArg(d, pass), e_circleShape);
    if (!c) return F(d, 0.0);
    return F(d, Pick(c->GetBody()->GetWorldPoint(c->GetLocalPosition()), axis) * d->unitScale);
}
intptr_t EdgeVertex(RunObjectData* d, intptr_t pass, JointEnd end, Axis axis) {
    auto* e = ShapeOf<knEdgeShape>(ShapeArg(d, pass), e_edgeShape);
    if (!e) return F(d, 0.0);
    return F(d, Pick(end == JointEnd::kFirst ? e->GetVertex1() : e->GetVertex2(), axis) * d->unitScale);
}
intptr_t EdgeAngle(RunObjectData* d, intptr_t pass, JointEnd end) {
    auto* e = ShapeOf<knEdgeShape>(ShapeArg(d, pass), e_edgeShape);
    if (!e) return F(d, 0.0);
    return F(d, CornerAngle(end == JointEnd::kFirst ? e->GetCorner1Vector() : e->GetCorner2Vector()));
}

// ---- Joints ("1" is the engine's side 2, as the joint actions name their bodies)

intptr_t JointBody(RunObjectData* d, intptr_t pass, JointEnd end) {
    knJoint* j = JointArg(d, pass);
    if (!j) return Int(0);
    // The swap of sides must stay the same here, in JointAnchor and in the pulley expressions.
    // Otherwise end "1" would name one body and the anchor of the other.
    return Int(end == JointEnd::kFirst ? j->GetUserData().body2Id : j->GetUserData().body1Id);
}
intptr_t JointType(RunObjectData* d, intptr_t pass) {
    knJoint* j = JointArg(d, pass);
    return Int(j ? j->GetType() : 0);
}
intptr_t JointAnchor(RunObjectData* d, intptr_t pass, JointEnd end, Axis axis) {
    knJoint* j = JointArg(d, pass);
    if (!j) return F(d, 0.0);
    return F(d, Pick(end == JointEnd::kFirst ? j->GetAnchor2() : j->GetAnchor1(), axis) * d->unitScale);
}
intptr_t JointReactionForce(RunObjectData* d, intptr_t pass) {
    knJoint* j = JointArg(d, pass);
    // The length of the vector whose components JointReactionForceAxis gives: (3, 4) reads 5. It
    // stays in the engine's units.
    return F(d, j ? j->GetReactionForce(InverseStep(d)).Length() : 0.0f);
}
intptr_t JointReactionForceAxis(RunObjectData* d, intptr_t pass, Axis axis) {
    knJoint* j = JointArg(d, pass);
    return F(d, j ? Pick(j->GetReactionForce(InverseStep(d)), axis) : 0.0);
}
intptr_t JointReactionTorque(RunObjectData* d, intptr_t pass) {
    knJoint* j = JointArg(d, pass);
    return F(d, j ? j->GetReactionTorque(InverseStep(d)) : 0.0f);
}

namespace {
// Of a revolute joint: angles in degrees; of a sliding one: lengths in pixels.
template <class J> double MotionOf(RunObjectData* d, J* j, JointMotion what) {
    // The choice has to be made at compile time: both branches of an ordinary if would have to
    // compile for J, and the angle and translation getters are called on different joint classes.
    constexpr bool revolute = std::is_same_v<J, knRevoluteJoint>;
    const auto length = [&](float metresOrRadians) -> double {
        if constexpr (revolute)
            return metresOrRadians * kRadiansToDegreesWide;
        else
            return metresOrRadians * d->unitScale;
    };
    switch (what) {
        case JointMotion::kPosition:
            if constexpr (revolute)
                return length(j->GetJointAngle());
            else
                return length(j->GetJointTranslation());
        // Speeds and motor strengths go out in the engine's units; the position and the limits are
        // what pass through the conversion.
        case JointMotion::kSpeed: return j->GetJointSpeed();
        // With a unitScale of 50, an upper limit of 3 on a sliding joint reads 150; on a revolute
        // joint, a limit of half pi reads 90.
        case JointMotion::kUpperLimit: return length(j->GetUpperLimit());
        case JointMotion::kLowerLimit: return length(j->GetLowerLimit());
        case JointMotion::kMotorSpeed: return j->m_motorSpeed;
        case JointMotion::kMotorStrength:
            if constexpr (revolute)
                return j->GetMotorTorque();
            else
                return j->GetMotorForce();
    }
    return 0.0;
}
} // namespace

intptr_t JointMotionValue(RunObjectData* d, intptr_t pass, knJointType type, JointMotion what) {
    // The type is the kind of joint the expression asks about, not the kind that was found.
    // JointOf compares the two, so a slider's id given to a revolute expression ends at the 0
    // below.
    knJoint* j = JointArg(d, pass);
    switch (type) {
        case e_revoluteJoint:
            if (auto* r = JointOf<knRevoluteJoint>(j, type)) return F(d, MotionOf(d, r, what));
            break;
        case e_prismaticJoint:
            if (auto* p = JointOf<knPrismaticJoint>(j, type)) return F(d, MotionOf(d, p, what));
            break;
        case e_lineJoint:
            if (auto* l = JointOf<knLineJoint>(j, type)) return F(d, MotionOf(d, l, what));
            break;
        default: break;
    }
    return F(d, 0.0);
}
intptr_t PulleyJointGround(RunObjectData* d, intptr_t pass, JointEnd end, Axis axis) {
    auto* p = JointOf<knPulleyJoint>(JointArg(d, pass), e_pulleyJoint);
    if (!p) return F(d, 0.0);
    return F(d, Pick(end == JointEnd::kFirst ? p->GetGroundAnchor2() : p->GetGroundAnchor1(), axis) * d->unitScale);
}
intptr_t PulleyJointLength(RunObjectData* d, intptr_t pass, JointEnd end) {
    auto* p = JointOf<knPulleyJoint>(JointArg(d, pass), e_pulleyJoint);
    if (!p) return F(d, 0.0);
    // Both lengths are measured by the engine and scaled here, whereas the ratio in
    // PulleyJointRatio is a plain number and is not.
    return F(d, (end == JointEnd::kFirst ? p->GetLength2() : p->GetLength1()) * d->unitScale);
}
intptr_t PulleyJointRatio(RunObjectData* d, intptr_t pass) {
    auto* p = JointOf<knPulleyJoint>(JointArg(d, pass), e_pulleyJoint);
    return F(d, p ? p->GetRatio() : 0.0f);
}
intptr_t GearJointRatio(RunObjectData* d, intptr_t pass) {
    auto* g = JointOf<knGearJoint>(JointArg(d, pass), e_gearJoint);
    return F(d, g ? g->GetRatio() : 0.0f);
}

// ---- Controllers

intptr_t ControllerNumBodies(RunObjectData* d, intptr_t pass) {
    knController* c = GetController(d, ExprInt(d, pass));
    // The bodies are counted by walking the list at each call, so the cost grows with the list. A
    // missing controller leaves the count at 0.
    int32_t n = 0;
    if (c)
        for (knControllerEdge* e = c->GetBodyList(); e; e = e->nextBody) ++n;
    return Int(n);
}
// The one argument is both the controller id and the position in its body list.
intptr_t ControllerBodyID(RunObjectData* d, intptr_t pass) {
    const int32_t n = ExprInt(d, pass);
    knBody* b = GetControllerBody(GetController(d, n), n);
    return Int(b ? b->GetUserData().bodyId : -1);
}

} // namespace kinetra
