// Step time of the engine against a peer engine on the same scenes: a pyramid of boxes, circles
// poured into a box, the growth of step time with the number of circles, a chain of revolute
// links swinging down from the horizontal and ragdolls of limited revolute joints dropped into a
// pit. Both engines use the same time step, iteration count, friction, restitution and sleep
// setting, and step the same window of each scene (the pyramid's, the chain's and the ragdolls'
// first five seconds, the pouring from its second to its sixth second).
//
// ZR_BENCH_SMOKE=1 runs tiny scenes only.
#include "bench/common/BenchReport.h"
#include "tests/kinetra/KinetraSupport.h"

#include "Collision/Shapes/knCircleShape.h"
#include "Collision/Shapes/knPolygonShape.h"
#include "Common/knSettings.h"
#include "Dynamics/Joints/knRevoluteJoint.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knWorld.h"

#include <chipmunk/chipmunk.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kIterations = 10; // the peer's iterations and the engine's velocity iterations
// The engine also corrects positions in iterations of their own, which the peer has no match for:
// it runs with as many as velocity iterations, and with a few.
constexpr int kPositionIterations[] = {10, 3};
constexpr float kFriction = 0.6f;    // mixed value of a pair
constexpr float kRestitution = 0.1f; // mixed value of a pair
constexpr float kTimeToSleep = 0.5f;
constexpr float kSleepSpeed = 0.01f;

using zrbench::Smoke;

// One body of a scene, described once for both engines.
struct BodyPlan {
    bool circle;
    float x, y, a, b; // circle: radius in a; box: half sizes a, b
};

// A pin between two dynamic bodies (indices into the scene's dynamic bodies; -1 is the static
// ground) at a world point, with an optional angle limit.
struct JointPlan {
    int a, b;
    float x, y;
    bool limit;
    float lower, upper;
};

struct Scene {
    std::vector<BodyPlan> statics;
    std::vector<BodyPlan> dynamics;
    std::vector<JointPlan> joints;
    int warmUp;
};

Scene Pyramid(int rows) {
    Scene s;
    s.statics.push_back({false, 0.0f, -1.0f, 40.0f, 1.0f});
    for (int i = 0; i < rows; ++i) {
        int count = rows - i;
        for (int j = 0; j < count; ++j)
            s.dynamics.push_back(
                {false, (float(j) - 0.5f * float(count - 1)) * 1.05f, 0.5f + float(i), 0.5f, 0.5f});
    }
    s.warmUp = 0; // the whole settling of the pyramid is measured
    return s;
}

// Circles poured from a grid into a box. The box is 63 m wide for 1,000 circles; for the
// growth its width follows the count, so every size pours a column of the same depth and the
// work per circle stays the same.
Scene CirclesInABox(int n, float width) {
    Scene s;
    s.statics.push_back({false, 0.0f, -1.0f, 0.5f * width + 2.0f, 1.0f});
    s.statics.push_back({false, -0.5f * width - 1.0f, 40.0f, 1.0f, 40.0f});
    s.statics.push_back({false, 0.5f * width + 1.0f, 40.0f, 1.0f, 40.0f});
    int perRow = int(width / 0.9f);
    for (int i = 0; i < n; ++i) {
        float r = 0.25f + 0.15f * float((i * 7) % 10) / 10.0f;
        float x = -0.5f * width + 0.5f + 0.9f * float(i % perRow) + 0.05f * float((i / perRow) % 3);
        float y = 0.5f + 0.9f * float(i / perRow);
        s.dynamics.push_back({true, x, y, r, r});
    }
    s.warmUp = Smoke() ? 5 : 60; // the pouring has begun
    return s;
}

// A chain of links pinned end to end, hanging from the ground by its first link and released
// from the horizontal.
Scene Chain(int links) {
    Scene s;
    s.statics.push_back({false, 0.0f, -1.0f, 40.0f, 1.0f});
    const float half = 0.25f, top = 0.5f * float(links) + 10.0f;
    for (int i = 0; i < links; ++i) {
        s.dynamics.push_back({false, half * float(2 * i + 1), top, half, 0.0625f});
        s.joints.push_back({i - 1, i, 2.0f * half * float(i), top, false, 0.0f, 0.0f});
    }
    s.warmUp = 0;
    return s;
}

