#include "zrvs2/ZsSprite.h"

#include "base/Shortage.h"
#include "zrvs2/ZsBankStore.h"
#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsCollisionMap.h"
#include "zrvs2/ZsCollisionMapAsks.h"
#include "zrvs2/ZsWindowState.h"

#include <algorithm>
#include <climits>
#include <new>

namespace {

constexpr int64_t kAgeStep = 1 << 16; // room to place sprites between two others

bool Before(const ZsSprite* a, const ZsSprite* b) {
    if (a->layer != b->layer) return a->layer < b->layer;
    if (a->zOrder != b->zOrder) return a->zOrder < b->zOrder;
    return a->age < b->age;
}

bool Shown(const ZsSprite* s) {
    return !s->deletePending && !(s->flags & kZsSpriteHidden) && !ZsRectIsEmpty(s->rect);
}

// The sprite left the window's `owned` set.
void Disowned(ZsWindow* w, const ZsSprite* s) {
    if (s->routine) --w->ownerDrawn;
}

// The sprite found last is the window's while no sprite has left it: the tests of one move ask
// about one sprite again and again.
bool Owned(ZsWindow* w, const ZsSprite* s) {
    if (s && w->lastAsked == s && w->lastAskedRemovals == w->removals) return true;
    if (!ZsOwnsSprite(w, s)) return false;
    w->lastAsked = s, w->lastAskedRemovals = w->removals;
    return true;
}

bool Live(ZsWindow* w, const ZsSprite* s) {
    return w && Owned(w, s) && !s->deletePending;
}

int32_t Layer(int layer) {
    return int32_t(uint16_t(layer));
}

// A box at the edge of the coordinates keeps to them (it only loses what lies beyond).
inline ZsRect Box(int64_t left, int64_t top, int64_t width, int64_t height) {
    const int64_t right = left + width, bottom = top + height;
    // A side fits when, moved up by 2^31, it has no bit above the low 32: one test for all four.
    auto lifted = [](int64_t v) { return uint64_t(v) - uint64_t(int64_t(INT32_MIN)); };
    if (((lifted(left) | lifted(top) | lifted(right) | lifted(bottom)) >> 32) == 0) // nearly always
        return {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    auto edge = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return {edge(left), edge(top), edge(right), edge(bottom)};
}

// The division only for a sprite that is turned at all: most never are.
bool Transformed(const ZsSprite* s) {
    return (s->angle != 0 && s->angle % 360 != 0) || s->scaleX != 1.0f || s->scaleY != 1.0f;
}

ZsImageItem* ImageOf(ZsWindow* w, ZsSprite* s) {
    const uint64_t generation = ZsImageGeneration();
    if (s->itemImage != s->image || s->itemBank != w->instance || s->itemGeneration != generation) {
        s->item = ZsImageFind(w->instance, s->image);
        s->itemImage = s->image, s->itemBank = w->instance, s->itemGeneration = generation;
    }
    return s->item;
}

// The turned or scaled picture of an image sprite and its rectangle; null (the rectangle left
// as it is) when it cannot be made. Out of line: most sprites show their image as it is.
[[gnu::noinline]] const ZsSurface* TransformedPicture(ZsSprite* s, ZsImageItem* item, bool topLeft,
                                                      ZsRect* rect) {
    auto& t = s->transformed;
    if (!t || s->imageVersion != item->version || t->angle != ((s->angle % 360) + 360) % 360 ||
        t->scaleX != s->scaleX || t->scaleY != s->scaleY || t->smooth != s->smooth)
        t = ZsImageTransformed(item, s->angle, s->scaleX, s->scaleY, s->smooth);
    s->imageVersion = item->version;
    if (!t) return nullptr;
    const int32_t left = topLeft ? s->x : s->x - t->info.hotX, top = topLeft ? s->y : s->y - t->info.hotY;
    *rect = {left, top, left + t->info.width, top + t->info.height};
    return &t->surface;
}

// The picture an image sprite draws, and its rectangle; both empty for a missing image. The
// answer is kept on the sprite for the display update (DrawnPicture).
const ZsSurface* Picture(ZsWindow* w, ZsSprite* s, ZsRect* rect) {
    *rect = {};
    const ZsSurface* picture = nullptr;
    ZsImageItem* item = ImageOf(w, s);
    const bool topLeft = s->flags & kZsSpriteTopLeft;
    if (item && !Transformed(s)) {
        s->transformed.reset();
        const ZsImageHeader& h = item->header;
        const int64_t left = topLeft ? s->x : int64_t(s->x) - h.hotX,
                      top = topLeft ? s->y : int64_t(s->y) - h.hotY;
        *rect = Box(left, top, h.width, h.height);
        picture = &item->surface;
    } else if (item) {
        picture = TransformedPicture(s, item, topLeft, rect);
    }
    s->picture = picture;
    s->pictureRect = *rect;
    s->pictureGeneration = s->itemGeneration;
    s->pictureTopLeft = topLeft;
    return picture;
}

// The picture as Picture answers it now. Its answer holds while no image has come or gone, the
// player has not changed how the sprite is placed (a flag it writes directly), and nothing else
// of the sprite has changed: every other change works the picture out again.
const ZsSurface* DrawnPicture(ZsWindow* w, ZsSprite* s, ZsRect* rect) {
    if (s->pictureGeneration != ZsImageGeneration() || s->pictureTopLeft != bool(s->flags & kZsSpriteTopLeft))
        return Picture(w, s, rect);
    *rect = s->pictureRect;
    return s->picture;
}

// The sprite's kept picture is its image's own, not turned or scaled, worked out from what the
// sprite holds now: no image has come or gone since, from the same bank, and with the same
// top-left flag. Only Picture keeps the image's own surface, for a sprite neither turned nor
// scaled, and every change of image, angle or scales runs Picture again: that the sprite is not
// turned follows.
bool PictureKept(const ZsWindow* w, const ZsSprite* s) {
    const uint64_t generation = ZsImageGeneration();
    return s->item && s->picture == &s->item->surface && s->itemImage == s->image && s->itemBank == w->instance &&
           s->itemGeneration == generation && s->pictureGeneration == generation &&
           s->pictureTopLeft == bool(s->flags & kZsSpriteTopLeft);
}

void GridUpdate(ZsWindow* w, ZsSprite* s);

// The grid is read only by searches: a sprite that moved is filed again before the next one,
// not at every move.
[[gnu::noinline]] void FileStale(ZsWindow* w, ZsSprite* s) {
    if (TryGrowing([&] { w->grid.stale.push_back(s); }))
        s->gridStale = true;
    else
        GridUpdate(w, s); // no room to put it off
}
inline void GridStale(ZsWindow* w, ZsSprite* s) {
    if (!s->gridStale) FileStale(w, s); // once between two searches
}

// Damage there would be cut away whole by the view, as ZsDamageSpriteRect cuts it: nothing to add.
[[gnu::always_inline]] inline bool CutAway(const ZsWindow* w, const ZsRect& r) {
    ZsRect view;
    return ZsSpriteDamageCutToView(w, &view) &&
           (r.right <= 0 || r.bottom <= 0 || r.left >= view.right || r.top >= view.bottom);
}

// After work done to a sprite whose rectangle is now worked out: its old place and its new one
// are made again. In line: a sprite that only moved runs it once a loop.
[[gnu::always_inline]] inline void Changed(ZsWindow* w, ZsSprite* s, const ZsRect& before, bool shownBefore) {
    GridStale(w, s);
    if (ZsInBase(w, s)) ZsDropBase(w);
    constexpr uint32_t kOverColour = kZsSpriteColourBackground | kZsSpriteLibraryBackground;
    const bool moved = before.left != s->rect.left || before.top != s->rect.top ||
                       before.right != s->rect.right || before.bottom != s->rect.bottom;
    if ((s->flags & kOverColour) == kOverColour && shownBefore && (!Shown(s) || moved) && w->surface &&
        w->surface->pixels) {
        // A sprite over a plain colour leaves that colour where it was.
        const ZsRect r = ZsIntersectRect(before, ZsSurfaceDrawableRect(w->surface));
        if (!ZsRectIsEmpty(r)) {
            ZsSurfaceFillRect(w->surface, r.left, r.top, r.right - r.left, r.bottom - r.top,
                              uint32_t(s->inkParameter));
            ZsDamageRect(w, r); // the background changed there
        }
    }
    const ZsRect& after = s->rect;
    if (CutAway(w, {std::min(before.left, after.left), std::min(before.top, after.top),
                    std::max(before.right, after.right), std::max(before.bottom, after.bottom)}))
        return; // most moving sprites of a large frame: neither place is in the view
    const bool shownAfter = Shown(s);
    if (shownBefore && shownAfter && before.left < after.right && after.left < before.right &&
        before.top < after.bottom && after.top < before.bottom) {
        // A step that overlaps where it was from: the damage merges the two places into
        // their bounding box, which is added at once.
        ZsDamageSpriteRect(w, {std::min(before.left, after.left), std::min(before.top, after.top),
                               std::max(before.right, after.right), std::max(before.bottom, after.bottom)});
        return;
    }
    if (shownBefore) ZsDamageSpriteRect(w, before);
    if (shownAfter) ZsDamageSpriteRect(w, after);
}

// Work done to a shown sprite: its old place and its new one are made again.
struct Change {
    ZsWindow* w;
    ZsSprite* s;
    ZsRect before;
    bool shownBefore;
    Change(ZsWindow* window, ZsSprite* sprite)
        : w(window), s(sprite), before(sprite->rect), shownBefore(Shown(sprite)) {}
    ~Change() {
        if (s->image) Picture(w, s, &s->rect);
        Changed(w, s, before, shownBefore);
    }
};

size_t Bucket(int32_t cx, int32_t cy) {
    return (uint32_t(cx) * 92837111u ^ uint32_t(cy) * 689287499u) & (ZsSpriteGrid::kBuckets - 1);
}

int32_t Cell(int32_t v) {
    return v >> ZsSpriteGrid::kCellShift; // rounds down, also below 0
}

void Erase(std::vector<ZsSprite*>& list, ZsSprite* s) {
    auto i = std::find(list.begin(), list.end(), s);
    if (i == list.end()) return;
    *i = list.back();
    list.pop_back();
}

void GridRemove(ZsWindow* w, ZsSprite* s) {
    if (!s->inGrid) return;
    ZsSpriteGrid& g = w->grid;
    if (s->inLargeList) {
        Erase(g.large, s);
    } else {
        for (int32_t cy = s->cellTop; cy <= s->cellBottom; ++cy)
            for (int32_t cx = s->cellLeft; cx <= s->cellRight; ++cx) Erase(g.buckets[Bucket(cx, cy)], s);
    }
    s->inGrid = s->inLargeList = false;
}

// Files the sprite under the cells of its rectangle, when they changed.
void GridUpdate(ZsWindow* w, ZsSprite* s) {
    if (!s->inList || ZsRectIsEmpty(s->rect)) {
        GridRemove(w, s);
        return;
    }
    const int32_t l = Cell(s->rect.left), t = Cell(s->rect.top), r = Cell(s->rect.right - 1),
                  b = Cell(s->rect.bottom - 1);
    if (s->inGrid && l == s->cellLeft && t == s->cellTop && r == s->cellRight && b == s->cellBottom) return;
    GridRemove(w, s);
    s->cellLeft = l, s->cellTop = t, s->cellRight = r, s->cellBottom = b;
    s->inGrid = true;
    ZsSpriteGrid& g = w->grid;
    if ((int64_t(r) - l + 1) * (int64_t(b) - t + 1) > ZsSpriteGrid::kMaxCells) {
        s->inLargeList = true;
        g.large.push_back(s);
        return;
    }
    for (int32_t cy = t; cy <= b; ++cy)
        for (int32_t cx = l; cx <= r; ++cx) g.buckets[Bucket(cx, cy)].push_back(s);
}

void Unlink(ZsWindow* w, ZsSprite* s) {
    if (ZsInBase(w, s)) ZsDropBase(w);
    GridRemove(w, s);
    if (s->gridStale) {
        Erase(w->grid.stale, s);
        s->gridStale = false;
    }
    if (!s->inList) return;
    auto i = std::find(w->sprites.begin(), w->sprites.end(), s);
    if (i != w->sprites.end()) w->sprites.erase(i);
    s->inList = false;
}

void Insert(ZsWindow* w, ZsSprite* s) {
    const auto at = std::upper_bound(w->sprites.begin(), w->sprites.end(), s, Before);
    if (w->base.valid && size_t(at - w->sprites.begin()) < w->base.entries.size()) ZsDropBase(w);
    w->sprites.insert(at, s);
    s->inList = true;
    GridUpdate(w, s);
}

// The sprites whose rectangles overlap the box, back to front.
void Near(ZsWindow* w, const ZsRect& box, std::vector<ZsSprite*>& out) {
    out.clear();
    if (ZsRectIsEmpty(box)) return;
    ZsSpriteGrid& g = w->grid;
    for (ZsSprite* s : g.stale) {
        s->gridStale = false;
        GridUpdate(w, s);
    }
    g.stale.clear();
    const uint64_t stamp = ++g.stamp;
    auto take = [&](ZsSprite* s) {
        if (s->queryStamp == stamp) return;
        s->queryStamp = stamp;
        const ZsRect& r = s->rect;
        if (r.left < box.right && box.left < r.right && r.top < box.bottom && box.top < r.bottom)
            out.push_back(s);
    };
    const int64_t l = Cell(box.left), t = Cell(box.top), r = Cell(box.right - 1), b = Cell(box.bottom - 1);
    if ((r - l + 1) * (b - t + 1) > int64_t(ZsSpriteGrid::kBuckets)) {
        for (ZsSprite* s : w->sprites) take(s); // a box larger than the grid: every sprite
    } else {
        for (int64_t cy = t; cy <= b; ++cy)
            for (int64_t cx = l; cx <= r; ++cx)
                for (ZsSprite* s : g.buckets[Bucket(int32_t(cx), int32_t(cy))]) take(s);
        for (ZsSprite* s : g.large) take(s);
    }
    std::sort(out.begin(), out.end(), Before);
}

// Gives the sprites ages far apart again, in their order, when two neighbours have no room.
void Respace(ZsWindow* w) {
    int64_t age = 0;
    for (ZsSprite* s : w->sprites) s->age = (age += kAgeStep);
    w->nextAge = age + kAgeStep;
    w->lowAge = 0;
}

ZsSprite* MakeSprite(ZsWindow* w, int layer, int zOrder, int inkParameter, uint32_t flags, void* userData) {
    ZsSprite* s = new (std::nothrow) ZsSprite{};
    if (!s) return nullptr;
    if (!TryGrowing([&] {
            w->owned.Insert(s);
            w->sprites.reserve(w->sprites.size() + 1);
        })) {
        w->owned.Erase(s);
        delete s;
        return nullptr;
    }
    s->flags = flags;
    s->zOrder = zOrder;
    s->window = w;
    s->layer = Layer(layer);
    s->age = (w->nextAge += kAgeStep);
    s->userData = userData;
    s->scaleX = s->scaleY = 1.0f;
    s->collision = true;
    s->effect = 0;
    s->inkParameter = inkParameter;
    return s;
}

// ---- shapes for collisions

struct Shape {
    ZsRect box{};
    const ZsMask* mask = nullptr; // null: the box is solid
    int32_t maskX = 0, maskY = 0; // the mask's top-left corner
    std::shared_ptr<ZsTransformedImage> keep;
    ZsMask rows{}; // the lower rows of the mask, when only those count
};

// The owner-drawn sprite's own mask, asked of its routine; never of backdrop routines.
const ZsMask* OwnerMask(ZsWindow* w, ZsSprite* s) {
    if (!s->routine || (s->flags & (kZsSpriteBox | kZsSpriteBackdrop))) return nullptr;
    ++w->callbacks;
    const intptr_t answer = s->routine(s, kZsSpriteMask, 0);
    --w->callbacks;
    const ZsMask* mask = reinterpret_cast<const ZsMask*>(answer);
    return mask && mask->words && mask->width > 0 && mask->height > 0 ? mask : nullptr;
}

// An image sprite's shape showing image (0: its own), turned and scaled, apart from its place.
// False where there is none. It is kept only when it may be: a mask that could not be made
// leaves the shape to this test (by its box), and the next test tries again.
bool Describe(ZsWindow* w, ZsSprite* s, int image, int angle, float sx, float sy, ZsShapeMemo& d) {
    d.kept = false;
    d.keep.reset();
    ZsImageItem* item = ZsImageFind(w->instance, image ? image : s->image);
    if (!item) return false;
    const bool turned = angle % 360 != 0 || sx != 1.0f || sy != 1.0f;
    const bool box = s->flags & kZsSpriteBox;
    int32_t width = item->header.width, height = item->header.height, hotX = item->header.hotX,
            hotY = item->header.hotY;
    const ZsMask* mask = nullptr;
    if (turned) {
        d.keep = ZsImageTransformed(item, angle, sx, sy, s->smooth);
        if (!d.keep) return false;
        width = d.keep->info.width, height = d.keep->info.height;
        hotX = d.keep->info.hotX, hotY = d.keep->info.hotY;
        if (!box) mask = d.keep->Mask();
    } else if (!box) {
        mask = ZsImageItemMask(item, 0);
    }
    d.width = width, d.height = height, d.hotX = hotX, d.hotY = hotY;
    d.mask = mask;
    if (!box && !mask) return true;
    d.kept = true;
    d.generation = ZsImageGeneration();
    d.image = image, d.spriteImage = s->image, d.angle = angle;
    d.scaleX = sx, d.scaleY = sy, d.flags = s->flags, d.smooth = s->smooth;
    return true;
}

// The shape described, with its hot spot at (x, y).
void Place(const ZsSprite* s, const ZsShapeMemo& d, int x, int y, Shape* shape) {
    const bool topLeft = s->flags & kZsSpriteTopLeft;
    const int64_t left = topLeft ? x : int64_t(x) - d.hotX, top = topLeft ? y : int64_t(y) - d.hotY;
    shape->box = Box(left, top, d.width, d.height);
    shape->mask = d.mask;
    shape->keep = d.keep; // the mask of a turned image lives as long as the shape needs it
    shape->maskX = shape->box.left, shape->maskY = shape->box.top;
}

bool Remembered(const ZsSprite* s, int image, int angle, float sx, float sy) {
    const ZsShapeMemo& memo = s->shape;
    return memo.kept && memo.image == image && memo.spriteImage == s->image && memo.angle == angle &&
           memo.scaleX == sx && memo.scaleY == sy && memo.flags == s->flags && memo.smooth == s->smooth &&
           memo.generation == ZsImageGeneration();
}

// The sprite's shape showing image (0: its own) with its hot spot at (x, y), turned and scaled.
// `remember`: the sprite is tested at several places in a row, its shape kept on it; the sprites
// it is tested against are not.
bool ShapeAt(ZsWindow* w, ZsSprite* s, int image, int x, int y, int angle, float sx, float sy, Shape* shape,
             bool remember = true) {
    if (!s->image) { // owner-drawn: its rectangle, and its routine's mask
        shape->box = s->rect;
        shape->mask = OwnerMask(w, s);
        shape->maskX = s->rect.left, shape->maskY = s->rect.top;
        return !ZsRectIsEmpty(shape->box);
    }
    if (!remember) {
        ZsShapeMemo d;
        return Describe(w, s, image, angle, sx, sy, d) && (Place(s, d, x, y, shape), true);
    }
    if (!Remembered(s, image, angle, sx, sy) && !Describe(w, s, image, angle, sx, sy, s->shape)) return false;
    Place(s, s->shape, x, y, shape);
    return true;
}

bool CurrentShape(ZsWindow* w, ZsSprite* s, Shape* shape) {
    return ShapeAt(w, s, 0, s->x, s->y, s->angle, s->scaleX, s->scaleY, shape, false);
}

// Keeps only the bottom `foot` rows of a shape.
void KeepFoot(Shape* shape, int foot) {
    const int height = shape->box.bottom - shape->box.top;
    if (foot <= 0 || foot >= height) return;
    shape->box.top = shape->box.bottom - foot;
    if (!shape->mask) return;
    const int skip = shape->box.top - shape->maskY;
    if (skip <= 0) return;
    shape->rows = *shape->mask;
    if (skip >= shape->rows.height) {
        shape->mask = nullptr; // the mask ends above the feet: nothing of it counts
        shape->box = {};
        return;
    }
    shape->rows.words += ptrdiff_t(skip) * shape->rows.wordsPerRow;
    shape->rows.height -= skip;
    shape->mask = &shape->rows;
    shape->maskY += skip;
}

bool Overlaps(const Shape& a, const Shape& b) {
    const ZsRect common = ZsIntersectRect(a.box, b.box);
    if (ZsRectIsEmpty(common)) return false;
    const int w = common.right - common.left, h = common.bottom - common.top;
    if (a.mask && b.mask) return ZsMaskTestMask(a.mask, a.maskX, a.maskY, b.mask, b.maskX, b.maskY);
    if (a.mask) return ZsMaskTestRect(a.mask, common.left - a.maskX, common.top - a.maskY, w, h);
    if (b.mask) return ZsMaskTestRect(b.mask, common.left - b.maskX, common.top - b.maskY, w, h);
    return true;
}

bool Contains(ZsWindow* w, ZsSprite* s, int x, int y) {
    if (x < s->rect.left || x >= s->rect.right || y < s->rect.top || y >= s->rect.bottom) return false;
    Shape shape;
    if (!CurrentShape(w, s, &shape)) return false;
    return !shape.mask || ZsMaskTestPoint(shape.mask, x - shape.maskX, y - shape.maskY);
}

bool ModeAccepts(const ZsSprite* s, int mode) {
    if (!(mode & 8)) return true;
    const uint32_t wanted = (mode & 2) ? kZsSpriteObstacle | kZsSpritePlatform : kZsSpriteObstacle;
    return s->flags & wanted;
}

// Front to back from the sprite after `after`, among the sprites near the box.
template <class Test>
ZsSprite* FindFromFront(ZsWindow* w, ZsSprite* after, int layer, int mode, const ZsRect& box, Test test) {
    if (!w || (after && !ZsOwnsSprite(w, after))) return nullptr;
    ZsSortSprites(w);
    std::vector<ZsSprite*> near;
    Near(w, box, near);
    for (size_t i = near.size(); i-- > 0;) {
        ZsSprite* s = near[i];
        if (after && !Before(s, after)) continue;
        if (!Shown(s) || (layer >= 0 && s->layer != Layer(layer)) || !ModeAccepts(s, mode)) continue;
        if (test(s)) return s;
    }
    return nullptr;
}

} // namespace

// ---- inside the library

bool ZsOwnsSprite(const ZsWindow* w, const ZsSprite* s) {
    return w->owned.Contains(s);
}

void ZsFreeSprite(ZsSprite* s) {
    delete s;
}

void ZsSortSprites(ZsWindow* w) {
    if (std::is_sorted(w->sprites.begin(), w->sprites.end(), Before)) return;
    // A z-order written by the player: the sprites that change place are drawn again.
    std::vector<ZsSprite*> before = w->sprites;
    std::stable_sort(w->sprites.begin(), w->sprites.end(), Before);
    ZsDropBase(w);
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != w->sprites[i] && Shown(before[i])) ZsDamageSpriteRect(w, before[i]->rect);
}

