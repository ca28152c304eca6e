/*
 * Draws surfaces scaled and turned about a hot spot. MakeGeometry maps the image's corners forward
 * to find the drawn box, and Render walks that box, mapping each pixel back to the source, so the
 * result has no holes. Transform joins the two: geometry first, then a surface of that size, then
 * the pixels. A transformed blit builds such a surface as a temporary and hands it to
 * ZsSurfaceBlit, which does the clipping and the ink. Size queries use the same geometry without
 * drawing, which keeps their answers equal to what is drawn.
 */
#include "zrvs2/ZsBlitTransform.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Render divides by the scales. At this limit one drawn pixel steps 4096 source pixels, 2^44 in
// 32.32 fixed point, well inside 64 bits.
constexpr double kMinScale = 1.0 / 4096;
constexpr double kOne = 4294967296.0; // 32.32 fixed point

// The drawn box of an image turned about its hot spot, and the inverse mapping from drawn
// pixel centres back to source positions.
struct Geometry {
    double c = 1, s = 0, sx = 1, sy = 1;
    int64_t minX = 0, minY = 0; // drawn box corner relative to the hot spot
    int32_t w = 0, h = 0;
    int32_t hotX = 0, hotY = 0; // source hot spot
};

// Removes floating-point noise before floor and ceil: an edge at 32.000000001 would otherwise make
// the box 33 wide instead of 32.
double Snap(double v) {
    const double r = std::nearbyint(v);
    return std::fabs(v - r) < 1e-7 ? r : v;
}

// On false, g may be partly filled and must not be used.
bool MakeGeometry(int width, int height, int hotX, int hotY, int angle, float scaleX, float scaleY,
                  Geometry& g) {
    if (width < 1 || height < 1 || !std::isfinite(scaleX) || !std::isfinite(scaleY)) return false;
    if (std::fabs(scaleX) < kMinScale || std::fabs(scaleY) < kMinScale) return false;
    // The remainder keeps the sign of a negative angle, so a turn is added: -90 becomes 270.
    const int a = ((angle % 360) + 360) % 360;
    switch (a) { // exact quarter turns: no rounding of cos and sin
        case 0: g.c = 1, g.s = 0; break;
        case 90: g.c = 0, g.s = 1; break;
        case 180: g.c = -1, g.s = 0; break;
        case 270: g.c = 0, g.s = -1; break;
        default: g.c = std::cos(a * kPi / 180), g.s = std::sin(a * kPi / 180); break;
    }
    g.sx = scaleX, g.sy = scaleY, g.hotX = hotX, g.hotY = hotY;
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    // Bit 0 of corner picks the right edge, bit 1 the bottom. A 32 x 16 image with hot spot (0, 0)
    // turned by 90 spans X 0..16 and Y -32..0: a box 16 wide and 32 high, with minY -32.
    for (int corner = 0; corner < 4; ++corner) {
        const double x = double((corner & 1) ? width : 0) - hotX,
                     y = double((corner & 2) ? height : 0) - hotY;
        // Counter-clockwise on screen, where y grows downwards.
        const double X = g.sx * x * g.c + g.sy * y * g.s, Y = -g.sx * x * g.s + g.sy * y * g.c;
        minX = std::min(minX, X), maxX = std::max(maxX, X), minY = std::min(minY, Y),
        maxY = std::max(maxY, Y);
    }
    minX = std::floor(Snap(minX)), maxX = std::ceil(Snap(maxX));
    minY = std::floor(Snap(minY)), maxY = std::ceil(Snap(maxY));
    const double w = maxX - minX, h = maxY - minY;
    // Tested as doubles, since a huge scale would overflow the int32_t fields.
    if (w < 1 || h < 1 || w > kZsSurfaceMaxSide || h > kZsSurfaceMaxSide ||
        w * h > double(kZsSurfaceMaxPixels))
        return false;
    // Fill later narrows the negated corner to int32_t, which this bound makes fit.
    if (std::fabs(minX) > 1e9 || std::fabs(minY) > 1e9) return false;
    g.minX = int64_t(minX), g.minY = int64_t(minY), g.w = int32_t(w), g.h = int32_t(h);
    return true;
}

enum SourceMode { kOpaqueSource, kKeyedSource, kAlphaSource };

struct Sampler {
    const ZsSurface* src;
    SourceMode mode;
    // Answers 0..255. The key is compared without the pixel's alpha, so a key with bits outside
    // the rgb mask would never match.
    uint32_t Opacity(ZsPixel p) const {
        switch (mode) {
            case kKeyedSource: return (p & kZsRgbMask) == src->key ? 0 : 255;
            case kAlphaSource: return ZsPixelA(p);
            default: return 255;
        }
    }
    bool Inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < src->width && y < src->height; }
};

