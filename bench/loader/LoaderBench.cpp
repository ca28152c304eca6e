// Opening a large application (about 200 MB of frames, definitions and banks, with its
// checksum test over all of it) against its floor, in one run: the larger of one read() of the
// file and the checksum chain (rotate, add: one dependent step per word) over the file's bytes
// in memory. Prints the three times and the ratio of the load to the floor (1.0: as fast as
// the slower of the two), from the fastest and the median of several repetitions, interleaved,
// the file warm in the page cache.
#include "bench/common/BenchReport.h"
#include "platform/Files.h"
#include "player/app/AppLoader.h"
#include "player/app/AppRelease.h"
#include "player/runtime/AppList.h"
#include "player/runtime/PlayerGlobals.h"
#include "tests/support/AppParts.h"
#include "tests/support/Scratch.h"
#include "zrvs2/ZsFormats.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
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

// The chain as plain code over the bytes in memory, the floor no reading order can beat.
uint32_t Chain(const std::vector<uint8_t>& bytes) {
    uint32_t sum = zs_format::kChecksumStart;
    const uint8_t* p = bytes.data();
    size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4) {
        uint32_t word;
        std::memcpy(&word, p + i, 4); // little-endian, as the file stores it
        sum = std::rotl(sum, zs_format::kChecksumRotation) + word;
    }
    for (; i < bytes.size(); ++i) sum = std::rotl(sum, zs_format::kChecksumRotation) + p[i];
    return sum;
}

double TimeChain(const std::vector<uint8_t>& bytes) {
    auto start = std::chrono::steady_clock::now();
    const uint32_t sum = Chain(bytes);
    auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(sum);
    return Seconds(end - start);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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

    TimeRead(native); // warm the page cache
    const int runs = smoke ? 2 : 7;
    std::vector<double> reads, chains, loads, ratios;
    for (int i = 0; i < runs; ++i) {
        const double read = TimeRead(native), chain = TimeChain(file), load = TimeLoad(PlPlayerPath(native));
        reads.push_back(read), chains.push_back(chain), loads.push_back(load);
        ratios.push_back(load / std::max(read, chain));
        std::printf("  run %d: read %.1f ms, chain %.1f ms, load %.1f ms\n", i + 1, read * 1e3, chain * 1e3,
                    load * 1e3);
    }
    const double bestRead = *std::min_element(reads.begin(), reads.end());
    const double bestChain = *std::min_element(chains.begin(), chains.end());
    const double bestLoad = *std::min_element(loads.begin(), loads.end());
    const double best = bestLoad / std::max(bestRead, bestChain);
    std::printf(
        "load of a %.0f MB application (fastest of %d): read() %.1f ms, checksum chain in memory %.1f ms, "
        "load %.1f ms; load over the larger: %.2f fastest, %.2f median (target at most 1.25)\n",
        double(bytes) / (1 << 20), runs, bestRead * 1e3, bestChain * 1e3, bestLoad * 1e3, best,
        Median(ratios));
    zrbench::PrintMeasure("loader/load_over_read_or_chain", best, zrbench::Goal::AtMost, 1.25);
    return 0;
}