void ZsReapSprites(ZsWindow* w) {
    if (!w->deletesPending) return;
    std::vector<ZsSprite*> gone;
    for (ZsSprite* s : w->sprites)
        if (s->deletePending) gone.push_back(s);
    w->deletesPending = false; // deletes asked for by the routines below set it again
    if (gone.empty()) return;
    for (ZsSprite* s : gone) Unlink(w, s);
    ++w->walking;
    for (ZsSprite* s : gone) {
        if (s->routine) {
            ++w->callbacks;
            s->routine(s, kZsSpriteDestroyed, 0);
            --w->callbacks;
        }
        if (!w->owned.Contains(s)) continue; // the routine deleted it at once itself
        w->owned.Erase(s);
        Disowned(w, s);
        ++w->removals;
        w->dead.push_back(s);
    }
    --w->walking;
    if (w->walking == 0) {
        for (ZsSprite* s : w->dead) ZsFreeSprite(s);
        w->dead.clear();
    }
}

void ZsDrawSpriteInto(ZsWindow* w, ZsSprite* s, ZsSurface* display) {
    if (s->image) {
        ZsRect rect;
        const ZsSurface* picture = DrawnPicture(w, s, &rect);
        if (!picture) return;
        ZsSurfaceBlitEx(picture, display, rect.left, rect.top, 0, 0, picture->width, picture->height, 1,
                        int(s->effect & 0xFFFF), s->effectParameter, s->smooth);
        return;
    }
    ZsSurface* previous = w->target;
    w->target = display;
    ++w->callbacks;
    if ((s->flags & (kZsSpriteOwnBackground | kZsSpriteLibraryBackground)) == kZsSpriteOwnBackground) {
        s->routine(s, kZsSpriteSave, 0);
        s->backgroundKept = true;
    }
    if (ZsOwnsSprite(w, s)) s->routine(s, kZsSpriteDisplay, 0);
    --w->callbacks;
    w->target = previous;
}

