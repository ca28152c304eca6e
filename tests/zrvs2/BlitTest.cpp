/*
 * Checks surface blits by comparing what they leave with a slow model that works out each
 * destination pixel on its own. Paint gives pixels values that tell their place, Snapshot takes
 * both surfaces before the blit, and Expected applies the clipping rules and a pixel operation to
 * those copies. Several tests repeat the work through ForEachVectorLevel, since the vector loops
 * must agree with the model at the widths they handle and in the leftover pixels. The snapshots
 * have to be taken before the blit, and again before a second blit onto the same surface. Inks and
 * alpha are checked against worked-out pixel values instead.
 */
#include "zrvs2/ZsBlit.h"

#include <functional>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A surface whose every pixel tells where it came from: tag, x and y.
void Paint(ZsSurface* s, uint32_t tag) {
    // Tag 1 at x 3, y 2 gives 0xFF010203. Coordinates get 8 bits each, so surfaces must stay
    // within 256 pixels a side or two places would share a value.
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x)
            s->Row(y)[x] = 0xFF000000u | tag << 16 | uint32_t(y) << 8 | uint32_t(x);
}

// Copies width pixels of each row and leaves out any padding the stride adds, so pixel (x, y) is
// at y * width + x, as Expected needs.
std::vector<ZsPixel> Snapshot(const ZsSurface* s) {
    std::vector<ZsPixel> v;
    for (int y = 0; y < s->height; ++y) v.insert(v.end(), s->Row(y), s->Row(y) + s->width);
    return v;
}

using PixelOp = std::function<ZsPixel(ZsPixel s, ZsPixel d)>;

// What a blit must leave: every destination pixel inside the clip whose source lies inside
// both the source rectangle and the source gets op(source, old destination); all others stay.
std::vector<ZsPixel> Expected(const std::vector<ZsPixel>& src, int sw, int sh,
                              const std::vector<ZsPixel>& dst, int dw, int dh, ZsRect clip, int x, int y,
                              int sx, int sy, int w, int h, const PixelOp& op) {
    // Starts from the old destination, so pixels skipped below keep their value. Results go to out
    // while the operation reads dst and src, which keeps the model right even when both are
    // snapshots of one surface.
    std::vector<ZsPixel> out = dst;
    for (int dy = 0; dy < dh; ++dy)
        for (int dx = 0; dx < dw; ++dx) {
            // Right and bottom are exclusive: a clip from 2 to 5 lets columns 2, 3 and 4 through.
            if (dx < clip.left || dx >= clip.right || dy < clip.top || dy >= clip.bottom) continue;
            // Maps a destination pixel back to its source: with x 3 and sx 1, column 4 comes from
            // source column 2. The sum needs 64 bits, as the case near the int range has x
            // 0x7FFFFFF0 and sx -0x7FFFFFF0; column 0 then maps to -4294967264, which 32 bits
            // would wrap to 32.
            const int64_t px = int64_t(dx) - x + sx, py = int64_t(dy) - y + sy;
            if (px < sx || px >= int64_t(sx) + w || py < sy || py >= int64_t(sy) + h) continue;
            // A source rectangle may reach outside the source surface; those pixels draw nothing
            // and do not shift the rest.
            if (px < 0 || px >= sw || py < 0 || py >= sh) continue;
            out[dy * dw + dx] = op(src[py * sw + px], dst[dy * dw + dx]);
        }
    return out;
}

// Runs a check with each vector unit this machine has, then restores the widest.
void ForEachVectorLevel(const std::function<void(int level)>& check) {
    // The call answers the level really in use, so a level the machine lacks gives another answer
    // and is skipped. An ASSERT inside the check returns from the check alone, and the remaining
    // levels still run.
    for (int level = kZsVectorSse2; level <= kZsVectorAvx512; ++level)
        if (ZsBlitUseVectorLevel(level) == level) check(level);
    // The chosen level outlasts the call, so it has to be put back for later tests; asking for the
    // top level settles on the widest one there is.
    ZsBlitUseVectorLevel(kZsVectorAvx512);
}

const PixelOp kCopy = [](ZsPixel s, ZsPixel) { return s; };

