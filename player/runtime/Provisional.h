#pragma once
// The window, menu, clock and joystick calls of the application runtime, made through these
// few functions until the platform layer and the shell provide them. Each says what it stands
// for; headless, every one of them behaves as its real counterpart does with no display.
#include <cstdint>

struct AppRecord;

// Stands for CreateMainWindow of the main-window code: the player's main window exists.
int ProvisionalCreateMainWindow();
void ProvisionalDestroyMainWindow();
// Stand for CreateFrameWindow and its release: the application's frame window exists.
int ProvisionalCreateFrameWindow(AppRecord* app, void* parentWindow, uint32_t style, uint32_t extraStyle);
void ProvisionalDestroyFrameWindow(AppRecord* app);
// Stands for ZsWindowOption on the main window: command 4 reads and 2 writes option word A,
// 9 reads and 10 writes option word B.
uint32_t ProvisionalMainWindowOption(int command, uint32_t value);
// Stands for EnterFullScreen of the full-screen code; answers 0.
int ProvisionalEnterFullScreen(int mode);
// Stand for the menu code: the menu made from the template, its release, one command removed.
void ProvisionalLoadAppMenu(AppRecord* app);
void ProvisionalFreeAppMenu(AppRecord* app);
void ProvisionalRemoveMenuCommand(AppRecord* app, int command);
// Stands for the millisecond clock (timeGetTime): milliseconds of a steady clock.
uint32_t ProvisionalMilliseconds();
// Stands for the joystick driver's position query: false, as with no joystick connected.
bool ProvisionalJoystickPosition(int id);
