#include "platform/Mdi.h"

#include "platform/Internal.h"
#include "platform/Menu.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace pl {
namespace {

constexpr uint32_t kWorkspaceColour = 0xFF808080;
constexpr uint32_t kFrameColour = 0xFFC0C0C0;
constexpr uint32_t kActiveCaptionColour = 0xFF000080;
constexpr uint32_t kInactiveCaptionColour = 0xFF7F7F7F;
constexpr int kIconWidth = 160;

struct ClientState {
    PlWindow* active = nullptr;
    std::vector<PlWindow*> made; // MDI children in the order they were made
    PlMenu* windowMenu = nullptr;
    int windowMenuBase = -1; // the menu's own item count; the list follows
};

PlResult MdiClientProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam);

// A client's state lives in its window's extra bytes from its creation to its last message;
// only a window of our class holds one there.
ClientState* StateOf(PlWindow* client) {
    WindowRecord* r = Find(client);
    if (!r || r->windowClass->procedure != MdiClientProc) return nullptr;
    return reinterpret_cast<ClientState*>(PlGetWindowExtra(client, 0));
}

bool IsMdiChildRecord(const WindowRecord* r) {
    return r && (r->exStyle & kPlExStyleMdiChild) && r->parent && StateOf(r->parent);
}

// The client's MDI children, front first, without those being destroyed; only the visible ones
// when asked.
std::vector<PlWindow*> Children(PlWindow* client, bool visibleOnly) {
    std::vector<PlWindow*> out;
    WindowRecord* c = Find(client);
    if (!c) return out;
    for (PlWindow* w : c->children) {
        WindowRecord* r = Find(w);
        if (!IsMdiChildRecord(r) || r->destroying || (visibleOnly && !r->Visible())) continue;
        out.push_back(w);
    }
    return out;
}

PlRect ClientArea(PlWindow* client) {
    PlRect r{};
    PlGetClientRect(client, &r);
    return r;
}

// Fills a part of the client's area with one colour, as far as the client's children leave it.
void Fill(PlWindow* client, const PlRect& part, uint32_t colour) {
    if (part.Empty()) return;
    const std::vector<uint32_t> pixels(size_t(part.Width()) * size_t(part.Height()), colour);
    PlPresent(client, pixels.data(), part.Width(), part.Height(), part.Width() * 4, part.left, part.top);
}

