#pragma once
// The physics object: its stored data, its run-time record and the operations its conditions,
// actions and expressions share. One record per object, placed by the player right after the
// object's header and blocks; it owns a rigid-body world and names everything in it by ids.
#include "Collision/Shapes/knShape.h"
#include "Common/knMath.h"
#include "Common/knSettings.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knBodyUserData.h"
#include "Dynamics/knWorld.h"
#include "Dynamics/knWorldCallbacks.h"
#include "extension-interface/ExtensionInterface.h"
#include "extension-interface/ParamReader.h"
#include "extension-kit/PluginKit.h"

#include <cstddef>
#include <cstdint>

class knJoint;
class knController;
struct knJointDef;

namespace kinetra {

// ---- Stored object data, version 1, 180 bytes, little-endian.
inline constexpr uint32_t kEditDataSize = 180;
inline constexpr uint32_t kEditDataVersion = 1;
namespace EditOffset {
inline constexpr size_t kMaxBodies = 20;
inline constexpr size_t kMaxJoints = 24;
inline constexpr size_t kMaxBodyDefs = 28;
inline constexpr size_t kMaxShapeDefs = 32;
inline constexpr size_t kMaxJointDefs = 36;
inline constexpr size_t kGravityX = 40;
inline constexpr size_t kGravityY = 44;
inline constexpr size_t kBoundaryMaxX = 48;
inline constexpr size_t kBoundaryMaxY = 52;
inline constexpr size_t kBoundaryMinX = 56;
inline constexpr size_t kBoundaryMinY = 60;
inline constexpr size_t kUnitScale = 64;
inline constexpr size_t kAllowSleep = 68;
inline constexpr size_t kPositionIterations = 72;
inline constexpr size_t kVelocityIterations = 76;
inline constexpr size_t kTimeStep = 80;
inline constexpr size_t kUseWarmStarting = 84;
inline constexpr size_t kUsePositionCorrection = 85;
inline constexpr size_t kUseCCD = 86;
inline constexpr size_t kAnglesAreReal = 87;
inline constexpr size_t kAutomaticUpdate = 88;
inline constexpr size_t kSettings = 92;
inline constexpr size_t kMaxControllers = 176;
} // namespace EditOffset

// Capacities beyond this are refused: each table slot is a pointer and a stored capacity is
// outside input.
inline constexpr int32_t kMaxTableCapacity = 1 << 20;

// The authoring tool's property sheet. Nothing reads the table at run time.
using zrkit::PropertyRecord;
extern const PropertyRecord kPropertyTable[43];

// What the player is told of the kind; the counts are those of the catalogue rows.
inline constexpr zrkit::PluginDescription kPlugin = {
    .identifier = FourCharCode("KNTR"), .buildNumber = 248, .editDataSize = kEditDataSize,
    .editDataVersion = kEditDataVersion, .conditionCount = 72, .actionCount = 357, .expressionCount = 148};

// ---- Conversions at the boundary: pixels and degrees outside, metres and radians inside.
inline constexpr float kDegreesToRadians = -0.017453292f;
inline constexpr float kRadiansToDegrees = -57.29578f;
inline constexpr double kRadiansToDegreesWide = double(kRadiansToDegrees);
inline constexpr int32_t kNoId = -2; // none, and the ground body's id
inline constexpr int32_t kLastId = -1;

// ---- Expression arguments: the first fetch of an expression goes to the first-argument
// service, every later one to the next-argument service.
using zrplugin::ParamReader;
using zrplugin::ReadFirstParam;

// ---- Deferred events.
struct RunObjectData;
struct Callback {
    explicit Callback(int32_t id_ = 0) : id(id_) {}
    virtual ~Callback() = default;
    virtual void Fire(ObjectHeader* object, RunObjectData* data) { (void)object, (void)data; }
    Callback* next = nullptr;
    int32_t id;
};

struct CallbackQueue {
    Callback* head = nullptr;
    Callback* tail = nullptr;
};

// The data of the collision event being raised; CollideCallback carries one as its payload.
struct CollisionInfo {
    int32_t body1, body2;
    int32_t type1, type2;
    int32_t shape1, shape2;
    float pointX, pointY;
    float angle;
    float tangentImpulse;
    float normalImpulse;
    float velocityX, velocityY;
    float separation;
    float friction;
    float elasticity;
};
static_assert(sizeof(CollisionInfo) == 64);

struct RayCastState {
    knShape** hits = nullptr; // owned
    int32_t capacity = 0;
    knVec2 point{0.0f, 0.0f};
    knVec2 normal{0.0f, 0.0f};
    bool collideWithStartingShapes = false;
    // The part the contact filter's ray test sees.
    struct Filter {
        int32_t targetType = -1;
        uint16_t maskBits = 0xFFFF;
    } filter;
    int32_t hitCount = 0;
    // What each hit named when the cast ran (body id, shape number): the shapes themselves may
    // be gone by the time an expression asks.
    int32_t* hitBodies = nullptr; // owned, capacity entries
    int32_t* hitShapes = nullptr; // owned, capacity entries

