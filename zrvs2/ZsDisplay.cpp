// The display update of windows: damage, making the display again (background, then sprites in
// order) and presenting it.
#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindowState.h"

#include <algorithm>
#include <vector>

namespace {

bool Overlap(const ZsRect& a, const ZsRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Touching rectangles merge too: their union costs nothing more to make.
bool Near(const ZsRect& a, const ZsRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

ZsRect Union(const ZsRect& a, const ZsRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

bool Shown(const ZsSprite* s) {
    return !s->deletePending && !(s->flags & kZsSpriteHidden) && !ZsRectIsEmpty(s->rect);
}

// The display matches the background's size (the client area's without a background).
bool PrepareDisplay(ZsWindow* w) {
    const ZsRect view = ZsViewRect(w);
    if (ZsRectIsEmpty(view)) return false;
    if (w->display.pixels && w->display.width == view.right && w->display.height == view.bottom) return true;
    ZsSurfaceFree(&w->display);
    ZsSurfaceInit(&w->display);
    if (ZsSurfaceCreate(&w->display, view.right, view.bottom, nullptr) != kZsSurfaceOk) return false;
    w->damage.Clear();
    w->damage.Add(view);
    return true;
}

// Copies the background into the display where it is damaged.
void LayBackground(ZsWindow* w, const ZsRect& r) {
    const ZsRect whole{0, 0, w->display.width, w->display.height};
    ZsSurfaceSetClip(&w->display, &whole);
    if (w->surface && w->surface->pixels) {
        ZsSurfaceBlitEx(w->surface, &w->display, r.left, r.top, r.left, r.top, r.right - r.left,
                        r.bottom - r.top, 0, kZsInkCopy, 0, 0);
        // Parts of the view the background does not cover (a smaller surface) show the colour.
        const ZsRect covered = ZsIntersectRect(r, {0, 0, w->surface->width, w->surface->height});
        if (covered.right < r.right || covered.bottom < r.bottom) {
            ZsSurfaceFillRect(&w->display, covered.right, r.top, r.right - covered.right, r.bottom - r.top,
                              w->background);
            ZsSurfaceFillRect(&w->display, r.left, covered.bottom, r.right - r.left,
                              r.bottom - covered.bottom, w->background);
        }
    } else {
        ZsSurfaceFillRect(&w->display, r.left, r.top, r.right - r.left, r.bottom - r.top, w->background);
    }
}

void Compose(ZsWindow* w) {
    if (w->composing || !PrepareDisplay(w)) return;
    ZsSortSprites(w);
    if (w->damage.Empty()) return;
    const ZsRect view{0, 0, w->display.width, w->display.height};
    // An owner-drawn sprite is drawn whole, once: the damage grows to cover each one it touches.
    for (int pass = 0; pass < 4; ++pass) {
        size_t before = w->damage.rects.size();
        ZsRect bounds = before ? w->damage.rects[0] : ZsRect{};
        for (const ZsRect& r : w->damage.rects) bounds = Union(bounds, r);
        for (ZsSprite* s : w->sprites)
            if (s->routine && Shown(s) && w->damage.Touches(s->rect))
                w->damage.Add(ZsIntersectRect(s->rect, view));
        ZsRect after = bounds;
        for (const ZsRect& r : w->damage.rects) after = Union(after, r);
        if (w->damage.rects.size() == before && after.left == bounds.left && after.top == bounds.top &&
            after.right == bounds.right && after.bottom == bounds.bottom)
            break;
    }
    w->damage.CutTo(view);
    if (w->damage.Empty()) return;

    for (const ZsRect& r : w->damage.rects) LayBackground(w, r);
    w->composing = true;
    ++w->walking;
    const std::vector<ZsSprite*> order = w->sprites; // routines may add or delete sprites
    const uint64_t removals = w->removals;
    auto gone = [&](const ZsSprite* s) { return w->removals != removals && !ZsOwnsSprite(w, s); };
    for (size_t i = 0; i < order.size(); ++i) {
        // The records lie apart in memory and the drawing has pushed them out of the cache.
        if (i + 4 < order.size()) __builtin_prefetch(order[i + 4]);
        ZsSprite* s = order[i];
        if (gone(s) || !Shown(s)) continue;
        for (const ZsRect& r : w->damage.rects) {
            if (!Overlap(r, s->rect)) continue;
            ZsSurfaceSetClip(&w->display, &r);
            ZsDrawSpriteInto(w, s, &w->display);
            if (gone(s)) break;
        }
    }
    --w->walking;
    w->composing = false;
    ZsSurfaceSetClip(&w->display, nullptr);
    w->present.AddAll(w->damage);
    w->damage.Clear();
    w->damage.AddAll(w->later);
    w->later.Clear();
    if (w->walking == 0) {
        for (ZsSprite* s : w->dead) ZsFreeSprite(s);
        w->dead.clear();
    }
}

// The display scaled to the client area (a stretched window), nearest pixel.
void PresentStretched(ZsWindow* w) {
    PlRect client;
    if (!PlGetClientRect(w->hwnd, &client) || client.Empty()) return;
    const int cw = client.Width(), ch = client.Height();
    std::vector<uint32_t> scaled(size_t(cw) * size_t(ch));
    for (int y = 0; y < ch; ++y) {
        const ZsPixel* row = w->display.Row(int32_t(int64_t(y) * w->display.height / ch));
        for (int x = 0; x < cw; ++x) scaled[size_t(y) * cw + x] = row[int64_t(x) * w->display.width / cw];
    }
    PlPresent(w->hwnd, scaled.data(), cw, ch, cw * 4, 0, 0);
    ++w->presents;
}

void Present(ZsWindow* w) {
    if (!w->refreshOn || !w->display.pixels || w->present.Empty()) return;
    if (w->hwnd) {
        PlRect client;
        const bool stretched = (w->flags & kZsWindowStretch) && PlGetClientRect(w->hwnd, &client) &&
                               (client.Width() != w->display.width || client.Height() != w->display.height);
        if (stretched) {
            PresentStretched(w);
        } else {
            w->present.CutTo({0, 0, w->display.width, w->display.height});
            for (const ZsRect& r : w->present.rects) {
                PlPresent(w->hwnd, w->display.Row(r.top) + r.left, r.right - r.left, r.bottom - r.top,
                          int(w->display.stride * 4), r.left, r.top);
                ++w->presents;
            }
        }
    }
    w->present.Clear();
}

} // namespace

void ZsDamage::Add(ZsRect r) {
    if (ZsRectIsEmpty(r)) return;
    // Most damage of a busy loop falls inside what is already damaged.
    for (const ZsRect& d : rects)
        if (d.left <= r.left && d.top <= r.top && r.right <= d.right && r.bottom <= d.bottom) return;
    // Whatever touches the new rectangle joins it, until nothing more does.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size(); ++i)
            if (Near(rects[i], r)) {
                r = Union(r, rects[i]);
                rects[i] = rects.back();
                rects.pop_back();
                merged = true;
                break;
            }
    }
    if (rects.size() >= kMaxRects) {
        for (const ZsRect& other : rects) r = Union(r, other);
        rects.clear();
    }
    rects.push_back(r);
}

bool ZsDamage::Touches(const ZsRect& r) const {
    for (const ZsRect& d : rects)
        if (Overlap(d, r)) return true;
    return false;
}

void ZsDamage::CutTo(const ZsRect& bounds) {
    std::vector<ZsRect> cut;
    for (const ZsRect& r : rects) {
        const ZsRect c = ZsIntersectRect(r, bounds);
        if (!ZsRectIsEmpty(c)) cut.push_back(c);
    }
    rects = std::move(cut);
}

void ZsDamageRect(ZsWindow* w, const ZsRect& rect) {
    if (ZsRectIsEmpty(rect)) return;
    (w->composing ? w->later : w->damage).Add(rect);
}

void ZsWindowBeginUpdate(ZsWindow*) {}

void ZsWindowUpdateSprites(ZsWindow* w) {
    if (!w) return;
    ZsReapSprites(w);
    ZsSortSprites(w);
    // Sprites that keep their own background put it back where they will be drawn again.
    if (!PrepareDisplay(w)) return;
    ZsSurface* previous = w->target;
    w->target = &w->display;
    ++w->walking;
    const std::vector<ZsSprite*> order = w->sprites;
    for (auto i = order.rbegin(); i != order.rend(); ++i) {
        ZsSprite* s = *i;
        // Image sprites are passed over before the owner lookup; a record of the walk stays valid
        // until the walk ends, deleted or not.
        if (!s->routine || !ZsOwnsSprite(w, s) || !Shown(s)) continue;
        if ((s->flags & (kZsSpriteOwnBackground | kZsSpriteLibraryBackground)) != kZsSpriteOwnBackground)
            continue;
        if (!s->backgroundKept || !w->damage.Touches(s->rect)) continue;
        s->backgroundKept = false;
        ++w->callbacks;
        s->routine(s, kZsSpriteRestore, 0);
        --w->callbacks;
    }
    --w->walking;
    w->target = previous;
    if (w->walking == 0) {
        for (ZsSprite* s : w->dead) ZsFreeSprite(s);
        w->dead.clear();
    }
}

void ZsWindowDrawSprites(ZsWindow* w) {
    if (!w) return;
    ZsReapSprites(w);
    Compose(w);
}

void ZsWindowRefresh(ZsWindow* w) {
    if (!w) return;
    Compose(w);
    Present(w);
}

void ZsWindowEnableRefresh(ZsWindow* w, int on) {
    if (w) w->refreshOn = on != 0;
}

void ZsWindowRedrawAll(ZsWindow* w) {
    if (!w) return;
    ZsDamageRect(w, ZsViewRect(w));
    ZsWindowRefresh(w);
}

void ZsWindowInvalidate(ZsWindow* w, const ZsRect* rect) {
    if (!w || w->callbacks > 0) return;
    ZsDamageRect(w, rect ? *rect : ZsViewRect(w));
}

void ZsWindowCopyRect(ZsWindow* w, const ZsRect* rect) {
    if (!w) return;
    w->present.Add(rect ? *rect : ZsViewRect(w));
    Present(w);
}
