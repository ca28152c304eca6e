// Windows made and destroyed, the tree of parents, owners and children, and the values each window
// keeps (procedure, styles, user data, extra bytes, text).
#include "base/Shortage.h"
#include "platform/Menu.h"
#include "platform/Text.h"
#include "platform/WindowSystem.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace pl {
namespace {

// Makes and destroys windows and keeps the tree they form. PlCreateWindow fills a record, files it
// in a slot, links it at the front of its parent's children or of the top-level windows, and only
// then sends the creation messages; PlDestroyWindow sends its messages first and unlinks and frees
// last. A window procedure may destroy windows, its own included, so after a call of one the
// record is looked up again by handle. The getters and setters use the same lookup and answer zero
// or empty for a stale handle.
constexpr uint32_t kMaxSlots = 0xFFFE; // a handle fits in 31 bits: generation << 16 | slot + 1

// Slot 4 in generation 2 gives 0x00020005. The slot is stored plus one, as FindLocked takes it off
// again, and the mask keeps the value within the 0x7FFFFFFF that FindLocked accepts.
PlWindow* MakeHandle(uint32_t slot, uint16_t generation) {
    return reinterpret_cast<PlWindow*>(uintptr_t((uint32_t(generation & 0x7FFF) << 16) | (slot + 1)));
}

// Each default is taken by itself: on a screen 1600 wide, a default x is 200 and a default width
// 1200. Sizes are clamped to 0..kMaxTopLevelSize, positions are not.
PlRect DefaultTopLevelRect(const PlCreateWindowInfo& info) {
    int sw = PlGetSystemMetric(kPlMetricScreenWidth), sh = PlGetSystemMetric(kPlMetricScreenHeight);
    int x = info.x == kPlUseDefault ? sw / 8 : info.x;
    int y = info.y == kPlUseDefault ? sh / 8 : info.y;
    int w = info.width == kPlUseDefault ? sw * 3 / 4 : info.width;
    int h = info.height == kPlUseDefault ? sh * 3 / 4 : info.height;
    return {x, y, x + ClampSize(w, kMaxTopLevelSize), y + ClampSize(h, kMaxTopLevelSize)};
}

// Destroys the record, so r is dangling afterwards. The raised generation makes old handles to the
// slot fail in FindLocked; after 0x7FFF it goes back to 1, not 0.
void FreeSlot(WindowRecord* r) {
    State& s = S();
    // Read before the reset below, which destroys the record that holds the handle.
    uint32_t slot = uint32_t((reinterpret_cast<uintptr_t>(r->handle) & 0xFFFF) - 1);
    std::lock_guard lock(s.mutex);
    s.slots[slot].reset();
    s.generations[slot] = uint16_t((s.generations[slot] + 1) & 0x7FFF);
    if (s.generations[slot] == 0) s.generations[slot] = 1;
    // A slot that cannot be filed is not used again.
    TryGrowing([&] { s.freeSlots.push_back(slot); });
}

// A value a window keeps, or the empty value for a handle that is no window.
template <class T> T Field(PlWindow* window, T WindowRecord::*field) {
    WindowRecord* r = Find(window);
    return r ? r->*field : T{};
}

// Sets it; answers the old one (the empty value for a handle that is no window).
template <class T> T ExchangeField(PlWindow* window, T WindowRecord::*field, T value) {
    WindowRecord* r = Find(window);
    return r ? std::exchange(r->*field, value) : T{};
}

} // namespace

// The top-level list is also the answer when the parent's record is gone, so a caller must be
// ready not to find the window in it.
std::vector<PlWindow*>& SiblingList(WindowRecord& r) {
    if (r.parent)
        if (WindowRecord* p = Find(r.parent)) return p->children;
    return S().topLevels;
}

void BringToFront(WindowRecord& r) {
    auto& list = SiblingList(r);
    auto it = std::find(list.begin(), list.end(), r.handle);
    if (it == list.end() || it == list.begin()) return;
    list.erase(it);
    // The erase has just left room for this, so the insert needs no memory.
    list.insert(list.begin(), r.handle);
}

// Walks up from w through the parents; owners are not followed. A null w gives false.
bool InSubtree(PlWindow* w, PlWindow* root) {
    for (WindowRecord* r = Find(w); r; r = r->parent ? Find(r->parent) : nullptr)
        if (r->handle == root) return true;
    return false;
}

} // namespace pl

using namespace pl;

