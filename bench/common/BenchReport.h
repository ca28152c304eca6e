#pragma once
// What the benchmark programs share: the smoke switch, the fastest-of-repetitions statistic,
// and a console reporter that keeps each benchmark's time for the ratios a program prints.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zrbench {

// ZR_BENCH_SMOKE set to anything but "" or "0" asks for small sizes only, as CI runs them.
inline bool Smoke() {
    const char* v = std::getenv("ZR_BENCH_SMOKE");
    return v && *v && std::strcmp(v, "0") != 0;
}

// Adds the "min" aggregate to a benchmark's repetitions: the machine is shared, and the fastest
// run is the one least disturbed.
inline benchmark::internal::Benchmark* WithMinimum(benchmark::internal::Benchmark* b) {
    return b->ComputeStatistics(
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// Prints as the console reporter does, and keeps each benchmark's real time per iteration, by
// name: a single run's, or with repetitions the named aggregate's ("min", "median").
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string aggregate) : m_aggregate(std::move(aggregate)) {}

    std::map<std::string, double> times;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            if (r.run_type == Run::RT_Iteration)
                times.emplace(r.run_name.function_name, r.GetAdjustedRealTime());
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == m_aggregate)
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::string m_aggregate;
};

// Hands the arguments to the benchmark library and runs the registered benchmarks through the
// reporter. Answers false, having run nothing, for an argument the library does not know.
inline bool RunBenchmarks(std::vector<char*> args, RatioReporter* reporter) {
    int argc = int(args.size());
    benchmark::Initialize(&argc, args.data());
    if (benchmark::ReportUnrecognizedArguments(argc, args.data())) return false;
    benchmark::RunSpecifiedBenchmarks(reporter);
    benchmark::Shutdown();
    return true;
}

} // namespace zrbench
