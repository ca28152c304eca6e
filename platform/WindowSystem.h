#pragma once
// Inside the window system's files only (WindowSystem.cpp and the Window*.cpp beside it): the
// limits and the helpers they share.
#include "platform/Internal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pl {

constexpr int kMaxChildSize = 32767;
constexpr int kMaxTopLevelSize = 16384;       // bounds the pixels a top-level window keeps (1 GiB)
constexpr unsigned kPosStateChanged = 0x8000; // inside only: a size message even when the size stays
constexpr uint32_t kBlack = 0xFF000000;

inline int ClampSize(int v, int limit) {
    return v < 0 ? 0 : v > limit ? limit : v;
}

inline PlRect Intersect(const PlRect& a, const PlRect& b) {
    PlRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
    if (r.Empty()) return {};
    return r;
}

inline PlRect Union(const PlRect& a, const PlRect& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

inline PlRect Offset(PlRect r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

inline int ClientWidth(const WindowRecord& r) {
    return std::max(0, r.rect.Width() - r.insets.left - r.insets.right);
}
inline int ClientHeight(const WindowRecord& r) {
    return std::max(0, r.rect.Height() - r.insets.top - r.insets.bottom);
}

// ---- records (WindowSystem.cpp)

// The window's client area in its top-level window's client coordinates.
PlRect ClientRectInTop(const WindowRecord& r);

// ---- classes (WindowClasses.cpp)

ClassRecord* FindClass(std::string_view name); // case-insensitive

// ---- the tree (WindowTree.cpp)

// The list the window stands in, front first: its parent's children, or the top-level windows.
std::vector<PlWindow*>& SiblingList(WindowRecord& r);
void BringToFront(WindowRecord& r);
bool InSubtree(PlWindow* w, PlWindow* root); // w is root or lies below it

// ---- placement (WindowPlacement.cpp)

// Moves and sizes a window and sends what follows from it.
void ApplyRect(PlWindow* handle, PlRect next, unsigned flags, bool fromBackend);

// ---- painting and presenting (WindowPainting.cpp)

void SetUpdate(WindowRecord& r, bool on); // keeps the count of windows to paint
void Invalidate(WindowRecord& r, const PlRect* rect, bool erase);
// Makes the copies put off for a top-level window, in the order of their presents; with `end`,
// only those of the first `end` presents put off (later ones land after them all the same).
void SettleKept(WindowRecord& top, size_t end = SIZE_MAX);
// Copies put off for a window that is going (its pixels are kept first where they are read).
void DropKept(PlWindow* top);
// Keeps a top-level window's pixels the size of its client area, what was shown staying put.
// False when memory is short: the pixels stay as they were, with their size.
bool FitPixels(WindowRecord& r);
// The main window's pixels kept for the screenshot when it goes.
void KeepMainPixels(WindowRecord& r);

} // namespace pl
