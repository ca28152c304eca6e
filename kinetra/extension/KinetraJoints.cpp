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

// Products with this are formed in double and narrowed to float afterwards, so results carry the
// float's rounding of pi/180. A more exact double constant could change the last bits of computed
// angles and axes.
constexpr double kDegreeWide = 0.017453292f; // the single-precision constant, widened

// A body an action names, read from its parameter.
struct Named {
    // Null stands for a body that was not found; the actions test it after they have read their
    // parameters.
    knBody* body = nullptr;
    static Named ById(RunObjectData* data) { return Named{GetBody(data, IntParam(data))}; }
    static Named ByObject(RunObjectData* data) { return Named{BodyOfObject(data, ObjectParam(data))}; }
    // Either branch reads one parameter, so the choice changes how the value is looked up, not
    // where the next read starts.
    static Named Read(RunObjectData* data, bool byObject) { return byObject ? ByObject(data) : ById(data); }
};

// Dereferences the body unchecked, so callers pass one they have already tested.
int32_t IdOf(knBody* body) {
    return body->GetUserData().bodyId;
}

// The actions take a negative result as a full table and stop before they build anything.
int32_t FreeJointSlot(RunObjectData* data) {
    return FindFreeSlot(reinterpret_cast<void* const*>(data->joints), data->maxJoints);
}

// A null body or one without an id is passed over. RemoveJoint takes the count down again by the
// ids recorded in the joint, so both must agree on which bodies are counted.
void CountJoint(knBody* body, int32_t delta) {
    if (body && IdOf(body) != kNoId) body->GetUserData().jointCount += delta;
}

// Creates the joint into its slot and counts it on the bodies it links. Those are the joint's
// own: a gear links the moving bodies of its two joints, whatever bodies were named with it.
// Inside the step (an event of a collision being evaluated) the world reports its lock and goes
// ahead: a joint joins the lists at their ends and the islands are sized before the events run.
void CreateIntoSlot(RunObjectData* data, knJointDef* def, int32_t slot) {
    // The slot number has to go in before creation: jointId is not written again below, and
    // RemoveJoint uses the joint's own copy to find the slot to clear. The two body ids are
    // provisional and are replaced once the joint exists.
    def->userData.body1Id = IdOf(def->body1);
    def->userData.body2Id = IdOf(def->body2);
    def->userData.jointId = slot;
    // Input the engine would report (a number that is not one, limits out of order) makes none.
    knJoint* joint = InputAccepted(data) && JointDefIsSound(def) ? data->world->CreateJoint(def) : nullptr;
    // Written on failure too, so a refused joint leaves the slot null and free for the next
    // action.
    data->joints[slot] = joint;
    if (!joint) {
        data->lastJointId = kNoId;
        return;
    }
    // These ids must name the same bodies that are counted just below, because RemoveJoint lowers
    // the counts by id and not by asking the joint for its bodies.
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

knVec2 AxisOfAngle(float degrees) {
    // The sign is turned, so a positive angle leads towards negative y: 90 gives phi of about
    // -1.5708 and the unit axis (0, -1), while 0 gives (1, 0).
    const double phi = double(degrees) * -kDegreeWide;
    return knVec2(float(std::cos(phi)), float(std::sin(phi)));
}

// A point in pixels with the flag for its frame, kept raw while parameters are read; turning it
// into a world point needs the body, which is tested only later.
struct Anchor {
    float x = 0, y = 0;
    int32_t local = 0;
    void Read(RunObjectData* data) {
        // Separate statements fix the order of the reads. As arguments of one call they could run
        // in any order, and x and y might change places.
        x = FloatParam(data);
        y = FloatParam(data);
        local = IntParam(data);
    }
};

using Kind = TwoBodyJoint;
using Naming = TwoBodyNaming;

} // namespace

