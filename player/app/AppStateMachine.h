#pragma once
// The application state machine: start, open a frame, fade it in, run it loop by loop, fade
// it out, end it and choose the next frame, quit.
#include "platform/Window.h"

#include <cstdint>

struct AppRecord;

// What a frame loop asks of the state machine (the request word of the frame's run state).
enum LoopRequest : int16_t {
    kRequestNone = 0,
    kRequestNextFrame = 1,
    kRequestPreviousFrame = 2,
    kRequestJumpToFrame = 3, // argument: a frame handle, or a frame number with bit 15 set
    kRequestRestartApp = 4,
    kRequestPause = 5,
    kRequestLoadOtherPosition = 7,
    kRequestSavePosition = 8, // kept in a word of its own
    kRequestLoadPosition = 9,
    kRequestTerminate = 100,
    kRequestRestartFrame = 101,
    kRequestQuit = -2,
};
constexpr int32_t kJumpByNumber = 0x8000;

// The frame end code the state machine decodes: (argument << 16) | request, a request above
// 100 becoming -2.
int32_t PackFrameEndCode(int16_t request, int32_t argument);

// The system timer period while a main application runs: 50 ms at 10 frames per second or
// less, else 1000 / (2 x rate), at least 1.
uint32_t TimerPeriodForRate(uint32_t frameRate);

// 1 started; 0 refused (its display was never set up).
int StartApplication(AppRecord* app);
// Advances the machine by one unit of work; 1 while the application runs, 0 once it has quit.
int StepApplication(AppRecord* app, bool startOnly);
void StopApplication(AppRecord* app);
// 1 while the current frame continues, 0 when it has ended.
int StepFrame();
void EndFrameAndChooseNext();
// The thread's call hook while a main application runs: menus, scroll bars and window moves
// begin and end the modal phases, which pause the frame (or let timer 11 step it).
void PauseHookProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam);
// The frame number of a frame handle; -1 for 0xFFFF, a handle past the table, or no table.
int32_t FrameHandleToNumber(int32_t handle);
