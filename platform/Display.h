#pragma once
// Display modes for full screen. A mode here is the screen as the window system shows it: while
// one is set, the screen metrics answer its size, and the backend shows the window that asked in
// desktop full screen, its pixels scaled to the real screen with their aspect kept (by a whole
// factor where one fits), so the desktop's own mode never changes.
#include "platform/Window.h"

struct PlDisplayMode {
    int width = 0, height = 0, depth = 0;
};

// The mode set for a top-level window (its caller places it over the new screen); every top-level
// window gets kPlMsgDisplayChange (wparam: depth; lparam: width low, height high) before this
// answers. False for a window that is not top-level or a size out of range.
bool PlSetDisplayMode(PlWindow* window, int width, int height, int depth);
// The desktop's screen again, with its kPlMsgDisplayChange; false when no mode was set.
bool PlRestoreDisplayMode(PlWindow* window);
// The mode in force; false while the screen is the desktop's.
bool PlCurrentDisplayMode(PlDisplayMode* mode);

// Where a picture of width x height lands on an output of that size: centred, scaled by the
// largest whole factor that fits, or (when even factor 1 does not fit) by the largest factor
// that fits with the aspect kept.
PlRect PlFitScaled(int width, int height, int outputWidth, int outputHeight);
// Copies a picture scaled by a whole factor (each pixel a factor x factor block): each row is
// widened once and copied for the rest of its block. Pitches count pixels. False, with nothing
// written, for a size or factor below 1 or a pitch shorter than its row.
bool PlScaleWhole(const uint32_t* source, int width, int height, int sourcePitch, int factor, uint32_t* target,
                  int targetPitch);
