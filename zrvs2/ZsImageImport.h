#pragma once
// Picture import: PNG, JPEG, BMP, GIF (first frame) and TGA files decoded into surfaces.
//
// The bytes come from a block in memory, or from an input file at its current position (a
// picture inside the application's data file); bytes after the picture are ignored. Sizes are
// checked before anything is decoded: a picture larger than kZsPictureMaxPixels is refused, never
// allocated; so is a PNG whose data unpacks past its size and a JPEG whose code tables overflow.
#include "zrvs2/ZsFile.h"
#include "zrvs2/ZsSurface.h"

#include <cstddef>

// Largest picture imported: 16 million pixels (4096 x 4096), 64 MB as a surface. The file can
// be small (a picture of one colour packs tightly): more is refused, never decoded.
inline constexpr int64_t kZsPictureMaxPixels = int64_t(16) << 20;

enum ZsPictureResult : int {
    kZsPictureOk = 0,
    kZsPictureUnknown = 1,  // not a picture of a known format
    kZsPictureTooLarge = 2, // more pixels than a picture may have
    kZsPictureBroken = 3,   // the header is readable, the picture is not
    kZsPictureNoMemory = 4,
    kZsPictureBadArgument = 5,
};

struct ZsPictureInfo {
    int32_t width = 0, height = 0;
    bool alphaChannel = false; // the file stores an alpha channel (or a see-through colour)
};

int ZsPictureReadInfo(const void* data, size_t size, ZsPictureInfo* info);
// Decodes into the surface from its top-left corner, cut to the surface's size. The surface
// is marked as having alpha when some decoded pixel is not fully opaque.
int ZsPictureDecode(const void* data, size_t size, ZsSurface* surface);

// The same from an input file, read from its current position up to the end at most. Reading
// the header leaves the position as it was; decoding leaves it after the bytes it read.
// A read error answers kZsPictureBroken.
int ZsPictureReadInfoFromFile(ZsInputFile file, ZsPictureInfo* info);
int ZsPictureDecodeFromFile(ZsInputFile file, ZsSurface* surface);
