// Shapes of shape backdrops (and of counters): lines, rectangles and ellipses, with no fill, a solid
// colour, a gradient or a tiled motif, drawn through the library's shape operations.
#include "player/display/FrameDisplay.h"

#include "player/runtime/ObjectList.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsShape.h"

#include <algorithm>

namespace {

// The shape record, from a shape backdrop's properties (offset 16).
namespace Shape {
// Byte offsets into a packed record: the 32-bit colour sits at 2 and the 32-bit value at 10, so
// the fields are read through PropertyU16 and PropertyU32 with the record's size, not through a
// struct laid over the bytes.
inline constexpr uint32_t kBorderSize = 0;   // u16
inline constexpr uint32_t kBorderColour = 2; // u32
inline constexpr uint32_t kShape = 6;        // u16: 1 line, 2 rectangle, 3 ellipse
inline constexpr uint32_t kFill = 8;         // u16: 0 none, 1 solid, 2 gradient, 3 motif
inline constexpr uint32_t kValue = 10;       // u32: line direction, fill colour, first colour, motif image
inline constexpr uint32_t kSecond = 14;      // u32: the gradient's second colour
inline constexpr uint32_t kDirection = 18;   // u32: the gradient's direction
} // namespace Shape
enum : uint16_t { kLine = 1, kRectangle = 2, kEllipse = 3 };
enum : uint16_t { kNoFill = 0, kSolid = 1, kGradient = 2, kMotif = 3 };
// Bits of kValue for a line. With neither set it runs from (x, y) to (right, bottom); with 1 alone
// from (right, y) to (x, bottom); with both it runs the first way backwards.
constexpr uint32_t kLineFromRight = 0x01, kLineFromBottom = 0x02;

// Orders the corners, since a width or height may be negative: x 100 with width -40 gives left 60
// and right 100.
ZsRect Normalised(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// The shape filled through fill objects (and the ink options).
void FilledWithInk(ZsSurface* s, uint16_t shape, const ZsRect& rect, const ZsFill& fill, int border,
                   uint32_t borderColour, int smooth, int transparent, int effect, int parameter) {
    ZsFill borderFill;
    // The border is a fill object as well, in a solid colour even round a gradient or a motif.
    ZsFillSolidInit(&borderFill, borderColour);
    // A line has no inside to fill, so any shape but these two draws nothing here.
    if (shape == kRectangle) {
        if (border > 0)
            ZsSurfaceFilledRectEx(s, &rect, &fill, border, &borderFill, smooth, transparent, effect,
                                  parameter, 1);
        else
            ZsSurfaceFilledRectNoBorder(s, &rect, &fill, smooth, transparent, effect, parameter);
    } else if (shape == kEllipse) {
        if (border > 0)
            ZsSurfaceFilledEllipseEx(s, &rect, &fill, border, &borderFill, smooth, transparent, effect,
                                     parameter, 1);
        else
            ZsSurfaceFilledEllipseNoBorder(s, &rect, &fill, smooth, transparent, effect, parameter);
    }
}

// A rectangle without a border tiled with the motif from (x, y); tiles wholly outside the clip
// are skipped.
void TileMotif(ZsSurface* s, const ZsSurface* tile, const ZsRect& rect, int transparent, int effect,
               int parameter, int smooth) {
    const int32_t tw = tile->width, th = tile->height;
    if (tw <= 0 || th <= 0) return; // nothing to repeat: no endless loop over empty tiles
    ZsRect clip;
    ZsSurfaceGetClip(s, &clip);
    // Only the part of the rectangle inside the clip is walked, so a huge backdrop costs no more
    // than what shows of it.
    const ZsRect area = ZsIntersectRect(rect, clip);
    if (ZsRectIsEmpty(area)) return;
    // Whole tiles before the clip are counted off, and the pattern stays anchored to the
    // rectangle's corner: rect.left 10, area.left 75 and a tile 20 wide give 65 / 20 = 3, so the
    // first tile starts at 70. The area never begins before the rectangle, so the division has no
    // negative case.
    const int64_t firstColumn = (int64_t(area.left) - rect.left) / tw,
                  firstRow = (int64_t(area.top) - rect.top) / th;
    // The early returns all come before this call, which keeps it paired with ZsSurfaceEndDraw.
    ZsSurfaceBeginDraw(s);
    // The positions are 64-bit so that the last step past a far edge cannot wrap and start the
    // loop over.
    for (int64_t ty = rect.top + firstRow * th; ty < area.bottom; ty += th)
        for (int64_t tx = rect.left + firstColumn * tw; tx < area.right; tx += tw) {
            // The last column and row are cut at the rectangle's edge, not at the clip's:
            // rect.right 100 and tx 90 leave 10 of a tile 20 wide.
            const int32_t w = int32_t(std::min<int64_t>(tw, rect.right - tx));
            const int32_t h = int32_t(std::min<int64_t>(th, rect.bottom - ty));
            ZsSurfaceBlitEx(tile, s, int32_t(tx), int32_t(ty), 0, 0, w, h, transparent, effect, parameter,
                            smooth);
        }
    ZsSurfaceEndDraw(s);
}

} // namespace

// Picks the library call by fill type, then by shape. The plain calls take colours only; the
// others take fill objects with smoothing and ink effect. A pair without a branch, such as a line
// with a solid fill, draws nothing.
void DrawShapeBackdrop(ZsSurface* s, ZsInstance* bank, const uint8_t* record, uint32_t size, int32_t x,
                       int32_t y, int32_t width, int32_t height, int flag28, int effect, int parameter,
                       int flag29) {
    if (!s || !record) return;
    const int32_t right = x + width, bottom = y + height;
    const int border = PropertyU16(record, size, Shape::kBorderSize);
    const uint32_t borderColour = PropertyU32(record, size, Shape::kBorderColour);
    const uint16_t shape = PropertyU16(record, size, Shape::kShape);
    const uint16_t fillType = PropertyU16(record, size, Shape::kFill);
    const uint32_t value = PropertyU32(record, size, Shape::kValue);
    // Only a gradient takes this setting from the caller; the other fill types pass 1.
    const int transparent = fillType == kGradient ? flag28 : 1;
    // The plain calls have no place for smoothing or an effect, so either of them sends the
    // drawing through fill objects.
    const bool inkPath = flag29 || effect != 0;
    const ZsRect rect = Normalised(x, y, right, bottom);

    switch (fillType) {
        case kNoFill: {
            // Without a fill the outline is all there is to see, so a border of 0 is still drawn 1
            // thick.
            const int thickness = std::max(border, 1);
            if (shape == kLine) {
                // The ends come from the raw corners and not from the ordered rect, which would
                // lose the line's direction.
                const int32_t x1 = (value & kLineFromRight) ? right : x,
                              x2 = (value & kLineFromRight) ? x : right;
                const int32_t y1 = (value & kLineFromBottom) ? bottom : y,
                              y2 = (value & kLineFromBottom) ? y : bottom;
                if (inkPath) {
                    ZsFill fill;
                    ZsFillSolidInit(&fill, borderColour);
                    ZsSurfaceLineFill(s, x1, y1, x2, y2, thickness, &fill, flag29, transparent, effect,
                                      parameter);
                } else {
                    ZsSurfaceLine(s, x1, y1, x2, y2, thickness, borderColour);
                }
            } else if (shape == kRectangle || shape == kEllipse) {
                if (inkPath) {
                    ZsFill fill;
                    ZsFillSolidInit(&fill, borderColour);
                    (shape == kRectangle ? ZsSurfaceRectFill : ZsSurfaceEllipseFill)(
                        s, x, y, right, bottom, thickness, &fill, flag29, transparent, effect, parameter);
                } else {
                    (shape == kRectangle ? ZsSurfaceRect : ZsSurfaceEllipse)(s, x, y, right, bottom,
                                                                             thickness, borderColour);
                }
            }
            break;
        }
        case kSolid:
            if (inkPath) {
                ZsFill fill;
                ZsFillSolidInit(&fill, value);
                FilledWithInk(s, shape, rect, fill, border, borderColour, flag29, transparent, effect,
                              parameter);
            } else if (shape == kRectangle) {
                // The bordered call takes corners and the bare one takes a size, which cannot be
                // negative because rect is ordered.
                if (border > 0)
                    ZsSurfaceFilledRect(s, &rect, value, border, borderColour, 1);
                else
                    ZsSurfaceFillRect(s, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                      value);
            } else if (shape == kEllipse) {
                ZsSurfaceFilledEllipse(s, &rect, value, border, borderColour, transparent);
            }
            break;
        case kGradient: {
            ZsFill fill;
            // A gradient has no plain form: it goes through a fill object whatever inkPath says.
            ZsGradientInit(&fill, value, PropertyU32(record, size, Shape::kSecond),
                           int(PropertyU32(record, size, Shape::kDirection)), 0, 0);
            FilledWithInk(s, shape, rect, fill, border, borderColour, flag29, transparent, effect, parameter);
            break;
        }
        case kMotif: {
            // The image is named by the low 16 bits alone; the upper half of the word is dropped.
            const int image = int(value & 0xFFFF);
            ZsSurface tile;
            // A failed lock draws nothing and leaves nothing to unlock. After a successful one
            // every path must reach ZsImageUnlock, and the motif fill made from the tile must not
            // be used beyond it.
            if (!ZsImageLock(bank, image, &tile, 0)) break;
            // An ellipse or a border needs the library's motif fill; a bare rectangle is tiled by
            // plain blits.
            if (shape == kEllipse || (shape == kRectangle && border > 0)) {
                ZsFill fill;
                ZsFillMotifInit(&fill, &tile, 0, 0);
                FilledWithInk(s, shape, rect, fill, border, borderColour, flag29, transparent, effect,
                              parameter);
            } else if (shape == kRectangle) {
                // TileMotif takes smoothing last, FilledWithInk takes it before transparent. All
                // are ints, so a mix-up would compile.
                TileMotif(s, &tile, rect, transparent, effect, parameter, flag29);
            }
            ZsImageUnlock(bank, image, &tile);
            break;
        }
        default: break;
    }
}
