/*
 * Puts a player procedure in front of the windows that objects own, moves the focus among them
 * with TAB, and hands window messages to a sorted chain of hook routines. HookObjectWindows keeps
 * the replaced procedure, the object and a number as window properties; ObjectWindowProc reads
 * them back until the window's destruction undoes the hook. BuildWindowHookList fills the chain
 * that DispatchWindowHooks walks, and copies the atoms into the run state, so CreateWindowAtoms
 * has to come before it. Message handling works on g_player.currentRunState, which also counts the
 * windows hooked with a callback.
 */
#include "player/shell/ControlWindows.h"

#include "extension-interface/ExtensionEntry.h"
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "platform/Atoms.h"
#include "platform/Input.h"
#include "platform/Keys.h"
#include "player/objects/RichTextObject.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/PlayerGlobals.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Besides naming the owner, this property marks a window as hooked: HookObjectWindows passes over
// a window that has it.
constexpr const char* kPropObject = "krdp";
constexpr const char* kPropProcedure = "kprc";
constexpr const char* kPropCallback = "kspc";
constexpr const char* kPropNumber = "knum";
constexpr uint16_t kFlagAResizePlayArea = 0x0010;

struct Atoms {
    uint16_t object = 0, procedure = 0, callback = 0, number = 0;
};
Atoms g_atoms;

// The object's control window list, when it lies wholly inside the object.
struct WindowList {
    int32_t count = 0;
    PlWindow** windows = nullptr;
};
// An empty list stands for every failure (no object, no offset, a count outside the object), so
// callers just loop zero times. The windows pointer leads into the object's own memory and lasts
// no longer than the object.
WindowList ControlWindowsOf(ObjectHeader* object) {
    if (!object || object->controlWindowListOffset <= 0 || object->size <= 0) return {};
    const int64_t offset = object->controlWindowListOffset, size = object->size;
    int32_t count = 0;
    if (offset + int64_t(sizeof(int32_t)) > size) return {};
    auto* base = reinterpret_cast<uint8_t*>(object);
    std::memcpy(&count, base + offset, sizeof count);
    // The handles follow the count at pointer alignment, as a record {count; handles[]} lays them.
    constexpr int64_t kAlign = alignof(PlWindow*);
    // Rounded up relative to the object's start. With 8-byte pointers, a list at offset 104 has
    // its count at 104 to 107 and its first handle at (108 + 7) / 8 * 8 = 112.
    const int64_t first = (offset + 4 + kAlign - 1) / kAlign * kAlign;
    // Dividing the room left, rather than multiplying the count, keeps a huge count from
    // overflowing. With size 128 and first 112 two handles fit, so a count of 3 gives an empty
    // list.
    if (count <= 0 || count > (size - first) / int64_t(sizeof(PlWindow*))) return {};
    return {count, reinterpret_cast<PlWindow**>(base + first)};
}

// The live objects in table order, no more than the frame counts.
template <typename Visit> bool ForEachLiveObject(FrameRunState* s, Visit visit) {
    if (!s || !s->objectTable) return false;
    int32_t left = s->objectCount;
    for (int32_t n = 0; n < s->maxObjects && left > 0; ++n) {
        ObjectHeader* object = s->objectTable[n].object;
        if (!object) continue;
        --left;
        if (visit(object)) return true;
    }
    return false;
}

bool Focusable(const ObjectHeader* object) {
    return object->flags & ObjectFlags::kControlWindows;
}

void FocusFrameWindow(FrameRunState* s, PlWindow* focus) {
    if (s->frameWindow && focus != s->frameWindow) PlSetFocus(s->frameWindow);
}

intptr_t HookObjectWindowsService(ObjectHeader* object, intptr_t number, intptr_t callback) {
    HookObjectWindows(object, int16_t(number), reinterpret_cast<ControlWindowCallback>(callback));
    return 0;
}

