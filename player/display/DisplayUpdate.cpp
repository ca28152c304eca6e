#include "player/display/DisplayUpdate.h"

#include "extension-interface/ObjectLayout.h"
#include "player/display/FrameDisplay.h"
#include "player/display/FrameLayers.h"
#include "player/display/ObjectDisplay.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/FrameControl.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/PlayerHooks.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

#include <cstdlib>

namespace {

constexpr uint32_t kFrameWholeMap = 0x0020;
constexpr uint32_t kFixedOnScreen = 0x0800; // ObjectFlags: the object keeps its place in the view

// One axis of an object's move when the view scrolls by (scroll - old): a layer whose coefficient
// is in use moves its objects by the scroll less the layer's own scroll; others stay in the frame.
int32_t MovedCoordinate(int32_t position, int32_t scroll, int32_t old, bool useCoefficient, float coefficient,
                        int32_t pendingOffset) {
    const int64_t layerNew = useCoefficient ? ScaledScroll(scroll, coefficient) : scroll;
    const int64_t layerOld = useCoefficient ? ScaledScroll(old, coefficient) : old;
    return int32_t(int64_t(position) + layerOld + (int64_t(scroll) - old) - pendingOffset - layerNew);
}

bool AnyPendingLayerOffset(const FrameRunState* s) {
    for (int32_t l = 0; l < LayerCount(s); ++l) {
        const LayerScroll layer = LayerScrollOf(s, l);
        if (layer.pendingOffsetX || layer.pendingOffsetY) return true;
    }
    return false;
}

template <class Step> void EachObject(FrameRunState* s, Step step) {
    if (!s->objectTable) return;
    for (int32_t n = 0; n < s->maxObjects; ++n) {
        PrefetchObjectsAhead(s, n);
        if (ObjectHeader* object = s->objectTable[n].object; object && object->creationId) step(object);
    }
}

} // namespace

void UpdateDisplay(FrameRunState* s) {
    ZsWindow* window = s->frameWindowObject;
    const uint8_t flags = s->redrawFlags;
    if (flags == 0) {
        ZsWindowBeginUpdate(window);
        RestoreChainedObjects(s);
        RunDeferredDraws(s);
        UpdateChainedObjects(s);
        ZsWindowUpdateSprites(window);
        DisplayChainedObjects(s);
        ZsWindowDrawSprites(window);
        if (s->firstLoopDrawn)
            ZsWindowRefresh(window);
        else
            s->firstLoopDrawn = 1;
        return;
    }
    s->redrawFlags = 0;
    const FrameDefinition* frame = s->frame;
    const bool atPending = !frame || (frame->scrollX == s->scrollX && frame->scrollY == s->scrollY);
    if (flags & RedrawFlags::kFullRedraw) {
        if (!atPending) RememberScrollPosition(s);
        // Frames keeping a whole-frame map build it again only when asked.
        const bool keepMap = frame && (frame->header.flags & kFrameWholeMap);
        RedrawFrame(s, keepMap && !(flags & RedrawFlags::kSecondRedraw) ? 22 : 6);
        // The redraw leaves the sprites and the presenting to the update's second half, which
        // the redraw alone would put off to the next loop.
        FinishScrollDisplay(s);
    } else if (flags & RedrawFlags::kScrollToPending) {
        if (atPending) {
            RedrawFrame(s, 6);
            FinishScrollDisplay(s);
        } else {
            ScrollFrame(s);
        }
    } else {
        ZsWindowBeginUpdate(window);
        RestoreChainedObjects(s);
        RedrawFrame(s, 134);
        FinishScrollDisplay(s);
    }
}

ObjectRoutine SpritesLeftToDisplayUpdate(const FrameRunState* s) {
    // Every update with a redraw flag set reaches SetScrollPosition (when there is a frame to
    // draw), which calls the routine of each image sprite whether the view moves or not.
    if (!s || s->redrawFlags == 0 || !s->frame || !ZsWindowGetSurface(s->frameWindowObject)) return nullptr;
    return UpdateImageSprite;
}