// Source and destination get tags 1 and 2, so a wrong pixel in a failure tells which surface it
// came from.
struct Surfaces {
    ZsSurface src, dst;
    Surfaces(int sw, int sh, int dw, int dh) {
        ZsSurfaceInit(&src);
        ZsSurfaceInit(&dst);
        ZsSurfaceCreate(&src, sw, sh, nullptr);
        ZsSurfaceCreate(&dst, dw, dh, nullptr);
        Paint(&src, 1);
        Paint(&dst, 2);
    }
    ~Surfaces() {
        ZsSurfaceFree(&src);
        ZsSurfaceFree(&dst);
    }
};

} // namespace

TEST(Blit, ClipsAgainstBothSurfacesAtEveryEdge) {
    struct Case {
        const char* what;
        int x, y, sx, sy, w, h;
        ZsRect clip;
    };
    // Larger than the destination on purpose: setting it must leave the surface's own edges as the
    // limit.
    const ZsRect all{0, 0, 0x7FFF, 0x7FFF};
    // Taking "negative source corner" along x: column dx reads dx - 2 - 3, and the rectangle
    // covers source columns -3 to 2, so only destination columns 5 to 7 change, from source
    // columns 0 to 2.
    const Case kCases[] = {
        {.what = "inside", .x = 3, .y = 2, .sx = 1, .sy = 1, .w = 4, .h = 3, .clip = all},
        {.what = "left edge", .x = -2, .y = 3, .sx = 0, .sy = 0, .w = 6, .h = 4, .clip = all},
        {.what = "top edge", .x = 4, .y = -3, .sx = 0, .sy = 0, .w = 6, .h = 5, .clip = all},
        {.what = "right edge", .x = 11, .y = 4, .sx = 0, .sy = 0, .w = 6, .h = 4, .clip = all},
        {.what = "bottom edge", .x = 2, .y = 9, .sx = 0, .sy = 0, .w = 6, .h = 5, .clip = all},
        {.what = "all four edges", .x = -3, .y = -3, .sx = 0, .sy = 0, .w = 30, .h = 30, .clip = all},
        {.what = "source rectangle past the source",
         .x = 2,
         .y = 2,
         .sx = 5,
         .sy = 4,
         .w = 10,
         .h = 10,
         .clip = all},
        {.what = "negative source corner", .x = 2, .y = 2, .sx = -3, .sy = -2, .w = 6, .h = 6, .clip = all},
        {.what = "destination clip",
         .x = 0,
         .y = 0,
         .sx = 0,
         .sy = 0,
         .w = 8,
         .h = 6,
         .clip = ZsRect{2, 1, 5, 4}},
        {.what = "clip past the surface",
         .x = -1,
         .y = -1,
         .sx = 0,
         .sy = 0,
         .w = 8,
         .h = 6,
         .clip = ZsRect{-50, -50, 50, 50}},
        {.what = "entirely left", .x = -8, .y = 0, .sx = 0, .sy = 0, .w = 8, .h = 6, .clip = all},
        {.what = "entirely below", .x = 0, .y = 12, .sx = 0, .sy = 0, .w = 8, .h = 6, .clip = all},
        {.what = "nothing to copy", .x = 1, .y = 1, .sx = 0, .sy = 0, .w = 0, .h = 5, .clip = all},
        {.what = "offsets near the int range",
         .x = 0x7FFFFFF0,
         .y = 0x7FFFFFF0,
         .sx = -0x7FFFFFF0,
         .sy = 0,
         .w = 0x7FFFFFFF,
         .h = 6,
         .clip = all},
    };
    for (const Case& c : kCases) {
        // Fresh surfaces for each case, so that no case sees pixels or a clip left by the one
        // before.
        Surfaces f(8, 6, 13, 11);
        ZsSurfaceSetClip(&f.dst, &c.clip);
        auto src = Snapshot(&f.src), dst = Snapshot(&f.dst);
        // A blit with nothing to draw still answers OK; being clipped away is not an error.
        ASSERT_EQ(ZsSurfaceBlitEx(&f.src, &f.dst, c.x, c.y, c.sx, c.sy, c.w, c.h, 0, kZsInkCopy, 0, 0),
                  kZsSurfaceOk);
        // The model has to use the part of the clip that lies on the surface: {-50, -50, 50, 50}
        // becomes {0, 0, 13, 11}.
        ZsRect clip = ZsIntersectRect(c.clip, ZsRect{0, 0, 13, 11});
        EXPECT_EQ(Snapshot(&f.dst),
                  Expected(src, 8, 6, dst, 13, 11, clip, c.x, c.y, c.sx, c.sy, c.w, c.h, kCopy))
            << c.what;
    }
}

