#pragma once
// One iteration of a playing frame: pacing against the clock at the frame rate (with catch-up,
// at most 3 loops back to back and drawn once), timers and the frame-rate history, input,
// control events, the objects' loop routines, the loop's events, destruction of marked objects
// and the display. Also pausing and resuming, the cursor, and the measured frame rate.
#include "player/runtime/FrameControl.h"

#include <cstdint>

struct AppRecord;
struct FrameRunState;

// The per-frame reset of the loop's state, at frame start and restart.
void InitFrameRunState(FrameRunState* frameRunState);
// The request the loop leaves (0 when no loop was due or nothing is asked).
int16_t RunLoopStep(FrameRunState* frameRunState);
void UpdateMousePosition(FrameRunState* frameRunState);

// Pausing nests; only the first pause and the last resume reach the objects, and the paused
// time does not count as frame time.
void PauseFrame(FrameRunState* frameRunState);
void ResumeFrame(FrameRunState* frameRunState);

// The factor time-based movements scale by: rate base x the loop's duration (ms) x 0.001, the
// duration taken as at most 3 loop periods so that a long stall cannot make a giant step.
double MovementFactor(uint32_t rateBase, int32_t durationMs, uint32_t frameRate);

// The player kind's control-change event (player condition -4).
inline constexpr int32_t kEventPlayerControls = -0x30007;
inline constexpr int32_t kEventEndOfFrame = -0x10003;
inline constexpr int32_t kEventEndOfApplication = -0x30003;