// Runs on the window's last message. The previous procedure is read before its property goes,
// because it is put back on the window and still has to receive this message.
PlResult UnhookObjectWindow(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    auto procedure = reinterpret_cast<PlWindowProc>(PlGetProp(window, kPropProcedure));
    if (procedure) PlSetWindowProc(window, procedure);
    PlRemoveProp(window, kPropProcedure);
    PlRemoveProp(window, kPropObject);
    PlRemoveProp(window, kPropNumber);
    FrameRunState* s = g_player.currentRunState;
    // Only windows hooked with a callback were counted, so the callback property decides whether
    // the count goes down.
    if (s && s->hookedControlWindows > 0 && PlGetProp(window, kPropCallback)) {
        PlRemoveProp(window, kPropCallback);
        --s->hookedControlWindows;
    }
    return procedure ? PlCallWindowProc(procedure, window, message, wparam, lparam) : 0;
}

} // namespace

int CreateWindowAtoms() {
    // The object atom stands for these three: while it is non-zero they are not added again.
    if (!g_atoms.object) {
        g_atoms.object = PlAddAtom(kPropObject);
        g_atoms.procedure = PlAddAtom(kPropProcedure);
        g_atoms.callback = PlAddAtom(kPropCallback);
    }
    g_atoms.number = PlAddAtom(kPropNumber);
    return 0;
}

// Zeroing the atoms makes a second call harmless and lets CreateWindowAtoms add them afresh.
void DeleteWindowAtoms() {
    for (uint16_t* atom : {&g_atoms.number, &g_atoms.object, &g_atoms.procedure, &g_atoms.callback}) {
        if (*atom) PlDeleteAtom(*atom);
        *atom = 0;
    }
}

void HookObjectWindows(ObjectHeader* object, int16_t number, ControlWindowCallback callback) {
    const WindowList list = ControlWindowsOf(object);
    for (int32_t i = 0; i < list.count; ++i) {
        PlWindow* window = list.windows[i];
        // Hooking a window twice would store ObjectWindowProc as its own previous procedure, and
        // passing a message on would then never end.
        if (!window || !PlIsWindow(window) || PlGetProp(window, kPropObject)) continue;
        PlWindowProc previous = PlSetWindowProc(window, ObjectWindowProc);
        PlSetProp(window, kPropProcedure, reinterpret_cast<intptr_t>(previous));
        PlSetProp(window, kPropObject, reinterpret_cast<intptr_t>(object));
        PlSetProp(window, kPropNumber, intptr_t(number));
        if (callback) {
            PlSetProp(window, kPropCallback, reinterpret_cast<intptr_t>(callback));
            if (FrameRunState* s = g_player.currentRunState) ++s->hookedControlWindows;
        }
    }
}

ObjectHeader* GetObjectOfWindow(PlWindow* window, int16_t* number) {
    // The cast brings the sign back: a number stored as -1 is masked to 0xFFFF and read as -1
    // again.
    if (number) *number = int16_t(PlGetProp(window, kPropNumber) & 0xFFFF);
    return reinterpret_cast<ObjectHeader*>(PlGetProp(window, kPropObject));
}

// The callback sees a message first and can swallow it with a non-zero answer, except the destroy
// message, which must reach the unhooking. TAB comes next, and what remains goes to the previous
// procedure.
PlResult ObjectWindowProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    FrameRunState* s = g_player.currentRunState;
    if (!s) {
        // Nothing plays: the window still goes back to its own procedure when it is destroyed.
        return message == kPlMsgNcDestroy ? UnhookObjectWindow(window, message, wparam, lparam) : 0;
    }
    if (s->hookedControlWindows > 0)
        if (auto callback = reinterpret_cast<ControlWindowCallback>(PlGetProp(window, kPropCallback)))
            if (callback(s, window, message, wparam, lparam) && message != kPlMsgNcDestroy) return 0;
    if (message == kPlMsgNcDestroy) return UnhookObjectWindow(window, message, wparam, lparam);
    if (message == kPlMsgKeyDown && wparam == kPlKeyTab) {
        int16_t number;
        if (ObjectHeader* object = GetObjectOfWindow(window, &number)) {
            // The control never sees TAB: it moves the focus, or does nothing.
            if (Focusable(object)) {
                // The object may belong to another frame than the current one; the search has to
                // walk the table that holds it.
                FrameRunState* owner = object->frameRunState ? object->frameRunState : s;
                if (PlGetKeyState(kPlKeyShift) < 0)
                    FocusPreviousControlWindow(owner);
                else
                    FocusNextControlWindow(owner);
            }
            return 0;
        }
    }
    auto procedure = reinterpret_cast<PlWindowProc>(PlGetProp(window, kPropProcedure));
    return procedure ? PlCallWindowProc(procedure, window, message, wparam, lparam) : 0;
}

