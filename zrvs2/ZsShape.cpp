/*
 * Draws lines, rectangles, ellipses and polygons as horizontal spans of pixels. The public
 * functions check their pointers and turn corners into a normalised Box, then build one Painter
 * for each fill they use. The geometry helpers work out which columns of each row belong to the
 * shape and hand them to Painter::Span, which clips them, produces the fill's pixels and applies
 * the ink. Lines and polygon borders go through Line, which makes a Painter for each segment, so a
 * gradient or motif starts afresh on each edge.
 */
#include "zrvs2/ZsShape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// A shape's box, normalised, right and bottom exclusive; 64-bit so no corner arithmetic wraps.
struct Box {
    int64_t l = 0, t = 0, r = 0, b = 0;
    int64_t W() const { return r - l; }
    int64_t H() const { return b - t; }
    // The side limit also keeps later products in range: W * W stays within 2^40, which EllipseRow
    // and PolygonInside count on. A box with equal left and right has no width and is refused.
    bool Drawable() const { return W() > 0 && H() > 0 && W() <= kZsShapeMaxSide && H() <= kZsShapeMaxSide; }
};

Box MakeBox(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    return Box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}
Box MakeBox(const ZsRect& r) {
    return MakeBox(r.left, r.top, r.right, r.bottom);
}

// Works in signed 64 bits so that a falling channel does not wrap: from 200 to 100 at 1 of 4 gives
// 200 - 25 = 175. At num == den the result is exactly b.
uint32_t Lerp(uint32_t a, uint32_t b, int64_t num, int64_t den) {
    return uint32_t(int64_t(a) + (int64_t(b) - int64_t(a)) * num / den);
}
ZsPixel LerpPixel(ZsPixel a, ZsPixel b, int64_t num, int64_t den) {
    // A box one pixel wide or high gives den 0; it takes the first colour instead of dividing by
    // zero.
    if (den <= 0) return a;
    return ZsMakePixel(Lerp(ZsPixelR(a), ZsPixelR(b), num, den), Lerp(ZsPixelG(a), ZsPixelG(b), num, den),
                       Lerp(ZsPixelB(a), ZsPixelB(b), num, den), 0xFF);
}

// Remainder that is never negative, for a positive n. In C++ -3 % 8 is -3, which becomes 5 here, a
// valid tile column.
int64_t Wrap(int64_t v, int64_t n) {
    int64_t m = v % n;
    return m < 0 ? m + n : m;
}

// Draws horizontal spans of one shape with one fill and ink, clipped to the surface.
class Painter {
public:
    // Chooses the ink and the row routine once, so that each span only has to run them. The fill
    // is kept by reference and must outlive the painter; the box is the origin of gradients and
    // motifs, even when a smaller area is painted.
    Painter(ZsSurface* s, const ZsFill& fill, const Box& box, int transparent, int effect, int parameter)
        : s_(s), fill_(fill), box_(box) {
        clip_ = ZsSurfaceDrawableRect(s);
        const ZsSurface* tile = fill.kind == kZsFillMotif ? fill.motif : nullptr;
        // An empty clip makes Empty() answer true, so callers stop before Generate could read the
        // absent tile.
        if (fill.kind == kZsFillMotif && (!tile || !tile->pixels)) clip_ = ZsRect{}; // nothing to tile with
        // Transparency is passed on only with a tile; solid and gradient fills have it forced to
        // 0.
        ink_ = ZsMakeInk(tile, tile ? transparent : 0, effect, parameter);
        row_ = ZsSelectInkRow(ink_);
        // A solid colour that the ink would leave unchanged is written straight to the surface,
        // without the scratch row. A blend with parameter 0 counts as a plain copy here.
        direct_ = fill.kind == kZsFillSolid && ink_.transparency == 0 &&
                  (ink_.code == kZsInkCopy || (ink_.code == kZsInkBlend && ink_.parameter == 0));
    }

    // Top and Bottom bound the rows shared by the box and the clip. When the two do not meet,
    // Bottom is not above Top and the callers' loops run zero times.
    int64_t Top() const { return std::max<int64_t>(box_.t, clip_.top); }
    int64_t Bottom() const { return std::min<int64_t>(box_.b, clip_.bottom); }
    bool Empty() const { return ZsRectIsEmpty(clip_); }

