// The focus and the active window.
#include "platform/WindowSystem.h"

namespace pl {

// Moves the focus and the active window together. ActivateWindow and BackendFocus choose a target
// and hand it to PlSetFocus, which stores the new state first and then tells the procedures
// concerned. Any of those procedures may destroy windows or move the focus again, so handles are
// looked up anew after a call.
void ActivateWindow(PlWindow* top) {
    WindowRecord* r = Find(top);
    if (!r) return;
    PlWindow* target =
        r->lastFocus && InSubtree(r->lastFocus, top) && PlIsWindowVisible(r->lastFocus) ? r->lastFocus : top;
    PlSetFocus(target);
}

void BackendFocus(PlWindow* window, bool gained) {
    State& s = S();
    std::vector<PlWindow*> tops = s.topLevels;
    if (gained) {
        if (s.active == window) return;
        // Read before ActivateWindow changes it: the application message goes out only when no
        // window was active before.
        bool wasActive = s.active != nullptr;
        ActivateWindow(window);
        if (!wasActive)
            for (PlWindow* w : tops) PlSendMessage(w, kPlMsgActivateApp, 1, 0);
    } else if (s.active == window) {
        PlSetFocus(nullptr);
        if (WindowRecord* r = Find(window)) CallProcedure(r, kPlMsgActivate, 0, 0);
        s.active = nullptr;
        for (PlWindow* w : tops) PlSendMessage(w, kPlMsgActivateApp, 0, 0);
    }
}

} // namespace pl

using namespace pl;

PlWindow* PlSetFocus(PlWindow* window) {
    State& s = S();
    WindowRecord* r = nullptr;
    // Null answers both a refusal and the absence of an earlier focus.
    if (window && (!(r = Find(window)) || (r->style & kPlStyleDisabled) || r->destroying)) return nullptr;
    PlWindow* previous = Find(s.focus) ? s.focus : nullptr;
    if (window == previous) return previous;
    s.focus = window;
    if (WindowRecord* p = Find(previous))
        CallProcedure(p, kPlMsgKillFocus, reinterpret_cast<PlWParam>(window), 0);
    // A kill-focus handler may have moved the focus itself; that later choice stands, and nothing
    // is activated here.
    if (!window || s.focus != window) return previous;
    WindowRecord* top = TopLevelOf(Find(window));
    if (top && s.active != top->handle) {
        PlWindow* oldActive = s.active;
        s.active = top->handle;
        BringToFront(*top);
        if (WindowRecord* o = Find(oldActive))
            CallProcedure(o, kPlMsgActivate, 0, reinterpret_cast<PlLParam>(top->handle));
        if ((top = TopLevelOf(Find(window))))
            CallProcedure(top, kPlMsgActivate, 1, reinterpret_cast<PlLParam>(oldActive));
    }
    if (s.focus != window) return previous;
    if ((top = TopLevelOf(Find(window)))) top->lastFocus = window;
    if ((r = Find(window))) CallProcedure(r, kPlMsgSetFocus, reinterpret_cast<PlWParam>(previous), 0);
    return previous;
}

PlWindow* PlGetFocus() {
    State& s = S();
    return Find(s.focus) ? s.focus : nullptr;
}

PlWindow* PlGetActiveWindow() {
    State& s = S();
    return Find(s.active) ? s.active : nullptr;
}
