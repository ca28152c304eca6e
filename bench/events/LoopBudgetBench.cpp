// What a loop step costs when an event program spends the whole of its budget of work: the real
// player program plays, headless, applications whose every loop would never end without the
// budget (a fast loop of the 32-bit maximum of passes, a loop started again from its own pass,
// a text doubled in every pass, the physics object's enumeration started again from its own
// event), and a plain application beside them. Each figure is the player's processor time in one
// loop: the run's less the plain application's, over the loops the probe journalled (the wall
// time is shown beside it; on a shared machine it is longer by the load). A loop
// that takes much more than a frame period (20 ms at 50 loops a second) is a window that stops
// answering while such a program plays.
// With ZR_BENCH_SMOKE=1 each application plays for 100 ms of virtual time instead of 1 s.
#include "bench/common/BenchReport.h"
#include "fuzz/PluginApp.h"
#include "player/runtime/EventCodes.h"
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"
#include "tests/support/probe/ProbeApps.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace zrtest;

constexpr int16_t kPhysicsKind = 32, kProbeKind = 33;
constexpr uint16_t kPhysics = 1, kProbe = 2;
const char* const kForever = "2147483647";

int StopMs() {
    return zrbench::Smoke() ? 100 : 1000;
}

const std::string kPlayer = std::string(ZR_BIN_DIR) + "/player";

Element Journal(const std::string& value) {
    return Action(kProbeKind, ExtensionActionNumber(probe::Action::kJournalValues), kProbe)
        .param(Expr(value))
        .param(Expr("0"));
}
Element RunLoop(const std::string& name, const std::string& count) {
    return SystemAction(SystemActions::kRunFastLoop).param(StringExpr("\"" + name + "\"")).param(Expr(count));
}
Group OnLoop(const std::string& name) {
    return Group().condition(
        SystemCondition(SystemConditions::kOnFastLoop).param(StringExpr("\"" + name + "\"")));
}
Group EveryLoop() {
    return Group().condition(std::move(Always().everyLoop()));
}
Element Physics(int code) {
    return Action(kPhysicsKind, ExtensionActionNumber(code), kPhysics);
}

// The physics object and the probe, one item each; the events end with a journal line per loop.
AppSpec LoopApp(EventProgramWriter events) {
    events.group(EveryLoop().action(Journal("Global(1)")));
    AppSpec spec;
    spec.extensionLists = {ExtensionListBody({{0, "kinetra"}, {1, "probe"}}, 2)};
    spec.definitions = {
        zrfuzz::PluginAppDefinition(kPhysics, kPhysicsKind, zrfuzz::PhysicsEditData()),
        zrfuzz::PluginAppDefinition(kProbe, kProbeKind, Bytes().u32(24).u32(0).u32(2).u32(0).u32(0).u32(0))};
    FrameSpec frame = NamedFrame("Frame 1");
    frame.items = {{1, kPhysics, 0, 0, 0, 0}, {2, kProbe, 5, 5, 0, 0}};
    frame.events.raw(events.bytes());
    spec.frames = {frame};
    return spec;
}

EventProgramWriter Plain() {
    return {};
}

EventProgramWriter FastLoopOfTheMaximum() {
    EventProgramWriter events;
    events.group(EveryLoop().action(SetGlobal(0, "0")).action(RunLoop("a", kForever)));
    events.group(OnLoop("a").action(AddToGlobal(0, "1")));
    return events;
}

EventProgramWriter LoopStartedFromItsOwnPass() {
    EventProgramWriter events;
    events.group(EveryLoop().action(SetGlobal(0, "0")).action(RunLoop("a", kForever)));
    events.group(OnLoop("a").action(AddToGlobal(0, "1")).action(RunLoop("a", kForever)));
    return events;
}

EventProgramWriter TextDoubledInEveryPass() {
    EventProgramWriter events;
    events.group(EveryLoop()
                     .action(SetGlobalString(0, "\"ab\""))
                     .action(SetGlobal(0, "0"))
                     .action(RunLoop("a", kForever)));
    events.group(OnLoop("a")
                     .action(SetGlobalString(0, "GlobalString(1) + GlobalString(1)"))
                     .action(AddToGlobal(0, "1")));
    return events;
}