TEST(Blit, WholeSurfaceBlits) {
    Surfaces f(5, 4, 6, 6);
    auto src = Snapshot(&f.src), dst = Snapshot(&f.dst);
    ASSERT_EQ(ZsSurfaceBlitAll(&f.src, &f.dst), kZsSurfaceOk);
    EXPECT_EQ(Snapshot(&f.dst), Expected(src, 5, 4, dst, 6, 6, ZsRect{0, 0, 6, 6}, 0, 0, 0, 0, 5, 4, kCopy));
    // The first blit changed the destination, so the old pixels have to be taken again.
    dst = Snapshot(&f.dst);
    // At (3, -1) the 5 x 4 source loses its top row and its last two columns: source columns 0 to
    // 2 land in columns 3 to 5.
    ASSERT_EQ(ZsSurfaceBlit(&f.src, &f.dst, 3, -1, 0, kZsInkCopy, 0, 0), kZsSurfaceOk);
    EXPECT_EQ(Snapshot(&f.dst), Expected(src, 5, 4, dst, 6, 6, ZsRect{0, 0, 6, 6}, 3, -1, 0, 0, 5, 4, kCopy));
    // Packed buffers of equal width copy as one block; the result is the same.
    Surfaces g(8, 3, 8, 3);
    src = Snapshot(&g.src);
    ZsSurfaceBlitAll(&g.src, &g.dst);
    EXPECT_EQ(Snapshot(&g.dst), src);

    // Initialised but never created, so it has no pixels; it is refused on either side, just like
    // a null pointer.
    ZsSurface empty;
    ZsSurfaceInit(&empty);
    EXPECT_EQ(ZsSurfaceBlitAll(&empty, &f.dst), kZsSurfaceBadArgument);
    EXPECT_EQ(ZsSurfaceBlitAll(&f.src, &empty), kZsSurfaceBadArgument);
    EXPECT_EQ(ZsSurfaceBlitAll(nullptr, &f.dst), kZsSurfaceBadArgument);
}

TEST(Blit, ColourKeySkipsTransparentPixelsWhateverTheirAlpha) {
    // Rows that take every vector loop of every level and a scalar tail; a digit's or a glyph's
    // width takes the narrow step alone, or with a tail.
    for (const int w : {53, 13, 8})
        ForEachVectorLevel([w](int level) {
            // The destination is 4 wider and 1 higher than the source, and the blit goes to (2,
            // 1), so a write beside the row would show in the margin.
            Surfaces f(w, 3, w + 4, 4);
            // Painted source pixels have 1 in the red byte, so none matches this key by chance.
            // Full red and blue also make the key read the same in either channel order.
            const ZsPixel key = ZsColourToPixel(0x00FF00FF);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < w; ++x)
                    if ((x + y) % 3 == 0)
                        f.src.Row(y)[x] = (x % 2 ? key : key & 0x00FFFFFF); // alpha must not matter
            // Keyed pixels lie on every third diagonal, in odd columns with the key's own alpha
            // and in even ones with alpha 0. Comparing whole pixels instead of their colour would
            // draw one of the two kinds.
            ZsSurfaceSetTransparent(&f.src, 0x00FF00FF);
            auto src = Snapshot(&f.src), dst = Snapshot(&f.dst);
            ASSERT_EQ(ZsSurfaceBlitEx(&f.src, &f.dst, 2, 1, 0, 0, w, 3, 1, kZsInkCopy, 0, 0), kZsSurfaceOk);
            PixelOp keyed = [&](ZsPixel s, ZsPixel d) {
                return (s & kZsRgbMask) == (key & kZsRgbMask) ? d : s;
            };
            EXPECT_EQ(Snapshot(&f.dst),
                      Expected(src, w, 3, dst, w + 4, 4, ZsRect{0, 0, w + 4, 4}, 2, 1, 0, 0, w, 3, keyed))
                << "vector level " << level << ", width " << w;

            // Without the transparent flag, or without a key, everything is copied.
            dst = Snapshot(&f.dst);
            // The key is still set on the source here; the transparent argument of 0 alone turns
            // it off.
            ZsSurfaceBlitEx(&f.src, &f.dst, 0, 0, 0, 0, w, 3, 0, kZsInkCopy, 0, 0);
            EXPECT_EQ(Snapshot(&f.dst),
                      Expected(src, w, 3, dst, w + 4, 4, ZsRect{0, 0, w + 4, 4}, 0, 0, 0, 0, w, 3, kCopy));
        });
}