// a less b, as up to four rectangles.
void Subtract(const PlRect& a, const PlRect& b, std::vector<PlRect>* out) {
    const PlRect cut{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
    if (cut.Empty()) {
        if (!a.Empty()) out->push_back(a);
        return;
    }
    const PlRect parts[] = {{a.left, a.top, a.right, cut.top},
                            {a.left, cut.bottom, a.right, a.bottom},
                            {a.left, cut.top, cut.left, cut.bottom},
                            {cut.right, cut.top, a.right, cut.bottom}};
    for (const PlRect& p : parts)
        if (!p.Empty()) out->push_back(p);
}

std::vector<PlRect> SubtractAll(std::vector<PlRect> parts, const std::vector<PlRect>& covers) {
    for (const PlRect& cover : covers) {
        std::vector<PlRect> next;
        for (const PlRect& p : parts) Subtract(p, cover, &next);
        parts.swap(next);
    }
    return parts;
}

// The frames of the children (their captions lit for the active one) and the workspace around
// them. Every part leaves out what lies in front of it; the children draw their client areas.
void PaintClient(PlWindow* client) {
    WindowRecord* c = Find(client);
    ClientState* st = StateOf(client);
    if (!c || !st) return;
    std::vector<PlRect> front; // outer rectangles of the children in front of the one drawn
    const int caption = FrameMetric(kPlMetricCaptionHeight, true);
    for (PlWindow* w : c->children) {
        WindowRecord* r = Find(w);
        if (!r || !r->Visible()) continue;
        if (IsMdiChildRecord(r)) {
            const PlRect inner = ClientRectInParent(*r);
            const PlRect clientPart = r->minimized ? PlRect{} : inner;
            for (const PlRect& p : SubtractAll(SubtractAll({r->rect}, {clientPart}), front))
                Fill(client, p, kFrameColour);
            // The caption lies between the frame and the client area.
            const int bottom = r->minimized ? r->rect.bottom - r->insets.bottom : inner.top;
            const PlRect bar{r->rect.left + r->insets.left, std::max(r->rect.top, bottom - caption),
                             r->rect.right - r->insets.right, bottom};
            for (const PlRect& p : SubtractAll({bar}, front))
                Fill(client, p, w == st->active ? kActiveCaptionColour : kInactiveCaptionColour);
        }
        front.push_back(r->rect);
    }
    for (const PlRect& p : SubtractAll({ClientArea(client)}, front)) Fill(client, p, kWorkspaceColour);
}

void RefreshWindowList(PlWindow* client) {
    ClientState* st = StateOf(client);
    if (!st || !st->windowMenu || !PlIsMenu(st->windowMenu) || st->windowMenuBase < 0) return;
    PlMenu* menu = st->windowMenu;
    while (PlGetMenuItemCount(menu) > st->windowMenuBase)
        PlDeleteMenu(menu, unsigned(st->windowMenuBase), kPlMenuByPosition);
    std::vector<PlWindow*> listed;
    for (PlWindow* w : st->made)
        if (WindowRecord* r = Find(w); r && !r->destroying) listed.push_back(w);
    if (listed.empty()) return;
    PlAppendMenu(menu, kPlMenuSeparator, 0, "");
    for (size_t i = 0; i < listed.size() && int(i) < kPlMdiMaxListed; ++i) {
        std::string text = "&";
        text += std::to_string(i + 1);
        text += ' ';
        text += PlGetWindowText(listed[i]);
        const unsigned command = kPlMdiFirstChildCommand + unsigned(i);
        PlAppendMenu(menu, listed[i] == st->active ? unsigned(kPlMenuChecked) : 0u, command, text);
    }
}

// Puts a child behind the other MDI children, in front of the background views.
void SendBehindChildren(WindowRecord* client, PlWindow* child) {
    auto& list = client->children;
    list.erase(std::remove(list.begin(), list.end(), child), list.end());
    auto at = std::find_if(list.begin(), list.end(), [](PlWindow* w) { return !IsMdiChildRecord(Find(w)); });
    list.insert(at, child);
}

void SendToBack(WindowRecord* client, PlWindow* view) {
    auto& list = client->children;
    list.erase(std::remove(list.begin(), list.end(), view), list.end());
    list.push_back(view);
}

// Everything in the client is drawn again: a change of order or activation.
void Repaint(PlWindow* client) {
    PlRedrawWindow(client, nullptr, kPlRedrawInvalidate | kPlRedrawErase | kPlRedrawAllChildren);
}

void Activate(PlWindow* client, PlWindow* child) {
    ClientState* st = StateOf(client);
    if (!st) return;
    WindowRecord* r = Find(child);
    if (child && (!IsMdiChildRecord(r) || r->parent != client || r->destroying || !r->Visible())) return;
    PlWindow* old = Find(st->active) ? st->active : nullptr;
    if (child) PlSetWindowPos(child, nullptr, 0, 0, 0, 0, kPlPosNoMove | kPlPosNoSize | kPlPosNoActivate);
    if (old != child) {
        // A maximised child hands its state on.
        const bool zoomed = old && PlIsZoomed(old);
        st->active = child;
        if (old)
            PlSendMessage(old, kPlMsgMdiActivate, reinterpret_cast<PlWParam>(old),
                          reinterpret_cast<PlLParam>(child));
        if (child && Find(child))
            PlSendMessage(child, kPlMsgMdiActivate, reinterpret_cast<PlWParam>(old),
                          reinterpret_cast<PlLParam>(child));
        if (zoomed && child && Find(child)) {
            PlShowWindow(old, kPlShowRestore);
            PlShowWindow(child, kPlShowMaximized);
        }
        RefreshWindowList(client);
    }
    if (child && Find(child)) {
        PlWindow* focus = PlGetFocus();
        WindowRecord* f = Find(focus);
        bool inside = false;
        for (; f; f = f->parent ? Find(f->parent) : nullptr)
            if (f->handle == child) inside = true;
        if (!inside) PlSetFocus(child);
    }
    Repaint(client);
}

// The child in front that is not `except`, or null.
PlWindow* NextInLine(PlWindow* client, PlWindow* except) {
    for (PlWindow* w : Children(client, true))
        if (w != except) return w;
    return nullptr;
}

void Cascade(PlWindow* client) {
    const PlRect area = ClientArea(client);
    std::vector<PlWindow*> list = Children(client, true);
    list.erase(std::remove_if(list.begin(), list.end(), [](PlWindow* w) { return PlIsIconic(w); }),
               list.end());
    if (list.empty() || area.Empty()) return;
    // Each child takes three quarters of the client, one caption further down and right than the
    // one behind it, starting again at the corner where the next would leave the client.
    const int step = FrameMetric(kPlMetricCaptionHeight, true) + FrameMetric(kPlMetricFrameHeight, true);
    const int width = std::max(1, area.Width() * 3 / 4), height = std::max(1, area.Height() * 3 / 4);
    int place = 0;
    for (auto it = list.rbegin(); it != list.rend(); ++it, ++place) {
        int offset = place * step;
        if (offset + width > area.Width() || offset + height > area.Height()) place = 0, offset = 0;
        if (PlIsZoomed(*it)) PlShowWindow(*it, kPlShowRestore);
        PlSetWindowPos(*it, nullptr, offset, offset, width, height, kPlPosNoZOrder | kPlPosNoActivate);
    }
    Repaint(client);
}

// Minimised children in a row along the client's bottom, left to right in the order made.
void ArrangeIcons(PlWindow* client) {
    ClientState* st = StateOf(client);
    if (!st) return;
    const PlRect area = ClientArea(client);
    int x = 0, row = 0;
    for (PlWindow* w : st->made) {
        WindowRecord* r = Find(w);
        if (!r || r->destroying || !r->minimized || !r->Visible()) continue;
        const int height = r->insets.top + r->insets.bottom;
        if (x > 0 && x + kIconWidth > area.Width()) x = 0, ++row;
        PlSetWindowPos(w, nullptr, x, area.Height() - height * (row + 1), kIconWidth, height,
                       kPlPosNoZOrder | kPlPosNoActivate);
        x += kIconWidth;
    }
    Repaint(client);
}

void Tile(PlWindow* client, unsigned how) {
    PlRect area = ClientArea(client);
    std::vector<PlWindow*> list = Children(client, true);
    const auto icons = std::remove_if(list.begin(), list.end(), [](PlWindow* w) { return PlIsIconic(w); });
    const bool anyIcon = icons != list.end();
    list.erase(icons, list.end());
    if (list.empty() || area.Empty()) return;
    // The minimised children keep their rows along the bottom, free of the strips: arranged
    // first, the strips end above the highest row. Icons that fill the whole client leave it all
    // to the strips, as nothing else would be left to tile over.
    if (anyIcon) {
        ArrangeIcons(client);
        int top = area.bottom;
        for (PlWindow* w : Children(client, true))
            if (WindowRecord* r = Find(w); r && r->minimized) top = std::min(top, r->rect.top);
        if (top > area.top) area.bottom = top;
    }
    // One strip each, the active child first: across the client one above another, or side by
    // side; the last strip takes what the division leaves.
    const int n = int(list.size());
    const bool stacked = how == kPlMdiTileHorizontal;
    const int length = stacked ? area.Height() : area.Width();
    for (int i = 0; i < n; ++i) {
        const int from = length * i / n, to = length * (i + 1) / n;
        if (PlIsZoomed(list[size_t(i)])) PlShowWindow(list[size_t(i)], kPlShowRestore);
        if (stacked)
            PlSetWindowPos(list[size_t(i)], nullptr, 0, from, area.Width(), std::max(1, to - from),
                           kPlPosNoZOrder | kPlPosNoActivate);
        else
            PlSetWindowPos(list[size_t(i)], nullptr, from, 0, std::max(1, to - from), area.Height(),
                           kPlPosNoZOrder | kPlPosNoActivate);
    }
    Repaint(client);
}

// The views fill the client; maximised children cover it with their frames outside it.
void FitToClient(PlWindow* client) {
    WindowRecord* c = Find(client);
    if (!c) return;
    const PlRect area = ClientArea(client);
    const std::vector<PlWindow*> children = c->children;
    for (PlWindow* w : children) {
        WindowRecord* r = Find(w);
        if (!r || r->destroying) continue;
        constexpr unsigned kFlags = kPlPosNoZOrder | kPlPosNoActivate;
        if (!IsMdiChildRecord(r))
            PlSetWindowPos(w, nullptr, 0, 0, area.Width(), area.Height(), kFlags);
        else if (PlIsZoomed(w))
            PlSetWindowPos(w, nullptr, -r->insets.left, -r->insets.top,
                           area.Width() + r->insets.left + r->insets.right,
                           area.Height() + r->insets.top + r->insets.bottom, kFlags);
    }
}

void Next(PlWindow* client, PlWindow* from, bool previous) {
    ClientState* st = StateOf(client);
    std::vector<PlWindow*> list = Children(client, true);
    if (!st || list.size() < 2) return;
    PlWindow* current = from && std::find(list.begin(), list.end(), from) != list.end() ? from : list.front();
    PlWindow* target = previous ? list.back() : nullptr;
    if (!previous) {
        auto at = std::find(list.begin(), list.end(), current);
        target = at + 1 != list.end() ? *(at + 1) : list.front();
    }
    if (target == current) return;
    Activate(client, target);
    if (!previous)
        if (WindowRecord* c = Find(client)) SendBehindChildren(c, current);
    Repaint(client);
}

PlResult MdiClientProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    PlWindow* child = reinterpret_cast<PlWindow*>(wparam);
    switch (message) {
        case kPlMsgCreate: {
            auto* st = new (std::nothrow) ClientState;
            if (!st) return -1;
            delete reinterpret_cast<ClientState*>(
                PlSetWindowExtra(window, 0, reinterpret_cast<intptr_t>(st)));
            // The client draws the children's frames, which lie inside their outer rectangles:
            // clipping its children away would cut them off. What it draws leaves them out itself.
            if (WindowRecord* r = Find(window)) r->style &= ~kPlStyleClipChildren;
            return 0;
        }
        case kPlMsgNcDestroy: delete reinterpret_cast<ClientState*>(PlSetWindowExtra(window, 0, 0)); return 0;
        case kPlMsgPaint: {
            PlPaint paint;
            PlBeginPaint(window, &paint);
            PaintClient(window);
            PlEndPaint(window, &paint);
            return 0;
        }
        case kPlMsgEraseBackground: return 1;
        case kPlMsgSize: FitToClient(window); break;
        case kPlMsgMdiActivate: Activate(window, child); return 0;
        case kPlMsgMdiGetActive: {
            ClientState* st = StateOf(window);
            PlWindow* active = st && Find(st->active) ? st->active : nullptr;
            if (lparam) *reinterpret_cast<bool*>(lparam) = active && PlIsZoomed(active);
            return reinterpret_cast<PlResult>(active);
        }
        case kPlMsgMdiNext: Next(window, child, lparam != 0); return 0;
        case kPlMsgMdiCascade: Cascade(window); return 1;
        case kPlMsgMdiTile: Tile(window, unsigned(wparam)); return 1;
        case kPlMsgMdiIconArrange: ArrangeIcons(window); return 0;
        case kPlMsgMdiMaximize:
            if (IsMdiChildRecord(Find(child))) PlShowWindow(child, kPlShowMaximized);
            return 0;
        case kPlMsgMdiRestore:
            if (IsMdiChildRecord(Find(child))) PlShowWindow(child, kPlShowRestore);
            return 0;
        case kPlMsgMdiDestroy:
            if (WindowRecord* r = Find(child); IsMdiChildRecord(r) && r->parent == window)
                PlDestroyWindow(child);
            return 0;
        case kPlMsgMdiSetMenu: {
            ClientState* st = StateOf(window);
            if (!st) return 0;
            PlMenu* old = st->windowMenu;
            if (old && PlIsMenu(old))
                while (st->windowMenuBase >= 0 && PlGetMenuItemCount(old) > st->windowMenuBase)
                    PlDeleteMenu(old, unsigned(st->windowMenuBase), kPlMenuByPosition);
            PlMenu* menu = reinterpret_cast<PlMenu*>(lparam);
            st->windowMenu = menu && PlIsMenu(menu) ? menu : nullptr;
            st->windowMenuBase = st->windowMenu ? PlGetMenuItemCount(st->windowMenu) : -1;
            RefreshWindowList(window);
            return reinterpret_cast<PlResult>(old);
        }
        default: break;
    }
    return PlDefWindowProc(window, message, wparam, lparam);
}

} // namespace

