#pragma once
// Full screen: the display mode that fits the application's window best at its depth, the main
// window over the whole screen, and back to the window as it was placed.
struct AppRecord;
struct ZsSurface;

// fromLoad: at load for an application that starts in full screen (the granted display-mode
// word follows the depth chosen); else from the command or the storyboard's action.
void EnterFullScreen(bool fromLoad);
void LeaveFullScreen();
bool InFullScreen();
// The depth of the mode in force, -1 when none was chosen.
int FullScreenDepth();
// The display surface while a switch holds; null while windowed.
ZsSurface* FullScreenSurface();
// The storyboard's actions: only for a top-level application, outside DirectDraw mode, and only
// from the other state.
void RequestFullScreen(AppRecord* app);
void RequestWindowed(AppRecord* app);
