/*
 * Exercises the surface functions on images a few pixels wide: colour conversion, creation,
 * attached buffers, clipped fills and colour replacement. Two value formats run through the tests:
 * a colour holds red in its low byte, while a stored pixel holds alpha in the top byte with red
 * just below it. Calls take and return colours, and direct reads of the pixels array show the
 * stored form, so the expected constants switch between the two. SurfaceGuard pairs creation with
 * release; tests that declare a bare ZsSurface initialise it first and free it by hand.
 */
#include "zrvs2/ZsSurface.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Frees in the destructor, so the pixels are released even when a failed ASSERT returns early from
// the test.
struct SurfaceGuard {
    ZsSurface s;
    // EXPECT is used because gtest's fatal assertions cannot return from a constructor; a failed
    // creation is recorded and the test body still runs. The null last argument means no prototype
    // is given.
    SurfaceGuard(int w, int h) { EXPECT_EQ(ZsSurfaceCreate(&s, w, h, nullptr), kZsSurfaceOk); }
    ~SurfaceGuard() { ZsSurfaceFree(&s); }
};

} // namespace

TEST(Surface, ColourValuesBecomePixelsAtTheEdge) {
    EXPECT_EQ(ZsColourToPixel(0x00332211), 0xFF112233u); // red in the low byte
    EXPECT_EQ(ZsColourToPixel(0x02332211), 0xFF112233u); // palette-relative flag ignored
    // The way back drops the alpha: 0x80 is gone, and red 0x11 returns to the low byte.
    EXPECT_EQ(ZsPixelToColour(0x80112233), 0x00332211u);
    SurfaceGuard g(2, 1);
    ZsSurfaceFill(&g.s, 0x020000FF);
    EXPECT_EQ(g.s.pixels[0], 0xFFFF0000u);
    EXPECT_EQ(ZsSurfaceGetPixel(&g.s, 1, 0), 0x0000FFu);
    // Column 2 is the first one past a width of 2, so the read has to answer 0 instead of fetching
    // memory beyond the row.
    EXPECT_EQ(ZsSurfaceGetPixel(&g.s, 2, 0), 0u); // outside
}

TEST(Surface, BadSizesFailAndLeaveTheSurfaceAsItWas) {
    struct Case {
        const char* what;
        int w, h;
    };
    // The last row keeps both sides within the limit, so only a check on the total pixel count can
    // refuse it. The two rows before it break the side limit with very few pixels, so the area
    // check alone would let them through.
    const Case kCases[] = {
        {"zero width", 0, 10},
        {"zero height", 10, 0},
        {"negative", -4, 4},
        {"side too long", kZsSurfaceMaxSide + 1, 1},
        {"height too long", 1, kZsSurfaceMaxSide + 1},
        {"too many pixels", kZsSurfaceMaxSide, kZsSurfaceMaxSide},
    };
    SurfaceGuard g(3, 2);
    ZsSurfaceFill(&g.s, 0x123456);
    // Comparing the pointer afterwards shows that a refused size neither frees nor replaces the
    // existing buffer, so sizes must be checked before anything is released.
    ZsPixel* before = g.s.pixels;
    for (const Case& c : kCases) {
        EXPECT_EQ(ZsSurfaceCreate(&g.s, c.w, c.h, nullptr), kZsSurfaceBadSize) << c.what;
        EXPECT_EQ(g.s.pixels, before) << c.what;
        EXPECT_EQ(g.s.width, 3) << c.what;
        EXPECT_EQ(ZsSurfaceGetPixel(&g.s, 2, 1), 0x123456u) << c.what;
    }
    EXPECT_EQ(ZsSurfaceCreate(nullptr, 4, 4, nullptr), kZsSurfaceBadArgument);
    ZsSurface fresh;
    ZsSurfaceInit(&fresh);
    // The -1 borrows the model's width, but 0 is taken as a real height and refused.
    EXPECT_EQ(ZsSurfaceCreateLike(&fresh, &g.s, -1, 0), kZsSurfaceBadSize);
    EXPECT_EQ(fresh.pixels, nullptr);
}

