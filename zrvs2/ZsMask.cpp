#include "zrvs2/ZsMask.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

inline uint64_t WordAt(const uint64_t* row, int32_t words, int64_t i) {
    return i >= 0 && i < words ? row[i] : 0;
}

// 64 bits of a row starting at any bit position, zeros outside the row.
inline uint64_t Window(const uint64_t* row, int32_t words, int64_t bit) {
    const int64_t w = bit >> 6; // floor, also for negative positions
    const int s = int(bit & 63);
    const uint64_t lo = WordAt(row, words, w);
    if (s == 0) return lo;
    return lo >> s | WordAt(row, words, w + 1) << (64 - s);
}

// Bits [from, to) of word k (columns k*64 ...), from < to.
inline uint64_t RangeBits(int64_t k, int64_t from, int64_t to) {
    const int64_t lo = std::max<int64_t>(from - k * 64, 0), hi = std::min<int64_t>(to - k * 64, 64);
    if (hi <= lo) return 0;
    const uint64_t upper = hi == 64 ? ~uint64_t(0) : (uint64_t(1) << hi) - 1;
    return upper & ~((uint64_t(1) << lo) - 1);
}

bool HasBits(const ZsMask* m) {
    return m && m->words;
}

} // namespace

void ZsMaskInit(ZsMask* mask) {
    if (mask) *mask = ZsMask{};
}

int ZsMaskCreate(ZsMask* mask, int width, int height) {
    if (!mask) return kZsSurfaceBadArgument;
    if (width < 1 || height < 1 || width > kZsSurfaceMaxSide || height > kZsSurfaceMaxSide)
        return kZsSurfaceBadSize;
    const int32_t perRow = (width + 63) / 64;
    auto* words = new (std::nothrow) uint64_t[size_t(perRow) * size_t(height)]();
    if (!words) return kZsSurfaceNoMemory;
    delete[] mask->words;
    mask->words = words;
    mask->width = width;
    mask->height = height;
    mask->wordsPerRow = perRow;
    return kZsSurfaceOk;
}

void ZsMaskFree(ZsMask* mask) {
    if (!mask) return;
    delete[] mask->words;
    *mask = ZsMask{};
}

int ZsMaskFromSurface(ZsMask* mask, const ZsSurface* surface, int hotX, int hotY) {
    if (!mask || !surface || !surface->pixels) return kZsSurfaceBadArgument;
    int result = ZsMaskCreate(mask, surface->width, surface->height);
    if (result != kZsSurfaceOk) return result;
    mask->hotX = hotX;
    mask->hotY = hotY;
    for (int32_t y = 0; y < surface->height; ++y) {
        const ZsPixel* p = surface->Row(y);
        uint64_t* row = mask->Row(y);
        for (int32_t x = 0; x < surface->width; ++x) {
            bool solid = surface->hasAlpha ? ZsPixelA(p[x]) >= 128
                                           : !surface->hasKey || (p[x] & kZsRgbMask) != surface->key;
            row[x >> 6] |= uint64_t(solid) << (x & 63);
        }
    }
    return kZsSurfaceOk;
}

int ZsMaskMakePlatform(ZsMask* out, const ZsMask* source, int rows) {
    if (!out || !HasBits(source) || out == source) return kZsSurfaceBadArgument;
    int result = ZsMaskCreate(out, source->width, source->height);
    if (result != kZsSurfaceOk) return result;
    out->hotX = source->hotX;
    out->hotY = source->hotY;
    rows = std::max(rows, 1);
    // A pixel is near the top of its run unless the `rows` pixels above it are all set.
    for (int32_t y = 0; y < source->height; ++y)
        for (int32_t k = 0; k < source->wordsPerRow; ++k) {
            uint64_t above = ~uint64_t(0);
            for (int32_t i = 1; i <= rows && above; ++i) above &= y - i >= 0 ? source->Row(y - i)[k] : 0;
            out->Row(y)[k] = source->Row(y)[k] & ~above;
        }
    return kZsSurfaceOk;
}