void MdiChildEvent(PlWindow* child, MdiEvent event) {
    WindowRecord* r = Find(child);
    if (!r || !r->parent) return;
    PlWindow* client = r->parent;
    ClientState* st = StateOf(client);
    WindowRecord* c = Find(client);
    if (!st || !c) return;
    if (c->destroying) {
        // The client goes with all its children: nothing is activated on the way.
        st->active = nullptr;
        st->made.erase(std::remove(st->made.begin(), st->made.end(), child), st->made.end());
        return;
    }
    // Overlapping windows: each draws only where no sibling lies in front of it.
    if (event == MdiEvent::kCreated) r->style |= kPlStyleClipSiblings;
    if (!(r->exStyle & kPlExStyleMdiChild)) {
        if (event == MdiEvent::kCreated) {
            SendToBack(c, child);
            const PlRect area = ClientArea(client);
            PlSetWindowPos(child, nullptr, 0, 0, area.Width(), area.Height(),
                           kPlPosNoZOrder | kPlPosNoActivate);
        }
        return;
    }
    switch (event) {
        case MdiEvent::kCreated:
            st->made.push_back(child);
            if (r->Visible()) Activate(client, child);
            RefreshWindowList(client);
            break;
        case MdiEvent::kShown:
        case MdiEvent::kShownActive:
            // Shown to be active, or the only one to show.
            if (event == MdiEvent::kShownActive || !Find(st->active)) Activate(client, child);
            break;
        case MdiEvent::kMinimized: ArrangeIcons(client); break;
        case MdiEvent::kHidden:
        case MdiEvent::kDestroying:
            if (event == MdiEvent::kDestroying)
                st->made.erase(std::remove(st->made.begin(), st->made.end(), child), st->made.end());
            if (st->active == child) {
                PlWindow* next = NextInLine(client, child);
                if (next) {
                    Activate(client, next);
                } else {
                    st->active = nullptr;
                    PlSendMessage(child, kPlMsgMdiActivate, reinterpret_cast<PlWParam>(child), 0);
                }
            }
            RefreshWindowList(client);
            Repaint(client);
            break;
    }
}

