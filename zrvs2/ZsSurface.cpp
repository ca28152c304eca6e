/*
 * Keeps rectangles of pixels in memory, either allocated here or lent by the caller, and reads and
 * fills them. Creating and attaching both end in the same state: a pixel pointer, an ownership
 * mark, a size, a stride counted in pixels and a clip covering the whole surface. ReleasePixels is
 * the one way back to the empty state. Writes first go through ZsSurfaceDrawableRect, which cuts
 * the stored clip to the surface, so the row loops need no bounds checks of their own.
 */
#include "zrvs2/ZsSurface.h"

#include <algorithm>
#include <new>

namespace {

constexpr std::align_val_t kPixelAlignment{64};

// Rows start on 16-byte boundaries so that vector loads of a row's start are aligned. Wide
// surfaces (screens) get rows of an odd number of 64-byte lines: with an even count (640
// pixels is 40 lines) the rows of a sprite-sized area share few cache sets and evict each
// other, which slows blits into them.
constexpr ptrdiff_t StrideFor(int32_t width) {
    // Rounds up to a multiple of 4 pixels: 101 becomes 104.
    if (width < 128) return (ptrdiff_t(width) + 3) & ~ptrdiff_t(3);
    const ptrdiff_t lines = (ptrdiff_t(width) + 15) / 16;
    // Setting the low bit makes the count odd and never lowers it: 640 pixels give 40 lines, then
    // 41, a stride of 656; 130 pixels give 9 lines, already odd, a stride of 144.
    return (lines | 1) * 16;
}

bool SizeIsValid(int width, int height) {
    // The pixel limit counts the padding of each row, since that is what gets allocated; the
    // product is taken in 64 bits.
    return width >= 1 && height >= 1 && width <= kZsSurfaceMaxSide && height <= kZsSurfaceMaxSide &&
           int64_t(StrideFor(width)) * height <= kZsSurfaceMaxPixels;
}

// Leaves the surface empty but keeps its depth, key, alpha mark and screen. Attached pixels are
// only forgotten, as they belong to the caller; owned ones must be freed with the alignment they
// were allocated with.
void ReleasePixels(ZsSurface* s) {
    if (s->ownsPixels) ::operator delete(s->pixels, kPixelAlignment);
    s->pixels = nullptr;
    s->ownsPixels = false;
    s->width = s->height = 0;
    s->stride = 0;
    s->clip = ZsRect{};
}

void FillRows(ZsSurface* s, const ZsRect& r, ZsPixel p) {
    const ptrdiff_t n = r.right - r.left;
    for (int32_t y = r.top; y < r.bottom; ++y) std::fill_n(s->Row(y) + r.left, n, p);
}

} // namespace

ZsSurface* ZsSurfaceNew() {
    ZsSurface* s = new (std::nothrow) ZsSurface;
    if (s) s->onHeap = true;
    return s;
}

void ZsSurfaceDelete(ZsSurface* surface) {
    if (!surface) return;
    ReleasePixels(surface);
    if (surface->onHeap) delete surface; // an in-place surface keeps its storage: only the pixels go
}

// Overwrites the fields without releasing any pixels, so it belongs before the surface first owns
// some; ZsSurfaceFree is the call that gives them up.
void ZsSurfaceInit(ZsSurface* surface) {
    if (surface) *surface = ZsSurface{};
}

void ZsSurfaceFree(ZsSurface* surface) {
    if (surface) ReleasePixels(surface);
}

int ZsSurfaceGetPrototype(ZsPrototype* prototype, int depth, int type, int driver) {
    if (!prototype) return kZsSurfaceBadArgument;
    *prototype = ZsPrototype{depth > 0 ? depth : 32, type, driver};
    return kZsSurfaceOk;
}

