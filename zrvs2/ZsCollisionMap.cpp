#include "zrvs2/ZsCollisionMap.h"

#include "zrvs2/ZsCollisionMapAsks.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsWindowState.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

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

// ---- the planes, stored by word column (ZsCollisionPlanes::planes); their tests are in
// ZsCollisionMapAsks.h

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

int32_t BandCount(const ZsMask& plane) {
    return (plane.height + kBandRows - 1) >> kBandShift;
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

// ZsMapBandsClearLearning (ZsCollisionMapAsks.h), kept out of line: a scroll's first tests only.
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

int ZsCollisionMapValue(ZsWindow* w, int x, int y) {
    return ZsCollisionMapTestPoint(w, x, y, 0) | ZsCollisionMapTestPoint(w, x, y, 1) << 1;
}

bool ZsMapBandsClearLearning(ZsCollisionPlanes& m, int p, int32_t l, int32_t t, int32_t r, int32_t b) {
    return BandsClearLearning(m, p, l, t, r, b);
}

