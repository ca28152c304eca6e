#pragma once
// Start-up and shut-down of the platform layer, and the choice of its backend.
//
// Two backends stand behind one window system (platform/Window.h):
// - SDL2: top-level windows are real windows with a renderer; SDL events become messages.
// - Headless: no display at all; the clock is virtual (platform/Clock.h) and message boxes and
//   dialogs are answered by a script (platform/DialogScript.h) or by their default button.
//
// The backend is chosen once, at the first call into the layer (or at PlStartup): headless when
// ZR_HEADLESS is set to anything but "" or "0", when neither DISPLAY nor WAYLAND_DISPLAY is set,
// or when SDL cannot open its video subsystem; SDL2 otherwise. That first call must come from the
// user-interface thread, the thread that owns the windows and pumps their messages.
//
// Environment, read at start-up; tests and scripts drive the program with it:
//   ZR_HEADLESS=1           the headless backend.
//   ZR_SCREENSHOT=<file>    at the end of the program, the main window's client area as last
//                           presented is written there as a PNG (the main window is the first
//                           top-level window that presented a frame; it is kept after the window
//                           is destroyed). With nothing presented, no file is written.
//   ZR_STOP_AFTER_MS=<n>    after n ms of the clock (virtual headless, real with SDL2), every
//                           top-level window is posted kPlMsgClose and the user-interface thread
//                           the quit message, so the program's own shut-down runs. A program still
//                           asking for messages 5000 ms after that is ended with exit code 0 (and a
//                           line on standard error), the screenshot written.
//   ZR_DIALOG_SCRIPT=<file> answers of message boxes and dialogs (format in DialogScript.h).
//   ZR_TEST_INPUT=<entries> mouse input at moments of the clock, entries separated by ';' or
//                           lines: "<ms> click <x> <y>" moves the cursor to that point of the
//                           main window's client area (the frontmost visible top-level window)
//                           and clicks the left button there; "<ms> move <d>" holds the left
//                           button on its caption for d ms, which runs the window system's modal
//                           move loop for that long.
// A headless run that waits for a message when nothing at all can ever arrive (no timer, no
// posted message, no stop time) is told to quit instead of hanging, with a line on standard error.

// Chooses and starts the backend; later calls do nothing. Every other call starts it as needed.
void PlStartup();
// Writes the screenshot, drops the remaining windows (no procedure is called: at exit what they
// would touch may be gone) and closes the backend. Runs by itself when the program exits; after an
// earlier call the layer still answers, but a real display shows nothing more.
void PlShutdown();
bool PlIsHeadless();
