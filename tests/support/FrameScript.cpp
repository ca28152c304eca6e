/*
 * Installs one step in a global slot that the loop-events hook calls; a later script replaces it,
 * and destroying either script clears both hook and step.
 */
#include "tests/support/FrameScript.h"

#include "player/app/FrameLoop.h"

namespace zrtest {

namespace {
FrameScript::Step g_step;

void RunStep(FrameRunState* frameRunState, bool) {
    if (g_step) g_step(frameRunState);
}
} // namespace

FrameScript::FrameScript(Step step) {
    g_step = std::move(step);
    SetLoopEventsHook(RunStep);
}

FrameScript::~FrameScript() {
    SetLoopEventsHook(nullptr);
    g_step = nullptr;
}

} // namespace zrtest