// ---- creation and deletion

ZsSprite* ZsSpriteCreateImage(ZsWindow* w, int x, int y, int image, int layer, int zOrder, int inkParameter,
                              uint32_t flags, void* userData) {
    if (!w || image <= 0) return nullptr;
    ZsSprite* s = MakeSprite(w, layer, zOrder, inkParameter, flags, userData);
    if (!s) return nullptr;
    s->image = image;
    s->x = x, s->y = y;
    Picture(w, s, &s->rect);
    Insert(w, s);
    if (Shown(s)) ZsDamageSpriteRect(w, s->rect);
    return s;
}

ZsSprite* ZsSpriteCreate(ZsWindow* w, int x1, int y1, int x2, int y2, int layer, int zOrder, int inkParameter,
                         uint32_t flags, void* userData, ZsSpriteRoutine routine) {
    if (!w || !routine) return nullptr;
    ZsSprite* s = MakeSprite(w, layer, zOrder, inkParameter, flags, userData);
    if (!s) return nullptr;
    s->routine = routine;
    ++w->ownerDrawn;
    s->rect = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    s->x = s->rect.left, s->y = s->rect.top;
    Insert(w, s);
    if (Shown(s)) ZsDamageSpriteRect(w, s->rect);
    return s;
}

void ZsSpriteDelete(ZsWindow* w, ZsSprite* s) {
    if (!Live(w, s)) return;
    Change change(w, s);
    s->deletePending = true;
    w->deletesPending = true;
}

