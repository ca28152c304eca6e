// The scroll bar control on its own, in a parent window that keeps what the bar tells it: the
// codes of a drag in their order, and a thumb position that a range too long for the message's
// 16 bits saturates instead of wrapping.
#include "platform/ScrollBar.h"
#include "platform/Messages.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<std::pair<unsigned, unsigned>> g_told; // (code, thumb word)

PlResult Parent(PlWindow* w, unsigned m, PlWParam wp, PlLParam lp) {
    if (m == kPlMsgVScroll || m == kPlMsgHScroll) {
        g_told.emplace_back(PlLowWord(wp), PlHighWord(wp));
        return 0;
    }
    return PlDefWindowProc(w, m, wp, lp);
}

struct Fixture {
    PlWindow* parent = nullptr;
    PlWindow* bar = nullptr;
    explicit Fixture(int32_t max) {
        PlRegisterClass(PlWindowClass{.name = "TestBarParent", .procedure = Parent});
        PlCreateWindowInfo info;
        info.className = "TestBarParent";
        info.style = kPlStylePopup | kPlStyleVisible;
        info.x = 0, info.y = 0, info.width = 200, info.height = 200;
        parent = PlCreateWindow(info);
        bar = PlCreateScrollBar(parent, true, 10, 10, 16, 100);
        PlSetScrollBarRange(bar, 0, max);
        PlShowWindow(bar, kPlShow);
        g_told.clear();
    }
    ~Fixture() { PlDestroyWindow(parent); }
    // Pressed on the thumb at the track's top, dragged down by dy, released.
    void Drag(int dy) {
        PlSendMessage(bar, kPlMsgLButtonDown, kPlMouseFlagLeft, PlMakeLParam(8, 20));
        PlSendMessage(bar, kPlMsgMouseMove, kPlMouseFlagLeft, PlMakeLParam(8, 20 + dy));
        PlSendMessage(bar, kPlMsgLButtonUp, 0, PlMakeLParam(8, 20 + dy));
    }
};

TEST(ScrollBarControl, ADragTracksThenSetsThePositionThenEnds) {
    Fixture f(100);
    ASSERT_NE(f.bar, nullptr);
    f.Drag(1000);
    const std::vector<std::pair<unsigned, unsigned>> expected{
        {kPlScrollThumbTrack, 100}, {kPlScrollThumbPosition, 100}, {kPlScrollEnd, 0}};
    EXPECT_EQ(g_told, expected);
    EXPECT_EQ(PlGetFocus(), f.bar);
    // The bar does not move itself: its owner sets the position it takes.
    EXPECT_EQ(PlGetScrollBarState(f.bar).position, 0);
}

TEST(ScrollBarControl, AThumbBeyondTheMessagesSixteenBitsSaturates) {
    Fixture f(100000);
    ASSERT_NE(f.bar, nullptr);
    f.Drag(1000);
    ASSERT_GE(g_told.size(), 2u);
    EXPECT_EQ(g_told[0], std::make_pair(unsigned(kPlScrollThumbTrack), 65535u));
    EXPECT_EQ(g_told[1], std::make_pair(unsigned(kPlScrollThumbPosition), 65535u));
}

TEST(ScrollBarControl, AWindowThatIsNoBarHasNoState) {
    Fixture f(10);
    EXPECT_FALSE(PlGetScrollBarState(f.parent).valid);
    EXPECT_FALSE(PlGetScrollBarState(nullptr).valid);
    // Nor is a window of another class, whatever its extra bytes hold.
    PlRegisterClass(
        PlWindowClass{.name = "TestBarLookalike", .procedure = PlDefWindowProc, .windowExtraBytes = 8});
    PlCreateWindowInfo info;
    info.className = "TestBarLookalike";
    info.style = kPlStyleChild;
    info.parent = f.parent;
    PlWindow* lookalike = PlCreateWindow(info);
    ASSERT_NE(lookalike, nullptr);
    PlSetWindowExtra(lookalike, 0, reinterpret_cast<intptr_t>(f.bar));
    EXPECT_FALSE(PlGetScrollBarState(lookalike).valid);
    PlSetScrollBarPosition(f.parent, 5); // no effect, no crash
    PlSetScrollBarPosition(f.bar, 50);
    EXPECT_EQ(PlGetScrollBarState(f.bar).position, 10) << "clamped to the range";
}

} // namespace
