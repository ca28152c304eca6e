#include "player/shell/WindowClasses.h"

#include "platform/Messages.h"
#include "player/events/Evaluation.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/FrameLoop.h"
#include "player/runtime/MessagePump.h"
#include "player/runtime/PlayerGlobals.h"
#include "zrvs2/ZsWindow.h"

namespace {

constexpr unsigned kQuitCommand = 1008, kQuitCommandOther = 1009;
constexpr uint32_t kSubAppCloseDoesNothing = 0x800;
constexpr uint32_t kSubAppCloseHides = 0x8000;

// Makes an application current for one message and restores the previous one on every path.
class CurrentAppScope {
public:
    explicit CurrentAppScope(AppRecord* app) : previous_(SetCurrentApp(app)) {}
    ~CurrentAppScope() { SetCurrentApp(previous_); }
    CurrentAppScope(const CurrentAppScope&) = delete;
    CurrentAppScope& operator=(const CurrentAppScope&) = delete;

private:
    AppRecord* previous_;
};

// The running frame of the current application; none between frames.
FrameRunState* RunningFrame() {
    return g_player.currentRunState;
}

void RequestQuit(FrameRunState* s) {
    s->loopRequest = -2;
    s->requestArgument = 1;
}

// The player's own commands after the menu event. Only quitting is built; the other player
// commands (restart, pause, sound switches, menu bar, help, full screen, MDI) wait for the menu
// code and go to the default procedure.
bool HandlePlayerCommand(FrameRunState* s, PlWParam wparam) {
    if (OnMenuCommand(s, uint32_t(wparam))) return true;
    const unsigned command = PlLowWord(wparam);
    if (command == kQuitCommand || command == kQuitCommandOther) {
        if (!OnCloseRequest(s)) RequestQuit(s);
        return true;
    }
    return false;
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

void RouteMouseButton(FrameRunState* s, int code) {
    UpdateMousePosition(s);
    // The display's sprites under the pointer are not asked for yet: objects are found by their
    // rectangles in the object table.
    OnMouseButton(s, uint16_t(code), {});
}

PlResult MainWindowProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    FrameRunState* s = RunningFrame();
    switch (message) {
        case kPlMsgClose:
            // A stop time or a signal: the application ends; the window goes at shut-down.
            RequestRootFrameQuit();
            return 0;
        case kPlMsgEraseBackground: return 1;
        case kPlMsgSysCommand:
            if ((wparam & 0xFFF0) == kPlSysCommandClose) {
                if (!g_player.noCloseBox) PlPostMessage(window, kPlMsgCommand, kQuitCommand, 0);
                return 0;
            }
            break;
        case kPlMsgCommand:
            if (s && lparam == 0 && HandlePlayerCommand(s, wparam)) return 0;
            break;
        case kPlMsgKeyDown:
            if (s) OnKeyDown(s, int32_t(wparam));
            break; // then as a system key: accelerators wait for the menu code
        case kPlMsgMouseMove:
            if (s) OnMouseMove(s);
            break;
        case kPlMsgMouseWheel:
            if (s) OnMouseWheel(s, PlSignedHighWord(wparam));
            break;
        default: break;
    }
    return ZsWindowDefProc(window, message, wparam, lparam);
}

PlResult FrameWindowProc(AppRecord* app, PlWindow* window, unsigned message, PlWParam wparam,
                         PlLParam lparam) {
    FrameRunState* s = RunningFrame();
    switch (message) {
        case kPlMsgEraseBackground: return 1;
        case kPlMsgDestroy:
            if (g_player.frameWindow == window) g_player.frameWindow = nullptr;
            break;
        case kPlMsgKeyDown:
            if (s) OnKeyDown(s, int32_t(wparam));
            return 0;
        case kPlMsgCommand:
            if (s && app->parent && lparam == 0 && OnMenuCommand(s, uint32_t(wparam))) return 0;
            break;
        case kPlMsgSysCommand:
            if ((wparam & 0xFFF0) != kPlSysCommandClose) break;
            if (app->parent && s) {
                if (app->subAppOptions & kSubAppCloseDoesNothing) {
                } else if (app->subAppOptions & kSubAppCloseHides) {
                    PlShowWindow(window, kPlShowHide);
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

} // namespace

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
