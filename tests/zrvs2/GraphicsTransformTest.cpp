/*
 * Turns, scales and mirrors small images and checks the resulting pixels, sizes and hot spots.
 * Picture builds a surface from rows of letters and reads one back as text, so a transformed image
 * can be compared with a string. The tests cover three entry points: one creates a transformed
 * copy, one only computes its size and points, and one draws the transformed image straight onto
 * another surface. Exact strings are used where pixels land exactly; for other angles the tests
 * check properties such as transparency and fading.
 */
#include "zrvs2/ZsBlitTransform.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Pixels named by letters: 'a' + i is colour i + 1; '.' is see-through (key or alpha 0).
struct Picture {
    ZsSurface s;
    explicit Picture(const std::string& rows, bool keyed = false) {
        ZsSurfaceInit(&s);
        // The text must contain a newline and all its rows must be equally long, each ending in
        // '\n': "abc\ndef\n" has w = 3 and h = 8 / 4 = 2.
        int w = int(rows.find('\n')), h = int(rows.size()) / (w + 1);
        ZsSurfaceCreate(&s, w, h, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                char c = rows[size_t(y) * (w + 1) + x];
                // Letters are spaced 0x10 apart, from 0x10 for 'a' to 0x1A0 for 'z', so a blend of
                // two letters usually falls between them and reads back as '?'. The green used for
                // '.' is far above that range and cannot be taken for a letter.
                ZsSurfaceSetPixel(&s, x, y, c == '.' ? 0x00FF00 : uint32_t(c - 'a' + 1) * 0x10);
            }
        // Without this the '.' pixels are ordinary opaque green, and Text shows them as '?'.
        if (keyed) ZsSurfaceSetTransparent(&s, 0x00FF00);
    }
    // An initialised surface without pixels, ready to be the target of a create call; the
    // destructor then releases whatever was created.
    Picture() { ZsSurfaceInit(&s); }
    ~Picture() { ZsSurfaceFree(&s); }
    std::string Text() const {
        std::string out;
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                // Reads the stored pixel rather than its colour, because the alpha is needed to
                // tell see-through pixels from black ones.
                ZsPixel p = s.Row(y)[x];
                // Alpha decides when the surface has it, and the key is consulted only otherwise.
                // The mask removes the alpha bits before comparing with the key.
                bool clear = s.hasAlpha ? ZsPixelA(p) == 0 : s.hasKey && (p & kZsRgbMask) == s.key;
                uint32_t c = ZsPixelToColour(p);
                out += clear                                              ? '.'
                       : c % 0x10 == 0 && c / 0x10 >= 1 && c / 0x10 <= 26 ? char('a' + c / 0x10 - 1)
                                                                          : '?';
            }
            out += '\n';
        }
        return out;
    }
};

} // namespace

TEST(GraphicsTransform, QuarterTurnsMirrorsAndScalesArePixelExact) {
    struct Case {
        const char* what;
        int angle;
        float sx, sy;
        const char* expected;
    };
    // Positive angles turn counter-clockwise: at 90 the right-hand column "cf" becomes the top
    // row. Halving a width of 3 gives 1.5, rounded up to 2 columns; their centres 0.5 and 1.5 map
    // back to 1.0 and 3.0 in the source, so the first shows 'b' and 'e' and the second lies just
    // past the image.
    const Case kCases[] = {
        {.what = "identity", .angle = 0, .sx = 1, .sy = 1, .expected = "abc\ndef\n"},
        {.what = "a quarter turn counter-clockwise",
         .angle = 90,
         .sx = 1,
         .sy = 1,
         .expected = "cf\nbe\nad\n"},
        {.what = "half turn", .angle = 180, .sx = 1, .sy = 1, .expected = "fed\ncba\n"},
        {.what = "three quarters", .angle = -90, .sx = 1, .sy = 1, .expected = "da\neb\nfc\n"},
        {.what = "full turns", .angle = 720, .sx = 1, .sy = 1, .expected = "abc\ndef\n"},
        {.what = "mirrored", .angle = 0, .sx = -1, .sy = 1, .expected = "cba\nfed\n"},
        {.what = "doubled", .angle = 0, .sx = 2, .sy = 2, .expected = "aabbcc\naabbcc\nddeeff\nddeeff\n"},
        {.what = "halved across: centres of the second column fall outside",
         .angle = 0,
         .sx = 0.5f,
         .sy = 1,
         .expected = "b.\ne.\n"},
    };
    for (const Case& c : kCases) {
        Picture src("abc\ndef\n"), out;
        ZsTransformInfo info;
        ASSERT_EQ(ZsSurfaceCreateTransformed(&out.s, &src.s, 0, 0, c.angle, c.sx, c.sy, 0, &info),
                  kZsSurfaceOk)
            << c.what;
        EXPECT_EQ(out.Text(), c.expected) << c.what;
        // The reported size must agree with the surface really made, as callers place the image by
        // it.
        EXPECT_EQ(info.width, out.s.width) << c.what;
    }
}

