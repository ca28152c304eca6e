/*
 * Runs stored chunks, checksums and block copies through memory files and scratch files, and
 * compares the results with values worked out separately. Body makes the test bytes, EncodeChunk
 * wraps them as a chunk, and OpenBytes presents them as an open file. The table of cases sends the
 * same chunk through ReadChunkInto, which fills a field of fixed capacity, and ReadChunk, which
 * allocates; both need the header read first. The checksum tests compare DataChecksum with its
 * rule spelled out, then use it as the reference for the sum made by worker threads.
 */
#include "player/runtime/Alloc.h"
#include "player/runtime/Chunks.h"
#include "player/runtime/DataChecksum.h"
#include "player/runtime/ErrorCodes.h"
#include "tests/support/AppWriter.h"
#include "tests/support/Scratch.h"
#include "zrvs2/ZsFormats.h"

#include <bit>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using zrtest::Bytes;
using zrtest::ChunkOptions;

namespace {

// Gives 1, 14, 27 and so on, modulo 256. As 13 is odd, the pattern repeats only after 256 bytes,
// so a shifted or lost byte shows up in a comparison.
std::vector<uint8_t> Body(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 13 + 1);
    return v;
}

// Lets a row of the table state just the option it changes; the rest keep their defaults.
template <class F> ChunkOptions Plain(F change) {
    ChunkOptions o;
    change(o);
    return o;
}
ChunkOptions Packed() {
    ChunkOptions o;
    o.compress = true;
    return o;
}
template <class F> ChunkOptions Packed(F change) {
    ChunkOptions o = Packed();
    change(o);
    return o;
}

// A memory file over bytes, closed at the end of the scope.
struct OpenBytes {
    // The file is opened over the member, not the parameter, which is empty after the move. The
    // member lives as long as the open file does.
    explicit OpenBytes(std::vector<uint8_t> b) : bytes(std::move(b)) {
        ZsMemoryFileInit(&memory);
        file = ZsMemoryFileOpen(&memory, bytes.data(), bytes.size());
    }
    // Runs before the members are destroyed, so the file is closed while its bytes still exist.
    ~OpenBytes() { ZsMemoryFileClose(&memory); }
    std::vector<uint8_t> bytes;
    ZsMemoryFile memory;
    ZsInputFile file;
};

struct Case {
    const char* what;
    size_t bodySize;
    ChunkOptions options;
    size_t capacity; // of the field ReadChunkInto fills
    int intoCode;    // ReadChunkInto's answer
    int chunkCode;   // ReadChunk's answer
    // Bytes cut from the end after encoding, so the header still declares the full size.
    size_t truncateBy = 0;
};

