// Actions that create and remove bodies, build body definitions, and change a body's state.
#include "kinetra/extension/KinetraBodies.h"

#include "kinetra/extension/KinetraRoutines.h"

#include <new>

namespace kinetra {

knBody* ReadBody(RunObjectData* data, bool byObject) {
    if (byObject) return BodyOfObject(data, ObjectParam(data));
    return GetBody(data, IntParam(data));
}

void ReleaseRefusedAttachments(knBodyDef* def) {
    for (Attachment* a = def->userData.attachments; a; a = a->next) a->destroyWithBody = false;
    def->userData.ClearAttachments();
}

void MassStep(RunObjectData* data, knBody* body) {
    NumberBodyShapes(data, body);
    if (!body->GetUserData().massDataSet && StructureOpen(data)) body->SetMassFromShapes();
}

namespace {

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

ObjectPlacement ReadPlacement(RunObjectData* data, ObjectHeader* target) {
    ObjectPlacement p{target, 0.0f, 0.0f, 0, 0};
    p.dx = FloatParam(data);
    p.dy = FloatParam(data);
    p.rotation = IntParam(data);
    p.destroyWithBody = IntParam(data);
    return p;
}

// The body takes the object's place and angle, and the object follows the body.
void PlaceAtObject(RunObjectData* data, knBodyDef* def, const ObjectPlacement& p) {
    const float k = data->unitScale;
    def->userData.AddAttachment(p.target->number, -p.dx / k, -p.dy / k, uint8_t(p.rotation & 0xFF),
                                (p.destroyWithBody & 0xFF) == 1, 0.0f);
    def->angle = ObjectAngle(data, p.target) * kDegreesToRadians;
    def->position = knVec2((float(p.target->x) + p.dx) / k, (float(p.target->y) + p.dy) / k);
}

void PlaceAtPoint(RunObjectData* data, knBodyDef* def, float x, float y, float angle) {
    def->position = knVec2(x / data->unitScale, y / data->unitScale);
    def->angle = angle * kDegreesToRadians;
}

} // namespace

knBody* CreateIntoSlot(RunObjectData* data, knBodyDef* def, int32_t slot) {
    knBody* body = StructureOpen(data) && InputAccepted(data) && BodyDefIsSound(def)
                       ? data->world->CreateBody(def)
                       : nullptr;
    data->bodies[slot] = body;
    if (!body) {
        ReleaseRefusedAttachments(def);
        data->lastBodyId = kNoId;
        return nullptr;
    }
    knBodyUserData& user = body->GetUserData();
    user.attachments = def->userData.attachments;
    def->userData.attachments = nullptr;
    for (int32_t i = 0; i < def->shapeDefCount; ++i) AddShapeToBody(data, body, def->shapeDefs[i]);
    data->lastBodyId = slot;
    return body;
}

namespace {

int32_t ClaimBodySlot(RunObjectData* data) {
    return FindFreeSlot(reinterpret_cast<void* const*>(data->bodies), data->maxBodies);
}

void DetachIfAttached(RunObjectData* data, ObjectHeader* target) {
    if (IsObjectAttached(data, target)) DetachObject(data, target);
}

bool ObjectUsable(const RunObjectData* data, const ObjectHeader* target) {
    return target && target->number >= 0 && target->number < data->objectBodyMapSize;
}

void QuickCreateAtObject(RunObjectData* data) {
    ObjectHeader* target = ObjectParam(data);
    const ObjectPlacement p = ReadPlacement(data, target);
    if (!ObjectUsable(data, target) || !InputAccepted(data)) return;
    DetachIfAttached(data, target);
    const int32_t slot = ClaimBodySlot(data);
    if (slot < 0) return;
    knBodyDef def;
    SetOwner(data, &def, slot);
    PlaceAtObject(data, &def, p);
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
    knBodyDef def;
    SetOwner(data, &def, slot);
    PlaceAtPoint(data, &def, x, y, angle);
    CreateIntoSlot(data, &def, slot);
}

void CreateFromCurrentAtObject(RunObjectData* data) {
    ObjectHeader* target = ObjectParam(data);
    const ObjectPlacement p = ReadPlacement(data, target);
    if (!ObjectUsable(data, target) || !data->currentBodyDef || !InputAccepted(data)) return;
    DetachIfAttached(data, target);
    const int32_t slot = ClaimBodySlot(data);
    if (slot < 0) return;
    knBodyDef def(*data->currentBodyDef);
    SetOwner(data, &def, slot);
    PlaceAtObject(data, &def, p);
    CreateIntoSlot(data, &def, slot);
}

void CreateFromCurrentAtPoint(RunObjectData* data) {
    const float x = FloatParam(data);
    const float y = FloatParam(data);
    const float angle = FloatParam(data);
    if (!InputAccepted(data)) return;
    const int32_t slot = ClaimBodySlot(data);
    if (slot < 0 || !data->currentBodyDef) return;
    knBodyDef def(*data->currentBodyDef);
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
        data->lastBodyId = kNoId;
        return;
    }
    SetOwner(data, def, slot);
    PlaceAtObject(data, def, p);
    def->fixedRotation = p.rotation == -1;
    CreateIntoSlot(data, def, slot);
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

void RemoveBody(RunObjectData* data, bool byObject) {
    knBody* body = ReadBody(data, byObject);
    // A locked world keeps the body: so does its slot, or a new body would share its id.
    if (!body || !StructureOpen(data)) return;
    const int32_t id = body->GetUserData().bodyId;
    if (!data->world->DestroyBody(body)) return;
    if (id >= 0 && id < data->maxBodies && data->bodies[id] == body) data->bodies[id] = nullptr;
}

void ReplaceCurrentBodyDef(RunObjectData* data, knBodyDef* def) {
    delete data->currentBodyDef;
    data->currentBodyDef = def;
}

bool DefinitionAction(int32_t code, RunObjectData* data) {
    knBodyDef* current = data->currentBodyDef;
    switch (code) {
        case 12: ReplaceCurrentBodyDef(data, new (std::nothrow) knBodyDef); return true;
        case 13: {
            const knBodyDef* stored = GetBodyDef(data, IntParam(data));
            ReplaceCurrentBodyDef(data, stored ? new (std::nothrow) knBodyDef(*stored) : nullptr);
            return true;
        }
        case 14: {
            const int32_t id = IntParam(data);
            if (id >= 0 && id < data->maxBodyDefs) CopyBodyDef(current, &data->bodyDefs[id]);
            return true;
        }
        case 15: {
            const int32_t id = IntParam(data);
            if (id >= 0 && id < data->maxBodyDefs) CopyBodyDef(nullptr, &data->bodyDefs[id]);
            return true;
        }
        case 16: {
            const float mass = FloatParam(data);
            const float inertia = FloatParam(data);
            const float cx = FloatParam(data);
            const float cy = FloatParam(data);
            if (!Accept(data, current)) return true;
            current->userData.massDataSet = true;
            current->massData.mass = mass;
            current->massData.I = inertia;
            current->massData.center = knVec2(cx / data->unitScale, cy / data->unitScale);
            return true;
        }
        case 17: {
            const float v = FloatParam(data);
            if (Accept(data, current)) current->linearDamping = v;
            return true;
        }
        case 18: {
            const float v = FloatParam(data);
            if (Accept(data, current)) current->angularDamping = v;
            return true;
        }
        case 19: {
            const int32_t v = IntParam(data);
            if (current) {
                current->allowSleep = v > 0;
                current->isSleeping = v == 2;
            }
            return true;
        }
        case 20: {
            const int32_t v = IntParam(data);
            if (current) current->fixedRotation = v != 0;
            return true;
        }
        case 21: {
            const int32_t v = IntParam(data);
            if (current) current->isBullet = v != 0;
            return true;
        }
        case 248:
            if (current) current->userData.massDataSet = false;
            return true;
        case 324: {
            const char* text = TextParam(data);
            knBodyDef* def = nullptr;
            ReadBodyString(text, &def, data);
            ReplaceCurrentBodyDef(data, def);
            return true;
        }
        case 325: {
            const int32_t id = IntParam(data);
            const char* text = TextParam(data);
            if (id < 0 || id >= data->maxBodyDefs) return true;
            knBodyDef* def = nullptr;
            ReadBodyString(text, &def, data);
            delete data->bodyDefs[id];
            data->bodyDefs[id] = def;
            return true;
        }
        default: return false;
    }
}

void Wake(knBody* body) {
    body->WakeUp();
}

// Codes of the body-state actions that take the body by object.
bool ByObject(int32_t code) {
    switch (code) {
        case 80:
        case 81:
        case 82:
        case 83:
        case 92:
        case 93:
        case 94:
        case 95:
        case 96:
        case 97:
        case 98:
        case 105:
        case 106:
        case 107:
        case 108:
        case 109:
        case 110:
        case 111:
        case 116:
        case 118:
        case 330:
        case 332:
        case 120:
        case 121:
        case 122:
        case 302:
        case 313:
        case 126:
        case 127:
        case 128:
        case 129:
        case 130:
        case 131:
        case 132:
        case 140: return true;
        default: return false;
    }
}

// Gives the body the mass data (its shapes' with none), unless a joint of the body would lose the
// freedom its solver divides by: the body then keeps what it had, and the input is refused.
void SetMassKeepingJoints(RunObjectData* data, knBody* b, const knMassData* m, bool given) {
    const knMassData before{b->GetMass(), b->GetLocalCenter(), b->GetInertia()};
    const bool wasGiven = b->GetUserData().massDataSet;
    b->GetUserData().massDataSet = given;
    if (m)
        b->SetMass(m);
    else
        b->SetMassFromShapes();
    if (BodyJointsStaySolvable(b)) return;
    RefuseInput(data);
    b->GetUserData().massDataSet = wasGiven;
    b->SetMass(&before);
}

bool StateAction(int32_t code, RunObjectData* data) {
    const float k = data->unitScale;
    const bool byObject = ByObject(code);
    switch (code) {
        case 80:
        case 84: {
            knBody* b = ReadBody(data, byObject);
            const float x = FloatParam(data);
            const float y = FloatParam(data);
            const float a = FloatParam(data);
            const knVec2 p = ToMetres(data, x, y);
            if (Accept(data, b) && StructureOpen(data)) b->SetXForm(p, a * kDegreesToRadians);
            return true;
        }
        case 81:
        case 85: {
            knBody* b = ReadBody(data, byObject);
            const float x = FloatParam(data);
            const float px = ToMetres(data, x);
            if (Accept(data, b) && StructureOpen(data))
                b->SetXForm(knVec2(px, b->GetPosition().y), b->GetAngle());
            return true;
        }
        case 82:
        case 86: {
            knBody* b = ReadBody(data, byObject);
            const float y = FloatParam(data);
            const float py = ToMetres(data, y);
            if (Accept(data, b) && StructureOpen(data))
                b->SetXForm(knVec2(b->GetPosition().x, py), b->GetAngle());
            return true;
        }
        case 83:
        case 87: {
            knBody* b = ReadBody(data, byObject);
            const float a = FloatParam(data);
            if (Accept(data, b) && StructureOpen(data)) b->SetXForm(b->GetPosition(), a * kDegreesToRadians);
            return true;
        }
        case 92:
        case 88: {
            knBody* b = ReadBody(data, byObject);
            const float x = FloatParam(data);
            const float y = FloatParam(data);
            if (Accept(data, b)) {
                b->SetLinearVelocity(knVec2(x, y));
                Wake(b);
            }
            return true;
        }
        case 93:
        case 89: {
            knBody* b = ReadBody(data, byObject);
            const float w = FloatParam(data);
            if (Accept(data, b)) {
                b->SetAngularVelocity(w);
                Wake(b);
            }
            return true;
        }
        case 94:
        case 90:
        case 95:
        case 91: {
            knBody* b = ReadBody(data, byObject);
            const float v = FloatParam(data);
            if (Accept(data, b)) {
                knVec2 velocity = b->GetLinearVelocity();
                (code == 94 || code == 90 ? velocity.x : velocity.y) = v;
                b->SetLinearVelocity(velocity);
                Wake(b);
            }
            return true;
        }
        case 96:
        case 99:
        case 97:
        case 100: {
            knBody* b = ReadBody(data, byObject);
            const float fx = FloatParam(data);
            const float fy = FloatParam(data);
            const float px = FloatParam(data);
            const float py = FloatParam(data);
            const int32_t local = IntParam(data);
            if (!Accept(data, b)) return true;
            knVec2 point(px / k, py / k);
            if (local) point = knMul(b->GetXForm(), point);
            if (code == 96 || code == 99)
                b->ApplyForce(knVec2(fx, fy), point);
            else
                b->ApplyImpulse(knVec2(fx, fy), point);
            return true;
        }
        case 98:
        case 101: {
            knBody* b = ReadBody(data, byObject);
            const float t = FloatParam(data);
            if (Accept(data, b)) b->ApplyTorque(t);
            return true;
        }
        case 105:
        case 102: {
            knBody* b = ReadBody(data, byObject);
            const int32_t enable = IntParam(data);
            if (Accept(data, b)) b->AllowSleeping(enable != 0);
            return true;
        }
        case 106:
        case 103: {
            if (knBody* b = ReadBody(data, byObject)) b->PutToSleep();
            return true;
        }
        case 107:
        case 104: {
            if (knBody* b = ReadBody(data, byObject)) Wake(b);
            return true;
        }
        case 108:
        case 112:
        case 109:
        case 113:
        case 110:
        case 114:
        case 111:
        case 115: {
            knBody* b = ReadBody(data, byObject);
            knMassData m{0.0f, knVec2(0.0f, 0.0f), 0.0f};
            float values[4] = {};
            const int count = code == 108 || code == 112 ? 4 : code == 111 || code == 115 ? 2 : 1;
            for (int i = 0; i < count; ++i) values[i] = FloatParam(data);
            if (!Accept(data, b) || !StructureOpen(data)) return true;
            m.mass = b->GetMass();
            m.center = b->GetLocalCenter();
            m.I = b->GetInertia();
            if (count == 4) {
                m.mass = values[0];
                m.I = values[1];
                m.center = knVec2(values[2] / k, values[3] / k);
            } else if (count == 2) {
                m.center = knVec2(values[0] / k, values[1] / k);
            } else if (code == 109 || code == 113) {
                m.mass = values[0];
            } else {
                m.I = values[0];
            }
            // A negative mass or inertia has no motion to give; a body that turns has mass.
            if (!(m.mass >= 0.0f && m.I >= 0.0f && Finite(m.center)) || (m.mass == 0.0f && m.I > 0.0f)) {
                RefuseInput(data);
                return true;
            }
            SetMassKeepingJoints(data, b, &m, true);
            return true;
        }
        case 116:
        case 117: {
            if (knBody* b = ReadBody(data, byObject); b && StructureOpen(data))
                SetMassKeepingJoints(data, b, nullptr, false);
            return true;
        }
        case 118:
        case 119: {
            knBody* b = ReadBody(data, byObject);
            const int32_t v = IntParam(data);
            if (Accept(data, b)) b->SetBullet(v != 0);
            return true;
        }
        case 330:
        case 331:
        case 332:
        case 333: {
            knBody* b = ReadBody(data, byObject);
            const float v = FloatParam(data);
            if (Accept(data, b)) (code <= 331 ? b->m_linearDamping : b->m_angularDamping) = v;
            return true;
        }
        default: return false;
    }
}

} // namespace

namespace {

bool ShapeFieldAction(int32_t code, RunObjectData* data) {
    const bool byObject = ByObject(code);
    switch (code) {
        case 120:
        case 123:
        case 121:
        case 124:
        case 302:
        case 303: {
            knBody* b = ReadBody(data, byObject);
            const int32_t id = IntParam(data);
            const float v = FloatParam(data);
            if ((code == 302 || code == 303) && v < 0.0f) RefuseInput(data); // no negative density
            const bool chosen = ForChosenShapes(Accept(data, b), id, [code, v](knShape* s) {
                if (code == 120 || code == 123)
                    s->m_friction = v;
                else if (code == 121 || code == 124)
                    s->m_restitution = v;
                else
                    s->m_density = v;
            });
            if (chosen && (code == 302 || code == 303) && !b->GetUserData().massDataSet &&
                StructureOpen(data))
                b->SetMassFromShapes();
            return true;
        }
        case 122:
        case 125:
        case 313:
        case 312:
        case 126:
        case 133:
        case 127:
        case 134:
        case 128:
        case 135:
        case 129:
        case 136:
        case 130:
        case 137:
        case 131:
        case 138:
        case 132:
        case 139: {
            knBody* b = ReadBody(data, byObject);
            const int32_t id = IntParam(data);
            const int32_t v = IntParam(data);
            if ((code == 122 || code == 125) && uint32_t(v) >= 32) return true;
            if (code >= 129 && code <= 139 && code != 133 && code != 134 && code != 135 && uint32_t(v) >= 16)
                return true;
            ForChosenShapes(Accept(data, b), id, [code, v](knShape* s) {
                knFilterData f = s->GetFilterData();
                const uint16_t bit = uint16_t(1u << (uint32_t(v) & 15));
                switch (code) {
                    case 122:
                    case 125: s->GetUserData().collisionType = int8_t(v); return;
                    case 313:
                    case 312: s->m_isSensor = v != 0; return;
                    case 126:
                    case 133: f.groupIndex = int16_t(v & 0xFFFF); break;
                    case 127:
                    case 134: f.categoryBits = uint16_t(v & 0xFFFF); break;
                    case 128:
                    case 135: f.maskBits = uint16_t(v & 0xFFFF); break;
                    case 129:
                    case 136: f.categoryBits |= bit; break;
                    case 130:
                    case 137: f.categoryBits &= uint16_t(~bit); break;
                    case 131:
                    case 138: f.maskBits |= bit; break;
                    default: f.maskBits &= uint16_t(~bit); break;
                }
                s->SetFilterData(f);
            });
            return true;
        }
        case 140:
        case 141: {
            knBody* b = ReadBody(data, byObject);
            const int32_t id = IntParam(data);
            knWorld* world = data->world;
            ForChosenShapes(StructureOpen(data) ? Accept(data, b) : nullptr, id,
                            [world](knShape* s) { world->Refilter(s); });
            return true;
        }
        default: return false;
    }
}

} // namespace

bool RunBodyAction(int32_t code, RunObjectData* data) {
    switch (code) {
        case 1: QuickCreateAtObject(data); return true;
        case 11: QuickCreateAtPoint(data); return true;
        case 22: CreateFromCurrentAtObject(data); return true;
        case 23: CreateFromCurrentAtPoint(data); return true;
        case 24: RemoveBody(data, false); return true;
        case 25: RemoveBody(data, true); return true;
        case 326: QuickCreateFromStringAtObject(data); return true;
        case 327: QuickCreateFromStringAtPoint(data); return true;
        default: break;
    }
    return DefinitionAction(code, data) || StateAction(code, data) || ShapeFieldAction(code, data);
}

} // namespace kinetra
