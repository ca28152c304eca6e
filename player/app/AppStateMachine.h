#pragma once
// The application state machine: start, open a frame, fade it in, run it loop by loop, fade
// it out, end it and choose the next frame, quit.
#include "platform/Window.h"
#include "player/runtime/FrameControl.h"

#include <cstdint>

struct AppRecord;

// The frame end code the state machine decodes: (argument << 16) | request, a request above
// 100 becoming -2.
int32_t PackFrameEndCode(int16_t request, int32_t argument);

// 1 started; 0 refused (its display was never set up).
int StartApplication(AppRecord* app);
// Advances the machine by one unit of work; 1 while the application runs, 0 once it has quit.
int StepApplication(AppRecord* app, bool startOnly);
void StopApplication(AppRecord* app);
// 1 while the current frame continues, 0 when it has ended.
int StepFrame();
void EndFrameAndChooseNext();
// Before an application is released while it plays (a sub-application destroyed with its
// object): a fade in progress ends, the running frame finishes and is freed.
void EndApplicationState(AppRecord* app);
// The thread's call hook while a main application runs: menus, scroll bars and window moves
// begin and end the modal phases, which pause the frame (or let timer 11 step it).
void PauseHookProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam);
