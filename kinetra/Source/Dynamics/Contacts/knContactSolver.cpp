/*
 * Turns the manifolds of solid contacts into constraints, then solves them by repeated impulses on
 * the bodies. The constructor copies impulses out of the manifolds and works out arms, masses and
 * target speeds; InitVelocityConstraints must follow, so that the stored impulses and the bodies'
 * velocities agree before SolveVelocityConstraints runs. FinalizeVelocityConstraints copies the
 * totals back into the manifolds for a later step to start from. SolvePositionConstraints is
 * separate: it moves centres and angles and leaves velocities alone. The constraint array comes
 * from the stack allocator and lives as long as the solver.
 */
#include "Dynamics/Contacts/knContactSolver.h"

#include "Collision/Shapes/knShape.h"
#include "Common/knPrefetch.h"
#include "Common/knSettings.h"
#include "Common/knStackAllocator.h"
#include "Dynamics/Contacts/knContact.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knHeldVelocities.h"

static const char* const kn_unit = "Source\\Dynamics\\Contacts\\knContactSolver";

// A point's row along a direction: the arms crossed with it (arm1, arm2, kept in the point),
// their squares, and the row's inverse effective mass.
static inline float RowInvMass(const knBody* b1, const knBody* b2, const knVec2& r1, const knVec2& r2,
                               const knVec2& direction, float* arm1, float* arm2, float* square1,
                               float* square2) {
    *arm1 = knCross(r1, direction);
    *arm2 = knCross(r2, direction);
    *square1 = *arm1 * *arm1;
    *square2 = *arm2 * *arm2;
    // With inverse masses 0.5 and 0, inverse inertias 0.25 and 0 and a first arm of 2, this is 0.5
    // + 0.25 * 4 = 1.5: a unit impulse changes the relative speed by 1.5.
    return b1->m_invMass + b2->m_invMass + b1->m_invI * *square1 + b2->m_invI * *square2;
}