    // Paints columns [xa, xb) of row y. Empty or reversed ranges draw nothing, and the shape
    // helpers rely on that for thick borders. Clipping has to come before the casts to 32 bits and
    // before Row is asked for an address.
    void Span(int64_t y, int64_t xa, int64_t xb) {
        if (y < clip_.top || y >= clip_.bottom) return;
        xa = std::max<int64_t>(xa, clip_.left);
        xb = std::min<int64_t>(xb, clip_.right);
        if (xb <= xa) return;
        const int32_t n = int32_t(xb - xa);
        ZsPixel* d = s_->Row(int32_t(y)) + xa;
        if (direct_) {
            std::fill_n(d, n, fill_.colour);
            return;
        }
        // The scratch row is a member so that its memory is reused from span to span.
        scratch_.resize(size_t(n));
        Generate(y, xa, n, scratch_.data());
        row_(d, scratch_.data(), n, ink_);
    }

private:
    // Colours depend on the distance from the box's corner, not from the start of the span, so
    // clipping a shape does not shift its gradient or motif.
    void Generate(int64_t y, int64_t xa, int32_t n, ZsPixel* out) const {
        switch (fill_.kind) {
            case kZsFillGradient:
                if (fill_.vertical) {
                    // Dividing by H - 1 lets the last row reach the second colour exactly: in a
                    // box of 5 rows, row 2 is at 2/4, halfway.
                    std::fill_n(out, n, LerpPixel(fill_.first, fill_.second, y - box_.t, box_.H() - 1));
                } else {
                    for (int32_t i = 0; i < n; ++i)
                        out[i] = LerpPixel(fill_.first, fill_.second, xa + i - box_.l, box_.W() - 1);
                }
                break;
            case kZsFillMotif: {
                const ZsSurface* t = fill_.motif;
                // The offset is subtracted, so a positive one moves the motif right and down. With
                // offset 3 and a tile 8 wide, box column 0 reads tile column Wrap(-3, 8) = 5, and
                // tile column 0 lands on box column 3.
                const ZsPixel* src = t->Row(int32_t(Wrap(y - box_.t - fill_.offsetY, t->height)));
                int64_t tx = Wrap(xa - box_.l - fill_.offsetX, t->width);
                for (int32_t i = 0; i < n; ++i) {
                    out[i] = src[tx];
                    // Stepping and resetting avoids a division for each pixel.
                    if (++tx == t->width) tx = 0;
                }
                break;
            }
            default: std::fill_n(out, n, fill_.colour); break;
        }
    }

    ZsSurface* s_;
    // A reference, not a copy: the caller's fill has to stay alive while spans are drawn.
    const ZsFill& fill_;
    Box box_;
    ZsRect clip_{};
    ZsInk ink_;
    ZsInkRow row_ = nullptr;
    bool direct_ = false;
    std::vector<ZsPixel> scratch_;
};

// Columns [xa, xb) of an ellipse inscribed in the box, in row y; false when the row is empty.
// Exact in integers: pixel (i, j) is inside when its centre is, in half-pixel units
// X = 2i + 1 - W, Y = 2j + 1 - H: X^2 H^2 + Y^2 W^2 <= W^2 H^2.
bool EllipseRow(const Box& box, int64_t y, int64_t& xa, int64_t& xb) {
    const int64_t W = box.W(), H = box.H(), j = y - box.t;
    if (W <= 0 || H <= 0 || j < 0 || j >= H) return false;
    const int64_t Y = 2 * j + 1 - H;
    // W^2 H^2 can reach 2^80 at the largest box, hence the 128-bit product. The bound itself is at
    // most W^2 and fits 64 bits again.
    const unsigned __int128 num = (unsigned __int128)(W * W) * (unsigned __int128)(H * H - Y * Y);
    const uint64_t bound = uint64_t(num / (unsigned __int128)(H * H)); // max X^2
    // The floating-point root is only a first guess. The two loops move it to the exact integer
    // root, so rounding in double cannot change an edge.
    uint64_t m = uint64_t(std::sqrt(double(bound)));
    while (m * m > bound) --m;
    while ((m + 1) * (m + 1) <= bound) ++m;
    int64_t X = int64_t(m);
    // In a 4 by 4 box, row 0 has Y = -3, so the bound is 16 * 7 / 16 = 7 and the root 2. Its
    // parity is wrong for an even width, so X becomes 1 and the row covers columns 1 and 2. Row 1
    // has bound 15 and root 3, and covers all four.
    if (((X + W) & 1) == 0) --X; // X has the parity of W - 1
    // With an even width and a root of 0, X falls to -1: no pixel centre of this row lies inside.
    if (X < 0) return false;
    xa = box.l + (W - 1 - X) / 2;
    xb = box.l + (W - 1 + X) / 2 + 1;
    return true;
}