// Three kinds of failure are told apart: kErrorFile when the body does not fit the field,
// kZsFileErrorRead when the file ends too early, kZsFileErrorData when the sizes or the packed
// data contradict each other. ReadChunk has no field to overrun, so a body one byte too large for
// ReadChunkInto still succeeds there. The last row passes the largest 32-bit capacity so that the
// capacity test cannot answer first: the body's opening bytes 1, 14, 27, 40, taken as an unpacked
// size, are 0x281B0E01.
const Case kCases[] = {
    {.what = "plain, smaller than its field",
     .bodySize = 10,
     .options = {},
     .capacity = 16,
     .intoCode = 0,
     .chunkCode = 0},
    {.what = "plain, as large as its field",
     .bodySize = 16,
     .options = {},
     .capacity = 16,
     .intoCode = 0,
     .chunkCode = 0},
    {.what = "plain, one byte larger than its field",
     .bodySize = 17,
     .options = {},
     .capacity = 16,
     .intoCode = kErrorFile,
     .chunkCode = 0},
    {.what = "plain, empty", .bodySize = 0, .options = {}, .capacity = 16, .intoCode = 0, .chunkCode = 0},
    {.what = "compressed, fills its field",
     .bodySize = 112,
     .options = Packed(),
     .capacity = 112,
     .intoCode = 0,
     .chunkCode = 0},
    {.what = "compressed, unpacks one byte past its field",
     .bodySize = 113,
     .options = Packed(),
     .capacity = 112,
     .intoCode = kErrorFile,
     .chunkCode = 0},
    {.what = "compressed, empty",
     .bodySize = 0,
     .options = Packed(),
     .capacity = 16,
     .intoCode = 0,
     .chunkCode = 0},
    {.what = "plain size beyond the file",
     .bodySize = 10,
     .options = Plain([](auto& o) { o.declaredSize = 4000; }),
     .capacity = 8000,
     .intoCode = kZsFileErrorRead,
     .chunkCode = kZsFileErrorRead},
    {.what = "plain body cut short",
     .bodySize = 100,
     .options = {},
     .capacity = 200,
     .intoCode = kZsFileErrorRead,
     .chunkCode = kZsFileErrorRead,
     .truncateBy = 1},
    {.what = "compressed body cut short",
     .bodySize = 100,
     .options = Packed(),
     .capacity = 200,
     .intoCode = kZsFileErrorRead,
     .chunkCode = kZsFileErrorRead,
     .truncateBy = 1},
    {.what = "unpacked size declared too small",
     .bodySize = 100,
     .options = Packed([](auto& o) { o.declaredUnpacked = 99; }),
     .capacity = 200,
     .intoCode = kZsFileErrorData,
     .chunkCode = kZsFileErrorData},
    {.what = "unpacked size declared too large",
     .bodySize = 100,
     .options = Packed([](auto& o) { o.declaredUnpacked = 101; }),
     .capacity = 200,
     .intoCode = kZsFileErrorData,
     .chunkCode = kZsFileErrorData},
    {.what = "unpacked size beyond any packing ratio",
     .bodySize = 100,
     .options = Packed([](auto& o) { o.declaredUnpacked = 0xFFFFFFF0u; }),
     .capacity = 16,
     .intoCode = kErrorFile,
     .chunkCode = kZsFileErrorData},
    {.what = "packed size past the chunk",
     .bodySize = 100,
     .options = Packed([](auto& o) { o.declaredPacked = 1000; }),
     .capacity = 200,
     .intoCode = kZsFileErrorData,
     .chunkCode = kZsFileErrorData},
    {.what = "compressed chunk too small for its two sizes",
     .bodySize = 100,
     .options = Packed([](auto& o) { o.declaredSize = 6; }),
     .capacity = 200,
     .intoCode = kZsFileErrorData,
     .chunkCode = kZsFileErrorData},
    {.what = "compressed chunk too small for its unpacked size",
     .bodySize = 100,
     .options = Packed([](auto& o) { o.declaredSize = 2; }),
     .capacity = 200,
     .intoCode = kZsFileErrorData,
     .chunkCode = kZsFileErrorData},
    {.what = "plain body marked compressed",
     .bodySize = 100,
     .options = Plain([](auto& o) { o.flagOnly = true; }),
     .capacity = 0xFFFFFFFFu,
     .intoCode = kZsFileErrorData,
     .chunkCode = kZsFileErrorData},
};

