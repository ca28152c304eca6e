// Objects rendered through the display update and compared pixel for pixel with committed
// images: transparency, ink effects, order, hidden and culled objects; and objects of a loaded
// frame's items destroyed at a loop's end with their sprites.
#include "extension-interface/ObjectLayout.h"
#include "player/objects/DisplayUpdate.h"
#include "player/runtime/ObjectDisplay.h"
#include "player/runtime/ObjectList.h"
#include "player/shell/FrameWindow.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/RenderApp.h"
#include "tests/support/RenderFrame.h"
#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsWindow.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace zrtest;

const std::string kExpected = std::filesystem::path(__FILE__).parent_path().string() + "/expected";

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

} // namespace