int ZsSurfaceCreate(ZsSurface* surface, int width, int height, const ZsPrototype* prototype) {
    if (!surface) return kZsSurfaceBadArgument;
    if (!SizeIsValid(width, height)) return kZsSurfaceBadSize;
    const ptrdiff_t stride = StrideFor(width);
    const size_t bytes = size_t(stride) * size_t(height) * sizeof(ZsPixel);
    auto* pixels = static_cast<ZsPixel*>(::operator new(bytes, kPixelAlignment, std::nothrow));
    if (!pixels) return kZsSurfaceNoMemory;
    // Colour bits zero and alpha bits set, in the row padding too.
    std::fill_n(pixels, stride * height, kZsAlphaMask);
    // The old pixels go only once the new ones exist, so a bad size or a failed allocation leaves
    // the surface as it was.
    ReleasePixels(surface);
    surface->pixels = pixels;
    surface->ownsPixels = true;
    surface->width = width;
    surface->height = height;
    surface->stride = stride;
    surface->depth = prototype ? prototype->depth : 32;
    surface->hasKey = false;
    surface->hasAlpha = false;
    surface->clip = ZsRect{0, 0, width, height};
    return kZsSurfaceOk;
}

int ZsSurfaceCreateLike(ZsSurface* surface, const ZsSurface* model, int width, int height) {
    if (!surface || !model || surface == model) return kZsSurfaceBadArgument;
    // -1 takes the model's side; other values below 1 fail the size check in ZsSurfaceCreate.
    if (width == -1) width = model->width;
    if (height == -1) height = model->height;
    const ZsPrototype prototype{model->depth, 2, 0};
    const ZsPixel key = model->key;
    const bool hasKey = model->hasKey, hasAlpha = model->hasAlpha;
    int result = ZsSurfaceCreate(surface, width, height, &prototype);
    if (result != kZsSurfaceOk) return result;
    // Set after the create, which clears both marks.
    surface->key = key;
    surface->hasKey = hasKey;
    surface->hasAlpha = hasAlpha;
    return kZsSurfaceOk;
}

int ZsSurfaceAttach(ZsSurface* surface, ZsPixel* pixels, int width, int height, ptrdiff_t pitchBytes) {
    if (!surface || !pixels) return kZsSurfaceBadArgument;
    if (width < 1 || height < 1 || width > kZsSurfaceMaxSide || height > kZsSurfaceMaxSide)
        return kZsSurfaceBadSize;
    // The pitch must be a whole number of pixels and cover a row. A negative pitch fails too, its
    // quotient being below width.
    if (pitchBytes % ptrdiff_t(sizeof(ZsPixel)) != 0 || pitchBytes / ptrdiff_t(sizeof(ZsPixel)) < width)
        return kZsSurfaceBadArgument;
    // Also clears ownsPixels, so the caller's memory is never freed from here.
    ReleasePixels(surface);
    surface->pixels = pixels;
    surface->width = width;
    surface->height = height;
    surface->stride = pitchBytes / ptrdiff_t(sizeof(ZsPixel));
    surface->clip = ZsRect{0, 0, width, height};
    return kZsSurfaceOk;
}

int ZsSurfaceGetWidth(const ZsSurface* surface) {
    return surface ? surface->width : 0;
}
int ZsSurfaceGetHeight(const ZsSurface* surface) {
    return surface ? surface->height : 0;
}
int ZsSurfaceGetDepth(const ZsSurface* surface) {
    return surface ? surface->depth : 0;
}

void ZsSurfaceSetScreen(ZsSurface* surface, ZsSurface* screen) {
    if (surface && surface != screen) surface->screen = screen;
}
ZsSurface* ZsSurfaceGetScreen(const ZsSurface* surface) {
    return surface ? surface->screen : nullptr;
}

void ZsSurfaceSetTransparent(ZsSurface* surface, uint32_t colour) {
    if (!surface) return;
    // kZsNoColour turns the key off. The key is kept without alpha bits, so a pixel must be masked
    // with kZsRgbMask before it is compared with it.
    surface->hasKey = colour != kZsNoColour;
    surface->key = surface->hasKey ? ZsColourToPixel(colour) & kZsRgbMask : 0;
}

int ZsSurfaceGetTransparent(const ZsSurface* surface, uint32_t* colour) {
    if (!surface || !surface->hasKey) return 0;
    if (colour) *colour = ZsPixelToColour(surface->key);
    return 1;
}

void ZsSurfaceSetAlpha(ZsSurface* surface, bool hasAlpha) {
    if (surface) surface->hasAlpha = hasAlpha;
}

