/*
 * Builds and frees joints of each kind in block allocator memory, and works out limit states for
 * joints with a bounded coordinate. Create checks the definition first and constructs the kind
 * only when it passes, so the constructors can use its pointers directly. Destroy finds the block
 * size again from the stored type, so a new kind needs a case in both Create and SizeOf. Linking
 * into body and world lists is not done here.
 */
#include "Dynamics/Joints/knJoint.h"

#include "Common/knBlockAllocator.h"
#include "Common/knSettings.h"
#include "Dynamics/Joints/knDistanceJoint.h"
#include "Dynamics/Joints/knGearJoint.h"
#include "Dynamics/Joints/knLineJoint.h"
#include "Dynamics/Joints/knMaxMinJoint.h"
#include "Dynamics/Joints/knMouseJoint.h"
#include "Dynamics/Joints/knPrismaticJoint.h"
#include "Dynamics/Joints/knPulleyJoint.h"
#include "Dynamics/Joints/knRevoluteJoint.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knWorld.h"

#include <new>

static const char* const kn_unit = "Source\\Dynamics\\Joints\\knJoint";
// The checks of the gear's and the pulley's definitions are the kinds' own, in their units.
static const char* const kn_gearUnit = "Source\\Dynamics\\Joints\\knGearJoint";
static const char* const kn_pulleyUnit = "Source\\Dynamics\\Joints\\knPulleyJoint";

namespace {

template <typename Joint, typename Def>
knJoint* Make(const knJointDef* def, knBlockAllocator* allocator, const knWorldSettings* settings) {
    static_assert(sizeof(Joint) <= kn_maxBlockSize);
    // The definition's dynamic kind must match its type field, since the kind reads its fields.
    const Def* kindDef = dynamic_cast<const Def*>(def);
    if (!knAssert(kindDef != nullptr)) return nullptr;
    // Allocation follows the cast check, so a rejected definition costs no block. The size asked
    // for here must equal what SizeOf gives for the kind, since Destroy frees by that size.
    void* mem = allocator->Allocate(sizeof(Joint));
    if (!mem) return nullptr;
    return new (mem) Joint(kindDef, settings);
}

bool CanBeGeared(const knJoint* joint) {
    return joint->GetType() == e_revoluteJoint || joint->GetType() == e_prismaticJoint;
}

// A gear takes its bodies from the joints it couples; those must exist and be of a kind whose
// coordinate it can read.
bool GearDefIsSound(const knJointDef* def) {
    const auto* gearDef = dynamic_cast<const knGearJointDef*>(def);
    if (!knAssert(gearDef != nullptr)) return false;
    // The null test must precede the type tests, because CanBeGeared dereferences its argument.
    if (!knAssertTextIn(gearDef->joint1 != nullptr && gearDef->joint2 != nullptr,
                        "def->joint1 != NULL && def->joint2 != NULL", kn_gearUnit))
        return false;
    if (!knAssertTextIn(CanBeGeared(gearDef->joint1), "type1 == e_revoluteJoint || type1 == e_prismaticJoint",
                        kn_gearUnit))
        return false;
    if (!knAssertTextIn(CanBeGeared(gearDef->joint2), "type2 == e_revoluteJoint || type2 == e_prismaticJoint",
                        kn_gearUnit))
        return false;
    return true;
}

// The pulley divides by its ratio, and hangs from the ground body of body 1's world.
bool PulleyDefIsSound(const knJointDef* def) {
    const auto* pulleyDef = dynamic_cast<const knPulleyJointDef*>(def);
    if (!knAssert(pulleyDef != nullptr)) return false;
    if (!knAssertTextIn(pulleyDef->ratio != 0.0f, "def->ratio != 0.0f", kn_pulleyUnit)) return false;
    // A zero ratio has already been reported on its own; this test also turns away negative, tiny
    // and NaN ratios, as a comparison with NaN is false.
    if (!knAssertTextIn(pulleyDef->ratio > KN_FLT_EPSILON, "def->ratio > KN_FLT_EPSILON", kn_pulleyUnit))
        return false;
    // Body 1 can be dereferenced here because Create has already rejected a definition without
    // bodies.
    return knAssert(def->body1->GetWorld()->GetGroundBody() != nullptr);
}

} // namespace

