#include "zrvs2/ZsImageImport.h"

#include <algorithm>
#include <climits>

// One decoder, limited to the formats applications load and to the library's surface size.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_TGA
#define STBI_MAX_DIMENSIONS 32767
#include <stb/stb_image.h>

static_assert(STBI_MAX_DIMENSIONS == kZsSurfaceMaxSide);

namespace {

// Where the pixels come from: a block, or an input file read through stb's callbacks.
struct Source {
    const stbi_uc* data = nullptr;
    size_t size = 0;
    ZsInputFile file = kZsNoFile;
    int64_t left = 0; // bytes of the file not read yet
    bool failed = false;
};

int ReadCallback(void* user, char* buffer, int size) {
    auto* s = static_cast<Source*>(user);
    const int64_t n = std::min<int64_t>(size, s->left);
    if (n <= 0) return 0;
    if (ZsFileRead(s->file, buffer, size_t(n)) != 0) {
        s->failed = true, s->left = 0;
        return 0;
    }
    s->left -= n;
    return int(n);
}
void SkipCallback(void* user, int n) {
    auto* s = static_cast<Source*>(user);
    const int64_t k = std::clamp<int64_t>(n, 0, s->left);
    if (ZsFileSkip(s->file, k) != 0)
        s->failed = true, s->left = 0;
    else
        s->left -= k;
}
int EofCallback(void* user) {
    return static_cast<Source*>(user)->left <= 0;
}
const stbi_io_callbacks kCallbacks{ReadCallback, SkipCallback, EofCallback};

bool OpenFile(ZsInputFile file, Source& s) {
    const int64_t at = ZsFileTell(file), size = ZsFileSize(file);
    if (at < 0 || size < at) return false;
    s.file = file;
    s.left = size - at;
    return true;
}

int Info(Source& src, ZsPictureInfo* info) {
    int w = 0, h = 0, channels = 0, found = 0;
    if (src.file != kZsNoFile) {
        found = stbi_info_from_callbacks(&kCallbacks, &src, &w, &h, &channels);
    } else {
        if (!src.data || src.size == 0) return kZsPictureBadArgument;
        if (src.size > size_t(INT_MAX)) return kZsPictureTooLarge;
        found = stbi_info_from_memory(src.data, int(src.size), &w, &h, &channels);
    }
    if (src.failed) return kZsPictureBroken;
    if (!found) return kZsPictureUnknown; // also what the decoder itself finds too large to hold
    if (w < 1 || h < 1) return kZsPictureBroken;
    if (w > kZsSurfaceMaxSide || h > kZsSurfaceMaxSide || int64_t(w) * h > kZsSurfaceMaxPixels)
        return kZsPictureTooLarge;
    info->width = w;
    info->height = h;
    info->alphaChannel = channels == 2 || channels == 4;
    return kZsPictureOk;
}

int ReadInfo(Source& src, ZsPictureInfo* info) {
    if (!info) return kZsPictureBadArgument;
    ZsPictureInfo found;
    const int result = Info(src, &found);
    if (result == kZsPictureOk) *info = found;
    return result;
}

int Decode(Source& src, ZsSurface* surface) {
    if (!surface || !surface->pixels) return kZsPictureBadArgument;
    int w = 0, h = 0, channels = 0;
    stbi_uc* rgba = nullptr;
    if (src.file != kZsNoFile) {
        // Header first, from the same position, so that sizes are checked before decoding.
        const int64_t start = ZsFileTell(src.file);
        const int64_t left = src.left;
        ZsPictureInfo info;
        int result = Info(src, &info);
        if (ZsFileSeek(src.file, start) != 0) return kZsPictureBroken;
        if (result != kZsPictureOk) return result;
        src.left = left;
        rgba = stbi_load_from_callbacks(&kCallbacks, &src, &w, &h, &channels, 4);
        if (rgba && (w != info.width || h != info.height || src.failed))
            stbi_image_free(rgba), rgba = nullptr;
    } else {
        ZsPictureInfo info;
        int result = Info(src, &info);
        if (result != kZsPictureOk) return result;
        rgba = stbi_load_from_memory(src.data, int(src.size), &w, &h, &channels, 4);
        if (rgba && (w != info.width || h != info.height)) stbi_image_free(rgba), rgba = nullptr;
    }
    if (!rgba) return kZsPictureBroken;
    const int32_t cw = std::min(w, surface->width), ch = std::min(h, surface->height);
    bool seeThrough = false;
    for (int32_t y = 0; y < ch; ++y) {
        const stbi_uc* p = rgba + size_t(y) * size_t(w) * 4;
        ZsPixel* row = surface->Row(y);
        for (int32_t x = 0; x < cw; ++x, p += 4) {
            row[x] = ZsMakePixel(p[0], p[1], p[2], p[3]);
            seeThrough |= p[3] != 255;
        }
    }
    stbi_image_free(rgba);
    if (seeThrough) surface->hasAlpha = true;
    return kZsPictureOk;
}

} // namespace

int ZsPictureReadInfo(const void* data, size_t size, ZsPictureInfo* info) {
    Source src{static_cast<const stbi_uc*>(data), size};
    return ReadInfo(src, info);
}

int ZsPictureDecode(const void* data, size_t size, ZsSurface* surface) {
    Source src{static_cast<const stbi_uc*>(data), size};
    return Decode(src, surface);
}

int ZsPictureReadInfoFromFile(ZsInputFile file, ZsPictureInfo* info) {
    Source src;
    if (!OpenFile(file, src)) return kZsPictureBadArgument;
    const int64_t start = ZsFileTell(file);
    const int result = ReadInfo(src, info);
    if (ZsFileSeek(file, start) != 0) return kZsPictureBroken;
    return result;
}

int ZsPictureDecodeFromFile(ZsInputFile file, ZsSurface* surface) {
    Source src;
    if (!OpenFile(file, src)) return kZsPictureBadArgument;
    return Decode(src, surface);
}
