#include "player/shell/WindowClasses.h"

#include "platform/DropFiles.h"
#include "platform/Mdi.h"
#include "platform/Messages.h"
#include "player/app/AppStateMachine.h"
#include "player/app/FrameLoop.h"
#include "player/events/Evaluation.h"
#include "player/events/Selection.h"
#include "player/objects/SubApplication.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/CurrentAppScope.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/MessagePump.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerServicesHost.h"
#include "player/runtime/SubAppFlags.h"
#include "player/shell/AppMenu.h"
#include "player/shell/ControlWindows.h"
#include "player/shell/FrameWindow.h"
#include "player/shell/FullScreen.h"
#include "player/shell/MainWindow.h"
#include "player/shell/PlayerCommands.h"
#include "zrvs2/ZsPixel.h"
#include "zrvs2/ZsSound.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

namespace F = SubAppFlags;
constexpr unsigned kPrivateMessage = 0x807B, kPrivateMessageMain = 10101;
constexpr unsigned kMciNotifyAborted = 4;
constexpr int kStopMusic = 2;
constexpr uint16_t kFlagBMinimiseKeepsRunning = 0x2000;

// The running frame of the current application; none between frames.
FrameRunState* RunningFrame() {
    return g_player.currentRunState;
}

// The window hooks of the running frame see the message (as sent to hookWindow); true when their
// result makes the procedure answer at once: 0, the frame's stored result, or what the default
// procedure answers.
bool AnsweredByHooks(PlWindow* hookWindow, PlWindow* window, unsigned message, PlWParam wparam,
                     PlLParam lparam, PlWindowProc byDefault, PlResult* answer) {
    namespace R = WindowHookResult;
    FrameRunState* s = RunningFrame();
    if (!s) return false;
    const int hooks = DispatchWindowHooks(hookWindow, message, wparam, lparam);
    if ((hooks & R::kEaten) || ((hooks & R::kDefaultOnly) && message == kPlMsgCreate))
        return *answer = 0, true;
    if (hooks & R::kStoredResult) return *answer = s->hookResult, true;
    if (hooks & R::kDefaultOnly)
        return *answer = PlCallWindowProc(byDefault, window, message, wparam, lparam), true;
    return false;
}

void StopModalTimer() {
    if (AppRecord* app = g_player.currentApp; app && app->modalTimer) {
        PlKillTimer(MainWindowHandle(), kModalTimerId);
        app->modalTimer = false;
    }
}

void RequestQuit(FrameRunState* s) {
    s->loopRequest = -2;
    s->requestArgument = 1;
}

// A key that may be an accelerator of the application's menu. Alt counts when the key came as a
// system key or with the Alt bit of its data.
bool RouteAccelerator(unsigned message, PlWParam wparam, PlLParam lparam) {
    AppRecord* app = RootApp(g_player.currentApp);
    if (!app || app->accelerators.empty()) return false;
    const bool alt = message == kPlMsgSysKeyDown || (uint32_t(lparam) & kPlKeyDataAltDown);
    return HandleAccelerator(MainWindowHandle(), alt, unsigned(wparam), app->accelerators) != 0;
}

// The maximised main window covers the screen; its frame and caption lie outside it unless the
// header keeps them on it.
void FillMinMaxInfo(const AppRecord* app, PlMinMaxInfo* info) {
    const int sw = PlGetSystemMetric(kPlMetricScreenWidth), sh = PlGetSystemMetric(kPlMetricScreenHeight);
    info->maxSize = info->maxTrackSize = {sw, sh};
    info->maxPosition = {0, 0};
    if (app && (app->header.flagsA & kAppFlagAWindowStyle)) return;
    const int fx = PlGetSystemMetric(kPlMetricFrameWidth), fy = PlGetSystemMetric(kPlMetricFrameHeight);
    info->maxSize.x += 2 * fx, info->maxSize.y += 2 * fy;
    info->maxTrackSize = info->maxSize;
    info->maxPosition = {-fx, -fy};
    if (app && (app->header.flagsA & kAppFlagAMainWindowProc)) return;
    const int caption = PlGetSystemMetric(kPlMetricCaptionHeight);
    info->maxSize.y += caption, info->maxTrackSize.y += caption;
    info->maxPosition.y -= caption;
}

