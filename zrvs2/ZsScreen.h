#pragma once
// The display modes the screen offers, for a switch to full screen.
struct ZsSurface;
struct PlWindow;

// A display mode: size in pixels, depth in bits per pixel.
struct ZsDisplayMode {
    int width = 0, height = 0, depth = 0;
};
// The choice routine: 1 to go on, 0 to stop the enumeration.
using ZsModeChoiceRoutine = int (*)(const ZsDisplayMode* mode, void* context);

// Offers every mode of the screen to the routine, smallest first, until it answers 0: the usual
// sizes that fit the screen and the screen's own size, each at 16, 24 and 32 bits. The surface
// (the display surface of the switch) is not needed to list them. Answers the modes offered.
int ZsScreenEnumModes(ZsSurface* surface, ZsModeChoiceRoutine choose, void* context);

// Switches the screen to a mode for the main window: the window system's screen takes that size
// (platform/Display.h) and the window is shown over the whole real screen, scaled. WM_DISPLAYCHANGE
// with the new size has reached the windows when this answers. False when the mode is refused.
bool ZsScreenSetMode(ZsSurface* surface, PlWindow* window, int width, int height, int depth);
// The desktop's screen again; false when no mode was set.
bool ZsScreenRestore(ZsSurface* surface, PlWindow* window);