// Until the record moves into its slot, a failure just drops it with the unique_ptr; after that,
// giving up goes through PlDestroyWindow, which unlinks and frees it. The procedure can refuse the
// window by answering 0 to kPlMsgNcCreate or -1 to kPlMsgCreate.
PlWindow* PlCreateWindow(const PlCreateWindowInfo& info) {
    auto shortage = []() -> PlWindow* { return nullptr; }; // memory ran short: no window
    Backend& backend = GetBackend();
    State& s = S();
    ClassRecord* wc = FindClass(info.className);
    if (!wc) return nullptr;
    bool child = (info.style & kPlStyleChild) != 0;
    WindowRecord* parent = Find(info.parent);
    if (child && !parent) return nullptr;

    std::unique_ptr<WindowRecord> record(new (std::nothrow) WindowRecord);
    if (!record) return shortage();
    WindowRecord* r = record.get();
    auto& siblings = child ? parent->children : s.topLevels;
    // Everything the record needs grows here, before the window exists: short of memory, no
    // window is made.
    if (!TryGrowing([&] {
            r->title = std::string(info.title);
            r->extra.assign(size_t(wc->extraBytes), 0);
            siblings.reserve(siblings.size() + 1);
        }))
        return shortage();
    r->windowClass = wc;
    r->procedure = wc->procedure;
    // The visible bit is held back so that the window starts hidden; it is read from info again
    // after the creation messages.
    r->style = info.style & ~kPlStyleVisible;
    r->exStyle = info.exStyle;
    r->id = info.id;
    r->queue = &ThisQueue();
    r->insets = ComputeInsets(r->style, r->exStyle);
    if (child) {
        r->parent = parent->handle;
        int x = info.x == kPlUseDefault ? 0 : info.x, y = info.y == kPlUseDefault ? 0 : info.y;
        int w = info.width == kPlUseDefault ? 0 : info.width,
            h = info.height == kPlUseDefault ? 0 : info.height;
        r->rect = {x, y, x + ClampSize(w, kMaxChildSize), y + ClampSize(h, kMaxChildSize)};
    } else {
        // For a window that is no child, info.parent names the owner. It is raised to its
        // top-level window, which PlDestroyWindow counts on: it looks for owned windows only when
        // a top-level one goes.
        if (parent) r->owner = TopLevelOf(parent)->handle;
        r->rect = DefaultTopLevelRect(info);
    }
    r->restoreRect = r->rect;
    {
        std::lock_guard lock(s.mutex);
        uint32_t slot;
        if (!s.freeSlots.empty()) {
            // Taken from the front while FreeSlot files at the back, so the slot freed longest ago
            // is used first.
            slot = s.freeSlots.front();
            s.freeSlots.pop_front();
        } else {
            if (s.slots.size() >= kMaxSlots) return nullptr;
            slot = uint32_t(s.slots.size());
            if (!TryGrowing([&] {
                    s.generations.reserve(slot + 1);
                    s.slots.emplace_back();
                    s.generations.push_back(1);
                })) {
                // Either list may have grown before memory ran out. Both go back to the same
                // length, as FindLocked checks an index against slots and then uses it in
                // generations.
                s.slots.resize(slot);
                s.generations.resize(slot);
                return shortage();
            }
        }
        r->handle = MakeHandle(slot, s.generations[slot]);
        // The slot owns the record from here on; r still points at the same object.
        s.slots[slot] = std::move(record);
    }
    PlWindow* h = r->handle;
    wc->windows++;
    siblings.insert(siblings.begin(), h); // in the room reserved
    if (!child) {
        PlRect client = ClientRectInParent(*r);
        std::string title;
        if (!TryGrowing([&] { title = PlCp1252ToUtf8(r->title); })) {
            // This sends the destroy messages too, so a procedure can get kPlMsgDestroy without
            // having had kPlMsgNcCreate.
            PlDestroyWindow(h);
            return shortage();
        }
        r->native = backend.CreateTopLevel(h, client, r->style, title);
        if (!r->native) {
            PlDestroyWindow(h);
            return nullptr;
        }
        if (!FitPixels(*r)) {
            PlDestroyWindow(h);
            return shortage();
        }
    }
    // A copy, so that a procedure writing through the message does not change the caller's info.
    // It lives in this call only, so the pointer must not be kept.
    PlCreateWindowInfo given = info;
    PlLParam lp = reinterpret_cast<PlLParam>(&given);
    if (CallProcedure(r, kPlMsgNcCreate, 0, lp) == 0 || !(r = Find(h))) {
        // When the window is already gone, this finds no record and does nothing.
        PlDestroyWindow(h);
        return nullptr;
    }
    if (CallProcedure(r, kPlMsgCreate, 0, lp) == -1 || !(r = Find(h))) {
        PlDestroyWindow(h);
        return nullptr;
    }
    // Measured after kPlMsgCreate, whose handler may have changed the window; both messages below
    // use this one measurement.
    PlRect client = ClientRectInParent(*r);
    CallProcedure(r, kPlMsgSize, kPlSizeRestored, PlMakeLParam(client.Width(), client.Height()));
    if (!(r = Find(h))) return nullptr;
    CallProcedure(r, kPlMsgMove, 0, PlMakeLParam(client.left, client.top));
    if (!(r = Find(h))) return nullptr;
    // Maximize wins when both bits are set.
    if (info.style & kPlStyleMaximize)
        ShowWindowInternal(r, kPlShowMaximized);
    else if (info.style & kPlStyleMinimize)
        ShowWindowInternal(r, kPlShowMinNoActive);
    if (!(r = Find(h))) return nullptr;
    // The test of r->Visible() passes over a window that was already shown, by the step above or
    // by its own procedure.
    if ((info.style & kPlStyleVisible) && !r->Visible()) ShowWindowInternal(r, child ? kPlShowNA : kPlShow);
    if (child && Find(h)) MdiChildEvent(h, MdiEvent::kCreated);
    return Find(h) ? h : nullptr;
}

