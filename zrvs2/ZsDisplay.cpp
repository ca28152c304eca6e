// The display update of windows: damage, making the display again (background, then sprites in
// order) and presenting it.
#include "base/Shortage.h"
#include "zrvs2/ZsBankStore.h"
#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindowState.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include <emmintrin.h>

namespace {

bool Overlap(const ZsRect& a, const ZsRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

ZsRect Union(const ZsRect& a, const ZsRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// A rectangle tested against damaged ones with its four sides at once, without a branch: a busy
// loop asks every damaged rectangle about each sprite's old and new places, and the answers
// follow no pattern a branch predictor learns. Lanes hold left, top, right, bottom.
class Probe {
public:
    explicit Probe(const ZsRect& r)
        : m_rect(r), m_sides(Sides(r)), m_across(_mm_shuffle_epi32(m_sides, _MM_SHUFFLE(1, 0, 3, 2))) {}
    // d overlaps the probe or touches it: no side of one lies past the far side of the other.
    bool Near(const ZsRect& d) const {
        const __m128i v = Load(d);
        return Greater(_mm_unpacklo_epi64(v, m_sides), _mm_unpackhi_epi64(m_sides, v)) == 0;
    }
    bool Overlaps(const ZsRect& d) const {
        const __m128i v = Load(d);
        return Greater(_mm_unpackhi_epi64(m_sides, v), _mm_unpacklo_epi64(v, m_sides)) == 0xFFFF;
    }
    // The probe lies inside d: d's left and top are not past the probe's, nor the probe's right
    // and bottom past d's.
    bool Inside(const ZsRect& d) const {
        const __m128i v = Load(d);
        return Greater(_mm_unpacklo_epi64(v, m_across), _mm_unpackhi_epi64(m_across, v)) == 0;
    }
    // Damaged rectangles never overlap: a sprite drawn into each one it meets would blend twice.
    // Overlapping ones merge. Touching ones merge when their union costs nothing more to make,
    // which is when they share a whole side, so that sprites apart over the view do not grow
    // into one rectangle over all of them.
    bool Merges(const ZsRect& d) const { return Near(d) && (Overlaps(d) || ShareSide(d)); }
    bool ShareSide(const ZsRect& d) const {
        const ZsRect& r = m_rect;
        return (d.top == r.top && d.bottom == r.bottom && (d.right == r.left || r.right == d.left)) ||
               (d.left == r.left && d.right == r.right && (d.bottom == r.top || r.bottom == d.top));
    }

private:
    static_assert(sizeof(ZsRect) == 16 && offsetof(ZsRect, left) == 0 && offsetof(ZsRect, top) == 4 &&
                  offsetof(ZsRect, right) == 8 && offsetof(ZsRect, bottom) == 12);
    static __m128i Load(const ZsRect& r) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&r)); }
    // Put together from the sides, not loaded whole from memory, where a rectangle just written
    // in parts would hold the load up until the writes end.
    static __m128i Sides(const ZsRect& r) { return _mm_set_epi32(r.bottom, r.right, r.top, r.left); }
    // A byte mask of the lanes where a is greater than b.
    static int Greater(__m128i a, __m128i b) { return _mm_movemask_epi8(_mm_cmpgt_epi32(a, b)); }
    ZsRect m_rect;
    __m128i m_sides;  // left, top, right, bottom
    __m128i m_across; // right, bottom, left, top
};

bool Shown(const ZsSprite* s) {
    return !s->deletePending && !(s->flags & kZsSpriteHidden) && !ZsRectIsEmpty(s->rect);
}

// Its routine draws inside the clip alone and changes no sprite (image sprites call none). One
// keeping its own background is told to save it too, which the promise does not cover.
bool DrawsClipped(const ZsSprite* s) {
    return !s->routine ||
           (s->clippedRoutine &&
            (s->flags & (kZsSpriteOwnBackground | kZsSpriteLibraryBackground)) != kZsSpriteOwnBackground);
}

