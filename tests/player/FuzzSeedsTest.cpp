// The fuzz targets' committed seed corpora are written by the application writer. This test
// keeps them in step with it: it fails when a committed seed differs from what the writer makes
// now, and with ZR_WRITE_FUZZ_SEEDS=1 it writes them afresh into fuzz/corpus/.
#include "tests/support/AppParts.h"
#include "tests/support/AppWriter.h"
#include "zrvs2/ZsDecompress.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using zrtest::Bytes;
using zrtest::ChunkList;

namespace {

using Seeds = std::map<std::string, std::vector<uint8_t>>; // "<target>/<name>" -> bytes

Bytes Counting(size_t n) {
    Bytes b;
    for (size_t i = 0; i < n; ++i) b.u8(uint8_t(i * 7));
    return b;
}

// Definitions of every kind with each block their properties may have, and frames that place
// them on layers, with every frame chunk.
zrtest::AppSpec FramesSeed() {
    using namespace zrtest;
    PropertiesSpec active;
    active.movements = {{"Mouse", 1, 1, 1, Bytes().zeros(8)}, {"Plug", 2, 1, 14, Bytes().zeros(24)}};
    active.animations = {Animation{{0, {1, 2}}, {8, {3}}}};
    PropertiesSpec text;
    text.kindBlock = TextKindBlock({1, 2});
    PropertiesSpec counter;
    counter.kindBlock = CounterKindBlock(1, {4, 5});
    PropertiesSpec sub;
    sub.kindBlock = SubAppKindBlock("C:\\Build\\sub.pkd");
    auto definition = [](uint16_t number, int16_t kind, Bytes properties) {
        DefinitionSpec d;
        d.number = number;
        d.kind = kind;
        d.properties = std::move(properties);
        return d;
    };
    AppSpec spec;
    spec.definitions = {
        definition(1, 2, PropertiesBody(active)),       definition(2, 3, PropertiesBody(text)),
        definition(3, 4, PropertiesBody(text)),         definition(4, 7, PropertiesBody(counter)),
        definition(5, 9, PropertiesBody(sub)),          definition(6, 1, ImageBackdropProperties(3, 1)),
        definition(7, 0, ShapeBackdropProperties(3, 6))};
    spec.definitions[3].compressProperties = true;
    FrameSpec first = NamedFrame("First");
    first.flags = 0x0001 | 0x0020;
    first.layers = {NamedLayer("Back"), NamedLayer("Front")};
    first.items = {{1, 6, 0, 0, 0, 0}, {2, 7, 10, 10, 0, 0}, {3, 1, 50, 50, 0, 1}, {4, 2, 5, 5, 0, 1},
                   {5, 3, 5, 5, 1, 1}, {6, 4, 9, 9, 0, 1},   {7, 5, 0, 0, 0, 1}};
    first.palette = GreyPalette();
    first.virtualRect = std::array<int32_t, 4>{0, 0, 1000, -1};
    first.randomSeed = 7;
    first.movementRateBase = 50;
    first.recordingFile = "run.rec";
    first.fadeIn = Bytes().u32(0).u32(500);
    FrameSpec second = NamedFrame("Second");
    second.flags = 0x0400 | 0x0100 | 0x0004;
    second.items = {{1, 1, 0, 0, 0, 0}, {2, 4, 0, 0, 0, 0}};
    spec.frames = {first, second};
    // No checksum: mutated frames and definitions still reach their readers.
    spec.checksum = false;
    spec.buildFolderB.clear();
    return spec;
}

Seeds MakeSeeds() {
    Seeds seeds;
    seeds["chunks/plain"] =
        ChunkList().textChunk(0x2224, "Demo").chunk(0x2223, Counting(112)).end().bytes().vector();
    seeds["chunks/packed"] = ChunkList()
                                 .compressedChunk(0x2223, Counting(112))
                                 .compressedChunk(0x2230, Bytes().cstr("help.txt"))
                                 .end()
                                 .bytes()
                                 .vector();
    seeds["chunks/mixed"] = ChunkList()
                                .chunk(0x2236, Bytes())
                                .compressedChunk(0x2232, Counting(113))
                                .textChunk(0x222F, "C:\\Build\\", false)
                                .end()
                                .bytes()
                                .vector();
    for (size_t n : {size_t(0), size_t(100), size_t(5000)}) {
        Bytes body = Counting(n);
        std::vector<uint8_t> packed(ZsCompressBound(n));
        packed.resize(ZsCompress(packed.data(), packed.size(), body.view().data(), n));
        seeds["decompress/size" + std::to_string(n)] =
            Bytes().u32(uint32_t(n)).u32(uint32_t(packed.size())).raw(packed).vector();
    }
    zrtest::AppSpec plain;
    seeds["loader/plain"] = zrtest::WriteApp(plain).file();
    zrtest::AppSpec full;
    full.compressHeader = true;
    zrtest::FrameSpec second;
    second.password = "pw";
    second.palette = zrtest::GreyPalette();
    full.frames = {zrtest::FrameSpec{}, second, zrtest::FrameSpec{}};
    full.frameHandles = {1, 0xFFFF};
    full.globalValues = {int32_t(3), 1.5};
    full.globalStrings = {"a", "bc"};
    full.embedded = {{"C:\\Build\\x.txt", {1, 2, 3}}};
    seeds["loader/full"] = zrtest::WriteApp(full).file();
    zrtest::AppSpec unchecked = plain;
    unchecked.checksum = false;
    unchecked.buildFolderB.clear();
    seeds["loader/unchecked"] = zrtest::WriteApp(unchecked).file();
    seeds["loader/frames"] = zrtest::WriteApp(FramesSeed()).file();
    return seeds;
}

TEST(FuzzSeeds, CommittedSeedsMatchTheWriter) {
    const std::filesystem::path corpus = std::filesystem::path(ZR_SOURCE_DIR) / "fuzz" / "corpus";
    const bool write = std::getenv("ZR_WRITE_FUZZ_SEEDS") != nullptr;
    for (const auto& [name, bytes] : MakeSeeds()) {
        std::filesystem::path path = corpus / name;
        if (write) {
            std::filesystem::create_directories(path.parent_path());
            ASSERT_TRUE(zrtest::SaveBytes(path.string(), bytes)) << path;
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path << " is missing: run with ZR_WRITE_FUZZ_SEEDS=1";
        std::vector<uint8_t> committed((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
        EXPECT_EQ(committed, bytes) << path << " is out of date: run with ZR_WRITE_FUZZ_SEEDS=1";
    }
}

} // namespace
