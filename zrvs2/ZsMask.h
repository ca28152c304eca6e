#pragma once
// Collision masks: one bit per pixel, packed in 64-bit words, so tests run 64 pixels at a
// time. A mask is made from an image's transparency, and masks are tested against each other
// at offsets. A plane of the same kind takes rectangles and masks written into it, and scrolls;
// a window's background collision map keeps its planes in this record's storage by word column
// (ZsCollisionPlanes), with its own operations.
//
// Bit x & 63 of word x >> 6 of a row is pixel x; bits past the width are always 0, so a
// word can be used whole. Every operation clips to the masks involved.
#include "zrvs2/ZsSurface.h"

#include <cstdint>

struct ZsMask {
    uint64_t* words = nullptr; // height rows of wordsPerRow words; null when empty
    int32_t width = 0, height = 0;
    int32_t wordsPerRow = 0;
    int32_t hotX = 0, hotY = 0; // the image's hot spot, carried for the caller

    uint64_t* Row(int32_t y) const { return words + ptrdiff_t(y) * wordsPerRow; }
};

// Starts empty (ZsMask{} is the same); ZsMaskFree is the destroy operation.
void ZsMaskInit(ZsMask* mask);
// All bits clear; sides 1 to kZsSurfaceMaxSide. On failure the mask is left as it was.
int ZsMaskCreate(ZsMask* mask, int width, int height);
void ZsMaskFree(ZsMask* mask);

// A bit for each pixel of the surface that shows: not the transparent colour, or for a
// surface with alpha an alpha of 128 or more; every pixel of a surface with neither.
int ZsMaskFromSurface(ZsMask* mask, const ZsSurface* surface, int hotX, int hotY);
// The pixels of source within `rows` rows of the top of their vertical run: what a platform
// offers to stand on. out and source may not be the same mask.
int ZsMaskMakePlatform(ZsMask* out, const ZsMask* source, int rows);

// Tests answer 1 for a set bit found, else 0. Points and rectangles are in the mask's own
// pixels; outside it nothing is set.
int ZsMaskTestPoint(const ZsMask* mask, int x, int y);
int ZsMaskTestRect(const ZsMask* mask, int x, int y, int width, int height);
// Masks placed with their top-left corners at (ax, ay) and (bx, by).
int ZsMaskTestMask(const ZsMask* a, int ax, int ay, const ZsMask* b, int bx, int by);

// Writing into a plane: value 1 sets, 0 clears. Rectangles are right and bottom exclusive.
void ZsMaskSetRect(ZsMask* plane, int x1, int y1, int x2, int y2, int value);
// Where source has a bit, with its top-left corner at (x, y).
void ZsMaskAddMask(ZsMask* plane, const ZsMask* source, int x, int y, int value);
// Moves the contents by (dx, dy), in place; what comes in is clear. Answers 0.
int ZsMaskScroll(ZsMask* plane, int dx, int dy);
