/*
 * Draws the layers of a frame into its window and scrolls them. RedrawFrame walks the layers and
 * turns frame items and run-time backdrops into ItemViews; ProcessItem places up to four wrapped
 * copies of each, adds ladder zones, writes layer 0's collisions, and paints into the background
 * (layer 0) or keeps sprites (higher layers). A DrawPass carries the state of one such run.
 * ScrollFrame shifts the window's contents and calls RedrawFrame under a clip for the uncovered
 * strips, with SetScrollPosition before those redraws and FinishScrollDisplay after them.
 */
#include "player/display/FrameDisplay.h"

#include "extension-interface/ExtensionEntry.h"
#include "extension-interface/ObjectLayout.h"
#include "platform/Window.h"
#include "player/display/BackdropEntry.h"
#include "player/display/DisplayUpdate.h"
#include "player/display/FrameItemView.h"
#include "player/display/FrameLayers.h"
#include "player/display/LadderZones.h"
#include "player/display/ObjectDisplay.h"
#include "player/display/ResourceBanks.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/PlayerHooks.h"
#include "zrvs2/ZsCollisionMap.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <cmath>

namespace {

// Frame header flags the display reads.
constexpr uint32_t kFrameNoFill = 0x0002;       // nothing paints the background: a hidden repaint
constexpr uint32_t kFrameNoColourFill = 0x0004; // the background colour is not filled
constexpr uint32_t kFrameWholeMap = 0x0020;     // the collision map covers the whole frame
constexpr uint32_t kPaletteRelative = 0x02000000;

constexpr int32_t kWhole = 0x7FFF;
constexpr int32_t kSkipRight = 96, kSkipDown = 16; // items this far past the view are left out
// Frame items use the keys 4 * index + copy from 0 up, so run-time backdrops get higher keys than
// they do as long as the frame has fewer than 67,108,864 items.
constexpr uint32_t kOrderKeyRunTime = 0x10000000;

constexpr uint32_t kBackdropSpriteFlags = 0x480008, kBackdropSpriteFlagsAlternative = 0x480208;
constexpr uint32_t kObstacleSpriteFlags = 0x10001, kPlatformSpriteFlags = 0x20001;

FrameDefinition* FrameOf(const FrameRunState* s) {
    return s ? s->frame : nullptr;
}

// Copies of items placed farther than this from the view (or, for a whole-frame map, from the
// frame's origin) show nowhere and reach no collision map; nearer ones keep 32-bit arithmetic.
constexpr int64_t kFar = int64_t(1) << 29;
// The limits themselves still count as near. A near position plus the largest backdrop size
// ViewOfItem lets through (0x100000) is at most 537,919,488, which fits in 32 bits.
bool Far(int64_t value) {
    return value < -kFar || value > kFar;
}

// Passed by reference, so that mapFresh carries over from item to item: it is true while no
// obstacle or platform has been written since the map was cleared. The surface can be null in
// PlaceRunTimeBackdrop's pass; only PaintIntoBackground reads it, and that runs for layer 0 alone.
struct DrawPass {
    FrameRunState* s;
    FrameDefinition* f;
    ZsWindow* window;
    ZsSurface* surface;
    int32_t viewWidth, viewHeight;
    uint32_t options;
    bool mapFresh;
    bool writeMap; // layer 0's collisions are written this time
};

void DeleteSprite(ZsWindow* window, ZsSprite*& sprite) {
    if (sprite) ZsSpriteDelete(window, sprite);
    sprite = nullptr;
}

// The item's mask for the map, from its image or its object; null: its rectangle.
const ZsMask* MaskOf(DrawPass& pass, const ItemView& v) {
    return ItemMask(pass.s, v, 0);
}

// Layer 0's collisions of one item copy at (x, y) (map coordinates).
void WriteCollisions(DrawPass& pass, const ItemView& v, int32_t x, int32_t y, uint16_t obstacle,
                     const ZsMask* mask, bool maskIsImage) {
    ZsWindow* w = pass.window;
    const int32_t right = x + v.width, bottom = y + v.height;
    // A later item overrides what lies under it: an obstacle writes 3, while a platform or a
    // ladder first erases its area to 0. On a fresh map there is nothing to erase, so that step is
    // skipped.
    if (obstacle == kObstacle || !pass.mapFresh) {
        const int value = obstacle == kObstacle ? 3 : 0;
        if (mask)
            ZsCollisionMapAddMask(w, mask, x, y, 3, value);
        else if (maskIsImage)
            ZsCollisionMapSetImage(w, v.image, x, y, value);
        else
            ZsCollisionMapSetRect(w, x, y, right - 1, bottom - 1, value);
    }
    // By rectangle, a platform marks only its top six rows with 2: at y = 100 and height 32 these
    // are rows 100 to 105, while a height of 4 stops at row 103.
    if (obstacle == kPlatform) {
        if (mask)
            ZsCollisionMapSetPlatformMask(w, mask, x, y);
        else if (maskIsImage)
            ZsCollisionMapSetPlatformImage(w, v.image, x, y);
        else
            ZsCollisionMapSetRect(w, x, y, right - 1, std::min(y + 6, bottom) - 1, 2);
    }
    if (obstacle == kObstacle || obstacle == kPlatform) pass.mapFresh = false;
}

// Makes the sprite of one copy, or moves the one already in its slot. Key, flags, ink and user
// data are given only at creation; a change in them does not reach an existing sprite.
void PlaceSprite(DrawPass& pass, int32_t layerIndex, const LayerRecord& layer, const ItemView& v,
                 ZsSprite*& sprite, int32_t x, int32_t y, int32_t key, void* userData, bool runTime) {
    ZsWindow* w = pass.window;
    uint32_t flags = (layer.current.flags & LayerFlags::kAlternativeSprites) ? kBackdropSpriteFlagsAlternative
                                                                             : kBackdropSpriteFlags;
    if (v.obstacle == kObstacle) flags |= kObstacleSpriteFlags;
    if (v.obstacle == kPlatform) flags |= kPlatformSpriteFlags;
    const int32_t right = x + v.width, bottom = y + v.height;
    if (sprite) {
        if (v.kind == kImageItem || runTime) {
            ZsSpriteSetImage(w, sprite, x, y, v.image);
        } else if (v.kind == kObjectItem) {
            ZsSpriteSetRect(w, sprite, x, y, right, bottom);
        } else {
            ZsRect r;
            if (!ZsSpriteGetRect(w, sprite, &r) || r.left != x || r.top != y || r.right != right ||
                r.bottom != bottom)
                ZsSpriteSetRect(w, sprite, x, y, right, bottom);
        }
        return;
    }
    if (v.kind == kImageItem || runTime) {
        sprite = ZsSpriteCreateImage(w, x, y, v.image, layerIndex, key, 0, flags, userData);
        if (sprite) ZsSpriteSetEffect(w, sprite, v.ink, v.parameter);
    } else {
        // Shapes and objects have no image to hand over, so a routine draws them. Both routines
        // cast userData back to FrameItem, which holds because run-time backdrops, whose userData
        // is a BackdropEntry, take the image branch.
        sprite =
            ZsSpriteCreate(w, x, y, right, bottom, layerIndex, key, 0, flags | kZsSpriteBox, userData,
                           v.kind == kShapeItem ? ShapeBackdropSpriteRoutine : ObjectBackdropSpriteRoutine);
    }
}

// An object ignores x and y here: its own display routine draws it, so its wrapped copies are not
// placed by this call.
void PaintIntoBackground(DrawPass& pass, const ItemView& v, int32_t x, int32_t y) {
    switch (v.kind) {
        case kImageItem: ZsWindowPasteImage(pass.window, v.image, x, y, 0, v.ink, v.parameter); break;
        case kObjectItem: CallDisplayRoutine(v.object); break;
        case kShapeItem: {
            DrawShapeBackdrop(pass.surface, pass.s->bank, v.shape, v.shapeSize, x, y, v.width, v.height,
                              (v.ink >> 28) & 1, int(v.ink & 0xFFFF), v.parameter, (v.ink >> 29) & 1);
            const ZsRect r{x, y, x + v.width, y + v.height};
            ZsWindowInvalidate(pass.window, &r);
            break;
        }
    }
}

// One item (a frame item or a run-time backdrop) with each copy its layer's wrapping needs.
void ProcessItem(DrawPass& pass, int32_t layerIndex, LayerRecord& layer, const ItemView& v,
                 std::array<ZsSprite*, 4>& sprites, int32_t keyBase, void* userData, bool runTime,
                 bool drawLayer) {
    const FrameDefinition* f = pass.f;
    const uint32_t flags = layer.current.flags;
    const bool wrapX = flags & LayerFlags::kWrapX, wrapY = flags & LayerFlags::kWrapY;
    int32_t lx, ly;
    LayerViewPosition(f, layer, &lx, &ly);
    const ItemCopies copies = CopiesOf(f, layer, v);
    const bool wholeMap = f->header.flags & kFrameWholeMap;

    // Copy 0 is the item itself, 1 is wrapped across the width, 2 across the height and 3 across
    // both. Each owns one sprite slot, so a copy no longer needed loses only its own sprite.
    for (int c = 0; c < 4; ++c) {
        ZsSprite*& sprite = sprites[size_t(c)];
        const int64_t copyX = copies.x[c], copyY = copies.y[c];
        // A whole-frame map is written in frame coordinates, so the layer's position, subtracted
        // by CopiesOf, is added back: an item at x = 900 with lx = 300 has copyX 600 and mapX 900.
        const int64_t mapX = wholeMap ? copyX + lx : copyX, mapY = wholeMap ? copyY + ly : copyY;
        if (!copies.needed[c] || Far(copyX) || Far(copyY) || Far(mapX) || Far(mapY)) {
            DeleteSprite(pass.window, sprite);
            continue;
        }
        const int32_t x = int32_t(copyX), y = int32_t(copyY), right = x + v.width,
                      bottom = y + v.height;
        // This comes before ladder zones and collisions, so a copy this far right or below gets
        // neither. In a view 640 wide, x = 734 is still handled and 735 is not.
        if (!wholeMap && !wrapX && !wrapY &&
            (x >= pass.viewWidth - 1 + kSkipRight || y >= pass.viewHeight - 1 + kSkipDown)) {
            DeleteSprite(pass.window, sprite);
            continue;
        }
        uint16_t obstacle = v.obstacle;
        ItemView copy = v;
        // Zones are added before the view test below, so a ladder just outside the view keeps its
        // zone. With byRect set, a ladder erases its full rectangle from the map.
        if (obstacle == kLadder) {
            AddLadderZone(pass.f, layerIndex, x, y, right, bottom);
            copy.byRect = true;
        }
        if (layerIndex == 0 && pass.writeMap && obstacle != kNoCollision &&
            (wholeMap || (right >= -kSkipRight && bottom >= -kSkipDown))) {
            if (v.definition) LoadObjectResources(pass.s->app, v.definition);
            const bool byImage = runTime && !copy.byRect;
            WriteCollisions(pass, copy, int32_t(mapX), int32_t(mapY), obstacle,
                            byImage ? nullptr : MaskOf(pass, copy), byImage);
        }
        if (x > pass.viewWidth - 1 || y > pass.viewHeight - 1 || right < 0 || bottom < 0) {
            DeleteSprite(pass.window, sprite);
            continue;
        }
        // False only for a layer 0 that is not visible and is walked for its collisions and ladder
        // zones.
        if (!drawLayer) continue;
        if (layerIndex > 0)
            PlaceSprite(pass, layerIndex, layer, copy, sprite, x, y, keyBase + c, userData, runTime);
        else
            PaintIntoBackground(pass, copy, x, y);
    }
}

// The frame items of a layer, within the frame's item array.
void ProcessFrameItems(DrawPass& pass, int32_t index, LayerRecord& layer, bool draw) {
    FrameDefinition* f = pass.f;
    // Adding in 64 bits and clamping to the array's size keeps a range that is too long from
    // wrapping round or reading past the end.
    const uint64_t first = layer.current.firstItem;
    const uint64_t end = std::min<uint64_t>(first + layer.current.itemCount, f->items.size());
    for (uint64_t i = first; i < end; ++i) {
        FrameItem& item = f->items[size_t(i)];
        ItemView v;
        if (!ViewOfItem(pass.s, item, &v)) {
            for (ZsSprite*& sprite : item.sprites) DeleteSprite(pass.window, sprite);
            continue;
        }
        ProcessItem(pass, index, layer, v, item.sprites, int32_t(4 * i), &item, false, draw);
    }
}

// The layer's run-time backdrops.
void DisplayLayer(DrawPass& pass, int32_t index, LayerRecord& layer, bool draw) {
    const bool hiding = index > 0 && (layer.current.flags & LayerFlags::kHiding);
    for (size_t i = 0; i < layer.backdrops.size(); ++i) {
        auto* entry = static_cast<BackdropEntry*>(layer.backdrops[i]);
        // An empty slot is skipped but still counted by i, so the backdrops after it keep their
        // order keys.
        if (!entry) continue;
        if (hiding) {
            for (ZsSprite*& sprite : entry->sprites) DeleteSprite(pass.window, sprite);
            continue;
        }
        const ItemView v = ViewOfBackdrop(pass.s, *entry);
        ProcessItem(pass, index, layer, v, entry->sprites, int32_t(kOrderKeyRunTime + 4 * i), entry, true,
                    draw);
    }
}

// With both flags set the hide call comes last and wins, as it does in RedrawFrame's layer loop.
// The flags are not cleared here, because that loop still has to act on them.
void ApplyShowHide(FrameRunState* s) {
    FrameDefinition* f = FrameOf(s);
    for (size_t l = 0; l < f->layers.size(); ++l) {
        const uint32_t flags = f->layers[l].current.flags;
        if (flags & LayerFlags::kShowing) ShowLayerObjects(s, int32_t(l), true);
        if (flags & LayerFlags::kHiding) ShowLayerObjects(s, int32_t(l), false);
    }
}

float FirstLayerCoefficient(const FrameDefinition* f, bool x) {
    if (f->layers.empty()) return 1.0f;
    const LayerValues& v = f->layers[0].current;
    if (x) return (v.flags & LayerFlags::kCoefficientX) ? v.coefficientX : 1.0f;
    return (v.flags & LayerFlags::kCoefficientY) ? v.coefficientY : 1.0f;
}

} // namespace