// Whether r lies inside one of the damage's rectangles, looked for first at *hint, which is left
// where it was found.
bool InsideDamage(const ZsDamage& damage, const ZsRect& r, size_t* hint) {
    const std::vector<ZsRect>& rects = damage.rects;
    const Probe probe(r);
    if (*hint < rects.size() && probe.Inside(rects[*hint])) return true;
    for (size_t i = 0; i < rects.size(); ++i)
        if (probe.Inside(rects[i])) {
            *hint = i;
            return true;
        }
    return false;
}

size_t Bytes(const ZsSurface& s) {
    return size_t(s.height) * size_t(s.stride) * sizeof(ZsPixel);
}

// A present put off may still read a surface's pixels: it is made before they change.
void Settle(const ZsSurface* s) {
    if (s->pixels) PlSettlePresented(s->pixels, Bytes(*s));
}

void FreeShown(ZsSurface* s) {
    Settle(s);
    ZsSurfaceFree(s);
    ZsSurfaceInit(s);
}

// The display matches the background's size (the client area's without a background).
bool PrepareDisplay(ZsWindow* w) {
    const ZsRect view = ZsViewRect(w);
    if (ZsRectIsEmpty(view)) return false;
    if (w->display.pixels && w->display.width == view.right && w->display.height == view.bottom) return true;
    ZsFreeDisplay(w);
    if (ZsSurfaceCreate(&w->display, view.right, view.bottom, nullptr) != kZsSurfaceOk) return false;
    w->damage.Clear();
    w->damage.Add(view);
    return true;
}

// Copies the background into `into` (the display or the base) where it is damaged.
void LayBackground(ZsWindow* w, ZsSurface* into, const ZsRect& r) {
    const ZsRect whole{0, 0, into->width, into->height};
    ZsSurfaceSetClip(into, &whole);
    if (w->surface && w->surface->pixels) {
        ZsSurfaceBlitEx(w->surface, into, r.left, r.top, r.left, r.top, r.right - r.left, r.bottom - r.top, 0,
                        kZsInkCopy, 0, 0);
        // Parts of the view the background does not cover (a smaller surface) show the colour.
        const ZsRect covered = ZsIntersectRect(r, {0, 0, w->surface->width, w->surface->height});
        if (covered.right < r.right || covered.bottom < r.bottom) {
            ZsSurfaceFillRect(into, covered.right, r.top, r.right - covered.right, r.bottom - r.top,
                              w->background);
            ZsSurfaceFillRect(into, r.left, covered.bottom, r.right - r.left, r.bottom - covered.bottom,
                              w->background);
        }
    } else {
        ZsSurfaceFillRect(into, r.left, r.top, r.right - r.left, r.bottom - r.top, w->background);
    }
}

// ---- the kept base

// The bottom run of sprites the base may hold: backdrop image sprites, which call out to no one
// when drawn and stand still while the view does.
size_t BaseRun(const ZsWindow* w) {
    size_t n = 0;
    while (n < w->sprites.size() && !w->sprites[n]->routine && (w->sprites[n]->flags & kZsSpriteBackdrop))
        ++n;
    return n;
}

const ZsImageItem* ImageOf(ZsWindow* w, const ZsSprite* s) {
    return ZsImageFind(w->instance, s->image);
}

// Background and base sprites made again into the base within r.
void MakeBase(ZsWindow* w, const ZsRect& r) {
    ZsSurface* into = &w->base.pixels;
    LayBackground(w, into, r);
    ZsSurfaceSetClip(into, &r);
    for (const ZsBase::Entry& e : w->base.entries) {
        ZsSprite* s = const_cast<ZsSprite*>(e.sprite);
        if (Shown(s) && Overlap(r, s->rect)) ZsDrawSpriteInto(w, s, into);
    }
    ZsSurfaceSetClip(into, nullptr);
}