// Ragdolls of eleven bodies (head, chest, pelvis, two upper and lower arms, two thighs and two
// shins) and ten limited pins, in a grid over a walled pit.
Scene Ragdolls(int count) {
    Scene s;
    const int perRow = 10;
    const float width = 2.5f * float(perRow) + 2.0f;
    s.statics.push_back({false, 0.0f, -1.0f, 0.5f * width + 2.0f, 1.0f});
    s.statics.push_back({false, -0.5f * width - 1.0f, 40.0f, 1.0f, 40.0f});
    s.statics.push_back({false, 0.5f * width + 1.0f, 40.0f, 1.0f, 40.0f});
    for (int k = 0; k < count; ++k) {
        float x = -0.5f * width + 2.25f + 2.5f * float(k % perRow);
        float y = 1.0f + 3.0f * float(k / perRow);
        int base = int(s.dynamics.size());
        for (const kntest::RagdollPart& p : kntest::kRagdollParts)
            s.dynamics.push_back({p.circle, x + p.x, y + p.y, p.a, p.b});
        for (const kntest::RagdollPin& p : kntest::kRagdollPins)
            s.joints.push_back({base + p.body1, base + p.body2, x + p.x, y + p.y, true, p.lower, p.upper});
    }
    s.warmUp = 0;
    return s;
}

// ---------------------------------------------------------------------------------------------

// The tests' tolerances (metres, 60 steps per second), with room for the largest scenes.
knWorldSettings EngineSettings(bool sleep) {
    knWorldSettings s = kntest::DefaultSettings();
    s.kn_maxProxies = 16384;
    s.kn_maxPairs = 65535;
    s.kn_timeToSleep = sleep ? kTimeToSleep : 1e30f;
    s.kn_linearSleepTolerance = kSleepSpeed;
    s.kn_tableCapacity = 65536;
    s.kn_tableMask = 65535;
    return s;
}

class EngineScene {
public:
    EngineScene(const Scene& scene, bool sleep, int positionIterations)
        : m_settings(EngineSettings(sleep)), m_positionIterations(positionIterations) {
        knAABB box;
        box.lowerBound.Set(-300.0f, -50.0f);
        box.upperBound.Set(300.0f, 550.0f);
        m_world = new knWorld(box, knVec2(0.0f, -10.0f), sleep, &m_settings);
        for (const BodyPlan& b : scene.statics) Add(b, false);
        for (const BodyPlan& b : scene.dynamics) m_bodies.push_back(Add(b, true));
        for (const JointPlan& j : scene.joints) {
            knRevoluteJointDef def;
            def.Initialize(j.a < 0 ? m_world->GetGroundBody() : m_bodies[std::size_t(j.a)],
                           m_bodies[std::size_t(j.b)], knVec2(j.x, j.y));
            def.enableLimit = j.limit;
            def.lowerAngle = j.lower;
            def.upperAngle = j.upper;
            m_world->CreateJoint(&def);
        }
    }
    ~EngineScene() { knWorld::Destroy(m_world); }
    void Step() { m_world->Step(kDt, kIterations, m_positionIterations); }

    // The largest distance between the two anchors of a pin.
    double JointError() const {
        double worst = 0.0;
        for (knJoint* j = m_world->GetJointList(); j; j = j->GetNext())
            worst = std::max(worst, double((j->GetAnchor2() - j->GetAnchor1()).Length()));
        return worst;
    }

private:
    knBody* Add(const BodyPlan& plan, bool dynamic) {
        knBodyDef bd;
        bd.position.Set(plan.x, plan.y);
        knBody* body = m_world->CreateBody(&bd);
        if (plan.circle) {
            knCircleDef cd;
            cd.radius = plan.a;
            cd.density = dynamic ? 1.0f : 0.0f;
            cd.friction = kFriction;
            cd.restitution = kRestitution;
            body->CreateShape(&cd);
        } else {
            knPolygonDef pd;
            pd.SetAsBox(plan.a, plan.b);
            pd.density = dynamic ? 1.0f : 0.0f;
            pd.friction = kFriction;
            pd.restitution = kRestitution;
            body->CreateShape(&pd);
        }
        if (dynamic) body->SetMassFromShapes();
        return body;
    }