// Writes the transformed source into out (sized g.w x g.h). Keyed sources give keyed output;
// the others alpha, with 0 outside.
void Render(const Geometry& g, const Sampler& sm, bool smooth, ZsSurface* out) {
    // Source steps for one drawn pixel right (u) and one down (v), from the inverse of
    // MakeGeometry's mapping. Unturned at scale 2, dxu is half a source pixel: drawn pixels 0 and
    // 1 sample x 0.25 and 0.75, both in source pixel 0.
    const int64_t dxu = std::llround(g.c / g.sx * kOne), dyu = std::llround(g.s / g.sy * kOne);
    const int64_t dxv = std::llround(-g.s / g.sx * kOne), dyv = std::llround(g.c / g.sy * kOne);
    const double px = 0.5 + double(g.minX), py = 0.5 + double(g.minY);
    const int64_t x0 = std::llround((g.hotX + (px * g.c - py * g.s) / g.sx) * kOne);
    const int64_t y0 = std::llround((g.hotY + (px * g.s + py * g.c) / g.sy) * kOne);
    const bool keyed = sm.mode == kKeyedSource;
    const ZsPixel empty = keyed ? (sm.src->key | kZsAlphaMask) : 0;
    const int64_t half = int64_t(1) << 31;
    for (int32_t v = 0; v < g.h; ++v) {
        ZsPixel* row = out->Row(v);
        int64_t fx = x0 + v * dxv, fy = y0 + v * dyv;
        for (int32_t u = 0; u < g.w; ++u, fx += dxu, fy += dyu) {
            // The shift rounds down below zero too, so -0.25 gives -1 and counts as outside
            // instead of landing in pixel 0.
            const int64_t ix = fx >> 32, iy = fy >> 32;
            const bool in = sm.Inside(ix, iy);
            const ZsPixel nearest = in ? sm.src->Row(int32_t(iy))[ix] : empty;
            if (!smooth) {
                // The result has alpha, so an opaque source's own top byte is overridden.
                row[u] = !in ? empty : sm.mode == kOpaqueSource ? nearest | kZsAlphaMask : nearest;
                continue;
            }
            if (keyed && (!in || sm.Opacity(nearest) == 0)) {
                row[u] = empty; // which pixels show is the plain sampling's choice
                continue;
            }
            // Four neighbours weighed by distance and opacity; outside the image is see-through.
            const int64_t bx = fx - half, by = fy - half;
            // Taking off half a pixel measures from pixel centres. Position 1.25 becomes 0.75: i0
            // is 0 and wx 192, so pixel 1 gets 192/256 of the weight and pixel 0 gets 64/256.
            const int64_t i0 = bx >> 32, j0 = by >> 32;
            const uint32_t wx = uint32_t(bx >> 24) & 255, wy = uint32_t(by >> 24) & 255;
            uint64_t r = 0, gr = 0, b = 0, total = 0;
            for (int k = 0; k < 4; ++k) {
                const int64_t i = i0 + (k & 1), j = j0 + (k >> 1);
                if (!sm.Inside(i, j)) continue;
                const ZsPixel p = sm.src->Row(int32_t(j))[i];
                // Weighing by opacity keeps the hidden colour of transparent pixels out of the
                // mix.
                const uint64_t w =
                    uint64_t((k & 1) ? wx : 256 - wx) * ((k >> 1) ? wy : 256 - wy) * sm.Opacity(p);
                r += w * ZsPixelR(p), gr += w * ZsPixelG(p), b += w * ZsPixelB(p), total += w;
            }
            if (total == 0) {
                row[u] = empty;
                continue;
            }
            ZsPixel mixed = ZsMakePixel(uint32_t(r / total), uint32_t(gr / total), uint32_t(b / total), 0);
            if (keyed) {
                if ((mixed & kZsRgbMask) == sm.src->key)
                    mixed ^= 1; // a mixed colour must not turn see-through
                row[u] = mixed | kZsAlphaMask;
            } else {
                // Distance weights add up to 65536, so dividing by that leaves the mean opacity:
                // 255 inside an opaque image, 127 where half the weight falls outside.
                row[u] = mixed | uint32_t(total / (256 * 256)) << 24;
            }
        }
    }
}

int Transform(ZsSurface* out, const ZsSurface* src, SourceMode mode, int hotX, int hotY, int angle,
              float scaleX, float scaleY, int smooth, Geometry& g) {
    // The source is still read after out has been created, so they must differ.
    if (!out || !src || !src->pixels || out == src) return kZsSurfaceBadArgument;
    if (!MakeGeometry(src->width, src->height, hotX, hotY, angle, scaleX, scaleY, g))
        return kZsSurfaceBadSize;
    const ZsPrototype prototype{src->depth, 2, 0};
    int result = ZsSurfaceCreate(out, g.w, g.h, &prototype);
    if (result != kZsSurfaceOk) return result;
    out->hasKey = mode == kKeyedSource;
    out->key = src->key;
    out->hasAlpha = mode != kKeyedSource;
    Render(g, Sampler{src, mode}, smooth != 0, out);
    return kZsSurfaceOk;
}