// Whether the base holds what the view's bottom sprites and background show now; it is checked
// and brought up to date, or made after a quiet update, here.
bool UseBase(ZsWindow* w, const ZsRect& view) {
    ZsBase& b = w->base;
    const size_t run = BaseRun(w);
    const ZsSurface* bg = w->surface;
    auto same = [&] {
        if (run != b.entries.size() || b.background != bg || b.colour != w->background ||
            b.pixels.width != view.right || b.pixels.height != view.bottom)
            return false;
        if (bg && (b.backgroundPixels != bg->pixels || b.backgroundWidth != bg->width ||
                   b.backgroundHeight != bg->height))
            return false;
        for (size_t i = 0; i < run; ++i) {
            const ZsBase::Entry& e = b.entries[i];
            const ZsSprite* s = w->sprites[i];
            const ZsImageItem* item = ImageOf(w, s);
            // Flags are the player's to write directly; an image edit raises the version.
            if (e.sprite != s || e.flags != s->flags || e.image != item ||
                (item && e.version != item->version))
                return false;
        }
        return true;
    };
    if (b.valid && !same()) ZsDropBase(w);
    if (b.valid) {
        // Background drawn over since: made again there, or the base dropped when that is most of it.
        int64_t area = 0;
        for (const ZsRect& r : b.stale.rects) area += int64_t(r.right - r.left) * (r.bottom - r.top);
        if (2 * area >= int64_t(view.right) * view.bottom) {
            ZsDropBase(w);
        } else {
            b.stale.CutTo(view);
            for (const ZsRect& r : b.stale.rects) MakeBase(w, r);
            b.stale.Clear();
            return true;
        }
    }
    if (run == 0 || b.quiet++ < 1) return false;
    if (!b.pixels.pixels || b.pixels.width != view.right || b.pixels.height != view.bottom) {
        ZsSurfaceFree(&b.pixels);
        ZsSurfaceInit(&b.pixels);
        if (ZsSurfaceCreate(&b.pixels, view.right, view.bottom, nullptr) != kZsSurfaceOk) {
            ZsSurfaceFree(&b.pixels);
            ZsSurfaceInit(&b.pixels);
            return false;
        }
    }
    const bool listed = TryGrowing([&] {
        b.entries.clear();
        for (size_t i = 0; i < run; ++i) {
            ZsSprite* s = w->sprites[i];
            const ZsImageItem* item = ImageOf(w, s);
            b.entries.push_back({s, s->flags, item, item ? item->version : 0});
        }
    });
    if (!listed) {
        b.entries.clear();
        return false;
    }
    b.background = bg;
    b.backgroundPixels = bg ? bg->pixels : nullptr;
    b.backgroundWidth = bg ? bg->width : 0, b.backgroundHeight = bg ? bg->height : 0;
    b.colour = w->background;
    b.stale.Clear();
    MakeBase(w, view);
    ++b.epoch;
    for (const ZsBase::Entry& e : b.entries) const_cast<ZsSprite*>(e.sprite)->baseEpoch = b.epoch;
    b.valid = true;
    return true;
}

// Readies the display for making the damage. A present put off while nobody looks (headless)
// may still read the shown picture: the update then draws into the spare and leaves the shown
// picture to the present, so that no copy is made for it. The spare lacks what changed since
// it was shown, made again with the damage; that takes a display holding nothing but what
// making it drew, and no loose routine to draw now (past its clip, which the spare would lack),
// unless the whole view is made. Any other update settles the present first.
void TakeDisplay(ZsWindow* w, const ZsRect& view, bool whole, bool loose) {
    ZsSurface& d = w->display;
    ZsSurface& spare = w->spare;
    const bool clean = w->displayClean && !loose;
    if ((whole || clean) && PlPresentReads(d.pixels, Bytes(d))) {
        if (spare.pixels && (spare.width != d.width || spare.height != d.height)) FreeShown(&spare);
        if (!spare.pixels) {
            if (ZsSurfaceCreate(&spare, d.width, d.height, nullptr) != kZsSurfaceOk) FreeShown(&spare);
            w->spareStale.Clear();
            w->spareStale.Add(view);
        }
        if (spare.pixels && spare.stride == d.stride) {
            Settle(&spare);
            std::swap(d.pixels, spare.pixels);
            // The picture left behind will differ from the one made now only where this damage
            // lies; what the spare lacks is made with it (and not presented: it shows already).
            std::swap(w->spareStale.rects, w->damage.rects);
            w->damage.AddAll(w->spareStale);
            return;
        }
    }
    Settle(&d);
    w->spareStale.AddAll(w->damage);
}

