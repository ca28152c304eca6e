// A generated application's frame drawn by the player and compared pixel for pixel with committed
// images: backdrops on several layers (pasted into the background on layer 0, sprites above),
// a layer with a scroll coefficient, a layer wrapping in x, objects with inks, a hidden and a
// culled one; then scrolled by strips and by a whole redraw, each equal to a frame drawn anew.
#include "extension-interface/ObjectLayout.h"
#include "player/display/FrameLayers.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectList.h"
#include "player/shell/FrameWindow.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/RenderApp.h"
#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsCollisionMap.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsSurface.h"

#include <gtest/gtest.h>

namespace {

using namespace zrtest;

const std::string kExpected = std::string(ZR_SOURCE_DIR) + "/tests/player/expected";

enum : uint16_t { kCoefficientX = 0x01, kCoefficientY = 0x02, kVisible = 0x10, kWrapX = 0x20, kWrapY = 0x40 };

AppSpec LayeredApp(bool compressedBanks) {
    AppSpec spec;
    spec.header.windowWidth = 100, spec.header.windowHeight = 60;
    spec.header.frameRate = 50;
    AddBankChunks(spec, kBankImages,
                  {std::nullopt,
                   ImageItem(Picture("aaaaaaaaaa\n"
                                     "a........a\n"
                                     "a.bbbbbb.a\n"
                                     "a.b....b.a\n"
                                     "a.b....b.a\n"
                                     "a.bbbbbb.a\n"
                                     "a........a\n"
                                     "aaaaaaaaaa\n")),                                           // 1 ring
                   ImageItem(Picture("cccccccccccccccc\ncccccccccccccccc\ncccccccccccccccc\n")), // 2 bar
                   ImageItem(Picture(".ee.\neeee\neeee\n.ee.\n", 2, 2)),                         // 3 object
                   ImageItem(Picture("gggggggggg\ngddddddddg\ngggggggggg\n"))},                  // 4 wrapping
                  compressedBanks);
    auto definition = [](uint16_t number, int16_t kind, Bytes properties, uint32_t ink = 0,
                         uint32_t parameter = 0) {
        DefinitionSpec d;
        d.number = number, d.kind = kind, d.properties = std::move(properties);
        d.inkEffect = ink, d.effectParameter = parameter;
        return d;
    };
    spec.definitions = {
        definition(1, 1, ImageBackdropBody(1, 10, 8, 1)), // an obstacle
        definition(2, 0, ShapeBackdropBody(2, 1, 0x00008000, 30, 10, 2, 0x00FFFFFF)),
        definition(3, 1, ImageBackdropBody(2, 16, 3)),
        definition(4, 1, ImageBackdropBody(4, 10, 3)),
        definition(5, 2, ActiveBody(3)),
        definition(6, 2, ActiveBody(3), kZsInkBlend, 64),
        definition(7, 2, ActiveBody(3, 0x0220, 0x00)), // not visible at start
        definition(8, 2, ActiveBody(3)),
    };
    FrameSpec f;
    f.width = 200, f.height = 100;
    f.background = 0x00402020;
    f.virtualRect = std::array<int32_t, 4>{0, 0, 200, 100};
    LayerSpec back = NamedLayer("Back", kVisible);
    LayerSpec parallax = NamedLayer("Parallax", kVisible | kCoefficientX);
    parallax.coefficientX = 0.5f;
    LayerSpec wrap = NamedLayer("Wrap", kVisible | kWrapX);
    LayerSpec play = NamedLayer("Play", kVisible);
    f.layers = {back, parallax, wrap, play};
    f.items = {
        {1, 1, 10, 10, 0, 0},  {2, 2, 50, 40, 0, 0}, {3, 1, 120, 20, 0, 0}, // layer 0
        {4, 3, 60, 4, 0, 1},                                                // layer 1, half speed
        {5, 4, 195, 50, 0, 2},                                              // layer 2, across the edge
        {6, 5, 30, 30, 0, 3},  {7, 6, 33, 32, 0, 3}, {8, 7, 70, 30, 0, 3},  {9, 8, 180, 30, 0, 3},
    };
    spec.frames = {f};
    return spec;
}

std::vector<uint32_t> Pixels(const ZsSurface* s) {
    return PictureOf(s).pixels;
}

class LayersTest : public testing::TestWithParam<bool> {};

TEST_P(LayersTest, DrawnScrolledAndRedrawnAlike) {
    RenderedApp r(LayeredApp(GetParam()));
    FrameRunState* s = r.state();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->objectCount, 4);
    r.Loops(2);
    ASSERT_NE(r.display(), nullptr);
    EXPECT_EQ(CompareWithExpected(r.display(), kExpected, "layers"), "");

