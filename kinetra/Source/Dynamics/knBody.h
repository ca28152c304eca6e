#pragma once
// A rigid body: transform and sweep, velocities, accumulated force and torque, mass, and the
// lists of its shapes, joints, contacts and controllers.
#include "Collision/Shapes/knShape.h"
#include "Common/knMath.h"
#include "Dynamics/knBodyUserData.h"

#include <cstdint>

struct knWorldSettings;
struct knJointEdge;
struct knContactEdge;
struct knControllerEdge;
class knWorld;
class knEdgeShape;

struct knBodyDef {
    knBodyDef() = default;
    // Deletes the shape definitions it holds.
    ~knBodyDef();
    // Copies hold copies of the shape definitions, so each definition frees only its own. A
    // copy for which no memory can be had holds no shape definitions: CopyFrom says so.
    knBodyDef(const knBodyDef& other);
    knBodyDef& operator=(const knBodyDef& other);
    // False, and no shape definitions held, when the copy of other's cannot be had whole.
    bool CopyFrom(const knBodyDef& other);

    // Held for the physics object; the body is built without them and gets its shapes with
    // knBody::CreateShape.
    std::int16_t shapeDefCount = 0;
    knShapeDef** shapeDefs = nullptr;
    knMassData massData = {0.0f, knVec2(0.0f, 0.0f), 0.0f};
    knBodyUserData userData;
    knVec2 position = knVec2(0.0f, 0.0f);
    float angle = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool allowSleep = true;
    bool isSleeping = false;
    bool fixedRotation = false;
    bool isBullet = false;
};

class knBody {
public:
    enum : std::uint16_t {
        e_frozenFlag = 0x0002,
        e_islandFlag = 0x0004,
        e_sleepFlag = 0x0008,
        e_allowSleepFlag = 0x0010,
        e_bulletFlag = 0x0020,
        e_fixedRotationFlag = 0x0040,
    };
    enum : std::int16_t { e_staticType = 0, e_dynamicType = 1 };

    // Answers null while the world steps, for a definition it cannot make, or with no memory.
    // An edge chain becomes one linked edge per segment and answers its first edge.
    knShape* CreateShape(const knShapeDef* def);
    // The answers of these say whether they acted: while the world steps they report and refuse.
    bool DestroyShape(knShape* shape);
    bool SetMass(const knMassData* massData);
    bool SetMassFromShapes();
    // False when the body did not move: frozen, out of the world box, or the world is stepping.
    bool SetXForm(const knVec2& position, float angle);

    const knXForm& GetXForm() const { return m_xf; }
    const knVec2& GetPosition() const { return m_xf.position; }
    float GetAngle() const { return m_sweep.a; }
    const knVec2& GetWorldCenter() const { return m_sweep.c; }
    const knVec2& GetLocalCenter() const { return m_sweep.localCenter; }
    float GetMass() const { return m_mass; }
    float GetInertia() const { return m_I; }

    void SetLinearVelocity(const knVec2& v) { m_linearVelocity = v; }
    const knVec2& GetLinearVelocity() const { return m_linearVelocity; }
    void SetAngularVelocity(float w) { m_angularVelocity = w; }
    float GetAngularVelocity() const { return m_angularVelocity; }

    void ApplyForce(const knVec2& force, const knVec2& point);
    void ApplyTorque(float torque);
    void ApplyImpulse(const knVec2& impulse, const knVec2& point);

    knVec2 GetWorldPoint(const knVec2& localPoint) const { return knMul(m_xf, localPoint); }
    knVec2 GetWorldVector(const knVec2& localVector) const { return knMul(m_xf.R, localVector); }
    knVec2 GetLocalPoint(const knVec2& worldPoint) const { return knMulT(m_xf, worldPoint); }
    knVec2 GetLocalVector(const knVec2& worldVector) const { return knMulT(m_xf.R, worldVector); }
    knVec2 GetLinearVelocityFromWorldPoint(const knVec2& worldPoint) const {
        return m_linearVelocity + knCross(m_angularVelocity, worldPoint - m_sweep.c);
    }
    knVec2 GetLinearVelocityFromLocalPoint(const knVec2& localPoint) const {
        return GetLinearVelocityFromWorldPoint(GetWorldPoint(localPoint));
    }

