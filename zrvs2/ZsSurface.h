#pragma once
// Software surfaces: 32-bit pixel buffers with a clip rectangle and an optional transparent
// colour or alpha channel.
//
// A surface lives either on the library's heap (ZsSurfaceNew ... ZsSurfaceDelete) or in the
// caller's storage (ZsSurfaceInit ... ZsSurfaceFree); either way ZsSurfaceCreate gives it
// pixels. A surface may also be attached to pixels it does not own (a presented buffer, an
// image of the bank). Every drawing operation honours the clip rectangle and never writes
// outside the surface.
#include "zrvs2/ZsPixel.h"

#include <cstddef>
#include <cstdint>

// A rectangle in pixels: right and bottom are exclusive.
struct ZsRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Largest surface: sides fit the library's 16-bit coordinates, and the pixel count keeps
// width x height x 4 far from overflow and within memory.
constexpr int32_t kZsSurfaceMaxSide = 32767;
constexpr int64_t kZsSurfaceMaxPixels = int64_t(64) << 20;

enum ZsSurfaceResult : int {
    kZsSurfaceOk = 0,
    kZsSurfaceBadSize = 1, // a side below 1, above kZsSurfaceMaxSide, or too many pixels
    kZsSurfaceNoMemory = 2,
    kZsSurfaceBadArgument = 3, // a missing surface or buffer, a pitch that does not fit
};

// What surfaces of an application are made after. Pixels are always 32-bit here; the depth
// asked for is kept because callers read it back and pass it on.
struct ZsPrototype {
    int32_t depth = 32;
    int32_t type = 2;
    int32_t driver = 0;
};

struct ZsSurface {
    ZsPixel* pixels = nullptr; // row 0; null while the surface has no pixels
    int32_t width = 0, height = 0;
    ptrdiff_t stride = 0; // pixels from one row to the next
    int32_t depth = 32;   // as asked by the prototype
    ZsPixel key = 0;      // transparent colour (alpha ignored), when hasKey
    bool hasKey = false;
    bool hasAlpha = false; // the alpha bytes say how opaque each pixel is
    bool onHeap = false;   // made by ZsSurfaceNew: ZsSurfaceDelete frees the object too
    bool ownsPixels = false;
    ZsRect clip{};               // drawing is limited to clip and the surface's bounds
    ZsSurface* screen = nullptr; // the display surface it is bound to, if any
    int32_t drawNesting = 0;     // ZsSurfaceBeginDraw / ZsSurfaceEndDraw

    ZsPixel* Row(int32_t y) const { return pixels + y * stride; }
};

// Heap object without pixels; null when memory is short.
ZsSurface* ZsSurfaceNew();
// Frees the pixels the surface owns and, for a heap surface, the object itself.
void ZsSurfaceDelete(ZsSurface* surface);
// An empty surface in the caller's storage; its destroy operation is ZsSurfaceFree.
void ZsSurfaceInit(ZsSurface* surface);
// Frees the pixels the surface owns; the object is left empty and may be created again.
void ZsSurfaceFree(ZsSurface* surface);

// Answers the prototype for a depth, surface type and driver (0, or kZsSurfaceBadArgument).
int ZsSurfaceGetPrototype(ZsPrototype* prototype, int depth, int type, int driver);

// Gives the surface width x height new pixels (black, opaque), a whole-surface clip and no
// transparent colour; the prototype may be null (32 bits). On failure the surface is left as
// it was.
int ZsSurfaceCreate(ZsSurface* surface, int width, int height, const ZsPrototype* prototype);
// The same after a model: its depth, transparent colour and alpha; -1 for a side takes the
// model's. Pixels are not copied (blit the model for that).
int ZsSurfaceCreateLike(ZsSurface* surface, const ZsSurface* model, int width, int height);
// Makes the surface show pixels it does not own; pitch is in bytes (a multiple of 4, at least
// width x 4). The pixels must outlive the attachment.
int ZsSurfaceAttach(ZsSurface* surface, ZsPixel* pixels, int width, int height, ptrdiff_t pitchBytes);

int ZsSurfaceGetWidth(const ZsSurface* surface);
int ZsSurfaceGetHeight(const ZsSurface* surface);
int ZsSurfaceGetDepth(const ZsSurface* surface);

void ZsSurfaceSetScreen(ZsSurface* surface, ZsSurface* screen);
ZsSurface* ZsSurfaceGetScreen(const ZsSurface* surface);

// Transparent colour as a colour value; kZsNoColour removes it.
void ZsSurfaceSetTransparent(ZsSurface* surface, uint32_t colour);
// 1 and the colour when the surface has a transparent colour, else 0.
int ZsSurfaceGetTransparent(const ZsSurface* surface, uint32_t* colour);
void ZsSurfaceSetAlpha(ZsSurface* surface, bool hasAlpha);

// Null restores the whole surface. The clip may reach past the surface (0x7FFF for "to the
// edge"); drawing uses its part inside.
void ZsSurfaceSetClip(ZsSurface* surface, const ZsRect* clip);
// The clip as it applies: inside the surface (empty for a surface without pixels).
void ZsSurfaceGetClip(const ZsSurface* surface, ZsRect* clip);

// Brackets a run of drawing calls (a tiled fill); nothing is deferred, so they only count.
void ZsSurfaceBeginDraw(ZsSurface* surface);
void ZsSurfaceEndDraw(ZsSurface* surface);

// Colour value of a pixel; 0 outside the surface.
uint32_t ZsSurfaceGetPixel(const ZsSurface* surface, int x, int y);
void ZsSurfaceSetPixel(ZsSurface* surface, int x, int y, uint32_t colour);

// Fills the clip rectangle with a colour.
void ZsSurfaceFill(ZsSurface* surface, uint32_t colour);
// Fills a rectangle given by its corner and size; a negative size extends the other way.
void ZsSurfaceFillRect(ZsSurface* surface, int left, int top, int width, int height, uint32_t colour);
// Every pixel of exactly the old colour (alpha ignored) becomes the new one.
void ZsSurfaceReplaceColor(ZsSurface* surface, uint32_t newColour, uint32_t oldColour);

// The intersection; empty rectangles come out with right <= left or bottom <= top.
ZsRect ZsIntersectRect(const ZsRect& a, const ZsRect& b);
constexpr bool ZsRectIsEmpty(const ZsRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
// The part of the surface drawing may touch: clip and bounds.
ZsRect ZsSurfaceDrawableRect(const ZsSurface* surface);
