/*
 * Copies rectangles of pixels between surfaces, with an optional colour key or alpha channel and
 * an ink operation that combines source and destination. A blit is clipped in BlitWithin,
 * ZsMakeInk turns the caller's settings into a ZsInk, and ZsSelectInkRow picks the routine that
 * draws one row with it. BlitWithin then runs that routine over the rows, or replaces it with a
 * whole-rectangle routine when the two buffers are separate. The plain and keyed copies go through
 * shared function pointers, set at start-up for the machine's vector unit and changeable later
 * through ZsBlitUseVectorLevel.
 */
#include "zrvs2/ZsBlit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Used both as the value of ZsInk's transparency and as the template argument of InkRow, so the
// test for it is made once per blit and not for each pixel.
enum Transparency { kOpaque = 0, kKey = 1, kAlpha = 2 };

// Opaque rows: memmove, so a row copied onto itself within one surface stays right.
void CopyRow(ZsPixel* d, const ZsPixel* s, int32_t n, const ZsInk&) {
    std::memmove(d, s, size_t(n) * sizeof(ZsPixel));
}

// Colour-keyed copy: the key is compared on rgb; transparent pixels keep the destination.
// Branch-free, so the cost does not depend on the picture. The widest vector unit of the
// machine is chosen once (x86-64 always has SSE2).
void KeyCopyTail(ZsPixel* d, const ZsPixel* s, int32_t n, ZsPixel key) {
    // The source is masked before the comparison but the key is not, so the key must come without
    // alpha bits; ZsMakeInk strips them.
    for (int32_t i = 0; i < n; ++i)
        if ((s[i] & kZsRgbMask) != key) d[i] = s[i];
}

// The baseline keyed copy: two vectors of four pixels per step, then KeyCopyTail for the 0 to 7
// pixels left, or for the whole row when SSE2 is not compiled in.
void KeyCopyRow(ZsPixel* d, const ZsPixel* s, int32_t n, const ZsInk& ink) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi32(int(ink.key));
    const __m128i rgb = _mm_set1_epi32(int(kZsRgbMask));
    for (; i + 8 <= n; i += 8) {
        __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 4));
        __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 4));
        __m128i t0 = _mm_cmpeq_epi32(_mm_and_si128(s0, rgb), key);
        __m128i t1 = _mm_cmpeq_epi32(_mm_and_si128(s1, rgb), key);
        // SSE2 has no blend instruction, so the choice is made with masks: t0 is all ones in the
        // lanes that match the key, which keep d0, and zero in the others, which take s0.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_or_si128(_mm_and_si128(t0, d0), _mm_andnot_si128(t0, s0)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 4),
                         _mm_or_si128(_mm_and_si128(t1, d1), _mm_andnot_si128(t1, s1)));
    }
#endif
    KeyCopyTail(d + i, s + i, n - i, ink.key);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Set only where the compiler knows target attributes and the CPU checks. The functions marked
