#include "player/runtime/MessagePump.h"

#include "extension-interface/FrameRunState.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerServicesHost.h"
#include "player/runtime/SubAppFlags.h"

namespace {
// The thread's quit message (the environment's stop time sends one, as does the end of the
// session): the running frame ends as though its window were closed.
void NoteQuitMessage() {
    RequestRootFrameQuit();
}

bool Matches(unsigned message, unsigned stopMask) {
    return ((stopMask & kPumpStopOnCommand) && message == kPlMsgCommand) ||
           ((stopMask & kPumpStopOnLeftDown) && message == kPlMsgLButtonDown) ||
           ((stopMask & kPumpStopOnLeftUp) && message == kPlMsgLButtonUp);
}
} // namespace

void RequestRootFrameQuit() {
    g_player.quitPosted = true; // a frame that begins later ends at once
    AppRecord* root = RootApp(g_player.currentApp);
    FrameRunState* s = root && root->currentFrame ? root->currentFrame->runState : nullptr;
    if (s && s->loopRequest == 0) {
        s->loopRequest = -2;
        s->requestArgument = 1;
    }
}

void PumpMessages(PlMsg* message, unsigned stopMask) {
    PlMsg scratch;
    PlMsg* msg = message ? message : &scratch;
    *msg = PlMsg{};
    const AppRecord* app = g_player.currentApp;
    if (app && app->stopped) return;
    while (PlPeekMessage(msg, nullptr, 0, 0, kPlPeekRemove)) {
        // Modeless dialogs, the multiple-document frame and its accelerators see messages here
        // once the shell has them; every other message is translated and dispatched.
        if (msg->message != kPlMsgQuit && !IsModelessDialogMessage(msg)) {
            PlTranslateMessage(msg);
            PlDispatchMessage(msg);
        } else {
            NoteQuitMessage();
        }
        if (stopMask && Matches(msg->message, stopMask)) return;
    }
    *msg = PlMsg{};
}

void WaitForFrameTime(int64_t currentTick, const int16_t* loopRequest) {
    AppRecord* app = g_player.currentApp;
    if (!app || app->stopped) return;
    if (app->parent && !(app->subAppOptions & SubAppFlags::kModal)) return;
    // A step from a window message (timer 11 while a modal loop runs) is paced by its timer: a
    // wait here would swallow the timer's next message.
    if (RootApp(app)->stepGuard) return;
    const uint32_t rate = app->header.frameRate; // kept at 1 or more by the loader
    // Ticks count on 32 bits like the clock they come from, and wrap with it.
    const uint64_t next = uint64_t(uint32_t(currentTick)) + 1;
    const uint32_t target = app->clockStart + uint32_t(next * 1000 / rate) + 1;
    const FrameDefinition* frame = app->currentFrame;
    const FrameRunState* state = frame ? frame->runState : nullptr;
    for (;;) {
        int32_t left = int32_t(target - PlTimeMs()); // the clock wraps: compare by difference
        if (left <= 1) return;
        if (PlWaitMessage(uint32_t(left - 1))) {
            PumpMessages(nullptr, 0);
            // A step from a window message may have rebuilt the run state (the request word
            // went with the old one) or ended the frame: the loop sees to it at once.
            if (app->currentFrame != frame || (frame && (frame->runState != state || frame->endRequest != 0)))
                return;
            if (loopRequest && *loopRequest != 0) return;
        }
    }
}
