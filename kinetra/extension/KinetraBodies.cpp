// Actions that create and remove bodies, build body definitions, and change a body's state.
#include "kinetra/extension/KinetraBodies.h"

#include "kinetra/extension/KinetraRoutines.h"

#include <new>

namespace kinetra {

// Exactly one parameter is read either way, so the callers' later reads stay in step. The answer
// is null when the object or the id names no body, and callers must test it, but only after
// reading the rest of their parameters.
knBody* ReadBody(RunObjectData* data, bool byObject) {
    if (byObject) return BodyOfObject(data, ObjectParam(data));
    return GetBody(data, IntParam(data));
}

void ReleaseRefusedAttachments(knBodyDef* def) {
    // The body was never made, so its objects must not go with it: the mark is taken off each node
    // before the list is cleared.
    for (Attachment* a = def->userData.attachments; a; a = a->next) a->destroyWithBody = false;
    def->userData.ClearAttachments();
}

void MassStep(RunObjectData* data, knBody* body) {
    NumberBodyShapes(data, body);
    // A mass that was given explicitly outlives changes of the shapes; only their numbering is
    // brought up to date.
    if (body->GetUserData().massDataSet) return;
    // Shapes without density may leave the body without the mass or the turning that one of its
    // joints divides by: it then keeps what it had, as with a mass change of its own.
    const knMassData before{body->GetMass(), body->GetLocalCenter(), body->GetInertia()};
    body->SetMassFromShapes();
    if (!BodyJointsStaySolvable(body)) body->SetMass(&before);
}

namespace {

// The slot index is the body's id, which RemoveBody later reads from the body to find its slot.
// Call this after the definition has been filled by a copy or a string, so that neither can
// replace the owner and id set here.
void SetOwner(RunObjectData* data, knBodyDef* def, int32_t slot) {
    def->userData.owner = data;
    def->userData.bodyId = slot;
}

struct ObjectPlacement {
    ObjectHeader* target;
    float dx, dy;
    int32_t rotation;
    int32_t destroyWithBody;
};

// The target is only carried along and may still be null; callers test it afterwards. Each read
// has its own statement because the parameters must be fetched in exactly this order.
ObjectPlacement ReadPlacement(RunObjectData* data, ObjectHeader* target) {
    ObjectPlacement p{target, 0.0f, 0.0f, 0, 0};
    p.dx = FloatParam(data);
    p.dy = FloatParam(data);
    p.rotation = IntParam(data);
    p.destroyWithBody = IntParam(data);
    return p;
}

// The body takes the object's place and angle, and the object follows the body; false when no
// memory can be had for the attachment.
bool PlaceAtObject(RunObjectData* data, knBodyDef* def, const ObjectPlacement& p) {
    const float k = data->unitScale;
    // The body is placed at the object plus the offset, so the object lies at minus the offset
    // from the body. With the object at x 100, dx 20 and a scale of 40, the body goes to 3 metres
    // and the object hangs at -0.5, which is pixel 100 again while the body is not turned. A
    // rotation of -1 is kept as 255, and only a low byte of 1 marks the object for destruction
    // with the body.
    if (!def->userData.AddAttachment(p.target->number, -p.dx / k, -p.dy / k, uint8_t(p.rotation & 0xFF),
                                     (p.destroyWithBody & 0xFF) == 1, 0.0f))
        return false;
    def->angle = ObjectAngle(data, p.target) * kDegreesToRadians;
    def->position = knVec2((float(p.target->x) + p.dx) / k, (float(p.target->y) + p.dy) / k);
    return true;
}

// The degree factor is negative, so the sense of turning flips at this boundary: 90 degrees
// outside is about -1.571 radians inside.
void PlaceAtPoint(RunObjectData* data, knBodyDef* def, float x, float y, float angle) {
    def->position = knVec2(x / data->unitScale, y / data->unitScale);
    def->angle = angle * kDegreesToRadians;
}

} // namespace

// The common last step of the create actions. The definition must already hold its owner, id,
// place and any attachment, and the slot must be free. On success the slot, the body's id and
// lastBodyId agree; on refusal the slot stays null, lastBodyId becomes kNoId and the definition
// loses its attachments. The definition itself remains the caller's to release.
knBody* CreateIntoSlot(RunObjectData* data, knBodyDef* def, int32_t slot) {
    // Inside the step (an event of a collision being evaluated) the world reports its lock and
    // makes no body: the step walks its bodies and sizes its islands by their number.
    knBody* body = InputAccepted(data) && BodyDefIsSound(def) ? data->world->CreateBody(def) : nullptr;
    data->bodies[slot] = body;
    if (!body) {
        ReleaseRefusedAttachments(def);
        data->lastBodyId = kNoId;
        return nullptr;
    }
    knBodyUserData& user = body->GetUserData();
    // The attachment list moves from the definition to the body. If the definition kept its
    // pointer, two records would own the same nodes once the definition goes away.
    user.attachments = def->userData.attachments;
    def->userData.attachments = nullptr;
    for (int32_t i = 0; i < def->shapeDefCount; ++i) AddShapeToBody(data, body, def->shapeDefs[i]);
    data->lastBodyId = slot;
    return body;
}

namespace {

// This only finds a slot and marks nothing. The slot counts as free until CreateIntoSlot writes
// the body into it, so no other body may be created in between. A negative answer means the table
// is full.
int32_t ClaimBodySlot(RunObjectData* data) {
    return FindFreeSlot(reinterpret_cast<void* const*>(data->bodies), data->maxBodies);
}

void DetachIfAttached(RunObjectData* data, ObjectHeader* target) {
    if (IsObjectAttached(data, target)) DetachObject(data, target);
}

// The number is checked against the map's size because attachments are looked up by object number.
bool ObjectUsable(const RunObjectData* data, const ObjectHeader* target) {
    return target && target->number >= 0 && target->number < data->objectBodyMapSize;
}

} // namespace

void QuickCreateAtObject(RunObjectData* data) {
    ObjectHeader* target = ObjectParam(data);
    // The placement is read even for a null target, so that every parameter is fetched before the
    // first return.
    const ObjectPlacement p = ReadPlacement(data, target);
    if (!ObjectUsable(data, target) || !InputAccepted(data)) return;
    // The object leaves its old body before a slot is looked for, so it stays detached even when
    // the table turns out to be full.
    DetachIfAttached(data, target);
    const int32_t slot = ClaimBodySlot(data);
    if (slot < 0) return;
    knBodyDef def;
    SetOwner(data, &def, slot);
    if (!PlaceAtObject(data, &def, p)) return;
    // A rotation of -1 also fixes the body's own rotation; any other value leaves it free to turn.
    def.fixedRotation = p.rotation == -1;
    CreateIntoSlot(data, &def, slot);
}

void QuickCreateAtPoint(RunObjectData* data) {
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    const float angle = FloatParam(data);
    if (!InputAccepted(data)) return;
    const int32_t slot = ClaimBodySlot(data);
    if (slot < 0) return;
    // The definition keeps its default fields apart from owner, id and placement, and has no
    // attachment, so no object follows this body.
    knBodyDef def;
    SetOwner(data, &def, slot);
    PlaceAtPoint(data, &def, x, y, angle);
    CreateIntoSlot(data, &def, slot);
}

void CreateFromCurrentAtObject(RunObjectData* data) {
    ObjectHeader* target = ObjectParam(data);
    const ObjectPlacement p = ReadPlacement(data, target);
    // The current definition is tested before the detach, so without one the object keeps the body
    // it had.
    if (!ObjectUsable(data, target) || !data->currentBodyDef || !InputAccepted(data)) return;
    DetachIfAttached(data, target);
    const int32_t slot = ClaimBodySlot(data);
    if (slot < 0) return;
    knBodyDef def;
    // A copy is used so that the id, placement and attachment of this one body never reach the
    // current definition, which can serve for further bodies. A rotation of -1 does not fix the
    // body here, unlike in the quick creates: the definition's own setting holds.
    if (!def.CopyFrom(*data->currentBodyDef)) return;
    SetOwner(data, &def, slot);
    if (!PlaceAtObject(data, &def, p)) return;
    CreateIntoSlot(data, &def, slot);
}

void CreateFromCurrentAtPoint(RunObjectData* data) {
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    const float angle = FloatParam(data);
    if (!InputAccepted(data)) return;
    const int32_t slot = ClaimBodySlot(data);
    if (slot < 0 || !data->currentBodyDef) return;
    knBodyDef def;
    if (!def.CopyFrom(*data->currentBodyDef)) return;
    SetOwner(data, &def, slot);
    PlaceAtPoint(data, &def, x, y, angle);
    CreateIntoSlot(data, &def, slot);
}

void QuickCreateFromStringAtObject(RunObjectData* data) {
    const char* text = TextParam(data);
    ObjectHeader* target = ObjectParam(data);
    const ObjectPlacement p = ReadPlacement(data, target);
    if (!ObjectUsable(data, target) || !InputAccepted(data)) return;
    DetachIfAttached(data, target);
    const int32_t slot = ClaimBodySlot(data);
    if (slot < 0) return;
    knBodyDef* def = nullptr;
    if (!ReadBodyString(text, &def, data)) {
        // A string that gives no definition clears the last id, whereas a full table above leaves
        // it as it was.
        data->lastBodyId = kNoId;
        return;
    }
    SetOwner(data, def, slot);
    if (PlaceAtObject(data, def, p)) {
        // This overrides whatever the string said about fixed rotation.
        def->fixedRotation = p.rotation == -1;
        CreateIntoSlot(data, def, slot);
    }
    // The definition was allocated by ReadBodyString and is released whether or not a body came of
    // it. After a success its attachments already belong to the body, so they survive this.
    delete def;
}

void QuickCreateFromStringAtPoint(RunObjectData* data) {
    const char* text = TextParam(data);
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    const float angle = FloatParam(data);
    if (!InputAccepted(data)) return;
    const int32_t slot = ClaimBodySlot(data);
    if (slot < 0) return;
    knBodyDef* def = nullptr;
    if (!ReadBodyString(text, &def, data)) {
        data->lastBodyId = kNoId;
        return;
    }
    SetOwner(data, def, slot);
    PlaceAtPoint(data, def, x, y, angle);
    CreateIntoSlot(data, def, slot);
    delete def;
}

void RemoveBody(RunObjectData* data, BodyFrom from) {
    knBody* body = ReadBody(data, from == BodyFrom::kObject);
    if (!body) return;
    // The id has to be fetched now, since the body cannot be read after it is destroyed.
    const int32_t id = body->GetUserData().bodyId;
    // Inside the step the world reports its lock and keeps the body, which the step walks: so
    // does its slot, or the body would stay in the world with no id to reach it by.
    if (!data->world->DestroyBody(body)) return;
    // The slot is cleared only when it really holds this body. An id outside the table, such as
    // kNoId (-2), touches nothing.
    if (id >= 0 && id < data->maxBodies && data->bodies[id] == body) data->bodies[id] = nullptr;
}

// ---- The current body definition and the stored ones.

namespace {
// Takes ownership of the new definition and releases the old one. Null is allowed and leaves no
// current definition, which the setters below then skip.
void ReplaceCurrentBodyDef(RunObjectData* data, knBodyDef* def) {
    delete data->currentBodyDef;
    data->currentBodyDef = def;
}
} // namespace

void NewBodyDef(RunObjectData* data) {
    // When memory runs out the result is null, so the old definition is gone and there is no
    // current one.
    ReplaceCurrentBodyDef(data, new (std::nothrow) knBodyDef);
}

void LoadStoredBodyDef(RunObjectData* data) {
    const knBodyDef* stored = GetBodyDef(data, IntParam(data));
    knBodyDef* copy = nullptr;
    // Working on a copy keeps the stored definition unchanged while the current one is edited.
    CopyBodyDef(stored, &copy);
    ReplaceCurrentBodyDef(data, copy);
}

void StoreCurrentBodyDef(RunObjectData* data) {
    const int32_t id = IntParam(data);
    // With no current definition a null source is passed, which is the same call
    // ClearStoredBodyDef makes to empty a slot.
    if (id >= 0 && id < data->maxBodyDefs) CopyBodyDef(data->currentBodyDef, &data->bodyDefs[id]);
}

void ClearStoredBodyDef(RunObjectData* data) {
    const int32_t id = IntParam(data);
    if (id >= 0 && id < data->maxBodyDefs) CopyBodyDef(nullptr, &data->bodyDefs[id]);
}

void SetBodyDefMassData(RunObjectData* data) {
    const float mass = FloatParam(data);
    const float inertia = FloatParam(data);
    const float cx = FloatParam(data);
    const float cy = FloatParam(data);
    knBodyDef* current = Accept(data, data->currentBodyDef);
    if (!current) return;
    // The flag makes MassStep leave these values alone when shapes are added later. Only the
    // centre is converted from pixels; mass and inertia are stored as given.
    current->userData.massDataSet = true;
    current->massData.mass = mass;
    current->massData.I = inertia;
    current->massData.center = knVec2(cx / data->unitScale, cy / data->unitScale);
}

void SetBodyDefDamping(RunObjectData* data, float knBodyDef::*field) {
    const float v = FloatParam(data);
    if (knBodyDef* current = Accept(data, data->currentBodyDef)) current->*field = v;
}

void SetBodyDefSleep(RunObjectData* data) {
    const int32_t v = IntParam(data);
    if (knBodyDef* current = data->currentBodyDef) {
        // The value has three meanings: 0 or less forbids sleep, 1 allows it, and 2 allows it and
        // starts the body asleep. Any larger value acts like 1.
        current->allowSleep = v > 0;
        current->isSleeping = v == 2;
    }
}

void SetBodyDefFlag(RunObjectData* data, bool knBodyDef::*field) {
    const int32_t v = IntParam(data);
    if (knBodyDef* current = data->currentBodyDef) current->*field = v != 0;
}

void SetBodyDefAutomaticMass(RunObjectData* data) {
    // The mass values stay in the definition, but with the flag down MassStep computes the mass
    // from the shapes.
    if (knBodyDef* current = data->currentBodyDef) current->userData.massDataSet = false;
}

void CurrentBodyDefFromString(RunObjectData* data) {
    const char* text = TextParam(data);
    knBodyDef* def = nullptr;
    ReadBodyString(text, &def, data);
    // The replacement happens whatever the reader answered, so a string that yields no definition
    // leaves none current.
    ReplaceCurrentBodyDef(data, def);
}

void StoredBodyDefFromString(RunObjectData* data) {
    const int32_t id = IntParam(data);
    const char* text = TextParam(data);
    if (id < 0 || id >= data->maxBodyDefs) return;
    knBodyDef* def = nullptr;
    ReadBodyString(text, &def, data);
    // The old definition is released only after the string has been read, and an id outside the
    // table has returned before anything was allocated.
    delete data->bodyDefs[id];
    data->bodyDefs[id] = def;
}

// ---- The state of existing bodies.

namespace {

void Wake(knBody* body) {
    body->WakeUp();
}

// Gives the body the mass data (its shapes' with none), unless a joint of the body would lose the
// freedom its solver divides by: the body then keeps what it had, and the input is refused.
void SetMassKeepingJoints(RunObjectData* data, knBody* b, const knMassData* m, bool given) {
    // Mass, centre and inertia are saved together because SetMass takes all three at once, and
    // going back must restore them as a set.
    const knMassData before{b->GetMass(), b->GetLocalCenter(), b->GetInertia()};
    const bool wasGiven = b->GetUserData().massDataSet;
    b->GetUserData().massDataSet = given;
    if (m)
        b->SetMass(m);
    else
        b->SetMassFromShapes();
    // The joints are judged by the mass the body has now, so the new values must be in place
    // before the test and are undone after it if it fails.
    if (BodyJointsStaySolvable(b)) return;
    RefuseInput(data);
    b->GetUserData().massDataSet = wasGiven;
    b->SetMass(&before);
}

} // namespace

void SetBodyPlacement(RunObjectData* data, BodyFrom from) {
    knBody* b = ReadBody(data, from == BodyFrom::kObject);
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    const float a = FloatParam(data);
    // The conversion can refuse the input too, so Accept is asked only after it.
    const knVec2 p = ToMetres(data, x, y);
    // The angle needs no further test: its factor is smaller than 1 in size, so a finite number of
    // degrees stays finite.
    if (Accept(data, b)) b->SetXForm(p, a * kDegreesToRadians);
}

void SetBodyPosition(RunObjectData* data, BodyFrom from, Axis axis) {
    knBody* b = ReadBody(data, from == BodyFrom::kObject);
    const float metres = ToMetres(data, FloatParam(data));
    if (!Accept(data, b)) return;
    knVec2 p = b->GetPosition();
    (axis == Axis::kX ? p.x : p.y) = metres;
    // The other coordinate and the angle are written back as they were, because SetXForm sets the
    // whole placement.
    b->SetXForm(p, b->GetAngle());
}

void SetBodyAngle(RunObjectData* data, BodyFrom from) {
    knBody* b = ReadBody(data, from == BodyFrom::kObject);
    const float a = FloatParam(data);
    if (Accept(data, b)) b->SetXForm(b->GetPosition(), a * kDegreesToRadians);
}

void SetBodyLinearVelocity(RunObjectData* data, BodyFrom from) {
    knBody* b = ReadBody(data, from == BodyFrom::kObject);
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    if (!Accept(data, b)) return;
    // Velocities are passed on without division by unitScale, unlike positions.
    b->SetLinearVelocity(knVec2(x, y));
    // The body is woken so that one at rest takes up the new velocity.
    Wake(b);
}

void SetBodyAngularVelocity(RunObjectData* data, BodyFrom from) {
    knBody* b = ReadBody(data, from == BodyFrom::kObject);
    const float w = FloatParam(data);
    if (!Accept(data, b)) return;
    b->SetAngularVelocity(w);
    Wake(b);
}

void SetBodyVelocityComponent(RunObjectData* data, BodyFrom from, Axis axis) {
    knBody* b = ReadBody(data, from == BodyFrom::kObject);
    const float v = FloatParam(data);
    if (!Accept(data, b)) return;
    // The velocity is read first so that the component not named keeps its value.
    knVec2 velocity = b->GetLinearVelocity();
    (axis == Axis::kX ? velocity.x : velocity.y) = v;
    b->SetLinearVelocity(velocity);
    Wake(b);
}

void PushBody(RunObjectData* data, BodyFrom from, Push push) {
    knBody* b = ReadBody(data, from == BodyFrom::kObject);
    const float fx = FloatParam(data);
    const float fy = FloatParam(data);
    const float px = FloatParam(data);
    const float py = FloatParam(data);
    const int32_t local = IntParam(data);
    if (!Accept(data, b)) return;
    const float k = data->unitScale;
    knVec2 point(px / k, py / k);
    // Any nonzero value marks the point as local. Only the point is transformed; the direction of
    // the force stays in world axes. With a scale of 40, a local x of 80 is 2 metres, which on an
    // unturned body at x 5 becomes world x 7.
    if (local) point = knMul(b->GetXForm(), point);
    if (push == Push::kForce)
        b->ApplyForce(knVec2(fx, fy), point);
    else
        b->ApplyImpulse(knVec2(fx, fy), point);
}

void ApplyBodyTorque(RunObjectData* data, BodyFrom from) {
    knBody* b = ReadBody(data, from == BodyFrom::kObject);
    const float t = FloatParam(data);
    if (Accept(data, b)) b->ApplyTorque(t);
}

void AllowBodySleep(RunObjectData* data, BodyFrom from) {
    knBody* b = ReadBody(data, from == BodyFrom::kObject);
    const int32_t enable = IntParam(data);
    if (Accept(data, b)) b->AllowSleeping(enable != 0);
}

void PutBodyToSleep(RunObjectData* data, BodyFrom from) {
    if (knBody* b = ReadBody(data, from == BodyFrom::kObject)) b->PutToSleep();
}

void WakeBody(RunObjectData* data, BodyFrom from) {
    if (knBody* b = ReadBody(data, from == BodyFrom::kObject)) Wake(b);
}

void SetBodyMassData(RunObjectData* data, BodyFrom from, MassPart part) {
    knBody* b = ReadBody(data, from == BodyFrom::kObject);
    const float k = data->unitScale;
    knMassData m{0.0f, knVec2(0.0f, 0.0f), 0.0f};
    float values[4] = {};
    // Each part has its own number of parameters, and reading more than the action has would run
    // past its list.
    const int count = part == MassPart::kAll ? 4 : part == MassPart::kCenter ? 2 : 1;
    for (int i = 0; i < count; ++i) values[i] = FloatParam(data);
    if (!Accept(data, b)) return;
    // The parts that are not being set keep the body's present values. This must follow the test
    // above, as the body may be null until then.
    m.mass = b->GetMass();
    m.center = b->GetLocalCenter();
    m.I = b->GetInertia();
    switch (part) {
        case MassPart::kAll:
            // The parameter order is mass, inertia, then the centre's x and y.
            m.mass = values[0];
            m.I = values[1];
            m.center = knVec2(values[2] / k, values[3] / k);
            break;
        case MassPart::kCenter: m.center = knVec2(values[0] / k, values[1] / k); break;
        case MassPart::kMass: m.mass = values[0]; break;
        case MassPart::kInertia: m.I = values[0]; break;
    }
    // A negative mass or inertia has no motion to give; a body that turns has mass.
    if (!(m.mass >= 0.0f && m.I >= 0.0f && Finite(m.center)) || (m.mass == 0.0f && m.I > 0.0f)) {
        // Setting only the mass to 0 on a body that still has inertia ends here, and so does
        // giving inertia to a body without mass. Zero for both passes.
        RefuseInput(data);
        return;
    }
    // Marking the mass as given keeps later shape and density changes from replacing it.
    SetMassKeepingJoints(data, b, &m, true);
}

void SetBodyMassFromShapes(RunObjectData* data, BodyFrom from) {
    // Passing no data and a false flag hands the mass back to the shapes, so later density changes
    // count again.
    if (knBody* b = ReadBody(data, from == BodyFrom::kObject)) SetMassKeepingJoints(data, b, nullptr, false);
}

void SetBodyBullet(RunObjectData* data, BodyFrom from) {
    knBody* b = ReadBody(data, from == BodyFrom::kObject);
    const int32_t v = IntParam(data);
    if (Accept(data, b)) b->SetBullet(v != 0);
}

void SetBodyDamping(RunObjectData* data, BodyFrom from, float knBody::*field) {
    knBody* b = ReadBody(data, from == BodyFrom::kObject);
    const float v = FloatParam(data);
    if (Accept(data, b)) b->*field = v;
}

// ---- Fields of a body's shapes, the shapes a "Shape ID (-1 = all)" chooses.

namespace {

// Reads the body, the shape id and a value, and gives each chosen shape the value.
template <class Value, class Apply>
bool ForChosenShapesOf(RunObjectData* data, BodyFrom from, Value (*read)(RunObjectData*), bool (*valid)(Value),
                       Apply apply) {
    knBody* b = ReadBody(data, from == BodyFrom::kObject);
    const int32_t id = IntParam(data);
    const Value v = read(data);
    // A value outside the valid range changes no shape, but does not mark the action's input as
    // refused.
    if (!valid(v)) return false;
    // A refused parameter arrives here as a null body, the same as a body that was not found.
    return ForChosenShapes(Accept(data, b), id, [&](knShape* s) { apply(s, v); });
}

bool AnyFloat(float) {
    return true;
}
bool AnyInt(int32_t) {
    return true;
}
bool CollisionType(int32_t v) {
    // Types index the 32 by 32 pair table. As unsigned, -1 becomes 4294967295 and fails the same
    // test as 32 does.
    return uint32_t(v) < 32;
}
bool FilterBit(int32_t v) {
    return uint32_t(v) < 16;
}

} // namespace

void SetShapeMaterial(RunObjectData* data, BodyFrom from, float knShape::*field) {
    ForChosenShapesOf(data, from, FloatParam, AnyFloat, [field](knShape* s, float v) { s->*field = v; });
}

// No negative density; the mass follows the shapes unless it was given.
void SetShapeDensity(RunObjectData* data, BodyFrom from) {
    knBody* b = ReadBody(data, from == BodyFrom::kObject);
    const int32_t id = IntParam(data);
    const float v = FloatParam(data);
    // Refusing makes Accept answer null below, so a negative density leaves each shape as it was.
    if (v < 0.0f) RefuseInput(data);
    const bool chosen = ForChosenShapes(Accept(data, b), id, [v](knShape* s) { s->m_density = v; });
    // The first test also guards the second, since without a body no shape is chosen and b must
    // not be read.
    if (chosen && !b->GetUserData().massDataSet) SetMassKeepingJoints(data, b, nullptr, false);
}

void SetShapeCollisionType(RunObjectData* data, BodyFrom from) {
    ForChosenShapesOf(data, from, IntParam, CollisionType,
                      [](knShape* s, int32_t v) { s->GetUserData().collisionType = int8_t(v); });
}

void SetShapeSensor(RunObjectData* data, BodyFrom from) {
    ForChosenShapesOf(data, from, IntParam, AnyInt, [](knShape* s, int32_t v) { s->m_isSensor = v != 0; });
}

void SetShapeFilter(RunObjectData* data, BodyFrom from, FilterField field) {
    ForChosenShapesOf(data, from, IntParam, AnyInt, [field](knShape* s, int32_t v) {
        // The filter is copied, changed in one field and written back whole, so the other two
        // fields keep their values.
        knFilterData f = s->GetFilterData();
        // The low 16 bits are read as signed for the group, so 65535 becomes -1, while the
        // category and mask below keep it as 65535.
        if (field == FilterField::kGroup) f.groupIndex = int16_t(v & 0xFFFF);
        if (field == FilterField::kCategory) f.categoryBits = uint16_t(v & 0xFFFF);
        if (field == FilterField::kMask) f.maskBits = uint16_t(v & 0xFFFF);
        s->SetFilterData(f);
    });
}

void SetShapeFilterBit(RunObjectData* data, BodyFrom from, FilterField field, bool on) {
    ForChosenShapesOf(data, from, IntParam, FilterBit, [field, on](knShape* s, int32_t v) {
        knFilterData f = s->GetFilterData();
        // Any field other than the category selects the mask, so callers should pass only those
        // two.
        uint16_t& bits = field == FilterField::kCategory ? f.categoryBits : f.maskBits;
        // Bit 3 gives the value 8: switched on in an empty category it makes 8, and switched off
        // in a full mask of 0xFFFF it leaves 0xFFF7.
        const uint16_t bit = uint16_t(1u << (uint32_t(v) & 15));
        bits = on ? uint16_t(bits | bit) : uint16_t(bits & ~bit);
        s->SetFilterData(f);
    });
}

void RefilterShape(RunObjectData* data, BodyFrom from) {
    knBody* b = ReadBody(data, from == BodyFrom::kObject);
    const int32_t id = IntParam(data);
    knWorld* world = data->world;
    // The filter setters above do not call Refilter themselves; this action does it for the chosen
    // shapes, and RefilterShapes for the shapes of all bodies in the table.
    ForChosenShapes(Accept(data, b), id, [world](knShape* s) { world->Refilter(s); });
}

} // namespace kinetra