// Eight bodies, each held by a mouse joint; "on each body" starts the enumeration again.
EventProgramWriter EnumerationFromItsOwnEvent() {
    constexpr int kCreateBody = 11, kAddBox = 29, kMouseJointToBody = 143, kEnumerateBodies = 349,
                  kOnBody = 57;
    EventProgramWriter events;
    Group make = Group().condition(CompareGlobal(9, kEqual, "0").everyLoop()).action(SetGlobal(9, "1"));
    for (int i = 0; i < 8; ++i) {
        const std::string x = std::to_string(40 + 30 * i);
        make.action(Physics(kCreateBody).param(Expr(x)).param(Expr("100")).param(Expr("0")));
        Element box = Physics(kAddBox);
        for (const char* v : {"-1", "20", "20", "0", "0", "0", "1", "0.5", "0"}) box.param(Expr(v));
        make.action(std::move(box));
        make.action(Physics(kMouseJointToBody)
                        .param(Expr("-1"))
                        .param(Expr(x))
                        .param(Expr("100"))
                        .param(Expr("1000")));
    }
    events.group(std::move(make));
    events.group(EveryLoop().action(SetGlobal(0, "0")).action(Physics(kEnumerateBodies)));
    events.group(Group()
                     .condition(Condition(kPhysicsKind, ExtensionConditionNumber(kOnBody), kPhysics))
                     .action(AddToGlobal(0, "1"))
                     .action(Physics(kEnumerateBodies)));
    return events;
}

struct Played {
    double seconds = 0;    // wall time
    double cpuSeconds = 0; // the player's own processor time, which a loaded machine does not stretch
    size_t loops = 0;
    bool ok = false;
};

double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Played Play(EventProgramWriter (*program)()) {
    ScratchFolder scratch;
    ProbeJournal journal(scratch.nativeFile("journal.txt"));
    const std::string app = scratch.nativeFile("loops.pkd");
    SaveBytes(app, WriteApp(LoopApp(program())).file());
    Played played;
    const auto start = std::chrono::steady_clock::now();
    const double cpuBefore = ChildrenCpuSeconds();
    const ProgramRun run = RunProgram(kPlayer, {"/F", app}, scratch.native(),
                                      {"ZR_HEADLESS=1", "ZR_STOP_AFTER_MS=" + std::to_string(StopMs())}, 600);
    played.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    played.cpuSeconds = ChildrenCpuSeconds() - cpuBefore;
    played.loops = journal.calls({"Action"}).size();
    played.ok = run.exitCode == 0 && !run.timedOut && played.loops > 0;
    return played;
}

// The plain application's run: the player's start, its loops and its end, which every case has.
const Played& PlainRun() {
    static const Played plain = Play(Plain);
    return plain;
}

void BM_Loop(benchmark::State& state, EventProgramWriter (*program)()) {
    for (auto _ : state) {
        const Played& plain = PlainRun();
        const Played played = program == Plain ? plain : Play(program);
        if (!played.ok || !plain.ok) {
            state.SkipWithError("the player did not play to its stop time");
            return;
        }
        // The time is the player's processor time per loop; the wall time beside it.
        const double cpu = program == Plain ? played.cpuSeconds : played.cpuSeconds - plain.cpuSeconds;
        const double wall = program == Plain ? played.seconds : played.seconds - plain.seconds;
        state.SetIterationTime(std::max(cpu, 1e-9) / double(played.loops));
        state.counters["loops"] = double(played.loops);
        state.counters["wall_ms_per_loop"] = std::max(wall, 0.0) * 1000.0 / double(played.loops);
    }
}

BENCHMARK_CAPTURE(BM_Loop, plain, Plain)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Loop, fast_loop_of_the_maximum, FastLoopOfTheMaximum)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Loop, loop_started_from_its_own_pass, LoopStartedFromItsOwnPass)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Loop, text_doubled_in_every_pass, TextDoubledInEveryPass)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Loop, enumeration_from_its_own_event, EnumerationFromItsOwnEvent)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    zrbench::RatioReporter reporter("min");
    if (!zrbench::RunBenchmarks(std::vector<char*>(argv, argv + argc), &reporter)) return 1;
    std::printf("The player's processor time in one loop step that spends the whole budget (the plain "
                "loop's subtracted); a frame period is 20 ms at 50 loops a second.\n");
    for (const auto& [name, ms] : reporter.times) std::printf("  %-45s %8.2f ms\n", name.c_str(), ms);
    return 0;
}