knContactSolver::knContactSolver(const knTimeStep& step, knContact** contacts, std::int32_t contactCount,
                                 knStackAllocator* allocator, const knWorldSettings* settings)
    : m_step(step), m_allocator(allocator), m_constraints(nullptr), m_constraintCount(0),
      m_settings(settings) {
    // The first pass only counts, because all constraints go into one block whose size must be
    // known beforehand. A contact with no manifolds adds nothing.
    for (std::int32_t i = 0; i < contactCount; ++i) {
        if (i + 8 < contactCount) knPrefetch<sizeof(knContact)>(contacts[i + 8]);
        knAssert(contacts[i]->IsSolid());
        m_constraintCount += contacts[i]->GetManifoldCount();
    }

    if (m_constraintCount > 0) {
        m_constraints = static_cast<knContactConstraint*>(
            allocator->Allocate(std::int32_t(m_constraintCount * sizeof(knContactConstraint))));
        if (!m_constraints) {
            m_constraintCount = 0; // no room: the island is solved without its contacts
            return;
        }
    }

    std::int32_t count = 0;
    for (std::int32_t i = 0; i < contactCount; ++i) {
        // The shapes of the contact four on, the bodies of the one two on.
        if (i + 4 < contactCount) {
            knPrefetch<sizeof(knShape)>(contacts[i + 4]->m_shape1);
            knPrefetch<sizeof(knShape)>(contacts[i + 4]->m_shape2);
        }
        if (i + 2 < contactCount) {
            // Asking for the body reads the shape, which was itself prefetched two rounds earlier,
            // so the distances must stay in this order.
            knPrefetch<sizeof(knBody)>(contacts[i + 2]->m_shape1->GetBody());
            knPrefetch<sizeof(knBody)>(contacts[i + 2]->m_shape2->GetBody());
        }
        knContact* contact = contacts[i];
        knShape* shape1 = contact->m_shape1;
        knShape* shape2 = contact->m_shape2;
        knBody* b1 = shape1->GetBody();
        knBody* b2 = shape2->GetBody();
        std::int32_t manifoldCount = contact->GetManifoldCount();
        knManifold* manifolds = contact->GetManifolds();
        float friction = contact->MixedFriction();
        float restitution = contact->MixedRestitution();

        knVec2 v1 = b1->m_linearVelocity;
        knVec2 v2 = b2->m_linearVelocity;
        float w1 = b1->m_angularVelocity;
        float w2 = b2->m_angularVelocity;

        for (std::int32_t j = 0; j < manifoldCount; ++j) {
            knManifold* manifold = manifolds + j;
            knAssert(manifold->pointCount > 0);
            // The bound keeps the fill inside the block sized by the first pass.
            if (!knAssert(count < m_constraintCount)) break;

            const knVec2 normal = manifold->normal;
            knContactConstraint* c = m_constraints + count;
            c->body1 = b1;
            c->body2 = b2;
            // The constraint keeps a pointer into the contact, not a copy, so the manifold must
            // stay in place until FinalizeVelocityConstraints has written to it.
            c->manifold = manifold;
            c->normal = normal;
            c->pointCount = manifold->pointCount;
            c->friction = friction;
            c->restitution = restitution;
            // Multiplying by the body's own mass takes the mass scale out: mass 2 with inverse
            // mass 0.5 gives 1, and an inverse inertia of 0.25 gives 0.5. A body with zero
            // inverses gives 0 and is not moved by the position pass.
            c->equalizedInvMass1 = b1->m_mass * b1->m_invMass;
            c->equalizedInvI1 = b1->m_mass * b1->m_invI;
            c->equalizedInvMass2 = b2->m_mass * b2->m_invMass;
            c->equalizedInvI2 = b2->m_mass * b2->m_invI;

            for (std::int32_t k = 0; k < c->pointCount; ++k) {
                knManifoldPoint* cp = manifold->points + k;
                knContactConstraintPoint* ccp = c->points + k;

                ccp->normalImpulse = cp->normalImpulse;
                ccp->tangentImpulse = cp->tangentImpulse;
                ccp->separation = cp->separation;
                // Local points are measured from the body's origin, but bodies turn about their
                // centre of mass, so the centre is taken off before rotating.
                ccp->localArm1 = cp->localPoint1 - b1->GetLocalCenter();
                ccp->localArm2 = cp->localPoint2 - b2->GetLocalCenter();
                ccp->r1 = knMul(b1->GetXForm().R, ccp->localArm1);
                ccp->r2 = knMul(b2->GetXForm().R, ccp->localArm2);

                float rn1, rn2;
                float kNormal =
                    RowInvMass(b1, b2, ccp->r1, ccp->r2, normal, &ccp->rn1, &ccp->rn2, &rn1, &rn2);
                ccp->normalMass = knCheckedInverse(kNormal, KN_FLT_EPSILON);

                // The same sum as the normal row, with each body's terms multiplied by its mass,
                // to match the equalised inverses used in SolvePositionConstraints.
                float kEqualized = b1->m_mass * b1->m_invMass + b2->m_mass * b2->m_invMass +
                                   b1->m_mass * b1->m_invI * rn1 + b2->m_mass * b2->m_invI * rn2;
                ccp->equalizedMass = knCheckedInverse(kEqualized, KN_FLT_EPSILON);

                knVec2 tangent = knCross(normal, 1.0f);
                float rt1, rt2;
                float kTangent =
                    RowInvMass(b1, b2, ccp->r1, ccp->r2, tangent, &ccp->rt1, &ccp->rt2, &rt1, &rt2);
                ccp->tangentMass = knCheckedInverse(kTangent, KN_FLT_EPSILON);

                // Restitution for a fast approach, or closing of a gap.
                ccp->velocityBias = 0.0f;
                if (ccp->separation > 0.0f) {
                    // The bias is the normal speed the solver aims for. A gap of 0.02 at 60 steps
                    // a second gives -1.2, so the bodies may approach just fast enough to close
                    // the gap in one step, and a slower approach gets no impulse.
                    ccp->velocityBias = -step.inv_dt * ccp->separation;
                } else {
                    // Uses velocities from before this solver's warm start, so the bounce depends
                    // on the real approach speed. With restitution 0.5, an approach of -4 beyond
                    // the threshold gives a bias of 2, a parting speed of 2. Slower approaches get
                    // no bounce, which lets resting contacts settle.
                    float vRel = knDot(c->normal, v2 + knCross(w2, ccp->r2) - v1 - knCross(w1, ccp->r1));
                    if (vRel < -m_settings->kn_velocityThreshold) ccp->velocityBias = -c->restitution * vRel;
                }
            }

            // The block solver only for a well-conditioned pair of points.
            if (c->pointCount == 2) {
                knContactConstraintPoint* ccp1 = c->points + 0;
                knContactConstraintPoint* ccp2 = c->points + 1;
                float invMass1 = b1->m_invMass, invI1 = b1->m_invI;
                float invMass2 = b2->m_invMass, invI2 = b2->m_invI;
                // The first digit is the point, the second the body. k11 and k22 are each point's
                // response to its own impulse; k12 is the response of one point to an impulse at
                // the other.
                float rn11 = knCross(ccp1->r1, normal);
                float rn12 = knCross(ccp1->r2, normal);
                float rn21 = knCross(ccp2->r1, normal);
                float rn22 = knCross(ccp2->r2, normal);
                float k11 = invMass1 + invMass2 + invI1 * rn11 * rn11 + invI2 * rn12 * rn12;
                float k22 = invMass1 + invMass2 + invI1 * rn21 * rn21 + invI2 * rn22 * rn22;
                float k12 = invMass1 + invMass2 + invI1 * rn11 * rn21 + invI2 * rn12 * rn22;

                const float k_maxConditionNumber = 100.0f;
                // The determinant must not be tiny beside k11 squared, or the inverse is useless.
                // If neither body can turn, k11, k22 and k12 are all equal, the determinant is 0
                // and the test fails. With k11 = k22 = 2 and k12 = 0 it is 4 < 400 and the block
                // is used.
                if (k11 * k11 < k_maxConditionNumber * (k11 * k22 - k12 * k12)) {
                    c->K.col1.Set(k11, k12);
                    c->K.col2.Set(k12, k22);
                    c->normalMass = c->K.GetInverse();
                } else {
                    // The second point is then nearly redundant and is dropped from every later
                    // pass. Only the constraint's count changes; the manifold keeps its own.
                    c->pointCount = 1;
                }
            }
            ++count;
        }
    }
    knAssert(count == m_constraintCount);
    // Later passes walk only the entries that were filled in.
    m_constraintCount = count;
}

