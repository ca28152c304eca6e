#pragma once
// Blits between surfaces: opaque copies, copies with the source's transparency (colour key
// or alpha), and ink effects.
//
// Every blit clips the source rectangle against the source's bounds and the destination
// rectangle against the destination's clip and bounds, so no pixel outside either surface is
// read or written; a blit within one surface (or between overlapping buffers) reads every
// source pixel before it is overwritten. A blit that clips to nothing succeeds.
#include "zrvs2/ZsSurface.h"

// Ink effect codes: the low 12 bits of an ink word (the high bits carry options).
enum ZsInkEffect : int {
    kZsInkCopy = 0,
    kZsInkBlend = 1,  // semi-transparent: the parameter 0..128 is how much of the destination shows
    kZsInkInvert = 2, // the source's colours inverted
    kZsInkXor = 3,
    kZsInkAnd = 4,
    kZsInkOr = 5,
    kZsInkAdd = 9,   // per channel, saturated at 255
    kZsInkMono = 10, // the source in grey
    kZsInkSub = 11,  // destination minus source per channel, saturated at 0
};
constexpr uint32_t kZsInkCodeMask = 0x0FFFu;
constexpr int kZsInkBlendMax = 128;
// Option bits of ink words: 28 draws with the source's transparency, 29 asks for smoothing.
constexpr uint32_t kZsInkTransparentBit = 1u << 28;
constexpr uint32_t kZsInkSmoothBit = 1u << 29;

// The whole source at (0, 0) of the destination, opaque.
int ZsSurfaceBlitAll(const ZsSurface* source, ZsSurface* destination);
// The whole source with its top-left corner at (x, y).
int ZsSurfaceBlit(const ZsSurface* source, ZsSurface* destination, int x, int y, int transparent, int effect,
                  int parameter, int smooth);
// The source rectangle (sx, sy, width, height) with its top-left corner at (x, y). transparent
// skips the source's transparent pixels (its colour key) or, for a source with alpha, weighs
// each pixel by it. effect is an ink code (option bits are ignored; unknown codes copy) and
// parameter its value (kZsInkBlend: 0 opaque .. 128 invisible). smooth has no meaning for
// pixel-for-pixel copies and is accepted for the callers' sake.
int ZsSurfaceBlitEx(const ZsSurface* source, ZsSurface* destination, int x, int y, int sx, int sy, int width,
                    int height, int transparent, int effect, int parameter, int smooth);
// Pictures side by side from (x, y), as ZsSurfaceBlit draws each with the next one's left edge
// at the right edge of the one before: a number's digits. The destination's clip is found once
// and the pictures past its right edge are not looked at. A null source takes no room and one
// without pixels draws nothing: both are answered kZsSurfaceBadArgument, and the others drawn.
int ZsSurfaceBlitRow(const ZsSurface* const* sources, int count, ZsSurface* destination, int x, int y,
                     int transparent, int effect, int parameter);

// Row operations shared with the other drawing code: n pixels from s drawn over d.
struct ZsInk {
    int code = kZsInkCopy;
    int parameter = 0;
    int transparency = 0; // 0 none, 1 colour key, 2 alpha
    ZsPixel key = 0;      // colour key (rgb only), when transparency is 1
};
using ZsInkRow = void (*)(ZsPixel* d, const ZsPixel* s, int32_t n, const ZsInk& ink);
// The row routine for an ink; chosen once per drawing call.
ZsInkRow ZsSelectInkRow(const ZsInk& ink);
// The ink of a blit from a source with the caller's transparent flag, effect and parameter.
ZsInk ZsMakeInk(const ZsSurface* source, int transparent, int effect, int parameter);

// The vector unit the row routines use, text's coverage among them: the widest the machine has,
// unless lowered (tests run every level the machine can). Answers the level in force.
enum ZsVectorLevel : int { kZsVectorSse2 = 0, kZsVectorAvx2 = 1, kZsVectorAvx512 = 2 };
int ZsBlitUseVectorLevel(int level);
int ZsBlitVectorLevel();