// SendMessage to every child, each followed at once by its own descendants.
void BroadcastToDescendants(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    for (PlWindow* child = PlGetTopWindow(window); child; child = PlGetNextWindow(child)) {
        PlSendMessage(child, message, wparam, lparam);
        BroadcastToDescendants(child, message, wparam, lparam);
    }
}

bool PausesWhenMinimised(const AppRecord* app) {
    return app && !(app->header.flagsB & kFlagBMinimiseKeepsRunning);
}

// The main window's system commands other than closing: minimising pauses the frame, restoring
// from the icon resumes it, and a maximised play area is centred on the screen.
void MainSystemCommand(PlWindow* window, unsigned command, FrameRunState* s) {
    AppRecord* app = RootApp(g_player.currentApp);
    if (command == kPlSysCommandMinimize) {
        if (PausesWhenMinimised(app)) PauseForModal(s);
        return;
    }
    if (command != kPlSysCommandMaximize && command != kPlSysCommandRestore) return;
    if (PlIsIconic(window) && PausesWhenMinimised(app)) ResumeAfterModal(s);
    if (command != kPlSysCommandMaximize || !app) return;
    if ((app->header.flagsB & kAppFlagBPlacement) || (app->header.flagsA & kAppFlagAStretch)) return;
    PlWindow* target = FrameWindowHandle(app) ? FrameWindowHandle(app) : window;
    PlRect client;
    if (PlIsZoomed(target) || !PlGetClientRect(target, &client)) return;
    const int sw = PlGetSystemMetric(kPlMetricScreenWidth), sh = PlGetSystemMetric(kPlMetricScreenHeight);
    const int caption =
        (app->header.flagsA & kAppFlagAMainWindowProc) ? PlGetSystemMetric(kPlMetricCaptionHeight) : 0;
    PlSetWindowPos(target, nullptr, (sw - client.Width()) / 2, (sh - client.Height() - caption) / 2, client.Width(),
                   client.Height(), kPlPosNoZOrder);
}

// Button messages give the button code the events see: 0 left, 1 middle, 2 right, plus 0x100
// for a double click; -1 for any other message.
int ButtonCode(unsigned message) {
    switch (message) {
        case kPlMsgLButtonDown: return 0;
        case kPlMsgMButtonDown: return 1;
        case kPlMsgRButtonDown: return 2;
        case kPlMsgLButtonDoubleClick: return 0x100;
        case kPlMsgMButtonDoubleClick: return 0x101;
        case kPlMsgRButtonDoubleClick: return 0x102;
        default: return -1;
    }
}

// The objects whose sprites lie under the pointer, front first. Sprites stand in window
// coordinates (the frame's less the scroll). A sprite's user data counts only when it is an
// object of the table: backdrop sprites carry their frame item instead.
std::vector<ObjectHeader*> SpriteObjectsAtPointer(FrameRunState* s) {
    std::vector<ObjectHeader*> found;
    ZsWindow* window = s->frameWindowObject;
    if (!window) return found;
    std::unordered_set<const void*> objects;
    for (int32_t n = 0; n < s->maxObjects; ++n)
        if (ObjectHeader* object = ObjectByNumber(s, n)) objects.insert(object);
    const int x = s->mouseX - s->displayLeft, y = s->mouseY - s->displayTop;
    // The sprite count bounds the walk, whatever the library answers.
    const int count = ZsWindowSpriteCount(window);
    ZsSprite* sprite = nullptr;
    for (int walked = 0; walked < count; ++walked) {
        sprite = ZsWindowSpriteAtPoint(window, sprite, -1, x, y, kZsFindAny);
        if (!sprite) break;
        void* data = ZsSpriteGetUserData(sprite);
        if (objects.count(data)) found.push_back(static_cast<ObjectHeader*>(data));
    }
    return found;
}

void RouteMouseButton(FrameRunState* s, int code) {
    UpdateMousePosition(s);
    OnMouseButton(s, uint16_t(code), [s] { return SpriteObjectsAtPointer(s); });
}