void RedrawFrame(FrameRunState* s, uint32_t options) {
    FrameDefinition* f = FrameOf(s);
    ZsWindow* window = s ? s->frameWindowObject : nullptr;
    ZsSurface* surface = ZsWindowGetSurface(window);
    if (!f || !surface) return;
    using namespace RedrawOption;
    if (options & (kApplyShowHide | kApplyScroll | kHiddenRepaint)) ApplyShowHide(s);
    const uint32_t layer0Flags = f->layers.empty() ? LayerFlags::kVisible : f->layers[0].current.flags;
    // Keeping layer 0 also skips the fill and the collision map, since both would wipe what the
    // layer's items are not going to put back in this pass.
    const bool keepLayer0 = (options & kKeepLayer0) ||
                            ((options & kChangedLayersOnly) && !(layer0Flags & LayerFlags::kNeedsRedraw));
    // The layer loop below skips the frame items of a hiding layer, so their sprites are deleted
    // here; those of its run-time backdrops go in DisplayLayer.
    for (size_t l = 1; l < f->layers.size(); ++l)
        if (f->layers[l].current.flags & LayerFlags::kHiding) {
            const LayerValues& v = f->layers[l].current;
            const uint64_t end = std::min<uint64_t>(uint64_t(v.firstItem) + v.itemCount, f->items.size());
            for (uint64_t i = v.firstItem; i < end; ++i)
                for (ZsSprite*& sprite : f->items[size_t(i)].sprites) DeleteSprite(window, sprite);
        }
    if (options & kApplyScroll) {
        if (options & kChangedLayersOnly) ZsSpriteRedraw(window, nullptr, 1);
        SetScrollPosition(s, f->scrollX, f->scrollY);
        ZsSpriteRedraw(window, nullptr, 1);
    }
    const int32_t viewWidth = surface->width, viewHeight = surface->height;
    if (!keepLayer0) {
        if (f->header.flags & kFrameNoFill) {
            if (options & kHiddenRepaint) Shell().refreshWithWindowHidden(s->app);
        } else if (!(f->header.flags & kFrameNoColourFill)) {
            // The colour is filled only where the view touches the frame: a view 640 wide at
            // scrollX = -700 ends at -60, so nothing is filled. A wrapping layer 0 counts as
            // touching at any position on its axis.
            const bool overX = (layer0Flags & LayerFlags::kWrapX) ||
                               (int64_t(f->scrollX) + viewWidth >= 0 && f->scrollX < s->virtualRight);
            const bool overY = (layer0Flags & LayerFlags::kWrapY) ||
                               (int64_t(f->scrollY) + viewHeight >= 0 && f->scrollY < s->virtualBottom);
            if (overX && overY)
                ZsWindowFillRect(window, 0, 0, viewWidth - 1, viewHeight - 1,
                                 f->header.background | kPaletteRelative);
        }
    }
    DrawPass pass{s, f, window, surface, viewWidth, viewHeight, options, false, false};
    if (!keepLayer0 && !(options & kKeepCollisionMap)) {
        // Items write this map in frame coordinates, so its origin is 0, 0 while they do. The end
        // of the function moves it to layer 0's view position.
        if (f->header.flags & kFrameWholeMap) ZsCollisionMapSetOrigin(window, 0, 0);
        // ScrollFrame asks for the rectangle write, so that the clearing stays under the update
        // rectangle it has set; otherwise the map is reset.
        if (options & kClearCollisionMap)
            ZsCollisionMapSetRect(window, -kWhole, -kWhole, kWhole, kWhole, 0);
        else
            ZsCollisionMapReset(window, 0);
        pass.mapFresh = pass.writeMap = true;
    }
    for (size_t l = keepLayer0 ? 1 : 0; l < f->layers.size(); ++l) {
        LayerRecord& layer = f->layers[l];
        uint32_t& flags = layer.current.flags;
        // Pending offsets are added before the layer's view position is worked out, and zeroed so
        // that a second pass, as in a diagonal scroll, does not add them again.
        layer.offsetX += layer.pendingOffsetX;
        layer.offsetY += layer.pendingOffsetY;
        layer.pendingOffsetX = layer.pendingOffsetY = 0;
        if (flags & LayerFlags::kShowing) flags |= LayerFlags::kVisible;
        const bool visible = flags & LayerFlags::kVisible;
        // An invisible layer 0 is still walked while the map is written, because its backdrops go
        // on colliding. Other invisible layers are skipped and keep kNeedsRedraw.
        if (!visible && !(l == 0 && pass.writeMap)) continue;
        if ((options & kChangedLayersOnly) && !(flags & LayerFlags::kNeedsRedraw)) continue;
        flags &= ~LayerFlags::kNeedsRedraw;
        // ProcessItem only adds zones, so the old ones have to go first or they would remain at
        // outdated places.
        FreeLadderZones(f, int32_t(l));
        const bool hiding = l > 0 && (flags & LayerFlags::kHiding);
        if (!hiding) ProcessFrameItems(pass, int32_t(l), layer, visible);
        DisplayLayer(pass, int32_t(l), layer, visible);
        // Hiding is done once: with its sprites gone the layer is simply not visible, and later
        // redraws skip it.
        if (flags & LayerFlags::kHiding) flags &= ~(LayerFlags::kVisible | LayerFlags::kHiding);
        flags &= ~LayerFlags::kShowing;
    }
    if ((f->header.flags & kFrameWholeMap) && !f->layers.empty()) {
        int32_t x, y;
        LayerViewPosition(f, f->layers[0], &x, &y);
        ZsCollisionMapSetOrigin(window, x, y);
    }
    if (!(options & kNoRefresh)) ZsWindowRefresh(window);
}

