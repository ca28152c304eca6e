#pragma once
// Key capture for the player-controls dialog: the next key pressed in the thread's windows is
// answered to the dialog as a message, whatever window has the focus.
#include "platform/Window.h"

// Posted to the capturing window once per capture; wparam: the virtual key (platform/Keys.h).
constexpr unsigned kZsMsgKeyCaptured = 0x8005;

// Starts a capture for the window (one at a time: a new start replaces the running one). False
// for a window that does not exist.
bool ZsKeyCaptureStart(PlWindow* window);
// Ends the running capture; false when none ran.
bool ZsKeyCaptureEnd();
