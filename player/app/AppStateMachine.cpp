/*
 * Drives an application through its states: start, open a frame, fade, run, choose the next frame,
 * quit. A caller starts the application once and then calls StepApplication repeatedly; a call
 * runs states in a loop until one has to wait or the application has quit. A frame ends when its
 * endRequest becomes non-zero. FinishFrame turns that into a packed code, from which
 * EndFrameAndChooseNext sets the next state and frame number. Fades may change app->state and
 * endRequest themselves, so the state is read afresh once a fade is over. StopApplication takes
 * back the timer period and call hook that StartApplication set up for a main application.
 */
#include "player/app/AppStateMachine.h"

#include "extension-interface/FrameRunState.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "player/app/Fades.h"
#include "player/app/FrameLoader.h"
#include "player/app/FrameRun.h"
#include "player/app/GlobalObjectStore.h"
#include "player/display/ResourceBanks.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/Paths.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerHooks.h"
#include "player/runtime/PlayerServicesHost.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>

namespace {
// Scroll codes that end a scroll bar's modal phase; every code below them begins one.
constexpr unsigned kScrollThumbPosition = 4, kScrollEnd = 8;
} // namespace

// Keeps only the low 16 bits of the argument: request 3 with argument 0x8005 gives 0x80050003,
// which is negative. EndFrameAndChooseNext relies on that sign to tell a frame number from a frame
// handle.
int32_t PackFrameEndCode(int16_t request, int32_t argument) {
    uint16_t low = request > kRequestTerminate ? uint16_t(0xFFFE) : uint16_t(request);
    return int32_t(uint32_t(argument) << 16 | low);
}

void PauseHookProc(PlWindow*, unsigned message, PlWParam wparam, PlLParam lparam) {
    if (!g_player.currentApp) return;
    switch (message) {
        case kPlMsgHScroll:
        case kPlMsgVScroll: {
            const unsigned code = PlLowWord(wparam);
            if (code > kScrollEnd) return;
            // Dragging the thumb sends a run of codes, so BeginModal can be called many times
            // before the one EndModal.
            if (code == kScrollThumbPosition || code == kScrollEnd)
                EndModal();
            else
                BeginModal();
            return;
        }
        case kPlMsgInitMenu:
        case kPlMsgInitMenuPopup:
        case kPlMsgEnterSizeMove: BeginModal(); return;
        case kPlMsgMenuSelect:
            if (lparam == 0 && PlHighWord(wparam) == 0xFFFF) EndModal(); // the menu closed
            return;
        case kPlMsgExitSizeMove: EndModal(); return;
        default: return;
    }
}

int StartApplication(AppRecord* app) {
    if (!app || !app->bank) return 0;
    SetCurrentApp(app);
    if (!app->parent) {
        // The working folder is the program's (with /SF) or the data file's folder.
        ChangeToFileFolder(g_player.programPathFromSwitch ? g_player.programPath : GetAppFileName());
        PlBeginTimerPeriod(TimerPeriodForRate(app->header.frameRate));
        // The call stands to the left of the or, so it is made even when the flag is already set;
        // the flag then stays true if the call fails.
        g_player.pauseHookInstalled = PlAddCallHook(PauseHookProc) || g_player.pauseHookInstalled;
        ZsInstanceActivate(app->bank, (app->header.flagsA & kAppFlagAActivate32) ? 32 : 1);
    }
    // -1 stands for no open frame. The start-up work itself is done by the first StepApplication
    // call, in the start state.
    app->currentFrameNumber = -1;
    app->state = kAppStateStart;
    return 1;
}