// Layer 0 is refused because its backdrops are painted, not kept as sprites. Slots and order keys
// are those DisplayLayer uses, so the next redraw moves these sprites instead of making others.
// The layer's existing ladder zones are not freed here.
void PlaceRunTimeBackdrop(FrameRunState* s, int32_t index, size_t entryIndex) {
    FrameDefinition* f = FrameOf(s);
    ZsWindow* window = s ? s->frameWindowObject : nullptr;
    ZsSurface* surface = ZsWindowGetSurface(window);
    if (!f || index <= 0 || size_t(index) >= f->layers.size()) return;
    LayerRecord& layer = f->layers[size_t(index)];
    if (entryIndex >= layer.backdrops.size() || !layer.backdrops[entryIndex]) return;
    const uint32_t flags = layer.current.flags;
    if (!(flags & LayerFlags::kVisible) || (flags & LayerFlags::kHiding)) return;
    // Without a surface the view is the application's window.
    int32_t viewWidth = s->app ? s->app->header.windowWidth : 0, viewHeight = s->app ? s->app->header.windowHeight : 0;
    if (surface) viewWidth = surface->width, viewHeight = surface->height;
    DrawPass pass{s, f, window, surface, viewWidth, viewHeight, 0, false, false};
    auto* entry = static_cast<BackdropEntry*>(layer.backdrops[entryIndex]);
    ProcessItem(pass, index, layer, ViewOfBackdrop(s, *entry), entry->sprites,
                int32_t(kOrderKeyRunTime + 4 * entryIndex), entry, true, true);
}