// this way hold instructions that a plain x86-64 machine may lack, so they may be reached only
// through the pointers that UseVectorLevel sets after MachineVectorLevel has asked the CPU.
#define ZS_WIDE_VECTORS 1
// 16 pixels per step: the destination is read, the opaque source pixels blended in and the
// whole vector stored. Masked stores are far slower than plain ones on some machines, so only
// the row's tail uses them.
__attribute__((target("avx512f"))) inline void KeyCopy512(ZsPixel* d, const ZsPixel* s, int32_t n,
                                                          __m512i key, __m512i rgb) {
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m512i v0 = _mm512_loadu_si512(s + i), v1 = _mm512_loadu_si512(s + i + 16);
        __m512i d0 = _mm512_loadu_si512(d + i), d1 = _mm512_loadu_si512(d + i + 16);
        // A set bit means "not the key", so the blend below takes the source there and the old
        // destination elsewhere. The AVX2 code tests for equality and so passes its operands the
        // other way round.
        __mmask16 m0 = _mm512_cmpneq_epi32_mask(_mm512_and_si512(v0, rgb), key);
        __mmask16 m1 = _mm512_cmpneq_epi32_mask(_mm512_and_si512(v1, rgb), key);
        _mm512_storeu_si512(d + i, _mm512_mask_blend_epi32(m0, d0, v0));
        _mm512_storeu_si512(d + i + 16, _mm512_mask_blend_epi32(m1, d1, v1));
    }
    for (; i + 16 <= n; i += 16) {
        __m512i v = _mm512_loadu_si512(s + i), w = _mm512_loadu_si512(d + i);
        _mm512_storeu_si512(
            d + i, _mm512_mask_blend_epi32(_mm512_cmpneq_epi32_mask(_mm512_and_si512(v, rgb), key), w, v));
    }
    if (i < n) {
        // One bit for each pixel left, 1 to 15 of them: with 5 left the mask is (1 << 5) - 1 = 31,
        // lanes 0 to 4. The masked load and store do not touch memory beyond the row.
        const __mmask16 tail = __mmask16((1u << (n - i)) - 1);
        __m512i v = _mm512_maskz_loadu_epi32(tail, s + i);
        _mm512_mask_storeu_epi32(d + i, tail & _mm512_cmpneq_epi32_mask(_mm512_and_si512(v, rgb), key), v);
    }
}

__attribute__((target("avx512f"))) void KeyCopyRow512(ZsPixel* d, const ZsPixel* s, int32_t n,
                                                      const ZsInk& ink) {
    KeyCopy512(d, s, n, _mm512_set1_epi32(int(ink.key)), _mm512_set1_epi32(int(kZsRgbMask)));
}

// Whole rectangles between separate buffers: one call for every row.
__attribute__((target("avx512f"))) void KeyCopyRect512(ZsPixel* d, ptrdiff_t dStride, const ZsPixel* s,
                                                       ptrdiff_t sStride, int32_t w, int32_t h, ZsPixel key) {
    // Key and mask are spread over their vectors once for the rectangle, where the row version
    // does it again for every row.
    const __m512i k = _mm512_set1_epi32(int(key)), rgb = _mm512_set1_epi32(int(kZsRgbMask));
    for (int32_t y = 0; y < h; ++y, d += dStride, s += sStride) KeyCopy512(d, s, w, k, rgb);
}

__attribute__((target("avx2"))) inline void KeyCopy256(ZsPixel* d, const ZsPixel* s, int32_t n, __m256i key,
                                                       __m256i rgb) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 8));
        __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + 8));
        __m256i t0 = _mm256_cmpeq_epi32(_mm256_and_si256(s0, rgb), key);
        __m256i t1 = _mm256_cmpeq_epi32(_mm256_and_si256(s1, rgb), key);
        // Takes d0 where t0 is set, that is where the source matched the key. The blend works on
        // bytes, but each comparison lane is all ones or all zeros, so pixels stay whole.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_blendv_epi8(s0, d0, t0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 8), _mm256_blendv_epi8(s1, d1, t1));
    }
    // Digits and glyphs are often 8 to 15 pixels wide: their rows take one more vector step.
    if (i + 8 <= n) {
        __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        __m256i t0 = _mm256_cmpeq_epi32(_mm256_and_si256(s0, rgb), key);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_blendv_epi8(s0, d0, t0));
        i += 8;
    }
    // The last pixels of a row in one masked step: lanes past the row are neither read nor written.
    if (i < n) {
        // Compares the count left with the lane numbers: with 3 pixels left, 3 > 0, 1, 2 holds and
        // 3 > 3 does not, so lanes 0 to 2 are in the row.
        const __m256i inRow =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256i s0 = _mm256_maskload_epi32(reinterpret_cast<const int*>(s + i), inRow);
        const __m256i keyed = _mm256_cmpeq_epi32(_mm256_and_si256(s0, rgb), key);
        // Stores only lanes that are in the row and do not match the key, so a see-through pixel
        // is not written at all here.
        _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), _mm256_andnot_si256(keyed, inRow), s0);
    }
}