void ZsSurfaceSetClip(ZsSurface* surface, const ZsRect* clip) {
    if (!surface) return;
    // Stored as given, even if it reaches past the surface; ZsSurfaceDrawableRect cuts it at each
    // use.
    surface->clip = clip ? *clip : ZsRect{0, 0, surface->width, surface->height};
}

// Rectangles that do not meet give an inverted result: 0..10 and 20..30 give left 20, right 10.
// Callers must test for empty.
ZsRect ZsIntersectRect(const ZsRect& a, const ZsRect& b) {
    return ZsRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
}

// Null, missing pixels and an empty overlap all give ZsRect{}, which is why the drawing functions
// can pass a null surface through: their loops then run over no rows.
ZsRect ZsSurfaceDrawableRect(const ZsSurface* surface) {
    if (!surface || !surface->pixels) return ZsRect{};
    ZsRect r = ZsIntersectRect(surface->clip, ZsRect{0, 0, surface->width, surface->height});
    return ZsRectIsEmpty(r) ? ZsRect{} : r;
}

void ZsSurfaceGetClip(const ZsSurface* surface, ZsRect* clip) {
    if (clip) *clip = ZsSurfaceDrawableRect(surface);
}

void ZsSurfaceBeginDraw(ZsSurface* surface) {
    if (surface) ++surface->drawNesting;
}
void ZsSurfaceEndDraw(ZsSurface* surface) {
    if (surface && surface->drawNesting > 0) --surface->drawNesting;
}

uint32_t ZsSurfaceGetPixel(const ZsSurface* surface, int x, int y) {
    // Reads anywhere on the surface, ignoring the clip that ZsSurfaceSetPixel obeys.
    if (!surface || !surface->pixels || x < 0 || y < 0 || x >= surface->width || y >= surface->height)
        return 0;
    return ZsPixelToColour(surface->Row(y)[x]);
}

void ZsSurfaceSetPixel(ZsSurface* surface, int x, int y, uint32_t colour) {
    ZsRect r = ZsSurfaceDrawableRect(surface);
    if (x < r.left || y < r.top || x >= r.right || y >= r.bottom) return;
    surface->Row(y)[x] = ZsColourToPixel(colour);
}

void ZsSurfaceFill(ZsSurface* surface, uint32_t colour) {
    FillRows(surface, ZsSurfaceDrawableRect(surface), ZsColourToPixel(colour));
}

void ZsSurfaceFillRect(ZsSurface* surface, int left, int top, int width, int height, uint32_t colour) {
    // 64-bit edges: a corner near the int range plus a size must not wrap.
    int64_t x1 = left, y1 = top, x2 = int64_t(left) + width, y2 = int64_t(top) + height;
    // A negative size extends left or up from the corner: left 10 with width -4 fills columns 6 to
    // 9.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    const ZsRect bounds = ZsSurfaceDrawableRect(surface);
    // The casts cannot wrap: after the swap x1 is at most left and x2 at least left, and the
    // bounds limit the other side. The same holds for y.
    ZsRect r{int32_t(std::max<int64_t>(x1, bounds.left)), int32_t(std::max<int64_t>(y1, bounds.top)),
             int32_t(std::min<int64_t>(x2, bounds.right)), int32_t(std::min<int64_t>(y2, bounds.bottom))};
    if (ZsRectIsEmpty(r)) return;
    FillRows(surface, r, ZsColourToPixel(colour));
}

void ZsSurfaceReplaceColor(ZsSurface* surface, uint32_t newColour, uint32_t oldColour) {
    const ZsRect r = ZsSurfaceDrawableRect(surface);
    // Pixels match on colour alone, and each one replaced keeps its own alpha bits.
    const ZsPixel from = ZsColourToPixel(oldColour) & kZsRgbMask;
    const ZsPixel to = ZsColourToPixel(newColour) & kZsRgbMask;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        ZsPixel* row = surface->Row(y);
        for (int32_t x = r.left; x < r.right; ++x)
            if ((row[x] & kZsRgbMask) == from) row[x] = (row[x] & kZsAlphaMask) | to;
    }
}