TEST(GraphicsTransform, InfoGivesTheDrawnSizeAndHotSpot) {
    struct Case {
        const char* what;
        // Source size, hot spot and action point, then the angle; the capitals below are the same
        // quantities expected after the transform.
        int w, h, hx, hy, ax, ay, angle;
        float sx, sy;
        int ok, W, H, HX, HY, AX, AY;
    };
    // Sizes round up: a 32 x 32 square at 45 degrees needs 32 * 1.414 = 45.25, so 46. A quarter
    // turn sends (x, y) to (y, width - x), which takes the action point (31, 0) to (0, 1).
    // Mirroring sends x to width - x, so a hot spot at 2 of 10 moves to 8. Points outside the
    // image are carried along, not clamped.
    const Case kCases[] = {
        {.what = "unchanged",
         .w = 32,
         .h = 16,
         .hx = 16,
         .hy = 8,
         .ax = 31,
         .ay = 8,
         .angle = 0,
         .sx = 1,
         .sy = 1,
         .ok = 1,
         .W = 32,
         .H = 16,
         .HX = 16,
         .HY = 8,
         .AX = 31,
         .AY = 8},
        {.what = "quarter turn about the corner",
         .w = 32,
         .h = 16,
         .hx = 0,
         .hy = 0,
         .ax = 31,
         .ay = 0,
         .angle = 90,
         .sx = 1,
         .sy = 1,
         .ok = 1,
         .W = 16,
         .H = 32,
         .HX = 0,
         .HY = 32,
         .AX = 0,
         .AY = 1},
        {.what = "45 degrees about the centre",
         .w = 32,
         .h = 32,
         .hx = 16,
         .hy = 16,
         .ax = 16,
         .ay = 16,
         .angle = 45,
         .sx = 1,
         .sy = 1,
         .ok = 1,
         .W = 46,
         .H = 46,
         .HX = 23,
         .HY = 23,
         .AX = 23,
         .AY = 23},
        {.what = "half size",
         .w = 33,
         .h = 10,
         .hx = 16,
         .hy = 0,
         .ax = 0,
         .ay = 0,
         .angle = 0,
         .sx = 0.5f,
         .sy = 0.5f,
         .ok = 1,
         .W = 17,
         .H = 5,
         .HX = 8,
         .HY = 0,
         .AX = 0,
         .AY = 0},
        {.what = "mirrored keeps the hot spot's side",
         .w = 10,
         .h = 4,
         .hx = 2,
         .hy = 0,
         .ax = 0,
         .ay = 0,
         .angle = 0,
         .sx = -1,
         .sy = 1,
         .ok = 1,
         .W = 10,
         .H = 4,
         .HX = 8,
         .HY = 0,
         .AX = 10,
         .AY = 0},
        {.what = "scale 0",
         .w = 8,
         .h = 8,
         .hx = 0,
         .hy = 0,
         .ax = 0,
         .ay = 0,
         .angle = 0,
         .sx = 0,
         .sy = 1,
         .ok = 0,
         .W = 0,
         .H = 0,
         .HX = 0,
         .HY = 0,
         .AX = 0,
         .AY = 0},
        {.what = "too large",
         .w = 1000,
         .h = 1000,
         .hx = 0,
         .hy = 0,
         .ax = 0,
         .ay = 0,
         .angle = 0,
         .sx = 100,
         .sy = 100,
         .ok = 0,
         .W = 0,
         .H = 0,
         .HX = 0,
         .HY = 0,
         .AX = 0,
         .AY = 0},
        {.what = "unturned, wider than a surface",
         .w = 40000,
         .h = 1,
         .hx = 0,
         .hy = 0,
         .ax = 0,
         .ay = 0,
         .angle = 0,
         .sx = 1,
         .sy = 1,
         .ok = 0,
         .W = 0,
         .H = 0,
         .HX = 0,
         .HY = 0,
         .AX = 0,
         .AY = 0},
        {.what = "a full turn back keeps a hot spot outside the image",
         .w = 4,
         .h = 6,
         .hx = -10,
         .hy = 20,
         .ax = 7,
         .ay = -3,
         .angle = -360,
         .sx = 1,
         .sy = 1,
         .ok = 1,
         .W = 4,
         .H = 6,
         .HX = -10,
         .HY = 20,
         .AX = 7,
         .AY = -3},
        {.what = "empty image",
         .w = 0,
         .h = 8,
         .hx = 0,
         .hy = 0,
         .ax = 0,
         .ay = 0,
         .angle = 0,
         .sx = 1,
         .sy = 1,
         .ok = 0,
         .W = 0,
         .H = 0,
         .HX = 0,
         .HY = 0,
         .AX = 0,
         .AY = 0},
    };
    for (const Case& c : kCases) {
        ZsTransformInfo i;
        ASSERT_EQ(ZsTransformGetInfo(c.w, c.h, c.hx, c.hy, c.ax, c.ay, c.angle, c.sx, c.sy, &i), c.ok)
            << c.what;
        // When the size is refused, only the return value is checked; the zeros in those rows are
        // not compared.
        if (!c.ok) continue;
        EXPECT_EQ(i.width, c.W) << c.what;
        EXPECT_EQ(i.height, c.H) << c.what;
        EXPECT_EQ(i.hotX, c.HX) << c.what;
        EXPECT_EQ(i.hotY, c.HY) << c.what;
        EXPECT_EQ(i.actionX, c.AX) << c.what;
        EXPECT_EQ(i.actionY, c.AY) << c.what;
    }
}

