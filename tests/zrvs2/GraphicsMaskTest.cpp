/*
 * Checks mask operations against answers worked out pixel by pixel. Fixture keeps a ZsMask and a
 * bool picture filled from the same random draws; tests run an operation on the mask, then compare
 * it with what At says about the picture. Fixed seeds repeat the same masks on each run. Several
 * widths end inside a 64-bit word, and PaddingIsClear looks at the bits left over there.
 */
#include "zrvs2/ZsMask.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A mask next to a plain picture of it, one bool per pixel, for brute-force answers.
struct Fixture {
    ZsMask m;
    int w, h;
    std::vector<bool> px;
    // One number is drawn per pixel, row by row, so a fixture also depends on what was drawn from
    // rng before it. The right and bottom of ZsMaskSetRect are exclusive, so x + 1 and y + 1 set a
    // single pixel.
    Fixture(int width, int height, std::mt19937& rng, int percent) : w(width), h(height), px(size_t(w) * h) {
        ZsMaskCreate(&m, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (int(rng() % 100) < percent) {
                    px[size_t(y) * w + x] = true;
                    ZsMaskSetRect(&m, x, y, x + 1, y + 1, 1);
                }
    }
    ~Fixture() { ZsMaskFree(&m); }
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && px[size_t(y) * w + x]; }
};

bool PaddingIsClear(const ZsMask& m) {
    // A width that is a multiple of 64 has no spare bits, and a shift by 0 would test real pixels.
    // For width 130 the remainder is 2, so shifting the last word right by 2 drops pixels 128 and
    // 129 and leaves just the padding.
    if (m.width % 64 == 0) return true;
    for (int y = 0; y < m.height; ++y)
        if (m.Row(y)[m.wordsPerRow - 1] >> (m.width % 64)) return false;
    return true;
}

std::string Picture(const ZsMask& m) {
    std::string s;
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) s += ZsMaskTestPoint(&m, x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

} // namespace

TEST(GraphicsMask, MadeFromTransparency) {
    ZsSurface s;
    ZsSurfaceInit(&s);
    ASSERT_EQ(ZsSurfaceCreate(&s, 70, 2, nullptr), kZsSurfaceOk); // two words per row
    const ZsPixel key = ZsColourToPixel(0x00FF00);
    // Two pixels in three hold the key with its top byte cleared: the key must match without that
    // byte, and the same pixels have alpha 0 once alpha is turned on below.
    for (int x = 0; x < 70; ++x) s.Row(0)[x] = x % 3 ? key & 0x00FFFFFF : ZsColourToPixel(0x123456);
    ZsSurfaceSetTransparent(&s, 0x00FF00);
    ZsMask m;
    ASSERT_EQ(ZsMaskFromSurface(&m, &s, 3, 4), kZsSurfaceOk);
    EXPECT_EQ(m.hotX, 3);
    for (int x = 0; x < 70; ++x) EXPECT_EQ(ZsMaskTestPoint(&m, x, 0), x % 3 == 0) << x;
    EXPECT_EQ(ZsMaskTestPoint(&m, 69, 1), 1); // black is not the key
    EXPECT_TRUE(PaddingIsClear(m));

    ZsSurfaceSetAlpha(&s, true);
    s.Row(1)[0] = ZsMakePixel(1, 2, 3, 127);
    s.Row(1)[1] = ZsMakePixel(1, 2, 3, 128);
    ASSERT_EQ(ZsMaskFromSurface(&m, &s, 0, 0), kZsSurfaceOk);
    EXPECT_EQ(ZsMaskTestPoint(&m, 0, 1), 0);
    EXPECT_EQ(ZsMaskTestPoint(&m, 1, 1), 1);
    EXPECT_EQ(ZsMaskTestPoint(&m, 1, 0), 0); // alpha 0
    EXPECT_EQ(ZsMaskTestPoint(&m, -1, 0), 0);
    EXPECT_EQ(ZsMaskTestPoint(&m, 70, 0), 0);

    ZsSurface none;
    ZsSurfaceInit(&none);
    EXPECT_EQ(ZsMaskFromSurface(&m, &none, 0, 0), kZsSurfaceBadArgument);
    EXPECT_EQ(ZsMaskCreate(&m, 0, 4), kZsSurfaceBadSize);
    EXPECT_EQ(ZsMaskCreate(&m, kZsSurfaceMaxSide + 1, 1), kZsSurfaceBadSize);
    EXPECT_EQ(m.width, 70); // left as it was
    ZsMaskFree(&m);
    ZsSurfaceFree(&s);
}