void RememberScrollPosition(FrameRunState* s) {
    FrameDefinition* f = FrameOf(s);
    if (!f) return;
    const float kx = FirstLayerCoefficient(f, true), ky = FirstLayerCoefficient(f, false);
    // The stored position changes only when layer 0 lands on another pixel. Keeping the old one
    // otherwise makes no difference to ScrollFrame, which compares scaled values too.
    if (ScaledScroll(s->scrollX, kx) != ScaledScroll(f->layerScrollX, kx)) f->layerScrollX = s->scrollX;
    if (ScaledScroll(s->scrollY, ky) != ScaledScroll(f->layerScrollY, ky)) f->layerScrollY = s->scrollY;
    f->scrollX = s->scrollX;
    f->scrollY = s->scrollY;
}

// The move is measured in layer 0's scaled pixels, because that layer is what the window's
// background holds; the sprites of higher layers are placed again by the redraws.
void ScrollFrame(FrameRunState* s) {
    FrameDefinition* f = FrameOf(s);
    ZsWindow* window = s ? s->frameWindowObject : nullptr;
    if (!f) return;
    ZsRect view;
    ZsWindowGetRect(window, &view);
    const int32_t viewWidth = view.right - view.left, viewHeight = view.bottom - view.top;
    const float kx = FirstLayerCoefficient(f, true), ky = FirstLayerCoefficient(f, false);
    const int64_t oldX = ScaledScroll(f->layerScrollX, kx), oldY = ScaledScroll(f->layerScrollY, ky);
    const int64_t newX = ScaledScroll(s->scrollX, kx), newY = ScaledScroll(s->scrollY, ky);
    // At most one of left and right is above zero, and likewise up and down. From oldX = 100 to
    // newX = 130, moveRight is 30 and moveLeft is 0.
    const int32_t moveLeft = int32_t(std::clamp<int64_t>(oldX - newX, 0, INT32_MAX));
    const int32_t moveRight = int32_t(std::clamp<int64_t>(newX - oldX, 0, INT32_MAX));
    const int32_t moveUp = int32_t(std::clamp<int64_t>(oldY - newY, 0, INT32_MAX));
    const int32_t moveDown = int32_t(std::clamp<int64_t>(newY - oldY, 0, INT32_MAX));
    if (f->layerScrollX != s->scrollX || f->layerScrollY != s->scrollY) {
        f->layerScrollX = s->scrollX;
        f->layerScrollY = s->scrollY;
    }
    f->scrollX = s->scrollX;
    f->scrollY = s->scrollY;

    // Showing, hiding and the scroll position are handled once here, so the options given to
    // RedrawFrame below leave them out; a diagonal scroll calls it twice.
    ZsSpriteRedraw(window, nullptr, 1);
    ApplyShowHide(s);
    SetScrollPosition(s, f->scrollX, f->scrollY);

    const int64_t overlapWidth = int64_t(viewWidth) - moveLeft - moveRight;
    const int64_t overlapHeight = int64_t(viewHeight) - moveUp - moveDown;
    auto whole = [&] {
        RedrawFrame(s, RedrawOption::kNoRefresh);
        FinishScrollDisplay(s);
    };
    // In a view 640 wide, a move of 480 or more leaves at most a quarter and redraws everything. A
    // clamped, huge move gives a negative overlap and ends here too.
    if (overlapWidth <= viewWidth / 4 || overlapHeight <= viewHeight / 4) return whole();

    const bool movedX = moveLeft || moveRight, movedY = moveUp || moveDown;
    ZsRect stripA{}, stripB{};
    bool rects = false;
    if (movedX || movedY) {
        if (ZsWindowScroll(window, moveLeft, moveUp, moveRight, moveDown, int(overlapWidth),
                           int(overlapHeight)))
            return whole();
        // A whole-frame map needs no rewriting, since scrolling only changes its origin; rects
        // then stays false and the map is kept.
        if (!(f->header.flags & kFrameWholeMap))
            rects = ZsWindowScrollRects(window, moveLeft - moveRight, moveUp - moveDown, &stripA, &stripB);
    }
    // 0x22: the map is cleared under the strip and written again; 0x12: kept.
    const uint32_t stripOptions = rects ? 34 : 18;
    if (movedX) {
        // Moved right by 30 in a view 640 wide, the clip starts at 609, one pixel inside the kept
        // part. On a diagonal move the two strips share a corner, which is drawn twice.
        if (moveRight)
            ZsWindowSetClip(window, int(overlapWidth) - 1, 0, kWhole, kWhole);
        else
            ZsWindowSetClip(window, 0, 0, moveLeft, kWhole);
        ZsWindowInvalidate(window, nullptr);
        if (rects) ZsWindowSetUpdateRect(window, &stripA);
        RedrawFrame(s, stripOptions);
    }
    if (movedY) {
        if (moveDown)
            ZsWindowSetClip(window, 0, int(overlapHeight) - 1, kWhole, kWhole);
        else
            ZsWindowSetClip(window, 0, 0, kWhole, moveUp);
        ZsWindowInvalidate(window, nullptr);
        if (rects) ZsWindowSetUpdateRect(window, &stripB);
        RedrawFrame(s, stripOptions);
    }
    // Both settings stay with the window, so without this later drawing would remain confined to
    // the last strip.
    ZsWindowSetClip(window, 0, 0, kWhole, kWhole);
    ZsWindowSetUpdateRect(window, nullptr);
    if (!movedX && !movedY) {
        const bool first = !f->layers.empty() && (f->layers[0].current.flags & LayerFlags::kNeedsRedraw);
        // 82 is 18 with kKeepLayer0 added: the background stays and only the higher layers are
        // brought up to date, which may have moved although layer 0 did not.
        RedrawFrame(s, first ? 18 : 82);
    }
    FinishScrollDisplay(s);
}