TEST(GraphicsTransform, TurnedImagesKeepTheirTransparencyAndHotSpot) {
    Picture src("aaaa\na..a\naaaa\n", true);
    Picture turned;
    ZsTransformInfo info;
    ASSERT_EQ(ZsSurfaceCreateTransformed(&turned.s, &src.s, 2, 1, 30, 1, 1, 0, &info), kZsSurfaceOk);
    EXPECT_TRUE(turned.s.hasKey); // keyed copies stay keyed: they blit as fast
    // A '?' would mean that a pixel is neither see-through nor exactly the source's 'a', for
    // instance because the key colour was mixed in or drawn.
    EXPECT_EQ(turned.Text().find('?'), std::string::npos);
    std::string t = turned.Text();
    EXPECT_EQ(t[0], '.'); // a corner outside the turned image

    // Drawn with its hot spot at (10, 10): a quarter turn of a 4 x 4 square about its centre
    // covers exactly the square's own place; see-through pixels and the rest stay.
    Picture square("abcd\ne..f\nghij\nklmn\n", true), screen;
    // The screen starts as an initialised surface with no pixels, so it needs its size before it
    // can be filled or drawn on.
    ZsSurfaceCreate(&screen.s, 20, 20, nullptr);
    ZsSurfaceFill(&screen.s, 0x000000);
    // The hot spot (2, 2) is the middle of the square, so placing it at (10, 10) covers columns
    // and rows 8 to 11 both before and after the turn.
    ASSERT_EQ(ZsSurfaceBlitTransformed(&square.s, &screen.s, 10, 10, 2, 2, 90, 1, 1, 0, 1, kZsInkCopy, 0),
              kZsSurfaceOk);
    // Set after drawing, purely for reading back: black is no letter, so without the key Text
    // would show each untouched pixel as '?' instead of '.'.
    ZsSurfaceSetTransparent(&screen.s, 0x000000);
    std::string all = screen.Text();
    std::string inner;
    // A text row takes 21 characters, 20 pixels and a newline, so row y starts at y * 21 and the
    // square's part is the 4 characters from column 8.
    for (int y = 8; y < 12; ++y) inner += all.substr(size_t(y) * 21 + 8, 4) + "\n";
    EXPECT_EQ(inner, "dfjn\nc.im\nb.hl\naegk\n");
    // Of the square's 16 pixels two are see-through, leaving 14 drawn; any more would mean that
    // something was painted outside its place.
    EXPECT_EQ(std::count(all.begin(), all.end(), '.'), 20 * 20 - 14);

    // Opaque, the key colour is drawn like any other.
    ZsSurfaceSetTransparent(&screen.s, kZsNoColour);
    ZsSurfaceBlitTransformed(&square.s, &screen.s, 10, 10, 2, 2, 90, 1, 1, 0, 0, kZsInkCopy, 0);
    // Screen pixel (9, 9) is the second column and row of the turned square, one of the two dots
    // the transparent draw left black.
    EXPECT_EQ(ZsSurfaceGetPixel(&screen.s, 9, 9), 0x00FF00u);

    // Nothing to draw is no failure, and the screen stays as it was.
    EXPECT_EQ(ZsSurfaceBlitTransformed(&square.s, &screen.s, 10, 10, 2, 2, 0, 0, 1, 0, 1, kZsInkCopy, 0),
              kZsSurfaceOk);
    // The hot spot sits at the largest int and the image extends to both sides of it, so its right
    // edge lies beyond what an int can hold. The call must still report success.
    EXPECT_EQ(
        ZsSurfaceBlitTransformed(&square.s, &screen.s, 0x7FFFFFFF, 10, 2, 2, 45, 3, 1, 0, 1, kZsInkCopy, 0),
        kZsSurfaceOk);
}

