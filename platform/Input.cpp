// Keyboard and mouse input: the key state, routing to windows, double clicks, the cursor and
// the capture.
#include "platform/Input.h"

#include "platform/Internal.h"
#include "platform/Keys.h"

#include <cstdlib>

namespace pl {
namespace {

// Turns raw keys, mouse moves, clicks and wheel turns into messages queued for one target window.
// The key and mouse functions first record what changed in the shared State (keysNow, cursor),
// then offer the input to the backend's overlay, and only when it declines do they pick a target
// and call QueueInput. Keys and the wheel go to KeyTarget's window, moves and buttons to
// MouseTarget's, where a capture overrides the hit test. The PlSimulate functions feed the same
// entry points, and the other Pl functions read or change the same State.
constexpr uint8_t kDown = 0x80, kToggled = 0x01;
constexpr uint64_t kDoubleClickMs = 500;

// Messages and the overlay get this side-less code, while keysNow keeps an entry for the exact
// side as well.
int GenericKey(int vk) {
    switch (vk) {
        case kPlKeyLeftShift:
        case kPlKeyRightShift: return kPlKeyShift;
        case kPlKeyLeftControl:
        case kPlKeyRightControl: return kPlKeyControl;
        case kPlKeyLeftAlt:
        case kPlKeyRightAlt: return kPlKeyAlt;
        default: return vk;
    }
}

// The toggle bit flips only on a change from up to down, so auto-repeat leaves it alone: from 0x00
// a press gives 0x81, a repeat 0x81, the release 0x01 and the next press 0x80.
void SetKey(std::array<uint8_t, 256>& keys, int vk, bool down) {
    if (down) {
        if (!(keys[vk] & kDown)) keys[vk] ^= kToggled;
        keys[vk] |= kDown;
    } else {
        keys[vk] &= uint8_t(~kDown);
    }
}

// Shift and Control are read from their side-less entries, which InputKey keeps up to date for
// both sides.
unsigned MouseFlags(const std::array<uint8_t, 256>& keys) {
    unsigned f = 0;
    if (keys[kPlKeyLButton] & kDown) f |= kPlMouseFlagLeft;
    if (keys[kPlKeyRButton] & kDown) f |= kPlMouseFlagRight;
    if (keys[kPlKeyMButton] & kDown) f |= kPlMouseFlagMiddle;
    if (keys[kPlKeyShift] & kDown) f |= kPlMouseFlagShift;
    if (keys[kPlKeyControl] & kDown) f |= kPlMouseFlagControl;
    return f;
}

// The deepest visible window whose client area holds the screen point, and the point in its
// client coordinates. A disabled window takes no mouse input; neither does a frame.
PlWindow* HitTest(PlPoint screen, PlPoint* client) {
    std::vector<PlWindow*> tops = S().topLevels;
    // The first visible window that contains the point settles the search, even when the answer is
    // null: a disabled window or a frame still covers the windows behind it.
    for (PlWindow* t : tops) {
        WindowRecord* w = Find(t);
        if (!w || !w->Visible() || w->minimized || !w->rect.Contains(screen)) continue;
        if (w->style & kPlStyleDisabled) return nullptr;
        PlPoint o = ClientOriginOnScreen(*w);
        PlPoint local{screen.x - o.x, screen.y - o.y};
        if (!PlRect{0, 0, ClientRectInParent(*w).Width(), ClientRectInParent(*w).Height()}.Contains(local))
            return nullptr;
        // Each pass goes one level down. The first matching child in list order wins, and the loop
        // then starts again with that child's own children.
        for (bool descended = true; descended;) {
            descended = false;
            for (PlWindow* c : w->children) {
                WindowRecord* cr = Find(c);
                if (!cr || !cr->Visible() || !cr->rect.Contains(local)) continue;
                if (cr->style & kPlStyleDisabled) return nullptr;
                PlRect cc = ClientRectInParent(*cr);
                if (!cc.Contains(local)) return nullptr;
                // The point moves into the child's client coordinates: with the child's client
                // area at (10, 20), (15, 50) becomes (5, 30).
                local = {local.x - cc.left, local.y - cc.top};
                w = cr;
                descended = true;
                break;
            }
        }
        *client = local;
        return w->handle;
    }
    return nullptr;
}

// The capturing window gets the input even with the cursor outside it, so its client coordinates
// can be negative. A capture handle that Find no longer knows falls back to the hit test. The
// point is written only when a window is returned.
PlWindow* MouseTarget(PlPoint* client) {
    State& s = S();
    if (WindowRecord* c = Find(s.capture)) {
        PlPoint o = ClientOriginOnScreen(*c);
        *client = {s.cursor.x - o.x, s.cursor.y - o.y};
        return c->handle;
    }
    return HitTest(s.cursor, client);
}

PlWindow* KeyTarget() {
    State& s = S();
    if (Find(s.focus)) return s.focus;
    if (Find(s.active)) return s.active;
    return nullptr;
}

} // namespace

// Updates the key's own entry and the side-less one, works out the message and its data from the
// new state, and then sends both under the side-less code.
void InputKey(int vk, bool down, int scanCode, bool extended) {
    if (vk <= 0 || vk > 255) return;
    State& s = S();
    // Must be read before SetKey changes the entry; it tells a repeat from a first press.
    bool wasDown = s.keysNow[vk] & kDown;
    int generic = GenericKey(vk);
    SetKey(s.keysNow, vk, down);
    if (generic != vk) {
        // The side-less code is down while either side is.
        int left = generic == kPlKeyShift     ? kPlKeyLeftShift
                   : generic == kPlKeyControl ? kPlKeyLeftControl
                                              : kPlKeyLeftAlt;
        // Relies on each right-hand code following its left-hand one. With both Shift keys held,
        // releasing one leaves the side-less entry down.
        bool either = (s.keysNow[left] & kDown) || (s.keysNow[left + 1] & kDown);
        SetKey(s.keysNow, generic, either);
    }
    bool alt = s.keysNow[kPlKeyAlt] & kDown, ctrl = s.keysNow[kPlKeyControl] & kDown;
    // Alt with a key is a system key, unless Control is held too (Alt Gr), as is F10.
    bool system = (alt && !ctrl) || generic == kPlKeyF10 || (generic == kPlKeyAlt && !ctrl);
    unsigned message =
        down ? (system ? kPlMsgSysKeyDown : kPlMsgKeyDown) : (system ? kPlMsgSysKeyUp : kPlMsgKeyUp);
    // The scan code takes bits 16 to 23 above a low word of 1: 0x1E gives 0x001E0001.
    uint32_t data = 1 | (uint32_t(scanCode & 0xFF) << 16);
    if (extended) data |= kPlKeyDataExtended;
    if (system && alt) data |= kPlKeyDataAltDown;
    if (!down)
        data |= kPlKeyDataWasDown | kPlKeyDataReleased;
    else if (wasDown)
        data |= kPlKeyDataWasDown;
    // The state is already updated here, so PlGetAsyncKeyState also reports keys the overlay
    // takes.
    if (GetBackend().OverlayKey(generic, down)) return;
    if (PlWindow* target = KeyTarget()) QueueInput(target, message, PlWParam(generic), PlLParam(data), false);
}

// Changes the key state alone: no message is queued and the overlay isn't asked.
void HoldMouseButton(int button, bool down) {
    SetKey(S().keysNow, button, down);
}

void InputMouseMove(int screenX, int screenY) {
    State& s = S();
    s.cursor = {screenX, screenY};
    if (GetBackend().OverlayPointer(screenX, screenY)) return;
    PlPoint c;
    if (PlWindow* target = MouseTarget(&c))
        QueueInput(target, kPlMsgMouseMove, MouseFlags(s.keysNow), PlMakeLParam(c.x, c.y), true);
}

void InputMouseButton(int button, bool down) {
    unsigned downMessage;
    switch (button) {
        case kPlKeyLButton: downMessage = kPlMsgLButtonDown; break;
        case kPlKeyRButton: downMessage = kPlMsgRButtonDown; break;
        case kPlKeyMButton: downMessage = kPlMsgMButtonDown; break;
        default: return;
    }
    State& s = S();
    SetKey(s.keysNow, button, down);
    if (GetBackend().OverlayButton(button, down)) return;
    PlPoint c;
    PlWindow* target = MouseTarget(&c);
    if (!target) return;
    // Each button's messages lie in a row: down, up at +1, double click at +2.
    unsigned message = down ? downMessage : downMessage + 1;
    if (down) {
        WindowRecord* top = TopLevelOf(Find(target));
        if (top && s.active != top->handle && !Find(s.capture)) {
            // The handle is kept apart because the window procedure runs next and may destroy the
            // window along with its record.
            PlWindow* topHandle = top->handle;
            PlResult answer = CallProcedure(top, kPlMsgMouseActivate, reinterpret_cast<PlWParam>(topHandle),
                                            PlMakeLParam(1, int(message)));
            if (answer == kPlMouseActivate || answer == kPlMouseActivateAndEat) ActivateWindow(topHandle);
            // An eaten press queues nothing and leaves lastClick as it was.
            if (answer == kPlMouseActivateAndEat || answer == kPlMouseNoActivateAndEat) return;
            // The procedure and the activation may have moved or closed windows, so the target and
            // its client point are looked up afresh.
            if (!(target = MouseTarget(&c))) return;
        }
        MdiChildClicked(target);
        if (!(target = MouseTarget(&c))) return;
        WindowRecord* r = Find(target);
        uint64_t now = Now();
        const auto& last = s.lastClick;
        int dx = std::abs(s.cursor.x - last.at.x), dy = std::abs(s.cursor.y - last.at.y);
        // A double click needs a class that asks for it, the same window and button, at most 500
        // ms, and at most half the metric each way: a width of 4 allows 2 pixels left or right.
        if ((r->windowClass->style & kPlClassDoubleClicks) && last.window == target &&
            last.message == downMessage && now - last.time <= kDoubleClickMs &&
            dx <= GetBackend().Metric(kPlMetricDoubleClickWidth) / 2 &&
            dy <= GetBackend().Metric(kPlMetricDoubleClickHeight) / 2) {
            message = downMessage + 2;
            // Clearing the record makes a third quick press a plain one: presses at 0, 200 and 400
            // ms give down, double, down.
            s.lastClick = {};
        } else {
            s.lastClick = {target, downMessage, now, s.cursor};
        }
    }
    QueueInput(target, message, MouseFlags(s.keysNow), PlMakeLParam(c.x, c.y), false);
}

void InputMouseWheel(int delta) {
    State& s = S();
    // The delta travels as a signed 16-bit value in the high word, hence the clamp.
    delta = delta < -32768 ? -32768 : delta > 32767 ? 32767 : delta;
    if (GetBackend().OverlayWheel(delta / 120)) return;
    PlWindow* target = KeyTarget();
    if (!target) return;
    // Narrowing to 16 bits first keeps the sign from spreading: -120 becomes 0xFF88 in the high
    // word, with the mouse flags below it. Unlike the other mouse messages, this one carries
    // screen coordinates.
    PlWParam w = (PlWParam(uint16_t(int16_t(delta))) << 16) | MouseFlags(s.keysNow);
    QueueInput(target, kPlMsgMouseWheel, w, PlMakeLParam(s.cursor.x, s.cursor.y), false);
}

} // namespace pl

