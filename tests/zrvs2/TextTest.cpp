/*
 * Exercises font creation, text measuring, text drawing and the blending of glyph coverage.
 * Expected positions are built from measured widths and font metrics instead of fixed numbers, so
 * they follow whichever face the font request finds. Drawing tests paint on a white Page and
 * examine the box of changed pixels. The last two tests switch the blitter's vector level: one
 * holds ZsCoverRow to the per-pixel rule in ZsOverPixel, the other holds whole drawings to the
 * SSE2 result.
 */
#include "zrvs2/ZsText.h"

#include "zrvs2/ZsBlit.h"

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Both values read the same with red and blue swapped, so comparisons with them do not depend on
// byte order.
constexpr uint32_t kPaper = 0xFFFFFF, kInk = 0x000000;

// Owns the font it creates and deletes it on scope exit. Keep one object per font, since a copy
// would delete the same pointer again. Creation is not checked here; tests assert on the font
// member before using it.
struct Font {
    ZsTextFont* font;
    explicit Font(const char* name, int height, int weight = 0, uint8_t quality = 0) {
        ZsLogFont face;
        face.height = height;
        face.weight = weight;
        face.quality = quality;
        std::strncpy(face.faceName, name, sizeof face.faceName - 1);
        font = ZsTextFontCreate(&face);
    }
    ~Font() { ZsTextFontDelete(font); }
    ZsTextMetrics Metrics() const {
        ZsTextMetrics m;
        ZsTextFontGetMetrics(font, &m);
        return m;
    }
};

// Measuring needs no surface and writes the extent back into the rectangle; as left is 0, right is
// the width. Flags passed by a caller replace both defaults, so leaving out kZsTextNoPrefix turns
// ampersand handling on.
int TextWidth(ZsTextFont* font, const char* text, uint32_t flags = kZsTextSingleLine | kZsTextNoPrefix) {
    ZsRect r{0, 0, 1000, 1000};
    ZsSurfaceDrawText(nullptr, text, -1, &r, flags | kZsTextMeasure, 0, font, 0, 0);
    return r.right;
}

struct Page {
    ZsSurface s;
    Page(int w, int h) {
        ZsSurfaceInit(&s);
        ZsSurfaceCreate(&s, w, h, nullptr);
        ZsSurfaceFill(&s, kPaper);
    }
    ~Page() { ZsSurfaceFree(&s); }
    // Box of the pixels that are not paper; empty when none.
    ZsRect Inked() const {
        // The box starts inside out, so the first inked pixel sets all four edges. Without ink,
        // left stays greater than right, which is what makes the box empty.
        ZsRect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                if (ZsSurfaceGetPixel(&s, x, y) != kPaper) {
                    box.left = std::min(box.left, x), box.top = std::min(box.top, y);
                    // The 1 is added because right and bottom are exclusive: a lone pixel at (4,
                    // 2) gives {4, 2, 5, 3}.
                    box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
                }
        return box;
    }
};

// Runs a check with each vector unit this machine has, then restores the widest.
void ForEachVectorLevel(const std::function<void(int level)>& check) {
    // The call returns the level really in use, so a level this machine lacks comes back as a
    // different number and is skipped.
    for (int level = kZsVectorSse2; level <= kZsVectorAvx512; ++level)
        if (ZsBlitUseVectorLevel(level) == level) check(level);
    // The chosen level outlasts the call, so without this later tests would go on with whichever
    // level was tried last. Asking for the highest settles on the best one available.
    ZsBlitUseVectorLevel(kZsVectorAvx512);
}