// Quick joints between two bodies.
void QuickTwoBodies(RunObjectData* data, TwoBodyJoint kind, TwoBodyNaming naming) {
    // Parameters are read in full, in the order the action declares them, before anything is
    // judged. A read skipped or moved here would hand later variables the wrong values.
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
    // Kinds that do not read these keep the defaults; ratio 1 and reverse 0 are values the later
    // steps can use as they are.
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
            // Two points in pixels, x before y, the first-named body's point first. They carry no
            // frame flag and are used as world points.
            for (float& g : ground) g = FloatParam(data);
            ratio = FloatParam(data);
            break;
    }
    collide = IntParam(data);
    // The two limits come after the collide flag, not with the anchors, so this cannot be folded
    // into the switch above.
    if (kind == Kind::kMaxMin) {
        limits[0] = FloatParam(data);
        limits[1] = FloatParam(data);
    }
    // The other namings have no such parameter; for them reverse stays 0.
    if (naming == Naming::kObjectAndId) reverse = IntParam(data);
    // Written as a negated comparison so that a ratio that is not a number is refused along with
    // zero, negative and tiny ones.
    if (kind == Kind::kPulley && !(ratio > KN_FLT_EPSILON)) RefuseInput(data); // a ratio it divides by
    if (!first.body || !second.body || !InputAccepted(data)) return;
    const int32_t slot = FreeJointSlot(data);
    if (slot < 0) return;

    // Engine order: the body named second is body 1, unless reversed (or the one exception).
    bool firstIsBody1 = reverse != 0;
    if (kind == Kind::kDistance && naming == Naming::kTwoIds) firstIsBody1 = true;
    // Example: object A and id B with reverse 0 give b1 = B and b2 = A; reverse 1 gives b1 = A and
    // b2 = B. A distance joint named by two ids also gives b1 = A.
    knBody* b1 = firstIsBody1 ? first.body : second.body;
    knBody* b2 = firstIsBody1 ? second.body : first.body;

    std::unique_ptr<knJointDef> def;
    switch (kind) {
        case Kind::kRevolute:
        case Kind::kPrismatic:
        case Kind::kLine: {
            // One anchor shared by both bodies; its mode names the frame it is given in.
            knVec2 anchor = Pixels(data, a1.x, a1.y);
            // The modes follow the order of naming, not the engine's: 1 is the first-named body's
            // frame even when that body is b2. Other values leave the point in world coordinates.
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
                d->Initialize(b1, b2, anchor, AxisOfAngle(angle));
                def = std::move(d);
            } else {
                auto d = std::make_unique<knLineJointDef>();
                d->Initialize(b1, b2, anchor, AxisOfAngle(angle));
                def = std::move(d);
            }
            break;
        }
        case Kind::kDistance:
        case Kind::kPulley:
        case Kind::kMaxMin: {
            // Each point is converted with the body it was named for, before the swap into engine
            // order. Converting after the swap would put a local point into the other body's
            // frame.
            const knVec2 p1 = WorldPoint(Pixels(data, a1.x, a1.y), a1.local, first.body);
            const knVec2 p2 = WorldPoint(Pixels(data, a2.x, a2.y), a2.local, second.body);
            // The anchors swap on the same condition as the bodies, so p1 stays on the first-named
            // body whichever side it takes.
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
                // Bodies, ground points and anchors must swap together. Unreversed, b1 is the
                // second body and receives g2 and p2; changing one pair alone would cross the
                // ropes.
                d->Initialize(b1, b2, firstIsBody1 ? g1 : g2, firstIsBody1 ? g2 : g1, on1, on2, ratio, 0.0f);
                def = std::move(d);
            } else {
                auto d = std::make_unique<knMaxMinJointDef>();
                // The limits are lengths, so they are divided by the scale alone: with a unitScale
                // of 50, 100 pixels become 2. Their order is left to the soundness check in
                // CreateIntoSlot.
                d->Initialize(b1, b2, on1, on2, limits[0] / data->unitScale, limits[1] / data->unitScale);
                def = std::move(d);
            }
            break;
        }
    }
    // Set once here for the kinds above, after their Initialize calls.
    def->collideConnected = collide != 0;
    // The definition is freed when this function returns, while the joint lives on in its slot.
    CreateIntoSlot(data, def.get(), slot);
}

