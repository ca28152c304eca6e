#include "player/shell/PlayerCommands.h"

#include "extension-interface/FrameRunState.h"
#include "platform/Menu.h"
#include "player/app/FrameLoop.h"
#include "player/events/EventCodes.h"
#include "player/events/Evaluation.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameControl.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/shell/AppMenu.h"
#include "player/shell/FrameWindow.h"
#include "player/shell/FullScreen.h"
#include "player/shell/PlayerDialogs.h"
#include "player/sound/SoundPlayback.h"
#include "zrvs2/ZsSound.h"

namespace {

constexpr int kStopSamples = 1, kStopMusic = 2;

void Request(FrameRunState* s, int32_t request, int32_t argument) {
    s->loopRequest = int16_t(request);
    s->requestArgument = argument;
}

// The sample or music switch flipped; what plays stops at once when it goes off.
void FlipSound(AppRecord* app, FrameRunState* s, uint16_t flag, int stopType) {
    PauseForModal(s);
    g_player.soundFlags ^= flag;
    if (!(g_player.soundFlags & flag)) ZsSoundStop(g_player.instance, stopType, 0);
    UpdateSoundChecks(app);
    ResumeAfterModal(s);
}

} // namespace

bool FadingWithTransition(const AppRecord* app) {
    if (!app || (app->state != kAppStateFadeIn && app->state != kAppStateFadeOut)) return false;
    const FrameDefinition* frame = app->currentFrame;
    return frame && (app->state == kAppStateFadeIn ? !frame->fadeIn.empty() : !frame->fadeOut.empty());
}

void PauseForModal(FrameRunState* s) {
    if (s) PauseFrame(s);
}

void ResumeAfterModal(FrameRunState* s) {
    if (s) ResumeFrame(s);
}

void ForwardCommandToSubApplications(PlWParam wparam, PlLParam lparam) {
    for (AppRecord* app : g_player.apps)
        if (app->parent && app->state == kAppStateRunning)
            if (PlWindow* frame = FrameWindowHandle(app)) PlPostMessage(frame, kPlMsgCommand, wparam, lparam);
}

bool RunPlayerCommand(AppRecord* app, FrameRunState* s, PlWindow* mainWindow, PlWParam wparam) {
    if (!app || !s) return false;
    const unsigned command = PlLowWord(wparam);
    if (command >= kCommandQuit && command <= kCommandPassword && FadingWithTransition(app)) return false;
    ForwardCommandToSubApplications(wparam, 0);
    if (OnMenuCommand(s, uint32_t(wparam))) return true;

    switch (command) {
        case kCommandQuit:
        case kCommandQuitOther:
            if (!OnCloseRequest(s)) Request(s, kRequestQuit, 1);
            return false;
        case kCommandRestart: Request(s, kRequestRestartApp, 1); return false;
        case kCommandPassword:
            if (app->anyFramePassword) {
                PauseForModal(s);
                if (const int frame = AskFramePassword(app); frame >= 0)
                    Request(s, kRequestJumpToFrame, int32_t(uint32_t(frame) | kJumpByNumber));
                ResumeAfterModal(s);
            }
            return true;
        case kCommandPause:
            PauseForModal(s);
            ShowPlayerDialog(kDialogPaused, PauseDialogProc, 0);
            ResumeAfterModal(s);
            s->lastResumeLoop = s->loopCount;
            TriggerSystemEvent(s, RaisedEvents::kApplicationResumed);
            return true;
        case kCommandPlayerControls:
            PauseForModal(s);
            EditPlayerControls(app, app->controls);
            ResumeAfterModal(s);
            return true;
        case kCommandSamples: FlipSound(app, s, kSoundFlagSamples, kStopSamples); return true;
        case kCommandMusic: FlipSound(app, s, kSoundFlagMusic, kStopMusic); return true;
        case kCommandMenuBar:
            if (app->header.flagsA & kAppFlagAMenuShown) {
                if (MenuBarShown(app))
                    HideMenuBar(app);
                else
                    ShowMenuBar(app);
                PlaceFrameWindow(app);
            }
            return true;
        case kCommandHelp:
            if (!app->helpPath.empty()) {
                PauseForModal(s);
                ShowPlayerDialog(kDialogPaused, HelpDialogProc, reinterpret_cast<PlLParam>(app));
                ResumeAfterModal(s);
            }
            return true;
        case kCommandAbout:
            PauseForModal(s);
            ShowPlayerDialog(kDialogAbout, AboutDialogProc, reinterpret_cast<PlLParam>(app));
            ResumeAfterModal(s);
            return true;
        case kCommandFullScreen:
            if ((app->header.flagsA & kAppFlagAKeepFullScreenCommand) && !(g_player.displayModeWord & kZsModeDirect)) {
                if (InFullScreen())
                    LeaveFullScreen();
                else
                    EnterFullScreen(false);
            }
            return false;
        default:
            // The several-document commands (1026 to 1032) need an MDI client, which no main window
            // has here; 1014 to 1019 and 1033 do nothing.
            (void)mainWindow;
            return false;
    }
}
