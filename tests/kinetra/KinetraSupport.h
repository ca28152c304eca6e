#pragma once
// Fixtures shared by the engine's tests: settings, a recording report handler, scene builders
// and a state hash.
#include "Collision/Shapes/knCircleShape.h"
#include "Collision/Shapes/knPolygonShape.h"
#include "Common/knSettings.h"
#include "Dynamics/Contacts/knContact.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knWorld.h"
#include "Dynamics/knWorldCallbacks.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kntest {

// Tolerances of a world measured in metres, at 60 steps per second.
inline knWorldSettings DefaultSettings() {
    knWorldSettings s;
    s.kn_maxPolygonVertices = 8;
    s.kn_maxProxies = 2048;
    s.kn_maxPairs = 8192;
    s.kn_linearSlop = 0.005f;
    s.kn_angularSlop = 2.0f / 180.0f * kn_pi;
    s.kn_toiSlop = 8.0f * 0.005f;
    s.kn_maxTOIContactsPerIsland = 32;
    s.kn_maxTOIJointsPerIsland = 32;
    s.kn_velocityThreshold = 1.0f;
    s.kn_maxLinearCorrection = 0.2f;
    s.kn_maxAngularCorrection = 8.0f / 180.0f * kn_pi;
    s.kn_maxLinearVelocity = 200.0f;
    s.kn_maxLinearVelocitySquared = 200.0f * 200.0f;
    s.kn_maxAngularVelocity = 250.0f;
    s.kn_maxAngularVelocitySquared = 250.0f * 250.0f;
    s.kn_contactBaumgarte = 0.2f;
    s.kn_timeToSleep = 0.5f;
    s.kn_linearSleepTolerance = 0.01f;
    s.kn_angularSleepTolerance = 2.0f / 180.0f * kn_pi;
    s.kn_tableCapacity = 8192;
    s.kn_tableMask = 8191;
    return s;
}

// Records every report and answers OK, for as long as it lives.
class ReportRecorder {
public:
    ReportRecorder() {
        Texts().clear();
        m_previous = knSetReportHandler(&Record);
    }
    ~ReportRecorder() { knSetReportHandler(m_previous); }

    static std::vector<std::string>& Texts() {
        static std::vector<std::string> texts;
        return texts;
    }
    // The expression (or message) of each report, in order.
    std::vector<std::string> Expressions() const {
        std::vector<std::string> out;
        for (const std::string& t : Texts()) {
            const std::string head = "Assertion Failed at: ";
            std::string e = t.compare(0, head.size(), head) == 0 ? t.substr(head.size()) : t;
            out.push_back(e.substr(0, e.find("\n\n")));
        }
        return out;
    }
    std::size_t Count() const { return Texts().size(); }
    // A report of the expression in the unit's name.
    bool SawIn(const std::string& expression, const std::string& unit) const {
        for (const std::string& t : Texts())
            if (t.find("Assertion Failed at: " + expression + "\n\nFile " + unit + "\n") == 0) return true;
        return false;
    }
    bool Saw(const std::string& expression) const {
        for (const std::string& e : Expressions())
            if (e == expression) return true;
        return false;
    }
    void Clear() { Texts().clear(); }

private:
    static knReportAnswer Record(const char* text) {
        Texts().push_back(text);
        return e_reportContinue;
    }
    knReportHandler m_previous;
};

struct WorldDeleter {
    void operator()(knWorld* w) const { knWorld::Destroy(w); }
};
using WorldPtr = std::unique_ptr<knWorld, WorldDeleter>;

inline knAABB Box(float x0, float y0, float x1, float y1) {
    knAABB b;
    b.lowerBound.Set(x0, y0);
    b.upperBound.Set(x1, y1);
    return b;
}

inline WorldPtr MakeWorld(const knWorldSettings* settings, knVec2 gravity = knVec2(0.0f, -10.0f),
                          bool doSleep = true, knAABB box = Box(-200.0f, -100.0f, 200.0f, 300.0f)) {
    return WorldPtr(new knWorld(box, gravity, doSleep, settings));
}

struct Material {
    float density = 1.0f;
    float friction = 0.6f;
    float restitution = 0.0f;
};

inline knBody* AddBox(knWorld* world, knVec2 position, float hx, float hy, Material m = {},
                      float angle = 0.0f, bool dynamic = true) {
    knBodyDef bd;
    bd.position = position;
    bd.angle = angle;
    knBody* body = world->CreateBody(&bd);
    knPolygonDef pd;
    pd.SetAsBox(hx, hy);
    pd.density = dynamic ? m.density : 0.0f;
    pd.friction = m.friction;
    pd.restitution = m.restitution;
    body->CreateShape(&pd);
    if (dynamic) body->SetMassFromShapes();
    return body;
}