// The bodies by ids, by objects, or (code 194) a first object and a second body id, which the
// catalogue declares an object parameter and the action reads as an integer.
void QuickGear(RunObjectData* data, TwoBodyNaming naming) {
    // The mixed naming falls between the two tests: it is not kTwoIds, so the first body is read
    // as an object, and not kTwoObjects, so the second is read as an id. Each body is followed by
    // its joint, then comes the ratio.
    const Named first = Named::Read(data, naming != Naming::kTwoIds);
    knJoint* firstJoint = GetJoint(data, IntParam(data));
    const Named second = Named::Read(data, naming == Naming::kTwoObjects);
    knJoint* secondJoint = GetJoint(data, IntParam(data));
    const float ratio = FloatParam(data);
    if (!first.body || !second.body || !firstJoint || !secondJoint) return;
    // A body may sit at either end of the joint named with it. A pair that does not belong
    // together makes no gear.
    const auto touches = [](knJoint* j, knBody* b) { return j->GetBody1() == b || j->GetBody2() == b; };
    if (!touches(secondJoint, second.body) || !touches(firstJoint, first.body)) return;
    const int32_t slot = FreeJointSlot(data);
    if (slot < 0) return;
    knGearJointDef def;
    // Bodies and joints swap as pairs: bodies A and B with joints J and K give body1 = B, joint1 =
    // K, body2 = A, joint2 = J.
    def.body1 = second.body;
    def.body2 = first.body;
    def.joint1 = secondJoint;
    def.joint2 = firstJoint;
    def.ratio = ratio;
    def.collideConnected = false;
    CreateIntoSlot(data, &def, slot);
}

// Quick joints from the ground body (engine body 1) to one body.
void QuickToGround(RunObjectData* data, GroundJoint kind, BodyFrom from) {
    using OneBody = GroundJoint;
    const Named named = Named::Read(data, from == BodyFrom::kObject);
    float x = FloatParam(data);
    float y = FloatParam(data);
    float maxForce = 0, angle = 0;
    int32_t local = 0;
    Anchor second;
    // The mouse form has a force where the others have a frame flag, so local stays 0 and its
    // point is taken as a world point.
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
    // The ground body is not offered as a frame: flag 1 means the frame of the named body, and
    // other values mean world.
    const knVec2 anchor = WorldPoint(Pixels(data, x, y), local, body);
    std::unique_ptr<knJointDef> def;
    switch (kind) {
        case OneBody::kMouse: {
            auto d = std::make_unique<knMouseJointDef>();
            d->body1 = ground;
            d->body2 = body;
            // The mouse joint pulls towards a target instead of pinning an anchor, so its fields
            // are filled directly and the anchor computed above is not used.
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
            d->Initialize(ground, body, anchor, AxisOfAngle(angle));
            def = std::move(d);
            break;
        }
        case OneBody::kLine: {
            auto d = std::make_unique<knLineJointDef>();
            d->Initialize(ground, body, anchor, AxisOfAngle(angle));
            def = std::move(d);
            break;
        }
        case OneBody::kDistance: {
            // Both anchors, the ground's one too, are read in the body's frame when local.
            const knVec2 other = WorldPoint(Pixels(data, second.x, second.y), second.local, body);
            auto d = std::make_unique<knDistanceJointDef>();
            // The first point read belongs to the ground and the second to the named body,
            // matching the order of the two bodies.
            d->Initialize(ground, body, anchor, other);
            def = std::move(d);
            break;
        }
    }
    def->collideConnected = false;
    CreateIntoSlot(data, def.get(), slot);
}

// ---- Definitions.

namespace {

// Gives null for a kind without a case and, through nothrow, when memory runs out. The caller then
// has no current definition, and the setters do nothing until there is one.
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
    // The run data owns the current definition, so the old one is deleted before its pointer is
    // overwritten; deleting null does nothing. The new one must be a separate allocation that
    // nothing else will delete.
    delete data->currentJointDef;
    data->currentJointDef = def;
}

void CreateFromDefinition(RunObjectData* data, knJointDef* def, JointEnds ends, bool byObject) {
    using Ends = JointEnds;
    // As with the quick joints, the reads finish before the tests below. The reversible form
    // ignores byObject: it takes an object, then an id, then the flag.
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
    // The ground takes the place of the second body, and with reverse out of play for this form it
    // ends up as body 1.
    if (ends == Ends::kGround) second.body = data->world->GetGroundBody();
    if (!second.body) return;
    const int32_t slot = FreeJointSlot(data);
    if (slot < 0) return;
    // With the ground as one end, the ground is engine body 1.
    const bool firstIsBody1 = ends == Ends::kReversible && reverse != 0;
    // The bodies are written into the definition itself, not a copy, so a current or stored
    // definition keeps them until its next use overwrites them.
    def->body1 = firstIsBody1 ? first.body : second.body;
    def->body2 = firstIsBody1 ? second.body : first.body;
    // Runs once the bodies are in place, so that what it prepares can depend on them. When it
    // fails, no slot has been touched and lastJointId keeps its earlier value.
    if (!PrepareJointDef(def, data)) return;
    CreateIntoSlot(data, def, slot);
}