    // Layer 0's collisions: the obstacle's rectangle, not the shape next to it.
    ZsWindow* window = FrameWindowObject(r.app());
    EXPECT_EQ(ZsCollisionMapValue(window, 12, 12), 3);
    EXPECT_EQ(ZsCollisionMapValue(window, 55, 45), 0);
    // The object beyond the activity area has no sprite until it comes back into it.
    ObjectHeader* far = nullptr;
    for (int32_t n = 0; n < s->maxObjects; ++n)
        if (ObjectHeader* o = ObjectByNumber(s, n); o && o->x == 180) far = o;
    ASSERT_NE(far, nullptr);
    EXPECT_TRUE(SpriteBlockOf(far)->spriteState & SpriteState::kCulled);

    // A small scroll moves the view's contents and draws the strip it uncovers.
    r.ScrollTo(40, 0);
    r.Loops(1);
    EXPECT_EQ(s->displayLeft, 40);
    EXPECT_EQ(CompareWithExpected(r.display(), kExpected, "layers-scrolled"), "");
    const std::vector<uint32_t> scrolled = Pixels(r.display());
    r.RedrawWhole();
    EXPECT_EQ(Pixels(r.display()), scrolled) << "the strips equal a frame drawn anew";

    // A scroll past three quarters of the view draws the whole frame again.
    r.ScrollTo(100, 0);
    r.Loops(1);
    EXPECT_EQ(s->displayLeft, 100);
    EXPECT_FALSE(SpriteBlockOf(far)->spriteState & SpriteState::kCulled) << "back in the activity area";
    const std::vector<uint32_t> jumped = Pixels(r.display());
    r.RedrawWhole();
    EXPECT_EQ(Pixels(r.display()), jumped);
}

INSTANTIATE_TEST_SUITE_P(PlainAndCompressedBanks, LayersTest, testing::Bool());

// An object moved in a loop shows at its new place, whether the view scrolls in that loop (its
// sprite then moves once, with the view) or not.
TEST(LayersScroll, ObjectsMovedWhileTheViewScrollsShowWhereTheyAre) {
    RenderedApp r(LayeredApp(false));
    FrameRunState* s = r.state();
    ASSERT_NE(s, nullptr);
    r.Loops(2);
    ObjectHeader* mover = nullptr;
    for (int32_t n = 0; n < s->maxObjects; ++n)
        if (ObjectHeader* o = ObjectByNumber(s, n); o && o->x == 30) mover = o;
    ASSERT_NE(mover, nullptr);
    const struct {
        int32_t scrollTo; // -1: no scroll
        int32_t dx;
    } steps[] = {{-1, 5}, {10, 3}, {14, -6}, {-1, 2}, {90, 4}, {-1, -1}, {60, 0}};
    for (const auto& step : steps) {
        mover->x += step.dx;
        MotionPartOf(mover)->changed = 1;
        if (step.scrollTo >= 0) r.ScrollTo(step.scrollTo, 0);
        r.Loops(1);
        const ZsSprite* sprite = MotionPartOf(mover)->sprite;
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->x, mover->x - s->displayLeft) << "scrolled to " << step.scrollTo;
        const std::vector<uint32_t> shown = Pixels(r.display());
        r.RedrawWhole();
        EXPECT_EQ(Pixels(r.display()), shown) << "scrolled to " << step.scrollTo;
    }
}