// Keyed rows that end where the mapping ends, a page nobody may touch right after: the last
// pixels of a row are neither read nor written past it, and those the key skips, or that lie
// between rows, keep their value.
TEST(Blit, ColourKeyedRowsEndingAtAnUnmappedPage) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    struct Guarded {
        char* base;
        size_t page;
        explicit Guarded(size_t p) : page(p) {
            // Maps two pages and closes the second, so a single byte read or written past the
            // first one faults at once instead of passing unnoticed.
            void* m = mmap(nullptr, 2 * p, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            base = m == MAP_FAILED ? nullptr : static_cast<char*>(m);
            if (base) mprotect(base + p, p, PROT_NONE);
        }
        ~Guarded() {
            if (base) munmap(base, 2 * page);
        }
        // Points just past the last usable pixel; the tests count back from it. It may be used
        // only after base is known not to be null.
        ZsPixel* End() const { return reinterpret_cast<ZsPixel*>(base + page); }
    } src(page), dst(page);
    ASSERT_TRUE(src.base && dst.base);
    const ZsPixel key = ZsColourToPixel(0x00FF00FF);
    // The widths from 1 to 40 give the vector loops many different remainders, where a step that
    // overshoots the row would show.
    for (int w = 1; w <= 40; ++w)
        ForEachVectorLevel([&](int level) {
            // Two rows each: the source packed, the destination with room between its rows.
            const int h = 2, dStride = w + 3;
            // Filled in by hand over the mapped pages, which Guarded owns, so these surfaces are
            // never freed with ZsSurfaceFree.
            ZsSurface s, d;
            ZsSurfaceInit(&s);
            ZsSurfaceInit(&d);
            s.width = d.width = w, s.height = d.height = h;
            s.stride = w, d.stride = dStride;
            s.pixels = src.End() - size_t(w) * h;
            // The last row ends at the page's end, although the stride is 3 longer: for width 5
            // the stride is 8 and the two rows span 13 pixels, not 16.
            d.pixels = dst.End() - size_t(dStride) * (h - 1) - w;
            d.clip = s.clip = ZsRect{0, 0, w, h};
            // Every third pixel is keyed, beginning at a place that shifts with the width: for
            // width 5 these are pixels 1, 4, 7. Their alpha holds the index, so keyed pixels
            // differ in alpha, which must not matter.
            for (int i = 0; i < w * h; ++i)
                s.pixels[i] = (i * 7 + w) % 3 == 0 ? (key & 0x00FFFFFFu) | uint32_t(i) << 24
                                                   : 0xFF000000u | uint32_t(i);
            const size_t span = size_t(dStride) * (h - 1) + w;
            // Gap pixels get their own values as well, so a write between the rows is caught.
            for (size_t i = 0; i < span; ++i) d.pixels[i] = 0xAB000000u | uint32_t(i);
            ZsSurfaceSetTransparent(&s, 0x00FF00FF);
            // Taken before the blit and including the gap; the loop below changes only the places
            // of source pixels that are not the key.
            std::vector<ZsPixel> expected(d.pixels, d.pixels + span);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (const ZsPixel p = s.pixels[y * w + x]; (p & kZsRgbMask) != (key & kZsRgbMask))
                        expected[size_t(y) * dStride + x] = p;
            ASSERT_EQ(ZsSurfaceBlitEx(&s, &d, 0, 0, 0, 0, w, h, 1, kZsInkCopy, 0, 0), kZsSurfaceOk);
            EXPECT_EQ(std::vector<ZsPixel>(d.pixels, d.pixels + span), expected)
                << "vector level " << level << ", width " << w;
        });
}