knJoint* knJoint::Create(const knJointDef* def, knBlockAllocator* allocator,
                         const knWorldSettings* settings) {
    // A gear definition may leave its own bodies null, since the gear's constructor replaces them
    // with those of the coupled joints.
    if (def->type == e_gearJoint) {
        if (!GearDefIsSound(def)) return nullptr;
    } else if (!knAssertText(def->body1 != nullptr && def->body2 != nullptr,
                             "def->body1 != NULL && def->body2 != NULL")) {
        // Every other kind links its edges into both bodies' lists.
        return nullptr;
    }

    switch (def->type) {
        case e_revoluteJoint: return Make<knRevoluteJoint, knRevoluteJointDef>(def, allocator, settings);
        case e_prismaticJoint: return Make<knPrismaticJoint, knPrismaticJointDef>(def, allocator, settings);
        case e_distanceJoint: return Make<knDistanceJoint, knDistanceJointDef>(def, allocator, settings);
        case e_pulleyJoint:
            if (!PulleyDefIsSound(def)) return nullptr;
            return Make<knPulleyJoint, knPulleyJointDef>(def, allocator, settings);
        case e_mouseJoint: return Make<knMouseJoint, knMouseJointDef>(def, allocator, settings);
        case e_gearJoint: return Make<knGearJoint, knGearJointDef>(def, allocator, settings);
        case e_lineJoint: return Make<knLineJoint, knLineJointDef>(def, allocator, settings);
        case e_maxMinJoint: return Make<knMaxMinJoint, knMaxMinJointDef>(def, allocator, settings);
        default: knAssert(false); return nullptr;
    }
}

// Gives the size of the full derived record, which a base pointer alone cannot tell; zero marks an
// unknown type.
std::int32_t knJoint::SizeOf(std::int32_t type) {
    switch (type) {
        case e_revoluteJoint: return sizeof(knRevoluteJoint);
        case e_prismaticJoint: return sizeof(knPrismaticJoint);
        case e_distanceJoint: return sizeof(knDistanceJoint);
        case e_pulleyJoint: return sizeof(knPulleyJoint);
        case e_mouseJoint: return sizeof(knMouseJoint);
        case e_gearJoint: return sizeof(knGearJoint);
        case e_lineJoint: return sizeof(knLineJoint);
        case e_maxMinJoint: return sizeof(knMaxMinJoint);
        default: return 0;
    }
}

void knJoint::Destroy(knJoint* joint, knBlockAllocator* allocator) {
    // The size is read before the destructor runs, since m_type must not be read afterwards. An
    // unknown type is reported and the joint left as it is, because its block size is not known.
    // The joint must not be null, and its list links are not undone here.
    std::int32_t size = SizeOf(joint->m_type);
    if (!knAssert(size != 0)) return;
    joint->~knJoint();
    allocator->Free(joint, size);
}

// For a gear the two bodies may still be null at this point. The settings are kept by pointer, so
// they must outlive the joint.
knJoint::knJoint(const knJointDef* def, const knWorldSettings* settings)
    : m_type(knJointType(def->type)), m_prev(nullptr), m_next(nullptr), m_body1(def->body1),
      m_body2(def->body2), m_islandFlag(false), m_collideConnected(def->collideConnected),
      m_userData(def->userData), m_localCenter1(0.0f, 0.0f), m_localCenter2(0.0f, 0.0f), m_invMass1(0.0f),
      m_invI1(0.0f), m_invMass2(0.0f), m_invI2(0.0f), m_settings(settings) {}

void knJoint::WakeBodies() {
    m_body1->WakeUp();
    m_body2->WakeUp();
}

knVec2 knTwoAnchorJoint::GetAnchor1() const {
    return m_body1->GetWorldPoint(m_localAnchor1);
}

knVec2 knTwoAnchorJoint::GetAnchor2() const {
    return m_body2->GetWorldPoint(m_localAnchor2);
}

knLimitState knLimitStateAt(float coordinate, float lower, float upper, float slop) {
    // This comes first, so nearly equal limits lock the coordinate wherever it lies. With slop
    // 0.005, limits 0 and 0.008 differ by less than 0.01 and count as equal; with limits 0 and 1,
    // a coordinate of exactly 0 is already at the lower limit.
    if (knAbs(upper - lower) < 2.0f * slop) return e_equalLimits;
    if (coordinate <= lower) return e_atLowerLimit;
    if (coordinate >= upper) return e_atUpperLimit;
    return e_inactiveLimit;
}

void knUpdateLimitState(float coordinate, float lower, float upper, float slop, knLimitState* state,
                        float* limitImpulse) {
    const knLimitState next = knLimitStateAt(coordinate, lower, upper, slop);
    // The old state is compared before it is overwritten. Staying at the same limit keeps the
    // impulse for warm starting, and moving from lower to upper clears it, since it pushed the
    // other way. Equal limits keep it whatever the state was before.
    if (next == e_inactiveLimit || (next != e_equalLimits && next != *state)) *limitImpulse = 0.0f;
    *state = next;
}