void ZsSpriteDeleteNow(ZsWindow* w, ZsSprite* s) {
    if (!w || !ZsOwnsSprite(w, s)) return;
    if (Shown(s)) ZsDamageSpriteRect(w, s->rect);
    Unlink(w, s);
    w->owned.Erase(s);
    Disowned(w, s);
    ++w->removals;
    if (w->walking > 0)
        w->dead.push_back(s); // a walk still holds it
    else
        ZsFreeSprite(s);
}

void ZsWindowResetSprites(ZsWindow* w, int silent) {
    if (!w) return;
    if (!silent) {
        for (ZsSprite* s : w->sprites) s->deletePending = true;
        w->deletesPending = true;
        ZsReapSprites(w);
    }
    for (ZsSprite* s : std::vector<ZsSprite*>(w->sprites)) ZsSpriteDeleteNow(w, s);
    ZsDamageRect(w, ZsViewRect(w));
}

void ZsWindowDeleteAllSprites(ZsWindow* w) {
    ZsWindowResetSprites(w, 1);
}

int ZsWindowSpriteCount(const ZsWindow* w) {
    return w ? int(w->sprites.size()) : 0;
}

// ---- changes

void ZsSpriteSetEffect(ZsWindow* w, ZsSprite* s, uint32_t effect, int parameter) {
    if (!Live(w, s) || (s->effect == effect && s->effectParameter == parameter)) return;
    Change change(w, s);
    s->effect = effect;
    s->effectParameter = parameter;
}

