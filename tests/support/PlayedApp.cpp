#include "tests/support/PlayedApp.h"

#include "extension-interface/FrameRunState.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "player/runtime/AppRecord.h"
#include "player/app/AppStateMachine.h"
#include "player/runtime/FrameDefinition.h"
#include "player/app/FrameLoop.h"

#include <algorithm>
#include <vector>

namespace zrtest {

namespace {
// A run that never reaches its goal (a frame that never loops) stops here instead of hanging.
constexpr int kMaxSteps = 1 << 20;
// Every one alive: the loop hook answers the one whose application ran the loop.
std::vector<PlayedApp*> g_playing;
} // namespace

PlayedApp::PlayedApp(const AppSpec& spec) : PlayedApp(WriteApp(spec).file()) {}

PlayedApp::PlayedApp(std::span<const uint8_t> file) {
    app_ = session.loadMain(file, &loadError_);
    if (!app_) return;
    started_ = StartApplication(app_) != 0;
    g_playing.push_back(this);
    SetLoopEventsHook(AfterLoopEvents);
}

PlayedApp::~PlayedApp() {
    g_playing.erase(std::remove(g_playing.begin(), g_playing.end(), this), g_playing.end());
    if (g_playing.empty()) SetLoopEventsHook(nullptr);
    if (app_ && started_ && !stopped_) StopApplication(app_);
}

void PlayedApp::AfterLoopEvents(FrameRunState* s, bool) {
    const auto found = std::find_if(g_playing.begin(), g_playing.end(),
                                    [s](const PlayedApp* p) { return p->app_ == s->app; });
    if (found == g_playing.end()) return;
    PlayedApp* self = *found;
    self->loops_ = s->loopCount;
    self->frameTime_ = s->frameMilliseconds;
    ++self->allLoops_;
    const bool due = (self->endAtLoop_ >= 0 && s->loopCount >= self->endAtLoop_) ||
                     (self->endAtTime_ >= 0 && s->frameMilliseconds >= self->endAtTime_) ||
                     (self->endAfterAllLoops_ >= 0 && self->allLoops_ >= self->endAfterAllLoops_);
    if (due && !self->quitPosted_) {
        self->quitPosted_ = true;
        PlPostQuitMessage(0);
    }
}

bool PlayedApp::step() {
    if (!started_ || ended_) return false;
    if (!StepApplication(app_, false)) {
        ended_ = true;
        StopApplication(app_);
        stopped_ = true;
    }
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
