// One frame loop's events, run by the routine the player's loop step runs them with, against
// plain C++ functions doing the same work, in one run. Two programs of 1,000 groups:
// - globals: each group compares two global values through an expression and sets a third from
//   them (target: at most 8 times the function);
// - objects: each group compares the X of a definition's objects with a global value and sets
//   the X of those that pass; the selection and the per-object routines are the engine's own
//   (reported, target: at most 100).
// Each figure is the engine's time per loop as a ratio to its function's (lower is faster), from
// the medians of five repetitions.
#include "bench/common/BenchReport.h"
#include "extension-interface/ObjectHeader.h"
#include "player/runtime/EventCodes.h"
#include "player/events/Evaluation.h"
#include "player/events/EventServices.h"
#include "player/runtime/ObjectKinds.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/EventTestFrame.h"

#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using zrbench::Smoke;

int Groups() {
    return Smoke() ? 20 : 1000;
}

constexpr int kInputs = 97;  // globals compared
constexpr int kOutputs = 50; // globals set, after the inputs

// Group i: when G[a] < G[b] + 1, G[c] = G[a] * 2 + G[b]. In the objects' program, c names a
// definition instead: each of its objects whose X < G[b] + 1 gets X = G[a] * 2 + G[b].
struct Rule {
    int a, b, c;
};
constexpr int kDefinitions = 50, kObjectsEach = 2;
std::vector<Rule> Rules(int outputs) {
    std::vector<Rule> rules;
    for (int i = 0; i < Groups(); ++i) rules.push_back({i % kInputs, (i * 7 + 3) % kInputs, i % outputs});
    return rules;
}
int32_t InputValue(int i) {
    return (i * 37) % 101;
}
int32_t StartX(int object) {
    return (object * 53) % 211;
}
std::string Global(int index) {
    return "G#" + std::to_string(index);
}

// The plain functions over the same rules; the values live in memory as the engine's do. Their
// starts are aligned so that the speed of their loops, and with it the ratios, does not change
// with where a build happens to place them.
__attribute__((noinline, aligned(64))) void PlainLoop(const Rule* rules, size_t count, int32_t* g) {
    for (size_t i = 0; i < count; ++i) {
        const Rule& r = rules[i];
        if (g[r.a] < g[r.b] + 1) g[kInputs + r.c] = g[r.a] * 2 + g[r.b];
    }
}
__attribute__((noinline, aligned(64))) void PlainObjectLoop(const Rule* rules, size_t count, const int32_t* g,
                                                            int32_t* x) {
    for (size_t i = 0; i < count; ++i) {
        const Rule& r = rules[i];
        for (int k = 0; k < kObjectsEach; ++k) {
            int32_t& own = x[r.c * kObjectsEach + k];
            if (own < g[r.b] + 1) own = g[r.a] * 2 + g[r.b];
        }
    }
}

std::vector<int32_t> Inputs() {
    std::vector<int32_t> g(kInputs + kOutputs, 0);
    for (int i = 0; i < kInputs; ++i) g[size_t(i)] = InputValue(i);
    return g;
}

void BM_Plain(benchmark::State& state) {
    std::vector<Rule> rules = Rules(kOutputs);
    std::vector<int32_t> g = Inputs();
    for (auto _ : state) {
        PlainLoop(rules.data(), rules.size(), g.data());
        benchmark::DoNotOptimize(g.data());
        benchmark::ClobberMemory();
    }
}

