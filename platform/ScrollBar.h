#pragma once
// The scroll bar control: a child window that keeps its range and position, hit-tests its arrows,
// page areas and thumb, takes the focus when pressed, answers the arrow and page keys while it has
// the focus, and tells its parent through kPlMsgHScroll or kPlMsgVScroll (wparam: the scroll code
// low, the thumb position high; lparam: the bar). Every pointer or key action ends with
// kPlScrollEnd, so a parent knows when what the first code began is over. A held arrow or page
// area scrolls once, then again after the repeat delay and every repeat period, while the pointer
// stays on it.
//
// The bar paints itself into its own window whenever its range, position, thumb, focus or place
// changes.
#include "platform/Window.h"

#include <cstdint>

inline constexpr char kPlScrollBarClass[] = "SCROLLBAR";
inline constexpr uint32_t kPlScrollBarVertical = 0x0001; // a style bit, with kPlStyleChild
// The first repeat of a held part, then its rate.
inline constexpr uint32_t kPlScrollRepeatDelayMs = 200, kPlScrollRepeatPeriodMs = 50;

enum PlScrollCode : unsigned {
    kPlScrollLineBack = 0,
    kPlScrollLineOn = 1,
    kPlScrollPageBack = 2,
    kPlScrollPageOn = 3,
    kPlScrollThumbPosition = 4,
    kPlScrollThumbTrack = 5,
    kPlScrollTop = 6,
    kPlScrollBottom = 7,
    kPlScrollEnd = 8,
};

// A hidden bar, child of parent; null when the window cannot be made.
PlWindow* PlCreateScrollBar(PlWindow* parent, bool vertical, int x, int y, int width, int height);
// The range is min to max (max below min is taken as min); the position is clamped into it.
void PlSetScrollBarRange(PlWindow* bar, int32_t min, int32_t max);
void PlSetScrollBarPosition(PlWindow* bar, int32_t position);

struct PlScrollBarState {
    bool valid = false; // false for a window that is not a bar
    bool vertical = false;
    int32_t min = 0, max = 0, position = 0;
    bool tracking = false; // the thumb is being dragged
};
PlScrollBarState PlGetScrollBarState(PlWindow* bar);
