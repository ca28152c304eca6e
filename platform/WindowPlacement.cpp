// Where windows stand: showing and hiding, the minimised and maximised states, positions and
// sizes, frames, the menu bar's room, coordinates and system metrics; what the backend tells of them.
#include "platform/Menu.h"
#include "platform/WindowSystem.h"

#include <algorithm>

namespace pl {
namespace {

// Keeps each window's outer rectangle, frame insets and minimised or maximised state in step with
// the backend. Requests to move, size, maximise or restore end in ApplyRect, which stores the
// rectangle, refreshes what depends on it and tells the procedure. Reports from the backend take
// the same path, marked so that they are not sent back. A child's rectangle is relative to its
// parent's client area, a top-level window's to the screen. Procedures called on the way may
// destroy the window, so code that goes on afterwards finds it again by its handle.
unsigned SizeState(const WindowRecord& r) {
    return r.minimized ? kPlSizeMinimized : r.maximized ? kPlSizeMaximized : kPlSizeRestored;
}

// The backend is given the client area on the screen, not the outer frame: an outer corner at
// 100,100 with insets of 4 left and 23 top gives a client corner at 104,123.
void UpdateBackendClient(WindowRecord& r) {
    if (!r.native) return;
    PlRect client = Offset(PlRect{0, 0, ClientWidth(r), ClientHeight(r)}, r.rect.left + r.insets.left,
                           r.rect.top + r.insets.top);
    GetBackend().SetClientRect(r.native, client);
}

void Minimize(WindowRecord* r) {
    if (r->minimized) return;
    // A maximised window already has its normal rectangle in restoreRect; saving here would
    // overwrite it with the maximised one.
    if (r->maximized)
        r->maximizedBeforeMinimize = true;
    else {
        r->maximizedBeforeMinimize = false;
        r->restoreRect = r->rect;
    }
    r->minimized = true;
    if (r->native) GetBackend().SetState(r->native, kPlSizeMinimized);
    // The handle is kept because the size message may destroy the window; from there on only the
    // handle is used.
    PlWindow* h = r->handle;
    CallProcedure(r, kPlMsgSize, kPlSizeMinimized, 0);
    if (InSubtree(S().focus, h)) S().focus = nullptr;
    if (Find(h)) MdiChildEvent(h, MdiEvent::kMinimized);
}

void Maximize(WindowRecord* r) {
    if (r->maximized && !r->minimized) return;
    // A minimised window saved its normal rectangle earlier, in Minimize or in the Maximize before
    // it, so that one is left alone.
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
    // The default lets the frame hang over the edges: with a 1280 by 720 screen and borders of 4,
    // the window is 1288 by 728 at -4,-4.
    PlMinMaxInfo info;
    info.maxSize = {area.Width() + 2 * fw, area.Height() + 2 * fh};
    info.maxPosition = {-fw, -fh};
    if (!r->TopLevel() && (r->exStyle & kPlExStyleMdiChild)) {
        // A maximised MDI child shows only its client area, its caption above the client's top.
        const PlRect& in = r->insets;
        // With insets of 4, 23, 4, 4 in an 800 by 600 parent, this gives 808 by 627 at -4,-23, so
        // the client area is exactly 800 by 600.
        info.maxSize = {area.Width() + in.left + in.right, area.Height() + in.top + in.bottom};
        info.maxPosition = {-in.left, -in.top};
    }
    info.maxTrackSize = info.maxSize;
    // The procedure may change the proposal in place; maxSize and maxPosition are what is read
    // back.
    CallProcedure(r, kPlMsgGetMinMaxInfo, 0, reinterpret_cast<PlLParam>(&info));
    if (!Find(h)) return;
    PlRect next{info.maxPosition.x, info.maxPosition.y, info.maxPosition.x + info.maxSize.x,
                info.maxPosition.y + info.maxSize.y};
    if (r->native) GetBackend().SetState(r->native, kPlSizeMaximized);
    ApplyRect(h, next, kPosStateChanged, false);
}

// Goes back one step at a time. A window minimised while maximised becomes maximised again and
// keeps its restoreRect; another call then brings it to that rectangle. A window in neither state
// returns without any message.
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
    // When the window manager handles maximising, it decides the restored size too, so the present
    // rectangle is passed on and the real one arrives through BackendResized and BackendMoved.
    bool managed = r->native && GetBackend().ManagesMaximize();
    ApplyRect(h, managed ? r->rect : r->restoreRect, kPosStateChanged, managed);
}

} // namespace