// The same down the frame: a layer at a third of the speed in y, one at twice the speed wrapping in
// y (at 100 its view starts again at the frame's top: the item across the bottom edge shows at the
// top), scrolled down and back up by strips, each time equal to the frame drawn anew.
TEST(LayersTest, ScrolledDownAndUpWithCoefficientAndWrapInY) {
    AppSpec spec;
    spec.header.windowWidth = 60, spec.header.windowHeight = 80;
    spec.header.frameRate = 50;
    AddBankChunks(spec, kBankImages,
                  {std::nullopt,
                   ImageItem(Picture("aaaaaaaaaa\na........a\na.bbbbbb.a\na........a\naaaaaaaaaa\n")),
                   ImageItem(Picture("cccccccccccccccc\ncccccccccccccccc\ncccccccccccccccc\n")),
                   ImageItem(Picture("ggg\ngdg\ngdg\ngdg\ngdg\nggg\n")),
                   ImageItem(Picture(".ee.\neeee\n.ee.\n", 2, 1))});
    auto definition = [](uint16_t number, int16_t kind, Bytes properties) {
        DefinitionSpec d;
        d.number = number, d.kind = kind, d.properties = std::move(properties);
        return d;
    };
    spec.definitions = {definition(1, 1, ImageBackdropBody(1, 10, 5)),
                        definition(2, 1, ImageBackdropBody(2, 16, 3)),
                        definition(3, 1, ImageBackdropBody(3, 3, 6)), definition(4, 2, ActiveBody(4))};
    FrameSpec f;
    f.width = 60, f.height = 200;
    f.background = 0x00203040;
    f.virtualRect = std::array<int32_t, 4>{0, 0, 60, 200};
    LayerSpec parallax = NamedLayer("Parallax", kVisible | kCoefficientY);
    parallax.coefficientY = 1.0f / 3;
    LayerSpec wrap = NamedLayer("Wrap", kVisible | kCoefficientY | kWrapY);
    wrap.coefficientY = 2.0f;
    f.layers = {NamedLayer("Back", kVisible), parallax, wrap, NamedLayer("Play", kVisible)};
    f.items = {
        {1, 1, 5, 10, 0, 0},   {2, 1, 30, 70, 0, 0},  {3, 1, 12, 120, 0, 0}, // layer 0
        {4, 2, 20, 40, 0, 1},  {5, 2, 4, 95, 0, 1},                          // layer 1, a third of the speed
        {6, 3, 50, 197, 0, 2},                                               // layer 2, across the bottom
        {7, 4, 40, 20, 0, 3},  {8, 4, 10, 100, 0, 3},
    };
    spec.frames = {f};
    RenderedApp r(spec);
    FrameRunState* s = r.state();
    ASSERT_NE(s, nullptr);
    r.Loops(2);
    for (int32_t y : {30, 20, 66, 100}) {
        r.ScrollTo(0, y);
        r.Loops(1);
        EXPECT_EQ(s->displayTop, y);
        if (y == 100) {
            EXPECT_EQ(CompareWithExpected(r.display(), kExpected, "layers-scrolled-down"), "");
        }
        const std::vector<uint32_t> scrolled = Pixels(r.display());
        r.RedrawWhole();
        EXPECT_EQ(Pixels(r.display()), scrolled) << "at " << y << ", the strips equal a frame drawn anew";
    }
}

// Positions and coefficients from the file at the ends of their ranges: backdrops at the edges of
// 32 bits on layers with and without coefficients (one as large as a float goes), scrolled. They
// show nowhere; the one ordinary backdrop shows as it would alone, by strips as drawn anew.
TEST(LayersTest, PositionsAndCoefficientsAtTheEndsOfTheirRanges) {
    AppSpec spec;
    spec.header.windowWidth = 40, spec.header.windowHeight = 30;
    AddBankChunks(spec, kBankImages, {std::nullopt, ImageItem(Picture("aaaa\naaaa\n"))});
    DefinitionSpec backdrop, active;
    backdrop.number = 1, backdrop.kind = 1, backdrop.properties = ImageBackdropBody(1, 4, 2, 1, true);
    active.number = 2, active.kind = 2, active.properties = ActiveBody(1);
    spec.definitions = {backdrop, active};
    FrameSpec f;
    f.width = 200, f.height = 100, f.background = 0x00102030;
    f.virtualRect = std::array<int32_t, 4>{0, 0, 200, 100};
    LayerSpec huge = NamedLayer("Huge", kVisible | kCoefficientX | kCoefficientY);
    huge.coefficientX = 1e30f, huge.coefficientY = -1e30f;
    LayerSpec wrapping = NamedLayer("Wrapping huge", kVisible | kCoefficientX | kWrapX | kWrapY);
    wrapping.coefficientX = 3e38f;
    f.layers = {NamedLayer("Back", kVisible), huge, wrapping};
    const int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    f.items = {{1, 1, kMin, kMin, 0, 0},     {2, 1, kMax - 1, kMax - 1, 0, 0},
               {3, 1, 50, 12, 0, 0},         {4, 1, kMin, 5, 0, 1},
               {5, 1, kMax, 5, 0, 1},        {6, 1, 10, 10, 0, 1},
               {7, 1, kMin + 1, kMax, 0, 2}, {8, 2, kMin, kMax, 0, 1},
               {9, 2, kMax, kMin, 0, 2}};
    spec.frames = {f};
    RenderedApp r(spec);
    FrameRunState* s = r.state();
    ASSERT_NE(s, nullptr);
    r.Loops(2);
    for (int32_t x : {30, 20, 160}) {
        r.ScrollTo(x, 10);
        r.Loops(1);
        const Picture32 shown = PictureOf(r.display());
        for (int y = 0; y < shown.height; ++y)
            for (int px = 0; px < shown.width; ++px) {
                const bool ordinary = px >= 50 - x && px < 54 - x && y >= 2 && y < 4;
                ASSERT_EQ(ColourAt(shown, px, y), ordinary ? PictureColour('a') : 0x00102030u)
                    << "at " << px << ", " << y << " scrolled to " << x;
            }
        const std::vector<uint32_t> scrolled = Pixels(r.display());
        r.RedrawWhole();
        EXPECT_EQ(Pixels(r.display()), scrolled) << "scrolled to " << x;
    }
}