void BM_PlainObjects(benchmark::State& state) {
    std::vector<Rule> rules = Rules(kDefinitions);
    std::vector<int32_t> g = Inputs(), x(kDefinitions * kObjectsEach);
    for (size_t i = 0; i < x.size(); ++i) x[i] = StartX(int(i));
    for (auto _ : state) {
        PlainObjectLoop(rules.data(), rules.size(), g.data(), x.data());
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
}

// Loops the frame's events as the loop step does, each timed iteration one loop.
void RunLoops(benchmark::State& state, zrtest::EventTestFrame& frame) {
    FrameRunState* f = frame.state();
    frame.beginLoop();
    for (auto _ : state) {
        RunLoopEvents(f);
        benchmark::ClobberMemory();
    }
    frame.endLoop();
}

void BM_Engine(benchmark::State& state) {
    using namespace zrtest;
    const std::vector<Rule> rules = Rules(kOutputs);
    EventProgramWriter writer;
    for (const Rule& r : rules)
        writer.group(Group()
                         .condition(CompareGlobal(uint16_t(r.a), kLess, Global(r.b) + " + 1").everyLoop())
                         .action(SetGlobal(uint16_t(kInputs + r.c), Global(r.a) + " * 2 + " + Global(r.b))));
    EventTestFrame frame;
    if (frame.start(writer) != 0) {
        state.SkipWithError("the program did not load");
        return;
    }
    for (int i = 0; i < kInputs; ++i) frame.setGlobal(i, int32_t(InputValue(i)));
    RunLoops(state, frame);
    // Both ways reach the same values.
    std::vector<int32_t> g = Inputs();
    PlainLoop(rules.data(), rules.size(), g.data());
    for (int i = 0; i < kInputs + kOutputs; ++i)
        if (frame.globalInt(i) != g[size_t(i)]) {
            state.SkipWithError("the engine and the plain function disagree");
            return;
        }
}

void BM_EngineObjects(benchmark::State& state) {
    using namespace zrtest;
    const std::vector<Rule> rules = Rules(kDefinitions);
    EventProgramWriter writer;
    writer.objectInfoCount(kDefinitions);
    for (const Rule& r : rules) {
        const auto definition = uint16_t(1 + r.c);
        writer.group(
            Group()
                .condition(Condition(ObjectKind::kActive, CommonConditions::kCompareX, definition)
                               .param(Compare(kLess, Global(r.b) + " + 1"))
                               .everyLoop())
                .action(Action(ObjectKind::kActive, CommonActions::kSetX, definition)
                            .param(Expr(Global(r.a) + " * 2 + " + Global(r.b)))));
    }
    EventTestFrame frame(kDefinitions * kObjectsEach + 10, kDefinitions + 2);
    for (int d = 0; d < kDefinitions; ++d) frame.addEntry(int16_t(1 + d), ObjectKind::kActive);
    std::vector<ObjectHeader*> objects;
    for (int d = 0; d < kDefinitions; ++d)
        for (int k = 0; k < kObjectsEach; ++k)
            objects.push_back(frame.addObject(int16_t(1 + d), StartX(d * kObjectsEach + k), 0, 8, 8));
    if (frame.start(writer) != 0) {
        state.SkipWithError("the program did not load");
        return;
    }
    for (int i = 0; i < kInputs; ++i) frame.setGlobal(i, int32_t(InputValue(i)));
    RunLoops(state, frame);
    std::vector<int32_t> g = Inputs(), x(objects.size());
    for (size_t i = 0; i < x.size(); ++i) x[i] = StartX(int(i));
    // X is read and written: the values are those of as many loops.
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
        PlainObjectLoop(rules.data(), rules.size(), g.data(), x.data());
    for (size_t i = 0; i < x.size(); ++i)
        if (objects[i]->x != x[i]) {
            state.SkipWithError("the engine and the plain function disagree on the objects");
            return;
        }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("plain", BM_Plain);
    benchmark::RegisterBenchmark("engine", BM_Engine);
    benchmark::RegisterBenchmark("plain_objects", BM_PlainObjects);
    benchmark::RegisterBenchmark("engine_objects", BM_EngineObjects);
    zrbench::RatioReporter reporter("median");
    if (!zrbench::MedianOfFive(argc, argv, &reporter)) return 1;
    auto ratio = [&](const char* plain, const char* engine) {
        const auto p = reporter.times.find(plain), e = reporter.times.find(engine);
        return p == reporter.times.end() || e == reporter.times.end() || p->second <= 0 ? -1.0
                                                                                        : e->second / p->second;
    };
    const double globals = ratio("plain", "engine"), objects = ratio("plain_objects", "engine_objects");
    if (globals < 0 || objects < 0) return 1;
    std::printf("\nevent loop of %d groups on globals: ratio to the plain function %.1f (target: at most 8)%s\n",
                Groups(), globals, Smoke() ? " [smoke sizes]" : "");
    std::printf("event loop of %d groups on objects: ratio to the plain function %.1f (target: at most 100)\n",
                Groups(), objects);
    zrbench::PrintMeasure("events/engine_per_plain", globals, zrbench::Goal::AtMost, 8);
    zrbench::PrintMeasure("events/objects_engine_per_plain", objects, zrbench::Goal::AtMost, 100);
    return 0;
}