    knWorldSettings m_settings;
    int m_positionIterations;
    knWorld* m_world;
    std::vector<knBody*> m_bodies;
};

class PeerScene {
public:
    PeerScene(const Scene& scene, bool sleep, int) {
        m_space = cpSpaceNew();
        cpSpaceSetGravity(m_space, cpv(0.0, -10.0));
        cpSpaceSetIterations(m_space, kIterations);
        cpSpaceSetCollisionSlop(m_space, 0.005);
        cpSpaceSetSleepTimeThreshold(m_space, sleep ? kTimeToSleep : INFINITY);
        cpSpaceSetIdleSpeedThreshold(m_space, kSleepSpeed);
        for (const BodyPlan& b : scene.statics) Add(b, false);
        for (const BodyPlan& b : scene.dynamics) Add(b, true);
        cpBody* ground = cpSpaceGetStaticBody(m_space);
        for (const JointPlan& j : scene.joints) {
            cpBody* a = j.a < 0 ? ground : m_bodies[std::size_t(j.a)];
            cpBody* b = m_bodies[std::size_t(j.b)];
            // Pinned bodies do not collide, as in the engine.
            cpConstraint* pin = cpPivotJointNew(a, b, cpv(j.x, j.y));
            cpConstraintSetCollideBodies(pin, cpFalse);
            m_constraints.push_back(cpSpaceAddConstraint(m_space, pin));
            if (j.limit) {
                cpConstraint* limit = cpRotaryLimitJointNew(a, b, j.lower, j.upper);
                cpConstraintSetCollideBodies(limit, cpFalse);
                m_constraints.push_back(cpSpaceAddConstraint(m_space, limit));
            }
        }
    }
    ~PeerScene() {
        for (cpConstraint* c : m_constraints) {
            cpSpaceRemoveConstraint(m_space, c);
            cpConstraintFree(c);
        }
        for (cpShape* s : m_shapes) {
            cpSpaceRemoveShape(m_space, s);
            cpShapeFree(s);
        }
        for (cpBody* b : m_bodies) {
            cpSpaceRemoveBody(m_space, b);
            cpBodyFree(b);
        }
        cpSpaceFree(m_space);
    }
    void Step() { cpSpaceStep(m_space, kDt); }

    double JointError() const {
        double worst = 0.0;
        for (cpConstraint* c : m_constraints) {
            if (!cpConstraintIsPivotJoint(c)) continue;
            cpVect a = cpBodyLocalToWorld(cpConstraintGetBodyA(c), cpPivotJointGetAnchorA(c));
            cpVect b = cpBodyLocalToWorld(cpConstraintGetBodyB(c), cpPivotJointGetAnchorB(c));
            worst = std::max(worst, double(cpvdist(a, b)));
        }
        return worst;
    }

private:
    void Add(const BodyPlan& plan, bool dynamic) {
        cpShape* shape;
        if (!dynamic) {
            cpBody* ground = cpSpaceGetStaticBody(m_space);
            cpBB bb = cpBBNew(plan.x - plan.a, plan.y - plan.b, plan.x + plan.a, plan.y + plan.b);
            shape = cpBoxShapeNew2(ground, bb, 0.0);
        } else {
            cpBody* body;
            if (plan.circle) {
                cpFloat mass = M_PI * plan.a * plan.a;
                body = cpBodyNew(mass, cpMomentForCircle(mass, 0.0, plan.a, cpvzero));
                shape = cpCircleShapeNew(body, plan.a, cpvzero);
            } else {
                cpFloat mass = 4.0 * plan.a * plan.b;
                body = cpBodyNew(mass, cpMomentForBox(mass, 2.0 * plan.a, 2.0 * plan.b));
                shape = cpBoxShapeNew(body, 2.0 * plan.a, 2.0 * plan.b, 0.0);
            }
            cpBodySetPosition(body, cpv(plan.x, plan.y));
            cpSpaceAddBody(m_space, body);
            m_bodies.push_back(body);
        }
        // The peer multiplies the two shapes' values: each gets the root of the pair's value.
        cpShapeSetFriction(shape, std::sqrt(kFriction));
        cpShapeSetElasticity(shape, std::sqrt(kRestitution));
        cpSpaceAddShape(m_space, shape);
        m_shapes.push_back(shape);
    }

