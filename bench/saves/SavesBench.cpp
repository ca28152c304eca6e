// Saving and loading a frame of 10,000 objects against writing and reading the same number of
// bytes with one call each, in one run. Prints the ratio of the times (1.0: as fast as the two
// plain calls), from the median of five repetitions of each.
//
// Each round that writes starts with its file gone, removed while the clock is stopped. Writing
// over the last round's file would time the file system freeing that file's blocks: one to several
// milliseconds by how busy the disk is, more than the write and the read themselves, and longer or
// shorter by whether that file's write-out is still running, which differs between the short plain
// round and the long save round. Either side's figure would then follow the disk, not the work.
#include "bench/common/BenchReport.h"
#include "extension-interface/FrameRunState.h"
#include "platform/Files.h"
#include "player/saves/PositionFile.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/PositionApp.h"
#include "tests/support/Scratch.h"

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using zrbench::Smoke;

struct Stage {
    std::unique_ptr<zrtest::PlayedApp> played;
    std::string position; // native path of a saved position of the frame
    std::string plain;    // native path for the plain write and read
    size_t bytes = 0;
};

Stage& TheStage() {
    static Stage stage = [] {
        Stage s;
        zrtest::PositionAppOptions options;
        options.withProbe = false;
        options.saveLoop = options.secondSaveLoop = 1 << 20;
        options.extraBalls = (Smoke() ? 1000 : 10000) - 5;
        s.played = std::make_unique<zrtest::PlayedApp>(zrtest::PositionApp(options));
        if (!s.played->playLoops(3)) std::abort();
        s.position = s.played->session.scratch.nativeFile("bench.zrp");
        s.plain = s.played->session.scratch.nativeFile("plain.bin");
        ZsInputFile file = ZsFileCreate(PlPlayerPath(s.position));
        if (file == kZsNoFile || !SavePosition(s.played->state(), file)) std::abort();
        ZsFileClose(file);
        ZsInputFile in = ZsFileOpen(PlPlayerPath(s.position), 0);
        s.bytes = size_t(ZsFileSize(in));
        ZsFileClose(in);
        return s;
    }();
    return stage;
}

// Outside the timed part: the last round's file goes.
void RemoveUntimed(benchmark::State& state, const std::string& native) {
    state.PauseTiming();
    unlink(native.c_str());
    state.ResumeTiming();
}

void SaveOnce(benchmark::State& state, Stage& stage, const std::string& path) {
    ZsInputFile out = ZsFileCreate(path);
    if (!SavePosition(stage.played->state(), out)) state.SkipWithError("save failed");
    ZsFileClose(out);
}

void LoadOnce(benchmark::State& state, Stage& stage, const std::string& path) {
    ZsInputFile in = ZsFileOpen(path, 0);
    if (LoadPositionFile(stage.played->state(), in) != LoadOutcome::kLoaded)
        state.SkipWithError("load failed");
    ZsFileClose(in);
}

void SaveAndLoad(benchmark::State& state) {
    Stage& stage = TheStage();
    const std::string path = PlPlayerPath(stage.position);
    for (auto _ : state) {
        RemoveUntimed(state, stage.position);
        SaveOnce(state, stage, path);
        LoadOnce(state, stage, path);
    }
    state.counters["objects"] = double(stage.played->state()->objectCount);
    state.counters["bytes"] = double(stage.bytes);
}

// The two halves alone, for the split of the time.
void SaveOnly(benchmark::State& state) {
    Stage& stage = TheStage();
    const std::string path = PlPlayerPath(stage.position);
    for (auto _ : state) {
        RemoveUntimed(state, stage.position);
        SaveOnce(state, stage, path);
    }
}

void LoadOnly(benchmark::State& state) {
    Stage& stage = TheStage();
    const std::string path = PlPlayerPath(stage.position);
    for (auto _ : state) LoadOnce(state, stage, path);
}

void PlainWriteAndRead(benchmark::State& state) {
    Stage& stage = TheStage();
    std::vector<uint8_t> buffer(stage.bytes, 0x5A);
    for (auto _ : state) {
        RemoveUntimed(state, stage.plain);
        int fd = open(stage.plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || write(fd, buffer.data(), buffer.size()) != ssize_t(buffer.size())) state.SkipWithError("write");
        close(fd);
        fd = open(stage.plain.c_str(), O_RDONLY);
        if (fd < 0 || read(fd, buffer.data(), buffer.size()) != ssize_t(buffer.size())) state.SkipWithError("read");
        close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
}

// The minimum of the repetitions is shown beside the median: the machine is shared.
BENCHMARK(SaveAndLoad)->Unit(benchmark::kMillisecond)->Apply([](benchmark::internal::Benchmark* b) {
    zrbench::WithMinimum(b);
});
BENCHMARK(SaveOnly)->Unit(benchmark::kMillisecond)->Apply([](benchmark::internal::Benchmark* b) {
    zrbench::WithMinimum(b);
});
BENCHMARK(LoadOnly)->Unit(benchmark::kMillisecond)->Apply([](benchmark::internal::Benchmark* b) {
    zrbench::WithMinimum(b);
});
BENCHMARK(PlainWriteAndRead)->Unit(benchmark::kMillisecond)->Apply([](benchmark::internal::Benchmark* b) {
    zrbench::WithMinimum(b);
});

} // namespace

int main(int argc, char** argv) {
    double plain = 0, saves = 0;
    if (!zrbench::MedianRatioOfFive(argc, argv, "PlainWriteAndRead", "SaveAndLoad", &plain, &saves)) {
        TheStage().played.reset();
        return 1;
    }
    std::printf("save and load of %zu bytes: %.3f ms, one write and one read: %.3f ms\n", TheStage().bytes, saves,
                plain);
    zrbench::PrintMeasure("saves/save-load-vs-write-read", saves / plain, zrbench::Goal::AtMost, 3.0);
    // The application stops while the platform layer's per-thread state still stands.
    TheStage().played.reset();
    return 0;
}
