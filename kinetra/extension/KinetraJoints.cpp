// Actions that make, define, change and remove joints. An action names its bodies first and
// second; the engine's body 1 is the body named second unless the action says otherwise, while
// every anchor stays with the body its text names it for.
#include "Dynamics/Joints/knDistanceJoint.h"
#include "Dynamics/Joints/knGearJoint.h"
#include "Dynamics/Joints/knJoint.h"
#include "Dynamics/Joints/knLineJoint.h"
#include "Dynamics/Joints/knMaxMinJoint.h"
#include "Dynamics/Joints/knMouseJoint.h"
#include "Dynamics/Joints/knPrismaticJoint.h"
#include "Dynamics/Joints/knPulleyJoint.h"
#include "Dynamics/Joints/knRevoluteJoint.h"
#include "kinetra/extension/KinetraBodies.h"
#include "kinetra/extension/KinetraRoutines.h"

#include <cmath>
#include <memory>
#include <new>
#include <type_traits>

namespace kinetra {

namespace {

constexpr double kDegreeWide = 0.017453292f; // the single-precision constant, widened

// A body an action names, read from its parameter.
struct Named {
    knBody* body = nullptr;
    static Named ById(RunObjectData* data) { return Named{GetBody(data, IntParam(data))}; }
    static Named ByObject(RunObjectData* data) { return Named{BodyOfObject(data, ObjectParam(data))}; }
    static Named Read(RunObjectData* data, bool byObject) { return byObject ? ByObject(data) : ById(data); }
};

int32_t IdOf(knBody* body) {
    return body->GetUserData().bodyId;
}

int32_t FreeJointSlot(RunObjectData* data) {
    return FindFreeSlot(reinterpret_cast<void* const*>(data->joints), data->maxJoints);
}

void CountJoint(knBody* body, int32_t delta) {
    if (body && IdOf(body) != kNoId) body->GetUserData().jointCount += delta;
}

// Creates the joint into its slot and counts it on the bodies it links. Those are the joint's
// own: a gear links the moving bodies of its two joints, whatever bodies were named with it.
void CreateIntoSlot(RunObjectData* data, knJointDef* def, int32_t slot) {
    // Inside the step (an event of a collision being evaluated) the joints are being solved: a
    // joint made then is refused, as a body is.
    if (!StructureOpen(data)) {
        data->lastJointId = kNoId;
        return;
    }
    def->userData.body1Id = IdOf(def->body1);
    def->userData.body2Id = IdOf(def->body2);
    def->userData.jointId = slot;
    // Input the engine would report (a number that is not one, limits out of order) makes none.
    knJoint* joint = InputAccepted(data) && JointDefIsSound(def) ? data->world->CreateJoint(def) : nullptr;
    data->joints[slot] = joint;
    if (!joint) {
        data->lastJointId = kNoId;
        return;
    }
    knJointUserData& user = joint->GetUserData();
    user.body1Id = IdOf(joint->GetBody1());
    user.body2Id = IdOf(joint->GetBody2());
    CountJoint(joint->GetBody1(), 1);
    CountJoint(joint->GetBody2(), 1);
    data->lastJointId = slot;
}

knVec2 Pixels(RunObjectData* data, float x, float y) {
    return ToMetres(data, x, y);
}

// A point given local to a body (flag 1) becomes a world point.
knVec2 WorldPoint(const knVec2& p, int32_t isLocal, const knBody* body) {
    return isLocal == 1 ? body->GetWorldPoint(p) : p;
}

knVec2 Axis(float degrees) {
    const double phi = double(degrees) * -kDegreeWide;
    return knVec2(float(std::cos(phi)), float(std::sin(phi)));
}

struct Anchor {
    float x = 0, y = 0;
    int32_t local = 0;
    void Read(RunObjectData* data) {
        x = FloatParam(data);
        y = FloatParam(data);
        local = IntParam(data);
    }
};

enum class Kind { kRevolute, kPrismatic, kDistance, kLine, kPulley, kMaxMin };

enum class Naming { kObjectAndId, kTwoIds, kTwoObjects };

// Quick joints between two bodies.
void QuickTwoBodies(RunObjectData* data, Kind kind, Naming naming) {
    Named first, second;
    switch (naming) {
        case Naming::kObjectAndId:
            first = Named::ByObject(data);
            second = Named::ById(data);
            break;
        case Naming::kTwoIds:
            first = Named::ById(data);
            second = Named::ById(data);
            break;
        case Naming::kTwoObjects:
            first = Named::ByObject(data);
            second = Named::ByObject(data);
            break;
    }
    Anchor a1, a2;
    float angle = 0, ratio = 1, ground[4] = {}, limits[2] = {};
    int32_t collide = 0, reverse = 0;
    switch (kind) {
        case Kind::kRevolute: a1.Read(data); break;
        case Kind::kPrismatic:
        case Kind::kLine:
            a1.Read(data);
            angle = FloatParam(data);
            break;
        case Kind::kDistance:
        case Kind::kMaxMin:
            a1.Read(data);
            a2.Read(data);
            break;
        case Kind::kPulley:
            a1.Read(data);
            a2.Read(data);
            for (float& g : ground) g = FloatParam(data);
            ratio = FloatParam(data);
            break;
    }
    collide = IntParam(data);
    if (kind == Kind::kMaxMin) {
        limits[0] = FloatParam(data);
        limits[1] = FloatParam(data);
    }
    if (naming == Naming::kObjectAndId) reverse = IntParam(data);
    if (kind == Kind::kPulley && !(ratio > KN_FLT_EPSILON)) RefuseInput(data); // a ratio it divides by
    if (!first.body || !second.body || !InputAccepted(data)) return;
    const int32_t slot = FreeJointSlot(data);
    if (slot < 0) return;

    // Engine order: the body named second is body 1, unless reversed (or the one exception).
    bool firstIsBody1 = reverse != 0;
    if (kind == Kind::kDistance && naming == Naming::kTwoIds) firstIsBody1 = true;
    knBody* b1 = firstIsBody1 ? first.body : second.body;
    knBody* b2 = firstIsBody1 ? second.body : first.body;

    std::unique_ptr<knJointDef> def;
    switch (kind) {
        case Kind::kRevolute:
        case Kind::kPrismatic:
        case Kind::kLine: {
            // One anchor shared by both bodies; its mode names the frame it is given in.
            knVec2 anchor = Pixels(data, a1.x, a1.y);
            if (a1.local == 1)
                anchor = first.body->GetWorldPoint(anchor);
            else if (a1.local == 2)
                anchor = second.body->GetWorldPoint(anchor);
            if (kind == Kind::kRevolute) {
                auto d = std::make_unique<knRevoluteJointDef>();
                d->Initialize(b1, b2, anchor);
                def = std::move(d);
            } else if (kind == Kind::kPrismatic) {
                auto d = std::make_unique<knPrismaticJointDef>();
                d->Initialize(b1, b2, anchor, Axis(angle));
                def = std::move(d);
            } else {
                auto d = std::make_unique<knLineJointDef>();
                d->Initialize(b1, b2, anchor, Axis(angle));
                def = std::move(d);
            }
            break;
        }
        case Kind::kDistance:
        case Kind::kPulley:
        case Kind::kMaxMin: {
            const knVec2 p1 = WorldPoint(Pixels(data, a1.x, a1.y), a1.local, first.body);
            const knVec2 p2 = WorldPoint(Pixels(data, a2.x, a2.y), a2.local, second.body);
            const knVec2& on1 = firstIsBody1 ? p1 : p2;
            const knVec2& on2 = firstIsBody1 ? p2 : p1;
            if (kind == Kind::kDistance) {
                auto d = std::make_unique<knDistanceJointDef>();
                d->Initialize(b1, b2, on1, on2);
                def = std::move(d);
            } else if (kind == Kind::kPulley) {
                const knVec2 g1 = Pixels(data, ground[0], ground[1]); // the first-named body's
                const knVec2 g2 = Pixels(data, ground[2], ground[3]);
                auto d = std::make_unique<knPulleyJointDef>();
                d->Initialize(b1, b2, firstIsBody1 ? g1 : g2, firstIsBody1 ? g2 : g1, on1, on2, ratio, 0.0f);
                def = std::move(d);
            } else {
                auto d = std::make_unique<knMaxMinJointDef>();
                d->Initialize(b1, b2, on1, on2, limits[0] / data->unitScale, limits[1] / data->unitScale);
                def = std::move(d);
            }
            break;
        }
    }
    def->collideConnected = collide != 0;
    CreateIntoSlot(data, def.get(), slot);
}

void QuickGear(RunObjectData* data, bool firstByObject, bool secondByObject) {
    const Named first = Named::Read(data, firstByObject);
    knJoint* firstJoint = GetJoint(data, IntParam(data));
    const Named second = Named::Read(data, secondByObject);
    knJoint* secondJoint = GetJoint(data, IntParam(data));
    const float ratio = FloatParam(data);
    if (!first.body || !second.body || !firstJoint || !secondJoint) return;
    const auto touches = [](knJoint* j, knBody* b) { return j->GetBody1() == b || j->GetBody2() == b; };
    if (!touches(secondJoint, second.body) || !touches(firstJoint, first.body)) return;
    const int32_t slot = FreeJointSlot(data);
    if (slot < 0) return;
    knGearJointDef def;
    def.body1 = second.body;
    def.body2 = first.body;
    def.joint1 = secondJoint;
    def.joint2 = firstJoint;
    def.ratio = ratio;
    def.collideConnected = false;
    CreateIntoSlot(data, &def, slot);
}

enum class OneBody { kMouse, kRevolute, kPrismatic, kDistance, kLine };

// Quick joints from the ground body (engine body 1) to one body.
void QuickToGround(RunObjectData* data, OneBody kind, bool byObject) {
    const Named named = Named::Read(data, byObject);
    float x = FloatParam(data);
    float y = FloatParam(data);
    float maxForce = 0, angle = 0;
    int32_t local = 0;
    Anchor second;
    if (kind == OneBody::kMouse) {
        maxForce = FloatParam(data);
    } else {
        local = IntParam(data);
        if (kind == OneBody::kPrismatic || kind == OneBody::kLine) angle = FloatParam(data);
        if (kind == OneBody::kDistance) second.Read(data);
    }
    knBody* body = named.body;
    knBody* ground = data->world->GetGroundBody();
    if (!body || !ground) return;
    const int32_t slot = FreeJointSlot(data);
    if (slot < 0) return;
    const knVec2 anchor = WorldPoint(Pixels(data, x, y), local, body);
    std::unique_ptr<knJointDef> def;
    switch (kind) {
        case OneBody::kMouse: {
            auto d = std::make_unique<knMouseJointDef>();
            d->body1 = ground;
            d->body2 = body;
            d->target = Pixels(data, x, y);
            d->maxForce = maxForce;
            def = std::move(d);
            break;
        }
        case OneBody::kRevolute: {
            auto d = std::make_unique<knRevoluteJointDef>();
            d->Initialize(ground, body, anchor);
            def = std::move(d);
            break;
        }
        case OneBody::kPrismatic: {
            auto d = std::make_unique<knPrismaticJointDef>();
            d->Initialize(ground, body, anchor, Axis(angle));
            def = std::move(d);
            break;
        }
        case OneBody::kLine: {
            auto d = std::make_unique<knLineJointDef>();
            d->Initialize(ground, body, anchor, Axis(angle));
            def = std::move(d);
            break;
        }
        case OneBody::kDistance: {
            // Both anchors, the ground's one too, are read in the body's frame when local.
            const knVec2 other = WorldPoint(Pixels(data, second.x, second.y), second.local, body);
            auto d = std::make_unique<knDistanceJointDef>();
            d->Initialize(ground, body, anchor, other);
            def = std::move(d);
            break;
        }
    }
    def->collideConnected = false;
    CreateIntoSlot(data, def.get(), slot);
}

// ---- Definitions.

knJointDef* NewJointDef(int32_t type) {
    switch (type) {
        case e_revoluteJoint: return new (std::nothrow) knRevoluteJointDef;
        case e_prismaticJoint: return new (std::nothrow) knPrismaticJointDef;
        case e_distanceJoint: return new (std::nothrow) knDistanceJointDef;
        case e_lineJoint: return new (std::nothrow) knLineJointDef;
        case e_pulleyJoint: return new (std::nothrow) knPulleyJointDef;
        case e_mouseJoint: return new (std::nothrow) knMouseJointDef;
        case e_gearJoint: return new (std::nothrow) knGearJointDef;
        default: return nullptr;
    }
}

void ReplaceCurrentJointDef(RunObjectData* data, knJointDef* def) {
    delete data->currentJointDef;
    data->currentJointDef = def;
}

enum class Ends { kGround, kTwo, kReversible };

void CreateFromDefinition(RunObjectData* data, knJointDef* def, Ends ends, bool byObject) {
    Named first, second;
    int32_t reverse = 0;
    switch (ends) {
        case Ends::kGround: first = Named::Read(data, byObject); break;
        case Ends::kTwo:
            first = Named::Read(data, byObject);
            second = Named::Read(data, byObject);
            break;
        case Ends::kReversible:
            first = Named::ByObject(data);
            second = Named::ById(data);
            reverse = IntParam(data);
            break;
    }
    if (!def || !first.body) return;
    if (ends == Ends::kGround) second.body = data->world->GetGroundBody();
    if (!second.body) return;
    const int32_t slot = FreeJointSlot(data);
    if (slot < 0) return;
    // With the ground as one end, the ground is engine body 1.
    const bool firstIsBody1 = ends == Ends::kReversible && reverse != 0;
    def->body1 = firstIsBody1 ? first.body : second.body;
    def->body2 = firstIsBody1 ? second.body : first.body;
    if (!PrepareJointDef(def, data)) return;
    CreateIntoSlot(data, def, slot);
}

void RemoveJoint(RunObjectData* data, knJoint* joint) {
    // A locked world keeps the joint, its counts and its slot, as it keeps a body.
    if (!joint || !StructureOpen(data)) return;
    const knJointUserData user = joint->GetUserData();
    for (int32_t id : {user.body1Id, user.body2Id})
        if (id >= 0)
            if (knBody* b = GetBody(data, id)) --b->GetUserData().jointCount;
    data->world->DestroyJoint(joint);
    if (user.jointId >= 0 && user.jointId < data->maxJoints && data->joints[user.jointId] == joint)
        data->joints[user.jointId] = nullptr;
}

// Every setter reads its parameters first: a refused one leaves the definition as it was.
template <class D> D* CurrentAs(RunObjectData* data, int32_t type) {
    knJointDef* def = Accept(data, data->currentJointDef);
    return def && def->type == type ? static_cast<D*>(def) : nullptr;
}

// Anchor setters: "First Body" is the engine's side 2.
template <class D> void SetAnchor(RunObjectData* data, int32_t type, bool firstBody) {
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    const int32_t mode = IntParam(data);
    if (D* d = CurrentAs<D>(data, type)) {
        (firstBody ? d->anchor2 : d->anchor1) = Pixels(data, x, y);
        (firstBody ? d->anchorMode2 : d->anchorMode1) = uint8_t(mode);
    }
}

bool DefinitionSetter(int32_t code, RunObjectData* data) {
    const float s = data->unitScale;
    switch (code) {
        case 178: SetAnchor<knRevoluteJointDef>(data, e_revoluteJoint, true); return true;
        case 179: SetAnchor<knRevoluteJointDef>(data, e_revoluteJoint, false); return true;
        case 195: SetAnchor<knPrismaticJointDef>(data, e_prismaticJoint, true); return true;
        case 196: SetAnchor<knPrismaticJointDef>(data, e_prismaticJoint, false); return true;
        case 203: SetAnchor<knLineJointDef>(data, e_lineJoint, true); return true;
        case 204: SetAnchor<knLineJointDef>(data, e_lineJoint, false); return true;
        case 211: SetAnchor<knDistanceJointDef>(data, e_distanceJoint, true); return true;
        case 212: SetAnchor<knDistanceJointDef>(data, e_distanceJoint, false); return true;
        case 223: SetAnchor<knPulleyJointDef>(data, e_pulleyJoint, true); return true;
        case 224: SetAnchor<knPulleyJointDef>(data, e_pulleyJoint, false); return true;
        case 180:
        case 197: {
            const float a = FloatParam(data);
            const float radians = float(double(a) * -kDegreeWide);
            if (auto* r = CurrentAs<knRevoluteJointDef>(data, e_revoluteJoint); r && code == 180)
                r->referenceAngle = radians;
            if (auto* p = CurrentAs<knPrismaticJointDef>(data, e_prismaticJoint); p && code == 197)
                p->referenceAngle = radians;
            return true;
        }
        case 181:
        case 182:
        case 198:
        case 199:
        case 206:
        case 207: {
            const bool on = IntParam(data) != 0;
            const bool limit = code == 181 || code == 198 || code == 206;
            if (code <= 182) {
                if (auto* r = CurrentAs<knRevoluteJointDef>(data, e_revoluteJoint))
                    (limit ? r->enableLimit : r->enableMotor) = on;
            } else if (code <= 199) {
                if (auto* p = CurrentAs<knPrismaticJointDef>(data, e_prismaticJoint))
                    (limit ? p->enableLimit : p->enableMotor) = on;
            } else if (auto* l = CurrentAs<knLineJointDef>(data, e_lineJoint)) {
                (limit ? l->enableLimit : l->enableMotor) = on;
            }
            return true;
        }
        case 183:
        case 184:
        case 200:
        case 201:
        case 208:
        case 209: {
            const float a = FloatParam(data);
            const float b = FloatParam(data);
            if (code == 183) {
                if (auto* r = CurrentAs<knRevoluteJointDef>(data, e_revoluteJoint)) {
                    r->lowerAngle = float(double(a) * kDegreeWide);
                    r->upperAngle = float(double(b) * kDegreeWide);
                }
            } else if (code == 184) {
                if (auto* r = CurrentAs<knRevoluteJointDef>(data, e_revoluteJoint)) {
                    r->motorSpeed = a;
                    r->maxMotorTorque = b;
                }
            } else if (code == 200 || code == 201) {
                if (auto* p = CurrentAs<knPrismaticJointDef>(data, e_prismaticJoint)) {
                    if (code == 200)
                        p->lowerTranslation = a / s, p->upperTranslation = b / s;
                    else
                        p->motorSpeed = a, p->maxMotorForce = b;
                }
            } else if (auto* l = CurrentAs<knLineJointDef>(data, e_lineJoint)) {
                if (code == 208)
                    l->lowerTranslation = a / s, l->upperTranslation = b / s;
                else
                    l->motorSpeed = a, l->maxMotorForce = b;
            }
            return true;
        }
        case 202:
        case 210: {
            const float a = FloatParam(data);
            const int32_t mode = IntParam(data);
            const float radians = float(double(a) * -kDegreeWide);
            if (auto* p = CurrentAs<knPrismaticJointDef>(data, e_prismaticJoint); p && code == 202)
                p->axisAngle = radians, p->axisAngleMode = uint8_t(mode);
            if (auto* l = CurrentAs<knLineJointDef>(data, e_lineJoint); l && code == 210)
                l->axisAngle = radians, l->axisAngleMode = uint8_t(mode);
            return true;
        }
        case 213: {
            const float length = FloatParam(data);
            const int32_t absolute = IntParam(data);
            if (auto* d = CurrentAs<knDistanceJointDef>(data, e_distanceJoint))
                d->lengthValue = length / s, d->lengthAbsolute = uint8_t(absolute);
            return true;
        }
        case 214:
        case 215: {
            const float v = FloatParam(data);
            if (auto* d = CurrentAs<knDistanceJointDef>(data, e_distanceJoint))
                (code == 214 ? d->frequencyHz : d->dampingRatio) = v;
            return true;
        }
        case 216: {
            const float x = FloatParam(data);
            const float y = FloatParam(data);
            const int32_t flag = IntParam(data);
            if (auto* m = CurrentAs<knMouseJointDef>(data, e_mouseJoint))
                m->anchor = Pixels(data, x, y), m->anchorMode = uint8_t(flag);
            return true;
        }
        case 217:
        case 218:
        case 219: {
            const float v = FloatParam(data);
            if (auto* m = CurrentAs<knMouseJointDef>(data, e_mouseJoint))
                (code == 217 ? m->frequencyHz : code == 218 ? m->dampingRatio : m->maxForce) = v;
            return true;
        }
        case 220:
        case 221: {
            const int32_t joint = IntParam(data);
            const int32_t flag = IntParam(data);
            if (auto* g = CurrentAs<knGearJointDef>(data, e_gearJoint)) {
                (code == 220 ? g->jointRef2 : g->jointRef1) = joint;
                (code == 220 ? g->jointRefMode2 : g->jointRefMode1) = uint8_t(flag);
            }
            return true;
        }
        case 222: {
            const float v = FloatParam(data);
            if (auto* g = CurrentAs<knGearJointDef>(data, e_gearJoint)) g->ratio = v;
            return true;
        }
        case 225:
        case 226: {
            const float x = FloatParam(data);
            const float y = FloatParam(data);
            const int32_t mode = IntParam(data);
            if (auto* p = CurrentAs<knPulleyJointDef>(data, e_pulleyJoint)) {
                (code == 225 ? p->groundAnchorValue2 : p->groundAnchorValue1) = Pixels(data, x, y);
                (code == 225 ? p->groundAnchorMode2 : p->groundAnchorMode1) = uint8_t(mode);
            }
            return true;
        }
        case 227:
        case 228: {
            const float length = FloatParam(data);
            const int32_t absolute = IntParam(data);
            if (auto* p = CurrentAs<knPulleyJointDef>(data, e_pulleyJoint)) {
                (code == 227 ? p->maxLengthValue2 : p->maxLengthValue1) = length / s;
                (code == 227 ? p->maxLengthAbsolute2 : p->maxLengthAbsolute1) = uint8_t(absolute);
            }
            return true;
        }
        case 229: {
            const float v = FloatParam(data);
            if (auto* p = CurrentAs<knPulleyJointDef>(data, e_pulleyJoint)) p->ratio = v;
            return true;
        }
        default: return false;
    }
}

// ---- Motors, limits and targets of existing joints.

enum class Find { kById, kOfObject, kOfBodyId };

knJoint* FindJoint(RunObjectData* data, Find how) {
    if (how == Find::kById) return GetJoint(data, IntParam(data));
    knBody* body =
        how == Find::kOfObject ? BodyOfObject(data, ObjectParam(data)) : GetBody(data, IntParam(data));
    const int32_t n = IntParam(data);
    return GetBodyJoint(body, n);
}

// op: 0 motor on, 1 motor off, 2 limits on, 3 limits off, 4 mouse target.
template <class J> void JointOperation(RunObjectData* data, Find how, knJointType type, int op) {
    knJoint* joint = FindJoint(data, how);
    float a = 0, b = 0;
    if (op == 0 || op == 2 || op == 4) {
        a = FloatParam(data);
        b = FloatParam(data);
    }
    float c = 0;
    if (op == 0) {
        // speed, then torque or force
        c = b;
        b = a;
    }
    if (!Accept(data, joint) || joint->GetType() != type) return;
    if (op == 2 && !(a <= b)) return; // limits out of order
    auto* j = static_cast<J*>(joint);
    const float s = data->unitScale;
    // A revolute motor or limit between bodies neither of which turns has nothing to act on.
    if constexpr (std::is_same_v<J, knRevoluteJoint>)
        if ((op == 0 || op == 2) && !(joint->GetBody1()->m_invI > 0.0f || joint->GetBody2()->m_invI > 0.0f)) {
            RefuseInput(data);
            return;
        }
    if constexpr (std::is_same_v<J, knMouseJoint>) {
        j->SetTarget(knVec2(a / s, b / s));
    } else {
        switch (op) {
            case 0:
                j->EnableMotor(true);
                j->SetMotorSpeed(b);
                if constexpr (std::is_same_v<J, knRevoluteJoint>)
                    j->SetMaxMotorTorque(c);
                else
                    j->SetMaxMotorForce(c);
                break;
            case 1: j->EnableMotor(false); break;
            case 2:
                j->EnableLimit(true);
                if constexpr (std::is_same_v<J, knRevoluteJoint>)
                    j->SetLimits(float(double(a) * kDegreeWide), float(double(b) * kDegreeWide));
                else
                    j->SetLimits(a / s, b / s);
                break;
            default: j->EnableLimit(false); break;
        }
    }
}

bool ExistingJointAction(int32_t code, RunObjectData* data) {
    // Each family of four operations in three lookups: by id, N-th of an object, N-th of a body id.
    struct Family {
        int32_t byId, ofObject, ofBodyId;
    };
    const Family families[] = {{230, 274, 287}, {234, 278, 291}, {238, 282, 295}};
    for (int f = 0; f < 3; ++f) {
        for (int op = 0; op < 4; ++op) {
            Find how;
            if (code == families[f].byId + op)
                how = Find::kById;
            else if (code == families[f].ofObject + op)
                how = Find::kOfObject;
            else if (code == families[f].ofBodyId + op)
                how = Find::kOfBodyId;
            else
                continue;
            if (f == 0) JointOperation<knRevoluteJoint>(data, how, e_revoluteJoint, op);
            if (f == 1) JointOperation<knPrismaticJoint>(data, how, e_prismaticJoint, op);
            if (f == 2) JointOperation<knLineJoint>(data, how, e_lineJoint, op);
            return true;
        }
    }
    switch (code) {
        case 145: JointOperation<knMouseJoint>(data, Find::kById, e_mouseJoint, 4); return true;
        case 286: JointOperation<knMouseJoint>(data, Find::kOfObject, e_mouseJoint, 4); return true;
        case 299: JointOperation<knMouseJoint>(data, Find::kOfBodyId, e_mouseJoint, 4); return true;
        default: return false;
    }
}

} // namespace

bool RunJointAction(int32_t code, RunObjectData* data) {
    switch (code) {
        case 146: QuickTwoBodies(data, Kind::kRevolute, Naming::kObjectAndId); return true;
        case 147: QuickTwoBodies(data, Kind::kPrismatic, Naming::kObjectAndId); return true;
        case 148: QuickTwoBodies(data, Kind::kDistance, Naming::kObjectAndId); return true;
        case 149: QuickTwoBodies(data, Kind::kLine, Naming::kObjectAndId); return true;
        case 150: QuickTwoBodies(data, Kind::kPulley, Naming::kObjectAndId); return true;
        case 151: QuickTwoBodies(data, Kind::kRevolute, Naming::kTwoIds); return true;
        case 152: QuickTwoBodies(data, Kind::kPrismatic, Naming::kTwoIds); return true;
        case 153: QuickTwoBodies(data, Kind::kDistance, Naming::kTwoIds); return true;
        case 154: QuickTwoBodies(data, Kind::kLine, Naming::kTwoIds); return true;
        case 155: QuickTwoBodies(data, Kind::kPulley, Naming::kTwoIds); return true;
        case 156: QuickTwoBodies(data, Kind::kRevolute, Naming::kTwoObjects); return true;
        case 157: QuickTwoBodies(data, Kind::kPrismatic, Naming::kTwoObjects); return true;
        case 158: QuickTwoBodies(data, Kind::kDistance, Naming::kTwoObjects); return true;
        case 159: QuickTwoBodies(data, Kind::kLine, Naming::kTwoObjects); return true;
        case 160: QuickTwoBodies(data, Kind::kPulley, Naming::kTwoObjects); return true;
        case 319: QuickTwoBodies(data, Kind::kMaxMin, Naming::kTwoObjects); return true;
        case 161: QuickGear(data, false, false); return true;
        case 177: QuickGear(data, true, true); return true;
        // Its second body is declared as an object: it is read as one.
        case 194: QuickGear(data, true, true); return true;
        case 142: QuickToGround(data, OneBody::kMouse, true); return true;
        case 143: QuickToGround(data, OneBody::kMouse, false); return true;
        case 249: QuickToGround(data, OneBody::kRevolute, true); return true;
        case 250: QuickToGround(data, OneBody::kPrismatic, true); return true;
        case 251: QuickToGround(data, OneBody::kDistance, true); return true;
        case 252: QuickToGround(data, OneBody::kLine, true); return true;
        case 253: QuickToGround(data, OneBody::kRevolute, false); return true;
        case 254: QuickToGround(data, OneBody::kPrismatic, false); return true;
        case 255: QuickToGround(data, OneBody::kDistance, false); return true;
        case 256: QuickToGround(data, OneBody::kLine, false); return true;
        case 162: ReplaceCurrentJointDef(data, NewJointDef(e_revoluteJoint)); return true;
        case 163: ReplaceCurrentJointDef(data, NewJointDef(e_prismaticJoint)); return true;
        case 164: ReplaceCurrentJointDef(data, NewJointDef(e_distanceJoint)); return true;
        case 165: ReplaceCurrentJointDef(data, NewJointDef(e_lineJoint)); return true;
        case 166: ReplaceCurrentJointDef(data, NewJointDef(e_pulleyJoint)); return true;
        case 167: ReplaceCurrentJointDef(data, NewJointDef(e_mouseJoint)); return true;
        case 168: ReplaceCurrentJointDef(data, NewJointDef(e_gearJoint)); return true;
        case 169: {
            const knJointDef* stored = GetJointDef(data, IntParam(data));
            ReplaceCurrentJointDef(data, stored ? stored->Clone() : nullptr);
            return true;
        }
        case 170: {
            const int32_t id = IntParam(data);
            if (id >= 0 && id < data->maxJointDefs) CopyJointDef(data->currentJointDef, &data->jointDefs[id]);
            return true;
        }
        case 171: {
            const int32_t id = IntParam(data);
            if (id >= 0 && id < data->maxJointDefs) CopyJointDef(nullptr, &data->jointDefs[id]);
            return true;
        }
        case 176: {
            const int32_t v = IntParam(data);
            if (data->currentJointDef) data->currentJointDef->collideConnected = v != 0;
            return true;
        }
        case 172: CreateFromDefinition(data, data->currentJointDef, Ends::kGround, false); return true;
        case 173: CreateFromDefinition(data, data->currentJointDef, Ends::kGround, true); return true;
        case 174: CreateFromDefinition(data, data->currentJointDef, Ends::kTwo, false); return true;
        case 175: CreateFromDefinition(data, data->currentJointDef, Ends::kTwo, true); return true;
        case 185: CreateFromDefinition(data, data->currentJointDef, Ends::kReversible, true); return true;
        case 262:
        case 263:
        case 264:
        case 265:
        case 266: {
            knJointDef* def = GetJointDef(data, IntParam(data));
            const Ends ends = code <= 263 ? Ends::kGround : code <= 265 ? Ends::kTwo : Ends::kReversible;
            CreateFromDefinition(data, def, ends, code == 263 || code == 265 || code == 266);
            return true;
        }
        case 144: RemoveJoint(data, GetJoint(data, IntParam(data))); return true;
        case 354:
        case 355: {
            knBody* body =
                code == 354 ? GetBody(data, IntParam(data)) : BodyOfObject(data, ObjectParam(data));
            const int32_t n = IntParam(data);
            RemoveJoint(data, GetBodyJoint(body, n));
            return true;
        }
        default: return DefinitionSetter(code, data) || ExistingJointAction(code, data);
    }
}

} // namespace kinetra
