#pragma once
// The player's two window classes: the main window's and the frame window's.
#include "platform/Window.h"

inline constexpr const char* kMainWindowClass = "Zr2MainClassTh";
inline constexpr const char* kFrameWindowClass = "Zr2EditClassTh";
inline constexpr int kPlayerWindowExtraBytes = 12;

PlResult MainWindowClassProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam);
PlResult FrameWindowClassProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam);

// The MDI client of a several-document main window gets the player's procedure in front of its
// own (once; its own is put back when it goes).
void SubclassMdiClient(PlWindow* client);

// Registers both classes; 0, or 23 when either cannot be registered.
int RegisterWindowClasses();
// Removes them again at shut-down, so a later start in the same process registers anew.
void UnregisterWindowClasses();