void RemoveJoint(RunObjectData* data, knJoint* joint) {
    // Inside the step the world reports its lock and goes ahead, as for a joint it makes.
    if (!joint) return;
    // Copied by value because the joint is gone after DestroyJoint, while its slot number is still
    // needed below.
    const knJointUserData user = joint->GetUserData();
    // Undoes the counting in CreateIntoSlot. A negative id or a body no longer found is skipped,
    // so a joint with one such end still lowers the count of the other.
    for (int32_t id : {user.body1Id, user.body2Id})
        if (id >= 0)
            if (knBody* b = GetBody(data, id)) --b->GetUserData().jointCount;
    data->world->DestroyJoint(joint);
    if (user.jointId >= 0 && user.jointId < data->maxJoints && data->joints[user.jointId] == joint)
        data->joints[user.jointId] = nullptr;
}

// Every setter reads its parameters first: a refused one leaves the definition as it was.
template <class D> D* CurrentAs(RunObjectData* data, int32_t type) {
    // Accept yields null when the action's input was refused, which is why setters call this after
    // their reads.
    knJointDef* def = Accept(data, data->currentJointDef);
    // The type test is what makes the static_cast valid; a definition of another kind is left
    // alone.
    return def && def->type == type ? static_cast<D*>(def) : nullptr;
}

// Runs f on the current definition when it is of the kind; f's body is compiled only for the
// definitions that have the fields it names.
template <class F> void OnCurrentDef(RunObjectData* data, knJointType type, F f) {
    // The switch turns a runtime type into a compile-time one, so f is instantiated for each
    // definition listed here. A field that some of them lack must sit behind an if constexpr in f,
    // or the file does not compile.
    switch (type) {
        case e_revoluteJoint:
            if (auto* d = CurrentAs<knRevoluteJointDef>(data, type)) f(*d);
            break;
        case e_prismaticJoint:
            if (auto* d = CurrentAs<knPrismaticJointDef>(data, type)) f(*d);
            break;
        case e_lineJoint:
            if (auto* d = CurrentAs<knLineJointDef>(data, type)) f(*d);
            break;
        case e_distanceJoint:
            if (auto* d = CurrentAs<knDistanceJointDef>(data, type)) f(*d);
            break;
        case e_pulleyJoint:
            if (auto* d = CurrentAs<knPulleyJointDef>(data, type)) f(*d);
            break;
        case e_mouseJoint:
            if (auto* d = CurrentAs<knMouseJointDef>(data, type)) f(*d);
            break;
        case e_gearJoint:
            if (auto* d = CurrentAs<knGearJointDef>(data, type)) f(*d);
            break;
        default: break;
    }
}

// Which engine side an end names: "First" is the engine's side 2.
template <class T> T& Side(JointEnd end, T& side1, T& side2) {
    // This fits the default order, in which the first-named body becomes engine body 2. It returns
    // a reference, so callers assign through it.
    return end == JointEnd::kFirst ? side2 : side1;
}

} // namespace

// The previous definition is dropped even when no new one can be made.
void NewCurrentJointDef(RunObjectData* data, knJointType type) {
    ReplaceCurrentJointDef(data, NewJointDef(type));
}

void LoadStoredJointDef(RunObjectData* data) {
    // The current definition is a clone, so later setters leave the stored one unchanged until it
    // is stored again. An id that finds nothing leaves no current definition.
    const knJointDef* stored = GetJointDef(data, IntParam(data));
    ReplaceCurrentJointDef(data, stored ? stored->Clone() : nullptr);
}

void StoreCurrentJointDef(RunObjectData* data) {
    const int32_t id = IntParam(data);
    // With no current definition this passes null, just as ClearStoredJointDef does, so storing
    // nothing empties the entry.
    if (id >= 0 && id < data->maxJointDefs) CopyJointDef(data->currentJointDef, &data->jointDefs[id]);
}

void ClearStoredJointDef(RunObjectData* data) {
    const int32_t id = IntParam(data);
    if (id >= 0 && id < data->maxJointDefs) CopyJointDef(nullptr, &data->jointDefs[id]);
}

void SetJointDefCollideConnected(RunObjectData* data) {
    // Read before the test, so the parameter is consumed even when there is no current definition.
    const int32_t v = IntParam(data);
    if (data->currentJointDef) data->currentJointDef->collideConnected = v != 0;
}