// A parent gets kPlMsgDestroy before its children are destroyed and kPlMsgNcDestroy after. The
// destroying flag is set before any message, so a nested call for the same window returns false
// instead of starting again. True is also the answer when the record vanishes midway.
bool PlDestroyWindow(PlWindow* window) {
    WindowRecord* r = Find(window);
    if (!r || r->destroying) return false;
    State& s = S();
    r->destroying = true;
    // Owned top-level windows go first, as they cannot outlive their owner.
    if (r->TopLevel()) {
        // Collected first, as each destruction takes a window out of s.topLevels and would upset a
        // loop over it.
        std::vector<PlWindow*> owned;
        for (PlWindow* w : s.topLevels)
            if (WindowRecord* o = Find(w); o && o->owner == window) owned.push_back(w);
        for (PlWindow* w : owned) PlDestroyWindow(w);
        if (!(r = Find(window))) return true;
    }
    if (r->Visible()) {
        r->style &= ~kPlStyleVisible;
        if (r->native) GetBackend().SetVisible(r->native, false);
        if (r->parent)
            if (WindowRecord* p = Find(r->parent)) Invalidate(*p, &r->rect, true);
    }
    if (InSubtree(s.capture, window)) s.capture = nullptr;
    // Focus passes to the parent, or to nothing when the parent is going as well. The state is set
    // directly, with no message sent from here.
    if (InSubtree(s.focus, window)) {
        WindowRecord* p = r->parent ? Find(r->parent) : nullptr;
        s.focus = p && !p->destroying ? p->handle : nullptr;
    }
    if (s.active == window) s.active = nullptr;
    if (r->parent) MdiChildEvent(window, MdiEvent::kDestroying);
    if (!(r = Find(window))) return true;
    CallProcedure(r, kPlMsgDestroy, 0, 0);
    if (!(r = Find(window))) return true;
    // A copy, as each child takes itself out of r->children while it goes.
    std::vector<PlWindow*> children = r->children;
    for (PlWindow* c : children) PlDestroyWindow(c);
    if (!(r = Find(window))) return true;
    CallProcedure(r, kPlMsgNcDestroy, 0, 0);
    if (!(r = Find(window))) return true;

    // After the last message, so that timers and posted messages the procedure added while going
    // are dropped too.
    DropTimers(*r);
    DropQueuedMessages(*r);
    auto& siblings = SiblingList(*r);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    // Done while the record can still be found, since InSubtree looks up lastFocus by its handle.
    for (PlWindow* w : s.topLevels)
        if (WindowRecord* t = Find(w); t && InSubtree(t->lastFocus, window)) t->lastFocus = nullptr;
    // Must come before DropKept gives up the copies put off and before the record goes with its
    // pixels.
    KeepMainPixels(*r);
    DropKept(window);
    if (r->menu) {
        SetMenuShownBy(r->menu, nullptr);
        DestroyShownMenu(r->menu);
        r->menu = nullptr;
    }
    if (r->native) GetBackend().DestroyTopLevel(r->native);
    r->native = nullptr;
    // Otherwise a window still waiting for paint would stay in the count after its record is gone.
    SetUpdate(*r, false);
    r->windowClass->windows--;
    // Last, as r is gone after it.
    FreeSlot(r);
    return true;
}

bool PlIsWindow(PlWindow* window) {
    return Find(window) != nullptr;
}

PlWindow* PlGetParent(PlWindow* window) {
    return Field(window, &WindowRecord::parent);
}

// PlCreateWindow sets either a parent or an owner, so an owned window made there has no parent.
PlWindow* PlGetOwner(PlWindow* window) {
    return Field(window, &WindowRecord::owner);
}

PlWindow* PlGetTopLevel(PlWindow* window) {
    WindowRecord* r = TopLevelOf(Find(window));
    return r ? r->handle : nullptr;
}

PlWindow* PlGetTopWindow(PlWindow* parent) {
    GetBackend();
    if (!parent) return S().topLevels.empty() ? nullptr : S().topLevels.front();
    WindowRecord* r = Find(parent);
    return r && !r->children.empty() ? r->children.front() : nullptr;
}

