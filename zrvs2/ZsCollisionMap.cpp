#include "zrvs2/ZsCollisionMap.h"

#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsWindowState.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kPlatformRows = 6;

// 64 bits of a mask row from bit `offset` on (bits outside the row are 0).
uint64_t Bits(const uint64_t* row, int32_t words, int64_t offset) {
    const int64_t w = offset >> 6; // rounds down, also below 0
    const int shift = int(offset & 63);
    const uint64_t lo = w >= 0 && w < words ? row[w] : 0;
    if (!shift) return lo;
    const uint64_t hi = w + 1 >= 0 && w + 1 < words ? row[w + 1] : 0;
    return lo >> shift | hi << (64 - shift);
}

// Bits of word k that lie in columns [left, right).
uint64_t Columns(int32_t k, int32_t left, int32_t right) {
    const int32_t first = k * 64;
    uint64_t m = ~uint64_t(0);
    if (left > first) m &= left - first >= 64 ? 0 : ~uint64_t(0) << (left - first);
    if (right < first + 64) m &= right - first <= 0 ? 0 : ~uint64_t(0) >> (64 - (right - first));
    return m;
}

// ---- the planes, stored by word column (ZsCollisionPlanes::planes)

uint64_t* Column(const ZsMask& plane, int64_t k) {
    return plane.words + k * plane.height;
}

// 64 bits of plane row y from bit `offset` on (bits outside the row are 0), as Bits.
uint64_t PlaneBits(const ZsMask& plane, int64_t y, int64_t offset) {
    const int64_t w = offset >> 6;
    const int shift = int(offset & 63);
    const uint64_t lo = w >= 0 && w < plane.wordsPerRow ? Column(plane, w)[y] : 0;
    if (!shift) return lo;
    const uint64_t hi = w + 1 >= 0 && w + 1 < plane.wordsPerRow ? Column(plane, w + 1)[y] : 0;
    return lo >> shift | hi << (64 - shift);
}

// A rectangle inside the plane (exclusive, not empty) set (value 1) or cleared.
void PlaneSetRect(const ZsMask& plane, int32_t l, int32_t t, int32_t r, int32_t b, int value) {
    for (int32_t k = l >> 6; k <= (r - 1) >> 6; ++k) {
        const uint64_t bits = Columns(k, l, r);
        uint64_t* column = Column(plane, k);
        for (int32_t y = t; y < b; ++y) column[y] = value ? column[y] | bits : column[y] & ~bits;
    }
}

// Whether a rectangle inside the plane (exclusive, not empty) holds a set bit.
bool PlaneTestRect(const ZsMask& plane, int32_t l, int32_t t, int32_t r, int32_t b) {
    for (int32_t k = l >> 6; k <= (r - 1) >> 6; ++k) {
        const uint64_t bits = Columns(k, l, r);
        const uint64_t* column = Column(plane, k);
        for (int32_t y = t; y < b; ++y)
            if (column[y] & bits) return true;
    }
    return false;
}