// Touching edges count as inside. A box without ink, as Inked() returns it, also passes, so a
// caller that needs ink must test for emptiness separately.
bool Inside(const ZsRect& inner, const ZsRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace

TEST(TextFonts, HeightsFollowTheSignRule) {
    Font em("Arial", -20), cell("Arial", 23), fallback("Arial", 0);
    ASSERT_TRUE(em.font && cell.font && fallback.font);
    const ZsTextMetrics m = em.Metrics();
    // Internal leading is the part of the cell beyond the em, so taking it off the cell height
    // must give back the 20 requested.
    EXPECT_EQ(m.height - m.internalLeading, 20) << "a negative height is the em";
    EXPECT_EQ(m.height, m.ascent + m.descent);
    // One pixel of slack allows for rounding when a face is scaled to fit a cell height.
    EXPECT_NEAR(cell.Metrics().height, 23, 1) << "a positive height is the whole cell";
    EXPECT_LT(cell.Metrics().height - cell.Metrics().internalLeading, 23);
    // A height of 0 asks for the default size, a cell of about 16 pixels.
    EXPECT_NEAR(fallback.Metrics().height, 16, 1);
    // INT_MIN has no positive counterpart in an int, so it cannot simply be negated to get the em
    // size; it has to be bounded first.
    for (int extreme : {INT_MIN, INT_MAX, -1000000}) {
        Font f("Arial", extreme);
        ASSERT_NE(f.font, nullptr) << extreme;
        EXPECT_LE(f.Metrics().height, 4096) << "absurd heights are bounded";
    }
}

TEST(TextFonts, WindowsNamesDrawWithMetricCompatibleFaces) {
    Font arial("Arial", -16), liberation("Liberation Sans", -16), courier("Courier New", -16),
        bold("Arial", -16, 700), unknown("No Such Face Anywhere", -16);
    ASSERT_TRUE(arial.font && liberation.font && courier.font && bold.font && unknown.font);
    const char* sample = "The quick brown fox";
    // Equal widths keep line breaks and alignment the same whichever of the two names is asked
    // for.
    EXPECT_EQ(TextWidth(arial.font, sample), TextWidth(liberation.font, sample));
    EXPECT_EQ(TextWidth(courier.font, "iiii"), TextWidth(courier.font, "MMMM")) << "a fixed-pitch face";
    EXPECT_GT(TextWidth(bold.font, sample), TextWidth(arial.font, sample));
    EXPECT_GT(TextWidth(unknown.font, sample), 0) << "an unknown name still finds a face";
    EXPECT_NE(ZsTextSystemFont(), nullptr);
}

TEST(TextMeasure, ExtentOfLinesWordsTabsAndPrefixes) {
    Font font("Arial", -16);
    ASSERT_NE(font.font, nullptr);
    const int line = font.Metrics().height;
    // The box starts away from the origin to show that measuring keeps left and top and moves only
    // right and bottom.
    ZsRect r{10, 20, 10 + 1000, 20 + 1000};
    EXPECT_EQ(
        ZsSurfaceDrawText(nullptr, "Hello", -1, &r, kZsTextMeasure | kZsTextSingleLine, 0, font.font, 0, 0),
        line);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 10 + TextWidth(font.font, "Hello"));
    EXPECT_EQ(r.bottom, 20 + line);

    r = {0, 0, 1000, 1000};
    // "\r\n" counts as one break, not two, so there are three lines. The width reported is that of
    // the widest line.
    EXPECT_EQ(ZsSurfaceDrawText(nullptr, "one\r\ntwo\nthree", -1, &r, kZsTextMeasure, 0, font.font, 0, 0),
              3 * line);
    EXPECT_EQ(r.right, TextWidth(font.font, "three"));

    // Word breaks: a narrow box makes more lines; a word wider than the box stays whole.
    const int word = TextWidth(font.font, "word");
    // Two words fit this width exactly, but the space between them does not, so every word gets
    // its own line.
    r = {0, 0, word * 2, 1000};
    EXPECT_EQ(ZsSurfaceDrawText(nullptr, "word word word word", -1, &r, kZsTextMeasure | kZsTextWordBreak, 0,
                                font.font, 0, 0),
              4 * line);
    r = {0, 0, 5, 1000};
    EXPECT_EQ(ZsSurfaceDrawText(nullptr, "unbreakable", -1, &r, kZsTextMeasure | kZsTextWordBreak, 0,
                                font.font, 0, 0),
              line);
    // The measured right edge goes past the 5-pixel box, so callers can see that the text did not
    // fit.
    EXPECT_EQ(r.right, TextWidth(font.font, "unbreakable"));

    // A single ampersand marks a prefix and takes no width, while a doubled one stands for one
    // literal ampersand.
    EXPECT_EQ(TextWidth(font.font, "&File", kZsTextSingleLine), TextWidth(font.font, "File"));
    EXPECT_EQ(TextWidth(font.font, "a&&b", kZsTextSingleLine), TextWidth(font.font, "a&b"));
    // The tab moves to the next stop instead of adding a fixed gap: stops lie 8 average widths
    // apart, and "b" starts at the first one however wide "a" is.
    EXPECT_EQ(TextWidth(font.font, "a\tb", kZsTextSingleLine | kZsTextExpandTabs),
              font.Metrics().averageWidth * 8 + TextWidth(font.font, "b"));
    // Widths must add up: measuring "Hel" and "lo" separately gives the same total as "Hello", so
    // text can be measured in pieces.
    EXPECT_EQ(TextWidth(font.font, "Hel", kZsTextSingleLine),
              TextWidth(font.font, "Hello") - TextWidth(font.font, "lo"));
}