    // Room for count hits, all cleared; false (and no room) when it cannot be had.
    bool Reserve(int32_t count);
    void Release();
};

class ContactListener;
class ContactFilter;
class DestructionListener;
class BoundaryListener;
class DebugDraw;

// The run-time record of one object, made by CreateRunObject and released by DestroyRunObject.
struct RunObjectData final : knOwner {
    RunObjectData(ObjectHeader* object_) : object(object_) {}
    ~RunObjectData() override = default;

    void DestroyAttachedObject(int32_t objectNumber, uint32_t objectStamp) override;
    uint32_t SetObjectBody(int32_t objectNumber, int32_t bodyId) override;
    void ForgetObjectBody(int32_t objectNumber, uint32_t objectStamp) override;

    ObjectHeader* object;
    ParamReader* reader = nullptr;
    int32_t* objectBodyMap = nullptr; // one entry per object number of the frame
    // The creation id of the object each number's entry was made for: the player gives a freed
    // number to the next object it makes, and that object is not the attached one. It is also
    // the stamp of the object's attachment nodes.
    uint16_t* objectCreationIds = nullptr;
    int32_t objectBodyMapSize = 0;
    int32_t maxBodies = 0, maxJoints = 0, maxBodyDefs = 0, maxShapeDefs = 0, maxJointDefs = 0,
            maxControllers = 0;
    CallbackQueue queue;
    RayCastState ray;
    int32_t lastBodyId = kNoId, lastJointId = kNoId, lastControllerId = kNoId;
    knBody** bodies = nullptr;
    knJoint** joints = nullptr;
    knBodyDef** bodyDefs = nullptr;
    knJointDef** jointDefs = nullptr;
    knShapeDef** shapeDefs = nullptr;
    knController** controllers = nullptr;
    BoundaryListener* boundaryListener = nullptr;
    ContactListener* contactListener = nullptr;
    DestructionListener* destructionListener = nullptr;
    ContactFilter* contactFilter = nullptr;
    DebugDraw* debugDraw = nullptr;
    int32_t overlayObject = -1; // object number of the overlay, -1 none
    bool debugDrawOn = false;
    knWorld* world = nullptr;
    int32_t eventBodyId = kNoId, eventJointId = kNoId, eventShapeId = kNoId;
    int32_t enumBodyId = kNoId, enumJointId = kNoId, enumShapeId = kNoId;
    CollisionInfo collision{};
    knVec2 storedGravity{0.0f, 0.0f};
    knVec2 lastConv{0.0f, 0.0f};
    knAABB worldBoundary{};
    float unitScale = 1.0f;
    knBodyDef* currentBodyDef = nullptr;
    knJointDef* currentJointDef = nullptr;
    knShapeDef* currentShapeDef = nullptr;
    bool allowSleep = false;
    int32_t positionIterations = 1, velocityIterations = 1;
    float timeStep = 0.0f;
    bool useWarmStarting = false, usePositionCorrection = false, useCCD = false, anglesAreReal = false,
         automaticUpdate = false;
    knWorldSettings settings{};
    int8_t collisionTypes[32 * 32] = {};
    bool contactSensorFlag = false;
    // Counts world replacements, so that a walk raising events notices a reset under it.
    uint32_t worldGeneration = 0;
    // Depth of running flushes; only the outermost one drains the queue.
    int32_t flushDepth = 0;
    // Creation id of the overlay object, which must still match when it is drawn into.
    uint16_t overlayCreationId = 0;
    // Set when a parameter of the running action was refused; the action then does nothing.
    bool inputRefused = false;
};

// The target of the running action, or null once any of its parameters was refused.
template <class T> T* Accept(const RunObjectData* data, T* target) {
    return data->inputRefused ? nullptr : target;
}
inline bool InputAccepted(const RunObjectData* data) {
    return !data->inputRefused;
}

// The record of an object; null when it was never built.
RunObjectData* DataOf(ObjectHeader* object);

// ---- World lifecycle and update.
bool CreateWorld(RunObjectData* data);
void ResetWorld(RunObjectData* data);
void UpdateWorld(RunObjectData* data);
void QueueCallback(RunObjectData* data, Callback* callback);
void FlushCallbacks(RunObjectData* data);
void DeleteCallbacks(RunObjectData* data);
bool CreateListeners(RunObjectData* data);
void DeleteListeners(RunObjectData* data);

// ---- Host services.
FrameRunState* FrameOf(const RunObjectData* data);
// Raises a triggered condition; the events have run when it returns.
void Raise(RunObjectData* data, int32_t condition);
intptr_t ActionParam(RunObjectData* data, intptr_t wantedType);
inline int32_t IntParam(RunObjectData* data) {
    return int32_t(ActionParam(data, WantedType::kInteger));
}
const char* TextParam(RunObjectData* data);

// ---- Checked readers. What an event program hands over is outside input: an object
// parameter may carry any value, a number may be infinite or not a number.

using zrkit::LiveObject;
// An object parameter of an action, checked against the frame's object table.
ObjectHeader* ObjectParam(RunObjectData* data);
// The object parameter record a condition was handed as its first value: only the record the
// parameter cursor stands on, and only when it is of the object type.
const EventParameter* ObjectParameterRecord(RunObjectData* data, intptr_t value);
// The same for an object parameter a condition reads through the parameter service.
const EventParameter* ConditionObjectParam(RunObjectData* data);
// A number parameter, as it is; one that is not finite refuses the running action (see Accept).
float FloatParam(RunObjectData* data);
// Marks the running action's input as refused.
void RefuseInput(RunObjectData* data);
// Accept (above): every action reads all its parameters, then acts only on what it answers.
// A value the plug-in converted (pixels to metres, degrees to radians) must stay finite too.
bool Finite(float v);
bool Finite(const knVec2& v);
// Pixels to metres; a result that is not finite refuses the running action.
float ToMetres(RunObjectData* data, float pixels);
knVec2 ToMetres(RunObjectData* data, float x, float y);
// A box whose corners are finite, the lower one not above the upper one.
bool BoxIsProper(const knAABB& box);

// A pixel or degree value going out to the player as an integer: a body may lie (or turn)
// farther than 32 bits count, and a conversion out of range is undefined. Not a number gives 0.
inline int32_t ClampToInt(double v) {
    if (!(v == v)) return 0;
    return v <= -2147483648.0 ? INT32_MIN : v >= 2147483647.0 ? INT32_MAX : int32_t(v);
}

// Ceiling of the iteration counts of a step: a count past it only makes a step take forever.
inline constexpr int32_t kMaxIterations = 256;
// Expression argument fetches through the reader.
int32_t ExprInt(RunObjectData* data, intptr_t passThrough);
float ExprFloat(RunObjectData* data, intptr_t passThrough);
// A float result: the bits of the nearest 32-bit float, with the header's float flag set.
intptr_t FloatToResult(RunObjectData* data, double value);

using FilterPredicate = bool (*)(RunObjectData* data, ObjectHeader* instance, const void* extra);
// Narrows the selection of the objects an object parameter names to those the predicate keeps.
bool FilterSelectedObjects(RunObjectData* data, const EventParameter* parameter, const void* extra,
                           FilterPredicate predicate);

// ---- Id tables.
knBody* GetBody(const RunObjectData* data, int32_t id);
knJoint* GetJoint(const RunObjectData* data, int32_t id);
knController* GetController(const RunObjectData* data, int32_t id);
knBodyDef* GetBodyDef(const RunObjectData* data, int32_t id);
knJointDef* GetJointDef(const RunObjectData* data, int32_t id);
knShapeDef* GetShapeDef(const RunObjectData* data, int32_t id);
int32_t FindFreeSlot(void* const* table, int32_t capacity);
knShape* GetBodyShape(knBody* body, int32_t n);
knJoint* GetBodyJoint(knBody* body, int32_t n);
knBody* GetControllerBody(knController* controller, int32_t n);
void NumberBodyShapes(RunObjectData* data, knBody* body);
// count + 1 separators ("," or ";"); none for an odd count. Entries that do not convert are 0.
float* ParseCsvFloats(const char* text, int32_t* count);
void CopyBodyDef(const knBodyDef* source, knBodyDef** slot);
void CopyShapeDef(const knShapeDef* source, knShapeDef** slot);
void CopyJointDef(const knJointDef* source, knJointDef** slot);
bool PrepareJointDef(knJointDef* def, RunObjectData* data);
void ClearTables(RunObjectData* data);
void DeleteDefinitions(RunObjectData* data);
// The combined matrix value of a pair of collision types; types outside 0..31 give 0.
int8_t CollisionPairValue(const RunObjectData* data, int32_t type1, int32_t type2);

// ---- Attachments.
// The object is the one its number's entry was made for, and that entry names a body.
bool IsObjectAttached(const RunObjectData* data, const ObjectHeader* object);
// The object under the node's number, when it is still the one the node was made for.
ObjectHeader* AttachedObject(const RunObjectData* data, const Attachment& node);
knBody* BodyOfObject(const RunObjectData* data, const ObjectHeader* object);
void DetachObject(RunObjectData* data, const ObjectHeader* object);
// The object's angle in degrees, read as the stored flag says; 0 without a motion part.
float ObjectAngle(const RunObjectData* data, ObjectHeader* object);

// ---- Definition strings.
bool ReadShapeString(const char* text, knShapeDef** out, const RunObjectData* data);
bool ReadBodyString(const char* text, knBodyDef** out, const RunObjectData* data);

// ---- The routine tables handed to the player.
zrkit::RoutineTables Routines();

} // namespace kinetra
