/*
 * Answers with 1 or 0 whether a point, a rectangle or an object's shape meets a background
 * obstacle. A question goes either to the library's collision map and backdrop sprites, or to a
 * walk over the layer's frame items and run-time backdrops, in which a Probe carries the shape.
 * WalkFirstLayer makes that choice for layer 0 and WholeFrame for the layers above it. Mask tests
 * take a list of asks (foot and platform) and stop at the first hit. Tests work in view
 * coordinates, so an object's frame position passes through ToView first.
 */
#include "player/display/ObstacleTests.h"

#include "extension-interface/ObjectLayout.h"
#include "player/display/BackdropEntry.h"
#include "player/display/FrameItemView.h"
#include "player/display/ResourceBanks.h"
#include "player/runtime/FrameDefinition.h"
#include "zrvs2/ZsCollisionMap.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsMask.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <cmath>

namespace {

ZsWindow* WindowOf(const FrameRunState* f) {
    return f->frameWindowObject;
}
// No frame counts as no layers, so the range checks on a layer number then fail without a null
// test of their own.
int32_t LayerCount(const FrameRunState* f) {
    return f->frame ? int32_t(f->frame->layers.size()) : 0;
}
int SpriteMode(int platform) {
    return platform == 1 ? kZsFindObstaclesPlatforms : kZsFindObstacles;
}
bool WholeFrame(const FrameRunState* f) {
    return KeepsWholeFrameMap(f);
}
bool WalkFirstLayer(const FrameRunState* f) {
    return WalksFirstLayer(f);
}

// An item's place in the layer's view (visible-area coordinates), as the rectangle a test sees.
struct Box {
    // 64 bits wide, so that adding a size to a position near the int32 limits does not overflow.
    int64_t left, top, right, bottom;
    // The comparisons are strict: boxes that merely touch, such as 0..10 and 10..20, do not
    // overlap.
    bool Overlaps(const Box& o) const { return o.left < right && left < o.right && o.top < bottom && top < o.bottom; }
};

// The shape a test asks about: a point, a rectangle, or an object's mask or box; every test
// answers whether it meets an item's copy at `at` (its mask, or null for its box).
class Probe {
public:
    virtual ~Probe() = default;
    // Expects Near to have passed for the same box: without masks the probes below answer true at
    // once and do not look at the box again.
    virtual bool Meets(const Box& at, const ZsMask* itemMask) const = 0;
    virtual bool Near(const Box& at) const = 0; // the cheap test before any mask is fetched
};

// Saturates instead of wrapping, so a far-off shape stays far off and cannot land on the mask by a
// narrowing cast.
int32_t Offset(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

class PointProbe : public Probe {
public:
    explicit PointProbe(ViewPoint p) : p_(p) {}
    bool Near(const Box& b) const override {
        return b.left <= p_.x && p_.x < b.right && b.top <= p_.y && p_.y < b.bottom; // right and bottom outside
    }
    bool Meets(const Box& b, const ZsMask* mask) const override {
        // Masks are asked in their own coordinates: a point at x 105 against a box whose left is
        // 100 tests column 5.
        return !mask || ZsMaskTestPoint(mask, Offset(p_.x - b.left), Offset(p_.y - b.top));
    }

private:
    ViewPoint p_;
};

class RectProbe : public Probe {
public:
    explicit RectProbe(ViewRect r) : box_{r.x, r.y, int64_t(r.x) + r.width, int64_t(r.y) + r.height}, r_(r) {}
    bool Near(const Box& b) const override { return box_.Overlaps(b); }
    bool Meets(const Box& b, const ZsMask* mask) const override {
        return !mask || ZsMaskTestRect(mask, Offset(r_.x - b.left), Offset(r_.y - b.top), r_.width, r_.height);
    }

private:
    Box box_;
    ViewRect r_;
};

// An object's shape: its mask placed at box (top-left), or its box alone.
class ShapeProbe : public Probe {
public:
    ShapeProbe(const ZsMask* mask, Box box) : mask_(mask), box_(box) {}
    bool Near(const Box& b) const override { return box_.Overlaps(b); }
    bool Meets(const Box& b, const ZsMask* itemMask) const override {
        // With one mask, the side without it is tested as a rectangle in that mask's coordinates,
        // so the offset changes sign between the cases: an object at 100 and an item at 90 give 10
        // on the item's mask, but -10 on the object's.
        const int64_t width = box_.right - box_.left, height = box_.bottom - box_.top;
        if (!mask_ && !itemMask) return true;
        if (!mask_)
            return ZsMaskTestRect(itemMask, Offset(box_.left - b.left), Offset(box_.top - b.top), Offset(width),
                                  Offset(height));
        if (!itemMask)
            return ZsMaskTestRect(mask_, Offset(b.left - box_.left), Offset(b.top - box_.top),
                                  Offset(b.right - b.left), Offset(b.bottom - b.top));
        return ZsMaskTestMask(mask_, 0, 0, itemMask, Offset(b.left - box_.left), Offset(b.top - box_.top));
    }

private:
    const ZsMask* mask_;
    Box box_;
};

// Whether an item meets the probe, its wrapped copies included.
bool ItemMeets(FrameRunState* f, const LayerRecord& layer, const ItemView& v,
               int platform, const Probe& probe) {
    if (v.obstacle != kObstacle && v.obstacle != kPlatform) return false; // none, ladders, no collisions
    if (v.obstacle == kPlatform && platform != 1) return false;
    const ItemCopies copies = CopiesOf(f->frame, layer, v);
    // The mask is fetched at the first copy that comes near and reused for the others. Null is a
    // valid outcome (the item counts by its box), so this flag, not the pointer, tells whether it
    // was fetched.
    bool fetched = false;
    const ZsMask* mask = nullptr;
    for (int c = 0; c < 4; ++c) {
        if (!copies.needed[c]) continue;
        const Box at{copies.x[c], copies.y[c], copies.x[c] + v.width, copies.y[c] + v.height};
        if (!probe.Near(at)) continue;
        if (!fetched) {
            // Must come before ItemMask, so that the definition's resources are loaded when the
            // mask is asked for.
            if (!v.byRect && v.definition) LoadObjectResources(f->app, v.definition);
            // Without a mask the item counts by its box.
            mask = ItemMask(f, v, v.obstacle == kPlatform ? 1 : 0);
            fetched = true;
        }
        if (probe.Meets(at, mask)) return true;
    }
    return false;
}

// Every obstacle of layers first..last (frame items, then run-time backdrops).
int WalkLayers(FrameRunState* f, int32_t first, int32_t last, int platform, const Probe& probe) {
    FrameDefinition* frame = f->frame;
    if (!frame) return 0;
    // WalkRange passes INT32_MAX for an open end. Cutting it to the last layer also keeps ++l from
    // overflowing, and a frame without layers gives -1, which skips the loop.
    last = std::min<int32_t>(last, int32_t(frame->layers.size()) - 1);
    for (int32_t l = std::max(first, 0); l <= last; ++l) {
        const LayerRecord& layer = frame->layers[size_t(l)];
        const uint64_t begin = layer.current.firstItem;
        // A range that runs past the item table is cut short: first item 8 with count 5 in a table
        // of 10 visits items 8 and 9.
        const uint64_t end = std::min<uint64_t>(begin + layer.current.itemCount, frame->items.size());
        for (uint64_t i = begin; i < end; ++i) {
            ItemView v;
            if (ViewOfItem(f, frame->items[size_t(i)], &v) && ItemMeets(f, layer, v, platform, probe))
                return 1;
        }
        for (void* entry : layer.backdrops)
            if (entry &&
                ItemMeets(f, layer, ViewOfBackdrop(f, *static_cast<BackdropEntry*>(entry)), platform, probe))
                return 1;
    }
    return 0;
}

// layer -1: every layer from 1 on.
int WalkRange(FrameRunState* f, int layer, int platform, const Probe& probe) {
    // Layer 0 is left out because TestBackground asks about it separately, before it comes here
    // for the rest.
    if (layer == kAllLayers) return WalkLayers(f, 1, INT32_MAX, platform, probe);
    if (layer < 0 || layer >= LayerCount(f)) return 0;
    return WalkLayers(f, layer, layer, platform, probe);
}

// What the three tests share: the first layer through the map (or the walk), the others through
// the backdrop sprites (or the walk, for a whole-frame frame).
template <class Map, class Sprites>
int TestBackground(FrameRunState* f, int layer, int platform, const Probe& probe, Map&& map, Sprites&& sprites) {
    // The map and sprites callables hold a window fetched by the caller before this check, so
    // neither may be called ahead of it.
    if (!WindowOf(f)) return 0;
    if (layer == kAllLayers || layer == 0) {
        // A hit on the first layer ends the test. A miss ends it only when layer 0 alone was asked
        // for; with kAllLayers the layers above still follow.
        if (WalkFirstLayer(f) ? WalkRange(f, 0, platform, probe) : map()) return 1;
        if (layer == 0) return 0;
    }
    if (LayerCount(f) <= 1) return 0;
    return WholeFrame(f) ? WalkRange(f, layer, platform, probe) : sprites();
}

} // namespace

int TestLayersPoint(FrameRunState* f, ViewPoint p, int layer, int platform) {
    return WalkRange(f, layer, platform, PointProbe(p));
}

int TestLayersRect(FrameRunState* f, ViewRect r, int layer, int platform) {
    return WalkRange(f, layer, platform, RectProbe(r));
}

int TestBackgroundPoint(FrameRunState* f, ViewPoint p, int layer, int platform) {
    ZsWindow* w = WindowOf(f);
    return TestBackground(
        f, layer, platform, PointProbe(p), [&] { return ZsCollisionMapTestPoint(w, p.x, p.y, platform); },
        [&] { return ZsWindowSpriteAtPoint(w, nullptr, layer, p.x, p.y, SpriteMode(platform)) != nullptr; });
}

int TestBackgroundRect(FrameRunState* f, ViewRect r, int layer, int platform) {
    ZsWindow* w = WindowOf(f);
    return TestBackground(
        f, layer, platform, RectProbe(r),
        [&] { return ZsCollisionMapTestRect(w, r.x, r.y, r.width, r.height, platform); },
        [&] {
            return ZsWindowTestRectBackground(w, nullptr, layer, r.x, r.y, r.width, r.height, SpriteMode(platform)) !=
                   nullptr;
        });
}

namespace {

// A mask seen from its row `skip` on: the bottom rows of an object standing on its foot.
ZsMask BottomRows(const ZsMask* mask, int32_t skip) {
    // The copy points into the original's rows, so it is usable only while that mask lives. A skip
    // of 24 on a mask 32 high leaves a view of 8 rows, its first being row 24.
    ZsMask view = *mask;
    skip = std::clamp(skip, 0, mask->height);
    view.words = mask->words ? mask->Row(skip) : nullptr;
    view.height = mask->height - skip;
    return view;
}

} // namespace

int TestLayersMask(FrameRunState* f, ZsSprite* sprite, int image, ViewPoint p, int angle, float scaleX,
                   float scaleY, int foot, int platform) {
    // The layer comes from the sprite, and that layer alone is walked. The branches below find the
    // shape's mask, if it has one, and its rectangle; `placed` records that the rectangle is set,
    // otherwise the sprite's present one is fetched.
    ZsWindow* w = WindowOf(f);
    if (!w || !sprite) return 0;
    const int layer = ZsSpriteGetLayer(w, sprite);
    if (layer < 0 || layer >= LayerCount(f)) return 0;
    const uint32_t flags = ZsSpriteGetFlags(w, sprite);
    const bool ownerDrawn = flags & kZsSpriteOwnerDrawn;
    const ZsMask* mask = nullptr;
    ZsRect r{};
    bool placed = false;
    if (flags & kZsSpriteBox) {
        // A box sprite asked about with another image takes that image's size around its hot spot:
        // p.x 100, hotX 16 and width 32 give 84..116. The mask stays null, so the box alone is
        // tested.
        const ZsImageHeader* h = image && image != sprite->image && !ownerDrawn ? ZsImageGetHeader(f->bank, image) : nullptr;
        if (h) {
            const int64_t left = int64_t(p.x) - h->hotX, top = int64_t(p.y) - h->hotY;
            r = {Offset(left), Offset(top), Offset(left + h->width), Offset(top + h->height)};
            placed = true;
        }
    } else if (ownerDrawn) {
        mask = ZsSpriteCollisionMask(w, sprite);
        ZsSpriteGetRect(w, sprite, &r);
        placed = true;
    } else if (angle != 0 || scaleX != 1.0f || scaleY != 1.0f) {
        mask = ZsSpriteCollisionFirst(w, sprite, image, p.x, p.y, angle, scaleX, scaleY, &r);
        placed = true;
    } else if ((mask = ZsSpriteGetMask(w, sprite, image))) {
        // A sprite placed by its top-left corner has its mask there already.
        const bool topLeft = flags & kZsSpriteTopLeft;
        const int64_t left = topLeft ? p.x : int64_t(p.x) - mask->hotX, top = topLeft ? p.y : int64_t(p.y) - mask->hotY;
        r = {Offset(left), Offset(top), Offset(left + mask->width), Offset(top + mask->height)};
        placed = true;
    }
    if (!placed && !ZsSpriteGetRect(w, sprite, &r)) return 0;
    Box box{r.left, r.top, r.right, r.bottom};
    // Declared outside the foot block because `mask` may point to it until the walk at the end is
    // done.
    ZsMask bottom;
    if (mask && (mask->width != box.right - box.left || mask->height != box.bottom - box.top))
        box = {box.left, box.top, box.left + mask->width, box.top + mask->height}; // the mask carries its size
    // A foot keeps just the bottom rows: height 32 with foot 8 moves the top down by 24 and starts
    // the mask at row 24. Box and mask must shrink together, since the probe places the mask at
    // the box's top. A foot taller than the shape is cut to its height; 0 keeps the whole shape.
    // Within this block `f` is the foot height.
    if (foot > 0) {
        const int64_t height = box.bottom - box.top, f = std::min<int64_t>(foot, height);
        box.top += height - f;
        if (mask) {
            bottom = BottomRows(mask, int32_t(height - f));
            mask = &bottom;
        }
    }
    return WalkLayers(f, layer, layer, platform, ShapeProbe(mask, box));
}

namespace {

// Each ask in turn, the first that meets ends the test.
template <class Test> int AnyAsk(const ZsBackgroundAsk* asks, int count, Test&& test) {
    for (int i = 0; i < count; ++i)
        if (test(asks[i].foot, asks[i].platform)) return 1;
    return 0;
}

int TestMaskAsks(FrameRunState* f, ZsSprite* sprite, int image, ViewPoint p, int angle, float scaleX, float scaleY,
                 const ZsBackgroundAsk* asks, int count) {
    ZsWindow* w = WindowOf(f);
    if (!w || !sprite) return 0;
    // The first layer through the map: the sprite and its shape looked up once for every ask.
    if (!WalkFirstLayer(f)) {
        const int hit = ZsSpriteTestFirstLayerBackground(w, sprite, p.x, p.y, image, angle, scaleX, scaleY, asks, count);
        // Zero or more settles all the asks at once; a negative result falls through to asking
        // them one by one.
        if (hit >= 0) return hit;
    }
    return AnyAsk(asks, count, [&](int foot, int platform) {
        // The same choice of route as in TestBackground, except that the sprite's own layer
        // decides instead of an argument.
        if (ZsSpriteGetLayer(w, sprite) == 0) {
            if (WalkFirstLayer(f)) return TestLayersMask(f, sprite, image, p, angle, scaleX, scaleY, foot, platform);
            return ZsSpriteTestBackground(w, sprite, p.x, p.y, image, angle, scaleX, scaleY, foot, platform);
        }
        if (LayerCount(f) <= 1) return 0;
        if (WholeFrame(f)) return TestLayersMask(f, sprite, image, p, angle, scaleX, scaleY, foot, platform);
        return ZsSpriteTestBackgroundMask(w, sprite, p.x, p.y, image, angle, scaleX, scaleY, foot,
                                          SpriteMode(platform));
    });
}

} // namespace

int TestBackgroundMask(FrameRunState* f, ZsSprite* sprite, int image, ViewPoint p, int angle, float scaleX,
                       float scaleY, int foot, int platform) {
    const ZsBackgroundAsk ask{foot, platform};
    return TestMaskAsks(f, sprite, image, p, angle, scaleX, scaleY, &ask, 1);
}

int TestObjectBackgroundAnyOther(FrameRunState* f, ObjectHeader* o, int image, int angle, float scaleX,
                                 float scaleY, int32_t x, int32_t y, const ZsBackgroundAsk* asks, int count) {
    // Tests the object as if it stood at the frame position x, y, without changing it. Objects
    // with shape-tested motion go through their sprite, and without one they meet nothing; the
    // others are tested by their box.
    if (!f || !o) return 0;
    const ViewPoint at = ToView(f, {x, y});
    if (const MotionPart* motion = ShapeTestedMotion(o)) {
        if (!motion->sprite) return 0;
        return TestMaskAsks(f, motion->sprite, image, at, angle, scaleX, scaleY, asks, count);
    }
    return AnyAsk(asks, count, [&](int foot, int platform) {
        int64_t left = int64_t(at.x) - o->hotSpotX, top = int64_t(at.y) - o->hotSpotY;
        int32_t height = o->height;
        // Height 50 with foot 10 moves the top down by 40 and tests a strip 10 high. A foot of 0,
        // or one at least as tall as the object, keeps the full box.
        if (foot > 0 && foot < height) top += height - foot, height = foot;
        // The rectangle test takes 32-bit corners, so a box whose corner does not fit counts as a
        // miss instead of being wrapped to another place.
        if (left < INT32_MIN || left > INT32_MAX || top < INT32_MIN || top > INT32_MAX) return 0;
        return TestBackgroundRect(f, {int32_t(left), int32_t(top), o->width, height}, o->layer, platform);
    });
}
