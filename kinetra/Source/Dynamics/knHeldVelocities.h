#pragma once

#include "Dynamics/knBody.h"

// The two bodies a solve wrote last, with the velocities it wrote. A run of solves along a
// chain or a body's contacts mostly waits on a body the solve before it changed: handing those
// velocities on in registers takes the store and reload out of that wait. Every solve still
// writes its bodies' velocities to memory, so what is handed on is what memory would give.
struct knHeldVelocities {
    knBody* body1 = nullptr;
    knBody* body2 = nullptr;
    knVec2 v1{0.0f, 0.0f}, v2{0.0f, 0.0f};
    float w1 = 0.0f, w2 = 0.0f;

    // A body's velocities as they stand: body 2's wins when one body was both.
    void Fetch(const knBody* b, knVec2& v, float& w) const {
        if (b == body2) {
            v = v2, w = w2;
        } else if (b == body1) {
            v = v1, w = w1;
        } else {
            v = b->m_linearVelocity, w = b->m_angularVelocity;
        }
    }

    // Writes a solve's two bodies' velocities and holds them for the next.
    void Store(knBody* b1, knVec2 nv1, float nw1, knBody* b2, knVec2 nv2, float nw2) {
        b1->m_linearVelocity = nv1;
        b1->m_angularVelocity = nw1;
        b2->m_linearVelocity = nv2;
        b2->m_angularVelocity = nw2;
        body1 = b1, v1 = nv1, w1 = nw1;
        body2 = b2, v2 = nv2, w2 = nw2;
    }

    // A solve that wrote through memory: nothing held is current any more.
    void Drop() { body1 = body2 = nullptr; }
};
