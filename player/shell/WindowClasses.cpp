#include "player/shell/WindowClasses.h"

#include "platform/Messages.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/MessagePump.h"
#include "zrvs2/ZsWindow.h"

// The windows' own message handling lives with the window code; what they do not handle goes to
// the services library's window procedure (paints present the display again), then to the window
// system's default. Until then, the main window's close ends the application.
PlResult MainWindowClassProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    if (message == kPlMsgClose) {
        RequestRootFrameQuit();
        return 0;
    }
    if (message == kPlMsgEraseBackground) return 1;
    return ZsWindowDefProc(window, message, wparam, lparam);
}

PlResult FrameWindowClassProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    if (message == kPlMsgEraseBackground) return 1;
    return ZsWindowDefProc(window, message, wparam, lparam);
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
