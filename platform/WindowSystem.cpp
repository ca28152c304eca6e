// Window classes, windows, placement, painting, presenting, properties and the focus.
#include "platform/Atoms.h"
#include "platform/Internal.h"
#include "platform/Menu.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace pl {
namespace {

constexpr int kMaxExtraBytes = 256;
constexpr int kMaxNameLength = 255;
constexpr int kMaxChildSize = 32767;
constexpr int kMaxTopLevelSize = 16384;       // bounds the pixels a top-level window keeps (1 GiB)
constexpr uint32_t kMaxSlots = 0xFFFE;        // a handle fits in 31 bits: generation << 16 | slot + 1
constexpr unsigned kPosStateChanged = 0x8000; // inside only: a size message even when the size stays
constexpr uint32_t kBlack = 0xFF000000;

ClassRecord* FindClass(std::string_view name) {
    for (auto& c : S().classes)
        if (PlEqualsNoCase(c->name, name)) return c.get();
    return nullptr;
}

PlWindow* MakeHandle(uint32_t slot, uint16_t generation) {
    return reinterpret_cast<PlWindow*>(uintptr_t((uint32_t(generation & 0x7FFF) << 16) | (slot + 1)));
}

int ClampSize(int v, int limit) {
    return v < 0 ? 0 : v > limit ? limit : v;
}

PlRect Intersect(const PlRect& a, const PlRect& b) {
    PlRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
    if (r.Empty()) return {};
    return r;
}

PlRect Union(const PlRect& a, const PlRect& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

PlRect Offset(PlRect r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

int ClientWidth(const WindowRecord& r) {
    return std::max(0, r.rect.Width() - r.insets.left - r.insets.right);
}
int ClientHeight(const WindowRecord& r) {
    return std::max(0, r.rect.Height() - r.insets.top - r.insets.bottom);
}

WindowRecord* TopOf(WindowRecord* r) {
    while (r && r->parent) r = Find(r->parent);
    return r;
}

// The window's client area in its top-level window's client coordinates.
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

void SetUpdate(WindowRecord& r, bool on) {
    if (r.hasUpdate == on) return;
    r.hasUpdate = on;
    S().windowsToPaint += on ? 1 : -1;
    if (!on) {
        r.update = {};
        r.updateErase = false;
    }
}

void Invalidate(WindowRecord& r, const PlRect* rect, bool erase) {
    PlRect client{0, 0, ClientWidth(r), ClientHeight(r)};
    PlRect area = rect ? Intersect(*rect, client) : client;
    if (area.Empty()) return;
    r.update = r.hasUpdate ? Union(r.update, area) : area;
    r.updateErase = r.updateErase || erase;
    SetUpdate(r, true);
}

// ---- presents put off

// Copies a present into its top-level window's pixels, around the holes it leaves.
void CopyPresent(WindowRecord& top, const KeptPresent& p) {
    std::vector<std::pair<int, int>> cuts;
    const PlRect& d = p.drawn;
    for (int64_t row = d.top; row < d.bottom; ++row) {
        const auto* line = reinterpret_cast<const uint32_t*>(p.pixels + size_t(row - p.oy) * p.pitch);
        uint32_t* out = &top.pixels[size_t(row) * size_t(top.pixelsWidth)];
        cuts.clear();
        for (const PlRect& h : p.holes)
            if (row >= h.top && row < h.bottom) cuts.emplace_back(h.left, h.right);
        std::sort(cuts.begin(), cuts.end());
        int64_t from = d.left;
        auto copy = [&](int64_t a, int64_t b) {
            if (a < b) std::memcpy(out + a, line + (a - p.ox), size_t(b - a) * 4);
        };
        for (auto [l, rr] : cuts) {
            copy(from, std::min<int64_t>(l, d.right));
            from = std::max<int64_t>(from, rr);
        }
        copy(from, d.right);
    }
}

// Makes the copies put off for a top-level window, in the order of their presents; with `end`,
// only those of the first `end` presents put off (later ones land after them all the same).
void SettleKept(WindowRecord& top, size_t end = SIZE_MAX) {
    std::vector<KeptPresent>& kept = S().kept;
    if (kept.empty()) return;
    size_t left = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].top != top.handle || i >= end)
            kept[left++] = std::move(kept[i]);
        else
            CopyPresent(top, kept[i]);
    }
    kept.resize(left);
}

// Copies put off for a window that is going (its pixels are kept first where they are read).
void DropKept(PlWindow* top) {
    std::vector<KeptPresent>& kept = S().kept;
    kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const KeptPresent& p) { return p.top == top; }),
               kept.end());
}

bool ReadsFrom(const KeptPresent& p, const uint8_t* begin, size_t bytes) {
    return p.pixels < begin + bytes && begin < p.pixels + p.bytes;
}

// Copies put off under a new present: what it covers is never seen, so each keeps only the
// parts it leaves (none when covered whole). Answers true when one lies under a hole of the new
// present (or there is no room to split them): they are all to be made first, so that the new
// one lands over them.
bool LiesUnderKept(std::vector<KeptPresent>& kept, const KeptPresent& p) {
    constexpr size_t kMostKept = 64; // past this, copying is cheaper than keeping track
    try {
        std::vector<KeptPresent> left;
        for (const KeptPresent& k : kept) {
            const PlRect over = Intersect(k.drawn, p.drawn);
            if (k.top != p.top || over.Empty()) {
                left.push_back(k);
                continue;
            }
            for (const PlRect& h : p.holes)
                if (!Intersect(h, k.drawn).Empty()) return true;
            const PlRect& d = k.drawn;
            const PlRect parts[] = {{d.left, d.top, d.right, over.top},
                                    {d.left, over.bottom, d.right, d.bottom},
                                    {d.left, over.top, over.left, over.bottom},
                                    {over.right, over.top, d.right, over.bottom}};
            for (const PlRect& part : parts) {
                if (part.Empty()) continue;
                left.push_back(k);
                left.back().drawn = part;
                std::erase_if(left.back().holes, [&](const PlRect& h) { return Intersect(h, part).Empty(); });
            }
        }
        if (left.size() > kMostKept) return true;
        kept.swap(left);
        return false;
    } catch (const std::bad_alloc&) {
        return true;
    }
}

