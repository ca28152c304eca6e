#pragma once
// Stepping an application's state machine from a test, with a request for the loop a step runs:
// set on the running frame just before the step, it is what that loop's events leave unless they
// ask for something themselves, and the loop step answers it as it answers theirs.
#include <cstdint>

struct AppRecord;
struct FrameRunState;

namespace zrtest {

// The run state of the frame the state machine is running (the running state); null otherwise.
FrameRunState* RunningFrame(AppRecord* app);
// One step of the state machine; the request (none: 0) goes to the running frame's next loop.
int StepAsking(AppRecord* app, int16_t request);

} // namespace zrtest