// A row of pictures draws what blitting each in turn draws, the next one's left edge at the
// right edge of the one before: keyed, opaque and alpha pictures of several sizes, the row cut
// by the clip and by the surface on either side, an ink, and a missing picture that takes no
// room and is answered as a bad argument.
TEST(Blit, RowOfPicturesDrawsAsOneBlitEach) {
    ZsSurface pictures[4];
    const int sizes[4][2] = {{8, 12}, {13, 7}, {5, 12}, {9, 3}};
    for (int i = 0; i < 4; ++i) {
        ZsSurfaceInit(&pictures[i]);
        ZsSurfaceCreate(&pictures[i], sizes[i][0], sizes[i][1], nullptr);
        Paint(&pictures[i], uint32_t(3 + i));
        // All four pictures get columns in the key colour, but only 0 and 2 are given a key. In
        // picture 1 those columns have to be drawn, which shows that a row does not carry one
        // picture's key over to the next.
        for (int y = 0; y < sizes[i][1]; ++y)
            for (int x = 0; x < sizes[i][0]; x += 3) pictures[i].Row(y)[x] = ZsColourToPixel(0x00FF00FF);
    }
    ZsSurfaceSetTransparent(&pictures[0], 0x00FF00FF);
    ZsSurfaceSetTransparent(&pictures[2], 0x00FF00FF);
    ZsSurfaceSetAlpha(&pictures[3], true);
    struct Case {
        const char* what;
        int x, y;
        ZsRect clip;
        std::vector<int> row; // indices of pictures; -1: none
        int effect, parameter, answer;
    };
    // With the widths 8, 13, 5 and 9, the row cut by the clip starts its pictures at 2, 10, 23 and
    // 28. A right edge of 24 leaves one column of the third and nothing of the fourth. In the row
    // cut on the left, the first picture ends at -2 and is wholly outside.
    const Case kCases[] = {
        {"inside", 4, 3, {0, 0, 60, 20}, {0, 1, 2, 3}, kZsInkCopy, 0, kZsSurfaceOk},
        {"cut on the left by the surface",
         -10,
         -2,
         {0, 0, 60, 20},
         {0, 1, 2, 0},
         kZsInkCopy,
         0,
         kZsSurfaceOk},
        {"cut on the right by the surface",
         30,
         10,
         {0, 0, 60, 20},
         {1, 0, 1, 2},
         kZsInkCopy,
         0,
         kZsSurfaceOk},
        {"cut by the clip, the last past it",
         2,
         2,
         {6, 4, 24, 12},
         {0, 1, 2, 3},
         kZsInkCopy,
         0,
         kZsSurfaceOk},
        {"with an ink", 1, 1, {0, 0, 60, 20}, {2, 0, 3, 1}, kZsInkBlend, 40, kZsSurfaceOk},
        {"a missing picture", 1, 1, {0, 0, 60, 20}, {0, -1, 1}, kZsInkCopy, 0, kZsSurfaceBadArgument},
        {"no pictures", 1, 1, {0, 0, 60, 20}, {}, kZsInkCopy, 0, kZsSurfaceOk},
    };
    for (const Case& c : kCases)
        ForEachVectorLevel([&](int level) {
            // Only the destinations matter, so the sources are 1 x 1. Both destinations are
            // painted alike, which makes pixels that nobody draws compare equal.
            Surfaces one(1, 1, 60, 20), each(1, 1, 60, 20);
            ZsSurfaceSetClip(&one.dst, &c.clip);
            ZsSurfaceSetClip(&each.dst, &c.clip);
            std::vector<const ZsSurface*> row;
            int x = c.x;
            for (int i : c.row) {
                row.push_back(i < 0 ? nullptr : &pictures[i]);
                // A missing picture goes into the row as null but is not blitted here and does not
                // move x. The row must therefore draw the pictures around it as if it were not
                // there, even though it answers an error.
                if (i < 0) continue;
                ZsSurfaceBlit(&pictures[i], &each.dst, x, c.y, 1, c.effect, c.parameter, 0);
                x += pictures[i].width;
            }
            EXPECT_EQ(
                ZsSurfaceBlitRow(row.data(), int(row.size()), &one.dst, c.x, c.y, 1, c.effect, c.parameter),
                c.answer)
                << c.what;
            // Compared even when the answer is a bad argument, since the other pictures must still
            // be drawn.
            EXPECT_EQ(Snapshot(&one.dst), Snapshot(&each.dst)) << c.what << ", vector level " << level;
        });
    for (ZsSurface& p : pictures) ZsSurfaceFree(&p);
}