// Keeps a top-level window's pixels the size of its client area, what was shown staying put.
void FitPixels(WindowRecord& r) {
    int w = ClampSize(ClientWidth(r), kMaxTopLevelSize), h = ClampSize(ClientHeight(r), kMaxTopLevelSize);
    if (w == r.pixelsWidth && h == r.pixelsHeight) return;
    SettleKept(r); // placed in the pixels as they are
    std::vector<uint32_t> next(size_t(w) * size_t(h), kBlack);
    int cw = std::min(w, r.pixelsWidth), ch = std::min(h, r.pixelsHeight);
    if (cw <= 0) ch = 0; // an empty side leaves no row to keep (and no element to address)
    for (int y = 0; y < ch; ++y)
        std::memcpy(&next[size_t(y) * w], &r.pixels[size_t(y) * r.pixelsWidth], size_t(cw) * 4);
    r.pixels = std::move(next);
    r.pixelsWidth = w;
    r.pixelsHeight = h;
    r.changed = {0, 0, w, h};
    r.pixelsDirty = true;
    S().pixelsDirty = true;
}

unsigned SizeState(const WindowRecord& r) {
    return r.minimized ? kPlSizeMinimized : r.maximized ? kPlSizeMaximized : kPlSizeRestored;
}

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
    list.insert(list.begin(), r.handle);
}

bool InSubtree(PlWindow* w, PlWindow* root) {
    for (WindowRecord* r = Find(w); r; r = r->parent ? Find(r->parent) : nullptr)
        if (r->handle == root) return true;
    return false;
}

void UpdateBackendClient(WindowRecord& r) {
    if (!r.native) return;
    PlRect client = Offset(PlRect{0, 0, ClientWidth(r), ClientHeight(r)}, r.rect.left + r.insets.left,
                           r.rect.top + r.insets.top);
    GetBackend().SetClientRect(r.native, client);
}

// Moves and sizes a window and sends what follows from it.
void ApplyRect(PlWindow* handle, PlRect next, unsigned flags, bool fromBackend) {
    WindowRecord* r = Find(handle);
    if (!r) return;
    int limit = r->TopLevel() ? kMaxTopLevelSize : kMaxChildSize;
    next.right = next.left + ClampSize(next.Width(), limit);
    next.bottom = next.top + ClampSize(next.Height(), limit);
    PlRect oldClient = ClientRectInParent(*r);
    PlRect oldOuter = r->rect;
    r->rect = next;
    if (next.Width() != oldOuter.Width() || next.Height() != oldOuter.Height() ||
        (flags & kPlPosFrameChanged))
        r->insets = InsetsOf(*r);
    PlRect newClient = ClientRectInParent(*r);
    bool sized = newClient.Width() != oldClient.Width() || newClient.Height() != oldClient.Height();
    bool moved = newClient.left != oldClient.left || newClient.top != oldClient.top;
    if (!sized && !moved && !(flags & (kPlPosFrameChanged | kPosStateChanged)) && next == oldOuter) return;
    if (r->TopLevel()) {
        if (!fromBackend) UpdateBackendClient(*r);
        FitPixels(*r);
    } else if (r->Visible() && (sized || moved)) {
        if (WindowRecord* p = Find(r->parent)) {
            PlRect area = Union(oldOuter, next); // what the child left and what it covers now
            Invalidate(*p, &area, true);
        }
    }
    if (sized && !(flags & kPlPosNoRedraw)) Invalidate(*r, nullptr, true);
    PlWindowPos pos{handle, nullptr, next.left, next.top, next.Width(), next.Height(), flags};
    if (!sized && !(flags & kPosStateChanged)) pos.flags |= kPosNoClientSize;
    if (!moved) pos.flags |= kPosNoClientMove;
    pos.flags &= ~kPosStateChanged;
    CallProcedure(r, kPlMsgWindowPosChanged, 0, reinterpret_cast<PlLParam>(&pos));
}

PlRect DefaultTopLevelRect(const PlCreateWindowInfo& info) {
    int sw = PlGetSystemMetric(kPlMetricScreenWidth), sh = PlGetSystemMetric(kPlMetricScreenHeight);
    int x = info.x == kPlUseDefault ? sw / 8 : info.x;
    int y = info.y == kPlUseDefault ? sh / 8 : info.y;
    int w = info.width == kPlUseDefault ? sw * 3 / 4 : info.width;
    int h = info.height == kPlUseDefault ? sh * 3 / 4 : info.height;
    return {x, y, x + ClampSize(w, kMaxTopLevelSize), y + ClampSize(h, kMaxTopLevelSize)};
}

void FreeSlot(WindowRecord* r) {
    State& s = S();
    uint32_t slot = uint32_t((reinterpret_cast<uintptr_t>(r->handle) & 0xFFFF) - 1);
    std::lock_guard lock(s.mutex);
    s.slots[slot].reset();
    s.generations[slot] = uint16_t((s.generations[slot] + 1) & 0x7FFF);
    if (s.generations[slot] == 0) s.generations[slot] = 1;
    s.freeSlots.push_back(slot);
}

void KeepMainPixels(WindowRecord& r) {
    State& s = S();
    if (s.mainWindow != r.handle) return;
    SettleKept(r);
    s.mainPixels = r.pixels;
    s.mainWidth = r.pixelsWidth;
    s.mainHeight = r.pixelsHeight;
    s.mainWindow = nullptr;
}

void Minimize(WindowRecord* r) {
    if (r->minimized) return;
    if (r->maximized)
        r->maximizedBeforeMinimize = true;
    else {
        r->maximizedBeforeMinimize = false;
        r->restoreRect = r->rect;
    }
    r->minimized = true;
    if (r->native) GetBackend().SetState(r->native, kPlSizeMinimized);
    PlWindow* h = r->handle;
    CallProcedure(r, kPlMsgSize, kPlSizeMinimized, 0);
    if (InSubtree(S().focus, h)) S().focus = nullptr;
    if (Find(h)) MdiChildEvent(h, MdiEvent::kMinimized);
}

void Maximize(WindowRecord* r) {
    if (r->maximized && !r->minimized) return;
    if (!r->minimized) r->restoreRect = r->rect;
    r->minimized = false;
    r->maximized = true;
    PlWindow* h = r->handle;
    if (r->native && GetBackend().ManagesMaximize()) {
        GetBackend().SetState(r->native, kPlSizeMaximized);
        ApplyRect(h, r->rect, kPosStateChanged, true); // the size itself comes from the window manager
        return;
    }
    int fw = 0, fh = 0;
    PlRect area;
    if (r->TopLevel()) {
        area = {0, 0, PlGetSystemMetric(kPlMetricScreenWidth), PlGetSystemMetric(kPlMetricScreenHeight)};
        fw = r->insets.left;
        fh = r->insets.bottom;
    } else if (WindowRecord* p = Find(r->parent)) {
        area = {0, 0, ClientWidth(*p), ClientHeight(*p)};
        fw = r->insets.left;
        fh = r->insets.bottom;
    }
    PlMinMaxInfo info;
    info.maxSize = {area.Width() + 2 * fw, area.Height() + 2 * fh};
    info.maxPosition = {-fw, -fh};
    if (!r->TopLevel() && (r->exStyle & kPlExStyleMdiChild)) {
        // A maximised MDI child shows only its client area, its caption above the client's top.
        const PlRect& in = r->insets;
        info.maxSize = {area.Width() + in.left + in.right, area.Height() + in.top + in.bottom};
        info.maxPosition = {-in.left, -in.top};
    }
    info.maxTrackSize = info.maxSize;
    CallProcedure(r, kPlMsgGetMinMaxInfo, 0, reinterpret_cast<PlLParam>(&info));
    if (!Find(h)) return;
    PlRect next{info.maxPosition.x, info.maxPosition.y, info.maxPosition.x + info.maxSize.x,
                info.maxPosition.y + info.maxSize.y};
    if (r->native) GetBackend().SetState(r->native, kPlSizeMaximized);
    ApplyRect(h, next, kPosStateChanged, false);
}