TEST(GraphicsMask, MaskAgainstMaskAtOffsetsMatchesPixels) {
    std::mt19937 rng(7);
    // Sparse masks so that most placements miss, and sizes that cross word boundaries.
    Fixture a(150, 9, rng, 2), b(67, 7, rng, 3);
    int hits = 0;
    // A step of 3 shares no factor with 64, so the 75 columns meet every bit shift between the two
    // masks. The outermost offsets lie wholly outside, where the answer must be 0.
    for (int by = -8; by <= 10; ++by)
        for (int bx = -70; bx <= 152; bx += 3) {
            bool expected = false;
            for (int y = 0; y < 9 && !expected; ++y)
                for (int x = 0; x < 150 && !expected; ++x) expected = a.At(x, y) && b.At(x - bx, y - by);
            hits += expected;
            ASSERT_EQ(ZsMaskTestMask(&a.m, 0, 0, &b.m, bx, by), int(expected)) << bx << "," << by;
            // Swapping the masks and moving both by (5, -2) keeps b at (bx, by) from a, so the
            // answer must not change.
            ASSERT_EQ(ZsMaskTestMask(&b.m, bx + 5, by - 2, &a.m, 5, -2), int(expected)) << bx << "," << by;
        }
    EXPECT_GT(hits, 0);
    // A mask one word wide against a wider plane, at every column: the row walk of one word.
    Fixture narrow(12, 16, rng, 20);
    for (int y0 = -16; y0 <= 9; y0 += 5)
        for (int x0 = -12; x0 <= 150; ++x0) {
            bool expected = false;
            for (int y = 0; y < 16 && !expected; ++y)
                for (int x = 0; x < 12 && !expected; ++x) expected = narrow.At(x, y) && a.At(x + x0, y + y0);
            ASSERT_EQ(ZsMaskTestMask(&narrow.m, x0, y0, &a.m, 0, 0), int(expected)) << x0 << "," << y0;
        }
    ZsMask empty;
    EXPECT_EQ(ZsMaskTestMask(&a.m, 0, 0, &empty, 0, 0), 0);
    // b lies -4294967264 columns from a, beyond a 32-bit int; wrapped, that would read as 32 and
    // the masks would seem to overlap.
    EXPECT_EQ(ZsMaskTestMask(&a.m, 0x7FFFFFF0, 0, &b.m, -0x7FFFFFF0, 0), 0);
}

TEST(GraphicsMask, RectanglesAndPointsMatchPixels) {
    std::mt19937 rng(11);
    Fixture f(130, 6, rng, 1);
    for (int y = -2; y <= 6; ++y)
        for (int x = -66; x <= 131; x += 5)
            for (int w : {1, 3, 64, 70, 200}) {
                bool expected = false;
                for (int j = y; j < y + 2; ++j)
                    for (int i = x; i < x + w; ++i) expected = expected || f.At(i, j);
                ASSERT_EQ(ZsMaskTestRect(&f.m, x, y, w, 2), int(expected)) << x << "," << y << " w " << w;
            }
    EXPECT_EQ(ZsMaskTestRect(&f.m, 0, 0, -5, 3), 0);
    EXPECT_EQ(ZsMaskTestRect(&f.m, -0x7FFFFFFF, 0, 0x7FFFFFFF, 6), 0); // ends at 0
    EXPECT_EQ(ZsMaskTestRect(&f.m, -10, 0, 0x7FFFFFFF, 6), 1);
}