void ZsSpriteShow(ZsWindow* w, ZsSprite* s, int show) {
    if (!Live(w, s)) return;
    Change change(w, s);
    s->flags = show ? s->flags & ~kZsSpriteHidden : s->flags | kZsSpriteHidden;
}

void ZsSpriteSetRect(ZsWindow* w, ZsSprite* s, int x1, int y1, int x2, int y2) {
    if (!Live(w, s) || s->image) return;
    const ZsRect r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (r.left == s->rect.left && r.top == s->rect.top && r.right == s->rect.right &&
        r.bottom == s->rect.bottom)
        return;
    Change change(w, s);
    s->rect = r;
    s->x = r.left, s->y = r.top;
}

int ZsSpriteGetRect(ZsWindow* w, ZsSprite* s, ZsRect* rect) {
    if (!w || !ZsOwnsSprite(w, s) || !rect) return 0;
    *rect = s->rect;
    return 1;
}

void ZsSpriteRedraw(ZsWindow* w, ZsSprite* s, int) {
    if (!w) return;
    if (!s) {
        ZsDamageRect(w, ZsViewRect(w));
        return;
    }
    if (Live(w, s) && Shown(s)) ZsDamageRect(w, s->rect);
}

void ZsSpriteRedrawRect(ZsWindow* w, const ZsRect* rect, int) {
    if (w) ZsDamageRect(w, rect ? *rect : ZsViewRect(w));
}

