#pragma once
// A scroll bar as a child control window of the frame window, as the system's own bars behave:
// it keeps its range and position, hit-tests its arrows, page areas and thumb, takes the focus
// when pressed, answers the arrow and page keys while it has the focus, and tells its parent
// through kPlMsgHScroll or kPlMsgVScroll (wparam: the scroll code low, the thumb position high;
// lparam: the bar). Every pointer or key action ends with kScrollEnd, which ends the player's
// modal phase that the first code began. A held arrow or page area scrolls once, then again after
// the repeat delay and every repeat period, while the pointer stays on it.
//
// The bar paints itself into its own window whenever its range, position, thumb, focus or place
// changes: the frame window's display is presented around its child windows.
#include "platform/Window.h"
#include "player/richtext/RichDevice.h"

#include <cstdint>

struct ZsSurface;

inline constexpr char kScrollBarClass[] = "SCROLLBAR";
inline constexpr uint32_t kScrollBarVertical = 0x0001; // a style bit, with kPlStyleChild
// The window system's own bars: the first repeat of a held part, then its rate.
inline constexpr uint32_t kScrollRepeatDelayMs = 200, kScrollRepeatPeriodMs = 50;

enum ScrollCode : unsigned {
    kScrollLineBack = 0,
    kScrollLineOn = 1,
    kScrollPageBack = 2,
    kScrollPageOn = 3,
    kScrollThumbPosition = 4,
    kScrollThumbTrack = 5,
    kScrollTop = 6,
    kScrollBottom = 7,
    kScrollEnd = 8,
};

// A hidden bar, child of parent; null when the window cannot be made.
PlWindow* CreateScrollBar(PlWindow* parent, bool vertical, int x, int y, int width, int height);
// The range is min to max (max below min is taken as min); the position is clamped into it.
void SetScrollBarRange(PlWindow* bar, int32_t min, int32_t max);
void SetScrollBarPosition(PlWindow* bar, int32_t position);

struct ScrollBarState {
    bool valid = false; // false for a window that is not a bar
    bool vertical = false;
    int32_t min = 0, max = 0, position = 0;
    bool tracking = false; // the thumb is being dragged
};
ScrollBarState ScrollBarStateOf(PlWindow* bar);

// Where a bar's parts lie in a rectangle (the bar's own client area for hit testing, the place
// it is drawn at for drawing). The thumb's length shows how much of the content the track
// stands for.
struct ScrollBarParts {
    RichRect back, on, track, thumb;
};
ScrollBarParts PartsOfScrollBar(const RichRect& rect, bool vertical, int32_t range, int32_t position);

// The bar drawn into a surface at rect (what its paint presents); a bar with the focus shows a
// darker thumb.
void DrawScrollBar(ZsSurface* surface, PlWindow* bar, const RichRect& rect);