using namespace pl;

// Reads keysTaken, not the live keysNow. A key that is down and toggled (0x81) gives 0x8001, which
// is negative as a 16-bit value.
int16_t PlGetKeyState(int virtualKey) {
    if (virtualKey <= 0 || virtualKey > 255) return 0;
    uint8_t k = S().keysTaken[size_t(virtualKey)];
    return int16_t(uint16_t(((k & kDown) ? 0x8000 : 0) | (k & kToggled)));
}

int16_t PlGetAsyncKeyState(int virtualKey) {
    if (virtualKey <= 0 || virtualKey > 255) return 0;
    return int16_t(uint16_t((S().keysNow[size_t(virtualKey)] & kDown) ? 0x8000 : 0));
}

bool PlGetCursorPos(PlPoint* screenPoint) {
    if (!screenPoint) return false;
    GetBackend();
    *screenPoint = S().cursor;
    return true;
}

// Calls InputMouseMove itself, so State's cursor is up to date on return and the overlay and
// capture apply as for a device move.
bool PlSetCursorPos(int screenX, int screenY) {
    GetBackend().WarpCursor(screenX, screenY);
    InputMouseMove(screenX, screenY);
    return true;
}

int PlShowCursor(bool show) {
    State& s = S();
    bool wasShown = s.cursorCount >= 0;
    s.cursorCount += show ? 1 : -1;
    bool shown = s.cursorCount >= 0;
    // The backend is told only when the count crosses between 0 and -1: hiding twice from 0 gives
    // -1, then -2, and one show (-1) still leaves it hidden.
    if (shown != wasShown) GetBackend().SetCursorVisible(shown);
    return s.cursorCount;
}

