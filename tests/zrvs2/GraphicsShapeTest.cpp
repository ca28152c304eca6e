/*
 * Draws rectangles, ellipses, lines and polygons on small in-memory surfaces and compares the
 * resulting pixels with what they must be. Canvas owns a surface and turns it into rows of text,
 * so whole expected images can be written as strings; gradients and ink effects, where exact
 * colours matter, are read pixel by pixel instead. Several tests draw repeatedly on one canvas, so
 * the order of their calls is part of what they expect. The last test works out its expected
 * pixels with its own crossing count rather than from a written picture.
 */
#include "zrvs2/ZsShape.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kInk = 0xFFFFFF;

struct Canvas {
    ZsSurface s;
    Canvas(int w, int h) {
        ZsSurfaceInit(&s);
        // The '.' in the pictures depends on a new surface reading as colour 0, because the table
        // cases draw without clearing it first.
        ZsSurfaceCreate(&s, w, h, nullptr);
    }
    ~Canvas() { ZsSurfaceFree(&s); }
    // '#' for the ink colour, '.' for the untouched black, '?' for anything else.
    std::string Picture() const {
        std::string out;
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                uint32_t c = ZsSurfaceGetPixel(&s, x, y);
                out += c == kInk ? '#' : c == 0 ? '.' : '?';
            }
            // The last row gets its newline too, so a picture holds height * (width + 1)
            // characters and each expected string must end in '\n'.
            out += '\n';
        }
        return out;
    }
};

} // namespace