// The shape of a backdrop sprite is drawn where the library places it (its rectangle follows the
// item's copy at every redraw).
intptr_t ShapeBackdropSpriteRoutine(ZsSprite* sprite, int code, intptr_t) {
    // Answers 0 for another code or for a sprite that is not in the item's slots, and 1 for a
    // display call it accepts, even when the definition gives it nothing to draw.
    auto* item = static_cast<FrameItem*>(ZsSpriteGetUserData(sprite));
    AppRecord* app = GetCurrentApp();
    if (!item || !app || code != kZsSpriteDisplay) return 0;
    if (std::find(item->sprites.begin(), item->sprites.end(), sprite) == item->sprites.end()) return 0;
    ObjectDefinition* d = GetDefinition(app, item->definition);
    ZsRect r;
    ZsWindow* window = sprite->window;
    if (!d || !d->properties || !ZsSpriteGetRect(window, sprite, &r)) return 1;
    if (d->propertiesSize < kBackdropShapeAt + kShapeRecordSize) return 1;
    FrameRunState* s = app->currentFrame ? app->currentFrame->runState : nullptr;
    DrawShapeBackdrop(ZsWindowGetSurface(window), s ? s->bank : app->bank, d->properties + kBackdropShapeAt,
                      kShapeRecordSize, r.left, r.top, r.right - r.left, r.bottom - r.top,
                      (d->inkEffect >> 28) & 1, int(d->inkEffect & 0xFFFF), int32_t(d->effectParameter),
                      (d->inkEffect >> 29) & 1);
    ZsWindowInvalidate(window, &r);
    return 1;
}

intptr_t ObjectBackdropSpriteRoutine(ZsSprite* sprite, int code, intptr_t) {
    auto* item = static_cast<FrameItem*>(ZsSpriteGetUserData(sprite));
    AppRecord* app = GetCurrentApp();
    if (!item || !app || code != kZsSpriteDisplay) return 0;
    if (std::find(item->sprites.begin(), item->sprites.end(), sprite) == item->sprites.end()) return 0;
    FrameRunState* s = app->currentFrame ? app->currentFrame->runState : nullptr;
    // The object is looked up at each display, as it may be gone while the sprite remains; then
    // nothing is drawn. It draws at its own position, not at the sprite's rectangle.
    if (ObjectHeader* object = s ? FindObjectByFrameItem(s, item->handle) : nullptr)
        CallDisplayRoutine(object);
    return 1;
}