TEST(TextDraw, GlyphsLandInTheBoxTheAlignmentGives) {
    Font font("Arial", -16);
    ASSERT_NE(font.font, nullptr);
    const int width = TextWidth(font.font, "Hello"), line = font.Metrics().height;
    const ZsRect box{20, 10, 220, 70};
    // The answer is the distance from the top of the box to the bottom of the text, not always the
    // line height. In this 60-pixel-high box, bottom alignment answers 60, and a line of 18
    // centred vertically would start 21 down and answer 39.
    struct Case {
        const char* what;
        uint32_t flags;
        ZsRect expected; // where the line's cell lies
        int answer;
    };
    // Integer division rounds the free space down: a word 41 wide in this 200-pixel box would
    // start at 20 + 79 = 99.
    const int centreX = box.left + (box.right - box.left - width) / 2;
    const int middleY = box.top + (box.bottom - box.top - line) / 2;
    const Case kCases[] = {
        {.what = "left, top",
         .flags = kZsTextSingleLine,
         .expected = {box.left, box.top, box.left + width, box.top + line},
         .answer = line},
        {.what = "right",
         .flags = kZsTextSingleLine | kZsTextRight,
         .expected = {box.right - width, box.top, box.right, box.top + line},
         .answer = line},
        {.what = "centred",
         .flags = kZsTextSingleLine | kZsTextCentre,
         .expected = {centreX, box.top, centreX + width, box.top + line},
         .answer = line},
        {.what = "vertically centred",
         .flags = kZsTextSingleLine | kZsTextVCentre,
         .expected = {box.left, middleY, box.left + width, middleY + line},
         .answer = middleY - box.top + line},
        {.what = "bottom",
         .flags = kZsTextSingleLine | kZsTextBottom,
         .expected = {box.left, box.bottom - line, box.left + width, box.bottom},
         .answer = box.bottom - box.top},
    };
    for (const Case& c : kCases) {
        Page page(240, 80);
        // The call takes the rectangle by pointer and may write to it, so each case works on its
        // own copy.
        ZsRect r = box;
        EXPECT_EQ(ZsSurfaceDrawText(&page.s, "Hello", -1, &r, c.flags, kInk, font.font, 0, 0), c.answer)
            << c.what;
        const ZsRect inked = page.Inked();
        // An empty box would pass Inside, so the presence of ink has to be established first.
        ASSERT_FALSE(ZsRectIsEmpty(inked)) << c.what;
        EXPECT_TRUE(Inside(inked, c.expected)) << c.what << ": ink at " << inked.left << "," << inked.top
                                               << " - " << inked.right << "," << inked.bottom;
        // Inside alone would accept a word that was mostly cut off; requiring more than half the
        // width rules that out.
        EXPECT_GT(inked.right - inked.left, width / 2) << c.what;
    }
}

