#pragma once
// The application's menu bar and accelerators, made from its menu chunk (0x2226): u32 at 4 the
// template's offset, u32 at 8 its size (0: no menu), u32 at 12 the accelerator table's offset,
// u32 at 16 its size; offsets count from the chunk's start.
#include "platform/Window.h"

#include <cstdint>
#include <span>

struct AppRecord;
struct PlMenu;

// Player commands an application's menu may hold.
enum : unsigned {
    kCommandQuit = 1008,
    kCommandQuitOther = 1009,
    kCommandRestart = 1010,
    kCommandPassword = 1011,
    kCommandPause = 1012,
    kCommandPlayerControls = 1013,
    kCommandSamples = 1020,
    kCommandMusic = 1021,
    kCommandMenuBar = 1022,
    kCommandHelp = 1023,
    kCommandAbout = 1024,
    kCommandFullScreen = 1025,
    kCommandMdiCascade = 1026,
    kCommandMdiTileHorizontal = 1027,
    kCommandMdiTileVertical = 1028,
    kCommandMdiArrangeIcons = 1029,
    kCommandMdiNext = 1030,
    kCommandMdiPrevious = 1031,
    kCommandMdiCloseActive = 1032,
    kCommandLast = 1033,
};

// Accelerator entry flags.
enum : uint16_t {
    kAccelShift = 0x04,
    kAccelControl = 0x08,
    kAccelAlt = 0x10,
    kAccelInvertedRange = 0x40,
    kAccelLast = 0x80,
};
constexpr size_t kAcceleratorEntrySize = 8;

// The menu and the accelerators from the kept chunk; a part whose offset or size runs outside
// the chunk, or a template that does not read, is left out (no menu, or no accelerators).
void LoadAppMenu(AppRecord* app);
// The menu destroyed (taken off the window first when it shows it), the accelerators dropped.
void FreeAppMenu(AppRecord* app);
void RemoveMenuCommand(AppRecord* app, unsigned command);
// Trailing separators of a popup deleted, from its last item backwards.
void TrimMenuSeparators(PlMenu* menu);
PlMenu* AppMenuOf(const AppRecord* app);

// 1 when the key (with Alt as given, Control and Shift as the keyboard has them) matched an
// entry and its command was posted to the window as WM_COMMAND (id | 0x10000, 0). Commands from
// 2000 up (below 2000 with the inverted flag) fire only as enabled items of the window's menu.
int HandleAccelerator(PlWindow* mainWindow, bool altDown, unsigned key, std::span<const uint8_t> table);

// The menu bar on the main window (only when the application has a menu), the client area kept
// as it is outside full screen; and off again.
void ShowMenuBar(AppRecord* app);
// What showing the bar does but move the window's edges: the sound checks, the menu on the
// window, a several-document window's list of child frames in the popup the header names, the
// frame's display made whole again.
void PutMenuBarOnWindow(AppRecord* app);
void HideMenuBar(AppRecord* app);
bool MenuBarShown(const AppRecord* app);
// Check marks of the sample and music commands from the sound switches.
void UpdateSoundChecks(AppRecord* app);
// The pictures of the application's table on the items of its popups (and the check mark's on
// the bar), once the first frame has made their images the bank's; an item without one has none.
void ApplyMenuImages(AppRecord* app);
// Before a menu opens: the sound checks, the pictures, and the password and help commands greyed
// when the application has no frame password or help file.
void PrepareMenu(AppRecord* app);
// At a start or restart of a top-level application: the first only notes that the menu was
// loaded; the later ones rebuild it, keeping whether the bar shows.
void ReloadAppMenu(AppRecord* app);