TEST(ChunkReader, TableOfChunks) {
    const uint32_t start = zs_format::kChecksumStart;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> body = Body(c.bodySize);
        Bytes stored = zrtest::EncodeChunk(0x2224, body, c.options);
        std::vector<uint8_t> file = stored.vector();
        file.resize(file.size() - c.truncateBy);
        // Taken over the unpacked body, so a compressed chunk must give the same sum as a plain
        // one.
        const uint32_t expectedSum = DataChecksum(start, body.data(), body.size());

        { // into a field: exactly capacity bytes, so a write past it is caught
            OpenBytes in(file);
            ChunkHeader header;
            ASSERT_EQ(ReadChunkHeader(in.file, &header), 0);
            // Capped at 64 KB because one row names a capacity of nearly 4 GB; that row is
            // expected to fail.
            std::vector<uint8_t> field(std::min<size_t>(c.capacity, 1 << 16));
            // The odd 7777 makes an empty body prove that its size of 0 is really written.
            uint32_t sum = start, size = 7777;
            int rc = ReadChunkInto(in.file, header, field.data(), c.capacity, &sum, &size);
            EXPECT_EQ(rc, c.intoCode);
            if (rc == 0) {
                EXPECT_EQ(size, body.size());
                EXPECT_TRUE(std::equal(body.begin(), body.end(), field.begin()));
                EXPECT_EQ(sum, expectedSum);
            } else {
                // A failed read must leave the running sum as it was.
                EXPECT_EQ(sum, start);
            }
            if (rc == kErrorFile && c.options.compress) { // refused on the unpacked size alone
                EXPECT_EQ(ZsFileTell(in.file), int64_t(kChunkHeaderSize + 4));
            }
        }
        { // into new memory
            // Opened afresh, since the first reader has moved the position of the other file.
            OpenBytes in(file);
            ChunkHeader header;
            ASSERT_EQ(ReadChunkHeader(in.file, &header), 0);
            // A non-null junk pointer: on failure ReadChunk has to clear it itself, or
            // FreeAndClear below would be handed address 1.
            char* block = reinterpret_cast<char*>(1);
            uint32_t sum = start, size = 0;
            int rc = ReadChunk(in.file, header, &block, &sum, &size);
            EXPECT_EQ(rc, c.chunkCode);
            if (rc == 0) {
                // Holds for an empty body too, whose block is just the terminator at index 0.
                ASSERT_NE(block, nullptr);
                EXPECT_EQ(size, body.size());
                EXPECT_TRUE(std::equal(body.begin(), body.end(), reinterpret_cast<uint8_t*>(block)));
                EXPECT_EQ(block[size], 0); // always terminated
                EXPECT_EQ(sum, expectedSum);
            } else {
                EXPECT_EQ(block, nullptr);
            }
            FreeAndClear(&block);
        }
    }
}

TEST(ChunkReader, TextWithoutTerminatorComesBackTerminated) {
    Bytes stored = zrtest::EncodeChunk(0x2224, Bytes().text("Title").view());
    OpenBytes in(stored.vector());
    ChunkHeader header;
    ASSERT_EQ(ReadChunkHeader(in.file, &header), 0);
    char* text = nullptr;
    // The checksum pointer may be null and the size left out when the caller needs neither.
    ASSERT_EQ(ReadChunk(in.file, header, &text, nullptr), 0);
    EXPECT_STREQ(text, "Title");
    FreeAndClear(&text);
}

// The rule written out byte by byte: rotate, add each little-endian word, then each byte left.
uint32_t ChecksumByRule(uint32_t sum, const std::vector<uint8_t>& b) {
    // Six bytes, for example, make one word and then two single bytes, with a rotation before each
    // of the three additions.
    size_t i = 0;
    for (; i + 4 <= b.size(); i += 4)
        sum =
            std::rotl(sum, int(zs_format::kChecksumRotation)) +
            (uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 3]) << 24);
    for (; i < b.size(); ++i) sum = std::rotl(sum, int(zs_format::kChecksumRotation)) + b[i];
    return sum;
}

TEST(DataChecksum, FollowsTheRuleAndChainsOverWholeWords) {
    std::vector<uint8_t> bytes = Body(77);
    // Lengths 0 to 77 cover each remainder of 0 to 3 bytes after the last whole word.
    for (size_t n = 0; n <= bytes.size(); ++n) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + n);
        EXPECT_EQ(DataChecksum(123, part.data(), n), ChecksumByRule(123, part)) << n;
    }
    // Blocks of whole words chain to the sum of the whole, as the 32 KB reads of the test do.
    uint32_t chained = DataChecksum(DataChecksum(9, bytes.data(), 32), bytes.data() + 32, 45);
    // The first 32 bytes are 8 whole words. A split at 30 would add two bytes singly where the
    // single pass adds a word, and the sums would differ.
    EXPECT_EQ(chained, DataChecksum(9, bytes.data(), 77));
}