    cpSpace* m_space;
    std::vector<cpBody*> m_bodies;
    std::vector<cpShape*> m_shapes;
    std::vector<cpConstraint*> m_constraints;
};

// Seconds per step of each benchmark, by name.
std::map<std::string, double>& StepTimes() {
    static std::map<std::string, double> times;
    return times;
}

// Every run of a scene steps the same window of its simulation: a fresh scene, its warm-up,
// then the measured steps. The work is the same every run, so the fastest run is the one
// least disturbed by the rest of the machine.
int MeasuredSteps() {
    return Smoke() ? 5 : 300;
}

template <typename World>
void RunScene(benchmark::State& state, const std::string& name, const Scene& scene, bool sleep,
              int positionIterations) {
    const int steps = MeasuredSteps();
    const int runs = Smoke() ? 1 : 3;
    for (auto _ : state) {
        std::vector<double> samples;
        for (int r = 0; r < runs; ++r) {
            World world(scene, sleep, positionIterations);
            for (int i = 0; i < scene.warmUp; ++i) world.Step();
            // Thread CPU time: the machine is shared, and the others' load then counts less.
            const double t0 = zrbench::ThreadCpuSeconds();
            for (int i = 0; i < steps; ++i) world.Step();
            samples.push_back((zrbench::ThreadCpuSeconds() - t0) / steps);
        }
        double best = *std::min_element(samples.begin(), samples.end());
        StepTimes()[name] = best;
        state.SetIterationTime(best);
    }
    state.counters["bodies"] = double(scene.dynamics.size());
}

// How far apart the pins' anchors drift over the measured window, at worst: neither engine buys
// speed with a chain that comes apart.
template <typename World> double WorstJointError(const Scene& scene, bool sleep, int positionIterations) {
    World world(scene, sleep, positionIterations);
    double worst = 0.0;
    for (int i = 0; i < scene.warmUp + MeasuredSteps(); ++i) {
        world.Step();
        worst = std::max(worst, world.JointError());
    }
    return worst;
}

// The worst joint separation (m) at 10 position iterations, as the engine held it before its
// step was made faster (full sizes).
const std::map<std::string, double> kJointErrorBefore = {
    {"chain/sleep_off", 0.3556}, {"ragdolls/sleep_off", 0.1700}, {"ragdolls/sleep_on", 0.1700}};

struct Entry {
    std::string scene;
    std::function<Scene()> make;
    bool sleep;
    int count; // bodies, for the growth fit (0: not part of it)
};

std::vector<Entry> Entries() {
    bool smoke = Smoke();
    std::vector<Entry> entries;
    int rows = smoke ? 5 : 20;
    int circles = smoke ? 50 : 1000;
    entries.push_back({"pyramid/sleep_off", [rows] { return Pyramid(rows); }, false, 0});
    entries.push_back({"pyramid/sleep_on", [rows] { return Pyramid(rows); }, true, 0});
    const float boxWidth = smoke ? 14.0f : 63.0f;
    entries.push_back({"circles/sleep_off", [=] { return CirclesInABox(circles, boxWidth); }, false, 0});
    entries.push_back({"circles/sleep_on", [=] { return CirclesInABox(circles, boxWidth); }, true, 0});
    int links = smoke ? 10 : 200;
    int ragdolls = smoke ? 3 : 100;
    entries.push_back({"chain/sleep_off", [links] { return Chain(links); }, false, 0});
    entries.push_back({"ragdolls/sleep_off", [ragdolls] { return Ragdolls(ragdolls); }, false, 0});
    entries.push_back({"ragdolls/sleep_on", [ragdolls] { return Ragdolls(ragdolls); }, true, 0});
    std::vector<int> sizes =
        smoke ? std::vector<int>{25, 50, 100} : std::vector<int>{250, 500, 1000, 2000, 4000};
    for (int n : sizes)
        entries.push_back({"growth/" + std::to_string(n),
                           [=] { return CirclesInABox(n, boxWidth * float(n) / float(circles)); }, false, n});
    return entries;
}

