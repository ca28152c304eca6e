#pragma once
// Unpacking of compressed chunk bodies (a zlib stream, zrvs2/ZsFormats.h).
#include "zrvs2/ZsFile.h"

#include <cstddef>
#include <cstdint>

// Reads packedSize bytes from the file at its position and unpacks them into destination,
// which holds exactly size bytes. Nothing is ever written past size bytes. Answers 0 only when
// the stream unpacks to exactly size bytes and uses exactly packedSize bytes; a read failure
// answers its code, memory running short kZsFileErrorMemory, any other mismatch kZsFileErrorData.
// On success the file stands just after the packed bytes.
int ZsDecompress(void* destination, size_t size, ZsInputFile file, uint32_t packedSize);

// Packs a block as a compressed chunk body expects it; the tool that writes application files
// uses it. Answers the packed size, or 0 when capacity is too small (ZsCompressBound gives
// enough).
size_t ZsCompress(void* destination, size_t capacity, const void* source, size_t size);
size_t ZsCompressBound(size_t size);
