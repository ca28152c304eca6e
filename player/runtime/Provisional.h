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
// Stands for the joystick driver's position query: false, as with no joystick connected.
bool ProvisionalJoystickPosition(int id);

// The frame, until frame loading and the frame loop exist.
// Stands for OpenFrame: makes the next frame current (loading it when it changed), starts its
// clock, sets the running state and tells the plug-ins (StartFrame); answers 0, or 9 for a frame
// missing from the directory.
int ProvisionalOpenFrame(AppRecord* app);
// Stands for FreeFrame: releases the current frame.
void ProvisionalFreeFrame(AppRecord* app);
// Stands for RunFrameLoop: one loop that answers the next posted request (with its argument),
// or RequestNextFrame when none was posted, so that a frame ends at once.
int16_t ProvisionalRunFrameLoop(int32_t* argument);
// Queues a request for a later ProvisionalRunFrameLoop (tests and the demo script frames so).
void ProvisionalPostLoopRequest(int16_t request, int32_t argument);
void ProvisionalClearLoopRequests();
// Stand for the transitions: no frame has a fade, so no fade starts or steps.
int ProvisionalStartFadeOut(AppRecord* app);
int ProvisionalStepFade(AppRecord* app);
// Stands for killing the main window's modal-loop timer (id 11).
void ProvisionalKillModalTimer();

// Start-up and shut-down steps of other parts of the player.
// Stands for registering the main and frame window classes; answers 0.
int ProvisionalRegisterWindowClasses();
// Stand for the picture and sound filter managers and their release.
void ProvisionalInitFilterManagers();
void ProvisionalFreeFilterManagers();