void CreateJointFromCurrent(RunObjectData* data, JointEnds ends, BodyFrom from) {
    CreateFromDefinition(data, data->currentJointDef, ends, from == BodyFrom::kObject);
}

void CreateJointFromStored(RunObjectData* data, JointEnds ends, BodyFrom from) {
    // The definition's id comes before the bodies in the parameter list, so it has to be looked up
    // first.
    knJointDef* def = GetJointDef(data, IntParam(data));
    CreateFromDefinition(data, def, ends, from == BodyFrom::kObject);
}

void DestroyJointById(RunObjectData* data) {
    RemoveJoint(data, GetJoint(data, IntParam(data)));
}

void DestroyJointOfBody(RunObjectData* data, BodyFrom from) {
    knBody* body = from == BodyFrom::kId ? GetBody(data, IntParam(data)) : BodyOfObject(data, ObjectParam(data));
    // Selects one of the body's joints by number; it follows the body in the parameter list.
    const int32_t n = IntParam(data);
    RemoveJoint(data, GetBodyJoint(body, n));
}

void SetJointDefAnchor(RunObjectData* data, knJointType type, JointEnd end) {
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    const int32_t mode = IntParam(data);
    // For a kind without these fields the parameters are still read, and nothing is written.
    OnCurrentDef(data, type, [&](auto& d) {
        if constexpr (requires { d.anchor2; }) {
            Side(end, d.anchor1, d.anchor2) = Pixels(data, x, y);
            // The mode is stored beside the point, not applied, because the bodies are not known
            // yet. It is cut to eight bits: 257 would be stored as 1.
            Side(end, d.anchorMode1, d.anchorMode2) = uint8_t(mode);
        }
    });
}

void SetJointDefReferenceAngle(RunObjectData* data, knJointType type) {
    // Negated like the joint axis, so 90 is stored as about -1.5708.
    const float radians = float(double(FloatParam(data)) * -kDegreeWide);
    OnCurrentDef(data, type, [&](auto& d) {
        if constexpr (requires { d.referenceAngle; }) d.referenceAngle = radians;
    });
}

void EnableJointDefLimit(RunObjectData* data, knJointType type) {
    const bool on = IntParam(data) != 0;
    OnCurrentDef(data, type, [&](auto& d) {
        if constexpr (requires { d.enableLimit; }) d.enableLimit = on;
    });
}

void EnableJointDefMotor(RunObjectData* data, knJointType type) {
    const bool on = IntParam(data) != 0;
    OnCurrentDef(data, type, [&](auto& d) {
        if constexpr (requires { d.enableMotor; }) d.enableMotor = on;
    });
}

// Angles in degrees for a revolute joint, lengths in pixels for the sliding ones.
void SetJointDefLimits(RunObjectData* data, knJointType type) {
    const float a = FloatParam(data);
    const float b = FloatParam(data);
    const float s = data->unitScale;
    OnCurrentDef(data, type, [&](auto& d) {
        // The field decides the unit. A definition with lowerAngle takes degrees, one with
        // lowerTranslation takes pixels, and one with neither is left unchanged.
        if constexpr (requires { d.lowerAngle; }) {
            // Unlike the axis and the reference angle, limits keep their sign. Negating -10 and 45
            // would give 10 and -45 and put them out of order.
            d.lowerAngle = float(double(a) * kDegreeWide);
            d.upperAngle = float(double(b) * kDegreeWide);
        } else if constexpr (requires { d.lowerTranslation; }) {
            d.lowerTranslation = a / s;
            d.upperTranslation = b / s;
        }
    });
}

// Speed, then torque for a revolute joint or force for the sliding ones.
void SetJointDefMotor(RunObjectData* data, knJointType type) {
    const float a = FloatParam(data);
    const float b = FloatParam(data);
    OnCurrentDef(data, type, [&](auto& d) {
        // Both values are stored as given, with no conversion from degrees or pixels.
        if constexpr (requires { d.maxMotorTorque; }) {
            d.motorSpeed = a;
            d.maxMotorTorque = b;
        } else if constexpr (requires { d.maxMotorForce; }) {
            d.motorSpeed = a;
            d.maxMotorForce = b;
        }
    });
}

