// The window system's records: the state, handles and their check, every call of a procedure with
// the message hooks before it, a request to close from the backend, and the shut-down.
#include "platform/WindowSystem.h"

#include "base/Shortage.h"

#include <algorithm>
#include <new>

namespace pl {

PlRect ClientRectInTop(const WindowRecord& r) {
    PlRect c{0, 0, ClientWidth(r), ClientHeight(r)};
    const WindowRecord* w = &r;
    while (w->parent) {
        const WindowRecord* p = Find(w->parent);
        if (!p) return {};
        PlRect inParent = ClientRectInParent(*w);
        c = Offset(c, inParent.left, inParent.top);
        w = p;
    }
    return c;
}

WindowRecord* TopLevelOf(WindowRecord* record) {
    while (record && record->parent) record = Find(record->parent);
    return record;
}

State& S() {
    static State* state = new State; // lives as long as the program: procedures may run at exit
    return *state;
}

WindowRecord* FindLocked(PlWindow* window) {
    uintptr_t v = reinterpret_cast<uintptr_t>(window);
    if (v == 0 || v > 0x7FFFFFFF) return nullptr;
    uint32_t slot = uint32_t(v & 0xFFFF) - 1;
    uint16_t generation = uint16_t(v >> 16);
    State& s = S();
    if (slot >= s.slots.size() || !s.slots[slot] || s.generations[slot] != generation) return nullptr;
    return s.slots[slot].get();
}

WindowRecord* Find(PlWindow* window) {
    if (!window) return nullptr;
    std::lock_guard lock(S().mutex);
    return FindLocked(window);
}

namespace {
thread_local std::vector<PlCallHook> g_callHooks; // this thread's, as its windows are
} // namespace

void CallHooks(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    if (g_callHooks.empty()) return;
    // A copy: a hook may add or remove hooks. A few fit on the stack, so that no message needs
    // memory for them; short of memory for more, the hooks are called where they stand.
    constexpr size_t kOnStack = 8;
    const size_t count = g_callHooks.size();
    if (count <= kOnStack) {
        PlCallHook local[kOnStack];
        std::copy(g_callHooks.begin(), g_callHooks.end(), local);
        for (size_t i = 0; i < count; ++i) local[i](window, message, wparam, lparam);
        return;
    }
    std::vector<PlCallHook> hooks;
    if (TryGrowing([&] { hooks = g_callHooks; })) {
        for (PlCallHook hook : hooks) hook(window, message, wparam, lparam);
        return;
    }
    for (size_t i = 0; i < g_callHooks.size(); ++i) g_callHooks[i](window, message, wparam, lparam);
}

PlResult CallProcedure(WindowRecord* record, unsigned message, PlWParam wparam, PlLParam lparam) {
    // Every call of a window procedure comes through here, the place for message hooks.
    CallHooks(record->handle, message, wparam, lparam);
    PlWindowProc proc = record->procedure;
    return proc ? proc(record->handle, message, wparam, lparam) : 0;
}

void ShutdownWindows() {
    // No procedure runs: at exit, what they would touch may be gone already.
    State& s = S();
    if (s.mainWindow)
        if (WindowRecord* r = Find(s.mainWindow)) KeepMainPixels(*r);
    std::vector<WindowRecord*> records;
    {
        std::lock_guard lock(s.mutex);
        for (auto& slot : s.slots)
            if (slot) records.push_back(slot.get());
    }
    for (WindowRecord* r : records) {
        if (r->native) GetBackend().DestroyTopLevel(r->native);
        r->native = nullptr;
        DropQueuedMessages(*r);
        DropTimers(*r);
    }
    s.kept.clear();
    std::lock_guard lock(s.mutex);
    try {
        s.openAtExit.reserve(records.size());
    } catch (const std::bad_alloc&) {
    }
    for (size_t i = 0; i < s.slots.size(); ++i) {
        if (!s.slots[i]) continue;
        if (s.openAtExit.size() < s.openAtExit.capacity())
            s.openAtExit.push_back(std::move(s.slots[i]));
        else
            s.slots[i].reset();
        s.generations[i] = uint16_t((s.generations[i] + 1) & 0x7FFF);
        if (s.generations[i] == 0) s.generations[i] = 1;
        s.freeSlots.push_back(uint32_t(i));
    }
    for (auto& c : s.classes) c->windows = 0;
    s.topLevels.clear();
    s.windowsToPaint = 0;
    s.focus = s.active = s.capture = nullptr;
}

void BackendCloseRequested(PlWindow* window) {
    PlPostMessage(window, kPlMsgSysCommand, kPlSysCommandClose, 0);
}

} // namespace pl

using namespace pl;

bool operator==(const PlRect& a, const PlRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool PlAddCallHook(PlCallHook hook) {
    using pl::g_callHooks;
    if (!hook || std::find(g_callHooks.begin(), g_callHooks.end(), hook) != g_callHooks.end()) return false;
    g_callHooks.push_back(hook);
    return true;
}

bool PlRemoveCallHook(PlCallHook hook) {
    using pl::g_callHooks;
    auto it = std::find(g_callHooks.begin(), g_callHooks.end(), hook);
    if (it == g_callHooks.end()) return false;
    g_callHooks.erase(it);
    return true;
}