void Restore(WindowRecord* r) {
    PlWindow* h = r->handle;
    if (r->minimized) {
        r->minimized = false;
        if (r->native) GetBackend().SetState(r->native, r->maximized ? kPlSizeMaximized : kPlSizeRestored);
        if (r->maximized) {
            ApplyRect(h, r->rect, kPosStateChanged, true);
            return;
        }
    } else if (r->maximized) {
        if (r->native) GetBackend().SetState(r->native, kPlSizeRestored);
    } else {
        return;
    }
    r->maximized = false;
    bool managed = r->native && GetBackend().ManagesMaximize();
    ApplyRect(h, managed ? r->rect : r->restoreRect, kPosStateChanged, managed);
}

} // namespace

void ActivateWindow(PlWindow* top) {
    WindowRecord* r = Find(top);
    if (!r) return;
    PlWindow* target =
        r->lastFocus && InSubtree(r->lastFocus, top) && PlIsWindowVisible(r->lastFocus) ? r->lastFocus : top;
    PlSetFocus(target);
}

WindowRecord* TopLevelOf(WindowRecord* record) {
    return TopOf(record);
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
    // A copy: a hook may add or remove hooks.
    const std::vector<PlCallHook> hooks = g_callHooks;
    for (PlCallHook hook : hooks) hook(window, message, wparam, lparam);
}

PlResult CallProcedure(WindowRecord* record, unsigned message, PlWParam wparam, PlLParam lparam) {
    // Every call of a window procedure comes through here, the place for message hooks.
    CallHooks(record->handle, message, wparam, lparam);
    PlWindowProc proc = record->procedure;
    return proc ? proc(record->handle, message, wparam, lparam) : 0;
}

int FrameMetric(int index, bool child) {
    if (!child) return GetBackend().Metric(index);
    // A child's frame is drawn here whatever the backend (a desktop's window manager draws only
    // those of top-level windows): it takes the sizes a desktop's would.
    switch (index) {
        case kPlMetricCaptionHeight: return 19;
        case kPlMetricFrameWidth:
        case kPlMetricFrameHeight: return 4;
        case kPlMetricDialogFrameWidth:
        case kPlMetricDialogFrameHeight: return 3;
        case kPlMetricBorderWidth:
        case kPlMetricBorderHeight: return 1;
        default: return GetBackend().Metric(index);
    }
}

PlRect ComputeInsets(uint32_t style, uint32_t exStyle) {
    const bool child = (style & kPlStyleChild) != 0;
    int x = 0, y = 0;
    if (style & kPlStyleThickFrame) {
        x = FrameMetric(kPlMetricFrameWidth, child);
        y = FrameMetric(kPlMetricFrameHeight, child);
    } else if (style & kPlStyleDialogFrame) {
        x = FrameMetric(kPlMetricDialogFrameWidth, child);
        y = FrameMetric(kPlMetricDialogFrameHeight, child);
    } else if (style & kPlStyleBorder) {
        x = FrameMetric(kPlMetricBorderWidth, child);
        y = FrameMetric(kPlMetricBorderHeight, child);
    }
    if (exStyle & kPlExStyleClientEdge) {
        x += 2;
        y += 2;
    }
    PlRect insets{x, y, x, y};
    if ((style & kPlStyleCaption) == kPlStyleCaption)
        insets.top += FrameMetric(kPlMetricCaptionHeight, child);
    return insets;
}

PlRect InsetsOf(const WindowRecord& r) {
    PlRect insets = ComputeInsets(r.style, r.exStyle);
    if (r.menu && r.TopLevel()) insets.top += GetBackend().Metric(kPlMetricMenuHeight);
    return insets;
}

PlRect ClientRectInParent(const WindowRecord& r) {
    int x = r.rect.left + r.insets.left, y = r.rect.top + r.insets.top;
    return {x, y, x + ClientWidth(r), y + ClientHeight(r)};
}

PlPoint ClientOriginOnScreen(const WindowRecord& r) {
    PlRect c = ClientRectInParent(r);
    PlPoint p{c.left, c.top};
    for (const WindowRecord* w = &r; w->parent;) {
        const WindowRecord* parent = Find(w->parent);
        if (!parent) break;
        PlRect pc = ClientRectInParent(*parent);
        p.x += pc.left;
        p.y += pc.top;
        w = parent;
    }
    return p;
}

bool ShowWindowInternal(WindowRecord* r, int command) {
    PlWindow* h = r->handle;
    bool wasVisible = r->Visible();
    State& s = S();
    if (command == kPlShowHide) {
        if (!wasVisible) return false;
        CallProcedure(r, kPlMsgShowWindow, 0, 0);
        if (!(r = Find(h))) return true;
        r->style &= ~kPlStyleVisible;
        if (r->native) GetBackend().SetVisible(r->native, false);
        if (InSubtree(s.focus, h)) s.focus = r->parent ? r->parent : nullptr;
        if (s.active == h) s.active = nullptr;
        if (r->parent)
            if (WindowRecord* p = Find(r->parent)) Invalidate(*p, &r->rect, true);
        if (r->parent) MdiChildEvent(h, MdiEvent::kHidden);
        return true;
    }
    switch (command) {
        case kPlShowMinimized:
        case kPlShowMinimize:
        case kPlShowMinNoActive: Minimize(r); break;
        case kPlShowMaximized: Maximize(r); break;
        case kPlShowNormal:
        case kPlShowRestore: Restore(r); break;
        default: break;
    }
    if (!(r = Find(h))) return wasVisible;
    if (!wasVisible) {
        CallProcedure(r, kPlMsgShowWindow, 1, 0);
        if (!(r = Find(h))) return wasVisible;
        r->style |= kPlStyleVisible;
        if (r->native) GetBackend().SetVisible(r->native, true);
        Invalidate(*r, nullptr, true);
    }
    bool activates = command == kPlShowNormal || command == kPlShow || command == kPlShowMaximized ||
                     command == kPlShowRestore || command == kPlShowDefault;
    if (!wasVisible && r->parent) {
        MdiChildEvent(h, activates ? MdiEvent::kShownActive : MdiEvent::kShown);
        if (!(r = Find(h))) return wasVisible;
    }
    if (r->TopLevel() && activates && !r->minimized && s.active != h) ActivateWindow(h);
    return wasVisible;
}