double GrowthExponent(const std::vector<std::pair<double, double>>& points) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (auto [n, t] : points) {
        double x = std::log(n), y = std::log(t);
        sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    double k = double(points.size());
    return (k * sxy - sx * sy) / (k * sxx - sx * sx);
}

} // namespace

std::string EngineName(int positionIterations, const std::string& scene) {
    return "kinetra_p" + std::to_string(positionIterations) + "/" + scene;
}

int main(int argc, char** argv) {
    std::vector<Entry> entries = Entries();
    for (const Entry& e : entries) {
        Scene scene = e.make();
        bool sleep = e.sleep;
        for (int p : kPositionIterations) {
            std::string name = EngineName(p, e.scene);
            benchmark::RegisterBenchmark(name.c_str(),
                                         [name, scene, sleep, p](benchmark::State& st) {
                                             RunScene<EngineScene>(st, name, scene, sleep, p);
                                         })
                ->Unit(benchmark::kMicrosecond)
                ->Iterations(1)
                ->UseManualTime();
        }
        std::string peerName = "peer/" + e.scene;
        benchmark::RegisterBenchmark(peerName.c_str(),
                                     [peerName, scene, sleep](benchmark::State& st) {
                                         RunScene<PeerScene>(st, peerName, scene, sleep, 0);
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(1)
            ->UseManualTime();
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    auto& times = StepTimes();
    struct Measure {
        std::string name;
        double value, target;
    };
    std::vector<Measure> measures;
    for (int p : kPositionIterations) {
        std::printf(
            "\nstep time, kinetra (%d velocity, %d position iterations) / peer (%d iterations), lower is "
            "better:\n",
            kIterations, p, kIterations);
        std::vector<std::pair<double, double>> engineGrowth, peerGrowth;
        for (const Entry& e : entries) {
            auto a = times.find(EngineName(p, e.scene)), b = times.find("peer/" + e.scene);
            if (a == times.end() || b == times.end()) continue;
            std::printf("  %-20s %9.1f us / %9.1f us = %.2f\n", e.scene.c_str(), a->second * 1e6,
                        b->second * 1e6, a->second / b->second);
            if (p == 10 && (e.scene == "chain/sleep_off" || e.scene.rfind("ragdolls/", 0) == 0))
                measures.push_back({"kinetra/p10/" + e.scene, a->second / b->second, 1.5});
            if (e.count) {
                engineGrowth.push_back({double(e.count), a->second});
                peerGrowth.push_back({double(e.count), b->second});
            }
        }
        if (engineGrowth.size() >= 2) {
            std::printf("growth exponent of step time over body count: kinetra %.2f, peer %.2f\n",
                        GrowthExponent(engineGrowth), GrowthExponent(peerGrowth));
            if (p == 10)
                measures.push_back({"kinetra/p10/growth_exponent", GrowthExponent(engineGrowth), 1.15});
        }
    }

    std::printf("\nworst distance between a pin's anchors over the window (m):\n");
    for (const Entry& e : entries) {
        Scene scene = e.make();
        if (scene.joints.empty()) continue;
        std::printf("  %-20s", e.scene.c_str());
        for (int p : kPositionIterations) {
            const double worst = WorstJointError<EngineScene>(scene, e.sleep, p);
            std::printf(" kinetra p%d %.4f,", p, worst);
            // Not to grow past what the engine held before its step was made faster.
            const auto before = kJointErrorBefore.find(e.scene);
            if (p == 10 && before != kJointErrorBefore.end())
                measures.push_back({"kinetra/p10/" + e.scene + "/worst_joint_m", worst, before->second});
        }
        std::printf(" peer %.4f\n", WorstJointError<PeerScene>(scene, e.sleep, 0));
    }
    std::printf("\n");
    for (const Measure& m : measures) zrbench::PrintMeasure(m.name, m.value, zrbench::Goal::AtMost, m.target);
    return 0;
}
