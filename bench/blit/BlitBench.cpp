// The blitter against memcpy of the same bytes, in one run: opaque and colour-keyed copies of
// 64 x 64 and 640 x 480 surfaces onto surfaces of their size, and of a 64 x 64 sprite into a
// 640 x 480 screen (row by row, the sprite case). Prints each as a ratio of speeds (1.0: as
// fast as memcpy), from the fastest of ten repetitions: the machine is shared, and the fastest
// run is the one least disturbed.
#include "bench/common/BenchReport.h"
#include "zrvs2/ZsBlit.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using zrbench::Smoke;

struct Size {
    const char* name;
    int w, h;        // source
    int screenW = 0; // destination, when larger than the source
    int screenH = 0;
};
const Size kFull[] = {{"64x64", 64, 64}, {"640x480", 640, 480}, {"64x64>640x480", 64, 64, 640, 480}};
const Size kSmoke[] = {{"64x64", 8, 8}, {"640x480", 16, 12}, {"64x64>640x480", 8, 8, 16, 12}};
constexpr int kSizeCount = 3;
const Size* Sizes() {
    return Smoke() ? kSmoke : kFull;
}

constexpr uint32_t kKeyColour = 0x00FF00FF;

// A sprite sheet: discs on the transparent colour, about a third of the pixels transparent.
void PaintSprite(ZsSurface* s) {
    const ZsPixel key = ZsColourToPixel(kKeyColour);
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) {
            int cx = x % 32 - 16, cy = y % 32 - 16;
            s->Row(y)[x] = cx * cx + cy * cy < 15 * 15 ? ZsMakePixel(x & 255, y & 255, 90) : key;
        }
    ZsSurfaceSetTransparent(s, kKeyColour);
}

struct Fixture {
    ZsSurface src, dst;
    int x = 0, y = 0;
    explicit Fixture(const Size& size) {
        ZsSurfaceInit(&src);
        ZsSurfaceInit(&dst);
        const int sw = size.screenW ? size.screenW : size.w, sh = size.screenH ? size.screenH : size.h;
        ZsSurfaceCreate(&src, size.w, size.h, nullptr);
        ZsSurfaceCreate(&dst, sw, sh, nullptr);
        PaintSprite(&src);
        ZsSurfaceFill(&dst, 0x404040);
        x = (sw - size.w) / 3, y = (sh - size.h) / 3; // a sprite lands inside, off the rows' starts
    }
    ~Fixture() {
        ZsSurfaceFree(&src);
        ZsSurfaceFree(&dst);
    }
};

void BM_Memcpy(benchmark::State& state, Size size) {
    const size_t bytes = size_t(size.w) * size.h * sizeof(ZsPixel);
    std::vector<char> a(bytes, 1), b(bytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_Blit(benchmark::State& state, Size size, int transparent) {
    Fixture f(size);
    for (auto _ : state) {
        ZsSurfaceBlitEx(&f.src, &f.dst, f.x, f.y, 0, 0, size.w, size.h, transparent, kZsInkCopy, 0, 0);
        benchmark::DoNotOptimize(f.dst.pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size.w * size.h * int64_t(sizeof(ZsPixel)));
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 0; i < kSizeCount; ++i) {
        const Size s = Sizes()[i];
        const std::string n = kFull[i].name;
        zrbench::WithMinimum(benchmark::RegisterBenchmark(("memcpy/" + n).c_str(), BM_Memcpy, s));
        zrbench::WithMinimum(benchmark::RegisterBenchmark(("opaque/" + n).c_str(), BM_Blit, s, 0));
        zrbench::WithMinimum(benchmark::RegisterBenchmark(("keyed/" + n).c_str(), BM_Blit, s, 1));
    }
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=10";
    char minTime[] = "--benchmark_min_time=0.05";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!Smoke())
        args.insert(args.begin() + 1, {repetitions, minTime, aggregates}); // the command line may override
    zrbench::RatioReporter reporter("min");
    if (!zrbench::RunBenchmarks(args, &reporter)) return 1;

    struct Measure {
        std::string name;
        double value, target;
    };
    std::vector<Measure> measures;
    std::printf(
        "\nratio to memcpy of the same bytes (higher is faster; targets: opaque 0.5, keyed 64x64 0.5, other "
        "keyed 0.25)%s\n",
        Smoke() ? " [smoke sizes]" : "");
    for (const Size& s : kFull) {
        const std::string n = s.name;
        auto base = reporter.times.find("memcpy/" + n);
        if (base == reporter.times.end()) continue;
        for (const char* kind : {"opaque", "keyed"}) {
            auto t = reporter.times.find(std::string(kind) + "/" + n);
            if (t != reporter.times.end() && t->second > 0) {
                std::printf("  %-7s %-14s %.2f\n", kind, s.name, base->second / t->second);
                measures.push_back({std::string("blit/") + kind + "/" + n, base->second / t->second,
                                    std::strcmp(kind, "keyed") == 0 && n == "64x64" ? 0.5
                                    : kind[0] == 'k'                                ? 0.25
                                                                                    : 0.5});
            }
        }
    }
    for (const Measure& m : measures)
        zrbench::PrintMeasure(m.name, m.value, zrbench::Goal::AtLeast, m.target);
    return 0;
}