// An endRequest of 0 means that the frame goes on. Once it is set, later calls answer 0 without
// entering the frame loop again.
int StepFrame() {
    FrameDefinition* frame = g_player.currentFrame;
    if (!frame) return 0;
    if (frame->endRequest == 0) {
        AppRecord* app = g_player.currentApp;
        const int16_t result = RunFrameLoop(app);
        // A step from a window message, inside this loop's wait, may have ended the frame first.
        if (frame->endRequest == 0) {
            frame->endRequest = result;
            // The loop may have rebuilt the frame's run state (a restart).
            if (frame->runState) frame->endArgument = frame->runState->requestArgument;
        }
    }
    return frame->endRequest == 0 ? 1 : 0;
}

// Works on the current application, so the caller must have made it current, as StepApplication
// does. The frame is finished first because its code, request in the low 16 bits and argument in
// the high ones, decides what follows.
void EndFrameAndChooseNext() {
    AppRecord* app = g_player.currentApp;
    FrameDefinition* frame = app->currentFrame;
    int32_t code = frame ? FinishFrame(app, frame->endRequest, false) : 0;
    BroadcastEndFrame(app, app->currentFrameNumber);

    const int32_t current = app->currentFrameNumber;
    const int32_t count = int32_t(app->header.frameCount);
    // This flag overrides the code: the application quits even when the frame asked for a restart.
    if (app->header.flagsB & kAppFlagBOneFrame) {
        app->state = kAppStateQuit;
    } else {
        switch (int16_t(code & 0xFFFF)) {
            case kRequestNextFrame:
                app->nextFrame = current + 1;
                app->state = kAppStateOpenFrame;
                break;
            case kRequestPreviousFrame:
                app->nextFrame = std::max(current - 1, 0);
                app->state = kAppStateOpenFrame;
                break;
            case kRequestJumpToFrame: {
                app->state = kAppStateOpenFrame;
                if (code < 0) { // a frame number with bit 15 of the argument set
                    // Bit 15 only marks a frame number and is masked off: argument 0x8003 means
                    // frame 3, and with a count of 3 it is held to frame 2.
                    app->nextFrame = std::clamp(code >> 16 & 0x7FFF, 0, std::max(count - 1, 0));
                } else {
                    int32_t handle = code >> 16 & 0xFFFF;
                    // The handle is checked against the table before the lookup. One that leads to
                    // no frame falls back to the following frame, as a next-frame request would.
                    int32_t number =
                        size_t(handle) < app->frameHandles.size() ? FrameHandleToNumber(handle) : -1;
                    app->nextFrame = number >= 0 ? number : current + 1;
                }
                break;
            }
            case kRequestRestartApp:
                app->state = kAppStateStart;
                app->nextFrame = app->startFrame;
                break;
            default: app->state = kAppStateQuit; break;
        }
    }
    // A next-frame request on the last frame is caught here: with a count of 5, frame 4 asks for
    // frame 5 and the application quits.
    if (app->state == kAppStateOpenFrame && (app->nextFrame < 0 || app->nextFrame >= count))
        app->state = kAppStateQuit;
    Shell().flushInputMessages();
    // A frame that follows itself keeps its record and number; in the other cases it is freed
    // here, before another frame opens.
    if (!(app->state == kAppStateOpenFrame && app->nextFrame == current)) {
        ZsWindowClearScrollArea(Shell().frameWindowObject(app));
        if (app->currentFrame) FreeFrame(app, app->currentFrame);
        app->currentFrameNumber = -1;
    }
}

void EndApplicationState(AppRecord* app) {
    AppRecord* previous = SetCurrentApp(app);
    if (app->state == kAppStateFadeIn) {
        StepFadeIn(app); // one more step, as the fade would have had
        // The step may have met a quit or restart command and changed the state. The transition is
        // then left to FreeFrame below, which releases it.
        if (app->state == kAppStateFadeIn) EndFadeIn(app);
    } else if (app->state == kAppStateFadeOut) {
        EndFadeOut(app);
    }
    if (FrameDefinition* frame = app->currentFrame) {
        // A frame that has already ended keeps its own request; one still running is finished as
        // if it had asked to quit.
        if (frame->runState) FinishFrame(app, frame->endRequest ? frame->endRequest : int16_t(kRequestQuit), false);
        FreeFrame(app, frame);
        app->currentFrameNumber = -1;
    }
    app->state = kAppStateQuit;
    SetCurrentApp(previous);
}