// A border thicker than half a side gives a reversed box. Users either test W() and H() or let the
// row loop and Span drop it.
Box Inset(const Box& box, int64_t n) {
    return Box{box.l + n, box.t + n, box.r - n, box.b - n};
}

void RectOutline(Painter& p, const Box& box, int64_t size) {
    for (int64_t y = p.Top(); y < p.Bottom(); ++y) {
        // Rows within size of the top or bottom edge are border over their full width; the others
        // get a band at each end.
        if (y < box.t + size || y >= box.b - size) {
            p.Span(y, box.l, box.r);
        } else {
            p.Span(y, box.l, std::min(box.l + size, box.r));
            // The right band starts no earlier than the left one ends, so a blending ink never
            // touches a pixel twice. In a box 5 wide with size 3 the bands are [0, 3) and [3, 5).
            p.Span(y, std::max(box.r - size, box.l + size), box.r);
        }
    }
}

// The box here may be smaller than the painter's, so rows are limited by both.
void RectInside(Painter& p, const Box& box) {
    for (int64_t y = std::max(p.Top(), box.t); y < std::min(p.Bottom(), box.b); ++y) p.Span(y, box.l, box.r);
}

// Each row is the outer ellipse's span less the inner one's. Where the inner ellipse is absent,
// near the top and bottom or under a very thick border, the whole outer span is border.
void EllipseOutline(Painter& p, const Box& box, int64_t size) {
    const Box inner = Inset(box, size);
    for (int64_t y = p.Top(); y < p.Bottom(); ++y) {
        int64_t a, b, c, d;
        if (!EllipseRow(box, y, a, b)) continue;
        if (inner.W() > 0 && inner.H() > 0 && EllipseRow(inner, y, c, d)) {
            p.Span(y, a, c);
            p.Span(y, d, b);
        } else {
            p.Span(y, a, b);
        }
    }
}

// Gets the same inset box that EllipseOutline leaves open, so inside and border meet without
// sharing pixels.
void EllipseInside(Painter& p, const Box& box) {
    const int64_t top = std::max(p.Top(), box.t), bottom = std::min(p.Bottom(), box.b);
    for (int64_t y = top; y < bottom; ++y) {
        int64_t a, b;
        if (EllipseRow(box, y, a, b)) p.Span(y, a, b);
    }
}

// Bresenham between the corner pixels, each point widened to size pixels across the line.
void Line(ZsSurface* s, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t size, const ZsFill& fill,
          int transparent, int effect, int parameter) {
    // These two turn box corners into end pixels. Corners 2 and 6 give pixels 2 to 5, and corners
    // 6 and 2 give 5 to 2, the same pixels backwards. Equal corners give one pixel, so a line with
    // y1 == y2 still draws a row.
    auto first = [](int64_t a, int64_t b) { return a <= b ? a : a - 1; };
    auto last = [](int64_t a, int64_t b) { return a < b ? b - 1 : b; };
    const int64_t ax = first(x1, x2), ay = first(y1, y2), bx = last(x1, x2), by = last(y1, y2);
    const Box box = MakeBox(std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + 1, std::max(ay, by) + 1);
    if (!box.Drawable()) return;
    Painter p(s, fill, box, transparent, effect, parameter);
    if (p.Empty()) return;
    size = std::max<int64_t>(size, 1);
    // The pen covers before + 1 + after pixels. Size 3 splits into 1 and 1; size 4 into 1 and 2,
    // the extra pixel going right or down.
    const int64_t before = (size - 1) / 2, after = size / 2;
    const int64_t dx = std::llabs(bx - ax), dy = std::llabs(by - ay);
    const int64_t sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    int64_t x = ax, y = ay;
    if (dx >= dy) {
        // Runs of points on one row become one span per row of the pen.
        int64_t err = dx / 2, runStart = x;
        for (int64_t i = 0; i <= dx; ++i) {
            // True when the step below will change row, or at the last point. It must use the same
            // test as that step, or a run would be cut in the wrong place. With dx 4 and dy 1, err
            // goes 2, 1, 0 and then below zero: three pixels on the first row, two on the second.
            const bool rowEnds = i == dx || err - dy < 0;
            if (rowEnds) {
                // The line may run leftwards, so the ends of the run are put in order first.
                const int64_t l = std::min(runStart, x), r = std::max(runStart, x) + 1;
                for (int64_t k = y - before; k <= y + after; ++k) p.Span(k, l, r);
            }
            err -= dy;
            if (err < 0) err += dx, y += sy;
            x += sx;
            // Taken after x has moved, so the new run begins on the first pixel of the next row.
            // Runs therefore share no columns and a wide pen paints each pixel once.
            if (rowEnds) runStart = x;
        }
    } else {
        // A steep line has one point on each row, so each step is a single span as wide as the
        // pen.
        int64_t err = dy / 2;
        for (int64_t i = 0; i <= dy; ++i) {
            p.Span(y, x - before, x + after + 1);
            err -= dx;
            if (err < 0) err += dy, x += sx;
            y += sy;
        }
    }
}

