// How well a real run keeps its frame rate: a 60-loops-per-second frame runs for 10 s of the
// platform's clock (real time with a display, virtual time headless) in the player's own state
// machine, its frame shown in the main window at every loop. Prints the loops per second and the
// mean absolute pacing error: how far each loop starts from its place on the ideal 60 Hz grid
// (the grid's phase is the loops' mean, so that the frame's opening, which its first loop does
// not wait for, adds no constant offset), and the mean error of the loop-to-loop intervals.
// Run under a virtual X server for the real figures:
//   xvfb-run -a -s "-screen 0 800x600x24" build/bin/bench_frame_pacing
// With ZR_BENCH_SMOKE=1 it runs for half a second.
#include "bench/common/BenchReport.h"
#include "extension-interface/FrameRunState.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "player/app/AppLoader.h"
#include "player/app/AppRelease.h"
#include "player/app/AppStateMachine.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/shell/MainWindow.h"
#include "tests/support/AppParts.h"
#include "tests/support/FrameSteps.h"
#include "tests/support/Scratch.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool Smoke() {
    const char* v = std::getenv("ZR_BENCH_SMOKE");
    return v && *v && std::strcmp(v, "0") != 0;
}

using Clock = std::chrono::steady_clock;

} // namespace

int main() {
    constexpr uint32_t kRate = 60;
    const double seconds = Smoke() ? 0.5 : 10.0;
    PlStartup();
    const bool headless = PlIsHeadless();

    zrtest::AppSpec spec;
    spec.name = "Pacing";
    spec.header.frameRate = kRate;
    spec.header.windowWidth = 640;
    spec.header.windowHeight = 480;
    zrtest::FrameSpec frame = zrtest::NamedFrame("Sixty");
    frame.width = 640;
    frame.height = 480;
    frame.background = 0x00604020;
    spec.frames = {frame};
    zrtest::ScratchFolder scratch;
    const std::string native = scratch.nativeFile("pacing.pkd");
    if (!zrtest::WriteApp(spec).save(native)) return 1;

    g_player = PlayerGlobals{};
    g_player.instance = ZsInstanceCreate(nullptr, 0);
    const std::string path = scratch.playerFile("pacing.pkd");
    AppRecord* app =
        LoadApplication(path.c_str(), 0, nullptr, nullptr, kMainFrameWindowStyle, kMainFrameWindowExtra);
    if (!app || !StartApplication(app)) {
        std::fprintf(stderr, "the application did not start\n");
        return 1;
    }

    // Loop start times: the real clock with a display, the platform's clock headless. A step of
    // the running frame starts its loop (the wait before it is over), so a step that ran a loop
    // gives the time it began.
    std::vector<double> starts;
    starts.reserve(size_t(seconds * kRate * 2) + 16);
    const double limitMs = seconds * 1000.0;
    const Clock::time_point origin = Clock::now();
    const auto now = [&] {
        return headless ? double(PlTimeMs64()) : std::chrono::duration<double, std::milli>(Clock::now() - origin).count();
    };
    for (;;) {
        const FrameRunState* s = zrtest::RunningFrame(app);
        const int32_t loops = s ? s->loopCount : -1;
        const double begun = now();
        const bool last = !starts.empty() && begun - starts.front() >= limitMs;
        const bool stepped = zrtest::StepAsking(app, last ? int16_t(-2) : int16_t(0));
        s = zrtest::RunningFrame(app);
        // The last loop ends the frame: no run state is left to show it.
        if (s ? s->loopCount > loops : last) starts.push_back(begun);
        if (!stepped) break;
    }
    StopApplication(app);
    FreeAppList();
    DestroyMainWindow();
    ZsInstanceFree(g_player.instance);
    g_player = PlayerGlobals{};

    if (starts.size() < 2) {
        std::fprintf(stderr, "no loops ran\n");
        return 1;
    }
    const double span = starts.back() - starts.front();
    const double period = 1000.0 / kRate;
    // The first loop runs as the frame opens; the grid is measured over the paced ones.
    const size_t n = starts.size() - 1;
    double phase = 0;
    for (size_t i = 1; i < starts.size(); ++i) phase += starts[i] - double(i) * period;
    phase /= double(n);
    double errorSum = 0, worst = 0, intervalSum = 0;
    for (size_t i = 1; i < starts.size(); ++i) {
        const double error = std::fabs(starts[i] - (phase + double(i) * period));
        errorSum += error;
        worst = std::max(worst, error);
        intervalSum += std::fabs(starts[i] - starts[i - 1] - period);
    }
    std::printf("%s clock: %zu loops in %.3f s of a %u-loops-per-second frame: %.2f loops per second; mean "
                "absolute pacing error %.3f ms (worst %.3f ms) against the 60 Hz grid, %.3f ms per "
                "loop-to-loop interval\n",
                headless ? "virtual" : "real", starts.size(), span / 1000.0, kRate,
                double(n) / (span / 1000.0), errorSum / double(n), worst, intervalSum / double(n));
    // Targets chosen here: the frame rate kept within one loop in a hundred, loops within 2 ms of
    // their place on the grid on average.
    zrbench::PrintMeasure("frames/loops_per_second", double(n) / (span / 1000.0), zrbench::Goal::AtLeast,
                          kRate * 0.99);
    zrbench::PrintMeasure("frames/mean_pacing_error_ms", errorSum / double(n), zrbench::Goal::AtMost, 2.0);
    return 0;
}