void Fill(const Geometry& g, int actionX, int actionY, ZsTransformInfo* info) {
    info->width = g.w, info->height = g.h;
    info->hotX = int32_t(-g.minX), info->hotY = int32_t(-g.minY);
    const double x = actionX - g.hotX, y = actionY - g.hotY;
    const double X = g.sx * x * g.c + g.sy * y * g.s, Y = -g.sx * x * g.s + g.sy * y * g.c;
    // Halves round up on both sides of zero: -2.5 gives -2.
    info->actionX = int32_t(std::floor(Snap(X - double(g.minX)) + 0.5));
    info->actionY = int32_t(std::floor(Snap(Y - double(g.minY)) + 0.5));
}

int ClampInt(int64_t v) {
    return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Alpha wins when a surface has both alpha and a key.
SourceMode ModeOf(const ZsSurface* s) {
    return s->hasAlpha ? kAlphaSource : s->hasKey ? kKeyedSource : kOpaqueSource;
}

} // namespace

int ZsTransformGetInfo(int width, int height, int hotX, int hotY, int actionX, int actionY, int angle,
                       float scaleX, float scaleY, ZsTransformInfo* info) {
    if (!info) return 0;
    // Unturned and unscaled the drawn image is the image itself, with the same limits. Movements
    // ask this for every object every loop, and the rounding below is most of its cost.
    if (angle % 360 == 0 && scaleX == 1.0f && scaleY == 1.0f) {
        // These limits must match MakeGeometry's. Widening comes before the product and abs, which
        // could overflow an int.
        if (width < 1 || height < 1 || width > kZsSurfaceMaxSide || height > kZsSurfaceMaxSide ||
            int64_t(width) * height > kZsSurfaceMaxPixels || std::abs(int64_t(hotX)) > 1000000000 ||
            std::abs(int64_t(hotY)) > 1000000000)
            return 0;
        *info = ZsTransformInfo{width, height, hotX, hotY, actionX, actionY};
        return 1;
    }
    Geometry g;
    if (!MakeGeometry(width, height, hotX, hotY, angle, scaleX, scaleY, g)) return 0;
    Fill(g, actionX, actionY, info);
    return 1;
}

int ZsSurfaceCreateTransformed(ZsSurface* destination, const ZsSurface* source, int hotX, int hotY, int angle,
                               float scaleX, float scaleY, int smooth, ZsTransformInfo* info) {
    Geometry g;
    int result = Transform(destination, source, source ? ModeOf(source) : kOpaqueSource, hotX, hotY, angle,
                           scaleX, scaleY, smooth, g);
    // The hot spot doubles as the action point here; info stays untouched on failure.
    if (result == kZsSurfaceOk && info) Fill(g, hotX, hotY, info);
    return result;
}

int ZsSurfaceBlitTransformed(const ZsSurface* source, ZsSurface* destination, int x, int y, int hotX,
                             int hotY, int angle, float scaleX, float scaleY, int smooth, int transparent,
                             int effect, int parameter) {
    if (!source || !destination || !source->pixels || !destination->pixels) return kZsSurfaceBadArgument;
    if (((angle % 360) + 360) % 360 == 0 && scaleX == 1.0f && scaleY == 1.0f)
        return ZsSurfaceBlit(source, destination, ClampInt(int64_t(x) - hotX), ClampInt(int64_t(y) - hotY),
                             transparent, effect, parameter, smooth);
    // Drawn opaque, a keyed source shows its key colour: sample it as plain pixels.
    const SourceMode mode = transparent ? ModeOf(source) : kOpaqueSource;
    ZsSurface turned;
    // Lets the free below run even when Transform fails before creating anything.
    ZsSurfaceInit(&turned);
    Geometry g;
    int result = Transform(&turned, source, mode, hotX, hotY, angle, scaleX, scaleY, smooth, g);
    // Transparent is 1 even for an opaque draw, or the empty corners of the turned box would be
    // painted.
    if (result == kZsSurfaceOk)
        result = ZsSurfaceBlit(&turned, destination, ClampInt(x + g.minX), ClampInt(y + g.minY), 1, effect,
                               parameter, smooth);
    ZsSurfaceFree(&turned);
    return result == kZsSurfaceBadSize ? kZsSurfaceOk : result; // nothing to draw is not a failure
}