ZsFill Solid(uint32_t colour) {
    ZsFill f;
    ZsFillSolidInit(&f, colour);
    return f;
}

// Paints the inside first, then the border, each with its own painter. Both painters get the full
// box, so a gradient or motif inside starts at the outer corner, not at the border's inner edge.
// Without a border fill, or with a negative size, the inside takes the whole box.
void FilledRect(ZsSurface* s, const ZsRect* rect, const ZsFill& fill, int borderSize, const ZsFill* border,
                int transparent, int effect, int parameter, int fillInside) {
    if (!s || !rect) return;
    const Box box = MakeBox(*rect);
    if (!box.Drawable()) return;
    const int64_t size = border ? std::max(borderSize, 0) : 0;
    if (fillInside) {
        Painter p(s, fill, box, transparent, effect, parameter);
        if (!p.Empty()) RectInside(p, Inset(box, size));
    }
    if (size > 0) {
        Painter p(s, *border, box, transparent, effect, parameter);
        if (!p.Empty()) RectOutline(p, box, size);
    }
}

void FilledEllipse(ZsSurface* s, const ZsRect* rect, const ZsFill& fill, int borderSize, const ZsFill* border,
                   int transparent, int effect, int parameter, int fillInside) {
    if (!s || !rect) return;
    const Box box = MakeBox(*rect);
    if (!box.Drawable()) return;
    const int64_t size = border ? std::max(borderSize, 0) : 0;
    if (fillInside) {
        Painter p(s, fill, box, transparent, effect, parameter);
        const Box inner = Inset(box, size);
        // The border can use up the whole box; then there is no inside left to paint.
        if (!p.Empty() && inner.W() > 0 && inner.H() > 0) EllipseInside(p, inner);
    }
    if (size > 0) {
        Painter p(s, *border, box, transparent, effect, parameter);
        if (!p.Empty()) EllipseOutline(p, box, size);
    }
}

// Common checks for the rectangle and ellipse outlines. The draw routine runs only with a drawable
// box, a clip that is not empty and a size of at least 1.
template <class Draw>
void Outline(ZsSurface* s, int x1, int y1, int x2, int y2, int size, const ZsFill* fill, int transparent,
             int effect, int parameter, Draw draw) {
    if (!s || !fill) return;
    const Box box = MakeBox(x1, y1, x2, y2);
    if (!box.Drawable()) return;
    Painter p(s, *fill, box, transparent, effect, parameter);
    if (!p.Empty()) draw(p, box, std::max(size, 1));
}

// The box around a polygon's corners; not drawable when a point is missing or too far out.
Box PolygonBox(const ZsPoint* points, int count) {
    // Starts reversed so that the first point sets all four sides. At least one point is needed,
    // since W() of the starting box would overflow; PolygonDrawable checks the count first.
    Box box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (int i = 0; i < count; ++i) {
        box.l = std::min<int64_t>(box.l, points[i].x);
        box.t = std::min<int64_t>(box.t, points[i].y);
        box.r = std::max<int64_t>(box.r, int64_t(points[i].x) + 1);
        box.b = std::max<int64_t>(box.b, int64_t(points[i].y) + 1);
    }
    return box;
}