int ZsMaskTestPoint(const ZsMask* mask, int x, int y) {
    if (!HasBits(mask) || x < 0 || y < 0 || x >= mask->width || y >= mask->height) return 0;
    return int(mask->Row(y)[x >> 6] >> (x & 63) & 1);
}

int ZsMaskTestRect(const ZsMask* mask, int x, int y, int width, int height) {
    if (!HasBits(mask) || width <= 0 || height <= 0) return 0;
    const int64_t l = std::max<int64_t>(x, 0), r = std::min<int64_t>(int64_t(x) + width, mask->width);
    const int64_t t = std::max<int64_t>(y, 0), b = std::min<int64_t>(int64_t(y) + height, mask->height);
    if (r <= l || b <= t) return 0;
    for (int64_t row = t; row < b; ++row) {
        const uint64_t* w = mask->Row(int32_t(row));
        for (int64_t k = l >> 6; k <= (r - 1) >> 6; ++k)
            if (w[k] & RangeBits(k, l, r)) return 1;
    }
    return 0;
}

int ZsMaskTestMask(const ZsMask* a, int ax, int ay, const ZsMask* b, int bx, int by) {
    if (!HasBits(a) || !HasBits(b)) return 0;
    const int64_t l = std::max<int64_t>(ax, bx),
                  r = std::min<int64_t>(int64_t(ax) + a->width, int64_t(bx) + b->width);
    const int64_t t = std::max<int64_t>(ay, by),
                  btm = std::min<int64_t>(int64_t(ay) + a->height, int64_t(by) + b->height);
    if (r <= l || btm <= t) return 0;
    // Columns of a's words that overlap; b's bits come through a 64-bit window at the offset.
    const int64_t first = (l - ax) >> 6, last = (r - 1 - ax) >> 6, shift = int64_t(ax) - bx;
    const int32_t aStride = a->wordsPerRow, bStride = b->wordsPerRow;
    const uint64_t* aw = a->Row(int32_t(t - ay));
    const uint64_t* bw = b->Row(int32_t(t - by));
    int64_t rows = btm - t;
    if (first == last) {
        // One word of a per row (an object's mask against a plane): b's window starts at the same
        // bit of every row, so its two words and shift are worked out once.
        const int64_t bit = first * 64 + shift, w = bit >> 6;
        const int s = int(bit & 63);
        aw += first;
        if (w >= 0 && w + 1 < bStride) {
            bw += w;
            if (s == 0) {
                for (; rows > 0; --rows, aw += aStride, bw += bStride)
                    if (*aw & *bw) return 1;
            } else {
                for (; rows > 0; --rows, aw += aStride, bw += bStride)
                    if (*aw & (bw[0] >> s | bw[1] << (64 - s))) return 1;
            }
            return 0;
        }
        for (; rows > 0; --rows, aw += aStride, bw += bStride)
            if (*aw && (*aw & Window(bw, bStride, bit))) return 1;
        return 0;
    }
    for (; rows > 0; --rows, aw += aStride, bw += bStride)
        for (int64_t k = first; k <= last; ++k)
            if (aw[k] && (aw[k] & Window(bw, bStride, k * 64 + shift))) return 1;
    return 0;
}

void ZsMaskSetRect(ZsMask* plane, int x1, int y1, int x2, int y2, int value) {
    if (!HasBits(plane)) return;
    const int64_t l = std::max<int64_t>(std::min(x1, x2), 0),
                  r = std::min<int64_t>(std::max(x1, x2), plane->width);
    const int64_t t = std::max<int64_t>(std::min(y1, y2), 0),
                  b = std::min<int64_t>(std::max(y1, y2), plane->height);
    if (r <= l || b <= t) return;
    for (int64_t y = t; y < b; ++y) {
        uint64_t* w = plane->Row(int32_t(y));
        for (int64_t k = l >> 6; k <= (r - 1) >> 6; ++k) {
            const uint64_t bits = RangeBits(k, l, r);
            w[k] = value ? w[k] | bits : w[k] & ~bits;
        }
    }
}

