#pragma once
// The player's own dialogs: "Application paused" (700, also starting the help file), "Keyboard
// setup" (701), "Enter password" (703), "Player controls" (704) and "About" (705).
#include "platform/Dialog.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct AppRecord;

enum : int {
    kDialogPaused = 700,
    kDialogKeyboardSetup = 701,
    kDialogPassword = 703,
    kDialogPlayerControls = 704,
    kDialogAbout = 705,
};

// The template of a player dialog; an empty one (id 0) for any other number.
PlDialogTemplate PlayerDialogTemplate(int id);
// Opens the dialog owned by the main window; answers the dialog's result.
intptr_t ShowPlayerDialog(int id, PlDialogProc procedure, PlLParam parameter);

intptr_t PauseDialogProc(PlWindow* dialog, unsigned message, PlWParam wparam, PlLParam lparam);
intptr_t HelpDialogProc(PlWindow* dialog, unsigned message, PlWParam wparam, PlLParam lparam);
intptr_t AboutDialogProc(PlWindow* dialog, unsigned message, PlWParam wparam, PlLParam lparam);

// The frame whose password the user types (never the current one, case ignored), or -1.
int AskFramePassword(AppRecord* app);

// One player's eight keys (up, down, left, right, buttons 1 to 4) being set up.
struct KeySetup {
    std::array<uint16_t, 8> keys{};
    uint16_t index = 0;
    bool capturing = false;
};
// Both edit a copy and write it back only for OK (result 1).
intptr_t EditPlayerKeys(uint16_t* keys);
intptr_t EditPlayerControls(AppRecord* app, uint8_t* controls);

// The grid cell of a click in the controls grid: column (player) and row (1 to 4 joystick,
// 5 keyboard, less one); false outside it, in its rounding strip, or for a grid too small to
// split.
bool ControlsGridCell(const PlRect& grid, int x, int y, int* column, int* row);
// What the controls grid shows: every cell's outline, and a cross of a 3-pixel pen (from the
// cell's corners inset by 4) in each player's column on the row of its control type (1 to 4 a
// joystick, 5 the keyboard).
std::vector<PlDialogLine> ControlsGridLines(const PlRect& grid, const uint16_t types[4]);
