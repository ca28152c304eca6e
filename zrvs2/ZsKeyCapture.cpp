#include "zrvs2/ZsKeyCapture.h"

#include "platform/Messages.h"

namespace {

// One capture for the one interface thread: the dialog that asked, and whether its key came.
PlWindow* g_capturing = nullptr;
bool g_answered = false;

void WatchKeys(PlWindow*, unsigned message, PlWParam wparam, PlLParam) {
    if (!g_capturing || g_answered) return;
    if (message != kPlMsgKeyDown && message != kPlMsgSysKeyDown) return;
    // Once per capture: the dialog ends it when the key arrives, and keys held meanwhile repeat.
    g_answered = PlPostMessage(g_capturing, kZsMsgKeyCaptured, wparam, 0);
}

} // namespace

bool ZsKeyCaptureStart(PlWindow* window) {
    if (!PlIsWindow(window)) return false;
    PlAddCallHook(WatchKeys); // already there when a capture runs
    g_capturing = window;
    g_answered = false;
    return true;
}

bool ZsKeyCaptureEnd() {
    if (!g_capturing) return false;
    PlRemoveCallHook(WatchKeys);
    g_capturing = nullptr;
    g_answered = false;
    return true;
}
