// Objects rendered through the display update and compared pixel for pixel with committed
// images: transparency, ink effects, order, hidden and culled objects; and objects of a loaded
// frame's items destroyed at a loop's end with their sprites.
#include "extension-interface/ObjectLayout.h"
#include "player/display/DisplayUpdate.h"
#include "player/display/ObjectDisplay.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/shell/FrameWindow.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/RenderApp.h"
#include "tests/support/RenderFrame.h"
#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsWindow.h"

#include <gtest/gtest.h>


namespace {

using namespace zrtest;

const std::string kExpected = std::string(ZR_SOURCE_DIR) + "/tests/player/expected";

ObjectSpec Active(int image) {
    ObjectSpec p;
    p.images = {uint16_t(image)};
    return p;
}

TEST(RenderObjectsTest, InksTransparencyOrderAndObjectsNotShown) {
    RenderFrame f(48, 32, 32, 0x404040);
    FrameRunState* s = f.state();
    s->activityArea = {-8, -8, 56, 40};
    const int ring = f.AddImage("aaaaaaaa\n"
                                "a......a\n"
                                "a.bbbb.a\n"
                                "a.b..b.a\n"
                                "a.b..b.a\n"
                                "a.bbbb.a\n"
                                "a......a\n"
                                "aaaaaaaa\n",
                                4, 4);
    const int square = f.AddImage("cccccc\ncccccc\ncccccc\ncccccc\ncccccc\ncccccc\n", 3, 3);
    const int bar = f.AddImage("dddddddddddd\ndddddddddddd\n");
    f.AddDefinition(1, 2, Active(ring));
    f.AddDefinition(2, 2, Active(square), kZsInkBlend, 64);
    f.AddDefinition(3, 2, Active(bar), kZsInkAdd, 0);
    f.AddDefinition(4, 2, Active(square));
    f.Create(1, 8, 8);   // a ring: its see-through pixels show the paper
    f.Create(2, 10, 10); // blended half over the ring (made later: in front)
    f.Create(3, 20, 20); // added to what lies under it
    f.Create(1, 30, 10);
    f.Create(4, 40, 8, ObjectCreateFlags::kHidden); // hidden: nothing
    const int32_t culled = f.Create(4, 100, 10);    // beyond the activity area: culled, nothing
    f.Loop();
    f.Loop();
    EXPECT_TRUE(SpriteBlockOf(f.Object(culled))->spriteState & SpriteState::kCulled);
    EXPECT_EQ(CompareWithExpected(f.display(), kExpected, "objects-inks"), "");
}

// Two objects and a backdrop sprite from a frame's items; one object marked during the loop goes
// at its end, its sprite with it and its place drawn again; the frame's end takes the rest (the
// sanitizers watch for what is left or used after).
TEST(RenderObjectsTest, ObjectsOfFrameItemsGoAtTheLoopEndWithTheirSprites) {
    AppSpec spec;
    spec.header.windowWidth = 40, spec.header.windowHeight = 20;
    AddBankChunks(
        spec, kBankImages,
        {std::nullopt, ImageItem(Picture("aaaa\naaaa\naaaa\naaaa\n")), ImageItem(Picture("bb\nbb\n"))});
    DefinitionSpec backdrop, active;
    backdrop.number = 1, backdrop.kind = 1, backdrop.properties = ImageBackdropBody(2, 2, 2);
    active.number = 2, active.kind = 2, active.properties = ActiveBody(1);
    spec.definitions = {backdrop, active};
    FrameSpec f;
    f.width = 40, f.height = 20, f.background = 0x00102030;
    f.layers = {NamedLayer("Ground"), NamedLayer("Play")};
    f.items = {{1, 1, 30, 2, 0, 1}, {2, 2, 4, 4, 0, 1}, {3, 2, 14, 4, 0, 1}};
    spec.frames = {f};
    RenderedApp r(spec);
    FrameRunState* s = r.state();
    ASSERT_NE(s, nullptr);
    r.Loops(2);
    ZsWindow* window = FrameWindowObject(r.app());
    ASSERT_EQ(s->objectCount, 2);
    EXPECT_EQ(ZsWindowSpriteCount(window), 3);
    ObjectHeader* first = FindObjectByFrameItem(s, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ColourAt(PictureOf(r.display()), 5, 5), PictureColour('a'));

    MarkObjectForDestroy(s, first->number);
    r.Loops(1);
    EXPECT_EQ(FindObjectByFrameItem(s, 2), nullptr);
    EXPECT_NE(FindObjectByFrameItem(s, 3), nullptr);
    EXPECT_EQ(s->objectCount, 1);
    EXPECT_EQ(ZsWindowSpriteCount(window), 2) << "the sprite went with its object";
    const Picture32 shown = PictureOf(r.display());
    EXPECT_EQ(ColourAt(shown, 5, 5), 0x00102030u) << "its place shows the background again";
    EXPECT_EQ(ColourAt(shown, 15, 5), PictureColour('a'));
    EXPECT_EQ(ColourAt(shown, 30, 2), PictureColour('b'));
}

// Images the file names but cannot give: a broken item, an empty slot, an index past the bank.
// Backdrops and objects naming them show nothing, whatever the library holds under those numbers,
// and the frame runs on.
TEST(RenderObjectsTest, MissingAndBrokenImagesShowNothing) {
    AppSpec spec;
    spec.header.windowWidth = 40, spec.header.windowHeight = 20;
    ImageSpec broken = Picture("bb\nbb\n");
    broken.declaredLength = 3;
    AddBankChunks(spec, kBankImages, {ImageItem(Picture("aa\naa\n")), ImageItem(broken), std::nullopt});
    constexpr uint16_t kValid = 0, kBroken = 1, kEmpty = 2, kPast = 5;
    auto definition = [](uint16_t number, int16_t kind, Bytes properties) {
        DefinitionSpec d;
        d.number = number, d.kind = kind, d.properties = std::move(properties);
        return d;
    };
    spec.definitions = {definition(1, 1, ImageBackdropBody(kPast, 2, 2)),
                        definition(2, 1, ImageBackdropBody(kBroken, 2, 2)),
                        definition(3, 1, ImageBackdropBody(kEmpty, 2, 2)),
                        definition(4, 2, ActiveBody(kValid)),
                        definition(5, 2, ActiveBody(kBroken)),
                        definition(6, 2, ActiveBody(kEmpty)),
                        definition(7, 2, ActiveBody(kPast))};
    FrameSpec f;
    f.width = 40, f.height = 20, f.background = 0x00102030;
    f.layers = {NamedLayer("Ground"), NamedLayer("Back"), NamedLayer("Play")};
    f.items = {{1, 1, 2, 2, 0, 0},   {2, 2, 6, 2, 0, 1},   {3, 3, 10, 2, 0, 1}, {4, 4, 20, 2, 0, 2},
               {5, 5, 25, 10, 0, 2}, {6, 6, 30, 10, 0, 2}, {7, 7, 35, 10, 0, 2}};
    spec.frames = {f};
    RenderedApp r(spec, [] {
        // Red pictures under the first library numbers, the one past the bank among them.
        const std::vector<uint32_t> red(4, ZsColourToPixel(0x000000FF));
        for (int i = 0; i < 8; ++i)
            ZsImageAdd(g_player.instance, 2, 2, 0, 0, 0, 0, kZsNoColour, 0, red.data(), red.size() * 4,
                       nullptr);
    });
    ASSERT_NE(r.state(), nullptr) << "the frame opens";
    r.Loops(2);
    EXPECT_EQ(r.state()->objectCount, 4);
    const Picture32 shown = PictureOf(r.display());
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const bool valid = x >= 20 && x < 22 && y >= 2 && y < 4;
            ASSERT_EQ(ColourAt(shown, x, y), valid ? PictureColour('a') : 0x00102030u) << x << ", " << y;
        }
}

} // namespace
