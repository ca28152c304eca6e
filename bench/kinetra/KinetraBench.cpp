// Step time of the engine against a peer engine on the same scenes: a pyramid of boxes, circles
// poured into a box, and the growth of step time with the number of circles. Both engines use
// the same time step, iteration count, friction, restitution and sleep setting, and step the
// same window of each scene (the pyramid's first five seconds, the pouring from its second to
// its sixth second).
//
// ZR_BENCH_SMOKE=1 runs tiny scenes only.
#include "Collision/Shapes/knCircleShape.h"
#include "Collision/Shapes/knPolygonShape.h"
#include "Common/knSettings.h"
#include "Dynamics/knBody.h"
#include "Dynamics/knWorld.h"

#include <chipmunk/chipmunk.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kIterations = 10;
constexpr float kFriction = 0.6f;    // mixed value of a pair
constexpr float kRestitution = 0.1f; // mixed value of a pair
constexpr float kTimeToSleep = 0.5f;
constexpr float kSleepSpeed = 0.01f;

bool Smoke() {
    const char* v = std::getenv("ZR_BENCH_SMOKE");
    return v && *v && *v != '0';
}

// One body of a scene, described once for both engines.
struct BodyPlan {
    bool circle;
    float x, y, a, b; // circle: radius in a; box: half sizes a, b
};

struct Scene {
    std::vector<BodyPlan> statics;
    std::vector<BodyPlan> dynamics;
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

// ---------------------------------------------------------------------------------------------

knWorldSettings EngineSettings(bool sleep) {
    knWorldSettings s;
    s.kn_maxPolygonVertices = 8;
    s.kn_maxProxies = 16384;
    s.kn_maxPairs = 65535;
    s.kn_linearSlop = 0.005f;
    s.kn_angularSlop = 2.0f / 180.0f * kn_pi;
    s.kn_toiSlop = 0.04f;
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
    s.kn_timeToSleep = sleep ? kTimeToSleep : 1e30f;
    s.kn_linearSleepTolerance = kSleepSpeed;
    s.kn_angularSleepTolerance = 2.0f / 180.0f * kn_pi;
    s.kn_tableCapacity = 65536;
    s.kn_tableMask = 65535;
    return s;
}

class EngineScene {
public:
    EngineScene(const Scene& scene, bool sleep) : m_settings(EngineSettings(sleep)) {
        knAABB box;
        box.lowerBound.Set(-300.0f, -50.0f);
        box.upperBound.Set(300.0f, 550.0f);
        m_world = new knWorld(box, knVec2(0.0f, -10.0f), sleep, &m_settings);
        for (const BodyPlan& b : scene.statics) Add(b, false);
        for (const BodyPlan& b : scene.dynamics) Add(b, true);
    }
    ~EngineScene() { knWorld::Destroy(m_world); }
    void Step() { m_world->Step(kDt, kIterations, kIterations); }

private:
    void Add(const BodyPlan& plan, bool dynamic) {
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
    }

    knWorldSettings m_settings;
    knWorld* m_world;
};

class PeerScene {
public:
    PeerScene(const Scene& scene, bool sleep) {
        m_space = cpSpaceNew();
        cpSpaceSetGravity(m_space, cpv(0.0, -10.0));
        cpSpaceSetIterations(m_space, kIterations);
        cpSpaceSetCollisionSlop(m_space, 0.005);
        cpSpaceSetSleepTimeThreshold(m_space, sleep ? kTimeToSleep : INFINITY);
        cpSpaceSetIdleSpeedThreshold(m_space, kSleepSpeed);
        for (const BodyPlan& b : scene.statics) Add(b, false);
        for (const BodyPlan& b : scene.dynamics) Add(b, true);
    }
    ~PeerScene() {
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
};

// Seconds per step of each benchmark, by name.
std::map<std::string, double>& StepTimes() {
    static std::map<std::string, double> times;
    return times;
}

// Every run of a scene steps the same window of its simulation: a fresh scene, its warm-up,
// then the measured steps. The work is the same every run, so the fastest run is the one
// least disturbed by the rest of the machine.
template <typename World>
void RunScene(benchmark::State& state, const std::string& name, const Scene& scene, bool sleep) {
    const int steps = Smoke() ? 5 : 300;
    const int runs = Smoke() ? 1 : 3;
    for (auto _ : state) {
        std::vector<double> samples;
        for (int r = 0; r < runs; ++r) {
            World world(scene, sleep);
            for (int i = 0; i < scene.warmUp; ++i) world.Step();
            auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < steps; ++i) world.Step();
            auto t1 = std::chrono::steady_clock::now();
            samples.push_back(std::chrono::duration<double>(t1 - t0).count() / steps);
        }
        double best = *std::min_element(samples.begin(), samples.end());
        StepTimes()[name] = best;
        state.SetIterationTime(best);
    }
    state.counters["bodies"] = double(scene.dynamics.size());
}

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

int main(int argc, char** argv) {
    std::vector<Entry> entries = Entries();
    for (const Entry& e : entries) {
        Scene scene = e.make();
        std::string engineName = "kinetra/" + e.scene, peerName = "peer/" + e.scene;
        bool sleep = e.sleep;
        benchmark::RegisterBenchmark(engineName.c_str(),
                                     [engineName, scene, sleep](benchmark::State& st) {
                                         RunScene<EngineScene>(st, engineName, scene, sleep);
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(1)
            ->UseManualTime();
        benchmark::RegisterBenchmark(peerName.c_str(),
                                     [peerName, scene, sleep](benchmark::State& st) {
                                         RunScene<PeerScene>(st, peerName, scene, sleep);
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(1)
            ->UseManualTime();
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nstep time, kinetra / peer (lower is better):\n");
    std::vector<std::pair<double, double>> engineGrowth, peerGrowth;
    for (const Entry& e : entries) {
        auto& times = StepTimes();
        auto a = times.find("kinetra/" + e.scene), b = times.find("peer/" + e.scene);
        if (a == times.end() || b == times.end()) continue;
        std::printf("  %-20s %9.1f us / %9.1f us = %.2f\n", e.scene.c_str(), a->second * 1e6, b->second * 1e6,
                    a->second / b->second);
        if (e.count) {
            engineGrowth.push_back({double(e.count), a->second});
            peerGrowth.push_back({double(e.count), b->second});
        }
    }
    if (engineGrowth.size() >= 2)
        std::printf("growth exponent of step time over body count: kinetra %.2f, peer %.2f\n",
                    GrowthExponent(engineGrowth), GrowthExponent(peerGrowth));
    return 0;
}