TEST(GraphicsTransform, SmoothingMixesColoursButNotTheShape) {
    Picture src("a.\n.z\n", true), plain, smooth;
    ASSERT_EQ(ZsSurfaceCreateTransformed(&plain.s, &src.s, 0, 0, 20, 3, 3, 0, nullptr), kZsSurfaceOk);
    ASSERT_EQ(ZsSurfaceCreateTransformed(&smooth.s, &src.s, 0, 0, 20, 3, 3, 1, nullptr), kZsSurfaceOk);
    // Blended letters differ between the two texts, so only the '.' positions can be compared.
    std::string p = plain.Text(), s = smooth.Text();
    // Stops here on a mismatch, since the loop indexes both strings by the length of the first.
    ASSERT_EQ(p.size(), s.size());
    for (size_t i = 0; i < p.size(); ++i) EXPECT_EQ(p[i] == '.', s[i] == '.') << i;

    // Without transparency the edges fade: a smoothed copy has alpha between 0 and 255.
    Picture opaque("az\nza\n"), faded;
    // At 45 degrees the enlarged 8 x 8 square has slanted sides that cut through pixels, which
    // gives the smoothing partly covered ones to fade.
    ASSERT_EQ(ZsSurfaceCreateTransformed(&faded.s, &opaque.s, 1, 1, 45, 4, 4, 1, nullptr), kZsSurfaceOk);
    // One matching pixel anywhere is enough, so the flags gather over the whole image and the test
    // does not depend on where the fading falls.
    bool partial = false, mixed = false;
    for (int y = 0; y < faded.s.height; ++y)
        for (int x = 0; x < faded.s.width; ++x) {
            ZsPixel px = faded.s.Row(y)[x];
            partial |= ZsPixelA(px) > 0 && ZsPixelA(px) < 255;
            mixed |= ZsPixelA(px) == 255 && ZsPixelB(px) != 0x10 && ZsPixelB(px) != 0xA0;
        }
    EXPECT_TRUE(partial);
    EXPECT_TRUE(mixed);
}
