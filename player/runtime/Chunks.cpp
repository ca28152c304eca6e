#include "player/runtime/Chunks.h"

#include "base/ByteStream.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppChunks.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/DataChecksum.h"
#include "player/runtime/ErrorCodes.h"
#include "zrvs2/ZsDecompress.h"
#include "zrvs2/ZsFormats.h"

#include <algorithm>
#include <cstring>

namespace {

// How much each kind of chunk may unpack to. A name or a path is short: 64 KB holds any that a
// window title or a file system could use. Blocks that grow with the application (event
// programs, item lists, definitions' properties, banks' tables, plug-in binaries extracted from
// the player's file) get room for the largest real applications many times over, and nothing
// reaches the total budget above alone. Ids not listed (sub-chunks the player does not read
// whole, the program's stored files) share the default.
constexpr uint32_t kKB = 1024, kMB = 1024 * 1024;
constexpr uint32_t kTextCeiling = 64 * kKB;
constexpr uint32_t kDefaultCeiling = 256 * kMB;
struct UnpackCeilingEntry {
    uint16_t id;
    uint32_t ceiling;
};
constexpr UnpackCeilingEntry kUnpackCeilings[] = {
    {kChunkAppName, kTextCeiling},
    {kChunkMenuTemplate, 1 * kMB},
    {kChunkPluginFolder, kTextCeiling},
    {kChunkExtensionList, 1 * kMB},
    {kChunkExtensionListNewFormat, 1 * kMB},
    {kChunkFrameHandles, 128 * kKB + 2}, // 16-bit frame numbers, one per handle
    {kChunkBuildFolderA, kTextCeiling},
    {kChunkBuildFolderB, kTextCeiling},
    {kChunkHelpPath, kTextCeiling},
    {kChunkGlobalValues, 16 * kMB},
    {kChunkGlobalStrings, 64 * kMB},
    {kChunkIcon, 4 * kMB},
    {kChunkMenuImages, 1 * kMB},
    {kChunkAboutText105, kTextCeiling},
    {kChunkAboutText104, kTextCeiling},
    {kChunkMovementPlugins, 1 * kMB},
    {kChunkFullScreen, kTextCeiling},
    {kChunkBankOffsetsFirst, 256 * kKB + 4}, // 32-bit offsets, one per item of a 16-bit count
    {kChunkBankOffsetsFirst + 1, 256 * kKB + 4},
    {kChunkBankOffsetsFirst + 2, 256 * kKB + 4},
    {kChunkBankOffsetsFirst + 3, 256 * kKB + 4},
    {kChunkDefinitionName, kTextCeiling},
    {kChunkDefinitionProperties, 64 * kMB},
    {kFrameChunkName, kTextCeiling},
    {kFrameChunkPassword, kTextCeiling},
    {kFrameChunkPalette, kTextCeiling},
    {kFrameChunkItems, 64 * kMB},
    {kFrameChunkFadeIn, 1 * kMB},
    {kFrameChunkFadeOut, 1 * kMB},
    {kFrameChunkEvents, 128 * kMB},
    {kFrameChunkLayers, 16 * kMB},
    {kFrameChunkRecordingFile, kTextCeiling},
};

int ReadU32(ZsInputFile file, uint32_t* value) {
    uint8_t bytes[4];
    if (int rc = ZsFileRead(file, bytes, 4)) return rc;
    *value = ByteReader(bytes, sizeof bytes).u32();
    return 0;
}

// The body must lie inside the file: a lying size fails here, before memory is reserved.
int CheckBodyInFile(ZsInputFile file, uint64_t bodyLeft) {
    int64_t position = ZsFileTell(file), end = ZsFileSize(file);
    if (position < 0 || end < position || bodyLeft > uint64_t(end - position)) return kZsFileErrorRead;
    return 0;
}

// Finds the size a body unpacks to (reading the unpacked-size field of a compressed body) and
// checks it against the chunk and against its kind's ceiling.
int BodySize(ZsInputFile file, const ChunkHeader& header, uint32_t* size) {
    if (int rc = CheckBodyInFile(file, header.size)) return rc;
    if (!(header.flags & kChunkCompressed)) {
        *size = header.size;
        return *size > UnpackCeiling(header.id) ? kZsFileErrorData : 0;
    }
    if (header.size < 8) return kZsFileErrorData;
    if (int rc = ReadU32(file, size)) return rc;
    uint64_t packedRoom = header.size - 8;
    if (*size > packedRoom * zs_format::kMaxUnpackRatio + zs_format::kMinPackedSlack) return kZsFileErrorData;
    return *size > UnpackCeiling(header.id) ? kZsFileErrorData : 0;
}

int ReadBody(ZsInputFile file, const ChunkHeader& header, void* destination, uint32_t size) {
    if (header.flags & kChunkCompressed) return ReadCompressedBlock(destination, size, file, header.size - 4);
    return ZsFileRead(file, destination, size);
}

} // namespace