namespace {

// The general change of an image sprite: its picture is worked out again.
[[gnu::noinline]] void ChangeImage(ZsWindow* w, ZsSprite* s, int x, int y, int image, float scaleX, float scaleY,
                                   int angle, bool smooth) {
    Change change(w, s);
    s->x = x, s->y = y, s->image = image;
    s->scaleX = scaleX, s->scaleY = scaleY, s->angle = angle, s->smooth = smooth;
}

} // namespace

void ZsSpriteUpdateImage(ZsWindow* w, ZsSprite* s, int x, int y, int image, float scaleX, float scaleY,
                         int smoothScale, int angle, int smoothRotation) {
    if (!Live(w, s) || !s->image || image <= 0) return;
    const bool smooth = smoothScale || smoothRotation;
    if (s->image == image && s->scaleX == scaleX && s->scaleY == scaleY && s->angle == angle && s->smooth == smooth) {
        if (s->x == x && s->y == y) {
            const ZsImageItem* item = ImageOf(w, s); // image is the sprite's
            if (!item || !s->transformed || s->imageVersion == item->version) return;
        } else if (PictureKept(w, s)) {
            // The picture stays the image as it is: its rectangle goes where the sprite goes.
            const ZsRect before = s->rect;
            const bool shownBefore = Shown(s);
            s->x = x, s->y = y;
            const ZsImageHeader& h = s->item->header;
            const bool topLeft = s->pictureTopLeft;
            s->rect = s->pictureRect =
                Box(topLeft ? x : int64_t(x) - h.hotX, topLeft ? y : int64_t(y) - h.hotY, h.width, h.height);
            Changed(w, s, before, shownBefore);
            return;
        }
    }
    ChangeImage(w, s, x, y, image, scaleX, scaleY, angle, smooth);
}

void ZsSpriteSetImage(ZsWindow* w, ZsSprite* s, int x, int y, int image) {
    if (!Live(w, s) || !s->image || image <= 0) return;
    Change change(w, s);
    s->x = x, s->y = y, s->image = image;
}

void ZsSpriteSetLayer(ZsWindow* w, ZsSprite* s, int layer) {
    if (!Live(w, s) || s->layer == Layer(layer)) return;
    Change change(w, s);
    Unlink(w, s);
    s->layer = Layer(layer);
    s->age = (w->nextAge += kAgeStep);
    Insert(w, s);
}

int ZsSpriteGetLayer(ZsWindow* w, ZsSprite* s) {
    return w && ZsOwnsSprite(w, s) ? s->layer : -1;
}

uint32_t ZsSpriteGetFlags(ZsWindow* w, ZsSprite* s) {
    return w && ZsOwnsSprite(w, s) ? s->flags : 0;
}

void* ZsSpriteGetUserData(const ZsSprite* s) {
    return s ? s->userData : nullptr;
}

void ZsSpriteSetClippedRoutine(ZsWindow* w, ZsSprite* s, int on) {
    if (Live(w, s) && s->routine) s->clippedRoutine = on != 0;
}

void ZsSpriteSetOption(ZsWindow* w, ZsSprite* s, int collides) {
    if (w && ZsOwnsSprite(w, s)) s->collision = collides != 0;
}

// ---- order

namespace {

// Places the sprite directly after (in front of) `other`, or directly before it.
void PlaceNextTo(ZsWindow* w, ZsSprite* s, ZsSprite* other, bool inFront) {
    if (!Live(w, s) || !w || !ZsOwnsSprite(w, other) || !other->inList || s == other) return;
    ZsSortSprites(w);
    Change change(w, s);
    Unlink(w, s);
    s->layer = other->layer;
    s->zOrder = other->zOrder;
    auto at = std::find(w->sprites.begin(), w->sprites.end(), other);
    size_t i = size_t(at - w->sprites.begin());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const size_t neighbour = inFront ? i + 1 : i - 1; // wraps below 0: no neighbour
        const bool hasNeighbour = neighbour < w->sprites.size() && w->sprites[neighbour]->layer == s->layer &&
                                  w->sprites[neighbour]->zOrder == s->zOrder;
        if (!hasNeighbour) {
            s->age = other->age + (inFront ? 1 : -1);
            break;
        }
        const int64_t a = other->age, b = w->sprites[neighbour]->age;
        if (std::max(a, b) - std::min(a, b) > 1) {
            s->age = a + (b - a) / 2;
            break;
        }
        Respace(w); // no room between the two: spread every sprite out, then place again
    }
    Insert(w, s);
}

} // namespace

void ZsSpriteMoveBefore(ZsWindow* w, ZsSprite* s, ZsSprite* other) {
    PlaceNextTo(w, s, other, true);
}

void ZsSpriteMoveBehind(ZsWindow* w, ZsSprite* s, ZsSprite* other) {
    PlaceNextTo(w, s, other, false);
}

void ZsSpriteToFront(ZsWindow* w, ZsSprite* s) {
    if (!Live(w, s)) return;
    Change change(w, s);
    Unlink(w, s);
    for (const ZsSprite* o : w->sprites)
        if (o->layer == s->layer) s->zOrder = std::max(s->zOrder, o->zOrder);
    s->age = (w->nextAge += kAgeStep);
    Insert(w, s);
}

void ZsSpriteToBack(ZsWindow* w, ZsSprite* s) {
    if (!Live(w, s)) return;
    Change change(w, s);
    Unlink(w, s);
    for (const ZsSprite* o : w->sprites)
        if (o->layer == s->layer) s->zOrder = std::min(s->zOrder, o->zOrder);
    s->age = (w->lowAge -= kAgeStep);
    Insert(w, s);
}

// ---- walks

ZsSprite* ZsWindowFirstSprite(ZsWindow* w, int layer, int) {
    if (!w) return nullptr;
    ZsSortSprites(w);
    for (ZsSprite* s : w->sprites)
        if (!s->deletePending && (layer < 0 || s->layer == Layer(layer))) return s;
    return nullptr;
}

ZsSprite* ZsWindowNextSprite(ZsWindow* w, ZsSprite* sprite, int flags) {
    if (!w || !ZsOwnsSprite(w, sprite) || !sprite->inList) return nullptr;
    auto at = std::find(w->sprites.begin(), w->sprites.end(), sprite);
    for (++at; at != w->sprites.end(); ++at) {
        if ((flags & 2) && (*at)->layer != sprite->layer) return nullptr;
        if (!(*at)->deletePending) return *at;
    }
    return nullptr;
}

