#include "platform/Files.h"
#include "zrvs2/ZsFile.h"
#include "zrvs2/ZsMemoryWriteFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class IoFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string base = std::filesystem::temp_directory_path().string() + "/zriotestXXXXXX";
        ASSERT_NE(mkdtemp(base.data()), nullptr);
        folder_ = base;
        // Larger than the reader's window, with a pattern that shows any misplaced byte.
        for (size_t i = 0; i < 200000; ++i) bytes_.push_back(uint8_t(i * 7 + (i >> 11)));
        FILE* f = std::fopen((folder_ + "/Data.BIN").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes_.data(), 1, bytes_.size(), f);
        std::fclose(f);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string playerFolder() const { return PlPlayerPath(folder_); }

    std::string folder_;
    std::vector<uint8_t> bytes_;
};

// One walk of reads, seeks and skips, run over a disk file and a memory file of the same bytes.
void WalkFile(ZsInputFile f, const std::vector<uint8_t>& bytes) {
    const int64_t size = int64_t(bytes.size());
    ASSERT_NE(f, kZsNoFile);
    EXPECT_EQ(ZsFileSize(f), size);
    std::vector<uint8_t> got(120000);

    ASSERT_EQ(ZsFileRead(f, got.data(), 8), 0);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 8),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8));
    ASSERT_EQ(ZsFileSkip(f, 65530), 0);
    EXPECT_EQ(ZsFileTell(f), 65538);
    // A read across the end of the reader's window, then one larger than the window.
    ASSERT_EQ(ZsFileRead(f, got.data(), 100), 0);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 100, bytes.begin() + 65538));
    ASSERT_EQ(ZsFileSeek(f, 1000), 0);
    ASSERT_EQ(ZsFileRead(f, got.data(), 120000), 0);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + 1000));
    EXPECT_EQ(ZsFileTell(f), 121000);

    // A short read at the end of the file is an error and leaves the position alone.
    ASSERT_EQ(ZsFileSeek(f, size - 4), 0);
    EXPECT_EQ(ZsFileRead(f, got.data(), 5), kZsFileErrorRead);
    EXPECT_EQ(ZsFileTell(f), size - 4);
    EXPECT_EQ(ZsFileRead(f, got.data(), 4), 0);
    EXPECT_EQ(ZsFileRead(f, got.data(), 0), 0);
    EXPECT_EQ(ZsFileRead(f, got.data(), 1), kZsFileErrorRead);

    // Nothing moves past the end or before the start.
    EXPECT_EQ(ZsFileSeek(f, size + 1), kZsFileErrorRead);
    EXPECT_EQ(ZsFileSeek(f, -1), kZsFileErrorRead);
    ASSERT_EQ(ZsFileSeek(f, size - 10), 0);
    EXPECT_EQ(ZsFileSkip(f, 11), kZsFileErrorRead);
    EXPECT_EQ(ZsFileSkip(f, 10), 0);
    EXPECT_EQ(ZsFileTell(f), size);

    // Reads at a position leave the file's position alone, and reach no byte outside the file.
    ASSERT_EQ(ZsFileSeek(f, 5), 0);
    ASSERT_EQ(ZsFileReadAt(f, got.data(), 70000, 100000), 0);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 70000, bytes.begin() + 100000));
    EXPECT_EQ(ZsFileTell(f), 5);
    EXPECT_EQ(ZsFileReadAt(f, got.data(), 4, size - 4), 0);
    EXPECT_EQ(ZsFileReadAt(f, got.data(), 0, size), 0);
    EXPECT_EQ(ZsFileReadAt(f, got.data(), 5, size - 4), kZsFileErrorRead);
    EXPECT_EQ(ZsFileReadAt(f, got.data(), 1, size + 1), kZsFileErrorRead);
    EXPECT_EQ(ZsFileReadAt(f, got.data(), 1, -1), kZsFileErrorRead);
    EXPECT_EQ(ZsFileReadAt(f, got.data(), SIZE_MAX, 1), kZsFileErrorRead);
    EXPECT_EQ(ZsFileTell(f), 5);
}

TEST_F(IoFile, DiskAndMemoryFilesReadAlike) {
    // The player path takes '\' separators and finds the name whatever its case.
    ZsInputFile disk = ZsFileOpen(playerFolder() + "\\data.bin", 0);
    WalkFile(disk, bytes_);
    ZsFileClose(disk);

    ZsMemoryFile memory;
    ZsMemoryFileInit(&memory);
    ZsInputFile handle = ZsMemoryFileOpen(&memory, bytes_.data(), bytes_.size());
    EXPECT_EQ(handle, memory.handle);
    WalkFile(handle, bytes_);
    ZsMemoryFileClose(&memory);
    EXPECT_EQ(memory.handle, kZsNoFile);
}