TEST(Blit, OverlappingBlitsWithinOneSurfaceReadBeforeTheyWrite) {
    ForEachVectorLevel([](int level) {
        const int kW = 45, kH = 9; // 40-pixel rows take the vector loops
        ZsPixel key = 0;
        for (int transparent = 0; transparent <= 1; ++transparent)
            for (int effect : {int(kZsInkCopy), int(kZsInkXor)})
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dx = -5; dx <= 5; ++dx) {
                        ZsSurface s;
                        ZsSurfaceInit(&s);
                        ZsSurfaceCreate(&s, kW, kH, nullptr);
                        Paint(&s, 3);
                        // Painted values are unique, so taking the key from the pixel at (6, 4),
                        // inside the source rectangle, makes exactly that pixel transparent.
                        key = s.Row(4)[6] & kZsRgbMask;
                        ZsSurfaceSetTransparent(&s, ZsPixelToColour(key));
                        auto before = Snapshot(&s);
                        ZsSurfaceBlitEx(&s, &s, 2 + dx, 2 + dy, 2, 2, 40, 5, transparent, effect, 0, 0);
                        PixelOp op = [&](ZsPixel sp, ZsPixel d) {
                            if (transparent && (sp & kZsRgbMask) == key) return d;
                            return effect == kZsInkXor ? sp ^ (d & kZsRgbMask) : sp;
                        };
                        // The same snapshot serves as source and old destination: the result must
                        // be as if the whole source had been read before the first write.
                        EXPECT_EQ(Snapshot(&s), Expected(before, kW, kH, before, kW, kH, ZsRect{0, 0, kW, kH},
                                                         2 + dx, 2 + dy, 2, 2, 40, 5, op))
                            << "dx " << dx << " dy " << dy << " transparent " << transparent << " effect "
                            << effect << " level " << level;
                        ZsSurfaceFree(&s);
                    }
    });
}

