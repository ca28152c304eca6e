/*
 * Carries out the player's menu commands while a frame runs. RunPlayerCommand holds back some
 * commands during a transition, posts the rest to the sub-applications, then offers them to the
 * menu event; what that leaves reaches the switch. Quit, restart and jump are not performed here
 * but written into the frame's run state as a request. Commands that open a dialog or flip the
 * sound run between PauseForModal and ResumeAfterModal, which must stay paired.
 */
#include "player/shell/PlayerCommands.h"

#include "extension-interface/FrameRunState.h"
#include "platform/Mdi.h"
#include "platform/Menu.h"
#include "player/app/FrameLoop.h"
#include "player/runtime/EventCodes.h"
#include "player/events/Evaluation.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameControl.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/SubAppFlags.h"
#include "player/shell/AppMenu.h"
#include "player/shell/FrameWindow.h"
#include "player/shell/FullScreen.h"
#include "player/shell/MainWindow.h"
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
    // The flag is tested after the flip: a set bit is cleared by the XOR and the stop follows,
    // while a clear bit becomes set and nothing is stopped.
    g_player.soundFlags ^= flag;
    if (!(g_player.soundFlags & flag)) ZsSoundStop(g_player.instance, stopType, 0);
    UpdateSoundChecks(app);
    ResumeAfterModal(s);
}

} // namespace

bool FadingWithTransition(const AppRecord* app) {
    // Only the two fade states count, and then only with a transition for that direction: an
    // application fading out with an empty fadeOut gives false even if fadeIn is filled. No
    // application or no current frame also gives false.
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
    // Child frames behind the active one get nothing, unless they keep running there.
    PlWindow* mdi = MdiClientHandle();
    PlWindow* active =
        mdi ? reinterpret_cast<PlWindow*>(PlSendMessage(mdi, kPlMsgMdiGetActive, 0, 0)) : nullptr;
    for (AppRecord* app : g_player.apps) {
        if (!app->parent) continue;
        PlWindow* frame = FrameWindowHandle(app);
        if (!frame) continue;
        // All the conditions must hold for a window to be skipped. Without an MDI client, or with
        // no active child, active is null and every sub-application with a frame window gets the
        // command; a window that is not an MDI child gets it whichever child is active.
        if (active && frame != active && (PlGetWindowExStyle(frame) & kPlExStyleMdiChild) &&
            !(app->subAppOptions & SubAppFlags::kRunsInactive))
            continue;
        PlPostMessage(frame, kPlMsgCommand, wparam, lparam);
    }
}

namespace {

// The window commands of a several-document main window, carried out by its MDI client.
void RunMdiCommand(unsigned command) {
    PlWindow* mdi = MdiClientHandle();
    if (!mdi) return;
    switch (command) {
        case kCommandMdiCascade: PlSendMessage(mdi, kPlMsgMdiCascade, 0, 0); break;
        case kCommandMdiTileHorizontal: PlSendMessage(mdi, kPlMsgMdiTile, kPlMdiTileHorizontal, 0); break;
        case kCommandMdiTileVertical: PlSendMessage(mdi, kPlMsgMdiTile, kPlMdiTileVertical, 0); break;
        case kCommandMdiArrangeIcons: PlSendMessage(mdi, kPlMsgMdiIconArrange, 0, 0); break;
        case kCommandMdiNext: PlSendMessage(mdi, kPlMsgMdiNext, 0, 0); break;
        // One message serves both directions: a non-zero last parameter goes to the previous
        // child.
        case kCommandMdiPrevious: PlSendMessage(mdi, kPlMsgMdiNext, 0, 1); break;
        case kCommandMdiCloseActive:
            // The close is posted as a system command, so it passes through the child's own window
            // procedure; with no active child nothing is posted.
            if (PlWindow* active = reinterpret_cast<PlWindow*>(PlSendMessage(mdi, kPlMsgMdiGetActive, 0, 0)))
                PlPostMessage(active, kPlMsgSysCommand, kPlSysCommandClose, 0);
            break;
        default: PlMdiCommand(mdi, command); break; // the window list
    }
}

} // namespace

bool RunPlayerCommand(AppRecord* app, FrameRunState* s, PlWindow* mainWindow, PlWParam wparam) {
    if (!app || !s) return false;
    const unsigned command = PlLowWord(wparam);
    // Comes before the forwarding, so a command held back by a fade reaches neither the
    // sub-applications nor the menu event. The test is a range and depends on the numeric order of
    // the command constants.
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
                // Frame 0 is a valid answer, so only negative results are turned away:
                // AskFramePassword gives -1 for a cancelled dialog, an empty entry or no match.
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
                // Showing or hiding the bar changes the room left for the frame window, so it is
                // placed again either way.
                PlaceFrameWindow(app);
            }
            return true;
        case kCommandHelp:
            if (!app->helpPath.empty()) {
                PauseForModal(s);
                // Shares the pause dialog's template but not its procedure: HelpDialogProc opens
                // the help document while the dialog keeps the frame paused.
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
            // 1014 to 1019 and 1033 do nothing; the window commands (1026 to 1032, and the
            // window list) go on to the default procedure as well.
            (void)mainWindow;
            RunMdiCommand(command);
            return false;
    }
}