// One step of the application from a window message (timer 11 while a modal loop runs): a
// paused frame is resumed for it and paused again; the guard keeps a second one from starting
// inside it.
void StepFromWindowMessage(AppRecord* app) {
    // Never a loop inside a loop: a modal phase begun inside one pauses the frame instead.
    if (!app || app->stepGuard || (app->stateWord & kAppStateLoopRunning)) return;
    app->stepGuard = true;
    FrameRunState* s = FrameRunStateOf(app);
    const bool resumed = s && s->pauseCount > 0;
    if (resumed) ResumeFrame(s);
    StepApplication(app, false);
    if (resumed && (s = FrameRunStateOf(app))) PauseFrame(s);
    app->stepGuard = false;
}

// The client area filled with one colour (red in the low byte; a palette-relative colour's
// bit changes nothing in true colour). The window's children keep their pixels.
void FillClient(PlWindow* window, uint32_t colour) {
    PlRect client;
    if (!PlGetClientRect(window, &client) || client.Empty()) return;
    // Short of memory for the pixels, the area keeps what it shows.
    std::vector<uint32_t> pixels;
    if (!TryWithRetry([&] {
            pixels.assign(size_t(client.Width()) * size_t(client.Height()), ZsColourToPixel(colour));
        }))
        return;
    PlPresent(window, pixels.data(), client.Width(), client.Height(), client.Width() * 4, 0, 0);
}

// The names of a drop, in order.
std::vector<std::string> DroppedNames(PlWParam drop) {
    std::vector<std::string> names(size_t(std::max(0, PlDragQueryFile(drop, -1, nullptr))));
    for (size_t i = 0; i < names.size(); ++i) PlDragQueryFile(drop, int(i), &names[i]);
    return names;
}

// While a modal sub-application runs, the main window takes no activation, no click and no
// command (the player's quit commands neither: the child ends first), and of the system commands
// only a restore.
bool LockedOutByModalChild(unsigned message, PlWParam wparam, PlResult* answer) {
    if (g_player.modalSubApps <= 0) return false;
    switch (message) {
        case kPlMsgMouseActivate: *answer = kPlMouseNoActivateAndEat; return true;
        case kPlMsgNcLButtonDown:
        case kPlMsgNcRButtonDown:
        case kPlMsgNcMButtonDown:
        case kPlMsgLButtonDown:
        case kPlMsgRButtonDown:
        case kPlMsgMButtonDown:
        case kPlMsgCommand: *answer = 0; return true;
        case kPlMsgSysCommand:
            if ((wparam & 0xFFF0) == kPlSysCommandRestore) return false; // to the default procedure
            *answer = 0;
            return true;
        default: return false;
    }
}