void FlushPresents() {
    State& s = S();
    if (!s.pixelsDirty) return;
    s.pixelsDirty = false;
    std::vector<PlWindow*> tops = s.topLevels;
    for (PlWindow* w : tops) {
        WindowRecord* r = Find(w);
        if (!r || !r->pixelsDirty || !r->native) continue;
        r->pixelsDirty = false;
        const PlRect changed = r->changed;
        r->changed = {};
        if (!GetBackend().Headless()) SettleKept(*r); // the headless backend reads no pixels
        GetBackend().Present(r->native, r->pixels.data(), r->pixelsWidth, r->pixelsHeight, changed);
    }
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
    for (size_t i = 0; i < s.slots.size(); ++i) {
        if (!s.slots[i]) continue;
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

// ---- from the backend

void BackendCloseRequested(PlWindow* window) {
    PlPostMessage(window, kPlMsgSysCommand, kPlSysCommandClose, 0);
}

void BackendResized(PlWindow* window, int clientWidth, int clientHeight) {
    WindowRecord* r = Find(window);
    if (!r || r->minimized) return;
    PlRect next = r->rect;
    next.right = next.left + clientWidth + r->insets.left + r->insets.right;
    next.bottom = next.top + clientHeight + r->insets.top + r->insets.bottom;
    ApplyRect(window, next, kPlPosNoMove, true);
}

void BackendMoved(PlWindow* window, int clientScreenX, int clientScreenY) {
    WindowRecord* r = Find(window);
    if (!r || r->minimized) return;
    PlRect next = Offset(r->rect, clientScreenX - r->insets.left - r->rect.left,
                         clientScreenY - r->insets.top - r->rect.top);
    ApplyRect(window, next, kPlPosNoSize, true);
}

void BackendStateChanged(PlWindow* window, unsigned sizeState) {
    WindowRecord* r = Find(window);
    if (!r) return;
    unsigned command = sizeState == kPlSizeMinimized   ? kPlSysCommandMinimize
                       : sizeState == kPlSizeMaximized ? kPlSysCommandMaximize
                                                       : kPlSysCommandRestore;
    if (SizeState(*r) == sizeState) return;
    PlPostMessage(window, kPlMsgSysCommand, command, 0);
}

void BackendExposed(PlWindow* window) {
    WindowRecord* r = Find(window);
    if (!r) return;
    r->pixelsDirty = true;
    S().pixelsDirty = true;
    Invalidate(*r, nullptr, true);
}

void BackendFocus(PlWindow* window, bool gained) {
    State& s = S();
    std::vector<PlWindow*> tops = s.topLevels;
    if (gained) {
        if (s.active == window) return;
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

bool operator==(const PlRect& a, const PlRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// ---- classes

bool PlRegisterClass(const PlWindowClass& wc) {
    if (wc.name.empty() || wc.name.size() > size_t(kMaxNameLength) || !wc.procedure) return false;
    if (wc.windowExtraBytes < 0 || wc.windowExtraBytes > kMaxExtraBytes) return false;
    GetBackend();
    if (FindClass(wc.name)) return false;
    auto c = std::make_unique<ClassRecord>();
    c->name = std::string(wc.name);
    c->procedure = wc.procedure;
    c->style = wc.style;
    c->extraBytes = wc.windowExtraBytes;
    c->icon = wc.icon;
    S().classes.push_back(std::move(c));
    return true;
}

bool PlUnregisterClass(std::string_view name) {
    auto& classes = S().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (!PlEqualsNoCase((*it)->name, name)) continue;
        if ((*it)->windows > 0) return false;
        classes.erase(it);
        return true;
    }
    return false;
}

// ---- windows

PlWindow* PlCreateWindow(const PlCreateWindowInfo& info) {
    Backend& backend = GetBackend();
    State& s = S();
    ClassRecord* wc = FindClass(info.className);
    if (!wc) return nullptr;
    bool child = (info.style & kPlStyleChild) != 0;
    WindowRecord* parent = Find(info.parent);
    if (child && !parent) return nullptr;

    auto record = std::make_unique<WindowRecord>();
    WindowRecord* r = record.get();
    r->windowClass = wc;
    r->procedure = wc->procedure;
    r->title = std::string(info.title);
    r->style = info.style & ~kPlStyleVisible;
    r->exStyle = info.exStyle;
    r->id = info.id;
    r->extra.assign(size_t(wc->extraBytes), 0);
    r->queue = &ThisQueue();
    r->insets = ComputeInsets(r->style, r->exStyle);
    if (child) {
        r->parent = parent->handle;
        int x = info.x == kPlUseDefault ? 0 : info.x, y = info.y == kPlUseDefault ? 0 : info.y;
        int w = info.width == kPlUseDefault ? 0 : info.width,
            h = info.height == kPlUseDefault ? 0 : info.height;
        r->rect = {x, y, x + ClampSize(w, kMaxChildSize), y + ClampSize(h, kMaxChildSize)};
    } else {
        if (parent) r->owner = TopOf(parent)->handle;
        r->rect = DefaultTopLevelRect(info);
    }
    r->restoreRect = r->rect;
    {
        std::lock_guard lock(s.mutex);
        uint32_t slot;
        if (!s.freeSlots.empty()) {
            slot = s.freeSlots.front();
            s.freeSlots.pop_front();
        } else {
            if (s.slots.size() >= kMaxSlots) return nullptr;
            slot = uint32_t(s.slots.size());
            s.slots.emplace_back();
            s.generations.push_back(1);
        }
        r->handle = MakeHandle(slot, s.generations[slot]);
        s.slots[slot] = std::move(record);
    }
    PlWindow* h = r->handle;
    wc->windows++;
    if (child)
        parent->children.insert(parent->children.begin(), h);
    else
        s.topLevels.insert(s.topLevels.begin(), h);
    if (!child) {
        PlRect client = ClientRectInParent(*r);
        r->native = backend.CreateTopLevel(h, client, r->style, PlCp1252ToUtf8(r->title));
        if (!r->native) {
            PlDestroyWindow(h);
            return nullptr;
        }
        FitPixels(*r);
    }
    PlCreateWindowInfo given = info;
    PlLParam lp = reinterpret_cast<PlLParam>(&given);
    if (CallProcedure(r, kPlMsgNcCreate, 0, lp) == 0 || !(r = Find(h))) {
        PlDestroyWindow(h);
        return nullptr;
    }
    if (CallProcedure(r, kPlMsgCreate, 0, lp) == -1 || !(r = Find(h))) {
        PlDestroyWindow(h);
        return nullptr;
    }
    PlRect client = ClientRectInParent(*r);
    CallProcedure(r, kPlMsgSize, kPlSizeRestored, PlMakeLParam(client.Width(), client.Height()));
    if (!(r = Find(h))) return nullptr;
    CallProcedure(r, kPlMsgMove, 0, PlMakeLParam(client.left, client.top));
    if (!(r = Find(h))) return nullptr;
    if (info.style & kPlStyleMaximize)
        ShowWindowInternal(r, kPlShowMaximized);
    else if (info.style & kPlStyleMinimize)
        ShowWindowInternal(r, kPlShowMinNoActive);
    if (!(r = Find(h))) return nullptr;
    if ((info.style & kPlStyleVisible) && !r->Visible()) ShowWindowInternal(r, child ? kPlShowNA : kPlShow);
    if (child && Find(h)) MdiChildEvent(h, MdiEvent::kCreated);
    return Find(h) ? h : nullptr;
}

bool PlDestroyWindow(PlWindow* window) {
    WindowRecord* r = Find(window);
    if (!r || r->destroying) return false;
    State& s = S();
    r->destroying = true;
    // Owned top-level windows go first, as they cannot outlive their owner.
    if (r->TopLevel()) {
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
    if (InSubtree(s.focus, window)) {
        WindowRecord* p = r->parent ? Find(r->parent) : nullptr;
        s.focus = p && !p->destroying ? p->handle : nullptr;
    }
    if (s.active == window) s.active = nullptr;
    if (r->parent) MdiChildEvent(window, MdiEvent::kDestroying);
    if (!(r = Find(window))) return true;
    CallProcedure(r, kPlMsgDestroy, 0, 0);
    if (!(r = Find(window))) return true;
    std::vector<PlWindow*> children = r->children;
    for (PlWindow* c : children) PlDestroyWindow(c);
    if (!(r = Find(window))) return true;
    CallProcedure(r, kPlMsgNcDestroy, 0, 0);
    if (!(r = Find(window))) return true;

    DropTimers(*r);
    DropQueuedMessages(*r);
    auto& siblings = SiblingList(*r);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    for (PlWindow* w : s.topLevels)
        if (WindowRecord* t = Find(w); t && InSubtree(t->lastFocus, window)) t->lastFocus = nullptr;
    KeepMainPixels(*r);
    DropKept(window);
    if (r->menu) {
        SetMenuShownBy(r->menu, nullptr);
        DestroyShownMenu(r->menu);
        r->menu = nullptr;
    }
    if (r->native) GetBackend().DestroyTopLevel(r->native);
    r->native = nullptr;
    SetUpdate(*r, false);
    r->windowClass->windows--;
    FreeSlot(r);
    return true;
}

bool PlIsWindow(PlWindow* window) {
    return Find(window) != nullptr;
}

PlWindow* PlGetParent(PlWindow* window) {
    WindowRecord* r = Find(window);
    return r ? r->parent : nullptr;
}

PlWindow* PlGetOwner(PlWindow* window) {
    WindowRecord* r = Find(window);
    return r ? r->owner : nullptr;
}

PlWindow* PlGetTopLevel(PlWindow* window) {
    WindowRecord* r = TopOf(Find(window));
    return r ? r->handle : nullptr;
}

PlWindow* PlGetTopWindow(PlWindow* parent) {
    GetBackend();
    if (!parent) return S().topLevels.empty() ? nullptr : S().topLevels.front();
    WindowRecord* r = Find(parent);
    return r && !r->children.empty() ? r->children.front() : nullptr;
}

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
    WindowRecord* r = Find(window);
    return r ? r->id : 0;
}

PlWindowProc PlGetWindowProc(PlWindow* window) {
    WindowRecord* r = Find(window);
    return r ? r->procedure : nullptr;
}

PlWindowProc PlSetWindowProc(PlWindow* window, PlWindowProc procedure) {
    WindowRecord* r = Find(window);
    if (!r || !procedure) return nullptr;
    return std::exchange(r->procedure, procedure);
}

uint32_t PlGetWindowStyle(PlWindow* window) {
    WindowRecord* r = Find(window);
    return r ? r->style : 0;
}

uint32_t PlSetWindowStyle(PlWindow* window, uint32_t style) {
    WindowRecord* r = Find(window);
    if (!r) return 0;
    // Visibility and the parent link change only through their own calls.
    uint32_t kept = kPlStyleVisible | kPlStyleChild;
    uint32_t old = r->style;
    r->style = (style & ~kept) | (old & kept);
    if (r->native && r->style != old) GetBackend().SetStyle(r->native, r->style);
    return old;
}

uint32_t PlGetWindowExStyle(PlWindow* window) {
    WindowRecord* r = Find(window);
    return r ? r->exStyle : 0;
}

uint32_t PlSetWindowExStyle(PlWindow* window, uint32_t exStyle) {
    WindowRecord* r = Find(window);
    return r ? std::exchange(r->exStyle, exStyle) : 0;
}

intptr_t PlGetWindowUserData(PlWindow* window) {
    WindowRecord* r = Find(window);
    return r ? r->userData : 0;
}

intptr_t PlSetWindowUserData(PlWindow* window, intptr_t value) {
    WindowRecord* r = Find(window);
    return r ? std::exchange(r->userData, value) : 0;
}

intptr_t PlGetWindowExtra(PlWindow* window, int offset) {
    WindowRecord* r = Find(window);
    if (!r || offset < 0 || size_t(offset) + sizeof(intptr_t) > r->extra.size()) return 0;
    intptr_t v;
    std::memcpy(&v, &r->extra[size_t(offset)], sizeof v);
    return v;
}

intptr_t PlSetWindowExtra(PlWindow* window, int offset, intptr_t value) {
    WindowRecord* r = Find(window);
    if (!r || offset < 0 || size_t(offset) + sizeof(intptr_t) > r->extra.size()) return 0;
    intptr_t old;
    std::memcpy(&old, &r->extra[size_t(offset)], sizeof old);
    std::memcpy(&r->extra[size_t(offset)], &value, sizeof value);
    return old;
}

bool PlSetWindowText(PlWindow* window, std::string_view text) {
    if (!Find(window)) return false;
    std::string copy(text); // the message carries a NUL-terminated text
    return PlSendMessage(window, kPlMsgSetText, 0, reinterpret_cast<PlLParam>(copy.c_str())) != 0;
}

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

// ---- placement

bool PlShowWindow(PlWindow* window, int command) {
    WindowRecord* r = Find(window);
    return r ? ShowWindowInternal(r, command) : false;
}

bool PlIsWindowVisible(PlWindow* window) {
    WindowRecord* r = Find(window);
    if (!r) return false;
    for (; r; r = r->parent ? Find(r->parent) : nullptr)
        if (!r->Visible()) return false;
    return true;
}

bool PlIsIconic(PlWindow* window) {
    WindowRecord* r = Find(window);
    return r && r->minimized;
}

bool PlIsZoomed(PlWindow* window) {
    WindowRecord* r = Find(window);
    return r && r->maximized && !r->minimized;
}

bool PlEnableWindow(PlWindow* window, bool enable) {
    WindowRecord* r = Find(window);
    if (!r) return false;
    bool wasDisabled = (r->style & kPlStyleDisabled) != 0;
    if (wasDisabled == !enable) return wasDisabled;
    if (enable)
        r->style &= ~kPlStyleDisabled;
    else
        r->style |= kPlStyleDisabled;
    if (!enable) {
        State& s = S();
        if (InSubtree(s.focus, window)) PlSetFocus(nullptr);
        if (InSubtree(s.capture, window)) s.capture = nullptr;
    }
    if ((r = Find(window))) CallProcedure(r, kPlMsgEnable, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool PlIsWindowEnabled(PlWindow* window) {
    WindowRecord* r = Find(window);
    return r && !(r->style & kPlStyleDisabled);
}

bool PlSetWindowPos(PlWindow* window, PlWindow* insertAfter, int x, int y, int width, int height,
                    unsigned flags) {
    WindowRecord* r = Find(window);
    if (!r) return false;
    flags &= 0x07FF;
    PlWindowPos pos{window, insertAfter, x, y, width, height, flags};
    if (flags & kPlPosNoMove) {
        pos.x = r->rect.left;
        pos.y = r->rect.top;
    }
    if (flags & kPlPosNoSize) {
        pos.width = r->rect.Width();
        pos.height = r->rect.Height();
    }
    CallProcedure(r, kPlMsgWindowPosChanging, 0, reinterpret_cast<PlLParam>(&pos));
    if (!(r = Find(window))) return false;
    // What the procedure answered stands, within the same flags.
    PlRect next{pos.x, pos.y, pos.x + pos.width, pos.y + pos.height};
    if (flags & kPlPosNoMove) next = Offset(next, r->rect.left - next.left, r->rect.top - next.top);
    if (flags & kPlPosNoSize) {
        next.right = next.left + r->rect.Width();
        next.bottom = next.top + r->rect.Height();
    }
    ApplyRect(window, next, flags & ~(kPlPosShowWindow | kPlPosHideWindow), false);
    if (!(r = Find(window))) return false;
    if (!(flags & kPlPosNoZOrder) && !insertAfter) BringToFront(*r);
    if (flags & kPlPosShowWindow)
        ShowWindowInternal(r, (flags & kPlPosNoActivate) ? kPlShowNA : kPlShow);
    else if (flags & kPlPosHideWindow)
        ShowWindowInternal(r, kPlShowHide);
    return true;
}

bool PlGetWindowPlacement(PlWindow* window, PlWindowPlacement* placement) {
    WindowRecord* r = Find(window);
    if (!r || !placement) return false;
    placement->normal = r->minimized || r->maximized ? r->restoreRect : r->rect;
    placement->showCommand = r->minimized   ? kPlShowMinimized
                             : r->maximized ? kPlShowMaximized
                                            : kPlShowNormal;
    return true;
}

bool PlSetWindowPlacement(PlWindow* window, const PlWindowPlacement& placement) {
    WindowRecord* r = Find(window);
    if (!r) return false;
    const PlRect& n = placement.normal;
    if (r->minimized || r->maximized) {
        r->restoreRect = n;
        r->maximizedBeforeMinimize = false;
        Restore(r);
        if (!(r = Find(window))) return false;
    }
    PlSetWindowPos(window, nullptr, n.left, n.top, n.Width(), n.Height(), kPlPosNoZOrder | kPlPosNoActivate);
    if (!(r = Find(window))) return false;
    if (placement.showCommand == kPlShowMaximized)
        Maximize(r);
    else if (placement.showCommand == kPlShowMinimized)
        Minimize(r);
    return true;
}

bool PlMoveWindow(PlWindow* window, int x, int y, int width, int height, bool repaint) {
    return PlSetWindowPos(window, nullptr, x, y, width, height,
                          kPlPosNoZOrder | kPlPosNoActivate | (repaint ? 0u : unsigned(kPlPosNoRedraw)));
}

bool PlGetWindowRect(PlWindow* window, PlRect* screenRect) {
    WindowRecord* r = Find(window);
    if (!r || !screenRect) return false;
    PlRect out = r->rect;
    if (r->parent)
        if (WindowRecord* p = Find(r->parent)) {
            PlPoint o = ClientOriginOnScreen(*p);
            out = Offset(out, o.x, o.y);
        }
    *screenRect = out;
    return true;
}

bool PlGetClientRect(PlWindow* window, PlRect* rect) {
    WindowRecord* r = Find(window);
    if (!r || !rect) return false;
    *rect = r->minimized ? PlRect{} : PlRect{0, 0, ClientWidth(*r), ClientHeight(*r)};
    return true;
}

bool PlClientToScreen(PlWindow* window, PlPoint* point) {
    WindowRecord* r = Find(window);
    if (!r || !point) return false;
    PlPoint o = ClientOriginOnScreen(*r);
    point->x += o.x;
    point->y += o.y;
    return true;
}

bool PlScreenToClient(PlWindow* window, PlPoint* point) {
    WindowRecord* r = Find(window);
    if (!r || !point) return false;
    PlPoint o = ClientOriginOnScreen(*r);
    point->x -= o.x;
    point->y -= o.y;
    return true;
}

bool PlMapWindowPoints(PlWindow* from, PlWindow* to, PlPoint* points, int count) {
    if (count < 0 || (count > 0 && !points)) return false;
    PlPoint a, b;
    if (from) {
        WindowRecord* r = Find(from);
        if (!r) return false;
        a = ClientOriginOnScreen(*r);
    }
    if (to) {
        WindowRecord* r = Find(to);
        if (!r) return false;
        b = ClientOriginOnScreen(*r);
    }
    for (int i = 0; i < count; ++i) {
        points[i].x += a.x - b.x;
        points[i].y += a.y - b.y;
    }
    return true;
}

bool PlSetMenu(PlWindow* window, PlMenu* menu) {
    WindowRecord* r = Find(window);
    if (!r || !r->TopLevel()) return false;
    if (menu == r->menu) return true;
    if (menu && !SetMenuShownBy(menu, window)) return false;
    if (r->menu) SetMenuShownBy(r->menu, nullptr);
    r->menu = menu;
    // The outer rectangle stays: the bar takes its height from the client area.
    ApplyRect(window, r->rect, kPlPosFrameChanged | kPlPosNoZOrder | kPlPosNoActivate, false);
    return true;
}

PlMenu* PlGetMenu(PlWindow* window) {
    WindowRecord* r = Find(window);
    return r ? r->menu : nullptr;
}

bool PlAdjustWindowRect(PlRect* rect, uint32_t style, uint32_t exStyle, bool hasMenu) {
    if (!rect) return false;
    PlRect in = ComputeInsets(style, exStyle);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    if (hasMenu && !(style & kPlStyleChild)) rect->top -= GetBackend().Metric(kPlMetricMenuHeight);
    return true;
}

int PlGetSystemMetric(int index) {
    // A display mode set for full screen is the screen while it lasts.
    if (const PlDisplayMode& mode = S().displayMode; mode.width > 0) {
        if (index == kPlMetricScreenWidth) return mode.width;
        if (index == kPlMetricScreenHeight) return mode.height;
    }
    return GetBackend().Metric(index);
}

// ---- painting and presenting

bool PlInvalidateRect(PlWindow* window, const PlRect* rect, bool erase) {
    WindowRecord* r = Find(window);
    if (!r) return false;
    Invalidate(*r, rect, erase);
    return true;
}

bool PlValidateRect(PlWindow* window, const PlRect* rect) {
    WindowRecord* r = Find(window);
    if (!r) return false;
    if (!r->hasUpdate) return true;
    // One rectangle cannot hold a hole; a part that leaves one side whole shrinks it.
    if (!rect || (rect->left <= r->update.left && rect->top <= r->update.top &&
                  rect->right >= r->update.right && rect->bottom >= r->update.bottom)) {
        SetUpdate(*r, false);
        return true;
    }
    PlRect& u = r->update;
    bool coversRows = rect->top <= u.top && rect->bottom >= u.bottom;
    bool coversColumns = rect->left <= u.left && rect->right >= u.right;
    if (coversRows && rect->left <= u.left && rect->right > u.left)
        u.left = rect->right;
    else if (coversRows && rect->right >= u.right && rect->left < u.right)
        u.right = rect->left;
    else if (coversColumns && rect->top <= u.top && rect->bottom > u.top)
        u.top = rect->bottom;
    else if (coversColumns && rect->bottom >= u.bottom && rect->top < u.bottom)
        u.bottom = rect->top;
    if (u.Empty()) SetUpdate(*r, false);
    return true;
}

bool PlGetUpdateRect(PlWindow* window, PlRect* rect) {
    WindowRecord* r = Find(window);
    if (!r || !r->hasUpdate) {
        if (rect) *rect = {};
        return false;
    }
    if (rect) *rect = r->update;
    return true;
}

bool PlBeginPaint(PlWindow* window, PlPaint* paint) {
    WindowRecord* r = Find(window);
    if (!r || !paint) return false;
    paint->area = r->hasUpdate ? r->update : PlRect{};
    bool erase = r->updateErase;
    SetUpdate(*r, false);
    paint->erase = false;
    if (erase) paint->erase = CallProcedure(r, kPlMsgEraseBackground, 0, 0) == 0;
    return true;
}

void PlEndPaint(PlWindow*, const PlPaint*) {}

bool PlUpdateWindow(PlWindow* window) {
    WindowRecord* r = Find(window);
    if (!r) return false;
    if (!r->hasUpdate || !PlIsWindowVisible(window)) return true;
    CallProcedure(r, kPlMsgPaint, 0, 0);
    if ((r = Find(window))) SetUpdate(*r, false);
    return true;
}

bool PlRedrawWindow(PlWindow* window, const PlRect* rect, unsigned flags) {
    if (!window) return true; // the desktop: nothing of ours to draw
    WindowRecord* r = Find(window);
    if (!r) return false;
    if (flags & kPlRedrawInvalidate) Invalidate(*r, rect, (flags & kPlRedrawErase) != 0);
    if (flags & kPlRedrawValidate) PlValidateRect(window, rect);
    if (flags & kPlRedrawAllChildren) {
        std::vector<PlWindow*> children = r->children;
        for (PlWindow* c : children) PlRedrawWindow(c, nullptr, flags & ~kPlRedrawUpdateNow);
    }
    if (flags & kPlRedrawUpdateNow) {
        PlUpdateWindow(window);
        if ((flags & kPlRedrawAllChildren) && (r = Find(window))) {
            std::vector<PlWindow*> children = r->children;
            for (PlWindow* c : children) PlUpdateWindow(c);
        }
    }
    return true;
}

namespace {

bool Present(PlWindow* window, const uint32_t* pixels, int width, int height, int pitchBytes, int x, int y,
             bool mayKeep) {
    using namespace pl;
    WindowRecord* r = Find(window);
    if (!r || width < 0 || height < 0) return false;
    if (width == 0 || height == 0) return true;
    if (!pixels || int64_t(pitchBytes) < int64_t(width) * 4) return false;
    WindowRecord* top = TopOf(r);
    if (!top) return false;
    FitPixels(*top);
    State& s = S();
    if (!s.mainChosen) {
        s.mainChosen = true;
        s.mainWindow = top->handle;
    }

    PlRect clip = ClientRectInTop(*r);
    for (WindowRecord* a = r->parent ? Find(r->parent) : nullptr; a;
         a = a->parent ? Find(a->parent) : nullptr)
        clip = Intersect(clip, ClientRectInTop(*a));
    clip = Intersect(clip, PlRect{0, 0, top->pixelsWidth, top->pixelsHeight});
    PlRect c = ClientRectInTop(*r);
    // Where the image's corner lands, in 64 bits: a far offset must not wrap around.
    int64_t ox = int64_t(c.left) + x, oy = int64_t(c.top) + y;
    int64_t dl = std::max<int64_t>(ox, clip.left), dt = std::max<int64_t>(oy, clip.top);
    int64_t dr = std::min<int64_t>(ox + width, clip.right), db = std::min<int64_t>(oy + height, clip.bottom);
    top->pixelsDirty = true;
    s.pixelsDirty = true;
    if (dl >= dr || dt >= db) return true;
    const PlRect drawn{int(dl), int(dt), int(dr), int(db)};
    top->changed = Union(top->changed, drawn);

    KeptPresent p;
    p.top = top->handle;
    p.pixels = reinterpret_cast<const uint8_t*>(pixels);
    p.pitch = size_t(pitchBytes);
    p.bytes = size_t(height - 1) * p.pitch + size_t(width) * 4;
    p.ox = ox, p.oy = oy;
    p.drawn = drawn;
    auto addHole = [&](const PlRect& hole) {
        if (!Intersect(hole, drawn).Empty()) p.holes.push_back(hole);
    };
    if (r->style & kPlStyleClipChildren) {
        for (PlWindow* ch : r->children) {
            WindowRecord* cr = Find(ch);
            if (cr && cr->Visible()) addHole(Offset(cr->rect, c.left, c.top));
        }
    }
    // Siblings in front of a window that clips them (or of such an ancestor) cover it.
    for (WindowRecord* w = r; w && w->parent; w = Find(w->parent)) {
        WindowRecord* parent = Find(w->parent);
        if (!parent) break;
        if (!(w->style & kPlStyleClipSiblings)) continue;
        const PlRect pc = ClientRectInTop(*parent);
        for (PlWindow* sibling : parent->children) {
            if (sibling == w->handle) break; // front first: the rest lie behind
            WindowRecord* sr = Find(sibling);
            if (sr && sr->Visible()) addHole(Offset(sr->rect, pc.left, pc.top));
        }
    }

    if (LiesUnderKept(s.kept, p)) SettleKept(*top);
    if (mayKeep && GetBackend().Headless()) {
        try {
            s.kept.push_back(std::move(p));
            return true;
        } catch (const std::bad_alloc&) {
            // copied now instead
        }
    }
    CopyPresent(*top, p);
    return true;
}

} // namespace

bool PlPresent(PlWindow* window, const uint32_t* pixels, int width, int height, int pitchBytes, int x,
               int y) {
    return Present(window, pixels, width, height, pitchBytes, x, y, false);
}

bool PlPresentKept(PlWindow* window, const uint32_t* pixels, int width, int height, int pitchBytes, int x,
                   int y) {
    return Present(window, pixels, width, height, pitchBytes, x, y, true);
}

bool PlPresentReads(const void* begin, size_t bytes) {
    using namespace pl;
    const auto* b = static_cast<const uint8_t*>(begin);
    for (const KeptPresent& p : pl::S().kept)
        if (ReadsFrom(p, b, bytes)) return true;
    return false;
}

void PlSettlePresented(const void* begin, size_t bytes) {
    using namespace pl;
    const auto* b = static_cast<const uint8_t*>(begin);
    State& s = S();
    while (!s.kept.empty()) {
        // The last that reads them, and those of its window before it.
        auto p = std::find_if(s.kept.rbegin(), s.kept.rend(),
                              [&](const KeptPresent& k) { return ReadsFrom(k, b, bytes); });
        if (p == s.kept.rend()) return;
        if (WindowRecord* top = Find(p->top))
            SettleKept(*top, size_t(s.kept.rend() - p));
        else
            DropKept(p->top);
    }
}

bool PlReadPresented(PlWindow* window, std::vector<uint32_t>* pixels, int* width, int* height) {
    WindowRecord* top = TopOf(Find(window));
    if (!top || !pixels || !width || !height) return false;
    FitPixels(*top);
    SettleKept(*top);
    *pixels = top->pixels;
    *width = top->pixelsWidth;
    *height = top->pixelsHeight;
    return true;
}

// ---- properties

namespace {

bool SetProperty(PlWindow* window, const std::string& key, intptr_t value) {
    WindowRecord* r = Find(window);
    if (!r || key.empty()) return false;
    for (auto& [name, v] : r->properties)
        if (name == key) {
            v = value;
            return true;
        }
    r->properties.emplace_back(key, value);
    return true;
}

intptr_t GetProperty(PlWindow* window, const std::string& key, bool remove) {
    WindowRecord* r = Find(window);
    if (!r) return 0;
    for (auto it = r->properties.begin(); it != r->properties.end(); ++it)
        if (it->first == key) {
            intptr_t v = it->second;
            if (remove) r->properties.erase(it);
            return v;
        }
    return 0;
}

std::string AtomKey(uint16_t atom) {
    return LowerAscii(PlGetAtomName(atom));
}

} // namespace

bool PlSetProp(PlWindow* window, std::string_view name, intptr_t value) {
    return SetProperty(window, LowerAscii(name), value);
}
intptr_t PlGetProp(PlWindow* window, std::string_view name) {
    return GetProperty(window, LowerAscii(name), false);
}
intptr_t PlRemoveProp(PlWindow* window, std::string_view name) {
    return GetProperty(window, LowerAscii(name), true);
}
bool PlSetPropByAtom(PlWindow* window, uint16_t atom, intptr_t value) {
    return SetProperty(window, AtomKey(atom), value);
}
intptr_t PlGetPropByAtom(PlWindow* window, uint16_t atom) {
    std::string key = AtomKey(atom);
    return key.empty() ? 0 : GetProperty(window, key, false);
}
intptr_t PlRemovePropByAtom(PlWindow* window, uint16_t atom) {
    std::string key = AtomKey(atom);
    return key.empty() ? 0 : GetProperty(window, key, true);
}

// ---- focus

PlWindow* PlSetFocus(PlWindow* window) {
    State& s = S();
    WindowRecord* r = nullptr;
    if (window && (!(r = Find(window)) || (r->style & kPlStyleDisabled) || r->destroying)) return nullptr;
    PlWindow* previous = Find(s.focus) ? s.focus : nullptr;
    if (window == previous) return previous;
    s.focus = window;
    if (WindowRecord* p = Find(previous))
        CallProcedure(p, kPlMsgKillFocus, reinterpret_cast<PlWParam>(window), 0);
    if (!window || s.focus != window) return previous;
    WindowRecord* top = TopOf(Find(window));
    if (top && s.active != top->handle) {
        PlWindow* oldActive = s.active;
        s.active = top->handle;
        BringToFront(*top);
        if (WindowRecord* o = Find(oldActive))
            CallProcedure(o, kPlMsgActivate, 0, reinterpret_cast<PlLParam>(top->handle));
        if ((top = TopOf(Find(window))))
            CallProcedure(top, kPlMsgActivate, 1, reinterpret_cast<PlLParam>(oldActive));
    }
    if (s.focus != window) return previous;
    if ((top = TopOf(Find(window)))) top->lastFocus = window;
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