void CopyBase(ZsWindow* w, const ZsRect& r) {
    const ZsRect whole{0, 0, w->display.width, w->display.height};
    ZsSurfaceSetClip(&w->display, &whole);
    ZsSurfaceBlitEx(&w->base.pixels, &w->display, r.left, r.top, r.left, r.top, r.right - r.left,
                    r.bottom - r.top, 0, kZsInkCopy, 0, 0);
}

void Compose(ZsWindow* w) {
    if (w->composing || !PrepareDisplay(w)) return;
    ZsSortSprites(w);
    if (w->damage.Empty()) return;
    const ZsRect view{0, 0, w->display.width, w->display.height};
    // An owner-drawn sprite is drawn whole, once: the damage grows to cover each one it touches.
    bool loose = false; // a shown owner-drawn sprite whose routine may draw anywhere
    for (int pass = 0; pass < 4 && w->ownerDrawn > 0; ++pass) {
        size_t before = w->damage.rects.size();
        ZsRect bounds = before ? w->damage.rects[0] : ZsRect{};
        for (const ZsRect& r : w->damage.rects) bounds = Union(bounds, r);
        size_t hint = 0;
        const std::vector<ZsSprite*>& sprites = w->sprites;
        for (size_t i = 0; i < sprites.size(); ++i) {
            // The records lie apart in memory: the next ones are asked for ahead.
            if (i + 4 < sprites.size()) {
                const char* ahead = reinterpret_cast<const char*>(sprites[i + 4]);
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64); // its rectangle
            }
            ZsSprite* s = sprites[i];
            if (!s->routine || !Shown(s)) continue;
            if (pass == 0 && !DrawsClipped(s)) loose = true;
            // Already inside the damage (most sprites, near the one before), it adds nothing.
            const ZsRect c = ZsIntersectRect(s->rect, view);
            if (ZsRectIsEmpty(c) || InsideDamage(w->damage, c, &hint)) continue;
            if (w->damage.Touches(s->rect)) w->damage.Add(c);
        }
        ZsRect after = bounds;
        for (const ZsRect& r : w->damage.rects) after = Union(after, r);
        if (w->damage.rects.size() == before && after.left == bounds.left && after.top == bounds.top &&
            after.right == bounds.right && after.bottom == bounds.bottom)
            break;
    }
    w->damage.CutTo(view);
    if (w->damage.Empty()) return;

    const bool base = UseBase(w, view);
    const ZsRect& first = w->damage.rects[0];
    const bool whole = w->damage.rects.size() == 1 && first.left == 0 && first.top == 0 &&
                       first.right == view.right && first.bottom == view.bottom;
    w->present.AddAll(w->damage);
    TakeDisplay(w, view, whole, loose);
    // Loose routines may draw anywhere in what they are given.
    w->displayClean = !loose && (whole || w->displayClean);
    for (const ZsRect& r : w->damage.rects) base ? CopyBase(w, r) : LayBackground(w, &w->display, r);
    w->composing = true;
    ++w->walking;
    // Loose routines may add or delete sprites: a walk that can call one goes over a copy.
    // Image sprites and clipped routines change none.
    std::vector<ZsSprite*> copy;
    if (loose) copy = w->sprites;
    const std::vector<ZsSprite*>& order = loose ? copy : w->sprites;
    const uint64_t removals = w->removals;
    auto gone = [&](const ZsSprite* s) { return w->removals != removals && !ZsOwnsSprite(w, s); };
    // Image sprites leave the clip as they find it: one damaged rectangle sets it once.
    const bool one = w->damage.rects.size() == 1 && w->ownerDrawn == 0;
    if (one) ZsSurfaceSetClip(&w->display, &w->damage.rects[0]);
    ZsRect bounds = w->damage.rects[0];
    for (const ZsRect& r : w->damage.rects) bounds = Union(bounds, r);
    size_t hint = 0;
    for (size_t i = base ? w->base.entries.size() : 0; i < order.size(); ++i) {
        // The records lie apart in memory and the drawing has pushed them out of the cache.
        if (i + 4 < order.size()) {
            const char* ahead = reinterpret_cast<const char*>(order[i + 4]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);  // its rectangle
            __builtin_prefetch(ahead + 128); // and its picture
        }
        ZsSprite* s = order[i];
        // Most sprites of a large frame lie outside the damage: their place is asked first. With
        // one rectangle, the bounds are that rectangle.
        if (gone(s) || !Overlap(bounds, s->rect) || !Shown(s)) continue;
        if (one) {
            ZsDrawSpriteInto(w, s, &w->display);
            continue;
        }
        // Inside one rectangle (most often the one the sprite before lay in), it meets no other;
        // a loose routine may move its sprite while drawn, so its place is read after each draw.
        const Probe probe(s->rect);
        const std::vector<ZsRect>& rects = w->damage.rects;
        if (!loose && hint < rects.size() && probe.Inside(rects[hint])) {
            ZsSurfaceSetClip(&w->display, &rects[hint]);
            ZsDrawSpriteInto(w, s, &w->display);
            continue;
        }
        for (size_t k = 0; k < rects.size(); ++k) {
            const ZsRect& r = rects[k];
            if (!Overlap(r, s->rect)) continue;
            ZsSurfaceSetClip(&w->display, &r);
            ZsDrawSpriteInto(w, s, &w->display);
            if (gone(s)) break;
            if (!loose && probe.Inside(r)) {
                hint = k;
                break;
            }
        }
    }
    --w->walking;
    w->composing = false;
    ZsSurfaceSetClip(&w->display, nullptr);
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
            // The copy may be put off unless something draws into the display now (a box over it).
            const auto present = w->target ? PlPresent : PlPresentKept;
            for (const ZsRect& r : w->present.rects) {
                present(w->hwnd, w->display.Row(r.top) + r.left, r.right - r.left, r.bottom - r.top,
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
    // Most damage of a busy loop falls inside what is already damaged, most often inside the
    // rectangle added last.
    if (!rects.empty() && Probe(r).Inside(rects.back())) return;
    Join(r);
}

void ZsDamage::Join(ZsRect r) {
    // One pass finds a rectangle that holds r or the first one r merges with. The rectangles
    // never overlap: r overlapping one it does not lie in lies in no other, while one it only
    // touches leaves the rest to look at.
    const Probe probe(r);
    const size_t n = rects.size();
    size_t i = 0;
    for (; i < n; ++i) {
        const ZsRect& d = rects[i];
        if (!probe.Near(d)) continue;
        if (probe.Inside(d)) return;
        if (probe.Overlaps(d)) break;
        if (probe.ShareSide(d)) {
            for (size_t j = i + 1; j < n; ++j)
                if (probe.Inside(rects[j])) return;
            break;
        }
    }
    // Whatever merges with the new rectangle joins it, until nothing more does.
    while (i < rects.size()) {
        r = Union(r, rects[i]);
        rects[i] = rects.back();
        rects.pop_back();
        const Probe grown(r);
        for (i = 0; i < rects.size() && !grown.Merges(rects[i]);) ++i;
    }
    // Past the limit, or short of memory to grow, the list becomes its bounding box: the room it
    // holds since its window was made always keeps that one.
    if (rects.size() >= maxRects ||
        (rects.size() == rects.capacity() && !TryGrowing([&] { rects.reserve(Room(2 * rects.size())); }))) {
        for (const ZsRect& other : rects) r = Union(r, other);
        rects.clear();
    }
    if (rects.capacity() > 0) rects.push_back(r);
}

bool ZsDamage::Touches(const ZsRect& r) const {
    for (const ZsRect& d : rects)
        if (Overlap(d, r)) return true;
    return false;
}

void ZsDamage::CutTo(const ZsRect& bounds) {
    // In place: cutting needs no memory, and the list keeps its room.
    size_t kept = 0;
    for (const ZsRect& r : rects) {
        const ZsRect c = ZsIntersectRect(r, bounds);
        if (!ZsRectIsEmpty(c)) rects[kept++] = c;
    }
    rects.resize(kept);
}

void ZsSettleDisplay(ZsWindow* w) {
    Settle(&w->display);
    w->displayClean = false;
}

void ZsFreeDisplay(ZsWindow* w) {
    FreeShown(&w->display);
    FreeShown(&w->spare);
    w->displayClean = false;
}

void ZsDamageSpriteRect(ZsWindow* w, const ZsRect& rect) {
    if (ZsRectIsEmpty(rect)) return;
    ZsDamage& damage = w->composing ? w->later : w->damage;
    // Nothing beyond the view is made, and mostly not kept either: sprites moving outside the
    // view would fill the list and merge it into one rectangle over everything.
    if (ZsRect view; ZsSpriteDamageCutToView(w, &view)) {
        // Cut before anything else: most moving sprites of a large frame are outside it, and what
        // is left empty is not added. One inside the rectangle added last is cut inside it too,
        // where Add finds it at once.
        damage.Add({std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, view.right),
                    std::min(rect.bottom, view.bottom)});
        return;
    }
    damage.Add(rect); // inside the rectangle added last (a step over damage already raised): found at once
}

