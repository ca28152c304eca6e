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

int Info(const void* data, size_t size, ZsPictureInfo* info) {
    if (!data || size == 0) return kZsPictureBadArgument;
    if (size > size_t(INT_MAX)) return kZsPictureTooLarge;
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(static_cast<const stbi_uc*>(data), int(size), &w, &h, &channels))
        return kZsPictureUnknown; // also what the decoder itself finds too large to hold
    if (w < 1 || h < 1) return kZsPictureBroken;
    if (w > kZsSurfaceMaxSide || h > kZsSurfaceMaxSide || int64_t(w) * h > kZsSurfaceMaxPixels)
        return kZsPictureTooLarge;
    info->width = w;
    info->height = h;
    info->alphaChannel = channels == 2 || channels == 4;
    return kZsPictureOk;
}

} // namespace

int ZsPictureReadInfo(const void* data, size_t size, ZsPictureInfo* info) {
    if (!info) return kZsPictureBadArgument;
    ZsPictureInfo found;
    const int result = Info(data, size, &found);
    if (result == kZsPictureOk) *info = found;
    return result;
}

int ZsPictureDecode(const void* data, size_t size, ZsSurface* surface) {
    if (!surface || !surface->pixels) return kZsPictureBadArgument;
    ZsPictureInfo info;
    int result = Info(data, size, &info);
    if (result != kZsPictureOk) return result;
    int w = 0, h = 0, channels = 0;
    stbi_uc* rgba = stbi_load_from_memory(static_cast<const stbi_uc*>(data), int(size), &w, &h, &channels, 4);
    if (!rgba) return kZsPictureBroken;
    if (w != info.width || h != info.height) {
        stbi_image_free(rgba);
        return kZsPictureBroken;
    }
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