ZsSprite* ZsWindowSpriteAtPoint(ZsWindow* w, ZsSprite* after, int layer, int x, int y, int mode) {
    return FindFromFront(w, after, layer, mode, {x, y, x + 1, y + 1},
                         [&](ZsSprite* s) { return Contains(w, s, x, y); });
}

ZsSprite* ZsWindowTestRectBackground(ZsWindow* w, ZsSprite* after, int layer, int x, int y, int width,
                                     int height, int mode) {
    if (width <= 0 || height <= 0) return nullptr;
    Shape box;
    box.box = {x, y, x + width, y + height};
    return FindFromFront(w, after, layer, mode, box.box, [&](ZsSprite* s) {
        Shape shape;
        return CurrentShape(w, s, &shape) && Overlaps(box, shape);
    });
}

// ---- collisions

int ZsSpriteCollides(ZsWindow* w, ZsSprite* s) {
    return Live(w, s) && s->collision;
}

int ZsSpriteCollisionList(ZsWindow* w, ZsSprite* s, ZsSprite** out, int capacity, int image, int x, int y,
                          int angle, float scaleX, float scaleY) {
    if (!ZsSpriteCollides(w, s)) return 0;
    Shape mine;
    if (!ShapeAt(w, s, image, x, y, angle, scaleX, scaleY, &mine)) return 0;
    int found = 0;
    std::vector<ZsSprite*> near;
    Near(w, mine.box, near); // a copy: mask routines of owner-drawn sprites may change the list
    const uint64_t removals = w->removals;
    for (ZsSprite* o : near) {
        if (o == s || o->deletePending || !o->collision || !(o->flags & kZsSpriteCollides) ||
            (o->flags & (kZsSpriteObstacle | kZsSpritePlatform | kZsSpriteBackdrop)))
            continue;
        if (w->removals != removals && !ZsOwnsSprite(w, o)) continue;
        Shape theirs;
        if (!CurrentShape(w, o, &theirs) || !Overlaps(mine, theirs)) continue;
        if (found < capacity && out) out[found] = o;
        ++found;
    }
    return found;
}

namespace {

// A shape (its foot rows kept) against the collision map.
int TestShape(ZsWindow* w, Shape* shape, int foot, int platform) {
    KeepFoot(shape, foot);
    if (ZsRectIsEmpty(shape->box)) return 0;
    if (!shape->mask)
        return ZsCollisionMapTestRect(w, shape->box.left, shape->box.top, shape->box.right - shape->box.left,
                                      shape->box.bottom - shape->box.top, platform);
    return ZsCollisionMapTestMask(w, shape->mask, shape->maskX, shape->maskY, 0, platform);
}

// The same as TestShape for a shape placed at box with its mask's top-left corner at (maskX,
// maskY), without changing the shape: the asks of one place share it.
int TestFeet(ZsWindow* w, ZsRect box, const ZsMask* mask, int32_t maskX, int32_t maskY, int foot, int platform) {
    const int height = box.bottom - box.top;
    int skip = 0;
    if (foot > 0 && foot < height) {
        box.top = box.bottom - foot;
        if (mask && box.top - maskY > 0) {
            skip = box.top - maskY;
            if (skip >= mask->height) return 0; // the mask ends above the feet
        }
    }
    if (ZsRectIsEmpty(box)) return 0;
    if (!mask) return ZsCollisionMapTestRect(w, box.left, box.top, box.right - box.left, box.bottom - box.top, platform);
    return ZsCollisionMapTestMask(w, mask, maskX, maskY, skip, platform);
}

} // namespace

int ZsSpriteTestBackground(ZsWindow* w, ZsSprite* s, int x, int y, int image, int angle, float scaleX,
                           float scaleY, int foot, int platform) {
    if (!Live(w, s)) return 0;
    Shape shape;
    if (!ShapeAt(w, s, image, x, y, angle, scaleX, scaleY, &shape)) return 0;
    return TestShape(w, &shape, foot, platform);
}

int ZsSpriteTestFirstLayerBackground(ZsWindow* w, ZsSprite* s, int x, int y, int image, int angle, float scaleX,
                                     float scaleY, const ZsBackgroundAsk* asks, int count) {
    if (!w || !Owned(w, s)) return 0;
    if (s->layer != 0) return -1;
    if (s->deletePending || !asks) return 0;
    if (s->image) {
        // The shape from the memo, placed once for every ask.
        ZsShapeMemo& d = s->shape;
        if (count <= 0 || (!Remembered(s, image, angle, scaleX, scaleY) &&
                           !Describe(w, s, image, angle, scaleX, scaleY, d)))
            return 0;
        const bool topLeft = s->flags & kZsSpriteTopLeft;
        const ZsRect box = Box(topLeft ? x : int64_t(x) - d.hotX, topLeft ? y : int64_t(y) - d.hotY, d.width, d.height);
        if (d.mask) return w->map.made && d.mask->words ? MapTestMaskAsks(w->map, d.mask, box, asks, count) : 0;
        for (int i = 0; i < count; ++i)
            if (TestFeet(w, box, d.mask, box.left, box.top, asks[i].foot, asks[i].platform)) return 1;
        return 0;
    }
    // An owner-drawn sprite's routine is asked for its mask by every test, as one at a time.
    for (int i = 0; i < count; ++i) {
        Shape shape;
        if (ShapeAt(w, s, image, x, y, angle, scaleX, scaleY, &shape) &&
            TestShape(w, &shape, asks[i].foot, asks[i].platform))
            return 1;
    }
    return 0;
}