TEST(GraphicsShape, OutlinesAndFillsArePixelExact) {
    struct Case {
        const char* what;
        int w, h;
        // A lambda converts to this plain function pointer only while it captures nothing, which
        // is why each one repeats its coordinates instead of using w and h.
        void (*draw)(ZsSurface*);
        const char* expected;
    };
    // Right and bottom coordinates are exclusive: a box 0,0 to 6,4 covers columns 0 to 5 and rows
    // 0 to 3, and the flat line from x 1 to 4 inks columns 1, 2 and 3. Thickness grows inwards: 2
    // on a box 5 high fills rows 0, 1, 3 and 4 and leaves only the middle of row 2 open.
    const Case kCases[] = {
        {.what = "rectangle outline",
         .w = 6,
         .h = 4,
         .draw = [](ZsSurface* s) { ZsSurfaceRect(s, 0, 0, 6, 4, 1, kInk); },
         .expected = "######\n#....#\n#....#\n######\n"},
        {.what = "thick outline, corners given backwards",
         .w = 6,
         .h = 5,
         .draw = [](ZsSurface* s) { ZsSurfaceRect(s, 6, 5, 0, 0, 2, kInk); },
         .expected = "######\n######\n##..##\n######\n######\n"},
        {.what = "outline thicker than the box fills it",
         .w = 3,
         .h = 3,
         .draw = [](ZsSurface* s) { ZsSurfaceRect(s, 0, 0, 3, 3, 5, kInk); },
         .expected = "###\n###\n###\n"},
        {.what = "filled ellipse",
         .w = 6,
         .h = 4,
         .draw =
             [](ZsSurface* s) {
                 ZsRect r{0, 0, 6, 4};
                 ZsSurfaceFilledEllipse(s, &r, kInk, 0, 0, 1);
             },
         .expected = ".####.\n######\n######\n.####.\n"},
        {.what = "circle outline",
         .w = 8,
         .h = 8,
         .draw = [](ZsSurface* s) { ZsSurfaceEllipse(s, 0, 0, 8, 8, 1, kInk); },
         .expected = "..####..\n.#....#.\n#......#\n#......#\n#......#\n#......#\n.#....#.\n..####..\n"},
        {.what = "filled rectangle keeps its border colour",
         .w = 5,
         .h = 4,
         .draw =
             [](ZsSurface* s) {
                 ZsRect r{0, 0, 5, 4};
                 // The last argument asks for the inside to be filled. The fill 0x000080 is
                 // neither ink nor black, so it shows as '?' and a border pixel overwritten by it
                 // would be noticed.
                 ZsSurfaceFilledRect(s, &r, 0x000080, 1, kInk, 1);
             },
         .expected = "#####\n#???#\n#???#\n#####\n"},
        {.what = "border alone",
         .w = 4,
         .h = 3,
         .draw =
             [](ZsSurface* s) {
                 ZsRect r{0, 0, 4, 3};
                 // With the last argument 0 the fill colour is passed but must not appear: the
                 // inside stays '.', not '?'.
                 ZsSurfaceFilledRect(s, &r, 0x000080, 1, kInk, 0);
             },
         .expected = "####\n#..#\n####\n"},
        {.what = "line down right",
         .w = 5,
         .h = 3,
         .draw = [](ZsSurface* s) { ZsSurfaceLine(s, 0, 0, 5, 3, 1, kInk); },
         .expected = "##...\n..##.\n....#\n"},
        {.what = "line from the right corner stays in the box",
         .w = 5,
         .h = 3,
         .draw = [](ZsSurface* s) { ZsSurfaceLine(s, 5, 0, 0, 3, 1, kInk); },
         .expected = "...##\n.##..\n#....\n"},
        {.what = "flat line",
         .w = 5,
         .h = 3,
         .draw = [](ZsSurface* s) { ZsSurfaceLine(s, 1, 1, 4, 1, 1, kInk); },
         .expected = ".....\n.###.\n.....\n"},
        {.what = "thick steep line",
         .w = 5,
         .h = 4,
         .draw = [](ZsSurface* s) { ZsSurfaceLine(s, 2, 0, 3, 4, 3, kInk); },
         .expected = ".###.\n.###.\n.###.\n.###.\n"},
        {.what = "clipped by the surface",
         .w = 4,
         .h = 3,
         .draw = [](ZsSurface* s) { ZsSurfaceEllipse(s, -4, -4, 4, 4, 1, kInk); },
         .expected = "...#\n...#\n..#.\n"},
        {.what = "clipped by the clip rectangle",
         .w = 6,
         .h = 4,
         .draw =
             [](ZsSurface* s) {
                 // Leaves columns 0 to 3 of rows 1 and 2. The outline's top row, bottom row and
                 // right column (x = 5) all lie outside, so just two pixels of its left side
                 // remain.
                 ZsRect clip{0, 1, 4, 3};
                 ZsSurfaceSetClip(s, &clip);
                 ZsSurfaceRect(s, 0, 0, 6, 4, 1, kInk);
             },
         .expected = "......\n#.....\n#.....\n......\n"},
        {.what = "extreme corners draw nothing",
         .w = 3,
         .h = 3,
         .draw =
             [](ZsSurface* s) {
                 // The distance between these corners does not fit in an int, so a width computed
                 // as a plain int difference would overflow. Such a box is expected to draw
                 // nothing, even though it surrounds the whole canvas.
                 ZsSurfaceRect(s, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, kInk);
                 ZsSurfaceLine(s, INT_MIN, 0, INT_MAX, 2, 2, kInk);
                 ZsRect r{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
                 ZsSurfaceFilledEllipse(s, &r, kInk, 3, kInk, 1);
             },
         .expected = "...\n...\n...\n"},
        {.what = "empty boxes draw nothing",
         .w = 3,
         .h = 3,
         .draw =
             [](ZsSurface* s) {
                 // Equal left and right coordinates make a box of no width, and the ellipse below
                 // has no height. With exclusive far edges neither holds a pixel, whatever the
                 // thickness.
                 ZsSurfaceRect(s, 1, 1, 1, 3, 1, kInk);
                 ZsSurfaceEllipse(s, 0, 2, 3, 2, 1, kInk);
             },
         .expected = "...\n...\n...\n"},
    };
    for (const Case& c : kCases) {
        // A fresh canvas for each case keeps pixels, and the clip rectangle one case sets, from
        // reaching the next.
        Canvas canvas(c.w, c.h);
        c.draw(&canvas.s);
        EXPECT_EQ(canvas.Picture(), c.expected) << c.what;
    }
}

TEST(GraphicsShape, GradientsRunAcrossTheShapesBox) {
    Canvas c(7, 5);
    ZsFill g;
    ZsGradientInit(&g, 0x000000, 0x0000C8, 0, 0, 0); // black to red, left to right
    ZsRect r{1, 0, 6, 5};
    ZsSurfaceFilledRectNoBorder(&c.s, &r, &g, 0, 0, kZsInkCopy, 0);
    // The box spans columns 1 to 5, so the ramp has four steps and reaches its end colour on the
    // last column: 0, 50, 100, 150, 200. Red is the low byte of a colour, so the pixel equals the
    // bare number.
    for (int x = 1; x < 6; ++x) EXPECT_EQ(ZsSurfaceGetPixel(&c.s, x, 2), uint32_t(200 * (x - 1) / 4)) << x;
    EXPECT_EQ(ZsSurfaceGetPixel(&c.s, 0, 2), 0u);

    ZsGradientInit(&g, 0x00FF00, 0x000000, 1, 0, 0); // green to black, top to bottom
    // Drawn over the red ramp in the same box. Column 3 is the ellipse's middle column, so rows 0
    // to 4 all lie inside it and each check below reads the new gradient.
    ZsSurfaceFilledEllipseNoBorder(&c.s, &r, &g, 0, 0, kZsInkCopy, 0);
    EXPECT_EQ(ZsSurfaceGetPixel(&c.s, 3, 0), 0x00FF00u);
    EXPECT_EQ(ZsSurfaceGetPixel(&c.s, 3, 4), 0u);
    // Halfway down, green is 255 * 2 / 4 = 127.5, and the expected 0x80 is that value rounded up.
    EXPECT_EQ(ZsSurfaceGetPixel(&c.s, 3, 2), 0x008000u);
}

TEST(GraphicsShape, MotifsTileFromTheShapesCornerWithTheirTransparency) {
    ZsSurface tile;
    ZsSurfaceInit(&tile);
    ZsSurfaceCreate(&tile, 2, 2, nullptr);
    ZsSurfaceSetPixel(&tile, 0, 0, kInk);
    ZsSurfaceSetPixel(&tile, 1, 0, 0x00FF00); // transparent
    ZsSurfaceSetPixel(&tile, 0, 1, 0x00FF00);
    ZsSurfaceSetPixel(&tile, 1, 1, kInk);
    ZsSurfaceSetTransparent(&tile, 0x00FF00);
    ZsFill motif;
    ZsFillMotifInit(&motif, &tile, 0, 0);

    Canvas c(6, 3);
    ZsRect r{1, 0, 6, 3};
    // The box starts at x = 1, and that pixel takes the tile's (0, 0), which is ink. Tiling from
    // the canvas origin would put the transparent (1, 0) there and shift the pattern by a column.
    ZsSurfaceFilledRectNoBorder(&c.s, &r, &motif, 0, 1, kZsInkCopy, 0);
    EXPECT_EQ(c.Picture(), ".#.#.#\n..#.#.\n.#.#.#\n");
    ZsSurfaceFilledRectNoBorder(&c.s, &r, &motif, 0, 0, kZsInkCopy, 0); // opaque: the key colour shows
    EXPECT_EQ(c.Picture(), ".#?#?#\n.?#?#?\n.#?#?#\n");

    ZsFill empty;
    ZsFillMotifInit(&empty, nullptr, 0, 0);
    ZsSurfaceFilledRectNoBorder(&c.s, &r, &empty, 0, 1, kZsInkCopy, 0); // nothing to tile with: nothing drawn
    EXPECT_EQ(c.Picture(), ".#?#?#\n.?#?#?\n.#?#?#\n");
    ZsSurfaceFree(&tile);
}

TEST(GraphicsShape, InkEffectsApplyToShapes) {
    Canvas c(4, 1);
    ZsSurfaceFill(&c.s, 0x0F0F0F);
    ZsFill f, border;
    ZsFillSolidInit(&f, 0xF0F0F0);
    ZsFillSolidInit(&border, 0x000000);
    ZsRect r{0, 0, 3, 1};
    // Exclusive or of 0x0F and 0xF0 gives 0xFF in each channel, hence white. The box ends before
    // column 3, which keeps the background for the blend below.
    ZsSurfaceFilledRectEx(&c.s, &r, &f, 0, &border, 0, 0, kZsInkXor, 0, 1);
    EXPECT_EQ(ZsSurfaceGetPixel(&c.s, 0, 0), kInk);
    EXPECT_EQ(ZsSurfaceGetPixel(&c.s, 3, 0), 0x0F0F0Fu);
    ZsSurfaceRectFill(&c.s, 0, 0, 4, 1, 1, &f, 0, 0, kZsInkBlend, 64);
    // The mean of 0x0F and 0xF0 is (15 + 240) / 2 = 127.5, cut to 0x7F, so 64 mixes both colours
    // equally. On a surface one row high, an outline of thickness 1 covers the row.
    EXPECT_EQ(ZsSurfaceGetPixel(&c.s, 3, 0), 0x7F7F7Fu);
}

TEST(GraphicsShape, PolygonOutlinesAndFills) {
    const ZsPoint square[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
    Canvas outline(7, 6);
    ZsSurfacePolygon(&outline.s, square, 4, kInk, 1, 0, 1);
    EXPECT_EQ(outline.Picture(), ".......\n.#####.\n.#...#.\n.#...#.\n.#####.\n.......\n");
    Canvas open(7, 6);
    // The final 0 leaves out the edge from the last point back to the first. Only rows 2 and 3 of
    // column 1 go missing, because the corners belong to neighbouring edges.
    ZsSurfacePolygon(&open.s, square, 4, kInk, 1, 0, 0);
    EXPECT_EQ(open.Picture(), ".......\n.#####.\n.....#.\n.....#.\n.#####.\n.......\n");

    // The inside takes the left and top edges, the outline the rest: together, the whole square.
    ZsFill ink;
    ZsFillSolidInit(&ink, kInk);
    Canvas inside(7, 6);
    ZsSurfaceFilledPolygon(&inside.s, square, 4, &ink, 0, nullptr, 0, 0, 0, 0, 1);
    EXPECT_EQ(inside.Picture(), ".......\n.####..\n.####..\n.####..\n.......\n.......\n");
    // Drawn on the filled canvas without clearing it: the outline includes its end points, so it
    // adds column 5 and row 4 to the pixels already there.
    ZsSurfaceFilledPolygon(&inside.s, square, 4, nullptr, 1, &ink, 0, 0, 0, 0, 0);
    EXPECT_EQ(inside.Picture(), ".......\n.#####.\n.#####.\n.#####.\n.#####.\n.......\n");

    // Shared by all the refused calls, so a pixel drawn by any of them spoils the single
    // comparison at the end.
    Canvas none(4, 4);
    ZsSurfaceFilledPolygon(&none.s, square, 2, &ink, 1, &ink, 0, 0, 0, 0, 1); // two points fill nothing
    ZsSurfaceFilledPolygon(&none.s, nullptr, 4, &ink, 1, &ink, 0, 0, 0, 0, 1);
    ZsSurfacePolygon(&none.s, square, -1, kInk, 1, 0, 1);
    const ZsPoint far[] = {{INT_MIN, 0}, {INT_MAX, 0}, {0, INT_MAX}};
    ZsSurfaceFilledPolygon(&none.s, far, 3, &ink, 1, &ink, 0, 0, 0, 0, 1); // a box too large to draw
    EXPECT_EQ(none.Picture(), "....\n....\n....\n....\n");
}

// Against the geometry: a pixel is filled exactly when a ray from it crosses the edges an odd
// number of times (the same half-open rule), for star-shaped, concave and self-crossing polygons.
TEST(GraphicsShape, PolygonFillsMatchTheEvenOddRule) {
    const std::vector<std::vector<ZsPoint>> kPolygons = {
        {{2, 1}, {17, 4}, {9, 18}},
        {{1, 1}, {18, 1}, {18, 18}, {10, 6}, {1, 18}},
        {{3, 2}, {16, 17}, {16, 2}, {3, 17}},
        {{10, 0}, {12, 7}, {19, 8}, {13, 12}, {15, 19}, {10, 15}, {5, 19}, {7, 12}, {0, 8}, {8, 7}},
    };
    ZsFill ink;
    ZsFillSolidInit(&ink, kInk);
    for (const auto& polygon : kPolygons) {
        Canvas c(20, 20);
        ZsSurfaceFilledPolygon(&c.s, polygon.data(), int(polygon.size()), &ink, 0, nullptr, 0, 0, 0, 0, 1);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                // Crossings strictly left of or at x on row y, by exact cross products.
                int crossings = 0;
                for (size_t i = 0; i < polygon.size(); ++i) {
                    // The index wraps round so that the last point joins the first and the polygon
                    // is closed.
                    const ZsPoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
                    // Skips edges that do not pass from one side of row y to the other. A point
                    // exactly on the row counts as above it, so a corner shared by a rising and a
                    // falling edge is not miscounted, horizontal edges drop out, and a.y differs
                    // from b.y below.
                    if ((a.y <= y) == (b.y <= y)) continue;
                    // The crossing's x is <= x when (x - ax)(by - ay) - (y - ay)(bx - ax) has by - ay's sign.
                    const long long side =
                        (long long)(x - a.x) * (b.y - a.y) - (long long)(y - a.y) * (b.x - a.x);
                    // In the triangle's row 10, the edge from (17,4) to (9,18) crosses at about
                    // 13.6: x = 14 gives side 6 and counts, x = 13 gives -8 and does not. The left
                    // edge crosses at about 5.7, so pixels 6 to 13 have one crossing and are
                    // filled, while 14 has two. Zero counts as crossed, which puts a pixel exactly
                    // on a left edge inside and one on a right edge outside.
                    if (side == 0 || (side > 0) == (b.y > a.y)) ++crossings;
                }
                EXPECT_EQ(ZsSurfaceGetPixel(&c.s, x, y) == kInk, crossings % 2 == 1)
                    << "pixel " << x << "," << y << " of a " << polygon.size() << "-point polygon";
            }
    }
}