// Lists run front first, so this is the next window behind; null at the back.
PlWindow* PlGetNextWindow(PlWindow* window) {
    WindowRecord* r = Find(window);
    if (!r) return nullptr;
    auto& list = SiblingList(*r);
    auto it = std::find(list.begin(), list.end(), window);
    if (it == list.end() || ++it == list.end()) return nullptr;
    return *it;
}

std::string PlGetClassName(PlWindow* window) {
    WindowRecord* r = Find(window);
    return r ? r->windowClass->name : std::string();
}

intptr_t PlGetWindowId(PlWindow* window) {
    return Field(window, &WindowRecord::id);
}

PlWindowProc PlGetWindowProc(PlWindow* window) {
    return Field(window, &WindowRecord::procedure);
}

// A null procedure is refused and the old one stays. CallProcedure reads the field for each
// message, so one swapped in during kPlMsgNcCreate already gets kPlMsgCreate.
PlWindowProc PlSetWindowProc(PlWindow* window, PlWindowProc procedure) {
    return procedure ? ExchangeField(window, &WindowRecord::procedure, procedure) : nullptr;
}

uint32_t PlGetWindowStyle(PlWindow* window) {
    return Field(window, &WindowRecord::style);
}

uint32_t PlSetWindowStyle(PlWindow* window, uint32_t style) {
    WindowRecord* r = Find(window);
    if (!r) return 0;
    // Visibility and the parent link change only through their own calls.
    uint32_t kept = kPlStyleVisible | kPlStyleChild;
    uint32_t old = r->style;
    // Leaving kPlStyleVisible out of style therefore does not hide a shown window.
    r->style = (style & ~kept) | (old & kept);
    if (r->native && r->style != old) GetBackend().SetStyle(r->native, r->style);
    return old;
}

uint32_t PlGetWindowExStyle(PlWindow* window) {
    return Field(window, &WindowRecord::exStyle);
}

// Only stored: unlike the plain style, it is not passed to the backend here.
uint32_t PlSetWindowExStyle(PlWindow* window, uint32_t exStyle) {
    return ExchangeField(window, &WindowRecord::exStyle, exStyle);
}

intptr_t PlGetWindowUserData(PlWindow* window) {
    return Field(window, &WindowRecord::userData);
}

intptr_t PlSetWindowUserData(PlWindow* window, intptr_t value) {
    return ExchangeField(window, &WindowRecord::userData, value);
}

// The whole value must fit: with 16 extra bytes and an 8-byte intptr_t, offset 8 passes and 9
// answers 0. The bytes are copied because the offset need not be aligned.
intptr_t PlGetWindowExtra(PlWindow* window, int offset) {
    WindowRecord* r = Find(window);
    if (!r || offset < 0 || size_t(offset) + sizeof(intptr_t) > r->extra.size()) return 0;
    intptr_t v;
    std::memcpy(&v, &r->extra[size_t(offset)], sizeof v);
    return v;
}

// Outside the range nothing is written, and the 0 returned looks the same as an old value of 0.
intptr_t PlSetWindowExtra(PlWindow* window, int offset, intptr_t value) {
    WindowRecord* r = Find(window);
    if (!r || offset < 0 || size_t(offset) + sizeof(intptr_t) > r->extra.size()) return 0;
    intptr_t old;
    std::memcpy(&old, &r->extra[size_t(offset)], sizeof old);
    std::memcpy(&r->extra[size_t(offset)], &value, sizeof value);
    return old;
}

// The procedure gets the text as a message and decides what becomes of it; its nonzero answer
// counts as success.
bool PlSetWindowText(PlWindow* window, std::string_view text) {
    if (!Find(window)) return false;
    std::string copy; // the message carries a NUL-terminated text
    if (!TryGrowing([&] { copy = text; })) return false;
    return PlSendMessage(window, kPlMsgSetText, 0, reinterpret_cast<PlLParam>(copy.c_str())) != 0;
}

// Length and text come from two messages, so their answers may disagree. A length of 5 makes a
// buffer of 6, with room for the NUL, and a second answer of 9 is cut to 5. Lengths above 1 << 20
// are cut to that.
std::string PlGetWindowText(PlWindow* window) {
    if (!Find(window)) return {};
    PlResult length = PlSendMessage(window, kPlMsgGetTextLength, 0, 0);
    if (length <= 0) return {};
    if (length > (1 << 20)) length = 1 << 20;
    std::string text(size_t(length) + 1, '\0');
    PlResult got =
        PlSendMessage(window, kPlMsgGetText, PlWParam(text.size()), reinterpret_cast<PlLParam>(text.data()));
    text.resize(size_t(std::clamp<PlResult>(got, 0, length)));
    return text;
}
