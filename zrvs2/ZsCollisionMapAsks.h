#pragma once
// The map's mask tests in line, for the library's sprite tests: a sprite test that has found the
// window's map made and the sprite's mask is answered here without another call that checks the
// same again. Only the library's own sources include this.
#include "zrvs2/ZsMask.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindowState.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// BandsClearInside for a map whose bands a scroll forgot: each forgotten band of the rectangle
// worked out and kept.
[[gnu::visibility("hidden")]] bool ZsMapBandsClearLearning(ZsCollisionPlanes& map, int plane, int32_t left,
                                                           int32_t top, int32_t right, int32_t bottom);

namespace {

// ---- the planes, stored by word column (ZsCollisionPlanes::planes)

inline uint64_t* Column(const ZsMask& plane, int64_t k) {
    return plane.words + k * plane.height;
}

// 64 bits of plane row y from bit `offset` on (bits outside the row are 0), as Bits.
inline uint64_t PlaneBits(const ZsMask& plane, int64_t y, int64_t offset) {
    const int64_t w = offset >> 6;
    const int shift = int(offset & 63);
    const uint64_t lo = w >= 0 && w < plane.wordsPerRow ? Column(plane, w)[y] : 0;
    if (!shift) return lo;
    const uint64_t hi = w + 1 >= 0 && w + 1 < plane.wordsPerRow ? Column(plane, w + 1)[y] : 0;
    return lo >> shift | hi << (64 - shift);
}

// Whether the mask with its top-left corner at plane pixel (ax, ay) meets a set bit: each word
// column of the mask against the plane's words read down their columns. Out of line: most tests
// end at the bands, and their path then keeps its registers for itself.
[[gnu::noinline]] bool PlaneTestMask(const ZsMask& plane, const ZsMask* a, int64_t ax, int64_t ay) {
    const int64_t l = std::max<int64_t>(ax, 0), r = std::min<int64_t>(ax + a->width, plane.width);
    const int64_t t = std::max<int64_t>(ay, 0), b = std::min<int64_t>(ay + a->height, plane.height);
    if (r <= l || b <= t) return false;
    const int32_t stride = a->wordsPerRow, columns = plane.wordsPerRow;
    for (int64_t k = (l - ax) >> 6; k <= (r - 1 - ax) >> 6; ++k) {
        // Word k of a mask row covers the plane's bits from `bit` on: words w and w + 1 of the row.
        const int64_t bit = k * 64 + ax, w = bit >> 6;
        const int s = int(bit & 63);
        const uint64_t* aw = a->words + (t - ay) * stride + k;
        if (w >= 0 && w + 1 < columns) {
            const uint64_t *lo = Column(plane, w) + t, *hi = Column(plane, w + 1) + t;
            if (s == 0) {
                for (int64_t n = b - t; n > 0; --n, aw += stride, ++lo)
                    if (*aw & *lo) return true;
            } else {
                for (int64_t n = b - t; n > 0; --n, aw += stride, ++lo, ++hi)
                    if (*aw & (*lo >> s | *hi << (64 - s))) return true;
            }
            continue;
        }
        for (int64_t y = t; y < b; ++y, aw += stride)
            if (*aw && (*aw & PlaneBits(plane, y, bit))) return true;
    }
    return false;
}

// ---- the band summary of each plane (ZsCollisionPlanes::bands)

constexpr int32_t kBandShift = ZsCollisionPlanes::kBandShift, kBandRows = ZsCollisionPlanes::kBandRows;

// The bands and word columns a rectangle of plane pixels (exclusive, already inside the plane)
// lies in, inclusive.
struct BandSpan {
    int32_t firstBand, lastBand, firstColumn, lastColumn;
};
inline BandSpan SpanOf(int32_t l, int32_t t, int32_t r, int32_t b) {
    return {t >> kBandShift, (b - 1) >> kBandShift, l >> 6, (r - 1) >> 6};
}

// Calls step(word, bits) for the words of a column's band bits that hold bands first to last, with
// the bits of those bands.
template <class Step> inline bool EachBandWord(int32_t first, int32_t last, Step step) {
    for (int32_t i = first >> 6; i <= last >> 6; ++i) {
        const int lo = i == first >> 6 ? first & 63 : 0, hi = i == last >> 6 ? last & 63 : 63;
        const uint64_t bits = (~uint64_t(0) >> (63 - hi)) & (~uint64_t(0) << lo);
        if (!step(size_t(i), bits)) return false;
    }
    return true;
}

// No bit of the plane is set in the rectangle of plane pixels, which lies inside the plane.
inline bool BandsClearInside(ZsCollisionPlanes& m, int p, int32_t l, int32_t t, int32_t r, int32_t b) {
    if (m.bandsForgotten) return ZsMapBandsClearLearning(m, p, l, t, r, b);
    const BandSpan s = SpanOf(l, t, r, b);
    const size_t columns = size_t(m.bandWords[p]);
    const uint64_t* column = m.bands[p].data() + size_t(s.firstColumn) * columns;
    if (s.firstBand >> 6 == s.lastBand >> 6) { // the usual case: the bands in one word of each column
        const uint64_t bits =
            (~uint64_t(0) >> (63 - (s.lastBand & 63))) & (~uint64_t(0) << (s.firstBand & 63));
        column += s.firstBand >> 6;
        for (int32_t k = s.firstColumn; k <= s.lastColumn; ++k, column += columns)
            if (*column & bits) return false;
        return true;
    }
    for (int32_t k = s.firstColumn; k <= s.lastColumn; ++k, column += columns)
        if (!EachBandWord(s.firstBand, s.lastBand,
                          [&](size_t i, uint64_t bits) { return !(column[i] & bits); }))
            return false;
    return true;
}

// Plane pixel of a window point.
inline int64_t PlaneX(const ZsCollisionPlanes& m, int64_t x) {
    return x + m.originX - m.left;
}
inline int64_t PlaneY(const ZsCollisionPlanes& m, int64_t y) {
    return y + m.originY - m.top;
}

// The OR of c >> k for k from 0 to length - 1 (1 to 64): bit i set when one of bits i to
// i + length - 1 of c is.
inline uint64_t Smear(uint64_t c, int length) {
    int covered = 1;
    for (; covered * 2 <= length; covered *= 2) c |= c >> covered;
    return covered < length ? c | c >> (length - covered) : c;
}

// Bit i (i from 0 to n - 1, n at most 64) set when (lo[i] & low) | (hi[i] & high) is not 0; hi
// is read only with high not 0. The rows of a run read down the plane's two word columns, four rows a step.
inline uint64_t RowsMeeting(const uint64_t* lo, uint64_t low, const uint64_t* hi, uint64_t high, int32_t n) {
    uint64_t met = 0;
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i l = _mm_set1_epi64x(int64_t(low)), h = _mm_set1_epi64x(int64_t(high));
    const __m128i zero = _mm_setzero_si128();
    auto equalHalves = [&](int32_t at) { // lanes of 32 bits: all ones where that half of the word is 0
        __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo + at)), l);
        if (high)
            v = _mm_or_si128(v, _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hi + at)), h));
        return _mm_castsi128_ps(_mm_cmpeq_epi32(v, zero));
    };
    // Four words a step: a word is 0 when both its halves are.
    for (; i + 4 <= n; i += 4) {
        const __m128 a = equalHalves(i), b = equalHalves(i + 2);
        const __m128 both = _mm_and_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)),
                                       _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        met |= uint64_t(~_mm_movemask_ps(both) & 15) << i;
    }
    if (i + 2 <= n) {
        const __m128 a = equalHalves(i);
        const __m128 both = _mm_and_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)));
        met |= uint64_t(~_mm_movemask_pd(_mm_castps_pd(both)) & 3) << i;
        i += 2;
    }