// The order matters: the rectangle and insets are stored first, then the backend, pixels and
// update regions follow, and the procedure is told last, when all of it agrees. With fromBackend
// set, the client rectangle is not sent back to where it came from.
void ApplyRect(PlWindow* handle, PlRect next, unsigned flags, bool fromBackend) {
    WindowRecord* r = Find(handle);
    if (!r) return;
    int limit = r->TopLevel() ? kMaxTopLevelSize : kMaxChildSize;
    next.right = next.left + ClampSize(next.Width(), limit);
    next.bottom = next.top + ClampSize(next.Height(), limit);
    // Taken before the rectangle and insets change, as the comparisons below need the old client
    // area.
    PlRect oldClient = ClientRectInParent(*r);
    PlRect oldOuter = r->rect;
    r->rect = next;
    // Insets do not depend on position, so a plain move keeps them; a new menu or style needs
    // kPlPosFrameChanged to have them worked out again.
    if (next.Width() != oldOuter.Width() || next.Height() != oldOuter.Height() ||
        (flags & kPlPosFrameChanged))
        r->insets = InsetsOf(*r);
    PlRect newClient = ClientRectInParent(*r);
    // Judged by the client area, not the outer frame: adding a menu bar leaves the outer rectangle
    // alone, yet the client area gets shorter and starts lower, so it counts as both sized and
    // moved.
    bool sized = newClient.Width() != oldClient.Width() || newClient.Height() != oldClient.Height();
    bool moved = newClient.left != oldClient.left || newClient.top != oldClient.top;
    // A repeated request ends here without a message. A state change goes on even when no number
    // differs, since the procedure must still hear of it.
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
    // The procedure learns from these two bits which parts of the client area stayed the same. A
    // state change leaves the size bit clear even if the size is equal.
    if (!sized && !(flags & kPosStateChanged)) pos.flags |= kPosNoClientSize;
    if (!moved) pos.flags |= kPosNoClientMove;
    // This bit is for use between the functions here and is taken out before the procedure sees
    // the flags.
    pos.flags &= ~kPosStateChanged;
    CallProcedure(r, kPlMsgWindowPosChanged, 0, reinterpret_cast<PlLParam>(&pos));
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

// The frame kinds exclude one another, the thickest first, while the client edge and caption add
// to them. A child with a thick frame, a client edge and a caption gets 4 + 2 = 6 on each side and
// 6 + 19 = 25 at the top.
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
    // The whole mask is compared, so a style holding only part of the caption's bits gets no room
    // for one.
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

// Adds up client corners on the way to the top-level window. A child at 10,20 with a border of 1,
// in a window whose client corner is at 104,123, has its own at 115,144.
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

// Answers whether the window was visible before, not whether the command worked. Only its own
// style bit counts, so a shown child of a hidden parent is visible here, unlike in
// PlIsWindowVisible.
bool ShowWindowInternal(WindowRecord* r, int command) {
    PlWindow* h = r->handle;
    bool wasVisible = r->Visible();
    State& s = S();
    if (command == kPlShowHide) {
        if (!wasVisible) return false;
        // Sent while the window still has its visible bit; the procedure may destroy it, and then
        // there is nothing left to hide.
        CallProcedure(r, kPlMsgShowWindow, 0, 0);
        if (!(r = Find(h))) return true;
        r->style &= ~kPlStyleVisible;
        if (r->native) GetBackend().SetVisible(r->native, false);
        // The focus is stored directly, to the parent or to nothing, so hiding sends no focus
        // messages.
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
    // The state is settled before the window is made visible, so a hidden window shown maximised
    // first appears that way.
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
    // Only a child that was hidden is reported; showing a visible one again brings no MDI event.
    if (!wasVisible && r->parent) {
        MdiChildEvent(h, activates ? MdiEvent::kShownActive : MdiEvent::kShown);
        if (!(r = Find(h))) return wasVisible;
    }
    if (r->TopLevel() && activates && !r->minimized && s.active != h) ActivateWindow(h);
    return wasVisible;
}

void BackendResized(PlWindow* window, int clientWidth, int clientHeight) {
    WindowRecord* r = Find(window);
    // While minimised, reports are ignored so that the rectangle to come back to is not
    // overwritten.
    if (!r || r->minimized) return;
    PlRect next = r->rect;
    // The report gives client sizes and the record holds outer ones: 640 by 480 with insets of 4,
    // 23, 4, 4 becomes 648 by 507.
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
    // Minimize, Maximize and Restore set their flags before calling the backend, so a report that
    // merely echoes them matches and stops here. Other changes are posted as system commands and
    // reach the window through its procedure.
    if (SizeState(*r) == sizeState) return;
    PlPostMessage(window, kPlMsgSysCommand, command, 0);
}

} // namespace pl

using namespace pl;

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

// The maximised flag survives minimising, so it must be tested together with the minimised one.
bool PlIsZoomed(PlWindow* window) {
    WindowRecord* r = Find(window);
    return r && r->maximized && !r->minimized;
}

// Answers whether the window was disabled before; false also stands for an unknown window.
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
        // The disabled bit is already set, so if a kill-focus handler tries to give this window
        // the focus again, PlSetFocus refuses.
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

// Runs in a fixed order: the procedure may first amend the proposal, then the rectangle is
// applied, then the stacking order, and showing or hiding comes last. The window is looked up
// again after each step that calls the procedure and is followed by another.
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
    // Position and size that must not change are read from the record again, because the procedure
    // may have moved the window during the message above.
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
    // restoreRect means something only while the window is minimised or maximised; otherwise the
    // current rectangle is the normal one.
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
    // The normal rectangle goes in first, so that when a window in its normal state is then
    // maximised or minimised, this is what gets saved to return to.
    PlSetWindowPos(window, nullptr, n.left, n.top, n.Width(), n.Height(), kPlPosNoZOrder | kPlPosNoActivate);
    if (!(r = Find(window))) return false;
    if (placement.showCommand == kPlShowMaximized)
        Maximize(r);
    else if (placement.showCommand == kPlShowMinimized)
        Minimize(r);
    return true;
}

