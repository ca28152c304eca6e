// Unpacks the input into a block of exactly the size it declares: u32 size (cut to 1 MB),
// u32 packed size, then packed bytes. Every write past the block is a finding.
#include "base/ByteStream.h"
#include "zrvs2/ZsDecompress.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    ByteReader in(data, 8);
    uint32_t unpacked = in.u32();
    const uint32_t packed = in.u32();
    unpacked &= (1u << 20) - 1;
    std::unique_ptr<uint8_t[]> destination(new uint8_t[unpacked ? unpacked : 1]);
    ZsMemoryFile memory;
    ZsMemoryFileInit(&memory);
    ZsInputFile file = ZsMemoryFileOpen(&memory, data + 8, size - 8);
    ZsDecompress(destination.get(), unpacked, file, packed);
    ZsMemoryFileClose(&memory);
    return 0;
}