// Two walks: the first finds the place after the focus, the second the first usable window from
// there. With A holding two windows and B one, focus on A's first starts at A, place 1; on A's
// second, at B, place 0. Past the last window the frame window takes the focus and the answer is
// 0; the next TAB, finding the focus in no list, starts from the beginning.
int FocusNextControlWindow(FrameRunState* s) {
    PlWindow* focus = PlGetFocus();
    // Where the focus is fixes where the search starts, whatever the owner's flags.
    ObjectHeader* startObject = nullptr;
    int32_t startPlace = 0;
    bool afterFocus = false;
    ForEachLiveObject(s, [&](ObjectHeader* object) {
        if (afterFocus) {
            startObject = object;
            return true;
        }
        const WindowList list = ControlWindowsOf(object);
        // The test for a null focus keeps an empty slot in a list from passing for the focused
        // window.
        for (int32_t i = 0; i < list.count; ++i)
            if (list.windows[i] == focus && focus) {
                if (i + 1 < list.count) {
                    startObject = object;
                    startPlace = i + 1;
                    return true;
                }
                afterFocus = true; // from the next object's first place
                return false;
            }
        return false;
    });
    // When the focus was on the last object's last window, afterFocus is set without a
    // startObject; the second walk then finds nothing instead of wrapping round.
    const bool fromStart = !startObject && !afterFocus;
    bool searching = fromStart;
    PlWindow* found = nullptr;
    ForEachLiveObject(s, [&](ObjectHeader* object) {
        int32_t place = 0;
        // The start place holds for the start object only; later objects are searched from place
        // 0. A start object that is not focusable still turns the search on for those behind it.
        if (object == startObject) searching = true, place = startPlace;
        if (!searching || !Focusable(object)) return false;
        const WindowList list = ControlWindowsOf(object);
        for (int32_t i = place; i < list.count; ++i)
            if (list.windows[i]) {
                found = list.windows[i];
                return true;
            }
        return false;
    });
    if (found) {
        PlSetFocus(found);
        return 1;
    }
    FocusFrameWindow(s, focus);
    return 0;
}

// Remembers the latest usable window until the walk meets the focus. A focus in no list lets the
// walk run out, which gives the frame's last window; a focus on the first leaves nothing, and the
// frame window takes it.
int FocusPreviousControlWindow(FrameRunState* s) {
    PlWindow* focus = PlGetFocus();
    PlWindow* previous = nullptr;
    ForEachLiveObject(s, [&](ObjectHeader* object) {
        const WindowList list = ControlWindowsOf(object);
        for (int32_t i = 0; i < list.count; ++i) {
            if (list.windows[i] == focus && focus) return true;
            if (Focusable(object) && list.windows[i]) previous = list.windows[i];
        }
        return false;
    });
    if (previous) {
        PlSetFocus(previous);
        return 1;
    }
    FocusFrameWindow(s, focus);
    return 0;
}

