// Update regions and paints, and the pixels presented into top-level windows (with the copies
// put off until somebody reads them).
#include "platform/WindowSystem.h"

#include "base/Shortage.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace pl {
namespace {

// ---- presents put off

// Copies a present into its top-level window's pixels, around the holes it leaves. The holes
// are few: each stretch looks for the nearest one, so that a copy needs no memory.
void CopyPresent(WindowRecord& top, const KeptPresent& p) {
    const PlRect& d = p.drawn;
    for (int64_t row = d.top; row < d.bottom; ++row) {
        const auto* line = reinterpret_cast<const uint32_t*>(p.pixels + size_t(row - p.oy) * p.pitch);
        uint32_t* out = &top.pixels[size_t(row) * size_t(top.pixelsWidth)];
        auto copy = [&](int64_t a, int64_t b) {
            if (a < b) std::memcpy(out + a, line + (a - p.ox), size_t(b - a) * 4);
        };
        for (int64_t from = d.left; from < d.right;) {
            // Of the holes on this row that end past from, the one that starts first.
            const PlRect* next = nullptr;
            for (const PlRect& h : p.holes)
                if (row >= h.top && row < h.bottom && h.right > from && (!next || h.left < next->left))
                    next = &h;
            if (!next) {
                copy(from, d.right);
                break;
            }
            copy(from, std::min<int64_t>(next->left, d.right));
            from = next->right;
        }
    }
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

} // namespace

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

void SettleKept(WindowRecord& top, size_t end) {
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

void DropKept(PlWindow* top) {
    std::vector<KeptPresent>& kept = S().kept;
    kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const KeptPresent& p) { return p.top == top; }),
               kept.end());
}

bool FitPixels(WindowRecord& r) {
    int w = ClampSize(ClientWidth(r), kMaxTopLevelSize), h = ClampSize(ClientHeight(r), kMaxTopLevelSize);
    if (w == r.pixelsWidth && h == r.pixelsHeight) return true;
    std::vector<uint32_t> next;
    if (!TryGrowing([&] { next.assign(size_t(w) * size_t(h), kBlack); })) return false;
    SettleKept(r); // placed in the pixels as they are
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
    return true;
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

void FlushPresents() {
    State& s = S();
    if (!s.pixelsDirty) return;
    // A copy, as a present may make or destroy windows; short of memory for it, the next flush
    // presents.
    std::vector<PlWindow*> tops;
    if (!TryGrowing([&] { tops = s.topLevels; })) return;
    s.pixelsDirty = false;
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

void BackendExposed(PlWindow* window) {
    WindowRecord* r = Find(window);
    if (!r) return;
    r->pixelsDirty = true;
    S().pixelsDirty = true;
    Invalidate(*r, nullptr, true);
}

} // namespace pl

using namespace pl;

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
    WindowRecord* top = TopLevelOf(r);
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
    auto addHoles = [&] {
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
    };
    // Short of memory for the holes, nothing is copied: the window keeps what it shows rather
    // than cover what lies in front.
    if (!TryGrowing(addHoles)) return false;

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
    WindowRecord* top = TopLevelOf(Find(window));
    if (!top || !pixels || !width || !height) return false;
    FitPixels(*top);
    SettleKept(*top);
    *pixels = top->pixels;
    *width = top->pixelsWidth;
    *height = top->pixelsHeight;
    return true;
}