#endif
    for (; i < n; ++i) met |= uint64_t(((lo[i] & low) | (high ? hi[i] & high : 0)) != 0) << i;
    return met;
}

// The tests of ZsCollisionMapTestMask for a mask placed at box (its top-left corner the box's, its
// rows the box's from the top), one for each ask's feet and plane: 1 at the first that meets. For a
// map that is made and a mask with words; in line wherever asked: the hot path of every stop test.
[[gnu::always_inline]] inline int MapTestMaskAsks(ZsCollisionPlanes& m, const ZsMask* mask, const ZsRect& box,
                                                  const ZsBackgroundAsk* asks, int count) {
    if (box.right <= box.left) return 0;
    // TestPlaneMask for each ask, the columns worked out once: both planes have the same sides.
    const int64_t px = PlaneX(m, box.left), top = PlaneY(m, box.top);
    const int64_t l = std::max<int64_t>(px, 0), r = std::min<int64_t>(px + mask->width, m.planes[0].width);
    if (l >= r) return 0;
    const int32_t firstColumn = int32_t(l >> 6), lastColumn = int32_t((r - 1) >> 6);
    const bool twoColumns = lastColumn > firstColumn, twoColumnsAtMost = lastColumn - firstColumn <= 1;
    const int32_t height = box.bottom - box.top;
    for (int i = 0; i < count; ++i) {
        // The feet: the bottom rows of the box, and the mask's rows from there on.
        const int foot = asks[i].foot;
        int32_t skip = 0;
        if (foot > 0 && foot < height)
            skip = height - foot;
        else if (height <= 0)
            continue;
        if (skip >= mask->height) continue; // the mask ends above the feet
        const int64_t py = top + skip;
        const int64_t t = std::max<int64_t>(py, 0),
                      b = std::min<int64_t>(py + (mask->height - skip), m.planes[0].height);
        const int p = asks[i].platform ? 1 : 0;
        if (t >= b) continue;
        const int32_t firstBand = int32_t(t) >> kBandShift, lastBand = int32_t(b - 1) >> kBandShift;
        if (twoColumnsAtMost && !m.bandsForgotten && firstBand >> 6 == lastBand >> 6) {
            // BandsClearInside for the mask's one or two word columns.
            const uint64_t bits =
                (~uint64_t(0) >> (63 - (lastBand & 63))) & (~uint64_t(0) << (firstBand & 63));
            const size_t stride = size_t(m.bandWords[p]);
            const uint64_t* word = m.bands[p].data() + size_t(firstColumn) * stride + size_t(firstBand >> 6);
            if (!((word[0] | (twoColumns ? word[stride] : 0)) & bits)) continue;
        } else if (BandsClearInside(m, p, int32_t(l), int32_t(t), int32_t(r), int32_t(b))) {
            continue;
        }
        ZsMask rows = *mask;
        rows.words += ptrdiff_t(skip) * rows.wordsPerRow;
        rows.height -= skip;
        if (PlaneTestMask(m.planes[p], &rows, px, py)) return 1;
    }
    return 0;
}