// Whether the mask with its top-left corner at plane pixel (ax, ay) meets a set bit: each word
// column of the mask against the plane's words read down their columns.
bool PlaneTestMask(const ZsMask& plane, const ZsMask* a, int64_t ax, int64_t ay) {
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

// Moves the plane's contents by (dx, dy), as ZsMaskScroll does a mask's: what comes in is clear.
// Down each column, then across the columns a whole column at a time.
void PlaneScroll(const ZsMask& plane, int dx, int dy) {
    const int32_t columns = plane.wordsPerRow, height = plane.height;
    if (int64_t(dx) <= -int64_t(plane.width) || int64_t(dx) >= plane.width ||
        int64_t(dy) <= -int64_t(height) || int64_t(dy) >= height) {
        std::memset(plane.words, 0, size_t(columns) * size_t(height) * sizeof(uint64_t));
        return;
    }
    if (dy) {
        const size_t kept = size_t(height - std::abs(dy));
        for (int32_t k = 0; k < columns; ++k) {
            uint64_t* column = Column(plane, k);
            if (dy > 0) {
                std::memmove(column + dy, column, kept * sizeof(uint64_t));
                std::memset(column, 0, size_t(dy) * sizeof(uint64_t));
            } else {
                std::memmove(column, column - dy, kept * sizeof(uint64_t));
                std::memset(column + kept, 0, size_t(-dy) * sizeof(uint64_t));
            }
        }
    }
    if (!dx) return;
    // Column k of the result is made of columns k + shift and k + shift + 1, from bit `bit` on.
    const int64_t shift = -int64_t(dx) >> 6; // floor
    const int bit = int(-int64_t(dx) & 63);
    auto make = [&](int32_t k) {
        uint64_t* to = Column(plane, k);
        const int64_t i = k + shift;
        const uint64_t* lo = i >= 0 && i < columns ? Column(plane, i) : nullptr;
        const uint64_t* hi = bit && i + 1 >= 0 && i + 1 < columns ? Column(plane, i + 1) : nullptr;
        for (int32_t y = 0; y < height; ++y) to[y] = (lo ? lo[y] >> bit : 0) | (hi ? hi[y] << (64 - bit) : 0);
    };
    // Moving right reads columns at or before the one made: back to front; moving left, front to back.
    if (dx > 0)
        for (int32_t k = columns; k-- > 0;) make(k);
    else
        for (int32_t k = 0; k < columns; ++k) make(k);
    if (plane.width & 63) {
        const uint64_t keep = (uint64_t(1) << (plane.width & 63)) - 1;
        uint64_t* last = Column(plane, columns - 1);
        for (int32_t y = 0; y < height; ++y) last[y] &= keep;
    }
}

// ---- the band summary of each plane (ZsCollisionPlanes::bands)

constexpr int32_t kBandShift = ZsCollisionPlanes::kBandShift, kBandRows = ZsCollisionPlanes::kBandRows;

int32_t BandCount(const ZsMask& plane) {
    return (plane.height + kBandRows - 1) >> kBandShift;
}

// The bands and word columns a rectangle of plane pixels (exclusive, already inside the plane)
// lies in, inclusive.
struct BandSpan {
    int32_t firstBand, lastBand, firstColumn, lastColumn;
};
BandSpan SpanOf(int32_t l, int32_t t, int32_t r, int32_t b) {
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

void MarkBands(ZsCollisionPlanes& m, int p, int32_t l, int32_t t, int32_t r, int32_t b) {
    const BandSpan s = SpanOf(l, t, r, b);
    for (int32_t k = s.firstColumn; k <= s.lastColumn; ++k) {
        const size_t column = size_t(k) * size_t(m.bandWords[p]);
        EachBandWord(s.firstBand, s.lastBand, [&](size_t i, uint64_t bits) {
            m.bands[p][column + i] |= bits;
            m.unknown[p][column + i] &= ~bits;
            return true;
        });
    }
}

// Whether any bit of the plane is set in band `band`, word column k.
bool BandWorkedOut(const ZsMask& plane, int32_t band, int32_t k) {
    const int32_t top = band << kBandShift, bottom = std::min(top + kBandRows, plane.height);
    uint64_t any = 0;
    const uint64_t* column = Column(plane, k);
    for (int32_t y = top; y < bottom; ++y) any |= column[y];
    return any != 0;
}

void LearnBand(ZsCollisionPlanes& m, int p, int32_t band, int32_t k) {
    const size_t at = size_t(k) * size_t(m.bandWords[p]) + size_t(band >> 6);
    const uint64_t bit = uint64_t(1) << (band & 63);
    m.bands[p][at] = BandWorkedOut(m.planes[p], band, k) ? m.bands[p][at] | bit : m.bands[p][at] & ~bit;
    m.unknown[p][at] &= ~bit;
}

// Works the bands of a rectangle out again from the plane's words, after bits were cleared.
void RemakeBands(ZsCollisionPlanes& m, int p, int32_t l, int32_t t, int32_t r, int32_t b) {
    const BandSpan s = SpanOf(l, t, r, b);
    for (int32_t band = s.firstBand; band <= s.lastBand; ++band)
        for (int32_t k = s.firstColumn; k <= s.lastColumn; ++k) LearnBand(m, p, band, k);
}

void ClearBands(ZsCollisionPlanes& m) {
    m.bandsForgotten = false;
    for (int p = 0; p < 2; ++p) {
        m.bandWords[p] = (BandCount(m.planes[p]) + 63) >> 6;
        const size_t words = size_t(m.bandWords[p]) * size_t(m.planes[p].wordsPerRow);
        m.bands[p].assign(words, 0);
        m.unknown[p].assign(words, 0);
    }
}

// A scroll moves the bits across bands and word columns: each band is worked out again when a
// test first reads it, so that a scroll costs no more than the bands the tests then read.
void ForgetBands(ZsCollisionPlanes& m) {
    m.bandsForgotten = true;
    for (int p = 0; p < 2; ++p) std::fill(m.unknown[p].begin(), m.unknown[p].end(), ~uint64_t(0));
}

void WroteBands(ZsCollisionPlanes& m, int p, int value, int32_t l, int32_t t, int32_t r, int32_t b) {
    if (value)
        MarkBands(m, p, l, t, r, b);
    else
        RemakeBands(m, p, l, t, r, b);
}

// BandsClearInside for a map whose bands a scroll forgot: each forgotten band of the rectangle
// worked out and kept.
[[gnu::noinline]] bool BandsClearLearning(ZsCollisionPlanes& m, int p, int32_t l, int32_t t, int32_t r,
                                          int32_t b) {
    const BandSpan s = SpanOf(l, t, r, b);
    bool clear = true;
    for (int32_t k = s.firstColumn; k <= s.lastColumn; ++k) {
        const size_t column = size_t(k) * size_t(m.bandWords[p]);
        EachBandWord(s.firstBand, s.lastBand, [&](size_t i, uint64_t bits) {
            for (uint64_t forgotten = m.unknown[p][column + i] & bits; forgotten; forgotten &= forgotten - 1)
                LearnBand(m, p, int32_t(i * 64) + std::countr_zero(forgotten), k);
            clear = clear && !(m.bands[p][column + i] & bits);
            return true;
        });
    }
    return clear;
}

// No bit of the plane is set in the rectangle of plane pixels, which lies inside the plane.
inline bool BandsClearInside(ZsCollisionPlanes& m, int p, int32_t l, int32_t t, int32_t r, int32_t b) {
    if (m.bandsForgotten) return BandsClearLearning(m, p, l, t, r, b);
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

// The same for any rectangle, clipped here to the plane.
bool BandsClear(ZsCollisionPlanes& m, int p, int64_t l, int64_t t, int64_t r, int64_t b) {
    const ZsMask& plane = m.planes[p];
    l = std::max<int64_t>(l, 0), t = std::max<int64_t>(t, 0);
    r = std::min<int64_t>(r, plane.width), b = std::min<int64_t>(b, plane.height);
    return l >= r || t >= b || BandsClearInside(m, p, int32_t(l), int32_t(t), int32_t(r), int32_t(b));
}

ZsRect Extent(const ZsWindow* w) {
    if (w->mapMode == ZsMapMode::kArea) return w->area;
    const ZsRect view = ZsViewRect(w);
    return {-w->marginX, -w->marginY, view.right + w->marginX, view.bottom + w->marginY};
}

bool Make(ZsWindow* w) {
    ZsCollisionPlanes& map = w->map;
    const ZsRect e = Extent(w);
    const int64_t width = int64_t(e.right) - e.left, height = int64_t(e.bottom) - e.top;
    if (width < 1 || height < 1 || width > kZsSurfaceMaxSide || height > kZsSurfaceMaxSide ||
        width * height > kZsSurfaceMaxPixels) {
        ZsFreeWindowMap(w);
        return false;
    }
    if (map.made && map.planes[0].width == width && map.planes[0].height == height) {
        for (ZsMask& plane : map.planes)
            std::memset(plane.words, 0, size_t(plane.wordsPerRow) * size_t(plane.height) * sizeof(uint64_t));
    } else {
        ZsFreeWindowMap(w);
        if (ZsMaskCreate(&map.planes[0], int(width), int(height)) != kZsSurfaceOk ||
            ZsMaskCreate(&map.planes[1], int(width), int(height)) != kZsSurfaceOk) {
            ZsFreeWindowMap(w);
            return false;
        }
        map.made = true;
    }
    if (!TryGrowing([&] { ClearBands(map); })) {
        ZsFreeWindowMap(w);
        return false;
    }
    map.left = e.left, map.top = e.top;
    return true;
}

ZsCollisionPlanes* Planes(ZsWindow* w) {
    if (!w) return nullptr;
    if (!w->map.made && !Make(w)) return nullptr;
    return &w->map;
}

// Plane pixel of a window point.
int64_t PlaneX(const ZsCollisionPlanes& m, int64_t x) {
    return x + m.originX - m.left;
}
int64_t PlaneY(const ZsCollisionPlanes& m, int64_t y) {
    return y + m.originY - m.top;
}

// Where writes may go, in plane pixels: the whole plane, or for a map of the view the window's
// drawing limit, whose edges on the view's border reach into the margins.
ZsRect WriteLimit(ZsWindow* w, const ZsCollisionPlanes& m) {
    ZsRect limit{0, 0, m.planes[0].width, m.planes[0].height};
    if (w->mapMode != ZsMapMode::kView) return limit;
    const ZsRect view = ZsViewRect(w), l = ZsWindowLimit(w);
    const int64_t left = l.left <= 0 ? INT32_MIN : PlaneX(m, l.left),
                  top = l.top <= 0 ? INT32_MIN : PlaneY(m, l.top);
    const int64_t right = l.right >= view.right ? INT32_MAX : PlaneX(m, l.right),
                  bottom = l.bottom >= view.bottom ? INT32_MAX : PlaneY(m, l.bottom);
    limit.left = int32_t(std::clamp<int64_t>(left, 0, limit.right));
    limit.top = int32_t(std::clamp<int64_t>(top, 0, limit.bottom));
    limit.right = int32_t(std::clamp<int64_t>(right, limit.left, limit.right));
    limit.bottom = int32_t(std::clamp<int64_t>(bottom, limit.top, limit.bottom));
    return limit;
}

// Writes a rectangle of window coordinates (exclusive) into the planes.
void WriteRect(ZsWindow* w, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int planes, int value) {
    ZsCollisionPlanes* m = Planes(w);
    if (!m) return;
    const ZsRect limit = WriteLimit(w, *m);
    const int32_t l = int32_t(std::clamp<int64_t>(PlaneX(*m, x1), limit.left, limit.right));
    const int32_t t = int32_t(std::clamp<int64_t>(PlaneY(*m, y1), limit.top, limit.bottom));
    const int32_t r = int32_t(std::clamp<int64_t>(PlaneX(*m, x2), l, limit.right));
    const int32_t b = int32_t(std::clamp<int64_t>(PlaneY(*m, y2), t, limit.bottom));
    if (l >= r || t >= b) return;
    for (int p = 0; p < 2; ++p) {
        if (!(planes >> p & 1)) continue;
        PlaneSetRect(m->planes[p], l, t, r, b, value >> p & 1);
        WroteBands(*m, p, value >> p & 1, l, t, r, b);
    }
}

// Writes the set bits of a mask, top-left corner at window point (x, y), into the planes.
void WriteMask(ZsWindow* w, const ZsMask* mask, int x, int y, int planes, int value) {
    ZsCollisionPlanes* m = Planes(w);
    if (!m || !mask || !mask->words || mask->width < 1 || mask->height < 1) return;
    const ZsRect limit = WriteLimit(w, *m);
    const int64_t px = PlaneX(*m, x), py = PlaneY(*m, y);
    const int32_t l = int32_t(std::clamp<int64_t>(px, limit.left, limit.right));
    const int32_t t = int32_t(std::clamp<int64_t>(py, limit.top, limit.bottom));
    const int32_t r = int32_t(std::clamp<int64_t>(px + mask->width, l, limit.right));
    const int32_t b = int32_t(std::clamp<int64_t>(py + mask->height, t, limit.bottom));
    if (l >= r || t >= b) return;
    for (int32_t yy = t; yy < b; ++yy) {
        const uint64_t* source = mask->Row(int32_t(yy - py));
        for (int32_t k = l >> 6; k <= (r - 1) >> 6; ++k) {
            const uint64_t bits = Bits(source, mask->wordsPerRow, int64_t(k) * 64 - px) & Columns(k, l, r);
            for (int p = 0; p < 2; ++p) {
                if (!(planes >> p & 1)) continue;
                uint64_t& word = Column(m->planes[p], k)[yy];
                word = (value >> p & 1) ? word | bits : word & ~bits;
            }
        }
    }
    for (int p = 0; p < 2; ++p)
        if (planes >> p & 1) WroteBands(*m, p, value >> p & 1, l, t, r, b);
}

void WritePlatform(ZsWindow* w, const ZsMask* platform, int x, int y) {
    WriteMask(w, platform, x, y, 1, 0);
    WriteMask(w, platform, x, y, 2, 2);
}

} // namespace

void ZsFreeWindowMap(ZsWindow* w) {
    for (ZsMask& plane : w->map.planes) ZsMaskFree(&plane);
    ClearBands(w->map);
    w->map.made = false;
}

void ZsScrollWindowMap(ZsWindow* w, int dx, int dy) {
    if (!w->map.made || w->mapMode != ZsMapMode::kView) return;
    for (const ZsMask& plane : w->map.planes) PlaneScroll(plane, dx, dy);
    // Worked out again from each plane as it now stands, the one that scrolled and one cleared alike.
    ForgetBands(w->map);
}

void ZsCollisionMapReset(ZsWindow* w, int) {
    if (w) Make(w);
}

void ZsCollisionMapSetOrigin(ZsWindow* w, int x, int y) {
    if (!w) return;
    w->map.originX = x;
    w->map.originY = y;
}

void ZsCollisionMapSetRect(ZsWindow* w, int x1, int y1, int x2, int y2, int value) {
    if (!w) return;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    WriteRect(w, x1, y1, int64_t(x2) + 1, int64_t(y2) + 1, 3, value);
}

void ZsCollisionMapAddMask(ZsWindow* w, const ZsMask* mask, int x, int y, int planes, int value) {
    WriteMask(w, mask, x, y, planes, value);
}

void ZsCollisionMapSetImage(ZsWindow* w, int image, int x, int y, int value) {
    if (w) WriteMask(w, ZsImageGetMask(w->instance, image, 0), x, y, 3, value);
}

void ZsCollisionMapSetPlatformMask(ZsWindow* w, const ZsMask* mask, int x, int y) {
    if (!w || !mask || !mask->words) return;
    ZsMask platform{};
    if (ZsMaskMakePlatform(&platform, mask, kPlatformRows) == kZsSurfaceOk) WritePlatform(w, &platform, x, y);
    ZsMaskFree(&platform);
}

void ZsCollisionMapSetPlatformImage(ZsWindow* w, int image, int x, int y) {
    if (w) WritePlatform(w, ZsImageGetMask(w->instance, image, 1), x, y);
}

int ZsCollisionMapTestPoint(ZsWindow* w, int x, int y, int platform) {
    if (!w || !w->map.made) return 0;
    const ZsCollisionPlanes& m = w->map;
    const int64_t px = PlaneX(m, x), py = PlaneY(m, y);
    if (px < 0 || py < 0 || px >= m.planes[0].width || py >= m.planes[0].height) return 0;
    return int(Column(m.planes[platform ? 1 : 0], px >> 6)[py] >> (px & 63) & 1);
}

int ZsCollisionMapTestRect(ZsWindow* w, int x, int y, int width, int height, int platform) {
    if (!w || !w->map.made || width <= 0 || height <= 0) return 0;
    ZsCollisionPlanes& m = w->map;
    // Cut to the plane in 64 bits: the mask test takes ints.
    const int64_t px = PlaneX(m, x), py = PlaneY(m, y);
    const int64_t l = std::max<int64_t>(px, 0), t = std::max<int64_t>(py, 0);
    const int64_t r = std::min<int64_t>(px + width, m.planes[0].width),
                  b = std::min<int64_t>(py + height, m.planes[0].height);
    if (l >= r || t >= b || BandsClear(m, platform ? 1 : 0, l, t, r, b)) return 0;
    return PlaneTestRect(m.planes[platform ? 1 : 0], int32_t(l), int32_t(t), int32_t(r), int32_t(b));
}

namespace {

// The mask from its row skip on (0 <= skip < height), its top-left corner at plane pixel (px, top),
// against plane p.
inline int TestPlaneMask(ZsCollisionPlanes& m, const ZsMask* mask, int64_t px, int64_t top, int32_t skip,
                         int p) {
    const ZsMask& plane = m.planes[p];
    const int64_t py = top + skip;
    const int64_t l = std::max<int64_t>(px, 0), t = std::max<int64_t>(py, 0);
    const int64_t r = std::min<int64_t>(px + mask->width, plane.width),
                  b = std::min<int64_t>(py + (mask->height - skip), plane.height);
    if (l >= r || t >= b || BandsClearInside(m, p, int32_t(l), int32_t(t), int32_t(r), int32_t(b))) return 0;
    ZsMask rows = *mask;
    rows.words += ptrdiff_t(skip) * rows.wordsPerRow;
    rows.height -= skip;
    return PlaneTestMask(plane, &rows, px, py);
}

} // namespace

int ZsCollisionMapTestMask(ZsWindow* w, const ZsMask* mask, int x, int y, int skipRows, int platform) {
    if (!w || !w->map.made || !mask || !mask->words) return 0;
    const int32_t skip = std::max(skipRows, 0);
    if (skip >= mask->height) return 0;
    ZsCollisionPlanes& m = w->map;
    return TestPlaneMask(m, mask, PlaneX(m, x), PlaneY(m, y), skip, platform ? 1 : 0);
}

int ZsCollisionMapTestMaskAsks(ZsWindow* w, const ZsMask* mask, const ZsRect& box,
                               const ZsBackgroundAsk* asks, int count) {
    if (!w || !w->map.made || !mask || !mask->words || box.right <= box.left) return 0;
    ZsCollisionPlanes& m = w->map;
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
            const uint64_t bits = (~uint64_t(0) >> (63 - (lastBand & 63))) & (~uint64_t(0) << (firstBand & 63));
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

namespace {

// The OR of c >> k for k from 0 to length - 1 (1 to 64): bit i set when one of bits i to
// i + length - 1 of c is.
uint64_t Smear(uint64_t c, int length) {
    int covered = 1;
    for (; covered * 2 <= length; covered *= 2) c |= c >> covered;
    return covered < length ? c | c >> (length - covered) : c;
}

// Bit i (i from 0 to n - 1, n at most 64) set when (lo[i] & low) | (hi[i] & high) is not 0; hi
// is read only with high not 0. The rows of a run read down the plane's two word columns, four rows a step.
uint64_t RowsMeeting(const uint64_t* lo, uint64_t low, const uint64_t* hi, uint64_t high, int32_t n) {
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

} // namespace

bool ZsCollisionMapTestMaskRun(ZsWindow* w, const ZsMask* mask, int64_t x, int64_t y, int skipRows, int platform,
                               int count, uint64_t* hits) {
    *hits = 0;
    if (!w || !w->map.made || !mask || !mask->words) return true;
    const int32_t skip = std::max(skipRows, 0);
    if (skip >= mask->height) return true;
    const int32_t height = mask->height - skip, span = count - 1 + height; // the plane rows the run reads
    if (mask->wordsPerRow != 1 || count < 1 || count > 64 || span > 64) return false;
    const ZsCollisionPlanes& m = w->map;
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

int ZsCollisionMapValue(ZsWindow* w, int x, int y) {
    return ZsCollisionMapTestPoint(w, x, y, 0) | ZsCollisionMapTestPoint(w, x, y, 1) << 1;
}