void ZsDamageRect(ZsWindow* w, const ZsRect& rect) {
    if (ZsRectIsEmpty(rect)) return;
    ZsDamageSpriteRect(w, rect);
    ZsBase& b = w->base;
    if (b.valid) {
        b.stale.Add(rect);
    } else {
        // Most of the view drawn again (a scroll, a redraw): not the time to make the base.
        const ZsRect view = ZsViewRect(w);
        const ZsRect r = ZsIntersectRect(rect, view);
        if (2 * int64_t(r.right - r.left) * (r.bottom - r.top) >= int64_t(view.right) * view.bottom)
            b.quiet = 0;
    }
}

void ZsDropBase(ZsWindow* w) {
    ZsBase& b = w->base;
    b.valid = false;
    b.quiet = 0;
    ++b.epoch;
    b.entries.clear();
    b.stale.Clear();
}

void ZsWindowBeginUpdate(ZsWindow*) {}

void ZsWindowUpdateSprites(ZsWindow* w) {
    if (!w) return;
    ZsReapSprites(w);
    // The walk below is of owner-drawn sprites only; without any, the order is put right where
    // the display is made.
    if (w->ownerDrawn > 0) ZsSortSprites(w);
    // Sprites that keep their own background put it back where they will be drawn again.
    if (!PrepareDisplay(w)) return;
    // Told to keep it since it was last told to put it back; no other is told anything here.
    auto keeps = [](const ZsSprite* s) {
        return s->routine && s->backgroundKept &&
               (s->flags & (kZsSpriteOwnBackground | kZsSpriteLibraryBackground)) == kZsSpriteOwnBackground;
    };
    // Without one, the walk would call no routine: nothing to copy the list for.
    const bool any = w->ownerDrawn > 0 && std::any_of(w->sprites.begin(), w->sprites.end(), keeps);
    ZsSurface* previous = w->target;
    w->target = &w->display;
    ++w->walking;
    const std::vector<ZsSprite*> order = any ? w->sprites : std::vector<ZsSprite*>{};
    for (auto i = order.rbegin(); i != order.rend(); ++i) {
        ZsSprite* s = *i;
        // The sprite's own fields are read before the owner lookup; a record of the walk stays
        // valid until the walk ends, deleted or not.
        if (!keeps(s) || !ZsOwnsSprite(w, s) || !Shown(s)) continue;
        if (!w->damage.Touches(s->rect)) continue;
        s->backgroundKept = false;
        ZsSettleDisplay(w);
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
