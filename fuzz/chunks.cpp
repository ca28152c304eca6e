// Walks the input as a list of chunks the way the loaders do, reading each body into a field
// and into new memory with a running sum. Any read past a buffer is a finding.
#include "player/runtime/Chunks.h"
#include "player/runtime/Alloc.h"
#include "zrvs2/ZsFile.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZsMemoryFile memory;
    ZsMemoryFileInit(&memory);
    ZsInputFile file = ZsMemoryFileOpen(&memory, data, size);
    uint32_t sum = 0;
    for (int chunk = 0; chunk < 64; ++chunk) {
        ChunkHeader header;
        if (ReadChunkHeader(file, &header) != 0 || header.id == kChunkEnd) break;
        int64_t body = ZsFileTell(file);
        // A field as small as the application header's, exactly sized so overruns show.
        std::vector<uint8_t> field(112);
        ReadChunkInto(file, header, field.data(), field.size(), &sum);
        ZsFileSeek(file, body);
        void* block = nullptr;
        uint32_t got = 0;
        if (ReadChunk(file, header, &block, &sum, &got) == 0) {
            volatile uint8_t last = static_cast<uint8_t*>(block)[got]; // the terminator is there
            (void)last;
        }
        FreeAndClear(&block);
        if (ZsFileSeek(file, body + int64_t(header.size)) != 0) break;
    }
    ZsMemoryFileClose(&memory);
    return 0;
}
