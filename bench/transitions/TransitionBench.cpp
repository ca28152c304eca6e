// A 640x480 cross-fade step of the test transition plug-in, loaded and called as the player's
// frame fades do, against one memcpy of the frame's pixels in the same run.
#include "bench/common/BenchReport.h"
#include "player/transitions/TransitionPlugins.h"
#include "tests/support/TransitionParts.h"
#include "zrvs2/ZsSurface.h"

#include <cstring>
#include <vector>

namespace {

struct Size {
    int w, h;
};
Size FrameSize() {
    return zrbench::Smoke() ? Size{64, 48} : Size{640, 480};
}

void BM_Memcpy(benchmark::State& state) {
    const Size s = FrameSize();
    // Widened to size_t before multiplying, so the product isn't formed in int.
    const size_t bytes = size_t(s.w) * size_t(s.h) * sizeof(ZsPixel);
    // Filling both buffers touches their memory before the timing starts, so the loop doesn't pay
    // for first use of the pages.
    std::vector<char> a(bytes, 1), b(bytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}

void BM_CrossFadeStep(benchmark::State& state) {
    const Size s = FrameSize();
    zrtest::TransitionSpec spec;
    spec.identifier = zrtest::kCrossFade;
    spec.duration = 1 << 30; // never done while measured
    const zrtest::Bytes stored = zrtest::TransitionRecordBody(spec);
    TransitionRecord record;
    // Stays null when the record can't be read, so the one check below covers both a bad record
    // and a failed creation.
    TransitionObject* transition = nullptr;
    if (ReadTransitionRecord(stored.view().data(), stored.size(), &record))
        transition = CreateTransitionObject(record);
    if (!transition) {
        state.SkipWithError("the transition plug-in zrfades.dll could not be had");
        // Leaves before any surface is created, so there is nothing to free on this path.
        return;
    }
    ZsSurface destination, start, end;
    for (ZsSurface* surface : {&destination, &start, &end}) {
        // The surfaces are declared without initialisers, so each is initialised before it is
        // created.
        ZsSurfaceInit(surface);
        ZsSurfaceCreate(surface, s.w, s.h, nullptr);
    }
    ZsSurfaceFill(&start, 0x00204080);
    ZsSurfaceFill(&end, 0x00C08040);
    // Started once, outside the loop, so the measured time is that of the steps alone.
    StartTransition(transition, spec.duration);
    for (auto _ : state) {
        const TransitionRect* changed = nullptr;
        StepTransition(transition, &destination, &start, &end, TransitionMode::kIn, &changed);
        benchmark::DoNotOptimize(destination.pixels);
        benchmark::ClobberMemory();
    }
    // The transition is destroyed while the surfaces it was stepped with still exist.
    DestroyTransition(transition);
    for (ZsSurface* surface : {&destination, &start, &end}) ZsSurfaceFree(surface);
}

} // namespace

int main(int argc, char** argv) {
    zrbench::WithMinimum(benchmark::RegisterBenchmark("memcpy", BM_Memcpy));
    zrbench::WithMinimum(benchmark::RegisterBenchmark("crossfade", BM_CrossFadeStep));
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=10";
    char minTime[] = "--benchmark_min_time=0.05";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!zrbench::Smoke()) args.insert(args.begin() + 1, {repetitions, minTime, aggregates});
    zrbench::RatioReporter reporter("min");
    const bool ran = zrbench::RunBenchmarks(args, &reporter);
    // Comes after the run, when each benchmark has destroyed its transition, and before the check
    // of ran, so that the plug-ins are freed on failure too.
    FreeTransitionPlugins();
    if (!ran) return 1;
    auto base = reporter.times.find("memcpy"), step = reporter.times.find("crossfade");
    // Without both times there is no ratio. This exits with 1, so a filter that leaves out either
    // benchmark makes the program fail.
    if (base == reporter.times.end() || step == reporter.times.end() || base->second <= 0) return 1;
    // Both benchmarks keep the same time unit, so it cancels out: a step of 0.3 ms over a copy of
    // 0.1 ms gives 3.0, within the target of 4.0.
    const double ratio = step->second / base->second;
    const Size s = FrameSize();
    std::printf("\ncross-fade step of %dx%d over one memcpy of its pixels (lower is faster; target 4.0)%s: %.2f\n",
                s.w, s.h, zrbench::Smoke() ? " [smoke size]" : "", ratio);
    zrbench::PrintMeasure("transitions/crossfade-step-over-memcpy", ratio, zrbench::Goal::AtMost, 4.0);
    return 0;
}