inline knBody* AddCircle(knWorld* world, knVec2 position, float radius, Material m = {},
                         bool dynamic = true) {
    knBodyDef bd;
    bd.position = position;
    knBody* body = world->CreateBody(&bd);
    knCircleDef cd;
    cd.radius = radius;
    cd.density = dynamic ? m.density : 0.0f;
    cd.friction = m.friction;
    cd.restitution = m.restitution;
    body->CreateShape(&cd);
    if (dynamic) body->SetMassFromShapes();
    return body;
}

// A dynamic 1 m box (density 1, the shape's default friction) that cannot turn: its inverse
// inertia is 0, which joints that drive rotation must survive.
inline knBody* AddFixedRotationBox(knWorld* world, knVec2 position) {
    knBodyDef bd;
    bd.position = position;
    bd.fixedRotation = true;
    knBody* body = world->CreateBody(&bd);
    knPolygonDef pd;
    pd.SetAsBox(0.5f, 0.5f);
    pd.density = 1.0f;
    body->CreateShape(&pd);
    body->SetMassFromShapes();
    return body;
}

inline knBody* AddGround(knWorld* world, float halfWidth = 50.0f, Material m = {}) {
    return AddBox(world, knVec2(0.0f, -1.0f), halfWidth, 1.0f, m, 0.0f, false);
}

// A ragdoll of eleven bodies and ten limited pins, placed from the point between its feet:
// boxes of half sizes a, b (a circle of radius a for the head) and pins at points with their
// angle limits.
struct RagdollPart {
    bool circle;
    float x, y, a, b;
};
struct RagdollPin {
    int body1, body2; // indices into kRagdollParts
    float x, y, lower, upper;
};
constexpr float kQuarterTurn = 0.5f * kn_pi, kEighthTurn = 0.25f * kn_pi;
inline constexpr RagdollPart kRagdollParts[] = {
    {false, -0.15f, 0.25f, 0.08f, 0.25f}, // 0 left shin
    {false, 0.15f, 0.25f, 0.08f, 0.25f},  // 1 right shin
    {false, -0.15f, 0.75f, 0.1f, 0.25f},  // 2 left thigh
    {false, 0.15f, 0.75f, 0.1f, 0.25f},   // 3 right thigh
    {false, 0.0f, 1.1f, 0.25f, 0.1f},     // 4 pelvis
    {false, 0.0f, 1.45f, 0.25f, 0.25f},   // 5 chest
    {true, 0.0f, 1.9f, 0.2f, 0.2f},       // 6 head
    {false, -0.45f, 1.6f, 0.2f, 0.07f},   // 7 left upper arm
    {false, 0.45f, 1.6f, 0.2f, 0.07f},    // 8 right upper arm
    {false, -0.85f, 1.6f, 0.2f, 0.06f},   // 9 left lower arm
    {false, 0.85f, 1.6f, 0.2f, 0.06f},    // 10 right lower arm
};
inline constexpr RagdollPin kRagdollPins[] = {
    {2, 0, -0.15f, 0.5f, -kQuarterTurn, 0.0f},         // left knee
    {3, 1, 0.15f, 0.5f, -kQuarterTurn, 0.0f},          // right knee
    {4, 2, -0.15f, 1.0f, -kEighthTurn, kQuarterTurn},  // left hip
    {4, 3, 0.15f, 1.0f, -kEighthTurn, kQuarterTurn},   // right hip
    {4, 5, 0.0f, 1.2f, -kEighthTurn, kEighthTurn},     // waist
    {5, 6, 0.0f, 1.7f, -kEighthTurn, kEighthTurn},     // neck
    {5, 7, -0.25f, 1.6f, -kQuarterTurn, kQuarterTurn}, // left shoulder
    {5, 8, 0.25f, 1.6f, -kQuarterTurn, kQuarterTurn},  // right shoulder
    {7, 9, -0.65f, 1.6f, 0.0f, kQuarterTurn},          // left elbow
    {8, 10, 0.65f, 1.6f, -kQuarterTurn, 0.0f},         // right elbow
};

// FNV-1a over the raw bits of every body's transform, sweep and velocities.
inline std::uint64_t StateHash(const knWorld* world) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (const knBody* b = world->GetBodyList(); b; b = b->m_next) {
        mix(&b->m_xf, sizeof b->m_xf);
        mix(&b->m_sweep, sizeof b->m_sweep);
        mix(&b->m_linearVelocity, sizeof b->m_linearVelocity);
        mix(&b->m_angularVelocity, sizeof b->m_angularVelocity);
        mix(&b->m_flags, sizeof b->m_flags);
    }
    std::int32_t contacts = world->GetContactCount();
    mix(&contacts, sizeof contacts);
    return h;
}

} // namespace kntest