__attribute__((target("avx2"))) void KeyCopyRow256(ZsPixel* d, const ZsPixel* s, int32_t n,
                                                   const ZsInk& ink) {
    KeyCopy256(d, s, n, _mm256_set1_epi32(int(ink.key)), _mm256_set1_epi32(int(kZsRgbMask)));
}

__attribute__((target("avx2"))) void KeyCopyRect256(ZsPixel* d, ptrdiff_t dStride, const ZsPixel* s,
                                                    ptrdiff_t sStride, int32_t w, int32_t h, ZsPixel key) {
    const __m256i k = _mm256_set1_epi32(int(key)), rgb = _mm256_set1_epi32(int(kZsRgbMask));
    for (int32_t y = 0; y < h; ++y, d += dStride, s += sStride) KeyCopy256(d, s, w, k, rgb);
}
#endif

// Opaque rectangles between separate buffers: rows are short (sprites), so an inline vector
// loop beats a library call per row.
using CopyRect = void (*)(ZsPixel* d, ptrdiff_t dStride, const ZsPixel* s, ptrdiff_t sStride, int32_t w,
                          int32_t h);

// memcpy needs separate memory, so BlitWithin calls the rectangle copies only after BuffersOverlap
// has said no. Strides count pixels, not bytes.
void CopyRectPlain(ZsPixel* d, ptrdiff_t dStride, const ZsPixel* s, ptrdiff_t sStride, int32_t w, int32_t h) {
    for (int32_t y = 0; y < h; ++y, d += dStride, s += sStride)
        std::memcpy(d, s, size_t(w) * sizeof(ZsPixel));
}

#if defined(ZS_WIDE_VECTORS)
__attribute__((target("avx512f"))) void CopyRect512(ZsPixel* d, ptrdiff_t dStride, const ZsPixel* s,
                                                    ptrdiff_t sStride, int32_t w, int32_t h) {
    if (w > 256) return CopyRectPlain(d, dStride, s, sStride, w, h); // long rows: the library's copy
    // The same for each row, so it is made once. A width of 20 leaves 20 & 15 = 4 pixels and the
    // mask 15; a width of 32 leaves none, the mask is 0 and the tail step is skipped.
    const __mmask16 tail = __mmask16((1u << (w & 15)) - 1);
    for (int32_t y = 0; y < h; ++y, d += dStride, s += sStride) {
        int32_t i = 0;
        for (; i + 16 <= w; i += 16) _mm512_storeu_si512(d + i, _mm512_loadu_si512(s + i));
        if (tail) _mm512_mask_storeu_epi32(d + i, tail, _mm512_maskz_loadu_epi32(tail, s + i));
    }
}
#endif

// Asks the CPU for the widest unit this code can use, best first. Builds without the wide routines
// answer SSE2, which here also stands for the portable loop.
int MachineVectorLevel() {
#if defined(ZS_WIDE_VECTORS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return kZsVectorAvx512;
    if (__builtin_cpu_supports("avx2")) return kZsVectorAvx2;
#endif
    return kZsVectorSse2;
}
// Must stay above kStartLevel: both are initialised at run time, in the order they are written,
// and UseVectorLevel clamps to this value.
const int kMachineVectorLevel = MachineVectorLevel();

// Colour-keyed rectangles between separate buffers.
using KeyCopyRect = void (*)(ZsPixel* d, ptrdiff_t dStride, const ZsPixel* s, ptrdiff_t sStride, int32_t w,
                             int32_t h, ZsPixel key);

// These start with constant values that work on every machine, so a blit made by another file's
// static initialiser before kStartLevel is set still finds usable routines.
CopyRect gCopyRect = CopyRectPlain;
ZsInkRow gKeyCopyRow = KeyCopyRow;
KeyCopyRect gKeyCopyRect = nullptr; // none: row by row

int gVectorLevel = kZsVectorSse2;

