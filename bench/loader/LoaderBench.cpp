// Opening a large application (about 200 MB of frames, definitions and banks, with its
// checksum test over all of it) against reading the same file once with read(), in one run.
// Prints the ratio of the times (1.0: as fast as one read of the file), from the fastest of
// five repetitions of each, the file warm in the page cache for both.
#include "bench/common/BenchReport.h"
#include "platform/Files.h"
#include "player/app/AppRelease.h"
#include "player/runtime/AppList.h"
#include "player/app/AppLoader.h"
#include "player/runtime/PlayerGlobals.h"
#include "tests/support/AppParts.h"
#include "tests/support/Scratch.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

using zrbench::Smoke;

zrtest::Bytes Filler(size_t n, uint32_t seed) {
    zrtest::Bytes b;
    b.vector().resize(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        b.vector()[i] = uint8_t(x >> 24);
    }
    return b;
}

std::vector<uint8_t> BigApplication(bool smoke) {
    using namespace zrtest;
    const uint32_t frames = smoke ? 40 : 4000;
    const size_t items = smoke ? 2000 : 20000, events = smoke ? 1000 : 10000;
    const size_t definitions = smoke ? 200000 : 20u << 20, images = smoke ? 500000 : 60u << 20,
                 sounds = smoke ? 200000 : 20u << 20;
    AppWriter app;
    app.textChunk(kIdBuildFolderB, "C:\\Build\\");
    AppHeaderSpec header;
    header.frameCount = frames;
    app.chunk(kIdAppHeader, AppHeaderBody(header));
    app.textChunk(kIdAppName, "Large");
    app.chunk(kIdFrameWindowMarker, Bytes().u32(0));
    // A real list: the loader walks it at load (the properties themselves wait for their frames).
    std::vector<DefinitionSpec> list(definitions / 1024);
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].number = uint16_t(i);
        list[i].properties = Filler(1000, uint32_t(i));
    }
    app.chunk(kIdDefinitionList, DefinitionListBody(list));
    for (uint32_t f = 0; f < frames; ++f) {
        ChunkList entry;
        entry.chunk(kIdFrameHeader, Bytes().i32(640).i32(480).u32(0).u32(0));
        entry.textChunk(kIdFrameName, "Frame " + std::to_string(f));
        entry.chunk(0x3338, Filler(items, f));      // frame items
        entry.chunk(0x333D, Filler(events, f + 7)); // event block
        entry.end();
        app.chunk(kIdFrameEntry, entry.bytes());
    }
    app.chunk(kIdBanks, Filler(images, 2));
    app.chunk(kIdBanks + 2, Filler(sounds, 3));
    app.checksumChunk();
    app.end();
    return app.file();
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double TimeRead(const std::string& native) {
    std::vector<uint8_t> buffer(1 << 20);
    auto start = std::chrono::steady_clock::now();
    int fd = open(native.c_str(), O_RDONLY);
    size_t total = 0;
    for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) total += size_t(n);
    close(fd);
    auto end = std::chrono::steady_clock::now();
    if (total == 0) std::fprintf(stderr, "read nothing\n");
    return Seconds(end - start);
}

double TimeLoad(const std::string& path) {
    g_player = PlayerGlobals{};
    g_player.errorMessages = false;
    g_player.instance = ZsInstanceCreate(nullptr, 0);
    auto start = std::chrono::steady_clock::now();
    AppRecord* app =
        LoadApplication(path.c_str(), 0, nullptr, nullptr, kMainFrameWindowStyle, kMainFrameWindowExtra);
    auto end = std::chrono::steady_clock::now();
    if (!app) std::fprintf(stderr, "the application did not load\n");
    FreeAppList();
    ZsInstanceFree(g_player.instance);
    g_player = PlayerGlobals{};
    return Seconds(end - start);
}

} // namespace

int main() {
    const bool smoke = Smoke();
    zrtest::ScratchFolder scratch;
    std::vector<uint8_t> file = BigApplication(smoke);
    const std::string native = scratch.nativeFile("large.pkd");
    if (!zrtest::SaveBytes(native, file)) return 1;
    const size_t bytes = file.size();
    std::vector<uint8_t>().swap(file);

    TimeRead(native); // warm the page cache
    double bestRead = 1e9, bestLoad = 1e9;
    for (int i = 0; i < 5; ++i) {
        bestRead = std::min(bestRead, TimeRead(native));
        bestLoad = std::min(bestLoad, TimeLoad(PlPlayerPath(native)));
    }
    std::printf("load of a %.0f MB application: %.1f ms; read() of the file: %.1f ms; ratio %.2f (target at "
                "most 1.5)\n",
                double(bytes) / (1 << 20), bestLoad * 1e3, bestRead * 1e3, bestLoad / bestRead);
    zrbench::PrintMeasure("loader/load_per_read", bestLoad / bestRead, zrbench::Goal::AtMost, 1.5);
    return 0;
}