// Without repaint only the window's own client area is left out of the update; the parent still
// repaints what a moved child uncovers.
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

// A null window stands for the screen. Both windows are found before any point is touched, so a
// failure leaves the points as they were. From a client corner at 104,123 to one at 115,144, the
// point 20,30 becomes 9,9.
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
    // The new menu is claimed before the old one is let go, so a refusal leaves the window with
    // the menu it had.
    if (menu && !SetMenuShownBy(menu, window)) return false;
    if (r->menu) SetMenuShownBy(r->menu, nullptr);
    // Must be stored before ApplyRect, which works the insets out again and counts the bar's
    // height from this field.
    r->menu = menu;
    // The outer rectangle stays: the bar takes its height from the client area.
    ApplyRect(window, r->rect, kPlPosFrameChanged | kPlPosNoZOrder | kPlPosNoActivate, false);
    return true;
}

PlMenu* PlGetMenu(PlWindow* window) {
    WindowRecord* r = Find(window);
    return r ? r->menu : nullptr;
}

// Turns a wanted client rectangle into the outer one, the reverse of taking the insets off. A
// client of 0,0,640,480 with insets of 4, 23, 4, 4 and a menu 20 high becomes -4,-43,644,484. As
// in InsetsOf, a child gets no room for a menu.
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
        // Maximize asks for the screen size through here, so its default size for a top-level
        // window follows the display mode.
        if (index == kPlMetricScreenWidth) return mode.width;
        if (index == kPlMetricScreenHeight) return mode.height;
    }
    return GetBackend().Metric(index);
}