// Sets all the routines for a level, clamped to what the machine has, and returns the level really
// used. The pointers first go back to the baseline, so that going down from AVX-512 to AVX2 leaves
// no AVX-512 routine behind; AVX2 has no rectangle copy of its own and keeps CopyRectPlain.
int UseVectorLevel(int level) {
    level = std::clamp(level, int(kZsVectorSse2), kMachineVectorLevel);
    gVectorLevel = level;
    gCopyRect = CopyRectPlain;
    gKeyCopyRow = KeyCopyRow;
    gKeyCopyRect = nullptr;
#if defined(ZS_WIDE_VECTORS)
    if (level >= kZsVectorAvx2) gKeyCopyRow = KeyCopyRow256, gKeyCopyRect = KeyCopyRect256;
    if (level >= kZsVectorAvx512)
        gCopyRect = CopyRect512, gKeyCopyRow = KeyCopyRow512, gKeyCopyRect = KeyCopyRect512;
#endif
    return level;
}
// Exists for its side effect: initialising it selects the machine's best routines before main
// runs.
[[maybe_unused]] const int kStartLevel = UseVectorLevel(kMachineVectorLevel);

// Ink operations on one pixel: the drawn pixel takes the source's alpha byte.
struct OpCopy {
    static ZsPixel Apply(ZsPixel s, ZsPixel, uint32_t) { return s; }
};
// The one operation that uses the weight; the others take it unused so that InkRow can call them
// all alike.
struct OpBlend {
    static ZsPixel Apply(ZsPixel s, ZsPixel d, uint32_t w) { return ZsMixPixels(s, d, w); }
};
struct OpInvert {
    static ZsPixel Apply(ZsPixel s, ZsPixel, uint32_t) { return s ^ kZsRgbMask; }
};
struct OpXor {
    static ZsPixel Apply(ZsPixel s, ZsPixel d, uint32_t) { return s ^ (d & kZsRgbMask); }
};
// Setting the destination's alpha bits before the AND lets the source's alpha through unchanged.
// The XOR and OR operations reach the same end by clearing those bits.
struct OpAnd {
    static ZsPixel Apply(ZsPixel s, ZsPixel d, uint32_t) { return s & (d | kZsAlphaMask); }
};
struct OpOr {
    static ZsPixel Apply(ZsPixel s, ZsPixel d, uint32_t) { return s | (d & kZsRgbMask); }
};
struct OpAdd {
    static ZsPixel Apply(ZsPixel s, ZsPixel d, uint32_t) {
        return ZsMakePixel(std::min(ZsPixelR(s) + ZsPixelR(d), 255u),
                           std::min(ZsPixelG(s) + ZsPixelG(d), 255u),
                           std::min(ZsPixelB(s) + ZsPixelB(d), 255u), ZsPixelA(s));
    }
};
// Takes the source from the destination, channel by channel, and stops at 0: 40 - 100 gives 0,
// where unsigned arithmetic would wrap to a huge number.
struct OpSub {
    static uint32_t Minus(uint32_t a, uint32_t b) { return a > b ? a - b : 0; }
    static ZsPixel Apply(ZsPixel s, ZsPixel d, uint32_t) {
        return ZsMakePixel(Minus(ZsPixelR(d), ZsPixelR(s)), Minus(ZsPixelG(d), ZsPixelG(s)),
                           Minus(ZsPixelB(d), ZsPixelB(s)), ZsPixelA(s));
    }
};
struct OpMono {
    static ZsPixel Apply(ZsPixel s, ZsPixel, uint32_t) {
        // A weighted grey in whole numbers. The weights add up to 77 + 151 + 28 = 256, so the
        // shift by 8 brings white back to exactly 255 and the result cannot leave the byte.
        uint32_t y = (ZsPixelR(s) * 77 + ZsPixelG(s) * 151 + ZsPixelB(s) * 28) >> 8;
        return ZsMakePixel(y, y, y, ZsPixelA(s));
    }
};

