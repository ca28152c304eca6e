// One frame loop's evaluation of an event program of 1,000 groups, each comparing two global
// values through an expression and setting a third from them, against a plain C++ function
// doing the same comparisons, arithmetic and stores, in one run. Prints the engine's time per
// loop as a ratio to the function's (lower is faster; target: at most 10), from the median of
// five repetitions.
#include "bench/common/BenchReport.h"
#include "player/events/Evaluation.h"
#include "player/events/EventServices.h"
#include "player/events/Expression.h"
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

// Group i: when G[a] < G[b] + 1, G[c] = G[a] * 2 + G[b].
struct Rule {
    int a, b, c;
};
std::vector<Rule> Rules() {
    std::vector<Rule> rules;
    for (int i = 0; i < Groups(); ++i)
        rules.push_back({i % kInputs, (i * 7 + 3) % kInputs, kInputs + i % kOutputs});
    return rules;
}
int32_t InputValue(int i) {
    return (i * 37) % 101;
}

// The plain function over the same rules; the values live in memory as the engine's do. Its
// start is aligned so that the speed of its loop, and with it the ratio, does not change with
// where a build happens to place it.
__attribute__((noinline, aligned(64))) void PlainLoop(const Rule* rules, size_t count, int32_t* g) {
    for (size_t i = 0; i < count; ++i) {
        const Rule& r = rules[i];
        if (g[r.a] < g[r.b] + 1) g[r.c] = g[r.a] * 2 + g[r.b];
    }
}

void BM_Plain(benchmark::State& state) {
    std::vector<Rule> rules = Rules();
    std::vector<int32_t> g(kInputs + kOutputs, 0);
    for (int i = 0; i < kInputs; ++i) g[size_t(i)] = InputValue(i);
    for (auto _ : state) {
        PlainLoop(rules.data(), rules.size(), g.data());
        benchmark::DoNotOptimize(g.data());
        benchmark::ClobberMemory();
    }
}

void BM_Engine(benchmark::State& state) {
    using namespace zrtest;
    EventProgramWriter writer;
    for (const Rule& r : Rules()) {
        writer.group(
            Group()
                .condition(
                    CompareGlobal(uint16_t(r.a), kLess, "G#" + std::to_string(r.b) + " + 1").everyLoop())
                .action(SetGlobal(uint16_t(r.c),
                                  "G#" + std::to_string(r.a) + " * 2 + G#" + std::to_string(r.b))));
    }
    EventTestFrame frame;
    if (frame.start(writer) != 0) {
        state.SkipWithError("the program did not load");
        return;
    }
    FrameRunState* f = frame.state();
    for (int i = 0; i < kInputs; ++i) frame.setGlobal(i, int32_t(InputValue(i)));
    frame.beginLoop();
    for (auto _ : state) {
        RunLoopEvents(f);
        benchmark::ClobberMemory();
    }
    frame.endLoop();
    // Both ways reach the same values.
    std::vector<Rule> rules = Rules();
    std::vector<int32_t> g(kInputs + kOutputs, 0);
    for (int i = 0; i < kInputs; ++i) g[size_t(i)] = InputValue(i);
    PlainLoop(rules.data(), rules.size(), g.data());
    for (int i = 0; i < kInputs + kOutputs; ++i)
        if (frame.globalInt(i) != g[size_t(i)]) {
            state.SkipWithError("the engine and the plain function disagree");
            return;
        }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("plain", BM_Plain);
    benchmark::RegisterBenchmark("engine", BM_Engine);
    double plain, engine;
    if (!zrbench::MedianRatioOfFive(argc, argv, "plain", "engine", &plain, &engine)) return 1;
    std::printf("\nevent loop of %d groups: %.1f ns per group; ratio to the plain function %.1f (target: at "
                "most 10)%s\n",
                Groups(), engine / Groups(), engine / plain, Smoke() ? " [smoke sizes]" : "");
    zrbench::PrintMeasure("events/engine_per_plain", engine / plain, zrbench::Goal::AtMost, 10);
    return 0;
}
namespace {
void BM_ExprOnly(benchmark::State& state) {
    using namespace zrtest;
    EventTestFrame frame;
    FrameRunState* f = frame.state();
    for (int i = 0; i < kInputs; ++i) frame.setGlobal(i, int32_t(InputValue(i)));
    std::vector<uint8_t> tokens = ParseExpression("G#3 * 2 + G#5").bytes();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            f->tokenPointer = tokens.data();
            benchmark::DoNotOptimize(EvaluateExpression(f));
        }
    }
}
int dummy = (benchmark::RegisterBenchmark("expr1000", BM_ExprOnly), 0);
} // namespace