TEST_F(IoFile, FailuresAnswerMinusOneOrACode) {
    EXPECT_EQ(ZsFileOpen(playerFolder() + "\\missing.bin", 0), kZsNoFile);
    EXPECT_EQ(ZsFileOpen(playerFolder(), 0), kZsNoFile); // a folder is no file
    EXPECT_EQ(ZsFileOpen(playerFolder() + "\\Data.BIN", 1), kZsNoFile);
    EXPECT_EQ(ZsFileOpen("", 0), kZsNoFile);

    ZsInputFile f = ZsFileOpen(playerFolder() + "\\Data.BIN", 0);
    ASSERT_NE(f, kZsNoFile);
    uint8_t b;
    EXPECT_EQ(ZsFileWrite(f, &b, 1), kZsFileErrorWrite); // opened for reading only
    ZsFileClose(f);
    // A closed handle is dead, even when another file has been opened since.
    ZsInputFile other = ZsFileOpen(playerFolder() + "\\Data.BIN", 0);
    EXPECT_NE(other, f);
    EXPECT_EQ(ZsFileRead(f, &b, 1), kZsFileErrorRead);
    EXPECT_EQ(ZsFileTell(f), -1);
    EXPECT_EQ(ZsFileSize(kZsNoFile), -1);
    ZsFileClose(other);
    ZsFileClose(kZsNoFile);
}

TEST_F(IoFile, CreatedFilesAreWrittenWhole) {
    std::string path = playerFolder() + "\\Out.bin";
    ZsInputFile out = ZsFileCreate(path);
    ASSERT_NE(out, kZsNoFile);
    ASSERT_EQ(ZsFileWrite(out, bytes_.data(), bytes_.size()), 0);
    EXPECT_EQ(ZsFileSize(out), int64_t(bytes_.size()));
    ZsFileClose(out);

    ZsInputFile in = ZsFileOpen(path, 0);
    std::vector<uint8_t> back(bytes_.size());
    ASSERT_EQ(ZsFileRead(in, back.data(), back.size()), 0);
    EXPECT_EQ(back, bytes_);
    ZsFileClose(in);

    // Creating again empties it.
    out = ZsFileCreate(path);
    EXPECT_EQ(ZsFileSize(out), 0);
    ZsFileClose(out);
}

} // namespace

// Writes land in the caller's vector at the position, over what is there and on past its end (a
// gap reads as zeros); what is written reads back through the handle, and stays once closed.
TEST(IoMemoryFile, AGrowingMemoryFileWritesIntoItsVector) {
    ZsByteVector bytes{'a'};
    ZsMemoryFile memory;
    ZsMemoryFileInit(&memory);
    const ZsInputFile f = ZsMemoryFileCreate(&memory, &bytes);
    ASSERT_NE(f, kZsNoFile);
    EXPECT_EQ(ZsFileSize(f), 1);
    ASSERT_EQ(ZsFileSeek(f, 1), 0);
    ASSERT_EQ(ZsFileWrite(f, "bcd", 3), 0);
    ASSERT_EQ(ZsFileSeek(f, 1), 0);
    ASSERT_EQ(ZsFileWrite(f, "XY", 2), 0);
    EXPECT_EQ(ZsFileTell(f), 3);
    ASSERT_EQ(ZsFileSeek(f, 6), 0);
    ASSERT_EQ(ZsFileWrite(f, "z", 1), 0);
    EXPECT_EQ(bytes, (ZsByteVector{'a', 'X', 'Y', 'd', 0, 0, 'z'}));
    EXPECT_EQ(ZsFileSize(f), 7);

    uint8_t got[3] = {};
    ASSERT_EQ(ZsFileSeek(f, 2), 0);
    ASSERT_EQ(ZsFileRead(f, got, 2), 0);
    EXPECT_EQ(got[0], 'Y');
    EXPECT_EQ(got[1], 'd');
    EXPECT_EQ(ZsFileReadAt(f, got, 3, 5), kZsFileErrorRead) << "past what is written";
    EXPECT_EQ(ZsFileRead(f, got, 4), kZsFileErrorRead);
    ZsMemoryFileClose(&memory);
    EXPECT_EQ(ZsFileWrite(f, "q", 1), kZsFileErrorWrite);
    EXPECT_EQ(bytes.size(), 7u);
}
