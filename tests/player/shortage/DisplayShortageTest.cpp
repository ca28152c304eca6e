// A window's damage raised short of memory, under the allocator of Refusal.h: the list that
// cannot grow merges what it holds into one rectangle, and what was damaged is made again.
#include "platform/Window.h"
#include "tests/player/shortage/Refusal.h"
#include "tests/zrvs2/WindowTestSupport.h"
#include "zrvs2/ZsWindow.h"

#include <vector>

#include <gtest/gtest.h>

using namespace zs_test;

namespace {

TEST(DisplayShortage, DamageThatCannotBeListedIsMadeAgainAll) {
    Screen screen(16, 16);
    auto presented = [&] {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(PlReadPresented(ZsWindowGetHwnd(screen.window), &pixels, &width, &height));
        for (uint32_t& p : pixels) p &= kZsRgbMask;
        return pixels;
    };
    screen.Update();
    const uint32_t old = presented()[0];
    // The background changes behind the window's back: only what is made again shows it. Apart,
    // the rectangles do not merge, so the list must grow past the room its window was made with.
    ZsSurfaceFill(&screen.background, Colour('b'));
    std::vector<ZsRect> damage;
    for (int k = 0; k < 8; ++k) damage.push_back({2 * k, 2 * k, 2 * k + 1, 2 * k + 1});
    int refused = 0;
    {
        zrtest::Refuse refuse = zrtest::Refuse::From(1);
        for (const ZsRect& r : damage) ZsWindowInvalidate(screen.window, &r);
        refused = refuse.refused();
    }
    EXPECT_GT(refused, 0);
    screen.Update();
    const std::vector<uint32_t> shown = presented();
    for (const ZsRect& r : damage)
        EXPECT_NE(shown[size_t(r.top * 16 + r.left)], old) << "at " << r.left << "," << r.top;
}

} // namespace
