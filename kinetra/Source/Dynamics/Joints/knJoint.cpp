#include "Dynamics/Joints/knJoint.h"

#include "Common/knBlockAllocator.h"
#include "Common/knSettings.h"

static const char* const kn_unit = "Source\\Dynamics\\Joints\\knJoint";

// The kinds register here as they are built; a type without a kind is refused.
knJoint* knJoint::Create(const knJointDef* def, knBlockAllocator* allocator,
                         const knWorldSettings* settings) {
    (void)allocator, (void)settings;
    // A joint needs both of its bodies: the edges are linked into their lists.
    if (!knAssertText(def->body1 != nullptr && def->body2 != nullptr,
                      "def->body1 != NULL && def->body2 != NULL"))
        return nullptr;
    switch (def->type) {
        default: knAssert(false); return nullptr;
    }
}

void knJoint::Destroy(knJoint* joint, knBlockAllocator* allocator) {
    (void)allocator;
    switch (joint->m_type) {
        default: knAssert(false); break;
    }
}

knJoint::knJoint(const knJointDef* def, const knWorldSettings* settings)
    : m_type(knJointType(def->type)), m_prev(nullptr), m_next(nullptr), m_body1(def->body1),
      m_body2(def->body2), m_islandFlag(false), m_collideConnected(def->collideConnected),
      m_userData(def->userData), m_localCenter1(0.0f, 0.0f), m_localCenter2(0.0f, 0.0f), m_invMass1(0.0f),
      m_invI1(0.0f), m_invMass2(0.0f), m_invI2(0.0f), m_settings(settings) {}