// The test of ZsCollisionMapTestMask at (x, y), (x, y + 1) ... (x, y + count - 1), count 1 to 64,
// answered together: bit i of hits for (x, y + i). False, with nothing answered, for a mask wider
// than a word or a run that reads more than 64 rows of the plane. For a map that is made and a mask
// with words.
[[gnu::always_inline]] inline bool MapTestMaskRun(const ZsCollisionPlanes& m, const ZsMask* mask, int64_t x,
                                                  int64_t y, int skipRows, int platform, int count,
                                                  uint64_t* hits) {
    *hits = 0;
    const int32_t skip = std::max(skipRows, 0);
    if (skip >= mask->height) return true;
    const int32_t height = mask->height - skip, span = count - 1 + height; // the plane rows the run reads
    if (mask->wordsPerRow != 1 || count < 1 || count > 64 || span > 64) return false;
    const ZsMask& plane = m.planes[platform ? 1 : 0];
    const int64_t px = PlaneX(m, x), py = PlaneY(m, y) + skip;
    if (std::max<int64_t>(px, 0) >= std::min<int64_t>(px + mask->width, plane.width)) return true;
    // Mask row r meets at place i when it meets run row i + r (plane row py + i + r): each stretch of
    // equal mask rows r0 .. r1 - 1 is tested once against the run rows it reaches, bit k for run
    // row r0 + k, and its meetings spread over the places. Rows outside the plane meet nothing.
    const int32_t stride = plane.wordsPerRow;
    const int32_t from = int32_t(std::clamp<int64_t>(-py, 0, span)),
                  to = int32_t(std::clamp<int64_t>(plane.height - py, from, span));
    const int64_t word = px >> 6;
    const int shift = int(px & 63);
    const bool inside = word >= 0 && word + 1 < stride;
    const uint64_t* rows = mask->Row(skip);
    uint64_t found = 0;
    for (int32_t r0 = 0, r1; r0 < height; r0 = r1) {
        const uint64_t bits = rows[r0];
        for (r1 = r0 + 1; r1 < height && rows[r1] == bits; ++r1) {
        }
        if (!bits) continue;
        const int32_t first = std::max(r0, from), last = std::min(r1 - 2 + count, to - 1);
        if (first > last) continue;
        uint64_t met = 0;
        if (inside) {
            // The mask row moved onto the two plane words it straddles, not each plane row shifted;
            // the run's rows read down the plane's word columns.
            const uint64_t low = bits << shift, high = shift ? bits >> (64 - shift) : 0;
            const int64_t at = py + first; // plane row of run row first
            met = RowsMeeting(Column(plane, word) + at, low, Column(plane, word + 1) + at, high,
                              last - first + 1);
        } else {
            for (int32_t q = last; q >= first; --q)
                met = met << 1 | uint64_t((bits & PlaneBits(plane, py + q, px)) != 0);
        }
        found |= Smear(met << (first - r0), r1 - r0);
    }
    *hits = count == 64 ? found : found & ((uint64_t(1) << count) - 1);
    return true;
}

} // namespace