    bool IsBullet() const { return (m_flags & e_bulletFlag) != 0; }
    void SetBullet(bool flag);
    bool IsStatic() const { return m_type == e_staticType; }
    bool IsDynamic() const { return m_type == e_dynamicType; }
    bool IsFrozen() const { return (m_flags & e_frozenFlag) != 0; }
    bool IsSleeping() const { return (m_flags & e_sleepFlag) != 0; }
    void AllowSleeping(bool flag);
    void WakeUp() {
        m_flags &= ~e_sleepFlag;
        m_sleepTime = 0.0f;
    }
    void PutToSleep();

    knShape* GetShapeList() const { return m_shapeList; }
    knJointEdge* GetJointList() const { return m_jointList; }
    knContactEdge* GetContactList() const { return m_contactList; }
    knBody* GetNext() const { return m_next; }
    knWorld* GetWorld() const { return m_world; }
    knBodyUserData& GetUserData() { return m_userData; }

    // Links edge1's second end to edge2's first end; answers edge2's direction angle, which the
    // next link of the chain takes as its first angle.
    float ConnectEdges(knEdgeShape* edge1, knEdgeShape* edge2, float angle1);

    bool IsTouchingBody(const knBody* other) const;
    bool IsTouchingType(std::int32_t collisionType) const;

    // Moves every proxy over the step's sweep; false (and the body frozen) when a shape left
    // the world box. The caller commits the broad phase.
    bool SynchronizeShapes();
    // The transform from the sweep.
    void SynchronizeTransform() {
        SynchronizeRotation();
        m_xf.position = m_sweep.c - knMul(m_xf.R, m_sweep.localCenter);
    }
    // The same for two moving bodies, their rotations built together where both turned.
    [[gnu::always_inline]] static void SynchronizeTransforms(knBody* b1, knBody* b2) {
        SynchronizeRotations(b1, b2);
        b1->m_xf.position = b1->m_sweep.c - knMul(b1->m_xf.R, b1->m_sweep.localCenter);
        b2->m_xf.position = b2->m_sweep.c - knMul(b2->m_xf.R, b2->m_sweep.localCenter);
    }
    // What every position correction calls: the corrections read a body's centre and rotation
    // only, so the island works a moving body's transform position out once, after the last of
    // them (knIsland); a static body's is kept current, since a joint may read the ground's.
    void SynchronizeRotation() {
        // The rotation is a function of the angle alone: an unchanged angle keeps it.
        if (m_sweep.a != m_xfAngle) {
            m_xf.R.Set(m_sweep.a);
            m_xfAngle = m_sweep.a;
        }
        if (IsStatic()) m_xf.position = m_sweep.c - knMul(m_xf.R, m_sweep.localCenter);
    }
    // The same for the two bodies of a constraint: where both turned, their rotations are built
    // together, which costs little more than one.
    [[gnu::always_inline]] static void SynchronizeRotations(knBody* b1, knBody* b2) {
        if (b1->m_sweep.a == b1->m_xfAngle || b2->m_sweep.a == b2->m_xfAngle) {
            b1->SynchronizeRotation();
            b2->SynchronizeRotation();
            return;
        }
        knMat22::SetPair(knSinCosf2(b1->m_sweep.a, b2->m_sweep.a), &b1->m_xf.R, &b2->m_xf.R);
        b1->RotationSet();
        b2->RotationSet();
    }

