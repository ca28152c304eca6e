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

namespace kinetra {
namespace {

intptr_t Int(int32_t value) {
    return intptr_t(value);
}

// The slot at which the count of occupied slots first exceeds index; -1 when there is none.
template <class T> int32_t IndexId(T* const* table, int32_t capacity, int32_t index) {
    int32_t occupied = 0;
    for (int32_t i = 0; i < capacity; ++i)
        if (table[i] && ++occupied > index) return i;
    return -1;
}

double CornerAngle(const knVec2& d) {
    const double a = std::atan2(double(d.y), double(d.x)) * 57.29577951308232;
    return std::fmod(450.0 + a, 360.0) - 180.0;
}

template <class J> J* JointOf(knJoint* joint, knJointType type) {
    return joint && joint->GetType() == type ? static_cast<J*>(joint) : nullptr;
}

float InverseStep(const RunObjectData* data) {
    // A time step of 0 is allowed by the settings actions; the reactions are then 0.
    return data->timeStep > 0.0f ? 1.0f / data->timeStep : 0.0f;
}

} // namespace

intptr_t RunExpression(int32_t code, RunObjectData* d, intptr_t pass) {
    const float k = d->unitScale;
    knWorld* world = d->world;
    const auto F = [d](double v) { return FloatToResult(d, v); };
    const auto body = [d, pass]() { return GetBody(d, ExprInt(d, pass)); };
    const auto shape = [d, pass]() {
        knBody* b = GetBody(d, ExprInt(d, pass));
        const int32_t n = ExprInt(d, pass);
        return GetBodyShape(b, n);
    };
    const auto joint = [d, pass]() { return GetJoint(d, ExprInt(d, pass)); };
    switch (code) {
        case 0: return Int(d->lastBodyId);
        case 1: {
            knBody* b = body();
            return F(b ? b->GetLinearVelocity().y : 0.0f);
        }
        case 2: return Int(d->lastJointId);
        case 3: return F(world ? world->GetGravity().x : 0.0f);
        case 4: return F(world ? world->GetGravity().y : 0.0f);
        case 5: return F(d->worldBoundary.lowerBound.x * k);
        case 6: return F(d->worldBoundary.lowerBound.y * k);
        case 7: return F(d->worldBoundary.upperBound.x * k);
        case 8: return F(d->worldBoundary.upperBound.y * k);
        case 9: return F(d->timeStep);
        case 10: return F(k);
        case 11: return Int(d->positionIterations);
        case 12: return Int(d->velocityIterations);
        case 13: return Int(d->maxBodies);
        case 14: return Int(d->maxJoints);
        case 15: return Int(d->maxBodyDefs);
        case 16: return Int(d->maxJointDefs);
        case 17: return Int(d->maxShapeDefs);
        case 18: return Int(world ? world->GetProxyCount() : 0);
        case 19: return Int(d->settings.kn_maxProxies);
        case 20: return Int(world ? world->GetPairCount() : 0);
        case 21: return Int(d->settings.kn_maxPairs);
        case 22: return Int(world ? world->GetBodyCount() - 1 : 0);
        case 23: return Int(world ? world->GetJointCount() : 0);
        case 24: return Int(world ? world->GetContactCount() : 0);
        case 25: {
            knBody* b = body();
            return F(b ? b->GetLinearVelocity().x : 0.0f);
        }
        case 26: {
            knBody* b = body();
            return F(b ? b->GetAngularVelocity() : 0.0f);
        }
        case 27: return Int(d->eventBodyId);
        case 28: return Int(d->eventJointId);
        case 29: {
            const int32_t n = int16_t(ExprInt(d, pass) & 0xFFFF);
            return Int(n >= 0 && n < d->objectBodyMapSize ? d->objectBodyMap[n] : -1);
        }
        case 30: return Int(IndexId(d->bodies, d->maxBodies, ExprInt(d, pass)));
        case 31: return Int(d->collision.body1);
        case 32: return Int(d->collision.body2);
        case 33: return Int(d->collision.shape1);
        case 34: return Int(d->collision.shape2);
        case 35: return F(d->collision.angle);
        case 36: return F(d->collision.normalImpulse);
        case 37: return F(d->collision.tangentImpulse);
        case 38: return F(d->collision.pointX);
        case 39: return F(d->collision.pointY);
        case 40: return Int(IndexId(d->joints, d->maxJoints, ExprInt(d, pass)));
        case 41:
        case 42:
        case 43:
        case 44: {
            knBody* b = body();
            const float x = ExprFloat(d, pass);
            const float y = ExprFloat(d, pass);
            if (!b) return F(0.0);
            const knVec2 p(x / k, y / k);
            d->lastConv = code <= 42 ? b->GetWorldPoint(p) : b->GetLocalPoint(p);
            return F((code == 41 || code == 43 ? d->lastConv.x : d->lastConv.y) * k);
        }
        case 45: return F(d->lastConv.x * k);
        case 46: return F(d->lastConv.y * k);
        case 47: {
            knBody* b = body();
            return F(b ? b->GetPosition().x * k : 0.0f);
        }
        case 48: {
            knBody* b = body();
            return F(b ? b->GetPosition().y * k : 0.0f);
        }
        case 49: {
            knBody* b = body();
            return F(b ? b->GetAngle() * kRadiansToDegreesWide : 0.0);
        }
        case 50: {
            knBody* b = body();
            return F(b ? b->GetMass() : 0.0f);
        }
        case 51: {
            knBody* b = body();
            return F(b ? b->GetInertia() : 0.0f);
        }
        case 52: {
            knBody* b = body();
            return F(b ? b->GetLocalCenter().x * k : 0.0f);
        }
        case 53: {
            knBody* b = body();
            return F(b ? b->GetLocalCenter().y * k : 0.0f);
        }
        case 54: {
            knBody* b = body();
            return Int(b ? b->GetUserData().shapeCount : 0);
        }
        case 55: {
            knBody* b = body();
            return Int(b ? b->GetUserData().jointCount : 0);
        }
        case 56: {
            knBody* b = body();
            knJoint* j = GetBodyJoint(b, ExprInt(d, pass));
            return Int(j ? j->GetUserData().jointId : -1);
        }
        case 57: return Int(d->ray.hitCount);
        case 58:
        case 59: {
            const int32_t n = ExprInt(d, pass);
            if (n < 0 || n >= d->ray.hitCount || n >= d->ray.capacity) return Int(-1);
            return Int(code == 58 ? d->ray.hitBodies[n] : d->ray.hitShapes[n]);
        }
        case 60: return F(d->ray.point.x * k);
        case 61: return F(d->ray.point.y * k);
        case 62: return F(std::atan2(d->ray.normal.y, d->ray.normal.x) * kRadiansToDegrees);
        case 63: {
            knShape* s = shape();
            return Int(s ? s->GetType() : 0);
        }
        case 64: {
            knShape* s = shape();
            return F(s ? s->m_friction : 0.0f);
        }
        case 65: {
            knShape* s = shape();
            return F(s ? s->m_restitution : 0.0f);
        }
        case 66: {
            knShape* s = shape();
            return F(s ? s->m_density : 0.0f);
        }
        case 67: {
            knShape* s = shape();
            return Int(s ? s->GetUserData().collisionType : 0);
        }
        case 68: {
            knShape* s = shape();
            return Int(s ? s->GetFilterData().groupIndex : 0);
        }
        case 69: {
            knShape* s = shape();
            return Int(s ? s->GetFilterData().categoryBits : 0);
        }
        case 70: {
            knShape* s = shape();
            return Int(s ? s->GetFilterData().maskBits : 0);
        }
        case 71: {
            knShape* s = shape();
            return Int(s && s->GetType() == e_polygonShape ? static_cast<knPolygonShape*>(s)->GetVertexCount()
                                                           : 0);
        }
        case 72:
        case 73:
        case 138: {
            knShape* s = shape();
            const int32_t v = ExprInt(d, pass);
            if (!s || s->GetType() != e_polygonShape) return F(0.0);
            auto* p = static_cast<knPolygonShape*>(s);
            const int32_t n = p->GetVertexCount();
            if (v < 0 || v >= n) return F(0.0);
            if (code == 138) {
                knVec2 dir = p->GetNormals()[v] + p->GetNormals()[(v + 1) % n];
                dir.Normalize();
                return F(CornerAngle(dir));
            }
            const knVec2 w = s->GetBody()->GetWorldPoint(p->GetVertices()[v]);
            return F((code == 72 ? w.x : w.y) * k);
        }
        case 74:
        case 75: {
            knShape* s = shape();
            if (!s || s->GetType() != e_polygonShape) return F(0.0);
            const knVec2 w = s->GetBody()->GetWorldPoint(static_cast<knPolygonShape*>(s)->GetCentroid());
            return F((code == 74 ? w.x : w.y) * k);
        }
        case 76:
        case 77: {
            knJoint* j = joint();
            if (!j) return Int(0);
            const knJointUserData& u = j->GetUserData();
            return Int(code == 76 ? u.body2Id : u.body1Id);
        }
        case 78: {
            knJoint* j = joint();
            return Int(j ? j->GetType() : 0);
        }
        case 79:
        case 80:
        case 81:
        case 82: {
            knJoint* j = joint();
            if (!j) return F(0.0);
            const knVec2 a = code <= 80 ? j->GetAnchor2() : j->GetAnchor1();
            return F((code == 79 || code == 81 ? a.x : a.y) * k);
        }
        case 83:
        case 84:
        case 85: {
            knJoint* j = joint();
            if (!j) return F(0.0);
            const knVec2 f = j->GetReactionForce(InverseStep(d));
            return F(code == 83 ? f.Length() : code == 84 ? f.x : f.y);
        }
        case 86: {
            knJoint* j = joint();
            return F(j ? j->GetReactionTorque(InverseStep(d)) : 0.0f);
        }
        case 87:
        case 88:
        case 89:
        case 90:
        case 91:
        case 92: {
            auto* r = JointOf<knRevoluteJoint>(joint(), e_revoluteJoint);
            if (!r) return F(0.0);
            switch (code) {
                case 87: return F(r->GetJointAngle() * kRadiansToDegreesWide);
                case 88: return F(r->GetJointSpeed());
                case 89: return F(r->GetUpperLimit() * kRadiansToDegreesWide);
                case 90: return F(r->GetLowerLimit() * kRadiansToDegreesWide);
                case 91: return F(r->m_motorSpeed);
                default: return F(r->GetMotorTorque());
            }
        }
        case 93:
        case 94:
        case 95:
        case 96:
        case 97:
        case 98: {
            auto* p = JointOf<knPrismaticJoint>(joint(), e_prismaticJoint);
            if (!p) return F(0.0);
            switch (code) {
                case 93: return F(p->GetJointTranslation() * k);
                case 94: return F(p->GetJointSpeed());
                case 95: return F(p->GetUpperLimit() * k);
                case 96: return F(p->GetLowerLimit() * k);
                case 97: return F(p->m_motorSpeed);
                default: return F(p->GetMotorForce());
            }
        }
        case 99:
        case 100:
        case 101:
        case 102:
        case 103:
        case 104:
        case 105: {
            auto* p = JointOf<knPulleyJoint>(joint(), e_pulleyJoint);
            if (!p) return F(0.0);
            switch (code) {
                case 99: return F(p->GetGroundAnchor2().x * k);
                case 100: return F(p->GetGroundAnchor2().y * k);
                case 101: return F(p->GetGroundAnchor1().x * k);
                case 102: return F(p->GetGroundAnchor1().y * k);
                case 103: return F(p->GetLength2() * k);
                case 104: return F(p->GetLength1() * k);
                default: return F(p->GetRatio());
            }
        }
        case 106: {
            auto* g = JointOf<knGearJoint>(joint(), e_gearJoint);
            return F(g ? g->GetRatio() : 0.0f);
        }
        case 107:
        case 108:
        case 109:
        case 110:
        case 111:
        case 112: {
            auto* l = JointOf<knLineJoint>(joint(), e_lineJoint);
            if (!l) return F(0.0);
            switch (code) {
                case 107: return F(l->GetJointTranslation() * k);
                case 108: return F(l->GetJointSpeed());
                case 109: return F(l->GetUpperLimit() * k);
                case 110: return F(l->GetLowerLimit() * k);
                case 111: return F(l->m_motorSpeed);
                default: return F(l->GetMotorForce());
            }
        }
        case 113:
        case 114:
        case 115: {
            knShape* s = shape();
            if (!s || s->GetType() != e_circleShape) return F(0.0);
            auto* c = static_cast<knCircleShape*>(s);
            if (code == 113) return F(c->GetRadius() * k);
            const knVec2 w = s->GetBody()->GetWorldPoint(c->GetLocalPosition());
            return F((code == 114 ? w.x : w.y) * k);
        }
        case 116:
        case 117:
        case 118:
        case 119:
        case 139:
        case 140: {
            knShape* s = shape();
            if (!s || s->GetType() != e_edgeShape) return F(0.0);
            auto* e = static_cast<knEdgeShape*>(s);
            switch (code) {
                case 116: return F(e->GetVertex1().x * k);
                case 117: return F(e->GetVertex1().y * k);
                case 118: return F(e->GetVertex2().x * k);
                case 119: return F(e->GetVertex2().y * k);
                case 139: return F(CornerAngle(e->GetCorner1Vector()));
                default: return F(CornerAngle(e->GetCorner2Vector()));
            }
        }
        case 120: return Int(d->eventShapeId);
        case 121: return Int(d->collision.type1);
        case 122: return Int(d->collision.type2);
        case 123:
        case 124:
        case 125:
        case 126: {
            knShape* s = shape();
            if (!s) return F(0.0);
            knAABB box;
            s->ComputeAABB(&box, s->GetBody()->GetXForm());
            switch (code) {
                case 123: return F(box.lowerBound.x * k);
                case 124: return F(box.lowerBound.y * k);
                case 125: return F(box.upperBound.x * k);
                default: return F(box.upperBound.y * k);
            }
        }
        case 127: return Int(d->lastControllerId);
        case 128: {
            knShape* s = shape();
            if (!s) return Int(0);
            return F(s->IsSensor() ? 1.0 : 0.0);
        }
        case 129: return Int(world ? world->GetControllerCount() : 0);
        case 130: return Int(IndexId(d->controllers, d->maxControllers, ExprInt(d, pass)));
        case 131: {
            knController* c = GetController(d, ExprInt(d, pass));
            int32_t n = 0;
            if (c)
                for (knControllerEdge* e = c->GetBodyList(); e; e = e->nextBody) ++n;
            return Int(n);
        }
        case 132: {
            // The one argument is both the controller id and the position in its body list.
            const int32_t n = ExprInt(d, pass);
            knBody* b = GetControllerBody(GetController(d, n), n);
            return Int(b ? b->GetUserData().bodyId : -1);
        }
        case 133: return F(d->collision.velocityX);
        case 134: return F(d->collision.velocityY);
        case 135: return F(d->collision.friction);
        case 136: return F(d->collision.elasticity);
        case 137: return F(d->collision.separation * k);
        case 141: return Int(d->enumBodyId);
        case 142: return Int(d->enumShapeId);
        case 143: return Int(d->enumJointId);
        case 144:
        case 145:
        case 146:
        case 147: {
            knBody* b = body();
            const float x = ExprFloat(d, pass);
            const float y = ExprFloat(d, pass);
            if (!b) return F(0.0);
            const knVec2 p(x / k, y / k);
            const knVec2 v =
                code <= 145 ? b->GetLinearVelocityFromWorldPoint(p) : b->GetLinearVelocityFromLocalPoint(p);
            return F(code == 144 || code == 146 ? v.x : v.y);
        }
        default: return 0;
    }
}

} // namespace kinetra