void PolygonEdges(ZsSurface* s, const ZsPoint* points, int count, bool closed, int64_t size,
                  const ZsFill& fill, int transparent, int effect, int parameter) {
    // A line runs between box corners: these corners make it run from pixel a to pixel b.
    auto from = [](int64_t a, int64_t b) { return a <= b ? a : a + 1; };
    // Line takes one off the far corner again. From pixel 6 to pixel 2 the corners are 7 and 2,
    // which Line reads as pixels 6 to 2.
    auto to = [](int64_t a, int64_t b) { return a <= b ? b + 1 : b; };
    // An open outline leaves out the edge from the last point back to the first.
    const int edges = closed ? count : count - 1;
    for (int i = 0; i < edges; ++i) {
        const ZsPoint& a = points[i];
        const ZsPoint& b = points[(i + 1) % count];
        Line(s, from(a.x, b.x), from(a.y, b.y), to(a.x, b.x), to(a.y, b.y), size, fill, transparent, effect,
             parameter);
    }
}

// Even-odd spans of each row, in exact integers: an edge that crosses row y (one end at or above
// it, the other below) does so at x = ax + (y - ay)(bx - ax)/(by - ay); the pixels from one
// crossing (rounded up) to the next (rounded up, exclusive) are inside.
void PolygonInside(Painter& p, const ZsPoint* points, int count) {
    std::vector<int64_t> starts;
    for (int64_t y = p.Top(); y < p.Bottom(); ++y) {
        starts.clear();
        for (int i = 0; i < count; ++i) {
            const ZsPoint& a = points[i];
            const ZsPoint& b = points[(i + 1) % count];
            // Testing "at or above" on both ends counts a corner shared by two edges once when the
            // outline passes through the row, and twice or not at all at a peak. The number of
            // crossings is thus even. Horizontal edges are skipped here too, so den is never 0.
            if ((a.y <= y) == (b.y <= y)) continue;
            const int64_t den = int64_t(b.y) - a.y;
            const int64_t num = (y - a.y) * (int64_t(b.x) - a.x) + int64_t(a.x) * den;
            const int64_t q = num / den, r = num % den;
            // Division truncates towards zero, so 1 is added only for a positive fraction. The
            // edge (0, 0) to (3, 2) at y = 1 gives 3 / 2: q = 1, r = 1, rounded up to 2. For -3 /
            // 2, q = -1 is already the rounded-up value.
            starts.push_back(q + ((r != 0 && ((r > 0) == (den > 0))) ? 1 : 0));
        }
        std::sort(starts.begin(), starts.end());
        for (size_t i = 0; i + 1 < starts.size(); i += 2) p.Span(y, starts[i], starts[i + 1]);
    }
}

// The order of the tests matters: PolygonBox reads the points only after the pointers and the
// count have passed.
bool PolygonDrawable(const ZsSurface* s, const ZsPoint* points, int count, int least) {
    return s && points && count >= least && count <= kZsPolygonMaxPoints &&
           PolygonBox(points, count).Drawable();
}

} // namespace

// Resets the whole fill before setting the colour, so a reused fill keeps nothing of its former
// kind. The other init functions do the same.
void ZsFillSolidInit(ZsFill* fill, uint32_t colour) {
    if (!fill) return;
    *fill = ZsFill{};
    fill->colour = ZsColourToPixel(colour);
}

void ZsGradientInit(ZsFill* fill, uint32_t first, uint32_t second, int direction, int, int) {
    if (!fill) return;
    *fill = ZsFill{};
    fill->kind = kZsFillGradient;
    fill->first = ZsColourToPixel(first);
    fill->second = ZsColourToPixel(second);
    fill->vertical = direction != 0;
}

void ZsFillFree(ZsFill* fill) {
    if (fill) *fill = ZsFill{};
}

// Only the pointer is stored, so the tile must stay alive as long as the fill is drawn with. A
// null tile is accepted here and then paints nothing.
void ZsFillMotifInit(ZsFill* fill, const ZsSurface* tile, int offsetX, int offsetY) {
    if (!fill) return;
    *fill = ZsFill{};
    fill->kind = kZsFillMotif;
    fill->motif = tile;
    fill->offsetX = offsetX;
    fill->offsetY = offsetY;
}

void ZsSurfaceLineFill(ZsSurface* s, int x1, int y1, int x2, int y2, int size, const ZsFill* fill, int,
                       int transparent, int effect, int parameter) {
    if (s && fill) Line(s, x1, y1, x2, y2, size, *fill, transparent, effect, parameter);
}

void ZsSurfaceRectFill(ZsSurface* s, int x1, int y1, int x2, int y2, int size, const ZsFill* fill, int,
                       int transparent, int effect, int parameter) {
    Outline(s, x1, y1, x2, y2, size, fill, transparent, effect, parameter, RectOutline);
}