bool ZsSpriteTestFirstLayerBackgroundRun(ZsWindow* w, ZsSprite* s, int x, int y, int image, int angle, float scaleX,
                                         float scaleY, ZsBackgroundAsk ask, int count, uint64_t* hits) {
    *hits = 0;
    if (!w || !Owned(w, s) || s->layer != 0 || s->deletePending || !s->image || count < 1 || count > 64) return false;
    ZsShapeMemo& d = s->shape;
    if (!Remembered(s, image, angle, scaleX, scaleY) && !Describe(w, s, image, angle, scaleX, scaleY, d)) return false;
    if (!d.mask) return false;
    // Every place's box as TestFeet sees it: nothing clamped at the edge of the coordinates.
    const bool topLeft = s->flags & kZsSpriteTopLeft;
    const int64_t left = topLeft ? x : int64_t(x) - d.hotX, top = topLeft ? y : int64_t(y) - d.hotY;
    if (left < INT32_MIN || left + d.width > INT32_MAX || top < INT32_MIN || top + count - 1 + d.height > INT32_MAX)
        return false;
    if (d.width <= 0 || d.height <= 0) return true;
    const int skip = ask.foot > 0 && ask.foot < d.height ? d.height - ask.foot : 0;
    return skip >= d.mask->height || !w->map.made || !d.mask->words ||
           MapTestMaskRun(w->map, d.mask, left, top, skip, ask.platform, count, hits);
}

int ZsSpriteTestFirstLayerBackgroundRunLast(ZsWindow* w, ZsSprite* s, int x, int y, int image, int angle,
                                            float scaleX, float scaleY, const ZsBackgroundAsk* asks,
                                            int count, int runCount, uint64_t* hits, bool* ran) {
    *hits = 0, *ran = false;
    // The run's conditions first: where it would not be answered, the plain test answers alone.
    if (!w || !Owned(w, s) || s->layer != 0 || s->deletePending || !s->image || !asks || count < 1 ||
        runCount < 1 || runCount > 64 || !w->map.made)
        return ZsSpriteTestFirstLayerBackground(w, s, x, y, image, angle, scaleX, scaleY, asks, count);
    ZsShapeMemo& d = s->shape;
    if ((!Remembered(s, image, angle, scaleX, scaleY) && !Describe(w, s, image, angle, scaleX, scaleY, d)) ||
        !d.mask || !d.mask->words)
        return ZsSpriteTestFirstLayerBackground(w, s, x, y, image, angle, scaleX, scaleY, asks, count);
    const bool topLeft = s->flags & kZsSpriteTopLeft;
    const int64_t left = topLeft ? x : int64_t(x) - d.hotX, top = topLeft ? y : int64_t(y) - d.hotY;
    if (left < INT32_MIN || left + d.width > INT32_MAX || top < INT32_MIN ||
        top + runCount - 1 + d.height > INT32_MAX)
        return ZsSpriteTestFirstLayerBackground(w, s, x, y, image, angle, scaleX, scaleY, asks, count);
    // An empty shape meets nothing, at any place.
    if (d.width <= 0 || d.height <= 0) return *ran = true, 0;
    // As ZsSpriteTestFirstLayerBackground places the shape (nothing to clamp, as checked above), and as
    // ZsSpriteTestFirstLayerBackgroundRun runs the last ask down from there.
    const ZsRect box{int32_t(left), int32_t(top), int32_t(left + d.width), int32_t(top + d.height)};
    if (count > 1 && MapTestMaskAsks(w->map, d.mask, box, asks, count - 1)) return 1;
    const ZsBackgroundAsk& last = asks[count - 1];
    const int skip = last.foot > 0 && last.foot < d.height ? d.height - last.foot : 0;
    if (skip >= d.mask->height) return *ran = true, 0;
    if (MapTestMaskRun(w->map, d.mask, left, top, skip, last.platform, runCount, hits))
        return *ran = true, int(*hits & 1);
    // A mask the run does not take (wider than a word): the last ask alone.
    return ZsSpriteTestFirstLayerBackground(w, s, x, y, image, angle, scaleX, scaleY, &last, 1);
}

int ZsSpriteTestBackgroundMask(ZsWindow* w, ZsSprite* s, int x, int y, int image, int angle, float scaleX,
                               float scaleY, int foot, int mode) {
    if (!Live(w, s)) return 0;
    Shape shape;
    if (!ShapeAt(w, s, image, x, y, angle, scaleX, scaleY, &shape)) return 0;
    KeepFoot(&shape, foot);
    if (ZsRectIsEmpty(shape.box)) return 0;
    ZsSortSprites(w);
    std::vector<ZsSprite*> near;
    Near(w, shape.box, near);
    const uint64_t removals = w->removals;
    for (ZsSprite* o : near) {
        if (o == s || o->layer != s->layer || !Shown(o) || !ModeAccepts(o, mode | 8)) continue;
        if (w->removals != removals && !ZsOwnsSprite(w, o)) continue;
        Shape theirs;
        if (CurrentShape(w, o, &theirs) && Overlaps(shape, theirs)) return 1;
    }
    return 0;
}

const ZsMask* ZsSpriteGetMask(ZsWindow* w, ZsSprite* s, int image) {
    if (!w || !ZsOwnsSprite(w, s)) return nullptr;
    if (!s->image) return OwnerMask(w, s);
    return ZsImageGetMask(w->instance, image ? image : s->image, 0);
}

const ZsMask* ZsSpriteCollisionFirst(ZsWindow* w, ZsSprite* s, int image, int x, int y, int angle,
                                     float scaleX, float scaleY, ZsRect* rect) {
    if (!w || !ZsOwnsSprite(w, s)) return nullptr;
    Shape shape;
    const uint32_t flags = s->flags;
    s->flags &= ~kZsSpriteBox; // the mask is asked for, whatever the sprite collides by
    const bool ok = ShapeAt(w, s, image, x, y, angle, scaleX, scaleY, &shape, false);
    s->flags = flags;
    if (!ok) return nullptr;
    if (rect) *rect = shape.box;
    s->asked = shape.keep;
    return shape.mask;
}

const ZsMask* ZsSpriteCollisionMask(ZsWindow* w, ZsSprite* s) {
    if (!w || !ZsOwnsSprite(w, s)) return nullptr;
    return ZsSpriteCollisionFirst(w, s, 0, s->x, s->y, s->angle, s->scaleX, s->scaleY, nullptr);
}