TEST(Blit, OverlappingAttachmentsWithDifferentPitches) {
    // Two views of one buffer: one packed, one with every other row.
    std::vector<ZsPixel> buffer(16 * 8);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = 0xFF000000u | uint32_t(i);
    auto before = buffer;
    ZsSurface packed, sparse;
    ZsSurfaceInit(&packed);
    ZsSurfaceInit(&sparse);
    ASSERT_EQ(ZsSurfaceAttach(&packed, buffer.data(), 16, 8, 16 * 4), kZsSurfaceOk);
    // Pitches are in bytes. This view starts one pixel in and steps 32 pixels a row, so its row 1
    // covers buffer pixels 33 to 40, while row 2 of the packed view is read from 32 to 39. Copying
    // row by row from the top would destroy that source row before its turn.
    ASSERT_EQ(ZsSurfaceAttach(&sparse, buffer.data() + 1, 8, 4, 32 * 4), kZsSurfaceOk);
    ZsSurfaceBlitEx(&packed, &sparse, 0, 0, 0, 0, 8, 4, 0, kZsInkCopy, 0, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(buffer[y * 32 + 1 + x], before[y * 16 + x]) << x << "," << y;
}

TEST(Blit, InkEffects) {
    // Chosen so that the inks give different results and the saturating ones reach their limits in
    // some channels but not in others.
    const ZsPixel s = ZsMakePixel(200, 100, 10), d = ZsMakePixel(100, 180, 30);
    struct Case {
        const char* what;
        int effect, parameter;
        ZsPixel expected;
    };
    // The blend parameter is the destination's share out of 128: at 96 red is 200 * 32 / 128 + 100
    // * 96 / 128 = 50 + 75 = 125. Subtraction takes the source from the destination, so red is 100
    // - 200, held at 0, and green is 180 - 100 = 80.
    const Case kCases[] = {
        {.what = "copy", .effect = kZsInkCopy, .parameter = 0, .expected = s},
        {.what = "blend 0 is opaque", .effect = kZsInkBlend, .parameter = 0, .expected = s},
        {.what = "blend half", .effect = kZsInkBlend, .parameter = 64, .expected = ZsMakePixel(150, 140, 20)},
        {.what = "blend quarter shows",
         .effect = kZsInkBlend,
         .parameter = 96,
         .expected = ZsMakePixel(125, 160, 25)},
        {.what = "blend 128 is invisible", .effect = kZsInkBlend, .parameter = 128, .expected = d},
        {.what = "blend parameter clamped", .effect = kZsInkBlend, .parameter = 500, .expected = d},
        {.what = "invert", .effect = kZsInkInvert, .parameter = 0, .expected = ZsMakePixel(55, 155, 245)},
        {.what = "xor",
         .effect = kZsInkXor,
         .parameter = 0,
         .expected = ZsMakePixel(200 ^ 100, 100 ^ 180, 10 ^ 30)},
        {.what = "and",
         .effect = kZsInkAnd,
         .parameter = 0,
         .expected = ZsMakePixel(200 & 100, 100 & 180, 10 & 30)},
        {.what = "or",
         .effect = kZsInkOr,
         .parameter = 0,
         .expected = ZsMakePixel(200 | 100, 100 | 180, 10 | 30)},
        {.what = "add saturates", .effect = kZsInkAdd, .parameter = 0, .expected = ZsMakePixel(255, 255, 40)},
        {.what = "sub saturates", .effect = kZsInkSub, .parameter = 0, .expected = ZsMakePixel(0, 80, 20)},
        {.what = "mono", .effect = kZsInkMono, .parameter = 0, .expected = ZsMakePixel(120, 120, 120)},
        {.what = "option bits ignored",
         .effect = int(kZsInkXor | kZsInkTransparentBit),
         .parameter = 0,
         .expected = ZsMakePixel(200 ^ 100, 100 ^ 180, 10 ^ 30)},
        {.what = "unknown code copies", .effect = 7, .parameter = 0, .expected = s},
    };
    for (const Case& c : kCases) {
        // Pixel 0 goes through the ink and pixel 1 has the key colour, so each case also checks
        // that its ink leaves transparent pixels alone.
        Surfaces f(2, 1, 2, 1);
        f.src.pixels[0] = s;
        f.src.pixels[1] = ZsColourToPixel(0x00FF00);
        f.dst.pixels[0] = f.dst.pixels[1] = d;
        ZsSurfaceSetTransparent(&f.src, 0x00FF00);
        ZsSurfaceBlit(&f.src, &f.dst, 0, 0, 1, c.effect, c.parameter, 0);
        EXPECT_EQ(f.dst.pixels[0], c.expected) << c.what;
        EXPECT_EQ(f.dst.pixels[1], d) << c.what << ": transparent pixel drawn";
    }
}

TEST(Blit, AlphaSourcesAreWeighedByTheirAlpha) {
    Surfaces f(4, 1, 4, 1);
    // Over opaque black the result is simply the source scaled by its weight.
    const ZsPixel d = ZsMakePixel(0, 0, 0, 255);
    for (int i = 0; i < 4; ++i) f.dst.pixels[i] = d;
    f.src.pixels[0] = ZsMakePixel(255, 255, 255, 0);
    f.src.pixels[1] = ZsMakePixel(255, 255, 255, 255);
    f.src.pixels[2] = ZsMakePixel(200, 100, 0, 128);
    f.src.pixels[3] = ZsMakePixel(200, 100, 0, 128);
    ZsSurfaceSetAlpha(&f.src, true);
    ZsSurfaceBlitEx(&f.src, &f.dst, 0, 0, 0, 0, 3, 1, 1, kZsInkCopy, 0, 0);
    // Draws the fourth pixel alone, through a source corner of 3, since it takes an ink the first
    // three must not have.
    ZsSurfaceBlitEx(&f.src, &f.dst, 3, 0, 3, 0, 1, 1, 1, kZsInkBlend, 64, 0);
    EXPECT_EQ(f.dst.pixels[0], d);
    EXPECT_EQ(f.dst.pixels[1], 0xFFFFFFFFu);
    // Alpha 128 of 255 is about half, so 200 and 100 become 100 and 50; the half blend below
    // halves them again to 50 and 25. The destination's own alpha stays 255.
    EXPECT_EQ(f.dst.pixels[2], ZsMakePixel(100, 50, 0, 255));
    EXPECT_EQ(f.dst.pixels[3], ZsMakePixel(50, 25, 0, 255)); // alpha and blend both weigh
    // Without the transparent flag, alpha is copied as it stands.
    ZsSurfaceBlitEx(&f.src, &f.dst, 0, 0, 0, 0, 1, 1, 0, kZsInkCopy, 0, 0);
    // This source pixel is white with alpha 0: weighed it would change nothing, so finding it
    // whole in the destination proves the plain copy.
    EXPECT_EQ(f.dst.pixels[0], f.src.pixels[0]);
}
