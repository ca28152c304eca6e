// Picture import over any bytes, as a picture file loaded by name is read: the header from the
// file, then the picture decoded from it into a surface of the header's size, and the same bytes
// decoded from memory into a small surface. A read or write outside a buffer, and a picture
// decoded past the ceiling of pixels, is a finding.
#include "zrvs2/ZsFile.h"
#include "zrvs2/ZsImageImport.h"
#include "zrvs2/ZsSurface.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct Surface {
    ZsSurface s;
    Surface() { ZsSurfaceInit(&s); }
    ~Surface() { ZsSurfaceFree(&s); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZsMemoryFile memory;
    ZsMemoryFileInit(&memory);
    const ZsInputFile file = ZsMemoryFileOpen(&memory, data, size);
    if (file == kZsNoFile) return 0;
    ZsPictureInfo info;
    if (ZsPictureReadInfoFromFile(file, &info) == kZsPictureOk) {
        if (int64_t(info.width) * info.height > kZsPictureMaxPixels) std::abort();
        // Larger pictures are decoded alike, only slower than a fuzzing run can wait for.
        if (int64_t(info.width) * info.height > (int64_t(1) << 20)) {
            ZsMemoryFileClose(&memory);
            return 0;
        }
        Surface whole;
        if (ZsSurfaceCreate(&whole.s, info.width, info.height, nullptr) == 0)
            ZsPictureDecodeFromFile(file, &whole.s);
    }
    ZsMemoryFileClose(&memory);
    Surface small;
    if (ZsSurfaceCreate(&small.s, 16, 16, nullptr) == 0) ZsPictureDecode(data, size, &small.s);
    return 0;
}
