/*
 * Packs generated bytes, unpacks them from a file held in memory, and checks the code returned,
 * the bytes and the place where reading stopped. Sample makes the data, Pack compresses it, and
 * Unpack runs one decompression and reports an Outcome. The first test expects full round trips;
 * the second gives sizes or bytes that disagree with the stream and expects the matching error
 * code.
 */
#include "zrvs2/ZsDecompress.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The bytes depend only on the index, so each run packs the same data. Indexes 0, 3, 6 and so on
// take the top byte of the generator, the others a letter from 'a' to 'g': index 4 gives 'e'.
std::vector<uint8_t> Sample(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = (i % 3) ? uint8_t('a' + i % 7) : uint8_t(x >> 24); // half text, half noise
    }
    return v;
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& data) {
    // The buffer starts at the bound for this input size, then shrinks to the length ZsCompress
    // returns, so packed.size() is the packed size the tests pass on.
    std::vector<uint8_t> packed(ZsCompressBound(data.size()));
    packed.resize(ZsCompress(packed.data(), packed.size(), data.data(), data.size()));
    return packed;
}

struct Outcome {
    int code;
    int64_t position; // of the file after the call
};

// Unpacks into a heap block of exactly size bytes, so that any write past it is caught.
Outcome Unpack(const std::vector<uint8_t>& file, size_t size, uint32_t packedSize,
               std::vector<uint8_t>* out = nullptr) {
    std::unique_ptr<uint8_t[]> destination(new uint8_t[size ? size : 1]);
    ZsMemoryFile memory;
    ZsMemoryFileInit(&memory);
    ZsInputFile f = ZsMemoryFileOpen(&memory, file.data(), file.size());
    // Braced initialisers run left to right, so ZsFileTell sees the position after the
    // decompression; it must also come before the memory file is closed.
    Outcome run{ZsDecompress(destination.get(), size, f, packedSize), ZsFileTell(f)};
    if (out) out->assign(destination.get(), destination.get() + size);
    ZsMemoryFileClose(&memory);
    return run;
}

TEST(Decompress, UnpacksExactlyAndStopsAfterThePackedBytes) {
    for (size_t n : {size_t(0), size_t(1), size_t(113), size_t(300000)}) {
        std::vector<uint8_t> data = Sample(n), packed = Pack(data), file = packed;
        file.push_back(0xEE); // what follows the packed bytes is not read
        std::vector<uint8_t> got;
        Outcome run = Unpack(file, n, uint32_t(packed.size()), &got);
        EXPECT_EQ(run.code, 0) << n;
        EXPECT_EQ(run.position, int64_t(packed.size())) << n;
        EXPECT_EQ(got, data) << n;
    }
}

TEST(Decompress, RefusesEveryMismatch) {
    const std::vector<uint8_t> data = Sample(5000), packed = Pack(data);
    const uint32_t p = uint32_t(packed.size());
    std::vector<uint8_t> flipped = packed;
    // XOR with a nonzero value changes the byte whatever the packer wrote there.
    flipped[p / 2] ^= 0x55;
    std::vector<uint8_t> badCheck = packed;
    badCheck[p - 1] ^= 0x01; // the stream's own check value
    std::vector<uint8_t> garbage(64, 0xA7);

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        size_t size;
        uint32_t packedSize;
        int code;
    };
    const Case kCases[] = {
        {.what = "destination one byte short",
         .file = packed,
         .size = 4999,
         .packedSize = p,
         .code = kZsFileErrorData},
        {.what = "destination one byte long",
         .file = packed,
         .size = 5001,
         .packedSize = p,
         .code = kZsFileErrorData},
        {.what = "packed size too small",
         .file = packed,
         .size = 5000,
         .packedSize = p - 1,
         .code = kZsFileErrorData},
        {.what = "packed size beyond the stream",
         .file =
             [&] {
                 // Four zero bytes let the file supply all p + 4 bytes, so the failure is in the
                 // data. The p + 1 case keeps the file at p bytes and must answer kZsFileErrorRead
                 // instead.
                 auto f = packed;
                 f.resize(p + 4);
                 return f;
             }(),
         .size = 5000,
         .packedSize = p + 4,
         .code = kZsFileErrorData},
        {.what = "packed size beyond the file",
         .file = packed,
         .size = 5000,
         .packedSize = p + 1,
         .code = kZsFileErrorRead},
        {.what = "corrupted body", .file = flipped, .size = 5000, .packedSize = p, .code = kZsFileErrorData},
        {.what = "corrupted check value",
         .file = badCheck,
         .size = 5000,
         .packedSize = p,
         .code = kZsFileErrorData},
        {.what = "not a stream at all",
         .file = garbage,
         .size = 100,
         .packedSize = 64,
         .code = kZsFileErrorData},
        {.what = "no packed bytes", .file = {}, .size = 10, .packedSize = 0, .code = kZsFileErrorData},
    };
    for (const Case& c : kCases) EXPECT_EQ(Unpack(c.file, c.size, c.packedSize).code, c.code) << c.what;
}

} // namespace
