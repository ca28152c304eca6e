#pragma once
// Keyboard and mouse: the key state, the cursor and the mouse capture.
//
// Input reaches the program as messages (platform/Messages.h): key messages go to the focus
// window (else the active window), mouse messages to the capturing window, else to the deepest
// visible, enabled window under the cursor, in its client coordinates. Key codes are virtual-key
// codes (platform/Keys.h). The SDL2 backend turns its events into this input; headless, and in
// tests, PlSimulate* make exactly the same messages.
#include "platform/Window.h"

#include <cstdint>

// The state of a key as of the last key or mouse message taken from the queue: bit 15 (a
// negative value) while down, bit 0 toggled at each press (Caps Lock on, for example).
int16_t PlGetKeyState(int virtualKey);
// The state of a key now, whatever the queue holds: bit 15 while down.
int16_t PlGetAsyncKeyState(int virtualKey);

bool PlGetCursorPos(PlPoint* screenPoint);
// Moves the cursor (the mouse moves with it: a kPlMsgMouseMove follows).
bool PlSetCursorPos(int screenX, int screenY);
// Shows (true) or hides (false) the cursor by a count: it is shown while the count is 0 or more.
// Answers the new count.
int PlShowCursor(bool show);

// All mouse messages go to the window while it holds the capture. Answers the previous holder,
// who gets kPlMsgCaptureChanged.
PlWindow* PlSetCapture(PlWindow* window);
bool PlReleaseCapture();
PlWindow* PlGetCapture();

// Input as the backend delivers it.
void PlSimulateKey(int virtualKey, bool down);
void PlSimulateMouseMove(int screenX, int screenY);
void PlSimulateMouseButton(int button, bool down); // kPlKeyLButton, kPlKeyRButton, kPlKeyMButton
void PlSimulateMouseWheel(int delta);              // 120 a notch, away from the user positive
