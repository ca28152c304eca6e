/*
 * Adds and removes backdrops while a frame runs, and paints them into the first layer's
 * background. A paste becomes a BackdropEntry in its layer's list, which owns the record and,
 * through it, the sprites. On layers above the first, the entry is shown by sprites; on the first,
 * a deferred draw is queued, and RunDeferredPaste later changes the collision map, the ladder
 * zones and the picture together. Images are counted, so a queued draw holds its own reference
 * until it has run. Removal frees sprites and records, then asks for a full redraw.
 */
#include "player/display/BackdropEdits.h"

#include "extension-interface/ObjectLayout.h"
#include "extension-interface/SpriteBlock.h"
#include "player/display/DisplayUpdate.h"
#include "player/display/FrameDisplay.h"
#include "player/display/FrameItemView.h"
#include "player/display/ImageEdits.h"
#include "player/display/LadderZones.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "zrvs2/ZsCollisionMap.h"
#include "zrvs2/ZsImageBank.h"
#include "zrvs2/ZsMask.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

// A full list gets room for 16 more at once, so most additions do not move it.
constexpr size_t kListGrowth = 16;
// Backdrops are placed within this distance of the frame's origin: farther ones could not be
// drawn or tested in 32-bit view coordinates.
constexpr int64_t kFarthest = int64_t(1) << 29;

// The slot may be null, so callers test the result; the index itself is not checked.
BackdropEntry* EntryAt(LayerRecord& layer, size_t i) {
    return static_cast<BackdropEntry*>(layer.backdrops[i]);
}

// Null stands for no run state, no frame or a layer number out of range, and the callers then
// leave everything as it is.
LayerRecord* LayerOf(FrameRunState* s, int32_t layer) {
    if (!s || !s->frame || layer < 0 || size_t(layer) >= s->frame->layers.size()) return nullptr;
    return &s->frame->layers[size_t(layer)];
}

bool Shown(const LayerRecord& layer) {
    return (layer.current.flags & LayerFlags::kVisible) && !(layer.current.flags & LayerFlags::kHiding);
}

// The loop takes each slot by reference, so the record itself forgets the deleted sprite.
void DeleteSprites(ZsWindow* window, BackdropEntry& entry) {
    for (ZsSprite*& sprite : entry.sprites) {
        if (sprite) ZsSpriteDelete(window, sprite);
        sprite = nullptr;
    }
}

// The layer's backdrops changed: the whole frame is drawn again at the next display update, the
// collision map with it, whatever else that update does (a scroll redraws only strips).
void LayerChanged(FrameRunState* s, LayerRecord& layer) {
    layer.current.flags |= LayerFlags::kNeedsRedraw;
    s->redrawFlags |= RedrawFlags::kFullRedraw;
}

// Obstacle types outside 0..3 count as none.
uint16_t ObstacleType(int32_t type) {
    return type >= kNoObstacle && type <= kLadder ? uint16_t(type) : uint16_t(kNoObstacle);
}

// Takes 64-bit values so that callers can subtract hot spot and scroll before the test without
// overflow. The limits are inclusive, and a value that passes fits 32 bits with room for an
// image's size.
bool Placeable(int64_t x, int64_t y) {
    return x >= -kFarthest && x <= kFarthest && y >= -kFarthest && y <= kFarthest;
}

// The queued paste holds a reference of its image until it has run: an edit of the same loop
// that replaces the image releases the old one. One that is dropped unrun is given back by the
// next frame change, which brings every image to the references its frame counts.
void QueuePaste(FrameRunState* s, const BackdropEntry& e, int32_t x, int32_t y) {
    if (!ZsImageAddRef(s->bank, e.image)) return;
    // The order matters: RunDeferredPaste reads these by index, 0 image, 1 x, 2 y, 3 obstacle, 4
    // ink effect, 5 effect parameter.
    if (!QueueDeferredDraw(s, RunDeferredPaste, e.image, x, y, e.obstacle, intptr_t(e.inkEffect),
                           e.effectParameter))
        ReleaseReplacedImage(s->app, e.image);
}

} // namespace

