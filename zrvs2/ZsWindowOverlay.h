#pragma once
// Drawing straight onto what a window shows, over its sprites, as a modal box does: the display
// is made up to date and becomes the target of the window's drawing operations (fills,
// outlines, saved backgrounds, ZsWindowGetSurface) until it is released. Nothing drawn there
// damages the background; ZsWindowCopyRect presents it.
#include "zrvs2/ZsWindow.h"

// The display, or null when the window shows nothing yet (or is inside a sprite routine).
ZsSurface* ZsWindowGetDc(ZsWindow* window);
void ZsWindowReleaseDc(ZsWindow* window);