// Draws one row with operation Op and transparency T, both fixed at compile time so that the loop
// holds only the tests it needs.
template <class Op, int T> void InkRow(ZsPixel* d, const ZsPixel* s, int32_t n, const ZsInk& ink) {
    // The parameter says how much of the destination remains, so the source weight falls as it
    // rises. ZsMakeInk keeps it between 0 and kZsInkBlendMax, without which the subtraction could
    // go negative and wrap.
    const uint32_t weight = uint32_t(kZsInkBlendMax - ink.parameter) * 2; // source weight for blends
    for (int32_t i = 0; i < n; ++i) {
        const ZsPixel sp = s[i];
        if constexpr (T == kKey) {
            if ((sp & kZsRgbMask) == ink.key) continue;
        }
        if constexpr (T == kAlpha) {
            const uint32_t a = sp >> 24;
            if (a == 0) continue;
            // The operation comes first, on the full source colour, and its result is then laid
            // over the old destination by the source's own alpha.
            d[i] = ZsOverPixel(Op::Apply(sp, d[i], weight), d[i], a);
        } else {
            d[i] = Op::Apply(sp, d[i], weight);
        }
    }
}

template <class Op> ZsInkRow SelectFor(int transparency) {
    switch (transparency) {
        case kKey: return InkRow<Op, kKey>;
        case kAlpha: return InkRow<Op, kAlpha>;
        default: return InkRow<Op, kOpaque>;
    }
}

// Compares the whole buffers and not the clipped rectangles, so two distant areas of one surface
// also count as overlapping and take the slower path. The end stops at the width of the last row,
// since padding after it need not belong to the buffer.
bool BuffersOverlap(const ZsSurface* a, const ZsSurface* b) {
    auto begin = [](const ZsSurface* s) { return reinterpret_cast<uintptr_t>(s->pixels); };
    auto end = [](const ZsSurface* s) {
        return reinterpret_cast<uintptr_t>(s->pixels + s->stride * (s->height - 1) + s->width);
    };
    return begin(a) < end(b) && begin(b) < end(a);
}

} // namespace

// Transparency comes from the source surface and applies only when the caller asks for it. Alpha
// wins over a key when a surface has both, and a surface with neither is drawn opaque.
ZsInk ZsMakeInk(const ZsSurface* source, int transparent, int effect, int parameter) {
    ZsInk ink;
    // Bits of the effect outside the code mask are dropped here, so they have no influence on
    // which operation is chosen.
    ink.code = int(uint32_t(effect) & kZsInkCodeMask);
    ink.parameter = std::clamp(parameter, 0, kZsInkBlendMax);
    if (transparent && source) {
        if (source->hasAlpha)
            ink.transparency = kAlpha;
        else if (source->hasKey)
            ink.transparency = kKey, ink.key = source->key & kZsRgbMask;
    }
    return ink;
}

// Returns a routine for any ink, never null, so callers need no test. BlitWithin also compares the
// result with CopyRow and gKeyCopyRow to find its shortcuts, so plain copies must keep returning
// exactly those pointers.
ZsInkRow ZsSelectInkRow(const ZsInk& ink) {
    switch (ink.code) {
        case kZsInkBlend:
            // Nothing of the source shows at the full parameter; nothing of the destination at 0.
            if (ink.parameter >= kZsInkBlendMax)
                return [](ZsPixel*, const ZsPixel*, int32_t, const ZsInk&) {};
            if (ink.parameter > 0) return SelectFor<OpBlend>(ink.transparency);
            break;
        case kZsInkInvert: return SelectFor<OpInvert>(ink.transparency);
        case kZsInkXor: return SelectFor<OpXor>(ink.transparency);
        case kZsInkAnd: return SelectFor<OpAnd>(ink.transparency);
        case kZsInkOr: return SelectFor<OpOr>(ink.transparency);
        case kZsInkAdd: return SelectFor<OpAdd>(ink.transparency);
        case kZsInkSub: return SelectFor<OpSub>(ink.transparency);
        case kZsInkMono: return SelectFor<OpMono>(ink.transparency);
        default: break; // unknown codes draw as plain copies
    }
    // Plain copies end here, among them a blend with parameter 0. The keyed one goes through the
    // pointer to get the current vector level.
    if (ink.transparency == kKey) return gKeyCopyRow;
    if (ink.transparency == kAlpha) return InkRow<OpCopy, kAlpha>;
    return CopyRow;
}