knContactSolver::~knContactSolver() {
    if (m_constraints) m_allocator->Free(m_constraints);
}

void knContactSolver::InitVelocityConstraints(const knTimeStep& step) {
    for (std::int32_t i = 0; i < m_constraintCount; ++i) {
        knContactConstraint* c = m_constraints + i;
        knBody* b1 = c->body1;
        knBody* b2 = c->body2;
        float invMass1 = b1->m_invMass, invI1 = b1->m_invI;
        float invMass2 = b2->m_invMass, invI2 = b2->m_invI;
        knVec2 normal = c->normal;
        knVec2 tangent = knCross(normal, 1.0f);

        if (step.warmStarting) {
            for (std::int32_t j = 0; j < c->pointCount; ++j) {
                knContactConstraintPoint* ccp = c->points + j;
                // An impulse is force times time, so the stored one is rescaled to the new step
                // length: with a ratio of 0.5, an impulse of 4 starts at 2.
                ccp->normalImpulse *= step.dtRatio;
                ccp->tangentImpulse *= step.dtRatio;
                knVec2 P = ccp->normalImpulse * normal + ccp->tangentImpulse * tangent;
                // The normal runs from the first body to the second, so the first takes the
                // impulse negated. The scaled totals are now part of the velocities, and the
                // solver applies only changes to them.
                b1->m_angularVelocity -= invI1 * knCross(ccp->r1, P);
                b1->m_linearVelocity -= invMass1 * P;
                b2->m_angularVelocity += invI2 * knCross(ccp->r2, P);
                b2->m_linearVelocity += invMass2 * P;
            }
        } else {
            for (std::int32_t j = 0; j < c->pointCount; ++j) {
                knContactConstraintPoint* ccp = c->points + j;
                // The impulses copied from the manifold were not applied here, so the totals must
                // start at zero to match the velocities.
                ccp->normalImpulse = 0.0f;
                ccp->tangentImpulse = 0.0f;
            }
        }
    }
}