TEST(TextDraw, ClippingInksAndSmoothing) {
    // The two fonts differ only in quality, 0 against 3, so any difference in their edges comes
    // from that setting.
    Font smooth("Arial", -24), sharp("Arial", -24, 0, 3);
    ASSERT_TRUE(smooth.font && sharp.font);

    Page clipped(200, 60);
    // The rectangle is 30 pixels wide, too narrow for this text, so the clip has something to cut.
    // The second drawing uses the same rectangle with kZsTextNoClip and has to run past its right
    // edge at 40.
    ZsRect r{10, 10, 40, 30};
    ZsSurfaceDrawText(&clipped.s, "Wide text here", -1, &r, kZsTextSingleLine, kInk, smooth.font, 0, 0);
    EXPECT_TRUE(Inside(clipped.Inked(), {10, 10, 40, 30})) << "nothing outside the rectangle";
    Page unclipped(200, 60);
    r = {10, 10, 40, 30};
    ZsSurfaceDrawText(&unclipped.s, "Wide text here", -1, &r, kZsTextSingleLine | kZsTextNoClip, kInk,
                      smooth.font, 0, 0);
    EXPECT_GT(unclipped.Inked().right, 40);

    // Counts the pixels that are neither pure paper nor pure ink, which only partly covered edges
    // can produce.
    auto colours = [](const Page& p) {
        int grey = 0;
        for (int y = 0; y < p.s.height; ++y)
            for (int x = 0; x < p.s.width; ++x) {
                uint32_t c = ZsSurfaceGetPixel(&p.s, x, y);
                grey += c != kPaper && c != kInk;
            }
        return grey;
    };
    Page a(200, 60), b(200, 60);
    r = {0, 0, 200, 60};
    ZsSurfaceDrawText(&a.s, "Smooth", -1, &r, kZsTextSingleLine, kInk, smooth.font, 0, 0);
    r = {0, 0, 200, 60};
    ZsSurfaceDrawText(&b.s, "Smooth", -1, &r, kZsTextSingleLine, kInk, sharp.font, 0, 0);
    EXPECT_GT(colours(a), 0) << "smoothed edges mix ink and paper";
    EXPECT_EQ(colours(b), 0) << "quality 3 draws whole pixels only";

    // A blend ink lets half the paper through: no pixel reaches the full ink.
    Page blended(200, 60);
    r = {0, 0, 200, 60};
    // The sharp font is used on purpose: without blending its pixels would be exactly kInk, so
    // finding none shows that the blend was applied.
    ZsSurfaceDrawText(&blended.s, "Smooth", -1, &r, kZsTextSingleLine, kInk, sharp.font, 1, 64);
    EXPECT_FALSE(ZsRectIsEmpty(blended.Inked()));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) ASSERT_NE(ZsSurfaceGetPixel(&blended.s, x, y), kInk);

    // A null surface is accepted only together with kZsTextMeasure; a drawing call answers 0
    // lines' worth of height.
    r = {0, 0, 10, 10};
    EXPECT_EQ(ZsSurfaceDrawText(nullptr, "x", -1, &r, kZsTextSingleLine, kInk, smooth.font, 0, 0), 0)
        << "drawing needs a surface";
}

