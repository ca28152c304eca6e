#pragma once
// What the benchmark programs share: the smoke switch, the fastest-of-repetitions statistic,
// and a console reporter that keeps each benchmark's time for the ratios a program prints.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

// Runs the registered benchmarks with five repetitions (one run at smoke sizes), the reporter
// keeping each one's median. False for arguments the library does not know.
inline bool MedianOfFive(int argc, char** argv, RatioReporter* reporter) {
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!Smoke()) args.push_back(repetitions), args.push_back(aggregates);
    return RunBenchmarks(args, reporter);
}

// The medians of five of the two named benchmarks; false when either is missing or the first
// took no time.
inline bool MedianRatioOfFive(int argc, char** argv, const char* baseline, const char* measured,
                              double* baselineTime, double* measuredTime) {
    RatioReporter reporter("median");
    if (!MedianOfFive(argc, argv, &reporter)) return false;
    auto base = reporter.times.find(baseline), other = reporter.times.find(measured);
    if (base == reporter.times.end() || other == reporter.times.end() || base->second <= 0) return false;
    *baselineTime = base->second;
    *measuredTime = other->second;
    return true;
}

// Runs the registered benchmarks with ten repetitions of at least 0.1 s (one run at smoke sizes),
// keeping the fastest of each. The baseline is registered twice, as "bare" first and "bare_again"
// last, so that *bare (the faster of the two) holds whatever the machine did meanwhile; 0 when
// neither ran. False for arguments the library does not know.
inline bool FastestOfTen(int argc, char** argv, RatioReporter* reporter, double* bare) {
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=10";
    char minTime[] = "--benchmark_min_time=0.1";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!Smoke()) args.insert(args.begin() + 1, {repetitions, minTime, aggregates});
    if (!RunBenchmarks(args, reporter)) return false;
    *bare = 0;
    for (const char* name : {"bare", "bare_again"}) {
        auto t = reporter->times.find(name);
        if (t != reporter->times.end() && t->second > 0 && (*bare <= 0 || t->second < *bare))
            *bare = t->second;
    }
    return true;
}

// One line per figure in the form bench/run-all.sh gathers into its table:
//   measure <name> <value> <at-most|at-least> <target>
// The name has no spaces. Printed after the program's own, more talkative lines.
enum class Goal { AtMost, AtLeast };
inline void PrintMeasure(const std::string& name, double value, Goal goal, double target) {
    std::printf("measure %s %.4g %s %.4g\n", name.c_str(), value,
                goal == Goal::AtMost ? "at-most" : "at-least", target);
}

// CPU time of the calling thread in seconds: on a shared machine it counts less of the others'
// load than the wall clock does.
inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace zrbench
