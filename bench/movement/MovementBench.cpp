// 1,000 platform-movement objects walking and jumping under the arrow keys and the space bar over
// a level of 2,000 tiled obstacle backdrops, stopped by their backdrop collision events, against
// the same objects and level with the static movement, in one run. Prints the platform frame loop's time as a
// ratio to the static one's (target: at most 2.0), from the median of five repetitions.
#include "bench/common/BenchReport.h"
#include "platform/Input.h"
#include "platform/Keys.h"
#include "player/runtime/EventCodes.h"
#include "player/runtime/FrameDefinition.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/MovementElements.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RenderApp.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

namespace {

using zrbench::Smoke;
using namespace zrtest;

constexpr uint16_t kTile = 1, kActor = 2;
constexpr uint8_t kLeft = 1, kRight = 2, kJump = 4;
constexpr int kKeys[] = {kPlKeyLeft, kPlKeyRight, kPlKeySpace};

// The keys whose bits changed go down or up.
void Press(uint8_t& held, uint8_t bits) {
    for (int k = 0; k < 3; ++k)
        if ((bits ^ held) >> k & 1) PlSimulateKey(kKeys[k], bits >> k & 1);
    held = bits;
}

int Tiles() {
    return Smoke() ? 40 : 2000;
}
int Actors() {
    return Smoke() ? 20 : 1000;
}

// Floors of 32-pixel tiles, 50 to a row, every 96 pixels down; the actors stand above them. The
// backdrops of the whole frame are obstacles, not only those near the window.
AppSpec Level(const MovementSpec& movement) {
    AppSpec spec;
    constexpr int kColumns = 50;
    const int rows = (Tiles() + kColumns - 1) / kColumns;
    spec.header.windowWidth = 640, spec.header.windowHeight = 480;
    spec.header.controlKeys[0] = {kPlKeyUp, kPlKeyDown, kPlKeyLeft, kPlKeyRight, kPlKeySpace, 0, 0, 0};
    std::string picture;
    for (int i = 0; i < 16; ++i) picture += std::string(12, 'a') + "\n";
    AddBankChunks(spec, kBankImages, {ImageItem(Picture(picture, 6, 8))});
    DefinitionSpec tile, actor;
    tile.number = kTile, tile.kind = 0,
    tile.properties = ShapeBackdropBody(2, 1, 0x00303030, 32, 32, 0, 0, 1);
    actor.number = kActor, actor.kind = kActiveKind, actor.properties = MovingActiveBody(0, {movement});
    spec.definitions = {tile, actor};
    FrameSpec frame;
    frame.width = kColumns * 32, frame.height = rows * 96 + 64;
    frame.flags = FrameFlags::kWholeFrame;
    uint16_t handle = 1;
    // Each row a floor with a wall at both ends, so that nobody walks off the level.
    for (int i = 0; i < Tiles(); ++i) {
        const int column = i % kColumns, wall = column == 0 || column == kColumns - 1 ? 32 : 0;
        frame.items.push_back({handle++, kTile, column * 32, 80 + (i / kColumns) * 96 - wall, 0, 0});
    }
    for (int i = 0; i < Actors(); ++i)
        frame.items.push_back(
            {handle++, kActor, 48 + (i * 37) % (kColumns * 32 - 96), 60 + (i % rows) * 96, 0, 0});
    EventProgramWriter writer;
    writer.maxObjects(int16_t(Actors() + 64));
    writer.group(Group()
                     .condition(ObjectIs(kActiveKind, kActor, CommonConditions::kOverlapsBackdrop))
                     .action(ObjectDoes(kActiveKind, kActor, CommonActions::kStop)));
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    return spec;
}

void RunLevel(benchmark::State& state, const MovementSpec& movement) {
    PlayedApp played(Level(movement));
    if (!played.started() || !played.playLoops(5)) {
        state.SkipWithError("the level did not start");
        return;
    }
    int32_t loop = 5;
    uint8_t held = 0;
    for (auto _ : state) {
        // Right for a while, a jump now and then, left for a while: keys as a player presses them.
        Press(held, uint8_t((loop / 60) % 2 ? kLeft : kRight) | uint8_t(loop % 45 == 0 ? kJump : 0));
        if (!played.playLoops(++loop)) {
            state.SkipWithError("the level ended");
            return;
        }
    }
    Press(held, 0);
    played.finish();
}

void BM_Static(benchmark::State& state) {
    RunLevel(state, StaticMovement());
}
// A jump stays below the walls at the ends of the floors.
void BM_Platform(benchmark::State& state) {
    RunLevel(state, PlatformMovement(40, 30, 30, 2, 40, 40));
}

} // namespace

int main(int argc, char** argv) {
    auto* staticRun = benchmark::RegisterBenchmark("static", BM_Static)->Unit(benchmark::kMillisecond);
    auto* platformRun = benchmark::RegisterBenchmark("platform", BM_Platform)->Unit(benchmark::kMillisecond);
    // A set number of loops, whatever the machine's speed: instruction counts of two builds compare
    // the same loops.
    if (const char* loops = std::getenv("ZR_BENCH_LOOPS"); loops && std::atoi(loops) > 0)
        staticRun->Iterations(std::atoi(loops)), platformRun->Iterations(std::atoi(loops));
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!Smoke()) args.push_back(repetitions), args.push_back(aggregates);
    zrbench::RatioReporter reporter("median");
    if (!zrbench::RunBenchmarks(args, &reporter)) return 1;
    auto still = reporter.times.find("static"), moving = reporter.times.find("platform");
    if (still == reporter.times.end() || moving == reporter.times.end() || still->second <= 0) return 1;
    std::printf(
        "\n%d platform objects over %d obstacle tiles: %.2f ms per loop; ratio to the static movement "
        "%.2f (target: at most 2.0)%s\n",
        Actors(), Tiles(), moving->second, moving->second / still->second, Smoke() ? " [smoke sizes]" : "");
    zrbench::PrintMeasure("movement/platform_per_static", moving->second / still->second,
                          zrbench::Goal::AtMost, 2.0);
    return 0;
}