PlWindow* PlSetCapture(PlWindow* window) {
    State& s = S();
    if (window && !Find(window)) return nullptr;
    PlWindow* previous = Find(s.capture) ? s.capture : nullptr;
    // Set before the message below goes out, so the previous holder's procedure already sees the
    // new capture. An unknown window has been turned away above with the capture unchanged.
    s.capture = window;
    GetBackend().SetMouseCapture(window != nullptr);
    if (previous && previous != window)
        PlSendMessage(previous, kPlMsgCaptureChanged, 0, reinterpret_cast<PlLParam>(window));
    return previous;
}

bool PlReleaseCapture() {
    State& s = S();
    PlWindow* previous = Find(s.capture) ? s.capture : nullptr;
    // Cleared before the message, so a handler that calls PlReleaseCapture again finds no holder
    // and sends no second message.
    s.capture = nullptr;
    GetBackend().SetMouseCapture(false);
    if (previous) PlSendMessage(previous, kPlMsgCaptureChanged, 0, 0);
    return true;
}

PlWindow* PlGetCapture() {
    State& s = S();
    return Find(s.capture) ? s.capture : nullptr;
}

void PlSimulateKey(int virtualKey, bool down) {
    GetBackend();
    // The range test relies on the paging, Home, End and arrow codes lying in one row from Page Up
    // to the down arrow.
    bool extended = (virtualKey >= kPlKeyPageUp && virtualKey <= kPlKeyDown) || virtualKey == kPlKeyInsert ||
                    virtualKey == kPlKeyDelete || virtualKey == kPlKeyRightControl ||
                    virtualKey == kPlKeyRightAlt;
    InputKey(virtualKey, down, 0, extended);
}

void PlSimulateMouseMove(int screenX, int screenY) {
    GetBackend();
    InputMouseMove(screenX, screenY);
}

void PlSimulateMouseButton(int button, bool down) {
    GetBackend();
    InputMouseButton(button, down);
}

void PlSimulateMouseWheel(int delta) {
    GetBackend();
    InputMouseWheel(delta);
}
