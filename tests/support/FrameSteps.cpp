/*
 * Finds the run state of a running frame and steps the application once; a nonzero request is
 * written to that state first, and 0 leaves loopRequest untouched.
 */
#include "tests/support/FrameSteps.h"

#include "extension-interface/FrameRunState.h"
#include "player/app/AppStateMachine.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"

namespace zrtest {

FrameRunState* RunningFrame(AppRecord* app) {
    return app && app->state == kAppStateRunning && app->currentFrame ? app->currentFrame->runState : nullptr;
}

int StepAsking(AppRecord* app, int16_t request) {
    if (FrameRunState* s = RunningFrame(app); s && request != 0) s->loopRequest = request;
    return StepApplication(app, false);
}

} // namespace zrtest