namespace {

// The source rectangle (width and height above 0) with its top-left corner at (x, y), within
// clip: the destination's drawable rectangle.
[[gnu::always_inline]] inline int BlitWithin(const ZsSurface* source, ZsSurface* destination,
                                             const ZsRect& clip, int64_t x, int64_t y, int sx, int sy,
                                             int width, int height, int transparent, int effect,
                                             int parameter) {
    // Source rectangle inside the source, moved by (ox, oy) onto the destination, clipped
    // there, and moved back: both sides clip in 64 bits so extreme offsets cannot wrap.
    const int64_t ox = x - sx, oy = y - sy;
    int64_t l = std::max<int64_t>(sx, 0), t = std::max<int64_t>(sy, 0);
    int64_t r = std::min<int64_t>(int64_t(sx) + width, source->width);
    int64_t b = std::min<int64_t>(int64_t(sy) + height, source->height);
    // Brings the clip into source coordinates. A source 10 wide drawn at x = -3 with sx = 0 has ox
    // = -3; with clip.left = 0, l becomes 3, so 7 columns remain and the first lands on 3 + ox =
    // 0.
    l = std::max<int64_t>(l, clip.left - ox), t = std::max<int64_t>(t, clip.top - oy);
    r = std::min<int64_t>(r, clip.right - ox), b = std::min<int64_t>(b, clip.bottom - oy);
    // Nothing visible is a success, not an error. Past this point width and height are at least 1,
    // which the pointer arithmetic below relies on.
    if (r <= l || b <= t) return kZsSurfaceOk;

    const int32_t w = int32_t(r - l), h = int32_t(b - t);
    const ZsInk ink = ZsMakeInk(source, transparent, effect, parameter);
    const ZsInkRow row = ZsSelectInkRow(ink);
    const ZsPixel* s = source->Row(int32_t(t)) + l;
    ptrdiff_t sStride = source->stride;
    ZsPixel* d = destination->Row(int32_t(t + oy)) + (l + ox);
    const ptrdiff_t dStride = destination->stride;

    if (!BuffersOverlap(source, destination)) {
        // Whole rows of two packed buffers are one block.
        if (row == CopyRow && sStride == w && dStride == w) {
            std::memcpy(d, s, size_t(w) * size_t(h) * sizeof(ZsPixel));
            return kZsSurfaceOk;
        }
        if (row == CopyRow) {
            gCopyRect(d, dStride, s, sStride, w, h);
            return kZsSurfaceOk;
        }
        // True only for a keyed plain copy, since nothing else returns this pointer.
        // UseVectorLevel sets the row and rectangle routines together, so both follow the same key
        // rule; at the SSE2 level there is no rectangle routine and the row loop below runs.
        if (row == gKeyCopyRow && gKeyCopyRect) {
            gKeyCopyRect(d, dStride, s, sStride, w, h, ink.key);
            return kZsSurfaceOk;
        }
        for (int32_t i = 0; i < h; ++i, s += sStride, d += dStride) row(d, s, w, ink);
        return kZsSurfaceOk;
    }

    // Overlapping buffers. With different strides no row order is safe: copy the source first.
    std::vector<ZsPixel> copy;
    // The copy holds just the clipped rectangle, packed, so its stride becomes w. After that no
    // write to the destination can reach a source pixel still to be read.
    if (sStride != dStride) {
        copy.resize(size_t(w) * size_t(h));
        for (int32_t i = 0; i < h; ++i)
            std::memcpy(&copy[size_t(i) * w], s + i * sStride, size_t(w) * sizeof(ZsPixel));
        s = copy.data();
        sStride = w;
        for (int32_t i = 0; i < h; ++i, s += sStride, d += dStride) row(d, s, w, ink);
        return kZsSurfaceOk;
    }
    // Same stride: walk rows away from the side being overwritten; a row that overlaps itself
    // is read into a scratch row first unless the routine is memmove.
    const bool bottomUp = d > s;
    // When the destination lies later in memory, writing a row can damage only source rows at or
    // after it, so the last row goes first. With a stride of 100 and a move one row down, row 0 is
    // written over source row 1, which has been read by then.
    if (bottomUp) s += (h - 1) * sStride, d += (h - 1) * dStride;
    const ptrdiff_t step = bottomUp ? -sStride : sStride;
    // One row is enough, as the row order already protects the others. It stays empty for CopyRow,
    // whose memmove copes with a row that overlaps itself.
    std::vector<ZsPixel> scratch(row == CopyRow ? 0 : size_t(w));
    for (int32_t i = 0; i < h; ++i, s += step, d += step) {
        if (row == CopyRow) {
            row(d, s, w, ink);
        } else {
            std::memcpy(scratch.data(), s, size_t(w) * sizeof(ZsPixel));
            row(d, scratch.data(), w, ink);
        }
    }
    return kZsSurfaceOk;
}

} // namespace

