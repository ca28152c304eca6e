#pragma once
// What a frame's loop asks of the state machine, the frame numbers its requests name, and the
// frame's pace: the words and numbers the event engine and the state machine both read.
#include <cstdint>

struct FrameRunState;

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

// The frame number of a frame handle; -1 for 0xFFFF, a handle past the table, or no table.
int32_t FrameHandleToNumber(int32_t handle);

// The system timer period while a main application runs: 50 ms at 10 frames per second or
// less, else 1000 / (2 x rate), at least 1.
uint32_t TimerPeriodForRate(uint32_t frameRate);

// Loops per second over the last 10 loops.
int32_t GetFrameRate(const FrameRunState* frameRunState);

// The activity area for a view whose top-left corner is at (x, y) in the frame: the view widened
// by 64 pixels left and right and 16 up and down, each side pushed out to the play area's when it
// would cross the frame's edge.
void SetActivityArea(FrameRunState* frameRunState, int32_t x, int32_t y);