TEST(Surface, HeapAndInPlaceSurfacesOwnTheirPixels) {
    ZsPrototype proto;
    ASSERT_EQ(ZsSurfaceGetPrototype(&proto, 16, 2, 0), kZsSurfaceOk);
    ZsSurface* heap = ZsSurfaceNew();
    ASSERT_NE(heap, nullptr);
    ASSERT_EQ(ZsSurfaceCreate(heap, 5, 3, &proto), kZsSurfaceOk);
    EXPECT_EQ(ZsSurfaceGetDepth(heap), 16);
    // A row may be longer than the width, which is why the loop below reaches pixels through
    // Row(y) and not by y * width.
    EXPECT_GE(heap->stride, 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(heap->Row(y)[x], 0xFF000000u); // opaque black
    ASSERT_EQ(ZsSurfaceCreate(heap, 7, 7, &proto), kZsSurfaceOk);            // re-created: old pixels freed
    ZsSurfaceDelete(heap);

    ZsSurface local;
    ZsSurfaceInit(&local);
    ASSERT_EQ(ZsSurfaceCreate(&local, 2, 2, nullptr), kZsSurfaceOk);
    ZsSurfaceDelete(&local); // wrong destroy for in-place storage: frees only the pixels
    EXPECT_EQ(local.pixels, nullptr);
    // Creating again right after the delete shows that the struct itself is still usable once its
    // pixels are gone.
    ASSERT_EQ(ZsSurfaceCreate(&local, 2, 2, nullptr), kZsSurfaceOk);
    ZsSurfaceFree(&local);
    ZsSurfaceFree(&local); // twice is harmless
    ZsSurfaceDelete(nullptr);
}

TEST(Surface, CreateLikeTakesTheModelsShapeButNotItsPixels) {
    ZsPrototype proto{8, 2, 0};
    SurfaceGuard model(6, 4);
    // Replaces the guard's default surface with one of depth 8, so that the depth checked on the
    // copy can only have come from the model.
    ZsSurfaceCreate(&model.s, 6, 4, &proto);
    ZsSurfaceSetTransparent(&model.s, 0x00FF00);
    // The model is filled with a nonzero colour so that copied pixels would show up: the new
    // surface must read 0 at the same place.
    ZsSurfaceFill(&model.s, 0x00FF00);
    ZsSurface like;
    ZsSurfaceInit(&like);
    ASSERT_EQ(ZsSurfaceCreateLike(&like, &model.s, -1, -1), kZsSurfaceOk);
    EXPECT_EQ(like.width, 6);
    EXPECT_EQ(like.height, 4);
    EXPECT_EQ(like.depth, 8);
    uint32_t key = 0;
    EXPECT_EQ(ZsSurfaceGetTransparent(&like, &key), 1);
    EXPECT_EQ(key, 0x00FF00u);
    EXPECT_EQ(ZsSurfaceGetPixel(&like, 0, 0), 0u);
    // Each dimension is chosen separately: 3 overrides the width while -1 still takes the model's
    // height of 4. The target already owns pixels here, so this also covers re-creation.
    ASSERT_EQ(ZsSurfaceCreateLike(&like, &model.s, 3, -1), kZsSurfaceOk);
    EXPECT_EQ(like.width, 3);
    EXPECT_EQ(like.height, 4);
    // kZsNoColour removes the key, after which the getter returns 0 instead of 1.
    ZsSurfaceSetTransparent(&like, kZsNoColour);
    EXPECT_EQ(ZsSurfaceGetTransparent(&like, &key), 0);
    ZsSurfaceFree(&like);
}

TEST(Surface, AttachedPixelsAreSharedAndNeverFreed) {
    // Three rows of 10 pixels, of which the surface will show 8, leaving two padding pixels at the
    // end of each row.
    std::vector<ZsPixel> buffer(10 * 3, 0);
    ZsSurface s;
    ZsSurfaceInit(&s);
    // The pitch is in bytes, and 42 is not a multiple of the 4-byte pixel.
    EXPECT_EQ(ZsSurfaceAttach(&s, buffer.data(), 8, 3, 10 * 4 + 2),
              kZsSurfaceBadArgument);                                                    // not whole pixels
    // Eleven pixels need 44 bytes a row, more than the 40 given.
    EXPECT_EQ(ZsSurfaceAttach(&s, buffer.data(), 11, 3, 10 * 4), kZsSurfaceBadArgument); // pitch too short
    EXPECT_EQ(ZsSurfaceAttach(&s, nullptr, 8, 3, 40), kZsSurfaceBadArgument);
    ASSERT_EQ(ZsSurfaceAttach(&s, buffer.data(), 8, 3, 40), kZsSurfaceOk);
    ZsSurfaceFill(&s, 0x0000FF);
    // Index 27 is row 2, column 7, the last visible pixel; index 28 is the first padding pixel of
    // that row.
    EXPECT_EQ(buffer[10 * 2 + 7], 0xFFFF0000u);
    EXPECT_EQ(buffer[10 * 2 + 8], 0u); // padding past the width untouched
    ZsSurfaceFree(&s);                 // the buffer stays the caller's
    EXPECT_EQ(buffer[0], 0xFFFF0000u);
}

TEST(Surface, FillsStayInsideClipAndBounds) {
    // Right and bottom edges are exclusive, so the clip {1, 1, 3, 2} leaves columns 1 and 2 of row
    // 1. A negative size runs back from the start: l = 3 with w = -2 fills columns 1 and 2, not 3.
    // In the int range case, 0x7FFFFFF0 added to itself would wrap to -32 in 32 bits, so the far
    // edge must be worked out without overflow.
    struct Case {
        const char* what;
        ZsRect clip;
        int l, t, w, h;
        const char* expected;
    };
    // 5 x 3 surface; '#' marks the filled pixels.
    const Case kCases[] = {
        {.what = "plain",
         .clip = {0, 0, 0x7FFF, 0x7FFF},
         .l = 1,
         .t = 1,
         .w = 2,
         .h = 1,
         .expected = ".....\n.##..\n....."},
        {.what = "negative sizes extend back",
         .clip = {0, 0, 0x7FFF, 0x7FFF},
         .l = 3,
         .t = 2,
         .w = -2,
         .h = -2,
         .expected = ".##..\n.##..\n....."},
        {.what = "past every edge",
         .clip = {0, 0, 0x7FFF, 0x7FFF},
         .l = -10,
         .t = -10,
         .w = 100,
         .h = 100,
         .expected = "#####\n#####\n#####"},
        {.what = "clipped",
         .clip = {1, 1, 3, 2},
         .l = -10,
         .t = -10,
         .w = 100,
         .h = 100,
         .expected = ".....\n.##..\n....."},
        {.what = "outside",
         .clip = {0, 0, 0x7FFF, 0x7FFF},
         .l = 5,
         .t = 0,
         .w = 3,
         .h = 3,
         .expected = ".....\n.....\n....."},
        {.what = "edges near the int range",
         .clip = {0, 0, 0x7FFF, 0x7FFF},
         .l = 0x7FFFFFF0,
         .t = 0,
         .w = 0x7FFFFFF0,
         .h = 3,
         .expected = ".....\n.....\n....."},
        {.what = "empty clip",
         .clip = {3, 0, 2, 3},
         .l = 0,
         .t = 0,
         .w = 5,
         .h = 3,
         .expected = ".....\n.....\n....."},
    };
    for (const Case& c : kCases) {
        // A new surface for each case starts out black, which reads back as 0 and prints as '.',
        // so no case sees another's fill.
        SurfaceGuard g(5, 3);
        ZsSurfaceSetClip(&g.s, &c.clip);
        ZsSurfaceFillRect(&g.s, c.l, c.t, c.w, c.h, 0xFFFFFF);
        std::string got;
        for (int y = 0; y < 3; ++y) {
            if (y) got += '\n';
            for (int x = 0; x < 5; ++x) got += ZsSurfaceGetPixel(&g.s, x, y) ? '#' : '.';
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
    SurfaceGuard g(4, 4);
    ZsRect clip{1, 1, 3, 3};
    ZsSurfaceSetClip(&g.s, &clip);
    // Filling the whole surface obeys the clip too: (0, 0) stays black while (2, 2) is painted.
    ZsSurfaceFill(&g.s, 0x0000FF);
    EXPECT_EQ(ZsSurfaceGetPixel(&g.s, 0, 0), 0u);
    EXPECT_EQ(ZsSurfaceGetPixel(&g.s, 2, 2), 0x0000FFu);
    ZsRect applied;
    ZsSurfaceGetClip(&g.s, &applied);
    EXPECT_EQ(applied.right, 3);
    // A null clip resets it to the full surface, so the right edge reported goes from 3 back to 4.
    ZsSurfaceSetClip(&g.s, nullptr);
    ZsSurfaceGetClip(&g.s, &applied);
    EXPECT_EQ(applied.right, 4);
}

TEST(Surface, ReplaceColorChangesExactMatchesOnly) {
    SurfaceGuard g(3, 1);
    ZsSurfaceSetPixel(&g.s, 0, 0, 0x010203);
    // Differs from the searched colour by one step of red, so a match with any tolerance would
    // change it.
    ZsSurfaceSetPixel(&g.s, 1, 0, 0x010204);
    // Clearing the top bit turns alpha 0xFF into 0x7F and leaves the colour bits alone.
    g.s.pixels[2] = ZsColourToPixel(0x010203) & 0x7FFFFFFF; // same colour, other alpha
    // The new colour comes first and the one to search for second.
    ZsSurfaceReplaceColor(&g.s, 0x00FF00, 0x010203);
    EXPECT_EQ(ZsSurfaceGetPixel(&g.s, 0, 0), 0x00FF00u);
    EXPECT_EQ(ZsSurfaceGetPixel(&g.s, 1, 0), 0x010204u);
    EXPECT_EQ(g.s.pixels[2], 0x7F00FF00u); // alpha kept
}
