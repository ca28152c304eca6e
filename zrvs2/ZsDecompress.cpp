#include "zrvs2/ZsDecompress.h"

#include "zrvs2/ZsFormats.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <zlib.h>

namespace {

constexpr size_t kPackedBlock = 32 * 1024;

// zlib's state and window come from the library's own allocator, null when it runs short, so that
// a shortage is told apart from damaged data.
voidpf Allocate(voidpf, uInt items, uInt size) {
    if (size && items > SIZE_MAX / size) return Z_NULL;
    return ::operator new(size_t(items) * size, std::nothrow);
}
void Release(voidpf, voidpf block) {
    ::operator delete(block);
}

struct Inflater {
    z_stream stream{};
    int init = Z_MEM_ERROR;
    Inflater() {
        stream.zalloc = Allocate;
        stream.zfree = Release;
        init = inflateInit(&stream);
    }
    ~Inflater() {
        if (init == Z_OK) inflateEnd(&stream);
    }
};

} // namespace

int ZsDecompress(void* destination, size_t size, ZsInputFile file, uint32_t packedSize) {
    if (!destination && size) return kZsFileErrorData;
    // On the stack: unpacking asks for no memory of its own beyond zlib's state.
    uint8_t packed[kPackedBlock];
    Inflater inflater;
    if (inflater.init != Z_OK) return inflater.init == Z_MEM_ERROR ? kZsFileErrorMemory : kZsFileErrorData;
    z_stream& z = inflater.stream;

    uint8_t none = 0;
    auto* out = destination ? static_cast<uint8_t*>(destination) : &none;
    size_t outLeft = size;            // room not yet handed to zlib
    uint32_t packedLeft = packedSize; // packed bytes not yet read from the file
    z.next_out = out;
    z.avail_out = 0;
    for (;;) {
        if (z.avail_out == 0 && outLeft > 0) {
            uInt give = uInt(std::min<size_t>(outLeft, UINT_MAX));
            z.avail_out = give;
            outLeft -= give;
        }
        if (z.avail_in == 0 && packedLeft > 0) {
            uInt take = uInt(std::min<size_t>(packedLeft, kPackedBlock));
            if (int rc = ZsFileRead(file, packed, take)) return rc;
            packedLeft -= take;
            z.next_in = packed;
            z.avail_in = take;
        }
        int rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_OK) continue;
        // No progress: either the output is full while the stream goes on (it unpacks to more
        // than the declared size) or the packed bytes ran out before the stream's end.
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && packedLeft > 0) continue;
        return rc == Z_MEM_ERROR ? kZsFileErrorMemory : kZsFileErrorData;
    }
    // Exactly the declared size, from exactly the declared packed bytes.
    if (z.avail_out != 0 || outLeft != 0 || z.avail_in != 0 || packedLeft != 0) return kZsFileErrorData;
    return 0;
}

size_t ZsCompressBound(size_t size) {
    return compressBound(uLong(size));
}

size_t ZsCompress(void* destination, size_t capacity, const void* source, size_t size) {
    uLongf packed = uLongf(capacity);
    if (compress2(static_cast<Bytef*>(destination), &packed, static_cast<const Bytef*>(source), uLong(size),
                  zs_format::kChunkCompressionLevel) != Z_OK)
        return 0;
    return size_t(packed);
}