void ZsMaskAddMask(ZsMask* plane, const ZsMask* source, int x, int y, int value) {
    if (!HasBits(plane) || !HasBits(source) || plane == source) return;
    const int64_t l = std::max<int64_t>(x, 0),
                  r = std::min<int64_t>(int64_t(x) + source->width, plane->width);
    const int64_t t = std::max<int64_t>(y, 0),
                  b = std::min<int64_t>(int64_t(y) + source->height, plane->height);
    if (r <= l || b <= t) return;
    for (int64_t row = t; row < b; ++row) {
        uint64_t* w = plane->Row(int32_t(row));
        const uint64_t* s = source->Row(int32_t(row - y));
        for (int64_t k = l >> 6; k <= (r - 1) >> 6; ++k) {
            const uint64_t bits = Window(s, source->wordsPerRow, k * 64 - x) & RangeBits(k, l, r);
            w[k] = value ? w[k] | bits : w[k] & ~bits;
        }
    }
}

namespace {

// Row `from` moved by dx bits into row `to` (the same row or another): whole words where dx is a
// multiple of 64, else each word made of the two it straddles; bits past the width cleared.
void ShiftRow(uint64_t* to, const uint64_t* from, int32_t words, int32_t width, int dx) {
    // Word k of the result starts at bit k*64 - dx of the source: word k + shift, bit offset.
    const int64_t shift = -int64_t(dx) >> 6; // floor
    const int bit = int(-int64_t(dx) & 63);
    auto at = [&](int64_t i) { return i >= 0 && i < words ? from[i] : uint64_t(0); };
    auto edge = [&](int64_t k) {
        const int64_t i = k + shift;
        return bit == 0 ? at(i) : at(i) >> bit | at(i + 1) << (64 - bit);
    };
    auto inside = [&](int64_t k) {
        const uint64_t* w = from + (k + shift);
        return bit == 0 ? w[0] : w[0] >> bit | w[1] << (64 - bit);
    };
    // Words [lo, hi) read only words of the row; those around them read past its ends.
    const int64_t lo = std::clamp<int64_t>(-shift, 0, words);
    const int64_t hi = std::clamp<int64_t>(words - shift - (bit ? 1 : 0), lo, words);
    // Moving right reads words at or before the one written: back to front, so that a row
    // moved in place reads nothing already written; moving left, front to back.
    if (dx > 0) {
        for (int64_t k = words; k-- > hi;) to[k] = edge(k);
        for (int64_t k = hi; k-- > lo;) to[k] = inside(k);
        for (int64_t k = lo; k-- > 0;) to[k] = edge(k);
    } else {
        for (int64_t k = 0; k < lo; ++k) to[k] = edge(k);
        for (int64_t k = lo; k < hi; ++k) to[k] = inside(k);
        for (int64_t k = hi; k < words; ++k) to[k] = edge(k);
    }
    if (width & 63) to[words - 1] &= (uint64_t(1) << (width & 63)) - 1;
}

} // namespace

int ZsMaskScroll(ZsMask* plane, int dx, int dy) {
    if (!HasBits(plane)) return kZsSurfaceOk;
    const int32_t words = plane->wordsPerRow, height = plane->height;
    const size_t rowBytes = size_t(words) * sizeof(uint64_t);
    if (int64_t(dx) <= -int64_t(plane->width) || int64_t(dx) >= plane->width ||
        int64_t(dy) <= -int64_t(height) || int64_t(dy) >= height) {
        std::memset(plane->words, 0, rowBytes * size_t(height));
        return kZsSurfaceOk;
    }
    // In place: rows moving down are done bottom up, so that each reads a row not yet written.
    auto move = [&](int32_t y) {
        const int32_t from = y - dy;
        if (from < 0 || from >= height)
            std::memset(plane->Row(y), 0, rowBytes);
        else if (dx == 0)
            std::memmove(plane->Row(y), plane->Row(from), rowBytes);
        else
            ShiftRow(plane->Row(y), plane->Row(from), words, plane->width, dx);
    };
    if (dy > 0)
        for (int32_t y = height; y-- > 0;) move(y);
    else
        for (int32_t y = 0; y < height; ++y) move(y);
    return kZsSurfaceOk;
}
