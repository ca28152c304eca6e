#pragma once
// The frame window of an application: the play area, a window of the outside library (ZsWindow)
// inside the main window (or inside the parent application's frame window for a
// sub-application). The application record keeps its handle; the window object is found from it.
#include "platform/Window.h"

#include <cstdint>

struct AppRecord;
struct ZsWindow;

// The child id of a frame window made with the child style.
inline constexpr intptr_t kFrameWindowChildId = 300;

// Makes the application's frame window: 0, or 2 ("Window initialization error.") when the
// application has no frame directory or the window cannot be made.
int CreateFrameWindow(AppRecord* app, PlWindow* parent, uint32_t style, uint32_t exStyle);
// The window goes with the last surface the frame code gave it (the window keeps it).
void DestroyFrameWindow(AppRecord* app);

ZsWindow* FrameWindowObject(const AppRecord* app);
PlWindow* FrameWindowHandle(const AppRecord* app);

// Sizes and places the frame window inside its parent: the frame's display size (the window's
// client size when the play area follows the window), centred unless the application asks
// otherwise; a sub-application's window takes the size it was given. A maximised window is left.
void PlaceFrameWindow(AppRecord* app);
bool FrameWindowVisible(const AppRecord* app);
void ShowFrameWindow(AppRecord* app);