    // After a position correction turned the two bodies by these angles (already added to the
    // sweep's): small turns carry the rotations on by their own rotations, much quicker than
    // building them from the angles. Such a rotation matches its angle to within a few
    // roundings only, so it is marked as built from no angle, and the next synchronization
    // (the island's, after the last correction) builds it from the angle. Larger turns build
    // the rotations from the angles at once.
    [[gnu::always_inline]] static void TurnRotations(knBody* b1, float d1, knBody* b2, float d2) {
        if (!TurnRotationsIfSmall(b1, d1, b2, d2)) [[unlikely]]
            SynchronizeRotationsApart(b1, b2);
    }
    // SynchronizeRotations out of line, for the rare large turn inside a solver's loop: the loop
    // then keeps its values in registers.
    [[gnu::noinline, gnu::cold]] static void SynchronizeRotationsApart(knBody* b1, knBody* b2);
    // Its small turns alone: false, turning nothing, where either turn is larger (the caller
    // then builds both rotations from the angles), and for a body jointed to itself, whose one
    // rotation takes both turns.
    [[gnu::always_inline]] static bool TurnRotationsIfSmall(knBody* b1, float d1, knBody* b2, float d2) {
        if (!(knAbs(d1) <= knMat22::kSmallTurn && knAbs(d2) <= knMat22::kSmallTurn) || b1 == b2) return false;
        knMat22 R1 = b1->m_xf.R, R2 = b2->m_xf.R;
        knMat22::TurnPair(&R1, d1, &R2, d2);
        b1->TakeTurnedRotation(R1, d1);
        b2->TakeTurnedRotation(R2, d2);
        return true;
    }

    knBody(const knBodyDef* def, knWorld* world);
    ~knBody();

    const knWorldSettings* m_settings;
    std::uint16_t m_flags;
    std::int16_t m_type;
    std::int32_t m_islandIndex;
    // What the solvers read and write for every constraint comes first, within two cache
    // lines of the body's start: the transform, the sweep, the velocities, the inverse masses.
    knXForm m_xf;
    knSweep m_sweep;
    knVec2 m_linearVelocity;
    float m_angularVelocity;
    float m_mass, m_invMass;
    float m_I, m_invI;
    // The angle the transform's rotation was last built from.
    float m_xfAngle;
    knVec2 m_force;
    float m_torque;
    knWorld* m_world;
    knBody* m_prev;
    knBody* m_next;
    knShape* m_shapeList;
    knShape* m_shapeTail;
    std::int32_t m_shapeCount;
    knJointEdge* m_jointList;
    knJointEdge* m_jointTail;
    knContactEdge* m_contactList;
    knControllerEdge* m_controllerList;
    float m_linearDamping;
    float m_angularDamping;
    float m_sleepTime;
    knBodyUserData m_userData;
    // The rotation at the step's start and its angle (NaN: none), kept as the step integrates,
    // so that the swept boxes need not build it again from the sweep's first angle.
    knMat22 m_xf0R;
    float m_xf0Angle;

    // Keeps the present rotation as the start of the sweep that the caller begins.
    void KeepStartRotation() {
        m_xf0R = m_xf.R;
        m_xf0Angle = m_xfAngle;
    }

private:
    // After the rotation was built from the present angle.
    void RotationSet() {
        m_xfAngle = m_sweep.a;
        if (IsStatic()) m_xf.position = m_sweep.c - knMul(m_xf.R, m_sweep.localCenter);
    }
    void TakeTurnedRotation(const knMat22& R, float delta) {
        if (delta == 0.0f) return;
        m_xf.R = R;
        m_xfAngle = std::numeric_limits<float>::quiet_NaN();
        if (IsStatic()) m_xf.position = m_sweep.c - knMul(m_xf.R, m_sweep.localCenter);
    }
    knShape* CreateEdgeChain(const knShapeDef* def);
    void AddShape(knShape* shape);
    void Freeze();
    void UpdateTypeAndRefilter(std::int16_t oldType);
};
