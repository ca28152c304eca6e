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