// Glyph coverage is drawn eight pixels a step where the machine can: every coverage over every
// destination alpha must come out as the per-pixel rule makes it, rows of any length, and no
// pixel past the row's end touched.
TEST(TextDraw, CoverageRowsMatchThePixelRule) {
    ForEachVectorLevel([](int level) {
        SCOPED_TRACE(testing::Message() << "vector level " << level);
        // The top byte is left at zero because the coverage supplies the alpha.
        const ZsPixel colours[] = {0x00000000u, 0x00FFFFFFu, 0x00804020u, 0x0012FEA7u};
        for (const ZsPixel colour : colours)
            for (uint32_t alpha : {0u, 1u, 127u, 128u, 254u, 255u}) {
                // Sixteen rows of sixteen consecutive values take the coverage through 0 to 255
                // for each pair of colour and alpha.
                for (uint32_t first = 0; first < 256; first += 16) {
                    uint8_t coverage[16 + kZsCoverageSlack] = {};
                    ZsPixel row[17], expected[17];
                    for (int i = 0; i < 16; ++i) {
                        coverage[i] = uint8_t(first + uint32_t(i));
                        // The multiplier gives each pixel a different background, so results
                        // written to the wrong position show up. The mask keeps the product out of
                        // the alpha byte.
                        row[i] = (alpha << 24) | (uint32_t(i * 0x0F1D2B) & kZsRgbMask);
                        // Worked out before ZsCoverRow overwrites the row. Coverage goes in as the
                        // source alpha: 0x80 with colour 0x00804020 makes 0x80804020.
                        expected[i] = ZsOverPixel(colour | uint32_t(coverage[i]) << 24, row[i], coverage[i]);
                    }
                    row[16] = expected[16] = 0x5A5A5A5Au; // past the end
                    ZsCoverRow(row, coverage, 16, colour);
                    for (int i = 0; i < 17; ++i)
                        ASSERT_EQ(row[i], expected[i]) << "pixel " << i << " coverage " << int(coverage[i])
                                                       << " alpha " << alpha << " colour " << colour;
                }
            }
        // Short rows and tails: only the n pixels asked for change.
        for (int n = 1; n <= 19; ++n) {
            uint8_t coverage[19 + kZsCoverageSlack];
            std::memset(coverage, 200, sizeof coverage);
            ZsPixel row[20];
            for (ZsPixel& p : row) p = 0xFF000000u;
            ZsCoverRow(row, coverage, n, 0x00FFFFFFu);
            // The value 0xC8FFFFFF is white with the coverage of 200 as its alpha, and pixels from
            // n on must still be opaque black.
            for (int i = 0; i < 20; ++i)
                ASSERT_EQ(row[i], i < n ? ZsOverPixel(0xC8FFFFFFu, 0xFF000000u, 200) : 0xFF000000u)
                    << "pixel " << i << " of a row of " << n;
        }
    });
}

// Glyphs are blended a glyph at a time, as many pixels a step as the machine takes: every level
// draws what the plain one draws, over see-through and opaque pixels, with glyphs cut by the
// rectangle on every side, and nothing outside it.
TEST(TextDraw, EveryVectorLevelDrawsThePlainLevelsPixels) {
    Font font("Arial", -15);
    ASSERT_NE(font.font, nullptr);
    // Paints the same scene from scratch at the given level and returns a copy of the pixels,
    // since the page is freed when the lambda ends.
    auto draw = [&](int level) {
        ZsBlitUseVectorLevel(level);
        Page page(120, 60);
        // Every fifth diagonal gets alpha x * 2, from 0 at the left up to 238, so blending meets
        // both transparent and opaque neighbours within one glyph.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x)
                if ((x + y) % 5 == 0) page.s.Row(y)[x] = uint32_t(x * 2) << 24 | 0x00336699u; // see-through
        // Cut on the right and through the second line by the rectangle, on the left, top and
        // bottom by the surface.
        ZsRect r{3, 5, 97, 33};
        ZsSurfaceDrawText(&page.s, "Wavy jigsaw quiz\nfog Tmix 0123", -1, &r, 0, 0x00A05010, font.font, 0, 0);
        // On the 120 x 60 page the first rectangle hangs over the left and bottom edges and the
        // second over the top and right, so the surface bounds have to do the cutting there.
        for (const ZsRect& edge : {ZsRect{-4, 50, 60, 70}, ZsRect{70, -7, 130, 20}}) {
            r = edge;
            ZsSurfaceDrawText(&page.s, "Wqj", -1, &r, kZsTextSingleLine, 0x0000FF00, font.font, 0, 0);
        }
        return std::vector<ZsPixel>(page.s.pixels, page.s.pixels + 120 * 60);
    };
    // The reference is drawn before the loop; ForEachVectorLevel then restores the widest level
    // after the last drawing.
    const std::vector<ZsPixel> plain = draw(kZsVectorSse2);
    // Whole images are compared with ==, so a mismatch reports the level alone and does not print
    // thousands of pixels.
    ForEachVectorLevel([&](int level) { EXPECT_TRUE(draw(level) == plain) << "vector level " << level; });
}