// Pasting the same image at the same place again updates the old entry and moves it to the end of
// the list, which is the top: A B C with A pasted again becomes B C A. Otherwise a copy of the
// entry is appended. False means that nothing was added or changed.
bool AddBackdrop(FrameRunState* s, const BackdropEntry& entry) {
    LayerRecord* layer = LayerOf(s, entry.layer);
    if (!layer || !Placeable(entry.x, entry.y)) return false;
    ZsWindow* window = s->frameWindowObject;
    std::vector<void*>& list = layer->backdrops;
    for (size_t i = 0; i < list.size(); ++i) {
        BackdropEntry* e = EntryAt(*layer, i);
        // An entry with any of the low 16 bits of its ink effect set is never reused, so repeating
        // such a paste stacks a second entry.
        if (!e || e->x != entry.x || e->y != entry.y || e->image != entry.image || (e->inkEffect & 0xFFFF))
            continue;
        for (ZsSprite* sprite : e->sprites)
            if (sprite) ZsSpriteToFront(window, sprite);
        e->byMask = entry.byMask;
        e->obstacle = entry.obstacle;
        if (e->inkEffect != entry.inkEffect || e->effectParameter != entry.effectParameter) {
            e->inkEffect = entry.inkEffect;
            e->effectParameter = entry.effectParameter;
            for (ZsSprite* sprite : e->sprites)
                if (sprite) ZsSpriteSetEffect(window, sprite, e->inkEffect, e->effectParameter);
        }
        // Its sprites are already in place (and its ladder zone listed): it only goes on top.
        std::rotate(list.begin() + ptrdiff_t(i), list.begin() + ptrdiff_t(i) + 1, list.end());
        return true;
    }
    // The limit applies to new entries, not to the reuse above; a negative maximum counts as 0 and
    // refuses them all.
    if (list.size() >= size_t(std::max(s->frame->maxObjects, 0))) return false;
    // The pointer owns the record until the list holds it, so the early return below frees it.
    RecordPtr<BackdropEntry> added(NewWithRetry<BackdropEntry>(entry));
    if (!added) return false;
    try {
        if (list.size() == list.capacity()) list.reserve(list.size() + kListGrowth);
        list.push_back(added.get());
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Sprites belong to one record. Pointers copied from the caller's entry would otherwise be
    // deleted through this one too.
    for (ZsSprite*& sprite : added->sprites) sprite = nullptr;
    added.release();
    // The first layer's backdrops live in the background and its collision map.
    if (entry.layer > 0) PlaceRunTimeBackdrop(s, entry.layer, list.size() - 1);
    return true;
}

// The object's current image becomes a backdrop on the object's own layer. The object is not
// changed.
void PasteObjectIntoBackground(ObjectHeader* o, int32_t obstacleType, int backdrop) {
    FrameRunState* s = o ? o->frameRunState : nullptr;
    MotionPart* m = o ? MotionPartOf(o) : nullptr;
    LayerRecord* layer = s ? LayerOf(s, o->layer) : nullptr;
    // The entry keeps the image number in 16 bits, so a larger one is refused here.
    if (!m || !layer || m->image <= 0 || m->image > 0xFFFF) return;
    const ZsImageHeader* h = ZsImageGetHeader(s->bank, m->image);
    if (!h) return;
    // Entries store the top left corner, while the object's position is that of its hot spot: x
    // 100 with hot spot 16 gives 84.
    const int64_t left = int64_t(o->x) - h->hotX, top = int64_t(o->y) - h->hotY;
    if (!Placeable(left, top)) return;
    BackdropEntry e;
    e.x = int32_t(left), e.y = int32_t(top);
    e.image = uint16_t(m->image);
    const SpriteBlock* sb = SpriteBlockOf(o);
    e.byMask = !(sb && (sb->spriteFlags & kZsSpriteBox));
    e.layer = uint16_t(o->layer);
    e.obstacle = ObstacleType(obstacleType);
    e.inkEffect = sb ? uint32_t(sb->inkEffect) : 0;
    e.effectParameter = sb ? sb->effectParameter : 0;
    const bool first = o->layer == 0;
    // Layers above the first have no background to paint into, so there the entry is made even
    // when backdrop is 0.
    if (backdrop || !first) AddBackdrop(s, e);
    // Passes the hot spot position, not the corner in e, because RunDeferredPaste subtracts the
    // hot spot itself.
    if (first && Shown(*layer)) QueuePaste(s, e, o->x, o->y);
    if (s->frame->layers.size() > 1) ZsSpriteRedraw(s->frameWindowObject, nullptr, 1);
}

intptr_t PasteImageIntoBackground(ZsSurface* surface, int32_t x, int32_t y, int32_t effect, int32_t parameter,
                                  int32_t obstacleType, int32_t layerIndex) {
    AppRecord* app = GetCurrentApp();
    FrameRunState* s = app && app->currentFrame ? app->currentFrame->runState : nullptr;
    LayerRecord* layer = s ? LayerOf(s, layerIndex) : nullptr;
    if (!layer || !Placeable(x, y)) return 0;
    const int image = ImageFromSurface(app, s->bank, surface, 0, 0, 0, 0);
    if (!image) return 0;
    BackdropEntry e;
    e.x = x, e.y = y;
    e.image = uint16_t(image);
    e.byMask = (uint32_t(effect) & kZsInkTransparentBit) ? 1 : 0;
    e.layer = uint16_t(layerIndex);
    e.obstacle = ObstacleType(obstacleType);
    e.inkEffect = uint32_t(effect);
    e.effectParameter = parameter;
    // A layer that is full still gets the paint of its first layer's paste.
    AddBackdrop(s, e);
    if (layerIndex == 0 && Shown(*layer)) {
        // The deferred paste takes the image's hot spot position: the hot spot is (0, 0).
        QueuePaste(s, e, x, y);
        // From frame to view coordinates: x 300 at scroll 200 with width 50 covers 100 to 150.
        const ZsRect r{x - s->scrollX, y - s->scrollY, x - s->scrollX + surface->width,
                       y - s->scrollY + surface->height};
        ZsSpriteRedrawRect(s->frameWindowObject, &r, 0x20);
    }
    // 1 says that the image was made, even if the layer was full or hidden.
    return 1;
}

// Removes every entry under the point, not just the topmost. The point is compared with the
// copies' positions from CopiesOf, and one hit among up to four copies is enough.
void RemoveBackdropsAtPoint(FrameRunState* s, int32_t layerIndex, int32_t x, int32_t y, int byMask) {
    LayerRecord* layer = LayerOf(s, layerIndex);
    if (!layer) return;
    bool removed = false;
    std::vector<void*>& list = layer->backdrops;
    for (size_t i = 0; i < list.size();) {
        BackdropEntry* e = EntryAt(*layer, i);
        bool hit = false;
        if (e) {
            const ItemView v = ViewOfBackdrop(s, *e);
            const ItemCopies copies = CopiesOf(s->frame, *layer, v);
            for (int c = 0; c < 4 && !hit; ++c) {
                if (!copies.needed[c]) continue;
                const int64_t dx = int64_t(x) - copies.x[c], dy = int64_t(y) - copies.y[c];
                // The far edges are outside: a width of 32 accepts dx 0 to 31.
                if (dx < 0 || dy < 0 || dx >= v.width || dy >= v.height) continue;
                // The mask counts only if both the caller and the entry ask for it; otherwise the
                // whole rectangle hits. An image without a mask is then not hit.
                if (byMask && e->byMask) {
                    const ZsMask* mask = ZsImageGetMask(s->bank, e->image, 0);
                    hit = mask && ZsMaskTestPoint(mask, int(dx), int(dy));
                } else {
                    hit = true;
                }
            }
        }
        if (!hit) {
            ++i;
            continue;
        }
        DeleteSprites(s->frameWindowObject, *e);
        DeleteRecord(e);
        // i stays, since the next entry has moved into this slot.
        list.erase(list.begin() + ptrdiff_t(i));
        removed = true;
    }
    if (removed) LayerChanged(s, *layer);
}

void DeleteLayerBackdrops(FrameRunState* s, int32_t layerIndex) {
    LayerRecord* layer = LayerOf(s, layerIndex);
    if (!layer) return;
    for (void* entry : layer->backdrops) {
        auto* e = static_cast<BackdropEntry*>(entry);
        if (!e) continue;
        DeleteSprites(s->frameWindowObject, *e);
        DeleteRecord(e);
    }
    // Swapping with an empty list gives back the storage as well, which clear would keep.
    std::vector<void*>().swap(layer->backdrops);
    LayerChanged(s, *layer);
}

void RunDeferredPaste(FrameRunState* f, DeferredDraw* entry) {
    if (!f || !entry) return;
    const int image = int(entry->arguments[0]);
    // Gives back the reference taken by QueuePaste on every way out below, including the early
    // returns.
    struct Held {
        AppRecord* app;
        uint16_t image;
        ~Held() { ReleaseReplacedImage(app, image); }
    } held{f->app, uint16_t(image)};
    ZsWindow* window = f->frameWindowObject;
    if (!window || !f->frame) return;
    ZsImageInfo info;
    if (!ZsImageGetInfo(f->bank, image, &info)) return;
    // The scroll is the one at drawing time, not at queueing: x 100, scroll 40 and hot spot 16
    // give 44.
    const int64_t left = int64_t(entry->arguments[1]) - f->scrollX - info.header.hotX;
    const int64_t top = int64_t(entry->arguments[2]) - f->scrollY - info.header.hotY;
    if (!Placeable(left, top)) return;
    const int32_t x = int32_t(left), y = int32_t(top);
    const int32_t right = x + info.header.width, bottom = y + info.header.height;
    switch (entry->arguments[3]) {
        case kObstacle: ZsCollisionMapSetImage(window, image, x, y, 3); break;
        case kPlatform:
            // Clears the image's shape from the obstacles first, so that a platform pasted over a
            // solid one does not stay solid.
            ZsCollisionMapSetImage(window, image, x, y, 0);
            ZsCollisionMapSetPlatformImage(window, image, x, y);
            break;
        case kLadder:
            AddLadderZone(f->frame, 0, x, y, right, bottom);
            ZsCollisionMapSetRect(window, x, y, right - 1, bottom - 1, 0); // corners inclusive
            break;
        default: // 0, and an unknown type: no obstacle
            ZsCollisionMapSetImage(window, image, x, y, 0);
            // A paste without obstacle also covers ladders, so their zones under its rectangle go
            // too.
            RemoveLadderZones(f->frame, 0, x, y, right, bottom);
            break;
    }
    ZsWindowPasteImage(window, image, x, y, 0, uint32_t(entry->arguments[4]), int(entry->arguments[5]));
}