PlResult MainWindowProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    FrameRunState* s = RunningFrame();
    if (PlResult answer; LockedOutByModalChild(message, wparam, &answer)) return answer;
    if (message == kPlMsgSysCommand && g_player.modalSubApps > 0)
        return ZsWindowDefProc(window, message, wparam, lparam);
    if (message == kPrivateMessage && wparam == kPrivateMessageMain) return 0;
    if (PlResult answer; AnsweredByHooks(window, window, message, wparam, lparam, ZsWindowDefProc, &answer))
        return answer;
    if (MainWindowClosing()) {
        if (message == kPlMsgDestroy) StopModalTimer();
        return ZsWindowDefProc(window, message, wparam, lparam);
    }
    switch (message) {
        case kPlMsgCreate: PlDragAcceptFiles(window, true); break;
        case kPlMsgDropFiles:
            if (s) OnDropFiles(s, DroppedNames(wparam));
            break;
        case kPlMsgDestroy:
            StopModalTimer();
            if (s) {
                RequestQuit(s);
                s->frameWindowObject = s->mainWindowObject = nullptr;
                s->frameWindow = s->mainWindow = nullptr;
            }
            break;
        case kPlMsgGetMinMaxInfo:
            FillMinMaxInfo(RootApp(g_player.currentApp), reinterpret_cast<PlMinMaxInfo*>(lparam));
            break;
        case kPlMsgActivateApp:
            if (wparam && InFullScreen())
                if (AppRecord* app = RootApp(g_player.currentApp); app && FrameWindowHandle(app)) {
                    PlInvalidateRect(FrameWindowHandle(app), nullptr, false);
                    PlSendMessage(window, kPlMsgQueryNewPalette, 0, 0);
                    if (s) RequestRedraw(s, true);
                    PlRedrawWindow(window, nullptr, kPlRedrawFrame | kPlRedrawErase | kPlRedrawInvalidate);
                }
            break;
        case kPlMsgDisplayChange:
            UpdateScreenSize(lparam);
            PlRedrawWindow(window, nullptr, kPlRedrawFrame | kPlRedrawErase | kPlRedrawInvalidate);
            break;
        case kPlMsgInitMenu: PrepareMenu(RootApp(g_player.currentApp)); break;
        case kPlMsgSysKeyDown:
            if (RouteAccelerator(message, wparam, lparam)) return 0;
            break;
        case kPlMsgQueryNewPalette:
            BroadcastToDescendants(window, message, wparam, lparam);
            PlInvalidateRect(window, nullptr, false);
            return 1;
        case kPlMsgPaletteChanged: BroadcastToDescendants(window, message, wparam, lparam); break;
        case kPlMsgMciNotify:
            if (s && wparam != kMciNotifyAborted) ZsSoundStop(g_player.instance, kStopMusic, -1);
            return 0;
        case kPlMsgClose:
            // A stop time or a signal: the application ends; the window goes at shut-down.
            RequestRootFrameQuit();
            return 0;
        case kPlMsgPaint: {
            // Nothing of the window's own shows: the frame window draws the play area, and the
            // erasing before this the border around it.
            PlPaint paint;
            PlBeginPaint(window, &paint);
            PlEndPaint(window, &paint);
            return 0;
        }
        case kPlMsgEraseBackground:
            // Around the play area: the application's border colour, once a frame is there.
            if (AppRecord* app = RootApp(g_player.currentApp);
                app && !PlIsIconic(window) && app->currentFrame &&
                !(app->currentFrame->header.flags & FrameFlags::kReplaceWindow))
                FillClient(window, app->header.borderColour);
            return 1;
        case kPlMsgSysCommand:
            if ((wparam & 0xFFF0) == kPlSysCommandClose) {
                if (!g_player.noCloseBox) PlPostMessage(window, kPlMsgCommand, kCommandQuit, 0);
                return 0;
            }
            MainSystemCommand(window, unsigned(wparam & 0xFFF0), s);
            break;
        case kPlMsgCommand:
            if (s && lparam == 0 && RunPlayerCommand(RootApp(g_player.currentApp), s, window, wparam)) return 0;
            break;
        case kPlMsgKeyDown:
            if (s) OnKeyDown(s, int32_t(wparam));
            if (RouteAccelerator(message, wparam, lparam)) return 0;
            break;
        case kPlMsgMouseMove:
            if (s) OnMouseMove(s);
            break;
        case kPlMsgMouseWheel:
            if (s) OnMouseWheel(s, PlSignedHighWord(wparam));
            break;
        case kPlMsgSize: {
            // The play area follows the window; a modal resize steps the application as its
            // timer does.
            AppRecord* app = g_player.currentApp;
            if (!app) break;
            const bool guarded = app->stepGuard;
            app->stepGuard = true;
            if (RootApp(app)->header.flagsB & kAppFlagBMdi)
                LayoutDockedWindows();
            else if (FrameWindowHandle(app) && !PlIsIconic(window))
                PlaceFrameWindow(app);
            app->stepGuard = guarded;
            if (!guarded && app->modalTimer && app->state == kAppStateRunning &&
                (app->header.flagsB & kAppFlagBRunInModalLoops))
                StepFromWindowMessage(app);
            return 1;
        }
        case kPlMsgTimer:
            if (wparam == kModalTimerId) {
                AppRecord* app = g_player.currentApp;
                if (app && app->modalTimer && app->state == kAppStateRunning) StepFromWindowMessage(app);
                return 0;
            }
            break;
        default: break;
    }
    return ZsWindowDefProc(window, message, wparam, lparam);
}