// The range summed on the workers equals one pass over it, wherever it starts and ends (at a
// block's edge, inside one, off a whole word), whether the end is told at once or only after
// the workers have summed past it, while the file is read through its handle meanwhile.
TEST(RangeChecksum, EqualsOnePassOverTheRange) {
    constexpr int64_t kBlock = int64_t(RangeChecksum::kBlock);
    // The tail of 1001 bytes is 250 words and one byte, so the file ends inside a block and off a
    // word.
    std::vector<uint8_t> data(size_t(3 * kBlock + 1001));
    uint32_t x = 7;
    // Takes the top byte of each step from a fixed seed: the same data on every run, but without
    // Body's 256-byte repeat, which could hide blocks summed in the wrong order.
    for (uint8_t& b : data) b = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
    OpenBytes in(data);
    struct Range {
        int64_t start, end;
    };
    const int64_t size = int64_t(data.size());
    // The empty ranges at both ends of the file must return the starting sum, 11, unchanged.
    const Range kRanges[] = {{0, 0},
                             {0, 1},
                             {0, kBlock},
                             {0, kBlock + 3},
                             {5, 2 * kBlock},
                             {5, size},
                             {kBlock, kBlock + 8},
                             {0, size - 1},
                             {size, size},
                             {2, 2 * kBlock + 6}};
    for (const Range& r : kRanges)
        for (bool late : {false, true}) {
            SCOPED_TRACE(testing::Message() << r.start << ".." << r.end << (late ? ", end told late" : ""));
            const uint32_t want = DataChecksum(11, data.data() + r.start, size_t(r.end - r.start));
            RangeChecksum range;
            range.Start(in.file, r.start, 11);
            if (late) { // the workers run to the file's end while the end is not known
                // The time limit turns a stuck worker into a failed assertion instead of a test
                // that hangs.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (range.SummedTo() < size && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
                // By now the workers have gone past most of the ends in the table. For 0..1 they
                // have summed the whole file, yet the answer must cover one byte.
                ASSERT_EQ(range.SummedTo(), size);
            }
            uint8_t header[8];
            ASSERT_EQ(ZsFileSeek(in.file, 0), 0);
            ASSERT_EQ(ZsFileRead(in.file, header, sizeof header), 0);
            // Finish needs the end, so it is set first in both variants.
            range.SetEnd(r.end);
            uint32_t sum = 0;
            ASSERT_EQ(range.Finish(&sum), 0);
            EXPECT_EQ(sum, want);
        }
    // Stopped before its end is known, or dropped while running: nothing is left behind.
    RangeChecksum stopped;
    stopped.Start(in.file, 0, 0);
    stopped.Stop();
    RangeChecksum dropped;
    // Declared after the memory file, so it is destroyed before it: the destructor ends the work
    // while the file is still open.
    dropped.Start(in.file, 0, 0);
}

TEST(CopyFileBlocks, CopiesAcrossBlocksAndReportsTheFirstFailure) {
    zrtest::ScratchFolder scratch;
    // 70000 is 2 * 32768 + 4464.
    std::vector<uint8_t> data = Body(70000); // three blocks, the last one partial
    OpenBytes source(data);
    std::string path = scratch.playerFile("copy.bin");
    ZsInputFile out = ZsFileCreate(path);
    ASSERT_EQ(CopyFileBlocks(out, source.file, data.size()), 0);
    // Closed before it is reopened, so that the comparison reads what really reached the file.
    ZsFileClose(out);
    ZsInputFile back = ZsFileOpen(path, 0);
    std::vector<uint8_t> copy(data.size());
    ASSERT_EQ(ZsFileRead(back, copy.data(), copy.size()), 0);
    EXPECT_EQ(copy, data);

    // Asking for more than the source holds fails with the read's code; a file opened for
    // reading cannot be written.
    ASSERT_EQ(ZsFileSeek(source.file, 0), 0);
    ZsInputFile out2 = ZsFileCreate(scratch.playerFile("short.bin"));
    EXPECT_EQ(CopyFileBlocks(out2, source.file, data.size() + 1), kZsFileErrorRead);
    ZsFileClose(out2);
    // The failed copy has used up the source. Without the seek the next copy would fail on
    // reading, not on writing.
    ASSERT_EQ(ZsFileSeek(source.file, 0), 0);
    EXPECT_EQ(CopyFileBlocks(back, source.file, 10), kZsFileErrorWrite);
    ZsFileClose(back);
}

} // namespace