void BuildWindowHookList(FrameRunState* s) {
    if (!s) return;
    s->atomKnum = g_atoms.number;
    s->atomKrdp = g_atoms.object;
    s->atomKprc = g_atoms.procedure;
    s->services.HookObjectWindowsService = HookObjectWindowsService;
    s->windowHooks.count = 0;
    struct Hook {
        WindowHookRoutine routine;
        uint8_t priority;
    };
    std::vector<Hook> hooks;
    // Added before the extensions, so at equal priority the rich text hook runs ahead of them.
    if (FrameUsesRichText(s)) hooks.push_back({RichTextScrollHook, kRichTextHookPriority});
    const ExtensionSlots slots = ExtensionSlotsOf(s->app);
    for (uint32_t i = 0; i < slots.count; ++i) {
        const ExtensionEntry& entry = slots.entries[i];
        const ExtensionRunRecord& run = slots.runRecords[i];
        if (entry.module && run.CreateRunObject && (run.info.flags & ExtensionRunInfoFlags::kWantsFrameMessages) && entry.WindowProc)
            hooks.push_back({entry.WindowProc, run.info.hookPriority});
    }
    // Ascending priority; equal ones keep the order they were added in.
    std::stable_sort(hooks.begin(), hooks.end(), [](const Hook& a, const Hook& b) { return a.priority < b.priority; });
    // The cut comes after the sort, so what does not fit is the hooks with the highest priority
    // numbers.
    const size_t count = std::min<size_t>(hooks.size(), kWindowHookCapacity);
    for (size_t i = 0; i < count; ++i) s->windowHooks.routines[i] = hooks[i].routine;
    s->windowHooks.count = int16_t(count);
}

int DispatchWindowHooks(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    FrameRunState* s = g_player.currentRunState;
    if (!s) return 0;
    // TAB is eaten only when a control window took the focus; when the search fell back to the
    // frame window, the hooks still get the key.
    if (message == kPlMsgKeyDown && wparam == kPlKeyTab && s->controlWindowObjects > 0) {
        const int moved =
            PlGetKeyState(kPlKeyShift) < 0 ? FocusPreviousControlWindow(s) : FocusNextControlWindow(s);
        if (moved) return WindowHookResult::kEaten;
    }
    if (message == kPlMsgSize && s->app && (s->app->header.flagsA & kFlagAResizePlayArea) && s->firstLoopDrawn)
        RedisplayAllObjects(s);
    // The answer is that of the last routine run, cut to 16 bits, or 0 when none ran. A routine
    // whose answer has the kEndsChain bit keeps the later ones from seeing the message.
    int result = 0;
    const int count = std::clamp<int>(s->windowHooks.count, 0, kWindowHookCapacity);
    for (int i = 0; i < count; ++i) {
        WindowHookRoutine routine = s->windowHooks.routines[i];
        if (!routine) continue;
        result = int16_t(routine(s, window, message, intptr_t(wparam), lparam));
        if (result & WindowHookResult::kEndsChain) break;
    }
    return result;
}

void SetCursorShowCount(FrameRunState* s, int target) {
    // The count is learned only by changing it, so the first call may overshoot and a loop steps
    // back: from 0 with target 0 it goes to 1, then to 0 again.
    int c = PlShowCursor(target >= 0);
    while (c > target) c = PlShowCursor(false);
    while (c < target) c = PlShowCursor(true);
    if (s) s->cursorShowCount = int16_t(c);
}

// Pairs with ReleaseMouseCapture, which puts the pointer back where it was saved here. Both do
// nothing while mousePlayers is 0, so the release must run before that count is cleared, or the
// cursor stays hidden and the capture held.
void CaptureMouse(FrameRunState* s) {
    if (!s || !s->mousePlayers) return;
    PlPoint p;
    PlGetCursorPos(&p);
    s->savedCursorX = p.x;
    s->savedCursorY = p.y;
    PlSetCapture(s->frameWindow);
    SetCursorShowCount(s, -1);
}

void ReleaseMouseCapture(FrameRunState* s) {
    if (!s || !s->mousePlayers) return;
    SetCursorShowCount(s, 0);
    PlReleaseCapture();
    PlSetCursorPos(s->savedCursorX, s->savedCursorY);
}