PlResult FrameWindowProc(AppRecord* app, PlWindow* window, unsigned message, PlWParam wparam,
                         PlLParam lparam) {
    FrameRunState* s = RunningFrame();
    if (message == kPrivateMessage) return 0;
    if (PlResult answer; AnsweredByHooks(window, window, message, wparam, lparam, ZsWindowDefProc, &answer))
        return answer;
    switch (message) {
        case kPlMsgEraseBackground:
            // A frame without a background surface shows its colour where nothing is drawn.
            if (const FrameDefinition* frame = app->currentFrame;
                frame && (frame->header.flags & FrameFlags::kNoSurface) && !PlIsIconic(MainWindowHandle()))
                FillClient(window, frame->header.background);
            return 1;
        case kPlMsgDestroy:
            if (g_player.frameWindow == window) g_player.frameWindow = nullptr;
            break;
        case kPlMsgSize: {
            // A sub-application's object takes its window's outer size; a docked window keeps the
            // size it was given across its side.
            PlRect outer;
            if (app->parent && PlGetWindowRect(window, &outer)) {
                SetSubApplicationSize(SubApplicationObjectOf(app), int16_t(outer.Width()),
                                      int16_t(outer.Height()));
                if (app->subAppOptions & F::kDocked) {
                    const bool across = F::DockedAcross(app->subAppOptions);
                    int32_t& given = across ? app->subAppHeight : app->subAppWidth;
                    const int32_t now = across ? outer.Height() : outer.Width();
                    if (given != now) {
                        given = now;
                        LayoutDockedWindows();
                    }
                }
            }
            // A resize the main window's own resize made finds the guard set: no second step.
            if (!app->stepGuard && app->state == kAppStateRunning &&
                (app->header.flagsB & kAppFlagBRunInModalLoops))
                StepFromWindowMessage(app);
            break;
        }
        case kPlMsgWindowPosChanged: {
            // A moved sub-application's object takes its window's place: on the screen for a
            // pop-up, else in its parent's frame.
            const auto* pos = reinterpret_cast<const PlWindowPos*>(lparam);
            ObjectHeader* object = SubApplicationObjectOf(app);
            if (pos && object && !(pos->flags & kPlPosNoMove)) {
                const FrameRunState* parentFrame = object->frameRunState;
                const bool popup = app->subAppOptions & F::kPopup;
                object->x = pos->x + (popup || !parentFrame ? 0 : parentFrame->scrollX);
                object->y = pos->y + (popup || !parentFrame ? 0 : parentFrame->scrollY);
            }
            break;
        }
        case kPlMsgMdiActivate:
            // Only the active child frame runs, unless its sub-application keeps running behind.
            if (app->parent && !(app->subAppOptions & F::kRunsInactive)) {
                FrameRunState* own = FrameRunStateOf(app);
                if (reinterpret_cast<PlWindow*>(lparam) == window)
                    ResumeAfterModal(own);
                else if (reinterpret_cast<PlWindow*>(wparam) == window)
                    PauseForModal(own);
            }
            break;
        case kPlMsgDropFiles:
            if (s) OnDropFiles(s, DroppedNames(wparam));
            break;
        case kPlMsgKeyDown:
            if (s) OnKeyDown(s, int32_t(wparam));
            RouteAccelerator(message, wparam, lparam);
            return 0;
        case kPlMsgSysKeyDown: RouteAccelerator(message, wparam, lparam); return 0;
        case kPlMsgCommand:
            if (s && app->parent && lparam == 0 && !FadingWithTransition(app) && OnMenuCommand(s, uint32_t(wparam)))
                return 0;
            break;
        case kPlMsgMciNotify:
            if (s && wparam != kMciNotifyAborted) ZsSoundStop(g_player.instance, kStopMusic, -1);
            return 0;
        case kPlMsgQueryNewPalette:
        case kPlMsgPaletteChanged:
            // Pixels are 32-bit: realising the player's palette changes no colour on the screen,
            // so nothing needs painting again; the window answers that it took the message.
            if (!g_player.palette.empty()) return 1;
            break;
        case kPlMsgSysCommand:
            if ((wparam & 0xFFF0) != kPlSysCommandClose) break;
            if (app->parent && s) {
                if ((PlGetWindowExStyle(window) & kPlExStyleMdiChild) && OnCloseRequest(s)) {
                    // An event of the child took its close.
                } else if (app->subAppOptions & F::kCloseDoesNothing) {
                } else if (app->subAppOptions & F::kCloseHides) {
                    PlShowWindow(window, kPlShowHide);
                    app->subAppShown = false;
                } else {
                    RequestQuit(s);
                }
            }
            return 0;
        case kPlMsgMouseMove:
            if (s) OnMouseMove(s);
            break;
        case kPlMsgMouseWheel:
            if (s) OnMouseWheel(s, PlSignedHighWord(wparam));
            return 0;
        default: {
            const int code = ButtonCode(message);
            if (code < 0) break;
            if (s) RouteMouseButton(s, code);
            return 0;
        }
    }
    return ZsWindowDefProc(window, message, wparam, lparam);
}