// Missing surfaces or pixels are reported before the size is looked at, so they fail even for an
// empty rectangle, while an empty rectangle between good surfaces succeeds and draws nothing.
int ZsSurfaceBlitEx(const ZsSurface* source, ZsSurface* destination, int x, int y, int sx, int sy, int width,
                    int height, int transparent, int effect, int parameter, int /*smooth*/) {
    if (!source || !destination || !source->pixels || !destination->pixels) return kZsSurfaceBadArgument;
    if (width <= 0 || height <= 0) return kZsSurfaceOk;
    return BlitWithin(source, destination, ZsSurfaceDrawableRect(destination), x, y, sx, sy, width, height,
                      transparent, effect, parameter);
}

// Draws surfaces side by side from x, each starting where the one before ended: widths 8 and 6
// from x = 10 are drawn at 10 and 18. The clip is worked out once for the whole row.
int ZsSurfaceBlitRow(const ZsSurface* const* sources, int count, ZsSurface* destination, int x, int y,
                     int transparent, int effect, int parameter) {
    if ((!sources && count > 0) || !destination || !destination->pixels) return kZsSurfaceBadArgument;
    const ZsRect clip = ZsSurfaceDrawableRect(destination);
    int result = kZsSurfaceOk;
    // Kept in 64 bits so that adding up many widths cannot overflow an int.
    int64_t at = x;
    // Stops at the clip's right edge, so sources beyond it are not looked at and a null among them
    // is not reported.
    for (int i = 0; i < count && at < clip.right; ++i) {
        const ZsSurface* source = sources[i];
        if (!source) {
            // A bad entry is remembered for the result but does not stop the rest. A null one
            // takes no room; one without pixels still moves the position on by its width.
            result = kZsSurfaceBadArgument;
            continue;
        }
        if (!source->pixels)
            result = kZsSurfaceBadArgument;
        else if (source->width > 0 && source->height > 0)
            BlitWithin(source, destination, clip, at, y, 0, 0, source->width, source->height, transparent,
                       effect, parameter);
        at += source->width;
    }
    return result;
}

int ZsSurfaceBlit(const ZsSurface* source, ZsSurface* destination, int x, int y, int transparent, int effect,
                  int parameter, int smooth) {
    // Needed here because the source's size is read below; the other checks are left to
    // ZsSurfaceBlitEx.
    if (!source) return kZsSurfaceBadArgument;
    return ZsSurfaceBlitEx(source, destination, x, y, 0, 0, source->width, source->height, transparent,
                           effect, parameter, smooth);
}

// Copies with transparency off, so key-coloured and see-through pixels arrive as they are, alpha
// byte included. The sizes may differ: what does not fit is clipped, and what is not covered
// stays.
int ZsSurfaceBlitAll(const ZsSurface* source, ZsSurface* destination) {
    return ZsSurfaceBlit(source, destination, 0, 0, 0, kZsInkCopy, 0, 0);
}

// Returns the level in force afterwards, which is lower than the one asked for when the machine
// cannot do it. The change applies to every later blit in the program.
int ZsBlitUseVectorLevel(int level) {
    return UseVectorLevel(level);
}

int ZsBlitVectorLevel() {
    return gVectorLevel;
}
