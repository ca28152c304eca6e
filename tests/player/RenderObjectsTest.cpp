// Objects rendered through the display update and compared pixel for pixel with committed
// images: transparency, ink effects, order, hidden and culled objects.
#include "extension-interface/ObjectLayout.h"
#include "player/runtime/ObjectDisplay.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/RenderFrame.h"
#include "zrvs2/ZsBlit.h"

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

} // namespace