void MdiChildClicked(PlWindow* target) {
    for (WindowRecord* r = Find(target); r; r = r->parent ? Find(r->parent) : nullptr)
        if (IsMdiChildRecord(r)) {
            ClientState* st = StateOf(r->parent);
            if (st && st->active != r->handle) Activate(r->parent, r->handle);
            return;
        }
}

} // namespace pl

using namespace pl;

bool PlRegisterMdiClientClass() {
    static bool registered = false;
    if (!registered)
        registered = PlRegisterClass(PlWindowClass{
            .name = kPlMdiClientClass, .procedure = MdiClientProc, .windowExtraBytes = int(sizeof(void*))});
    return registered;
}

bool PlIsMdiClient(PlWindow* window) {
    return Find(window) && StateOf(window);
}

bool PlMdiCommand(PlWindow* client, unsigned command) {
    ClientState* st = StateOf(client);
    if (!st || !Find(client) || command < kPlMdiFirstChildCommand ||
        command >= kPlMdiFirstChildCommand + unsigned(kPlMdiMaxListed))
        return false;
    std::vector<PlWindow*> listed;
    for (PlWindow* w : st->made)
        if (WindowRecord* r = Find(w); r && !r->destroying) listed.push_back(w);
    const size_t n = command - kPlMdiFirstChildCommand;
    if (n >= listed.size()) return false;
    if (PlIsIconic(listed[n])) PlShowWindow(listed[n], kPlShowRestore);
    Activate(client, listed[n]);
    return true;
}