void SetJointDefAxis(RunObjectData* data, knJointType type) {
    const float a = FloatParam(data);
    const int32_t mode = IntParam(data);
    // Turned the same way as in AxisOfAngle, so an angle means the same direction here as in the
    // quick actions. It stays an angle with its mode until the joint is made.
    const float radians = float(double(a) * -kDegreeWide);
    OnCurrentDef(data, type, [&](auto& d) {
        if constexpr (requires { d.axisAngle; }) d.axisAngle = radians, d.axisAngleMode = uint8_t(mode);
    });
}

void SetDistanceDefLength(RunObjectData* data) {
    // The length is scaled from pixels whatever the flag says; the flag is only recorded next to
    // it.
    const float length = FloatParam(data);
    const int32_t absolute = IntParam(data);
    if (auto* d = CurrentAs<knDistanceJointDef>(data, e_distanceJoint))
        d->lengthValue = length / data->unitScale, d->lengthAbsolute = uint8_t(absolute);
}

void SetDistanceDefFrequency(RunObjectData* data) {
    const float v = FloatParam(data);
    if (auto* d = CurrentAs<knDistanceJointDef>(data, e_distanceJoint)) d->frequencyHz = v;
}

void SetDistanceDefDamping(RunObjectData* data) {
    const float v = FloatParam(data);
    if (auto* d = CurrentAs<knDistanceJointDef>(data, e_distanceJoint)) d->dampingRatio = v;
}

void SetMouseDefAnchor(RunObjectData* data) {
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    const int32_t flag = IntParam(data);
    if (auto* m = CurrentAs<knMouseJointDef>(data, e_mouseJoint))
        m->anchor = Pixels(data, x, y), m->anchorMode = uint8_t(flag);
}

void SetMouseDefFrequency(RunObjectData* data) {
    const float v = FloatParam(data);
    if (auto* m = CurrentAs<knMouseJointDef>(data, e_mouseJoint)) m->frequencyHz = v;
}

void SetMouseDefDamping(RunObjectData* data) {
    const float v = FloatParam(data);
    if (auto* m = CurrentAs<knMouseJointDef>(data, e_mouseJoint)) m->dampingRatio = v;
}

void SetMouseDefMaxForce(RunObjectData* data) {
    const float v = FloatParam(data);
    if (auto* m = CurrentAs<knMouseJointDef>(data, e_mouseJoint)) m->maxForce = v;
}

void SetGearDefJoint(RunObjectData* data, JointEnd end) {
    // The joint is kept as a number with its flag; no lookup happens at this point.
    const int32_t joint = IntParam(data);
    const int32_t flag = IntParam(data);
    if (auto* g = CurrentAs<knGearJointDef>(data, e_gearJoint)) {
        Side(end, g->jointRef1, g->jointRef2) = joint;
        Side(end, g->jointRefMode1, g->jointRefMode2) = uint8_t(flag);
    }
}

void SetGearDefRatio(RunObjectData* data) {
    const float v = FloatParam(data);
    if (auto* g = CurrentAs<knGearJointDef>(data, e_gearJoint)) g->ratio = v;
}

void SetPulleyDefGroundAnchor(RunObjectData* data, JointEnd end) {
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    const int32_t mode = IntParam(data);
    if (auto* p = CurrentAs<knPulleyJointDef>(data, e_pulleyJoint)) {
        // Both ground points go through Side, as the anchors do, so "First" means the same rope
        // end in either setter.
        Side(end, p->groundAnchorValue1, p->groundAnchorValue2) = Pixels(data, x, y);
        Side(end, p->groundAnchorMode1, p->groundAnchorMode2) = uint8_t(mode);
    }
}

void SetPulleyDefMaxLength(RunObjectData* data, JointEnd end) {
    const float length = FloatParam(data);
    const int32_t absolute = IntParam(data);
    if (auto* p = CurrentAs<knPulleyJointDef>(data, e_pulleyJoint)) {
        Side(end, p->maxLengthValue1, p->maxLengthValue2) = length / data->unitScale;
        Side(end, p->maxLengthAbsolute1, p->maxLengthAbsolute2) = uint8_t(absolute);
    }
}

void SetPulleyDefRatio(RunObjectData* data) {
    // Stored without a range check, unlike the quick pulley's ratio, which is tested as soon as it
    // is read.
    const float v = FloatParam(data);
    if (auto* p = CurrentAs<knPulleyJointDef>(data, e_pulleyJoint)) p->ratio = v;
}

