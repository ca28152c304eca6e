/*
 * Declares the functions that carry out conditions, actions and expressions, with three small
 * templates that fit them to the catalogue. Control arrives through a plain function pointer of
 * one of three types: a routine with just those parameters is pointed at directly, and one with
 * extra parameters goes through ConditionWith, ActionWith or ExpressionWith, which append the
 * row's constants. The routines share their state through RunObjectData, where the current and
 * stored shape definitions live between calls. Order therefore matters for a definition: a New or
 * Load action makes it current, setters edit it, and a later action stores it or builds from it.
 */
#pragma once
// The routines the catalogue rows name. Each row of the catalogue holds the routine that runs
// its code; the routine tables wrap it in what every routine of its kind does first (find the
// object's data, install the argument reader, judge input afresh).
#include "Dynamics/Joints/knJoint.h"
#include "kinetra/extension/Kinetra.h"

namespace kinetra {

// What a row names: a condition answers its test, an action acts, an expression answers its
// result. A routine shared by a family takes the row's constant as a template argument.
using ConditionBody = bool (*)(RunObjectData* data, intptr_t first, intptr_t second);
using ActionBody = void (*)(RunObjectData* data);
using ExpressionBody = intptr_t (*)(RunObjectData* data, intptr_t passThrough);

// Each set of template arguments makes a separate function whose address fits ConditionBody, so a
// row holds one pointer and needs no room for the constants. ConditionWith<BodyIs,
// BodyProperty::kStatic>, for instance, calls BodyIs(data, first, second, BodyProperty::kStatic).
// The constants must stand in the order in which the routine declares its extra parameters.
template <auto Routine, auto... Constants> bool ConditionWith(RunObjectData* data, intptr_t first, intptr_t second) {
    return Routine(data, first, second, Constants...);
}
// ActionWith<QuickShape, Quick::kBox, BodyFrom::kId> is the action that adds a box to a body named
// by id. The constants are compile-time values, and a wrong count, or two enums given in the wrong
// order, stops the build instead of failing when the action runs.
template <auto Routine, auto... Constants> void ActionWith(RunObjectData* data) {
    Routine(data, Constants...);
}
// The passThrough value is handed on untouched, ahead of the constants:
// ExpressionWith<BodyPosition, Axis::kY> calls BodyPosition(data, passThrough, Axis::kY). A change
// to the leading parameters has to be made in the pointer type, in this wrapper and in the
// routines together.
template <auto Routine, auto... Constants> intptr_t ExpressionWith(RunObjectData* data, intptr_t passThrough) {
    return Routine(data, passThrough, Constants...);
}

// Where an action finds its body: an object parameter (its attached body), a body id, or a
// body id followed by an object whose position places what is added.
enum class BodyFrom { kObject, kId, kIdAtObject };

// ---- Conditions

bool IsRaised(RunObjectData* data, intptr_t first, intptr_t second);
// Has exactly the parameters of ConditionBody, so a row can name it without ConditionWith, as it
// can the other conditions here whose parameters end at second.
bool IsRaisedForType(RunObjectData* data, intptr_t first, intptr_t second);
bool IsRaisedBetweenTypes(RunObjectData* data, intptr_t first, intptr_t second);
// The row picks the flag by a pointer to a bool member of RunObjectData, so one routine answers
// for several settings. An int32_t field does not convert to this pointer type; IntSetting takes
// those for expressions.
bool WorldSettingIsOn(RunObjectData* data, intptr_t first, intptr_t second, bool RunObjectData::*setting);

// Both BodyIs and BodyOfObjectIs take this enum, so a value added here has to be handled on both
// paths, by body id and by object.
enum class BodyProperty { kSleeping, kFrozen, kStatic, kBullet };
bool BodyIs(RunObjectData* data, intptr_t first, intptr_t second, BodyProperty test);
bool BodyOfObjectIs(RunObjectData* data, intptr_t first, intptr_t second, BodyProperty test);

// kSensor is a different sort of test from the other three. In a shape definition isSensor is a
// flag that stands beside the type, so a circle can be a sensor as well, while polygon, circle and
// edge exclude one another.
enum class ShapeProperty { kSensor, kPolygon, kCircle, kEdge };
bool ShapeIs(RunObjectData* data, intptr_t first, intptr_t second, ShapeProperty test);
bool ShapeOfObjectIs(RunObjectData* data, intptr_t first, intptr_t second, ShapeProperty test);

// This condition and the seven after it take no constant from the row; what differs between two
// uses reaches them through data, first and second.
bool BodyTouchesBody(RunObjectData* data, intptr_t first, intptr_t second);
bool ShapeTouchesShape(RunObjectData* data, intptr_t first, intptr_t second);
bool BodyTouchesType(RunObjectData* data, intptr_t first, intptr_t second);
bool ShapeTouchesType(RunObjectData* data, intptr_t first, intptr_t second);
bool BodyOfObjectTouchesBody(RunObjectData* data, intptr_t first, intptr_t second);
bool ShapeOfObjectTouchesShape(RunObjectData* data, intptr_t first, intptr_t second);
bool BodyOfObjectTouchesType(RunObjectData* data, intptr_t first, intptr_t second);
bool ShapeOfObjectTouchesType(RunObjectData* data, intptr_t first, intptr_t second);

bool BodyIdIsValid(RunObjectData* data, intptr_t first, intptr_t second);
bool JointIdIsValid(RunObjectData* data, intptr_t first, intptr_t second);
bool ControllerIdIsValid(RunObjectData* data, intptr_t first, intptr_t second);

// ---- Actions on the world: update, reset, settings, collision types, attachments, debug drawing

void SetGravity(RunObjectData* data);
void SetTimeStep(RunObjectData* data);
void SetPositionIterations(RunObjectData* data);
void SetVelocityIterations(RunObjectData* data);
void SetContinuousPhysics(RunObjectData* data);
void SetWarmStarting(RunObjectData* data);
void RefilterShapes(RunObjectData* data);
// The row's constant may be a plain int such as -1, because ActionWith passes it as an ordinary
// argument and it converts to int8_t in the call.
void SetCollisionPair(RunObjectData* data, int8_t value); // 1 collide, -1 never, 0 as filtered
void AttachObjectToBody(RunObjectData* data);
void DetachObjectFromBody(RunObjectData* data);
void StartDebugDraw(RunObjectData* data);
void StopDebugDraw(RunObjectData* data);
void SetDebugDrawFlags(RunObjectData* data);
// The bit comes from the row as a constant, so several rows can share this routine, each with its
// own bit.
void SetDebugBit(RunObjectData* data, uint32_t bit);
void SetAutomaticUpdate(RunObjectData* data);
void MarkContactSensor(RunObjectData* data);

// ---- Shapes on bodies, the current shape definition and the stored ones

enum class Quick { kBox, kCircle, kPolygon, kEdge };
// Parameters are read in this order: the body (for kIdAtObject the object, then the body id), the
// size or vertex text, the x and y offsets, the angle for a box, the density for all but an edge
// chain, the friction and the elasticity. A box by id thus needs id, width, height, x, y, angle,
// density, friction, elasticity. An edge chain has its loop flag right after the text. The row's
// parameter list has to match, since each read takes the next one.
void QuickShape(RunObjectData* data, Quick kind, BodyFrom from);
// The current definition is not used up, so repeating the action gives like shapes to several
// bodies. Of the BodyFrom values only kObject is told apart; the other two both read a body id,
// and placing at an object is left to AddCurrentShapeAtObject.
void AddCurrentShape(RunObjectData* data, BodyFrom from);
// Reads the object first and the body id second. The definition's own coordinates act as an offset
// from the object's position, so a circle defined at (1, 0) lands one metre from it along the
// body's x axis.
void AddCurrentShapeAtObject(RunObjectData* data);
// A shape id of -1 takes off all the body's shapes. Another id names a single shape, and one that
// matches no shape changes nothing.
void RemoveShapesFromBody(RunObjectData* data, BodyFrom from);
void AddShapeFromString(RunObjectData* data, BodyFrom from);

// The previous current definition is freed along with any edits that were not stored, as with the
// next two actions. Setters for another kind then have no effect: after NewCircleDef, AddVertex
// leaves the circle alone.
void NewPolygonDef(RunObjectData* data);
void NewCircleDef(RunObjectData* data);
void NewEdgeChainDef(RunObjectData* data);
// The current definition becomes a copy, so later edits reach the stored one only through
// StoreCurrentShapeDef. When nothing is found under the id there is no current definition
// afterwards, and the setters do nothing until one is made.
void LoadStoredShapeDef(RunObjectData* data);
// Ids run from 0 to maxShapeDefs - 1 and others are ignored. The definition also stays current.
// With no current definition the slot is given null, which is just what ClearStoredShapeDef does.
void StoreCurrentShapeDef(RunObjectData* data);
void ClearStoredShapeDef(RunObjectData* data);
void CurrentShapeDefFromString(RunObjectData* data);
void StoredShapeDefFromString(RunObjectData* data);
// The field is a float member of the definition, such as its density, friction or restitution:
// ActionWith<SetShapeDefMaterial, &knShapeDef::friction>. The value is stored as read, with no
// pixel scaling.
void SetShapeDefMaterial(RunObjectData* data, float knShapeDef::*field);
void SetShapeDefCollisionType(RunObjectData* data);
void SetShapeDefSensor(RunObjectData* data);
void SetCircleDefDiameter(RunObjectData* data);
void SetCircleDefPosition(RunObjectData* data);
void SetPolygonDefBox(RunObjectData* data);
void SetEdgeChainDefLoop(RunObjectData* data);
// Shared by the setters for definitions and by those for existing shapes further down. In a
// definition the category and mask are unsigned 16-bit sets, while the group is a signed 16-bit
// number, so 65535 given as a group is kept as -1.
enum class FilterField { kCategory, kMask, kGroup };
void SetShapeDefFilter(RunObjectData* data, FilterField field);
// The parameter is a bit position from 0 to 15, not a mask: 3 stands for the value 8. Any field
// but kCategory edits the mask, so kGroup must not be passed.
void SetShapeDefFilterBit(RunObjectData* data, FilterField field, bool on); // category or mask

// The vertices of the current definition when it is of the chain's kind.
enum class VertexChain { kPolygon, kEdgeChain };
// A mismatch of kinds is silent in this whole family: with a polygon current, a row that passes
// kEdgeChain changes nothing and reports nothing.
void PrecacheVertices(RunObjectData* data, VertexChain chain);
void AddVertex(RunObjectData* data, VertexChain chain);
void RemoveVertex(RunObjectData* data, VertexChain chain);
void SetVertex(RunObjectData* data, VertexChain chain);
void InsertVertex(RunObjectData* data, VertexChain chain);
void ClearVertices(RunObjectData* data, VertexChain chain);
void TranslateVertices(RunObjectData* data, VertexChain chain);
void VerticesFromList(RunObjectData* data, VertexChain chain);

// ---- Controllers, rays, shape tests, the boundary, attachments, enumerations, stored definitions

void CreateBuoyancyController(RunObjectData* data);
void CreateConstantForceController(RunObjectData* data);
void CreateConstantAccelController(RunObjectData* data);
void CreateTensorDampingController(RunObjectData* data);
void CreateGravityController(RunObjectData* data);
// Whether the body joins or leaves is fixed by the row, so an adding and a removing action can
// share this routine and differ only in the last constant, true or false.
void SetControllerMembership(RunObjectData* data, BodyFrom from, bool member);
void ClearController(RunObjectData* data);
void DestroyController(RunObjectData* data);
enum class BuoyancyField { kNormal, kOffset, kDensity, kLinearDrag, kAngularDrag };
void SetBuoyancyField(RunObjectData* data, BuoyancyField field);
void SetBuoyancyVelocity(RunObjectData* data);
void SetConstantAccel(RunObjectData* data);
void SetConstantForce(RunObjectData* data);
void SetGravityControllerStrength(RunObjectData* data);
void SetGravityControllerMaxForce(RunObjectData* data);
void SetTensorDampingMaxTimestep(RunObjectData* data);
void SetTensorDampingMatrix(RunObjectData* data);

void CastRay(RunObjectData* data);
void CastRayThroughAll(RunObjectData* data);
void SetRayTargetType(RunObjectData* data);
void ClearRayTargetType(RunObjectData* data);
void SetRayMask(RunObjectData* data);
void ClearRayMask(RunObjectData* data);
void SetRayHitsStartingShapes(RunObjectData* data, bool on);
void TestShapesAtPoint(RunObjectData* data);
void TestShapesInZone(RunObjectData* data);

void SetWorldBoundary(RunObjectData* data);
void SetAttachmentOffset(RunObjectData* data);
void SetAttachmentRotation(RunObjectData* data);
void SetAttachmentDestruction(RunObjectData* data);
void EnumerateBodies(RunObjectData* data);
void EnumerateShapes(RunObjectData* data);
void EnumerateJointsOfWorld(RunObjectData* data);
void EnumerateEverything(RunObjectData* data);

void AddStoredShapeToBody(RunObjectData* data, BodyFrom from);
void AddObjectAsStoredShape(RunObjectData* data);
void CreateFromStoredAtObject(RunObjectData* data);
void CreateFromStoredAtPoint(RunObjectData* data);

// ---- Joints: quick joints, the current and stored definitions, and existing joints

enum class TwoBodyJoint { kRevolute, kPrismatic, kDistance, kLine, kPulley, kMaxMin };
// How the parameters name the two bodies is kept apart from which joint is made, so the two
// combine freely: six kinds and three namings allow up to eighteen actions from QuickTwoBodies.
enum class TwoBodyNaming { kObjectAndId, kTwoIds, kTwoObjects };
void QuickTwoBodies(RunObjectData* data, TwoBodyJoint kind, TwoBodyNaming naming);
// A gear has no entry in TwoBodyJoint, so the naming is the sole constant here.
void QuickGear(RunObjectData* data, TwoBodyNaming naming);
// Not a subset of TwoBodyJoint: kMouse is found only here, and kPulley and kMaxMin only there.
// Enumerators with the same name belong to different types and cannot stand in for each other.
enum class GroundJoint { kMouse, kRevolute, kPrismatic, kDistance, kLine };
void QuickToGround(RunObjectData* data, GroundJoint kind, BodyFrom from);

void NewCurrentJointDef(RunObjectData* data, knJointType type);
void LoadStoredJointDef(RunObjectData* data);
void StoreCurrentJointDef(RunObjectData* data);
void ClearStoredJointDef(RunObjectData* data);
void SetJointDefCollideConnected(RunObjectData* data);
// A joint to the ground, between two bodies named alike, or between an object's body and a body
// id in either order.
enum class JointEnds { kGround, kTwo, kReversible };
// The number of ends and the way of naming a body are separate constants and a row must give both,
// as in ActionWith<CreateJointFromCurrent, JointEnds::kTwo, BodyFrom::kId>.
void CreateJointFromCurrent(RunObjectData* data, JointEnds ends, BodyFrom from);
void CreateJointFromStored(RunObjectData* data, JointEnds ends, BodyFrom from);
void DestroyJointById(RunObjectData* data);
void DestroyJointOfBody(RunObjectData* data, BodyFrom from);

// The body or anchor an action calls first or second.
enum class JointEnd { kFirst, kSecond };
// In this setter and the next six the joint type leads the constants, so one routine can serve
// several joint kinds and the row says which is meant.
void SetJointDefAnchor(RunObjectData* data, knJointType type, JointEnd end);
void SetJointDefReferenceAngle(RunObjectData* data, knJointType type);
void EnableJointDefLimit(RunObjectData* data, knJointType type);
void EnableJointDefMotor(RunObjectData* data, knJointType type);
void SetJointDefLimits(RunObjectData* data, knJointType type);
void SetJointDefMotor(RunObjectData* data, knJointType type);
void SetJointDefAxis(RunObjectData* data, knJointType type);
void SetDistanceDefLength(RunObjectData* data);
void SetDistanceDefFrequency(RunObjectData* data);
void SetDistanceDefDamping(RunObjectData* data);
void SetMouseDefAnchor(RunObjectData* data);
void SetMouseDefFrequency(RunObjectData* data);
void SetMouseDefDamping(RunObjectData* data);
void SetMouseDefMaxForce(RunObjectData* data);
void SetGearDefJoint(RunObjectData* data, JointEnd end);
void SetGearDefRatio(RunObjectData* data);
void SetPulleyDefGroundAnchor(RunObjectData* data, JointEnd end);
void SetPulleyDefMaxLength(RunObjectData* data, JointEnd end);
void SetPulleyDefRatio(RunObjectData* data);

// An existing joint by its id, as the N-th joint of an object's body, or of a body id.
enum class JointLookup { kById, kOfObject, kOfBodyId };
enum class JointOp { kMotorOn, kMotorOff, kLimitsOn, kLimitsOff, kTarget };
// The constants go in the order type, lookup, operation. For one joint type, three lookups and
// five operations allow up to fifteen rows from this single routine.
void OperateJoint(RunObjectData* data, knJointType type, JointLookup how, JointOp op);
void SetMouseJointTarget(RunObjectData* data, JointLookup how);

// ---- Bodies: creation, the current and stored definitions, the state of bodies, their shapes

void QuickCreateAtObject(RunObjectData* data);
void QuickCreateAtPoint(RunObjectData* data);
void CreateFromCurrentAtObject(RunObjectData* data);
void CreateFromCurrentAtPoint(RunObjectData* data);
void QuickCreateFromStringAtObject(RunObjectData* data);
void QuickCreateFromStringAtPoint(RunObjectData* data);
void RemoveBody(RunObjectData* data, BodyFrom from);

void NewBodyDef(RunObjectData* data);
void LoadStoredBodyDef(RunObjectData* data);
void StoreCurrentBodyDef(RunObjectData* data);
void ClearStoredBodyDef(RunObjectData* data);
void SetBodyDefMassData(RunObjectData* data);
// Takes a float member of knBodyDef, where SetBodyDefFlag takes a bool one. The two pointer types
// do not convert, so a row that hands a flag to this setter fails to build.
void SetBodyDefDamping(RunObjectData* data, float knBodyDef::*field);
void SetBodyDefSleep(RunObjectData* data);
void SetBodyDefFlag(RunObjectData* data, bool knBodyDef::*field);
void SetBodyDefAutomaticMass(RunObjectData* data);
void CurrentBodyDefFromString(RunObjectData* data);
void StoredBodyDefFromString(RunObjectData* data);

// Lets the x and y rows share one routine, in actions and expressions alike. In an action the axis
// follows the BodyFrom value: ActionWith<SetBodyPosition, BodyFrom::kObject, Axis::kX>.
enum class Axis { kX, kY };
enum class Push { kForce, kImpulse };
enum class MassPart { kAll, kMass, kInertia, kCenter };
void SetBodyPlacement(RunObjectData* data, BodyFrom from);
void SetBodyPosition(RunObjectData* data, BodyFrom from, Axis axis);
void SetBodyAngle(RunObjectData* data, BodyFrom from);
void SetBodyLinearVelocity(RunObjectData* data, BodyFrom from);
void SetBodyAngularVelocity(RunObjectData* data, BodyFrom from);
void SetBodyVelocityComponent(RunObjectData* data, BodyFrom from, Axis axis);
void PushBody(RunObjectData* data, BodyFrom from, Push push);
void ApplyBodyTorque(RunObjectData* data, BodyFrom from);
void AllowBodySleep(RunObjectData* data, BodyFrom from);
void PutBodyToSleep(RunObjectData* data, BodyFrom from);
void WakeBody(RunObjectData* data, BodyFrom from);
void SetBodyMassData(RunObjectData* data, BodyFrom from, MassPart part);
void SetBodyMassFromShapes(RunObjectData* data, BodyFrom from);
void SetBodyBullet(RunObjectData* data, BodyFrom from);
// The row has to name a float member of knBody itself, so the member must be accessible where the
// row is written.
void SetBodyDamping(RunObjectData* data, BodyFrom from, float knBody::*field);

// Works on a shape that already exists, so the pointer is to a member of knShape. A pointer to a
// member of knShapeDef does not fit, even where the two fields share a name.
void SetShapeMaterial(RunObjectData* data, BodyFrom from, float knShape::*field);
void SetShapeDensity(RunObjectData* data, BodyFrom from);
void SetShapeCollisionType(RunObjectData* data, BodyFrom from);
void SetShapeSensor(RunObjectData* data, BodyFrom from);
void SetShapeFilter(RunObjectData* data, BodyFrom from, FilterField field);
void SetShapeFilterBit(RunObjectData* data, BodyFrom from, FilterField field, bool on); // category or mask
void RefilterShape(RunObjectData* data, BodyFrom from);

// The placeholder rows.
void DoNothing(RunObjectData* data);

// ---- Expressions: read-only views of the world in pixels and degrees. Each reads its own
// arguments.

enum class PointFrame { kWorld, kLocal };
// Together with Axis this picks one of the four numbers of a bounding box, for example kMin with
// kX for the lowest x.
enum class BoxCorner { kMin, kMax };
enum class JointMotion { kPosition, kSpeed, kUpperLimit, kLowerLimit, kMotorSpeed, kMotorStrength };

// ---- The world and its settings
intptr_t LastBodyID(RunObjectData* data, intptr_t passThrough);
intptr_t LastJointID(RunObjectData* data, intptr_t passThrough);
intptr_t LastControllerID(RunObjectData* data, intptr_t passThrough);
intptr_t Gravity(RunObjectData* data, intptr_t passThrough, Axis axis);
intptr_t BoundaryMin(RunObjectData* data, intptr_t passThrough, Axis axis);
intptr_t BoundaryMax(RunObjectData* data, intptr_t passThrough, Axis axis);
intptr_t TimeStep(RunObjectData* data, intptr_t passThrough);
intptr_t UnitScale(RunObjectData* data, intptr_t passThrough);
// The expression counterpart of WorldSettingIsOn, for settings held as int32_t; a bool or float
// member does not fit the pointer type.
intptr_t IntSetting(RunObjectData* data, intptr_t passThrough, int32_t RunObjectData::*field);
intptr_t NumProxies(RunObjectData* data, intptr_t passThrough);
intptr_t MaxProxies(RunObjectData* data, intptr_t passThrough);
intptr_t NumPairs(RunObjectData* data, intptr_t passThrough);
intptr_t MaxPairs(RunObjectData* data, intptr_t passThrough);
intptr_t NumBodies(RunObjectData* data, intptr_t passThrough);
intptr_t NumJoints(RunObjectData* data, intptr_t passThrough);
intptr_t NumContacts(RunObjectData* data, intptr_t passThrough);
intptr_t NumControllers(RunObjectData* data, intptr_t passThrough);

// ---- Ids of events, enumerations and tables
intptr_t EventId(RunObjectData* data, intptr_t passThrough, int32_t RunObjectData::*field);
intptr_t BodyFixedID(RunObjectData* data, intptr_t passThrough);
intptr_t BodyIndexID(RunObjectData* data, intptr_t passThrough);
intptr_t JointIndexID(RunObjectData* data, intptr_t passThrough);
intptr_t ControllerIndexID(RunObjectData* data, intptr_t passThrough);

// ---- The collision being raised
intptr_t CollisionInt(RunObjectData* data, intptr_t passThrough, int32_t CollisionInfo::*field);
// Kept apart from CollisionInt because the member pointers differ in type, and because a float
// turned into intptr_t by plain conversion would lose its fraction, 0.75 becoming 0.
intptr_t CollisionFloat(RunObjectData* data, intptr_t passThrough, float CollisionInfo::*field);
intptr_t CollSeparation(RunObjectData* data, intptr_t passThrough);

// ---- Bodies
intptr_t BodyVelocity(RunObjectData* data, intptr_t passThrough, Axis axis);
intptr_t BodyAngularVelocity(RunObjectData* data, intptr_t passThrough);
intptr_t ConvertPoint(RunObjectData* data, intptr_t passThrough, PointFrame to, Axis axis);
intptr_t LastConv(RunObjectData* data, intptr_t passThrough, Axis axis);
intptr_t BodyPosition(RunObjectData* data, intptr_t passThrough, Axis axis);
intptr_t BodyAngle(RunObjectData* data, intptr_t passThrough);
intptr_t BodyMass(RunObjectData* data, intptr_t passThrough);
intptr_t BodyInertia(RunObjectData* data, intptr_t passThrough);
intptr_t BodyCoM(RunObjectData* data, intptr_t passThrough, Axis axis);
intptr_t BodyNumShapes(RunObjectData* data, intptr_t passThrough);
intptr_t BodyNumJoints(RunObjectData* data, intptr_t passThrough);
intptr_t BodyJointID(RunObjectData* data, intptr_t passThrough);
intptr_t BodyVelocityAtPoint(RunObjectData* data, intptr_t passThrough, PointFrame frame, Axis axis);

// ---- Rays
intptr_t RayNumHits(RunObjectData* data, intptr_t passThrough);
// The last parameter points to a member that is itself an int32_t pointer. The row thereby chooses
// one of the id arrays in RayCastState, not an element of it.
intptr_t RayHit(RunObjectData* data, intptr_t passThrough, int32_t* RayCastState::*ids);
intptr_t RayPoint(RunObjectData* data, intptr_t passThrough, Axis axis);
intptr_t RayPointAngle(RunObjectData* data, intptr_t passThrough);

// ---- Shapes
intptr_t ShapeType(RunObjectData* data, intptr_t passThrough);
intptr_t ShapeMaterial(RunObjectData* data, intptr_t passThrough, float knShape::*field);
intptr_t ShapeCollType(RunObjectData* data, intptr_t passThrough);
intptr_t ShapeFilter(RunObjectData* data, intptr_t passThrough, FilterField field);
intptr_t ShapeSensor(RunObjectData* data, intptr_t passThrough);
intptr_t ShapeBB(RunObjectData* data, intptr_t passThrough, BoxCorner corner, Axis axis);
intptr_t PolygonShapeNumVerts(RunObjectData* data, intptr_t passThrough);
intptr_t PolygonShapeVertex(RunObjectData* data, intptr_t passThrough, Axis axis);
intptr_t PolygonShapeVertexAngle(RunObjectData* data, intptr_t passThrough);
intptr_t PolygonShapeCentroid(RunObjectData* data, intptr_t passThrough, Axis axis);
intptr_t CircleShapeRadius(RunObjectData* data, intptr_t passThrough);
intptr_t CircleShapeCenter(RunObjectData* data, intptr_t passThrough, Axis axis);
// JointEnd is borrowed here to tell an edge's two ends apart; no joint is involved.
intptr_t EdgeVertex(RunObjectData* data, intptr_t passThrough, JointEnd end, Axis axis);
intptr_t EdgeAngle(RunObjectData* data, intptr_t passThrough, JointEnd end);

// ---- Joints ("1" is the engine's side 2, as the joint actions name their bodies)
intptr_t JointBody(RunObjectData* data, intptr_t passThrough, JointEnd end);
intptr_t JointType(RunObjectData* data, intptr_t passThrough);
intptr_t JointAnchor(RunObjectData* data, intptr_t passThrough, JointEnd end, Axis axis);
intptr_t JointReactionForce(RunObjectData* data, intptr_t passThrough);
intptr_t JointReactionForceAxis(RunObjectData* data, intptr_t passThrough, Axis axis);
intptr_t JointReactionTorque(RunObjectData* data, intptr_t passThrough);
// The type and the wanted value are both constants, so a single routine covers up to six readings
// for each joint type. The type comes first, as in the joint setters.
intptr_t JointMotionValue(RunObjectData* data, intptr_t passThrough, knJointType type, JointMotion what);
intptr_t PulleyJointGround(RunObjectData* data, intptr_t passThrough, JointEnd end, Axis axis);
intptr_t PulleyJointLength(RunObjectData* data, intptr_t passThrough, JointEnd end);
intptr_t PulleyJointRatio(RunObjectData* data, intptr_t passThrough);
intptr_t GearJointRatio(RunObjectData* data, intptr_t passThrough);

// ---- Controllers
intptr_t ControllerNumBodies(RunObjectData* data, intptr_t passThrough);
intptr_t ControllerBodyID(RunObjectData* data, intptr_t passThrough);

} // namespace kinetra