void SetScrollPosition(FrameRunState* s, int32_t x, int32_t y) {
    const int32_t oldX = s->displayLeft, oldY = s->displayTop;
    const int32_t dx = x - oldX, dy = y - oldY;
    const bool move = dx != 0 || dy != 0 || AnyPendingLayerOffset(s);
    s->displayLeft = x, s->displayTop = y;
    SetActivityArea(s, x, y);
    s->displayChainHead = s->displayChainTail = kChainEmpty;

    const int32_t layers = LayerCount(s);
    EachObject(s, [&](ObjectHeader* object) {
        if (object->displayChainLink != kChainSkipped) object->displayChainLink = kChainNone;
        const bool drawnWithFrame = object->flags & ObjectFlags::kDrawnWithFrame;
        if (!move) {
            if (!drawnWithFrame && object->displayRoutine) object->displayRoutine(object);
            return;
        }
        int32_t nx = object->x, ny = object->y;
        bool placed = true;
        if (object->flags & kFixedOnScreen) {
            nx = int32_t(int64_t(nx) + dx);
            ny = int32_t(int64_t(ny) + dy);
        } else if (object->layer >= 0 && object->layer < layers) {
            const LayerScroll layer = LayerScrollOf(s, object->layer);
            nx = MovedCoordinate(nx, x, oldX, layer.flags & LayerFlag::kCoefficientX, layer.coefficientX,
                                 layer.pendingOffsetX);
            ny = MovedCoordinate(ny, y, oldY, layer.flags & LayerFlag::kCoefficientY, layer.coefficientY,
                                 layer.pendingOffsetY);
        } else {
            placed = false;
        }
        // A movement takes its object's new place itself: a path moves its whole path, and the
        // collision test of the new place is made pending.
        if (placed && (object->flags & ObjectFlags::kMovement) && g_playerHooks.objectServices.moveTo) {
            g_playerHooks.objectServices.moveTo(object, nx, ny);
        } else if (placed) {
            object->x = nx, object->y = ny;
        }
        if (!drawnWithFrame && object->updateRoutine) object->updateRoutine(object);
    });
    ZsWindowBeginUpdate(s->frameWindowObject);
    RestoreChainedObjects(s);
}

void FinishScrollDisplay(FrameRunState* s) {
    ZsWindow* window = s->frameWindowObject;
    RunDeferredDraws(s);
    ZsWindowUpdateSprites(window);
    UpdateChainedObjects(s);
    ZsWindowDrawSprites(window);
    DisplayChainedObjects(s);
    ZsWindowRefresh(window);
    ClearDeferredDrawQueue(s);
}

void ShowLayerObjects(FrameRunState* s, int32_t layer, bool show) {
    EachObject(s, [&](ObjectHeader* object) {
        SpriteBlock* sb = SpriteBlockOf(object);
        MotionPart* motion = MotionPartOf(object);
        if (!sb || !motion || (layer != -1 && object->layer != layer)) return;
        if (motion->sprite) ZsSpriteRedraw(s->frameWindowObject, motion->sprite, 1);
        if (!show) {
            HideObject(object);
        } else if (sb->spriteState & SpriteState::kShown) {
            // Shown as on a visible layer, whatever the layer's flags say while it changes.
            const uint32_t flags = LayerFlagsOf(s, object->layer);
            SetLayerFlags(s, object->layer,
                          (flags | LayerFlag::kVisible) & ~(LayerFlag::kHiding | LayerFlag::kShowing));
            ShowObject(object);
            SetLayerFlags(s, object->layer, flags);
        }
        sb->flashInterval = 0;
    });
}

ObjectHeader* FindObjectByFrameItem(FrameRunState* s, int32_t frameItem) {
    if (!s->objectTable) return nullptr;
    for (int32_t n = 0; n < s->maxObjects; ++n)
        if (ObjectHeader* object = s->objectTable[n].object;
            object && object->creationId && uint16_t(object->frameItem) == uint16_t(frameItem))
            return object;
    return nullptr;
}

// ---- deferred drawing

DeferredDraw* QueueDeferredDraw(FrameRunState* s, DeferredDrawRoutine routine, intptr_t a1, intptr_t a2,
                                intptr_t a3, intptr_t a4, intptr_t a5, intptr_t a6) {
    DeferredDraw* entry = nullptr;
    if (!AllocWithRetry(sizeof(DeferredDraw), &entry)) return nullptr;
    *entry = {nullptr, routine, {a1, a2, a3, a4, a5, a6}};
    DeferredDraw** tail = &s->deferredDraws;
    while (*tail) tail = &(*tail)->next;
    *tail = entry;
    return entry;
}

void RunDeferredDraws(FrameRunState* s) {
    DeferredDraw* entry = s->deferredDraws;
    s->deferredDraws = nullptr;
    while (entry) {
        DeferredDraw* next = entry->next;
        if (entry->routine) entry->routine(s, entry);
        std::free(entry);
        entry = next;
    }
}

void ClearDeferredDrawQueue(FrameRunState* s) {
    DeferredDraw* entry = s->deferredDraws;
    s->deferredDraws = nullptr;
    while (entry) {
        DeferredDraw* next = entry->next;
        std::free(entry);
        entry = next;
    }
}
