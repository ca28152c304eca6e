#pragma once
// Shapes and fills: lines, rectangles and ellipses, outlined or filled, in a plain colour or
// through a fill object (solid, gradient, tiled motif) with an ink.
//
// Shapes are given by their bounding box: (x1, y1) and (x2, y2) are opposite corners, in any
// order, and the shape covers the pixels from min to max exclusive, as a rectangle does.
// A line crosses that box from the pixel in its (x1, y1) corner to the pixel in its (x2, y2)
// corner, so it never leaves the box whichever way it runs. Outlines of size n lie inside the
// box. Every shape is clipped to the surface's clip rectangle.
// Smoothing is not done: edges are exact so that renders are the same on every machine.
#include "zrvs2/ZsBlit.h"

enum ZsFillKind : int { kZsFillSolid = 0, kZsFillGradient = 1, kZsFillMotif = 2 };

// What fills a shape. A gradient runs across the shape's box from the first to the second
// colour; a motif repeats a surface from the shape's top-left corner (plus an offset).
struct ZsFill {
    int kind = kZsFillSolid;
    ZsPixel colour = kZsAlphaMask;    // solid
    ZsPixel first = 0, second = 0;    // gradient
    int vertical = 0;                 // gradient: 0 left to right, else top to bottom
    const ZsSurface* motif = nullptr; // motif tile (not owned)
    int offsetX = 0, offsetY = 0;
};

void ZsFillSolidInit(ZsFill* fill, uint32_t colour);
// direction 0 is horizontal, any other vertical; the last two values are not used (callers
// pass 0).
void ZsGradientInit(ZsFill* fill, uint32_t first, uint32_t second, int direction, int, int);
void ZsFillMotifInit(ZsFill* fill, const ZsSurface* tile, int offsetX, int offsetY);
// Releases a fill: it owns nothing (a motif's tile stays its owner's), so it only forgets it.
void ZsFillFree(ZsFill* fill);

// Largest side of a shape's box; larger shapes are not drawn.
constexpr int64_t kZsShapeMaxSide = int64_t(1) << 20;

// Outlines in a colour; size is the thickness (at least 1).
void ZsSurfaceLine(ZsSurface* s, int x1, int y1, int x2, int y2, int size, uint32_t colour);
void ZsSurfaceRect(ZsSurface* s, int x1, int y1, int x2, int y2, int size, uint32_t colour);
void ZsSurfaceEllipse(ZsSurface* s, int x1, int y1, int x2, int y2, int size, uint32_t colour);

// Outlines through a fill and an ink (transparent honours a motif's transparency).
void ZsSurfaceLineFill(ZsSurface* s, int x1, int y1, int x2, int y2, int size, const ZsFill* fill, int smooth,
                       int transparent, int effect, int parameter);
void ZsSurfaceRectFill(ZsSurface* s, int x1, int y1, int x2, int y2, int size, const ZsFill* fill, int smooth,
                       int transparent, int effect, int parameter);
void ZsSurfaceEllipseFill(ZsSurface* s, int x1, int y1, int x2, int y2, int size, const ZsFill* fill,
                          int smooth, int transparent, int effect, int parameter);

// Filled shapes with a border of borderSize inside the box (0: none); fillInside 0 draws
// the border alone.
void ZsSurfaceFilledRect(ZsSurface* s, const ZsRect* rect, uint32_t colour, int borderSize,
                         uint32_t borderColour, int fillInside);
void ZsSurfaceFilledEllipse(ZsSurface* s, const ZsRect* rect, uint32_t colour, int borderSize,
                            uint32_t borderColour, int fillInside);
void ZsSurfaceFilledRectEx(ZsSurface* s, const ZsRect* rect, const ZsFill* fill, int borderSize,
                           const ZsFill* border, int smooth, int transparent, int effect, int parameter,
                           int fillInside);
void ZsSurfaceFilledEllipseEx(ZsSurface* s, const ZsRect* rect, const ZsFill* fill, int borderSize,
                              const ZsFill* border, int smooth, int transparent, int effect, int parameter,
                              int fillInside);
void ZsSurfaceFilledRectNoBorder(ZsSurface* s, const ZsRect* rect, const ZsFill* fill, int smooth,
                                 int transparent, int effect, int parameter);
void ZsSurfaceFilledEllipseNoBorder(ZsSurface* s, const ZsRect* rect, const ZsFill* fill, int smooth,
                                    int transparent, int effect, int parameter);

// Polygons: points are pixels. The outline joins each point to the next with lines of the given
// size (and the last to the first when closed). The inside is every pixel inside by the even-odd
// rule, a pixel on a left or top edge counting in, one on a right or bottom edge out; a border of
// borderSize follows the edges. Fewer than 2 points (3 to fill) or more than kZsPolygonMaxPoints
// draw nothing.
struct ZsPoint {
    int32_t x = 0, y = 0;
};
constexpr int kZsPolygonMaxPoints = 1 << 16;
void ZsSurfacePolygon(ZsSurface* s, const ZsPoint* points, int count, uint32_t colour, int size, int smooth,
                      int closed);
void ZsSurfaceFilledPolygon(ZsSurface* s, const ZsPoint* points, int count, const ZsFill* fill,
                            int borderSize, const ZsFill* border, int smooth, int transparent, int effect,
                            int parameter, int fillInside);
