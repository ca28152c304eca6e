#pragma once
// Readers of the chunks of the application data file. Every chunk and sub-chunk starts with
// an 8-byte header; a compressed body (flag bit 0) holds u32 unpacked size, u32 packed size
// and the packed bytes, and its "size" is then the unpacked size.
//
// Each reader answers 0, the outside library's file code (zrvs2/ZsFile.h), or a player error
// id (player/runtime/ErrorCodes.h). Sizes from the file are checked against the file and the
// chunk before any memory is reserved or written.
#include "player/runtime/Alloc.h"
#include "zrvs2/ZsFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ChunkHeader {
    uint16_t id = 0;
    uint16_t flags = 0; // bit 0: body compressed; other bits not read
    uint32_t size = 0;  // bytes of the body in the file
};
constexpr uint16_t kChunkCompressed = 0x0001;
constexpr uint32_t kChunkHeaderSize = 8;
constexpr uint16_t kChunkEnd = 0x7F7F;

int ReadChunkHeader(ZsInputFile file, ChunkHeader* header);

// The most a chunk of this id may hold once unpacked (the table in Chunks.cpp); a chunk past it
// is a file error before any memory is reserved for it.
uint32_t UnpackCeiling(uint16_t id);
// The most one application unpacks from its data file: everything its load reads, then what each
// frame reads while it opens and plays (a frame's share goes back when the next frame opens).
constexpr uint64_t kAppUnpackBudget = uint64_t(1) << 30;

// Reads the body at the file's position into a field of capacity bytes. A body larger than the
// field answers 9 before any of it is read. On success *size (when given) gets the bytes
// written and, with a running sum, they are added to it.
int ReadChunkInto(ZsInputFile file, const ChunkHeader& header, void* destination, size_t capacity,
                  uint32_t* runningSum, uint32_t* size = nullptr);

// Reads the body into new memory (freed with FreeAndClear), one byte longer than the body and
// ending with a zero byte, so that a text chunk is always terminated. *out stays null on
// failure; 8 when no memory could be had.
int ReadChunk(ZsInputFile file, const ChunkHeader& header, void** out, uint32_t* runningSum,
              uint32_t* size = nullptr);
template <class T>
int ReadChunk(ZsInputFile file, const ChunkHeader& header, T** out, uint32_t* runningSum,
              uint32_t* size = nullptr) {
    return ReadChunk(file, header, reinterpret_cast<void**>(out), runningSum, size);
}

// A chunk body read whole into memory (ReadChunk), freed at the end of the scope.
struct ChunkBody {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ChunkBody() = default;
    ChunkBody(const ChunkBody&) = delete;
    ChunkBody& operator=(const ChunkBody&) = delete;
    ~ChunkBody() { FreeAndClear(&data); }
};

// A text chunk kept as its body up to its first zero byte, and a chunk kept whole as its bytes;
// 8 when no memory could be had for the copy.
int ReadChunkText(ZsInputFile file, const ChunkHeader& header, std::string* out);
int ReadChunkBytes(ZsInputFile file, const ChunkHeader& header, std::vector<uint8_t>* out);

// The sub-chunks of a frame, an object definition or a frame directory entry, from the file's
// position to `end`: a sub-chunk of size 0 is skipped whatever its id; each other one is handed
// to visit(header, body position, done) and the file is then put at the next one, whatever visit
// read. The walk ends with 0 at the end chunk (0x7F7F) or once visit sets done, with visit's
// error, or with 9 when a header or a body runs past the end.
int WalkSubChunks(ZsInputFile file, int64_t end,
                  int (*visit)(void* context, const ChunkHeader& header, int64_t body, bool* done),
                  void* context);
template <class Visit> int WalkSubChunks(ZsInputFile file, int64_t end, Visit&& visit) {
    return WalkSubChunks(
        file, end,
        [](void* context, const ChunkHeader& header, int64_t body, bool* done) {
            return (*static_cast<Visit*>(context))(header, body, done);
        },
        &visit);
}

// Reads the u32 packed size at the file's position, then unpacks that many bytes into
// destination, which must come out at exactly unpackedSize bytes. The bytes are taken from the
// file's unpack budget first (ZsFileChargeUnpack); a block past it is a file error. bodyLeft is what remains of
// the chunk's body at the packed-size field; the packed bytes must lie inside it.
int ReadCompressedBlock(void* destination, uint32_t unpackedSize, ZsInputFile file, uint32_t bodyLeft);

// Copies count bytes from the source's position to the destination's in 32 KB blocks; answers
// the first read or write code, or 8 when no buffer could be had.
int CopyFileBlocks(ZsInputFile destination, ZsInputFile source, uint64_t count);