void knContactSolver::SolveVelocityConstraints() {
    // A point's relative speed along a direction is the difference of the linear velocities
    // along it plus each turning speed times the arm's cross product with it, worked out once a
    // step; an impulse along it turns each body by its inverse inertia times the same product.
    //
    // The island lists a body's contacts one after another, so the next constraint mostly
    // waits on a body this one changed.
    knHeldVelocities held;
    for (std::int32_t i = 0; i < m_constraintCount; ++i) {
        knContactConstraint* c = m_constraints + i;
        knBody* b1 = c->body1;
        knBody* b2 = c->body2;
        float w1, w2;
        knVec2 v1, v2;
        // Both bodies are worked on in local copies from here until Store, so each impulse below
        // sees the effect of the one before it.
        held.Fetch(b1, v1, w1);
        held.Fetch(b2, v2, w2);
        float invMass1 = b1->m_invMass, invI1 = b1->m_invI;
        float invMass2 = b2->m_invMass, invI2 = b2->m_invI;
        knVec2 normal = c->normal;
        knVec2 tangent = knCross(normal, 1.0f);
        float friction = c->friction;

        knAssert(c->pointCount == 1 || c->pointCount == 2);

        if (c->pointCount == 1) {
            knContactConstraintPoint* ccp = c->points + 0;
            float vn = knDot(v2 - v1, normal) + (w2 * ccp->rn2 - w1 * ccp->rn1);
            float lambda = -ccp->normalMass * (vn - ccp->velocityBias);
            // The total is clamped, not the change, so an iteration may take back earlier push but
            // the contact never pulls. With a total of 3 and a lambda of -5, the new total is 0
            // and the change applied is -3.
            float newImpulse = knMax(ccp->normalImpulse + lambda, 0.0f);
            lambda = newImpulse - ccp->normalImpulse;
            knVec2 P = lambda * normal;
            v1 -= invMass1 * P;
            w1 -= invI1 * (lambda * ccp->rn1);
            v2 += invMass2 * P;
            w2 += invI2 * (lambda * ccp->rn2);
            ccp->normalImpulse = newImpulse;
        } else {
            // Two points: solve the linear complementarity problem of the block, trying each
            // set of active points in turn.
            knContactConstraintPoint* cp1 = c->points + 0;
            knContactConstraintPoint* cp2 = c->points + 1;
            knVec2 a(cp1->normalImpulse, cp2->normalImpulse);
            knAssert(a.x >= 0.0f && a.y >= 0.0f);

            float vn = knDot(v2 - v1, normal);
            float vn1 = vn + (w2 * cp1->rn2 - w1 * cp1->rn1);
            float vn2 = vn + (w2 * cp2->rn2 - w1 * cp2->rn1);
            knVec2 b(vn1 - cp1->velocityBias, vn2 - cp2->velocityBias);
            // The velocities already contain the old totals a. Taking K * a out leaves b, the
            // speed error with no normal impulse here, so for new totals x the error is K * x + b.
            // A solution needs x and that error both non-negative, and at each point one of them
            // zero.
            b -= knMul(c->K, a);

            knVec2 x;
            bool solved = false;
            for (;;) {
                // Both points active.
                x = -(knMul(c->normalMass, b));
                // The inverse makes both errors zero, so only the signs of the impulses need
                // checking. With K = diag(2, 2) and b = (-4, 1), x is (2, -0.5) and this case
                // fails.
                if (x.x >= 0.0f && x.y >= 0.0f) {
                    solved = true;
                    break;
                }
                // Only the first point.
                x.x = -cp1->normalMass * b.x;
                x.y = 0.0f;
                // The first point's error is zero by construction; the second carries no impulse
                // and must not be approaching too fast. Continuing the example, x = (2, 0) leaves
                // an error of 0 * 2 + 1 = 1, so it is accepted.
                if (x.x >= 0.0f && c->K.col1.y * x.x + b.y >= 0.0f) {
                    solved = true;
                    break;
                }
                // Only the second point.
                x.x = 0.0f;
                x.y = -cp2->normalMass * b.y;
                if (x.y >= 0.0f && c->K.col2.x * x.y + b.x >= 0.0f) {
                    solved = true;
                    break;
                }
                // Neither point.
                x.x = 0.0f;
                x.y = 0.0f;
                if (b.x >= 0.0f && b.y >= 0.0f) solved = true;
                // The loop never repeats; it only gives the cases a common exit. If none fits,
                // solved stays false, and the velocities and totals are left as they were.
                break;
            }

            if (solved) {
                // Only the difference from the old totals is applied. Both points share the
                // normal, so their linear parts add up, while each turns the bodies through its
                // own arms.
                knVec2 d = x - a;
                knVec2 P = (d.x + d.y) * normal;
                v1 -= invMass1 * P;
                w1 -= invI1 * (d.x * cp1->rn1 + d.y * cp2->rn1);
                v2 += invMass2 * P;
                w2 += invI2 * (d.x * cp1->rn2 + d.y * cp2->rn2);
                cp1->normalImpulse = x.x;
                cp2->normalImpulse = x.y;
            }
        }

        // Friction, bounded by this iteration's normal impulse.
        for (std::int32_t j = 0; j < c->pointCount; ++j) {
            knContactConstraintPoint* ccp = c->points + j;
            float vt = knDot(v2 - v1, tangent) + (w2 * ccp->rt2 - w1 * ccp->rt1);
            float lambda = ccp->tangentMass * (-vt);
            float maxFriction = friction * ccp->normalImpulse;
            // With friction 0.5 and a normal impulse of 4, the total must lie within -2 and 2: a
            // total of 1.5 and a lambda of 1 give 2, so only 0.5 is applied. A zero normal impulse
            // leaves no friction.
            float newImpulse = knClamp(ccp->tangentImpulse + lambda, -maxFriction, maxFriction);
            lambda = newImpulse - ccp->tangentImpulse;
            knVec2 P = lambda * tangent;
            v1 -= invMass1 * P;
            w1 -= invI1 * (lambda * ccp->rt1);
            v2 += invMass2 * P;
            w2 += invI2 * (lambda * ccp->rt2);
            ccp->tangentImpulse = newImpulse;
        }

        held.Store(b1, v1, w1, b2, v2, w2);
    }
}

