// 2,000 actives that move every loop and test overlap with each other every loop, played by the
// player (movement through an action, the objects' collision pass, the overlap condition, the
// display update), against plain C++ that moves 2,000 rectangles as much and tests every pair of
// them, in one run. Prints the player's time per loop as a ratio to the plain pairs' (lower is
// faster; target: at most 1.0, which no scan of every pair can reach), from the median of five
// repetitions.
#include "bench/common/BenchReport.h"
#include "extension-interface/AlterableData.h"
#include "extension-interface/ObjectLayout.h"
#include "player/runtime/EventCodes.h"
#include "player/runtime/ObjectList.h"
#include "tests/support/CommonElements.h"
#include "tests/support/PlayedApp.h"

#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace zrtest;
using zrbench::Smoke;

constexpr uint16_t kHero = 1;
constexpr int kSide = 8;   // every object is 8 x 8
constexpr int kColumns = 50;

int Objects() {
    return Smoke() ? 100 : 2000;
}

// A grid of 30 x 28 pixel cells; every third object is pushed 25 pixels right, onto the next.
struct Place {
    int32_t x, y;
};
std::vector<Place> Places() {
    std::vector<Place> places;
    for (int i = 0; i < Objects(); ++i)
        places.push_back({(i % kColumns) * 30 + (i % 3 == 0 ? 25 : 0), (i / kColumns) * 28});
    return places;
}

struct Rect {
    int32_t left, top, right, bottom;
};

// Moves every rectangle by dx and counts those that overlap another (edges touching count).
__attribute__((noinline, aligned(64))) int PlainLoop(Rect* rects, size_t count, int32_t dx, uint8_t* met) {
    for (size_t i = 0; i < count; ++i) {
        rects[i].left += dx;
        rects[i].right += dx;
        met[i] = 0;
    }
    for (size_t i = 0; i < count; ++i)
        for (size_t j = i + 1; j < count; ++j) {
            const Rect &a = rects[i], &b = rects[j];
            if (b.left <= a.right && b.right >= a.left && b.top <= a.bottom && b.bottom >= a.top) met[i] = met[j] = 1;
        }
    int n = 0;
    for (size_t i = 0; i < count; ++i) n += met[i];
    return n;
}

void BM_Plain(benchmark::State& state) {
    std::vector<Rect> rects;
    for (const Place& p : Places()) rects.push_back({p.x, p.y, p.x + kSide, p.y + kSide});
    std::vector<uint8_t> met(rects.size());
    int32_t dx = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainLoop(rects.data(), rects.size(), dx, met.data()));
        dx = -dx;
        benchmark::ClobberMemory();
    }
}

AppSpec Stage() {
    AppSpec spec;
    AddImages(spec, {Block(kSide, kSide)});
    PropertiesSpec properties = ShowingImage(1);
    properties.objectFlags |= ObjectFlags::kAlterableData;
    spec.definitions = {{.number = kHero, .kind = kActiveKind, .name = "Hero", .properties = PropertiesBody(properties)}};
    FrameSpec frame;
    frame.width = kColumns * 30 + 40;
    frame.height = (Objects() / kColumns + 1) * 28;
    uint16_t handle = 1;
    for (const Place& p : Places()) frame.items.push_back({handle++, kHero, p.x, p.y, 0, 0});
    const std::string x = ObjectExpr(kActiveKind, CommonExpressions::kX, kHero);
    EventProgramWriter writer;
    writer.maxObjects(int16_t(Objects() + 100));
    // G1 flips between 1 and -1: every hero moves right one loop and back the next.
    writer.group(Group()
                     .condition(std::move(Always().everyLoop()))
                     .action(SetGlobal(1, "0 - G#1"))
                     .action(ObjectDoes(kActiveKind, kHero, CommonActions::kSetX).param(Expr(x + " + G#1"))));
    // The heroes that overlap another hero get value 0 = 1.
    writer.group(Group()
                     .condition(std::move(ObjectIs(kActiveKind, kHero, CommonConditions::kOverlapping)
                                              .param(ObjectParam(kHero, kActiveKind))
                                              .everyLoop()))
                     .action(ObjectDoes(kActiveKind, kHero, CommonActions::kSetAlterableValue)
                                 .param(ValueIndex(0))
                                 .param(Expr("1"))));
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    spec.globalValues = {0, -1};
    return spec;
}

void BM_Player(benchmark::State& state) {
    PlayedApp played(Stage());
    if (!played.started() || !played.playLoops(1)) {
        state.SkipWithError("the application did not start");
        return;
    }
    int32_t loops = 1;
    for (auto _ : state) {
        if (!played.playLoops(++loops)) {
            state.SkipWithError("the frame ended");
            return;
        }
    }
    // Both ways find the same overlapping objects.
    std::vector<Rect> rects;
    for (const Place& p : Places()) rects.push_back({p.x, p.y, p.x + kSide, p.y + kSide});
    std::vector<uint8_t> met(rects.size());
    const int expected = PlainLoop(rects.data(), rects.size(), 0, met.data());
    int marked = 0, live = 0;
    FrameRunState* f = played.state();
    for (int32_t n = 0; n < f->maxObjects; ++n)
        if (ObjectHeader* o = ObjectByNumber(f, n); o && o->creationId) {
            ++live;
            if (AlterableData* d = AlterableDataOf(o); d && d->values && d->values[0].integer == 1) ++marked;
        }
    if (marked != expected || live != Objects()) {
        static std::string why;
        why = "the player and the plain pairs disagree: " + std::to_string(live) + " objects, " +
              std::to_string(marked) + " overlapping, expected " + std::to_string(expected);
        state.SkipWithError(why.c_str());
    }
    played.finish();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("plain_pairs", BM_Plain);
    benchmark::RegisterBenchmark("player", BM_Player);
    double plain, player;
    if (!zrbench::MedianRatioOfFive(argc, argv, "plain_pairs", "player", &plain, &player)) return 1;
    std::printf("\n%d moving actives testing overlap every loop: %.3f ms per loop; ratio to every pair in plain "
                "C++ %.3f (target: at most 1.0)%s\n",
                Objects(), player * 1e-6, player / plain, Smoke() ? " [smoke sizes]" : "");
    zrbench::PrintMeasure("objects/overlap_loop_per_pairs", player / plain, zrbench::Goal::AtMost, 1.0);
    return 0;
}