TEST(GraphicsMask, PlanesTakeRectanglesMasksAndScrolls) {
    std::mt19937 rng(3);
    Fixture src(70, 5, rng, 40);
    struct Case {
        const char* what;
        int x, y, value;
    };
    const Case kCases[] = {
        {.what = "inside", .x = 10, .y = 2, .value = 1},
        {.what = "left and top edges", .x = -30, .y = -2, .value = 1},
        {.what = "right edge", .x = 100, .y = 3, .value = 1},
        {.what = "far outside", .x = 500, .y = 0, .value = 1},
        {.what = "clearing", .x = 33, .y = 1, .value = 0},
    };
    for (const Case& c : kCases) {
        ZsMask plane;
        ZsMaskCreate(&plane, 130, 9);
        // The plane starts as the opposite of value, so both a missed pixel and one changed by
        // mistake show up. At x -30, source columns 30 to 69 land on 0 to 39 and the rest is
        // clipped.
        ZsMaskSetRect(&plane, 0, 0, 130, 9, c.value ? 0 : 1);
        ZsMaskAddMask(&plane, &src.m, c.x, c.y, c.value);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 130; ++x) {
                bool inSource = src.At(x - c.x, y - c.y);
                bool expected = c.value ? inSource : !inSource;
                ASSERT_EQ(ZsMaskTestPoint(&plane, x, y), int(expected)) << c.what << " " << x << "," << y;
            }
        EXPECT_TRUE(PaddingIsClear(plane)) << c.what;
        ZsMaskFree(&plane);
    }

    ZsMask plane;
    ZsMaskCreate(&plane, 100, 4);
    ZsMaskSetRect(&plane, 98, 3, 60, 1, 1); // corners in any order, right and bottom exclusive
    // ZsMaskTestRect takes a width and height where ZsMaskSetRect takes corners: this covers
    // columns 60 to 97 and rows 1 and 2, the rectangle just set.
    EXPECT_EQ(ZsMaskTestRect(&plane, 60, 1, 38, 2), 1);
    EXPECT_EQ(ZsMaskTestPoint(&plane, 98, 1), 0);
    EXPECT_EQ(ZsMaskTestPoint(&plane, 60, 3), 0);
    ZsMaskSetRect(&plane, -100, -100, 1000, 1000, 1);
    EXPECT_TRUE(PaddingIsClear(plane));

    ZsMaskSetRect(&plane, 0, 0, 100, 4, 0);
    ZsMaskSetRect(&plane, 0, 0, 1, 1, 1);
    ZsMaskSetRect(&plane, 99, 3, 100, 4, 1);
    // (0, 0) moves to (70, 2), while (99, 3) would land on (169, 5), outside the 100 x 4 plane,
    // and is dropped. Scrolling back does not restore it.
    ASSERT_EQ(ZsMaskScroll(&plane, 70, 2), kZsSurfaceOk);
    EXPECT_EQ(ZsMaskTestPoint(&plane, 70, 2), 1);
    EXPECT_EQ(ZsMaskTestRect(&plane, 0, 0, 100, 4), 1);
    EXPECT_EQ(ZsMaskTestRect(&plane, 0, 0, 70, 4) + ZsMaskTestRect(&plane, 71, 0, 29, 4),
              0); // the other left
    ASSERT_EQ(ZsMaskScroll(&plane, -70, -2), kZsSurfaceOk);
    EXPECT_EQ(ZsMaskTestPoint(&plane, 0, 0), 1);
    EXPECT_EQ(ZsMaskTestPoint(&plane, 99, 3), 0);
    EXPECT_TRUE(PaddingIsClear(plane));
    ZsMaskFree(&plane);
}

// Scrolled in place, by whole words and by bits, over widths that end inside a word and on one.
TEST(GraphicsMask, ScrollsMatchPixels) {
    std::mt19937 rng(11);
    const int kMoves[][2] = {{0, 0},    {1, 0},    {-1, 0}, {63, 1},   {-63, -1}, {64, 0},   {-64, 2},
                             {128, -3}, {-129, 0}, {5, 7},  {0, -7},   {199, 0},  {-200, 0}, {3, 40},
                             {70, 2},   {-70, -2}, {0, 3},  {-65, -5}, {64, 64}};
    for (const int width : {130, 192, 37}) {
        for (const auto& move : kMoves) {
            const int dx = move[0], dy = move[1];
            // The scroll works in place, so each move needs a new mask, with px still holding the
            // picture from before it.
            Fixture f(width, 9, rng, 50);
            ASSERT_EQ(ZsMaskScroll(&f.m, dx, dy), kZsSurfaceOk);
            int wrong = 0;
            // A pixel now at (x, y) came from (x - dx, y - dy); At is false beyond the edges, so
            // uncovered pixels must be clear.
            for (int y = 0; y < f.h; ++y)
                for (int x = 0; x < f.w; ++x) wrong += ZsMaskTestPoint(&f.m, x, y) != f.At(x - dx, y - dy);
            EXPECT_EQ(wrong, 0) << "width " << width << " by " << dx << ", " << dy;
            EXPECT_TRUE(PaddingIsClear(f.m)) << "width " << width << " by " << dx << ", " << dy;
        }
    }
}

TEST(GraphicsMask, PlatformsAreTheTopRowsOfEachRun) {
    ZsMask m, p;
    ZsMaskCreate(&m, 3, 7);
    ZsMaskSetRect(&m, 0, 1, 1, 7, 1); // a column of 6
    ZsMaskSetRect(&m, 1, 0, 2, 2, 1); // two runs in one column
    ZsMaskSetRect(&m, 1, 4, 2, 7, 1);
    ZsMaskSetRect(&m, 2, 6, 3, 7, 1);
    // With height 2, column 0's run over rows 1 to 6 keeps rows 1 and 2, column 1 keeps 0, 1, 4
    // and 5, and column 2's run of one row keeps row 6.
    ASSERT_EQ(ZsMaskMakePlatform(&p, &m, 2), kZsSurfaceOk);
    EXPECT_EQ(Picture(p), ".#.\n##.\n#..\n...\n.#.\n.#.\n..#\n");
    EXPECT_EQ(ZsMaskMakePlatform(&m, &m, 2), kZsSurfaceBadArgument);
    ZsMaskFree(&m);
    ZsMaskFree(&p);
}