void knContactSolver::FinalizeVelocityConstraints() {
    for (std::int32_t i = 0; i < m_constraintCount; ++i) {
        knContactConstraint* c = m_constraints + i;
        knManifold* m = c->manifold;
        for (std::int32_t j = 0; j < c->pointCount; ++j) {
            // Points have the same index in the constraint and the manifold, so next step's
            // impulses can be read straight from here.
            m->points[j].normalImpulse = c->points[j].normalImpulse;
            m->points[j].tangentImpulse = c->points[j].tangentImpulse;
        }
    }
}

bool knContactSolver::SolvePositionConstraints(float baumgarte) {
    float minSeparation = 0.0f;
    const float linearSlop = m_settings->kn_linearSlop;
    const float maxLinearCorrection = m_settings->kn_maxLinearCorrection;

    for (std::int32_t i = 0; i < m_constraintCount; ++i) {
        knContactConstraint* c = m_constraints + i;
        knBody* b1 = c->body1;
        knBody* b2 = c->body2;
        const float invMass1 = c->equalizedInvMass1, invI1 = c->equalizedInvI1;
        const float invMass2 = c->equalizedInvMass2, invI2 = c->equalizedInvI2;
        knVec2 normal = c->normal;

        for (std::int32_t j = 0; j < c->pointCount; ++j) {
            knContactConstraintPoint* ccp = c->points + j;
            // Arms are rotated anew for each point, because the corrections of earlier points have
            // already moved and turned the bodies.
            knVec2 r1 = knMul(b1->m_xf.R, ccp->localArm1);
            knVec2 r2 = knMul(b2->m_xf.R, ccp->localArm2);
            knVec2 p1 = b1->m_sweep.c + r1;
            knVec2 p2 = b2->m_sweep.c + r2;
            knVec2 dp = p2 - p1;

            // The separation found by the collision is brought up to date by how far the two
            // anchors have since moved along the normal.
            float separation = knDot(dp, normal) + ccp->separation;
            minSeparation = knMin(minSeparation, separation);

            // Correct the penetration beyond the slop, a little at a time.
            float C = baumgarte * knClamp(separation + linearSlop, -maxLinearCorrection, 0.0f);
            // With separation -0.03, slop 0.005 and a factor of 0.2, C is -0.005, if the
            // correction limit allows it. An equalised mass of 0.5 gives an impulse of 0.0025,
            // moving two non-turning bodies that far each. At a depth within the slop C is 0 and
            // nothing moves.
            float impulse = -ccp->equalizedMass * C;
            knVec2 P = impulse * normal;

            // The rotations are carried on by the small turns, as the joints' corrections do;
            // the island builds them from the angles after the last correction.
            const float turn1 = -(invI1 * knCross(r1, P)), turn2 = invI2 * knCross(r2, P);
            b1->m_sweep.c -= invMass1 * P;
            b1->m_sweep.a += turn1;
            b2->m_sweep.c += invMass2 * P;
            b2->m_sweep.a += turn2;
            knBody::TurnRotations(b1, turn1, b2, turn2);
        }
    }
    // Corrections stop at one slop of depth, so the test allows a little more. Each depth was
    // taken before its own correction, so a pass that has just pushed out a deep point still
    // returns false.
    return minSeparation >= -1.5f * linearSlop;
}
