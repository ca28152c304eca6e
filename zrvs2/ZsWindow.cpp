/*
 * Keeps the window objects, joins them to platform windows through a map by handle, and changes
 * the background picture on which the display update builds. Drawing calls ask DrawTarget for a
 * surface, draw, and record damage when that surface was the background, so that the update knows
 * what to make again. The surface carries the window's limit as its clip: whatever changes the
 * clip, the update rectangle or the surface ends with ZsApplyClip. Saved backgrounds live in a
 * second map by id, tied to their window, and go with it in ZsWindowDestroy.
 */
#include "zrvs2/ZsWindow.h"

#include "base/Shortage.h"
#include "zrvs2/ZsBankStore.h"
#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsShape.h"
#include "zrvs2/ZsWindowState.h"

#include "platform/Text.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

namespace {

// Right and bottom of a clip that limits nothing, the same value callers pass to ZsWindowSetClip
// to lift the limit.
constexpr int32_t kWhole = 0x7FFF;

// Allocated once and not deleted, so lookups still work while other static objects are destroyed
// at exit. An entry lasts from the end of ZsWindowCreate until the window is destroyed from either
// side.
std::unordered_map<const PlWindow*, ZsWindow*>& Windows() {
    static auto* windows = new std::unordered_map<const PlWindow*, ZsWindow*>;
    return *windows;
}

// Saved backgrounds by id. A block in the caller's storage names its pixels here, so a block
// whose first word was cleared leaks nothing: what it named goes with its window.
struct SavedBackground {
    // Compared to find the owner: a block restores only into the window it was saved from.
    const ZsWindow* window;
    // The part really kept, already cut to the surface. Its width is the row length of pixels,
    // which are stored row by row without gaps.
    ZsRect rect;
    std::vector<ZsPixel> pixels;
};
std::unordered_map<uint32_t, SavedBackground>& Saved() {
    static auto* saved = new std::unordered_map<uint32_t, SavedBackground>;
    return *saved;
}
// 0 is skipped when the counter wraps, because a block with id 0 is empty.
uint32_t gNextSavedId = 1;

ZsRect Ordered(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Inclusive corners to an exclusive rectangle, without overflow.
ZsRect Inclusive(int x1, int y1, int x2, int y2) {
    // Corners (5, 5) and (5, 5) give {5, 5, 6, 6}, one pixel. An edge at INT32_MAX stays there, as
    // adding 1 would overflow.
    ZsRect r = Ordered(x1, y1, x2, y2);
    r.right = r.right == INT32_MAX ? r.right : r.right + 1;
    r.bottom = r.bottom == INT32_MAX ? r.bottom : r.bottom + 1;
    return r;
}

} // namespace

// Empty once the platform window is gone, since hwnd is then null.
ZsRect ZsClientViewRect(const ZsWindow* w) {
    PlRect client;
    if (w->hwnd && PlGetClientRect(w->hwnd, &client)) return {0, 0, client.Width(), client.Height()};
    return {};
}

// Both rectangles hold at once: clip {0, 0, 100, 100} with update rectangle {50, 50, 200, 200}
// leaves {50, 50, 100, 100}.
ZsRect ZsWindowLimit(const ZsWindow* w) {
    ZsRect limit = w->clip;
    if (w->hasUpdateRect) limit = ZsIntersectRect(limit, w->updateRect);
    return limit;
}

// The limit is stored in the surface itself, so it must be set again after each change to its
// parts, and after code that lifts it for a moment, as ZsWindowScroll does.
void ZsApplyClip(ZsWindow* w) {
    if (!w->surface) return;
    const ZsRect limit = ZsWindowLimit(w);
    ZsSurfaceSetClip(w->surface, &limit);
}

ZsWindow* ZsWindowCreate(ZsInstance* instance, const ZsWindowDescriptor* d) {
    // The size field must match exactly, so a descriptor built to another layout is refused before
    // any other field is read.
    if (!d || d->size != int32_t(sizeof(ZsWindowDescriptor)) || !d->className) return nullptr;
    std::unique_ptr<ZsWindow> w(new (std::nothrow) ZsWindow);
    if (!w) return nullptr;
    // The damage lists hold room from the start: short of memory later, they merge, never lose.
    for (ZsDamage* damage : {&w->damage, &w->present, &w->later, &w->spareStale, &w->base.stale})
        if (!damage->Reserve()) return nullptr;
    PlCreateWindowInfo info;
    info.className = d->className;
    if (d->title) info.title = d->title;
    info.style = d->style;
    info.exStyle = d->exStyle;
    info.x = d->x, info.y = d->y, info.width = d->width, info.height = d->height;
    info.parent = d->parent;
    info.id = d->menuOrId;
    info.createParam = d->createParam;
    // The window object exists while the platform window is made, so that the procedure's first
    // messages (size, paint) find it.
    ZsWindow* window = w.get();
    window->instance = instance;
    window->flags = d->flags;
    window->background = d->background;
    window->mdiClient = d->mdiClient;
    window->maxWidth = d->maxWidth, window->maxHeight = d->maxHeight;
    window->target = nullptr;
    PlWindow* hwnd = PlCreateWindow(info);
    if (!hwnd) return nullptr;
    window->hwnd = hwnd;
    // Entering the map may need memory. On failure the platform window is destroyed here and the
    // unique_ptr frees the object, so neither outlives the other.
    if (!TryGrowing([&] { Windows()[hwnd] = window; })) {
        PlDestroyWindow(hwnd);
        return nullptr;
    }
    return w.release();
}

void ZsWindowDestroy(ZsWindow* w) {
    if (!w) return;
    ZsWindowResetSprites(w, 1);
    // Sprites on the dead list normally wait for an update to remove them; no update will come
    // now, so they are freed here.
    for (ZsSprite* s : w->dead) ZsFreeSprite(s);
    w->dead.clear();
    ZsFreeWindowMap(w);
    ZsDropWindowBackgrounds(w);
    ZsFreeDisplay(w);
    // The caller's surface (w->surface) is not freed with the window's own pictures, as the window
    // does not own it.
    ZsSurfaceFree(&w->base.pixels);
    if (w->hwnd) {
        // The entry goes before the platform window, so a destroy message reaching ZsWindowDefProc
        // no longer finds the object that is being torn down.
        Windows().erase(w->hwnd);
        if (PlIsWindow(w->hwnd)) PlDestroyWindow(w->hwnd);
    }
    delete w;
}

PlWindow* ZsWindowGetHwnd(const ZsWindow* w) {
    return w ? w->hwnd : nullptr;
}

ZsWindow* ZsWindowFromHwnd(const PlWindow* hwnd) {
    auto found = Windows().find(hwnd);
    return found == Windows().end() ? nullptr : found->second;
}

ZsWindow* ZsWindowGetMdiClient(const ZsWindow* w) {
    return w ? w->mdiClient : nullptr;
}

ZsInstance* ZsWindowGetInstance(const ZsWindow* w) {
    return w ? w->instance : nullptr;
}

PlResult ZsWindowDefProc(PlWindow* hwnd, unsigned message, PlWParam wparam, PlLParam lparam) {
    if (message == kPlMsgPaint) {
        PlPaint paint;
        PlBeginPaint(hwnd, &paint);
        if (ZsWindow* w = ZsWindowFromHwnd(hwnd)) {
            // The whole view is added to what is to be presented, not to the damage: a paint shows
            // the finished picture again and gives no reason to remake it.
            w->present.Add(ZsViewRect(w));
            ZsWindowRefresh(w);
        }
        PlEndPaint(hwnd, &paint);
        return 0;
    }
    if (message == kPlMsgGetMinMaxInfo && lparam) {
        auto* info = reinterpret_cast<PlMinMaxInfo*>(lparam);
        if (const ZsWindow* w = ZsWindowFromHwnd(hwnd)) {
            // A limit only lowers the maximum: with maxWidth 800, a tracking width of 1900 becomes
            // 800 and one of 640 stays. Zero or negative means no limit.
            if (w->maxWidth > 0) info->maxTrackSize.x = std::min(info->maxTrackSize.x, int(w->maxWidth));
            if (w->maxHeight > 0) info->maxTrackSize.y = std::min(info->maxTrackSize.y, int(w->maxHeight));
        }
    }
    if (message == kPlMsgDestroy) {
        // The platform window goes first: the object stays usable, without a window to show in.
        if (ZsWindow* w = ZsWindowFromHwnd(hwnd)) {
            Windows().erase(hwnd);
            // With hwnd null, a later ZsWindowDestroy skips the platform part and frees only the
            // object.
            w->hwnd = nullptr;
        }
    }
    return PlDefWindowProc(hwnd, message, wparam, lparam);
}

uint32_t ZsWindowGetFlags(const ZsWindow* w) {
    return w ? w->flags : 0;
}

void ZsWindowGetSizeLimits(const ZsWindow* w, int32_t* maxWidth, int32_t* maxHeight) {
    if (maxWidth) *maxWidth = w ? w->maxWidth : 0;
    if (maxHeight) *maxHeight = w ? w->maxHeight : 0;
}

void ZsWindowSetSizeLimits(ZsWindow* w, int32_t maxWidth, int32_t maxHeight) {
    if (!w) return;
    w->maxWidth = maxWidth;
    w->maxHeight = maxHeight;
}

void ZsWindowSetFlags(ZsWindow* w, uint32_t flags) {
    if (!w) return;
    // The exclusive or leaves the bits that change. Switching the stretch flag alters how the same
    // picture lands in the client area, so it is presented again in full.
    if ((w->flags ^ flags) & kZsWindowStretch) w->present.Add(ZsViewRect(w));
    w->flags = flags;
}

// Answers the value from before the call; an unknown command changes nothing and answers 0. The
// sprite capacity is taken from b, the option words from a.
intptr_t ZsWindowOption(ZsWindow* w, int command, intptr_t a, intptr_t b) {
    if (!w) return 0;
    intptr_t old = 0;
    switch (command) {
        case kZsOptionSpriteCapacity: old = w->capacity, w->capacity = b; break;
        case kZsOptionWriteA: old = w->optionA, w->optionA = a; break;
        case kZsOptionReadA: old = w->optionA; break;
        case kZsOptionReadB: old = w->optionB; break;
        case kZsOptionWriteB: old = w->optionB, w->optionB = a; break;
        default: break;
    }
    return old;
}

int ZsWindowGetRect(const ZsWindow* w, ZsRect* rect) {
    if (!w || !rect) return 0;
    *rect = ZsViewRect(w);
    return 1;
}

ZsSurface* ZsWindowGetSurface(const ZsWindow* w, int) {
    if (!w) return nullptr;
    // While target is set it takes the place of the background, which sends drawing elsewhere
    // without touching w->surface.
    return w->target ? w->target : w->surface;
}

ZsSurface* ZsWindowSetSurface(ZsWindow* w, ZsSurface* surface) {
    if (!w) return nullptr;
    ZsSurface* old = w->surface;
    // Set before the two calls below, which must clip the new surface and damage its view. The old
    // surface is handed back, not freed.
    w->surface = surface;
    ZsApplyClip(w);
    ZsDamageRect(w, ZsViewRect(w));
    return old;
}

int ZsWindowSurfaceOption(ZsSurface*, const void*, int) {
    return 0;
}

const ZsSurface* ZsWindowGetDisplay(const ZsWindow* w) {
    return w && w->display.pixels ? &w->display : nullptr;
}

uint64_t ZsWindowPresentCount(const ZsWindow* w) {
    return w ? w->presents : 0;
}

// ---- drawing into the background

namespace {

// The surface window drawing goes to, and whether it is the background (which needs damage).
ZsSurface* DrawTarget(ZsWindow* w, bool* background) {
    ZsSurface* target = ZsWindowGetSurface(w);
    *background = target == w->surface;
    // A surface without pixels counts as none, so callers need only one null test.
    return target && target->pixels ? target : nullptr;
}

} // namespace

void ZsWindowFillRect(ZsWindow* w, int x1, int y1, int x2, int y2, uint32_t colour) {
    if (!w) return;
    bool background;
    ZsSurface* s = DrawTarget(w, &background);
    if (!s) return;
    // Cutting to the drawable part first keeps the damage down to pixels that can really change.
    const ZsRect r = ZsIntersectRect(Inclusive(x1, y1, x2, y2), ZsSurfaceDrawableRect(s));
    if (ZsRectIsEmpty(r)) return;
    ZsSurfaceFillRect(s, r.left, r.top, r.right - r.left, r.bottom - r.top, colour);
    if (background) ZsDamageRect(w, r);
}

void ZsWindowSetPen(ZsWindow* w, uint32_t colour) {
    if (w) w->pen = colour;
}

void ZsWindowDrawRect(ZsWindow* w, int x1, int y1, int x2, int y2) {
    if (!w) return;
    bool background;
    ZsSurface* s = DrawTarget(w, &background);
    if (!s) return;
    const ZsRect r = Inclusive(x1, y1, x2, y2);
    ZsSurfaceRect(s, r.left, r.top, r.right, r.bottom, 1, w->pen);
    if (background) ZsDamageRect(w, r);
}

int ZsWindowPasteImage(ZsWindow* w, int image, int x, int y, int options, uint32_t effect, int parameter) {
    if (!w) return 1;
    // Read straight from the bank: a lock would make the image's masks and copies again.
    const ZsImageItem* item = ZsImageFind(w->instance, image);
    if (!item) return 1;
    if (w->surface && w->surface->pixels) {
        // Bit 0 of options switches transparency off: options 0 draws with it, options 1 without.
        ZsSurfaceBlit(&item->surface, w->surface, x, y, !(options & 1), int(effect), parameter, 0);
        ZsDamageRect(w, {x, y, x + item->header.width, y + item->header.height});
    }
    // 0 says that the image exists, even when there was no surface to draw it on.
    return 0;
}

void ZsWindowSetClip(ZsWindow* w, int left, int top, int right, int bottom) {
    if (!w) return;
    w->clip = Ordered(left, top, right, bottom);
    ZsApplyClip(w);
}

void ZsWindowSetUpdateRect(ZsWindow* w, const ZsRect* rect) {
    if (!w) return;
    // The flag decides whether updateRect counts; after a null its old value stays behind unused.
    w->hasUpdateRect = rect != nullptr;
    if (rect) w->updateRect = Ordered(rect->left, rect->top, rect->right, rect->bottom);
    ZsApplyClip(w);
}

// ---- scrolling

int ZsWindowScroll(ZsWindow* w, int moveLeft, int moveUp, int moveRight, int moveDown, int, int) {
    if (!w) return 1;
    const ZsRect view = ZsViewRect(w);
    // Opposite moves cancel: moveLeft 10 and moveRight 4 give dx 6. The 64-bit difference cannot
    // overflow, and the test below brings it within the view before it is narrowed to int.
    const int64_t dx = int64_t(moveLeft) - moveRight, dy = int64_t(moveUp) - moveDown;
    if (ZsRectIsEmpty(view) || dx <= -view.right || dx >= view.right || dy <= -view.bottom ||
        dy >= view.bottom)
        return 1;
    if (w->surface && w->surface->pixels) {
        // The clip is lifted for the copy, as the whole picture must move and not just the part
        // open for drawing; ZsApplyClip then puts the limit back.
        const ZsRect whole{0, 0, kWhole, kWhole};
        ZsSurfaceSetClip(w->surface, &whole);
        ZsSurfaceBlitEx(w->surface, w->surface, int(dx), int(dy), 0, 0, view.right, view.bottom, 0,
                        kZsInkCopy, 0, 0);
        ZsApplyClip(w);
    }
    // The collision map moves by the same distance even when there is no surface, so that it stays
    // in step with the view.
    ZsScrollWindowMap(w, int(dx), int(dy));
    ZsDamageRect(w, view);
    return 0;
}

int ZsWindowScrollRects(ZsWindow* w, int dx, int dy, ZsRect* a, ZsRect* b) {
    if (!w || !a || !b) return 0;
    const ZsRect view = ZsViewRect(w);
    const int W = view.right, H = view.bottom;
    *a = {}, *b = {};
    // In a 640 by 480 view, dx 16 gives a = {0, 0, 16, 480} and dy -8 gives b = {0, 472, 640,
    // 480}. A move larger than the view is cut to the whole view. When both are uncovered they
    // share a corner.
    if (dx > 0) *a = {0, 0, std::min(dx, W), H};
    if (dx < 0) *a = {std::max(W + dx, 0), 0, W, H};
    if (dy > 0) *b = {0, 0, W, std::min(dy, H)};
    if (dy < 0) *b = {0, std::max(H + dy, 0), W, H};
    return !ZsRectIsEmpty(*a) || !ZsRectIsEmpty(*b);
}

void ZsWindowSetScrollArea(ZsWindow* w, int left, int top, int right, int bottom, int value) {
    if (!w) return;
    w->mapMode = ZsMapMode::kArea;
    w->area = Ordered(left, top, right, bottom);
    w->scrollValue = value;
}

void ZsWindowSetScrollMargins(ZsWindow* w, int marginX, int marginY, int value) {
    if (!w) return;
    w->mapMode = ZsMapMode::kView;
    // Margins from outside are bounded: the map is never larger than a surface may be.
    w->marginX = std::clamp(marginX, 0, 4096);
    w->marginY = std::clamp(marginY, 0, 4096);
    w->scrollValue = value;
}

void ZsWindowClearScrollArea(ZsWindow* w) {
    if (!w) return;
    w->mapMode = ZsMapMode::kView;
    w->marginX = w->marginY = 0;
    w->scrollValue = 0;
}

int ZsWindowGetScrollArea(const ZsWindow* w, ZsRect* rect, int* value) {
    if (!w) return 0;
    // Setting an area leaves older margins stored, and the other way round, so the mode decides
    // which of the two is reported.
    const bool area = w->mapMode == ZsMapMode::kArea;
    if (rect) *rect = area ? w->area : ZsRect{w->marginX, w->marginY, 0, 0};
    if (value) *value = w->scrollValue;
    return area ? 1 : 0;
}

// ---- saved backgrounds

int ZsBackgroundSave(ZsWindow* w, ZsBackgroundBlock* block, int x1, int y1, int x2, int y2) {
    if (!block) return 0;
    // Frees what the block held and empties it first, so each failure below leaves it empty.
    ZsBackgroundKill(block);
    bool background;
    ZsSurface* s = w ? DrawTarget(w, &background) : nullptr;
    if (!s) return 0;
    // Corners are exclusive here, unlike in the fill: equal x values make an empty rectangle and
    // nothing is kept.
    const ZsRect r = ZsIntersectRect(Ordered(x1, y1, x2, y2), {0, 0, s->width, s->height});
    if (ZsRectIsEmpty(r)) return 0;
    SavedBackground saved{w, r, {}};
    const size_t rowPixels = size_t(r.right - r.left);
    if (!TryGrowing([&] { saved.pixels.resize(rowPixels * size_t(r.bottom - r.top)); })) return 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(&saved.pixels[size_t(y - r.top) * rowPixels], s->Row(y) + r.left,
                    rowPixels * sizeof(ZsPixel));
    uint32_t id = gNextSavedId++;
    if (id == 0) id = gNextSavedId++;
    Saved()[id] = std::move(saved);
    *block = {id, r.left, r.top, r.right, r.bottom};
    return 1;
}

void ZsBackgroundRestore(ZsWindow* w, ZsBackgroundBlock* block) {
    if (!w || !block || !block->id) return;
    auto found = Saved().find(block->id);
    // An id whose pixels went with their window, or which belongs to another window, restores
    // nothing.
    if (found == Saved().end() || found->second.window != w) return;
    bool background;
    ZsSurface* s = DrawTarget(w, &background);
    if (!s) return;
    const SavedBackground& saved = found->second;
    // The surface may have another size than at the save, so the rectangle is cut again. Source
    // offsets still count from the saved rectangle, whose width sets the row length. Rows are
    // copied directly, so the surface's clip does not hold them back.
    const ZsRect r = ZsIntersectRect(saved.rect, {0, 0, s->width, s->height});
    const size_t rowPixels = size_t(saved.rect.right - saved.rect.left);
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(s->Row(y) + r.left,
                    &saved.pixels[size_t(y - saved.rect.top) * rowPixels + size_t(r.left - saved.rect.left)],
                    size_t(r.right - r.left) * sizeof(ZsPixel));
    if (background) ZsDamageRect(w, r);
}

void ZsBackgroundKill(ZsBackgroundBlock* block) {
    if (!block) return;
    if (block->id) Saved().erase(block->id);
    *block = {};
}

void ZsDropWindowBackgrounds(const ZsWindow* w) {
    auto& saved = Saved();
    // Erasing invalidates the iterator, so the loop goes on from the one erase answers. Blocks in
    // callers' storage keep their ids, which then find nothing.
    for (auto i = saved.begin(); i != saved.end();) i = i->second.window == w ? saved.erase(i) : std::next(i);
}