uint32_t UnpackCeiling(uint16_t id) {
    for (const UnpackCeilingEntry& e : kUnpackCeilings)
        if (e.id == id) return e.ceiling;
    return kDefaultCeiling;
}

int ReadChunkHeader(ZsInputFile file, ChunkHeader* header) {
    uint8_t bytes[kChunkHeaderSize];
    if (int rc = ZsFileRead(file, bytes, sizeof bytes)) return rc;
    ByteReader in(bytes, sizeof bytes);
    header->id = in.u16();
    header->flags = in.u16();
    header->size = in.u32();
    return 0;
}

int ReadChunkInto(ZsInputFile file, const ChunkHeader& header, void* destination, size_t capacity,
                  uint32_t* runningSum, uint32_t* sizeOut) {
    uint32_t size = 0;
    if (header.flags & kChunkCompressed) {
        // The capacity test comes first, on the declared unpacked size alone.
        if (header.size < 4) return kZsFileErrorData;
        if (int rc = CheckBodyInFile(file, header.size)) return rc;
        if (int rc = ReadU32(file, &size)) return rc;
        if (capacity < size) return kErrorFile;
        if (header.size < 8) return kZsFileErrorData;
    } else {
        size = header.size;
        if (capacity < size) return kErrorFile;
        if (int rc = CheckBodyInFile(file, size)) return rc;
    }
    if (int rc = ReadBody(file, header, destination, size)) return rc;
    if (runningSum) *runningSum = DataChecksum(*runningSum, destination, size);
    if (sizeOut) *sizeOut = size;
    return 0;
}

int ReadChunk(ZsInputFile file, const ChunkHeader& header, void** out, uint32_t* runningSum,
              uint32_t* sizeOut) {
    *out = nullptr;
    uint32_t size = 0;
    if (int rc = BodySize(file, header, &size)) return rc;
    uint8_t* block = nullptr;
    if (!AllocWithRetry(size_t(size) + 1, &block)) return kErrorNoMemory;
    block[size] = 0;
    if (int rc = ReadBody(file, header, block, size)) {
        FreeAndClear(&block);
        return rc;
    }
    if (runningSum) *runningSum = DataChecksum(*runningSum, block, size);
    if (sizeOut) *sizeOut = size;
    *out = block;
    return 0;
}

int ReadChunkText(ZsInputFile file, const ChunkHeader& header, std::string* out) {
    ChunkBody body;
    if (int rc = ReadChunk(file, header, &body.data, nullptr, &body.size)) return rc;
    return TryWithRetry([&] { out->assign(reinterpret_cast<const char*>(body.data)); }) ? 0 : kErrorNoMemory;
}

int ReadChunkBytes(ZsInputFile file, const ChunkHeader& header, std::vector<uint8_t>* out) {
    ChunkBody body;
    if (int rc = ReadChunk(file, header, &body.data, nullptr, &body.size)) return rc;
    return TryWithRetry([&] { out->assign(body.data, body.data + body.size); }) ? 0 : kErrorNoMemory;
}

int WalkSubChunks(ZsInputFile file, int64_t end,
                  int (*visit)(void* context, const ChunkHeader& header, int64_t body, bool* done),
                  void* context) {
    for (bool done = false; !done;) {
        if (ZsFileTell(file) + int64_t(kChunkHeaderSize) > end) return kErrorFile;
        ChunkHeader sub;
        if (int rc = ReadChunkHeader(file, &sub)) return rc;
        if (sub.id == kChunkEnd) break; // recognised by its id alone
        if (sub.size == 0) continue;
        const int64_t body = ZsFileTell(file);
        if (int64_t(sub.size) > end - body) return kErrorFile;
        if (int rc = visit(context, sub, body, &done)) return rc;
        if (int rc = ZsFileSeek(file, body + sub.size)) return rc;
    }
    return 0;
}

int ReadCompressedBlock(void* destination, uint32_t unpackedSize, ZsInputFile file, uint32_t bodyLeft) {
    uint32_t packed = 0;
    if (bodyLeft < 4) return kZsFileErrorData;
    if (int rc = ReadU32(file, &packed)) return rc;
    if (packed > bodyLeft - 4) return kZsFileErrorData;
    if (!ZsFileChargeUnpack(file, unpackedSize)) return kZsFileErrorData;
    return ZsDecompress(destination, unpackedSize, file, packed);
}

int CopyFileBlocks(ZsInputFile destination, ZsInputFile source, uint64_t count) {
    constexpr size_t kBlock = 32 * 1024;
    uint8_t* buffer = nullptr;
    if (!AllocWithRetry(kBlock, &buffer)) return kErrorNoMemory;
    int rc = 0;
    while (count > 0 && rc == 0) {
        size_t n = size_t(std::min<uint64_t>(count, kBlock));
        rc = ZsFileRead(source, buffer, n);
        if (rc == 0) rc = ZsFileWrite(destination, buffer, n);
        count -= n;
    }
    FreeAndClear(&buffer);
    return rc;
}
