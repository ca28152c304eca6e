#pragma once
// The image bank of the instance: pictures with a hot spot, an action point and a transparent
// colour (or an alpha channel), counted by references (zrvs2/ZsBank.h). Each image keeps, made
// on first use, its collision mask, its platform mask and a few scaled and rotated copies.
//
// The stored form of an image item, and the format flags, are in zrvs2/ZsFormats.h.
#include "zrvs2/ZsBlitTransform.h"
#include "zrvs2/ZsFormats.h"
#include "zrvs2/ZsInstance.h"
#include "zrvs2/ZsMask.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct ZsImageHeader {
    int32_t width = 0, height = 0;
    int32_t hotX = 0, hotY = 0;
    int32_t actionX = 0, actionY = 0;
    uint32_t transparent = 0; // colour value; kZsNoColour for none
    uint32_t flags = 0;       // format flags as given to ZsImageAdd
};

struct ZsImageInfo {
    int32_t number = 0;
    int32_t useCount = 0; // references held
    ZsImageHeader header;
};

// Adds an image; answers its number, or 0 when the arguments or the data are refused or memory
// is short. data holds dataSize bytes of pixels in the form the flags give
// (zs_format::kImagePackedPixels: a zlib stream, else plain rows); null data gives a blank image
// of the transparent colour (fully see-through with zs_format::kImageAlpha), to be filled
// through ZsImageLock. The data must describe exactly width x height pixels. palette is for
// 256-colour pictures and is not used: pixels are always 32-bit here.
int ZsImageAdd(ZsInstance* bank, int width, int height, int hotX, int hotY, int actionX, int actionY,
               uint32_t transparent, uint32_t flags, const void* data, size_t dataSize, const void* palette);
// Both answer the references left (0: the image is gone, or there was none).
int ZsImageAddRef(ZsInstance* bank, int image);
int ZsImageRelease(ZsInstance* bank, int image);
// 1 and the info, or 0 for no such image.
int ZsImageGetInfo(ZsInstance* bank, int image, ZsImageInfo* info);
// Null for no such image; valid until the image goes.
const ZsImageHeader* ZsImageGetHeader(ZsInstance* bank, int image);
// The image's pixels with its transparency, to draw from without a lock (which would make its
// masks and copies again); null for no such image. Valid until the image goes or is locked.
const ZsSurface* ZsImageGetSurface(ZsInstance* bank, int image);
// The pixels as plain rows (not packed), valid until the image goes or is locked; with the
// image's size and flags (without kImagePackedPixels) they rebuild it through ZsImageAdd.
int ZsImageGetData(ZsInstance* bank, int image, const void** data, size_t* size);
// Attaches the surface (empty, in the caller's storage) to the image's pixels, with its
// transparency, for reading or writing; 1, or 0 for no such image. mode is 0. The image stays
// while it is locked, even past its last release. ZsImageUnlock detaches the surface; what was
// drawn into the pixels shows from then on (masks and transformed copies are made again).
int ZsImageLock(ZsInstance* bank, int image, ZsSurface* surface, int mode);
void ZsImageUnlock(ZsInstance* bank, int image, ZsSurface* surface);
// The image's collision mask (platform 1: the pixels within 6 rows of the top of each run, what
// a platform offers to stand on), made on first use; the mask's hot spot is the image's. Null
// for no such image or when memory is short.
const ZsMask* ZsImageGetMask(ZsInstance* bank, int image, int platform);
// Size, hot spot and action point of the image as drawn turned by angle degrees and scaled,
// exactly as sprites draw it; 1, or 0 for no such image or nothing drawn.
int ZsImageGetTransformedInfo(ZsInstance* bank, int image, int angle, float scaleX, float scaleY,
                              ZsTransformInfo* info);
// Images in the bank.
int ZsImageCount(ZsInstance* bank);
// Raised whenever an image of any bank is added, goes, is locked or unlocked: what a caller read
// of images (sizes, surfaces) holds while it stays the same. Read in line, not called: the feet and
// shape checks ask it several times an object a loop.
extern uint64_t g_zsImageGeneration;
inline uint64_t ZsImageGeneration() {
    return g_zsImageGeneration;
}

// Rows of a surface as stored pixel data (zs_format::kImagePackedPixels): what the application
// writer stores and ZsImageAdd reads back. Answers 0, or an error code of ZsSurfaceResult.
int ZsImagePackPixels(const ZsSurface* surface, std::vector<uint8_t>* out);
