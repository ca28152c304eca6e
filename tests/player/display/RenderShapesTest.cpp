// Shape backdrops drawn into a surface and compared pixel for pixel with a committed image:
// lines by their direction bits, outlines, solid, gradient and motif fills, inks.
#include "player/display/FrameDisplay.h"

#include "tests/support/BankWriter.h"
#include "tests/support/ImageCompare.h"
#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsImageBank.h"

#include <gtest/gtest.h>


namespace {

using namespace zrtest;

const std::string kExpected = std::string(ZR_SOURCE_DIR) + "/tests/player/expected";

struct Shape {
    uint16_t border = 0;
    uint32_t borderColour = 0;
    uint16_t kind = 2; // 1 line, 2 rectangle, 3 ellipse
    uint16_t fill = 1; // 0 none, 1 solid, 2 gradient, 3 motif
    uint32_t value = 0, second = 0, direction = 0;
};
Bytes Record(const Shape& s) {
    return Bytes()
        .u16(s.border)
        .u32(s.borderColour)
        .u16(s.kind)
        .u16(s.fill)
        .u32(s.value)
        .u32(s.second)
        .u32(s.direction);
}

TEST(RenderShapesTest, EveryShapeAndFill) {
    ZsInstance* bank = ZsInstanceCreate(nullptr, 0);
    const ImageSpec tile = Picture("ab\nba\n");
    std::vector<uint32_t> pixels;
    for (uint32_t c : tile.colours) pixels.push_back(ZsColourToPixel(c));
    const int motif =
        ZsImageAdd(bank, 2, 2, 0, 0, 0, 0, kZsNoColour, 0, pixels.data(), pixels.size() * 4, nullptr);
    ZsSurface s;
    ZsSurfaceInit(&s);
    ASSERT_EQ(ZsSurfaceCreate(&s, 64, 48, nullptr), kZsSurfaceOk);
    ZsSurfaceFill(&s, 0x303030);
    struct Placed {
        Shape shape;
        int x, y, w, h, effect = 0, parameter = 0;
    };
    const uint32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000, white = 0xFFFFFF;
    const Placed kShapes[] = {
        {.shape = {1, white, 1, 0, 0}, .x = 2, .y = 2, .w = 12, .h = 8}, // line, top-left to bottom-right
        {{1, red, 1, 0, 1}, 2, 2, 12, 8},                                // from the right
        {{2, green, 1, 0, 3}, 16, 2, 10, 8},                   // from the right and the bottom, two wide
        {{2, white, 2, 1, blue}, 30, 2, 12, 10},               // rectangle with a border
        {{0, 0, 2, 1, red}, 44, 2, 6, 6},                      // rectangle without a border
        {{1, green, 3, 1, blue}, 52, 2, 10, 10},               // ellipse with a border
        {{0, 0, 2, 2, red, blue, 0}, 2, 16, 20, 10},           // horizontal gradient
        {{0, 0, 3, 2, red, green, 1}, 24, 16, 12, 12},         // vertical gradient in an ellipse
        {{0, 0, 2, 3, uint32_t(motif)}, 40, 16, 7, 5},         // motif tiles, the last ones cut
        {{0, 0, 2, 3, uint32_t(motif)}, 60, 16, 9, 9},         // tiles past the surface's edge
        {{0, 0, 2, 1, white}, 2, 30, 20, 14, kZsInkBlend, 64}, // solid through the ink path
        {{3, red, 2, 0, 0}, 26, 30, 14, 12},                   // an outline only
        {{0, 0, 5, 1, white}, 44, 30, 8, 8},                   // an unknown shape: nothing
    };
    for (const Placed& p : kShapes) {
        const Bytes record = Record(p.shape);
        DrawShapeBackdrop(&s, bank, record.vector().data(), uint32_t(record.size()), p.x, p.y, p.w, p.h, 0,
                          p.effect, p.parameter, 0);
    }
    // A motif whose image does not exist, and one of a missing record, draw nothing and end.
    const Bytes missing = Record({0, 0, 2, 3, 999});
    DrawShapeBackdrop(&s, bank, missing.vector().data(), uint32_t(missing.size()), 0, 0, 64, 48, 0, 0, 0, 0);
    DrawShapeBackdrop(&s, bank, nullptr, 0, 0, 0, 64, 48, 0, 0, 0, 0);
    EXPECT_EQ(CompareWithExpected(&s, kExpected, "shapes"), "");
    ZsSurfaceFree(&s);
    ZsInstanceFree(bank);
}

} // namespace
