#pragma once
// The player's main window: one window of the outside library (ZsWindow) made when the first
// application loads, kept until shut-down. It carries the caption, the menu and the frame
// windows of the applications (and docked sub-application windows along its sides).
#include "platform/Window.h"

#include <cstdint>

struct AppRecord;
struct ZsWindow;

// 0, or 2 ("Window initialization error.") when the window cannot be made. The window stays
// hidden until the first frame shows it.
int CreateMainWindow();
// At shut-down: the window destroyed, the messages still queued dropped (none is dispatched),
// then the library instance and the player's palette freed.
void CloseMainWindow();
// The window alone destroyed (the instance stays): what CloseMainWindow does first.
void DestroyMainWindow();
bool MainWindowClosing();

ZsWindow* MainWindowObject();
PlWindow* MainWindowHandle();
// A several-document main window's MDI client (platform/Mdi.h): made with the window, it holds
// the top-level frame window as its background view and the sub-applications' child frames.
// Null for other main windows.
bool CreateMdiClient();
PlWindow* MdiClientHandle();

// The style bits of caption, system menu, sizing frame and the two boxes, as the application
// header asks for them; the window is changed only when they differ.
void UpdateMainWindowStyle(AppRecord* app);
// A window whose client area has the application's size, cut to the screen, centred on it.
void SizeMainWindow(AppRecord* app);
bool MainWindowVisible();
void ShowMainWindow(bool maximised);

// The room docked sub-application windows take along the main window's sides.
struct PlayAreaMargins {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
const PlayAreaMargins& GetPlayAreaMargins();
// Places every docked sub-application window along its side and sets the margins.
void LayoutDockedWindows();

// Repaints everything with the main window hidden for the time, then its frame window whole.
void RefreshWithWindowHidden(AppRecord* app);
// Asks the window to take the player's palette again, unless the player shows full screen.
void RealizeMainPalette(PlWindow* window);
// The screen has a new size (lparam of the display-change message: width in the low word, height
// in the high one; 0: the screen's metrics): a main window that is not maximised is kept on it,
// no wider or higher than it.
void UpdateScreenSize(PlLParam lparam);
// Drops the keyboard and mouse messages waiting in the queue; other messages stay.
void FlushInputMessages();