// Backdrops with inks, pasted into the background (layer 0) and shown as sprites (layer 1), look
// as the library's own blits of their picture with the same inks make them.
TEST(LayersTest, BackdropInksAsTheLibraryBlitsThem) {
    const ImageSpec ring = Picture("aaaaaa\na....a\na.bb.a\na....a\naaaaaa\n");
    AppSpec spec;
    spec.header.windowWidth = 48, spec.header.windowHeight = 10;
    AddBankChunks(spec, kBankImages, {std::nullopt, ImageItem(ring)});
    struct Inked {
        uint32_t ink;
        int32_t parameter, x;
        uint16_t layer;
    };
    const Inked kInks[] = {{.ink = kZsInkBlend, .parameter = 64, .x = 2, .layer = 0},
                           {.ink = kZsInkAdd, .parameter = 0, .x = 10, .layer = 0},
                           {.ink = kZsInkBlend, .parameter = 96, .x = 18, .layer = 1},
                           {.ink = kZsInkSub, .parameter = 0, .x = 26, .layer = 1},
                           {.ink = kZsInkMono, .parameter = 0, .x = 34, .layer = 1},
                           {.ink = kZsInkInvert, .parameter = 0, .x = 40, .layer = 1}};
    FrameSpec f;
    f.width = 48, f.height = 10, f.background = 0x00406080;
    f.layers = {NamedLayer("Back"), NamedLayer("Sprites")};
    for (uint16_t i = 0; i < std::size(kInks); ++i) {
        DefinitionSpec d;
        d.number = uint16_t(i + 1), d.kind = 1, d.properties = ImageBackdropBody(1, 6, 5);
        d.inkEffect = kInks[i].ink, d.effectParameter = uint32_t(kInks[i].parameter);
        spec.definitions.push_back(d);
        f.items.push_back({uint16_t(i + 1), d.number, kInks[i].x, 3, 0, kInks[i].layer});
    }
    spec.frames = {f};
    RenderedApp r(spec);
    ASSERT_NE(r.state(), nullptr);
    r.Loops(2);

    ZsInstance* bank = ZsInstanceCreate(nullptr, 0);
    std::vector<uint32_t> pixels;
    for (uint32_t c : ring.colours) pixels.push_back(ZsColourToPixel(c));
    const int image = ZsImageAdd(bank, ring.width, ring.height, 0, 0, 0, 0, ring.transparent, 0,
                                 pixels.data(), pixels.size() * 4, nullptr);
    ZsSurface picture, expected;
    ASSERT_TRUE(ZsImageLock(bank, image, &picture, 0));
    ZsSurfaceInit(&expected);
    ASSERT_EQ(ZsSurfaceCreate(&expected, 48, 10, nullptr), kZsSurfaceOk);
    ZsSurfaceFill(&expected, f.background);
    for (const Inked& inked : kInks)
        ZsSurfaceBlit(&picture, &expected, inked.x, 3, 1, int(inked.ink), inked.parameter, 0);
    EXPECT_EQ(Pixels(r.display()), Pixels(&expected));
    ZsImageUnlock(bank, image, &picture);
    ZsSurfaceFree(&expected);
    ZsInstanceFree(bank);
}

} // namespace

// Z-orders count per layer and per frame: a frame's objects outside its layers take theirs from
// the frame's own counter, so a child application's frame does not move its parent's on.
TEST(LayersZOrder, CountedPerLayerAndPerFrame) {
    FrameDefinition definition;
    definition.layers.resize(2);
    FrameRunState parent{}, child{};
    parent.frame = &definition;
    EXPECT_EQ(NextLayerZOrder(&parent, 0), 1);
    EXPECT_EQ(NextLayerZOrder(&parent, 0), 2);
    EXPECT_EQ(NextLayerZOrder(&parent, 1), 1);
    EXPECT_EQ(NextLayerZOrder(&parent, 5), 1) << "outside the layers";
    EXPECT_EQ(NextLayerZOrder(&child, 0), 1) << "a frame without layers counts on its own";
    EXPECT_EQ(NextLayerZOrder(&parent, -1), 2);
    EXPECT_EQ(NextLayerZOrder(&child, 3), 2);
}