void ZsSurfaceEllipseFill(ZsSurface* s, int x1, int y1, int x2, int y2, int size, const ZsFill* fill, int,
                          int transparent, int effect, int parameter) {
    Outline(s, x1, y1, x2, y2, size, fill, transparent, effect, parameter, EllipseOutline);
}

void ZsSurfaceLine(ZsSurface* s, int x1, int y1, int x2, int y2, int size, uint32_t colour) {
    const ZsFill f = Solid(colour);
    ZsSurfaceLineFill(s, x1, y1, x2, y2, size, &f, 0, 0, kZsInkCopy, 0);
}

void ZsSurfaceRect(ZsSurface* s, int x1, int y1, int x2, int y2, int size, uint32_t colour) {
    const ZsFill f = Solid(colour);
    ZsSurfaceRectFill(s, x1, y1, x2, y2, size, &f, 0, 0, kZsInkCopy, 0);
}

void ZsSurfaceEllipse(ZsSurface* s, int x1, int y1, int x2, int y2, int size, uint32_t colour) {
    const ZsFill f = Solid(colour);
    ZsSurfaceEllipseFill(s, x1, y1, x2, y2, size, &f, 0, 0, kZsInkCopy, 0);
}

void ZsSurfaceFilledRect(ZsSurface* s, const ZsRect* rect, uint32_t colour, int borderSize,
                         uint32_t borderColour, int fillInside) {
    // A border fill is passed in any case, so borderSize alone decides whether a border appears.
    const ZsFill f = Solid(colour), b = Solid(borderColour);
    FilledRect(s, rect, f, borderSize, &b, 0, kZsInkCopy, 0, fillInside);
}

void ZsSurfaceFilledEllipse(ZsSurface* s, const ZsRect* rect, uint32_t colour, int borderSize,
                            uint32_t borderColour, int fillInside) {
    const ZsFill f = Solid(colour), b = Solid(borderColour);
    FilledEllipse(s, rect, f, borderSize, &b, 0, kZsInkCopy, 0, fillInside);
}

void ZsSurfaceFilledRectEx(ZsSurface* s, const ZsRect* rect, const ZsFill* fill, int borderSize,
                           const ZsFill* border, int, int transparent, int effect, int parameter,
                           int fillInside) {
    if (fill) FilledRect(s, rect, *fill, borderSize, border, transparent, effect, parameter, fillInside);
}

void ZsSurfaceFilledEllipseEx(ZsSurface* s, const ZsRect* rect, const ZsFill* fill, int borderSize,
                              const ZsFill* border, int, int transparent, int effect, int parameter,
                              int fillInside) {
    if (fill) FilledEllipse(s, rect, *fill, borderSize, border, transparent, effect, parameter, fillInside);
}

void ZsSurfaceFilledRectNoBorder(ZsSurface* s, const ZsRect* rect, const ZsFill* fill, int, int transparent,
                                 int effect, int parameter) {
    if (fill) FilledRect(s, rect, *fill, 0, nullptr, transparent, effect, parameter, 1);
}

void ZsSurfaceFilledEllipseNoBorder(ZsSurface* s, const ZsRect* rect, const ZsFill* fill, int,
                                    int transparent, int effect, int parameter) {
    if (fill) FilledEllipse(s, rect, *fill, 0, nullptr, transparent, effect, parameter, 1);
}

void ZsSurfacePolygon(ZsSurface* s, const ZsPoint* points, int count, uint32_t colour, int size, int,
                      int closed) {
    if (!PolygonDrawable(s, points, count, 2)) return;
    // The temporary solid fill lives until the call ends, which covers the painters that refer to
    // it.
    PolygonEdges(s, points, count, closed != 0, std::max(size, 1), Solid(colour), 0, 0, 0);
}

void ZsSurfaceFilledPolygon(ZsSurface* s, const ZsPoint* points, int count, const ZsFill* fill,
                            int borderSize, const ZsFill* border, int, int transparent, int effect,
                            int parameter, int fillInside) {
    if (!PolygonDrawable(s, points, count, 3)) return;
    // Inside and border are independent: without a fill, the border is still drawn. It comes last,
    // over the rim of the inside, since its lines are centred on the edges and not kept within
    // them.
    if (fillInside && fill) {
        Painter p(s, *fill, PolygonBox(points, count), transparent, effect, parameter);
        if (!p.Empty()) PolygonInside(p, points, count);
    }
    if (border && borderSize > 0)
        PolygonEdges(s, points, count, true, borderSize, *border, transparent, effect, parameter);
}