namespace {

// Counts the steps of an application under way, nested ones included.
class StepDepth {
public:
    explicit StepDepth(AppRecord* app) : app_(app) { ++app_->stepDepth; }
    ~StepDepth() { --app_->stepDepth; }
    StepDepth(const StepDepth&) = delete;
    StepDepth& operator=(const StepDepth&) = delete;

private:
    AppRecord* app_;
};

} // namespace

int StepApplication(AppRecord* app, bool startOnly) {
    SetCurrentApp(app);
    // The destructor lowers the count on whichever return leaves this function, so a count above 1
    // means an outer call is still under way.
    StepDepth depth(app);
    // A break leaves only the switch, so the new state runs within the same call; a return hands
    // control back to the caller.
    for (;;) {
        switch (app->state) {
            case kAppStateStart:
                if (g_player.mainWindow && app->modalTimer) {
                    Shell().killModalTimer();
                    app->modalTimer = false;
                }
                app->endError = 0;
                Shell().reloadAppMenu(app);
                InitAppGlobalData(app);
                BroadcastStartApp(app);
                FreeGlobalObjectStore(app);
                app->nextFrame = app->startFrame;
                app->state = kAppStateOpenFrame;
                // At this point the global data is set up and the start has been broadcast, but no
                // frame is open.
                if (startOnly) return 1;
                break;
            case kAppStateOpenFrame: {
                int rc = OpenFrame(app);
                if (rc == 0) break;
                // Only positive codes are shown. Negative ones quit as well, and endError keeps
                // the code in both cases.
                if (rc > 0 && g_player.errorMessages) Shell().showErrorById(nullptr, rc, kPlBoxIconInformation);
                app->endError = rc;
                app->state = kAppStateQuit;
                return 0;
            }
            case kAppStateFadeIn:
                if (StepFadeIn(app)) return 1;
                EndFadeIn(app);
                // A quit or restart command during the fade ends the frame at once.
                if (app->state == kAppStateQuit || app->state == kAppStateStart) EndFrameAndChooseNext();
                break;
            case kAppStateFadeOut:
                if (StepFadeOut(app)) return 1;
                EndFadeOut(app);
                // The command also set the frame's endRequest, so the choice made from it agrees
                // with the state set during the fade.
                if (app->state == kAppStateQuit || app->state == kAppStateStart) EndFrameAndChooseNext();
                break;
            case kAppStateRunning:
                if (!app->currentFrame) return 1;
                if (StepFrame()) return 1;
                if (app->stopped) return 1; // a stopped application waits in this state
                // A step nested in another (a modal loop's timer inside the loop's wait) leaves
                // the frame to the outer step, whose loop still holds it.
                if (app->stepDepth > 1) return 1;
                // Without a fade-out the state is still running and the frame is ended directly
                // below; a completed fade gets there through kAppStateFrameEnded instead.
                if (StartFadeOut(app)) break; // its first step runs at once
                EndFrameAndChooseNext();
                break;
            case kAppStateFrameEnded: EndFrameAndChooseNext(); break;
            case kAppStateQuit: return 0;
            default: app->state = kAppStateQuit; return 0;
        }
    }
}

void StopApplication(AppRecord* app) {
    SetCurrentApp(app);
    StopApplicationSounds(app);
    BroadcastEndApp(app);
    FreeGlobalObjectStore(app);
    if (!app->parent) {
        // The period is computed from the frame rate again, so the rate in the header must still
        // be the one StartApplication used.
        PlEndTimerPeriod(TimerPeriodForRate(app->header.frameRate));
        PlRemoveCallHook(PauseHookProc);
        g_player.pauseHookInstalled = false;
    }
}