PlWindowProc g_mdiClientReplaced = nullptr;

// The MDI client keeps the play area between the docked windows, and shows the hooks and the
// frame's mouse and dropped files what reaches it, as the main window does.
PlResult MdiClientProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    PlWindowProc replaced = g_mdiClientReplaced;
    if (!replaced) return PlDefWindowProc(window, message, wparam, lparam);
    CurrentAppScope scope(RootApp(g_player.currentApp));
    if (PlResult answer;
        AnsweredByHooks(MainWindowHandle(), window, message, wparam, lparam, replaced, &answer))
        return answer;
    FrameRunState* s = RunningFrame();
    switch (message) {
        case kPlMsgWindowPosChanging: {
            PlRect client{};
            PlGetClientRect(MainWindowHandle(), &client);
            if (client.Empty()) break;
            const PlayAreaMargins& m = GetPlayAreaMargins();
            auto* pos = reinterpret_cast<PlWindowPos*>(lparam);
            const int width = client.Width() - m.left - m.right, height = client.Height() - m.top - m.bottom;
            if (pos &&
                (pos->x != m.left || pos->y != m.top || pos->width != width || pos->height != height)) {
                pos->x = m.left, pos->y = m.top;
                pos->width = std::max(width, 0), pos->height = std::max(height, 0);
            }
            break;
        }
        case kPlMsgNcDestroy:
            PlSetWindowProc(window, replaced);
            g_mdiClientReplaced = nullptr;
            break;
        case kPlMsgMouseMove:
            if (s) OnMouseMove(s);
            break;
        case kPlMsgDropFiles:
            if (s) OnDropFiles(s, DroppedNames(wparam));
            break;
        default: break;
    }
    return PlCallWindowProc(replaced, window, message, wparam, lparam);
}

} // namespace

void SubclassMdiClient(PlWindow* client) {
    if (!client || PlGetWindowProc(client) == MdiClientProc) return;
    g_mdiClientReplaced = PlSetWindowProc(client, MdiClientProc);
    PlDragAcceptFiles(client, true);
}

PlResult MainWindowClassProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    CurrentAppScope scope(RootApp(g_player.currentApp));
    return MainWindowProc(window, message, wparam, lparam);
}

PlResult FrameWindowClassProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    // A window of no application (still being made, or left by one) gets the default only.
    AppRecord* app = window == g_player.mainWindow ? nullptr : FindAppByWindow(window);
    if (!app) {
        if (message == kPlMsgEraseBackground) return 1;
        return ZsWindowDefProc(window, message, wparam, lparam);
    }
    CurrentAppScope scope(app);
    return FrameWindowProc(app, window, message, wparam, lparam);
}

int RegisterWindowClasses() {
    constexpr uint32_t kStyle = kPlClassOwnDc | kPlClassDoubleClicks;
    PlWindowClass main{kMainWindowClass, MainWindowClassProc, kStyle, kPlayerWindowExtraBytes};
    PlWindowClass frame{kFrameWindowClass, FrameWindowClassProc, kStyle, kPlayerWindowExtraBytes};
    if (!PlRegisterClass(main)) return kErrorCannotInitApp;
    if (!PlRegisterClass(frame)) {
        PlUnregisterClass(kMainWindowClass);
        return kErrorCannotInitApp;
    }
    return 0;
}

void UnregisterWindowClasses() {
    PlUnregisterClass(kFrameWindowClass);
    PlUnregisterClass(kMainWindowClass);
}