// ---- Motors, limits and targets of existing joints.

namespace {

// Reads one parameter for a lookup by id and two for a lookup through a body. It must run before
// an action reads its own values, which follow these.
knJoint* FindJoint(RunObjectData* data, JointLookup how) {
    if (how == JointLookup::kById) return GetJoint(data, IntParam(data));
    knBody* body =
        how == JointLookup::kOfObject ? BodyOfObject(data, ObjectParam(data)) : GetBody(data, IntParam(data));
    const int32_t n = IntParam(data);
    return GetBodyJoint(body, n);
}

template <class J> void JointOperation(RunObjectData* data, JointLookup how, knJointType type, JointOp op) {
    // The lookup comes first because its parameters lead the list; its result is tested only after
    // the values are read.
    knJoint* joint = FindJoint(data, how);
    float a = 0, b = 0;
    if (op == JointOp::kMotorOn || op == JointOp::kLimitsOn || op == JointOp::kTarget) {
        a = FloatParam(data);
        b = FloatParam(data);
    }
    float c = 0;
    // Example: speed 5 and torque 20 arrive as a = 5 and b = 20, and leave here as b = 5 and c =
    // 20. The motor case below relies on this arrangement.
    if (op == JointOp::kMotorOn) {
        // speed, then torque or force
        c = b;
        b = a;
    }
    // The type must match before the cast to J below. Testing Accept here also covers the values
    // just read, so refused input changes nothing on the joint.
    if (!Accept(data, joint) || joint->GetType() != type) return;
    // Equal limits pass. The negated form also stops a limit that is not a number.
    if (op == JointOp::kLimitsOn && !(a <= b)) return; // limits out of order
    auto* j = static_cast<J*>(joint);
    const float s = data->unitScale;
    // A revolute motor or limit between bodies neither of which turns has nothing to act on.
    if constexpr (std::is_same_v<J, knRevoluteJoint>)
        if ((op == JointOp::kMotorOn || op == JointOp::kLimitsOn) &&
            !(joint->GetBody1()->m_invI > 0.0f || joint->GetBody2()->m_invI > 0.0f)) {
            // Refused, not just skipped, so that the input is marked as bad as well as left
            // without effect.
            RefuseInput(data);
            return;
        }
    // The mouse joint gets its own branch at compile time, since the motor and limit calls in the
    // other one would otherwise have to exist on it.
    if constexpr (std::is_same_v<J, knMouseJoint>) {
        j->SetTarget(knVec2(a / s, b / s));
    } else {
        switch (op) {
            case JointOp::kMotorOn:
                j->EnableMotor(true);
                j->SetMotorSpeed(b);
                // The sliding joints take a force where the revolute joint takes a torque; c holds
                // whichever it is.
                if constexpr (std::is_same_v<J, knRevoluteJoint>)
                    j->SetMaxMotorTorque(c);
                else
                    j->SetMaxMotorForce(c);
                break;
            case JointOp::kMotorOff: j->EnableMotor(false); break;
            case JointOp::kLimitsOn:
                j->EnableLimit(true);
                // Same units as SetJointDefLimits: degrees with their sign kept for a revolute
                // joint, pixels divided by the scale for the sliding ones.
                if constexpr (std::is_same_v<J, knRevoluteJoint>)
                    j->SetLimits(float(double(a) * kDegreeWide), float(double(b) * kDegreeWide));
                else
                    j->SetLimits(a / s, b / s);
                break;
            // The operation that has no case of its own here turns the limit off, leaving its
            // values in place.
            default: j->EnableLimit(false); break;
        }
    }
}

} // namespace

// The type picks the class and is passed on as well, because JointOperation still has to compare
// it with the joint it finds. Other types return before a parameter is read.
void OperateJoint(RunObjectData* data, knJointType type, JointLookup how, JointOp op) {
    switch (type) {
        case e_revoluteJoint: JointOperation<knRevoluteJoint>(data, how, type, op); break;
        case e_prismaticJoint: JointOperation<knPrismaticJoint>(data, how, type, op); break;
        case e_lineJoint: JointOperation<knLineJoint>(data, how, type, op); break;
        default: break;
    }
}

void SetMouseJointTarget(RunObjectData* data, JointLookup how) {
    JointOperation<knMouseJoint>(data, how, e_mouseJoint, JointOp::kTarget);
}

} // namespace kinetra
