#include "tests/support/PlayedApp.h"

#include "extension-interface/FrameRunState.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "player/runtime/AppRecord.h"
#include "player/app/AppStateMachine.h"
#include "player/runtime/FrameDefinition.h"


namespace zrtest {

namespace {
// A run that never reaches its goal (a frame that never loops) stops here instead of hanging.
constexpr int kMaxSteps = 1 << 20;
} // namespace

PlayedApp::PlayedApp(const AppSpec& spec) : PlayedApp(WriteApp(spec).file()) {}

PlayedApp::PlayedApp(std::span<const uint8_t> file) {
    app_ = session.loadMain(file, &loadError_);
    if (!app_) return;
    started_ = StartApplication(app_) != 0;
}

PlayedApp::~PlayedApp() {
    if (app_ && started_ && !stopped_) StopApplication(app_);
}

// The playing frame's run state, while the state machine runs it.
FrameRunState* PlayedApp::runningState() const {
    return app_ && app_->state == kAppStateRunning && app_->currentFrame ? app_->currentFrame->runState : nullptr;
}

// The quit message goes out before the step whose loop reaches the goal: the loop runs, and the
// wait after it, which takes the message, ends the frame before another loop runs. A running,
// unpaused frame runs its next loop in the next step (the wait before it has seen to that).
void PlayedApp::postQuitBeforeGoal() {
    FrameRunState* s = runningState();
    if (quitPosted_) return;
    if (!s && endAtLoop_ == 1 && !state()) {
        // A goal of one loop: the first step opens the frame and runs its first loop.
        quitPosted_ = true;
        PlPostQuitMessage(0);
        return;
    }
    if (!s || s->pauseCount > 0) return;
    const int32_t nextLoop = s->loopCount + 1;
    const int32_t nextTime = int32_t(PlTimeMs() - uint32_t(s->frameStartTime));
    const bool due = (endAtLoop_ >= 0 && nextLoop >= endAtLoop_) || (endAtTime_ >= 0 && nextTime >= endAtTime_) ||
                     (endAfterAllLoops_ >= 0 && allLoops_ + 1 >= endAfterAllLoops_);
    if (!due) return;
    quitPosted_ = true;
    PlPostQuitMessage(0);
}

// What the step's loops left: the playing frame's count and frame time, and the loops of all
// frames. A frame that was running as the step began and ended in it ran one loop there, the one
// that ended it.
void PlayedApp::noteLoops(const Seen& before) {
    FrameRunState* s = state();
    const Seen now = see(s);
    if (s && now.sameFrameAs(before)) {
        allLoops_ += s->loopCount - before.loops;
    } else {
        if (before.running) ++allLoops_;
        if (s) allLoops_ += s->loopCount;
    }
    if (s && s->loopCount > 0) {
        loops_ = s->loopCount;
        frameTime_ = s->frameMilliseconds;
    } else if (before.running && quitPosted_) {
        // The frame ended at the goal: its last loop is the one the step ran.
        loops_ = before.loops + 1;
        frameTime_ = before.nextTime;
    }
}

PlayedApp::Seen PlayedApp::see(const FrameRunState* s) const {
    if (!s) return {};
    return {.state = s,
            .frameNumber = app_->currentFrameNumber,
            .loops = s->loopCount,
            .nextTime = int32_t(PlTimeMs() - uint32_t(s->frameStartTime)),
            .running = s == runningState()};
}

bool PlayedApp::step() {
    if (!started_ || ended_) return false;
    postQuitBeforeGoal();
    const Seen before = see(state());
    if (!StepApplication(app_, false)) {
        ended_ = true;
        StopApplication(app_);
        stopped_ = true;
    }
    noteLoops(before);
    return !ended_;
}

FrameRunState* PlayedApp::state() const {
    return app_ && !ended_ && app_->currentFrame ? app_->currentFrame->runState : nullptr;
}

bool PlayedApp::playUntilEnd(int32_t loops, uint32_t milliseconds) {
    if (!started_ || ended_) return false;
    endAtLoop_ = loops;
    endAtTime_ = loops < 0 ? int64_t(milliseconds) : -1;
    for (int i = 0; i < kMaxSteps && step(); ++i) {
    }
    return quitPosted_ && ended_;
}

bool PlayedApp::play(int32_t loops) {
    return playUntilEnd(loops, 0);
}

bool PlayedApp::playFor(uint32_t milliseconds) {
    return playUntilEnd(-1, milliseconds);
}

bool PlayedApp::playToEnd(int32_t maxLoops) {
    if (!started_ || ended_) return false;
    endAfterAllLoops_ = allLoops_ + maxLoops + 1;
    for (int i = 0; i < kMaxSteps && step(); ++i) {
    }
    return ended_ && !quitPosted_;
}

bool PlayedApp::playLoops(int32_t loops) {
    for (int i = 0; i < kMaxSteps; ++i) {
        if (FrameRunState* s = state(); s && app_->state == kAppStateRunning && s->loopCount >= loops)
            return true;
        if (!step()) return false;
    }
    return false;
}

void PlayedApp::finish() {
    if (!started_ || ended_) return;
    quitPosted_ = true;
    PlPostQuitMessage(0);
    for (int i = 0; i < kMaxSteps && step(); ++i) {
    }
}

ValueRecord PlayedApp::global(int32_t index) const {
    if (!app_ || index < 0 || size_t(index) >= app_->values.size()) return ValueRecord{};
    return app_->values[size_t(index)];
}

int32_t PlayedApp::globalInt(int32_t index) const {
    ValueRecord v = global(index);
    return v.type == ValueType::kInteger ? v.integer : v.type == ValueType::kDouble ? int32_t(v.number) : 0;
}

double PlayedApp::globalDouble(int32_t index) const {
    ValueRecord v = global(index);
    return v.type == ValueType::kDouble ? v.number : v.type == ValueType::kInteger ? double(v.integer) : 0.0;
}

std::string PlayedApp::globalString(int32_t index) const {
    if (!app_ || index < 0 || size_t(index) >= app_->strings.size()) return "";
    return app_->strings[size_t(index)];
}

} // namespace zrtest
