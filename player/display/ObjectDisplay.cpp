/*
 * Puts run-time objects on the frame's window and takes them off again, by one of three routes: a
 * library image sprite, an owner-drawn sprite whose events come back through SpriteCallback, or
 * the display chain, which is restored, updated and drawn in three passes. InitSpriteBlock has to
 * run first, because it fills the flags that CreateObjectSprite reads to build the sprite.
 * Creation also sets the object's update and display routines. A transition takes the sprite's
 * place for a while, and culling, flashing and hiding share the same sprite state.
 */
#include "player/display/ObjectDisplay.h"

#include "extension-interface/ExtensionEntry.h"
#include "extension-interface/ObjectInfoEntry.h"
#include "extension-interface/ObjectLayout.h"
#include "player/display/FrameLayers.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/KindRoutineTable.h"
#include "player/runtime/ObjectKinds.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/PlayerHooks.h"
#include "zrvs2/ZsBlit.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>

namespace {

// Object transitions are made, stepped and drawn by the transitions code above; without its
// routines no transition starts.
const ObjectTransitionHooks& Transitions() {
    return g_playerHooks.objectTransitions;
}

constexpr int32_t kKindText = 3;

ZsWindow* WindowOf(const ObjectHeader* object) {
    return object->frameRunState ? object->frameRunState->frameWindowObject : nullptr;
}
int32_t ScrollX(const ObjectHeader* object) {
    return object->frameRunState ? object->frameRunState->displayLeft : 0;
}
int32_t ScrollY(const ObjectHeader* object) {
    return object->frameRunState ? object->frameRunState->displayTop : 0;
}
// Null for a built-in kind or an object without a frame, so callers use a non-null record as the
// sign that plug-in routines may be called.
ExtensionRunRecord* RunRecordOf(const ObjectHeader* object) {
    if (object->kind < kFirstExtensionKind || !object->frameRunState) return nullptr;
    return GetExtensionRunRecord(object->frameRunState->app, object->kind);
}

// The object's rectangle in window coordinates, from its position, the scroll, hot spot and size.
void ComputeRectangle(ObjectHeader* object) {
    // Right and bottom lie just outside the object. With x 300, scroll 100, hot spot 16 and width
    // 32, left is 184 and right is 216.
    object->rectangle.left = object->x - ScrollX(object) - object->hotSpotX;
    object->rectangle.top = object->y - ScrollY(object) - object->hotSpotY;
    object->rectangle.right = object->rectangle.left + object->width;
    object->rectangle.bottom = object->rectangle.top + object->height;
}

ZsBackgroundBlock* SavedBlockOf(ObjectHeader* object) {
    // The library's block lives in raw storage inside the object's record, so it has to fit there;
    // a larger block would overwrite the fields that follow.
    static_assert(sizeof(ZsBackgroundBlock) <= kSavedBackgroundSize);
    return reinterpret_cast<ZsBackgroundBlock*>(object->savedBackground);
}

// The transition a sprite marked as a transition's draws: the disappearing one while it runs.
ObjectTransition* DrawingTransition(ObjectHeader* object) {
    MotionPart* motion = MotionPartOf(object);
    if (!motion) return nullptr;
    return (object->stateFlags & ObjectStateFlags::kDisappearing) ? motion->disappearingTransition
                                                                  : motion->appearingTransition;
}

// A sprite replaced by another goes at once, once the new one has taken its place: deleted
// deferred, it would name the record until the next display update, and a record destroyed
// before that would be read by its call back once freed. What that call back does for a replaced
// sprite is done now; the mark keeps it from freeing the object.
void DropReplacedSprite(ZsWindow* window, ZsSprite* replaced) {
    if (!replaced) return;
    // Set before the call back runs, because its destroyed branch reads this mark to decide
    // whether the object's record may be freed.
    replaced->flags |= kSpriteRecordReplaced;
    if (replaced->flags & SpriteFlags::kOwnerDrawn) SpriteCallback(replaced, kZsSpriteDestroyed, 0);
    ZsSpriteDeleteNow(window, replaced);
}

// Texts and counters draw themselves, told to by their sprite, through the library's drawing
// alone (blits, text and shapes, which keep to the clip), and touch no sprite while they do.
bool DrawsInsideClip(const ObjectHeader* object) {
    switch (object->kind) {
        case ObjectKind::kText:
        case ObjectKind::kScore:
        case ObjectKind::kLives:
        case ObjectKind::kCounter: return true;
        default: return false;
    }
}

} // namespace

// ---- set-up and sprites

int InitSpriteBlock(ObjectHeader* object, const ObjectCreateInfo* createInfo) {
    SpriteBlock* sb = SpriteBlockOf(object);
    MotionPart* motion = MotionPartOf(object);
    // An object without a sprite block or a motion part has nothing to set up, and gets the same
    // answer as one that was set up.
    if (!sb || !motion) return 1;
    const ObjectInfoEntry* entry = object->objectInfo;
    const uint16_t displayFlags = entry ? entry->displayFlags : 0;
    sb->layer = createInfo->layer;
    sb->zOrder = createInfo->zOrder;
    uint32_t flags = (object->infoFlags & ObjectInfoEventFlags::kOverlapTests) ? SpriteFlags::kCollides : 0;
    sb->inkParameter = 0;
    // The background is saved either by the player or by the library. When the library is chosen
    // the player's flag is taken off the object, since the chain passes and
    // RestoreObjectBackground test that flag later. The ink parameter is read on this path alone
    // and stays 0 otherwise.
    if (!(object->flags & ObjectFlags::kPlayerSavesBackground) ||
        (displayFlags & DisplayFlags::kLibraryBackground)) {
        object->flags &= ~ObjectFlags::kPlayerSavesBackground;
        flags |= SpriteFlags::kLibraryBackground;
        if (displayFlags & DisplayFlags::kInkParameter) {
            sb->inkParameter = entry ? int32_t(entry->inkParameter) : 0;
            flags |= SpriteFlags::kInkParameter;
        }
    }
    if (object->flags & ObjectFlags::kOwnBackground) flags |= SpriteFlags::kOwnBackground;
    if (displayFlags & DisplayFlags::kBit2) flags |= SpriteFlags::kDisplayBit2;
    if (createInfo->flags & ObjectCreateFlags::kHidden) {
        sb->spriteState = SpriteState::kHidden;
        flags |= SpriteFlags::kHidden;
        if (object->kind == kKindText) object->stateFlags |= ObjectStateFlags::kTextHidden;
    } else {
        // This bit is the flashing phase that CullObject flips, kept apart from kHidden, which
        // says whether the object is really hidden.
        sb->spriteState |= SpriteState::kShown;
    }
    sb->inkEffect = entry ? int32_t(entry->inkEffect) : 0;
    sb->effectParameter = entry ? int32_t(entry->effectParameter) : 0;
    // Movement type 0 marks an object that does not move, so its sprite is made static.
    if (motion->movementType == 0) {
        sb->spriteState |= SpriteState::kOwnerDrawnOrStatic;
        flags |= SpriteFlags::kStatic;
    }
    sb->spriteFlags = flags;
    // Transitions change spriteFlags for their own sprite. These 16 bits are the copy
    // EndObjectTransition puts back, which is why HideObject and ShowObject keep the hidden bit up
    // to date in both.
    sb->initialSpriteFlags = uint16_t(flags);
    return 1;
}

void CreateObjectDisplay(ObjectHeader* object) {
    // An appearing transition makes its own sprite, and the normal one follows from
    // EndObjectTransition. Without a transition, or when it cannot start, the normal sprite is
    // made at once.
    if (!StartObjectTransition(object, 0)) CreateObjectSprite(object, nullptr);
}

// Answers the new sprite as a number, 1 for a chained object, which has no sprite, or 0 on
// failure. A sprite given as before fixes the drawing order: the new one is placed next to it, so
// the caller must keep that one alive until this returns.
intptr_t CreateObjectSprite(ObjectHeader* object, ZsSprite* before) {
    MotionPart* motion = MotionPartOf(object);
    SpriteBlock* sb = SpriteBlockOf(object);
    ZsWindow* window = WindowOf(object);
    if (!motion || !sb) return 0;
    if (object->flags & ObjectFlags::kAnimation) {
        ZsSprite* sprite = ZsSpriteCreateImage(window, object->x - ScrollX(object),
                                               object->y - ScrollY(object), motion->image, sb->layer,
                                               sb->zOrder, sb->inkParameter, sb->spriteFlags, object);
        if (!sprite) return 0;
        object->stateFlags |= ObjectStateFlags::kLibrarySprite;
        motion->sprite = sprite;
        ZsSpriteSetEffect(window, sprite, uint32_t(sb->inkEffect), sb->effectParameter);
        if (before) ZsSpriteMoveBefore(window, sprite, before);
        // A sprite made again (after culling or a transition) shows the object as it is now.
        if (motion->scaleX != 1.0f || motion->scaleY != 1.0f || motion->angle != 0) UpdateImageSprite(object);
        // An image sprite needs no drawing call of its own: updating its place, image, scale and
        // angle is also how it is displayed.
        object->updateRoutine = object->displayRoutine = UpdateImageSprite;
        return reinterpret_cast<intptr_t>(sprite);
    }
    if (object->flags & ObjectFlags::kDisplayChain) {
        object->updateRoutine = object->displayRoutine = AddToDisplayChain;
        // A hidden object starts as skipped, which makes AddToDisplayChain refuse it until
        // ShowObject resets the link. A visible one starts outside the chain and can be queued.
        object->displayChainLink = (sb->spriteFlags & SpriteFlags::kHidden) ? kChainSkipped : kChainNone;
        return 1;
    }
    // What remains draws itself: the library calls SpriteCallback when the picture is needed, and
    // the rectangle computed here tells it which area the sprite covers.
    sb->spriteFlags |= SpriteFlags::kOwnerDrawn | SpriteFlags::kStatic;
    if (!(sb->spriteFlags & SpriteFlags::kDisplayBit2)) sb->spriteFlags |= SpriteFlags::kOwnerDrawnPlain;
    sb->spriteState |= SpriteState::kOwnerDrawnOrStatic;
    object->stateFlags |= ObjectStateFlags::kOwnerDrawnSprite;
    ComputeRectangle(object);
    const ObjectRect& r = object->rectangle;
    ZsSprite* sprite = ZsSpriteCreate(window, r.left, r.top, r.right, r.bottom, sb->layer, sb->zOrder,
                                      sb->inkParameter, sb->spriteFlags, object, SpriteCallback);
    if (!sprite) return 0;
    motion->sprite = sprite;
    if (DrawsInsideClip(object)) ZsSpriteSetClippedRoutine(window, sprite, 1);
    if (before) ZsSpriteMoveBefore(window, sprite, before);
    // The two routines differ here: the update measures the object again and moves the sprite's
    // rectangle, while the display asks for a redraw in the present rectangle.
    object->updateRoutine = UpdateOwnerDrawnSprite;
    object->displayRoutine = RedrawOwnerDrawnSprite;
    return reinterpret_cast<intptr_t>(sprite);
}

intptr_t UpdateImageSprite(ObjectHeader* object) {
    MotionPart* motion = MotionPartOf(object);
    SpriteBlock* sb = SpriteBlockOf(object);
    // Between a sprite's removal and its remaking, the routine pointer can still lead here, so a
    // missing sprite is passed over.
    if (!motion || !sb || !motion->sprite) return 0;
    ZsSpriteUpdateImage(WindowOf(object), motion->sprite, object->x - ScrollX(object),
                        object->y - ScrollY(object), motion->image, motion->scaleX, motion->scaleY,
                        (sb->spriteState & SpriteState::kSmoothScaling) ? 1 : 0, motion->angle,
                        (sb->spriteState & SpriteState::kSmoothRotation) ? 1 : 0);
    return 0;
}

intptr_t UpdateOwnerDrawnSprite(ObjectHeader* object) {
    // The zone comes first, because the size routine may change width, height or hot spot and the
    // sprite takes its rectangle from the result.
    UpdateObjectZone(object);
    MotionPart* motion = MotionPartOf(object);
    if (motion && motion->sprite) {
        const ObjectRect& r = object->rectangle;
        ZsSpriteSetRect(WindowOf(object), motion->sprite, r.left, r.top, r.right, r.bottom);
    }
    return 0;
}

intptr_t RedrawOwnerDrawnSprite(ObjectHeader* object) {
    MotionPart* motion = MotionPartOf(object);
    if (motion && motion->sprite) ZsSpriteRedraw(WindowOf(object), motion->sprite, 1);
    return 0;
}

// Built-in kinds draw through their entry in the kind table, plug-ins through their run record.
// Both rely on the object's rectangle being current, so the zone has to be updated before this is
// called.
void CallDisplayRoutine(ObjectHeader* object) {
    if (object->kind < kFirstExtensionKind) {
        const ObjectKindRoutines* kind = ObjectKindRoutinesOf(object->kind);
        if (kind && kind->display) kind->display(object);
        return;
    }
    ExtensionRunRecord* run = RunRecordOf(object);
    if (!run) return;
    // The plug-in's own picture of the object, whole, at its place and with its ink; a plug-in
    // that answers no picture draws itself.
    if (ZsSurface* surface = run->GetRunObjectSurface ? run->GetRunObjectSurface(object) : nullptr) {
        ZsSurface* target = ZsWindowGetSurface(WindowOf(object));
        const SpriteBlock* sb = SpriteBlockOf(object);
        // The ink word carries several things: the low 16 bits are the effect passed to the blit,
        // and two separate bits ask for transparency and smoothing. Without a sprite block the
        // picture is drawn with ink 0.
        const uint32_t ink = sb ? uint32_t(sb->inkEffect) : 0;
        if (target)
            ZsSurfaceBlitEx(surface, target, object->rectangle.left, object->rectangle.top, 0, 0,
                            ZsSurfaceGetWidth(surface), ZsSurfaceGetHeight(surface),
                            (ink & kZsInkTransparentBit) ? 1 : 0, int(ink & 0xFFFF), sb ? sb->effectParameter : 0,
                            (ink & kZsInkSmoothBit) ? 1 : 0);
    } else if (run->DisplayRunObject) {
        run->DisplayRunObject(object);
    }
}

// Receives the events of owner-drawn and transition sprites, with the object as the sprite's user
// data. For the destroyed event it may free the object's record, so a caller must not count on the
// object afterwards unless the sprite is marked as replaced.
intptr_t SpriteCallback(ZsSprite* sprite, int code, intptr_t parameter) {
    auto* object = sprite ? static_cast<ObjectHeader*>(ZsSpriteGetUserData(sprite)) : nullptr;
    // Without a frame or its object table there is nothing to look the object up in, so no routine
    // is called and no record is freed.
    if (!object || !object->frameRunState || !object->frameRunState->objectTable) return 0;
    // A transition's sprite is drawn by the hooks rather than by the object's own routines. The
    // destroyed event goes on to the code below as well, because the sprite pointer and the record
    // still need their clean-up.
    if (sprite->flags & kSpriteRecordTransition) {
        ObjectTransition* transition = DrawingTransition(object);
        intptr_t answer = 0;
        if (transition && Transitions().draw)
            answer = Transitions().draw(transition, sprite, code, parameter);
        if (code != kZsSpriteDestroyed) return answer;
    }
    intptr_t answer = 0;
    ExtensionRunRecord* run = RunRecordOf(object);
    switch (code) {
        case kZsSpriteDisplay: CallDisplayRoutine(object); break;
        case kZsSpriteRestore:
            if (run && run->RestoreBackground) run->RestoreBackground(object);
            break;
        case kZsSpriteSave:
            if (run && run->SaveBackground) run->SaveBackground(object);
            break;
        case kZsSpriteDestroyed:
            if (run && run->KillBackground) run->KillBackground(object);
            break;
        // Of the events handled in this switch, the mask request alone can give an answer other
        // than 0.
        case kZsSpriteMask:
            if (run && run->GetRunObjectCollisionMask)
                answer = run->GetRunObjectCollisionMask(object, parameter);
            break;
        default: break;
    }
    if (code == kZsSpriteDestroyed) {
        MotionPart* motion = MotionPartOf(object);
        // Cleared only while it still names this sprite: after a replacement the field already
        // holds the new one, which must survive the old one's end.
        if (motion && motion->sprite == sprite) motion->sprite = nullptr;
        // The record of a destroyed object waited for its sprite to be gone.
        if (!(sprite->flags & kSpriteRecordReplaced) && object->creationId == 0)
            FreeObjectRecord(object->frameRunState, object);
    }
    // The object's record may have been freed just above, so nothing but the local answer is
    // touched here.
    return answer;
}

// ---- zone and backgrounds

void UpdateObjectZone(ObjectHeader* object) {
    // The size routine of the kind or plug-in runs before the rectangle is computed, because the
    // rectangle is built from the width, height and hot spot that routine may set.
    if (object->kind < kFirstExtensionKind) {
        const ObjectKindRoutines* kind = ObjectKindRoutinesOf(object->kind);
        if (kind && kind->sizeUpdate) kind->sizeUpdate(object);
    } else if (ExtensionRunRecord* run = RunRecordOf(object); run && run->GetZoneInfo) {
        run->GetZoneInfo(object);
    }
    ComputeRectangle(object);
}

void SaveObjectBackground(ObjectHeader* object) {
    if (!(object->flags & ObjectFlags::kOwnBackground)) {
        const ObjectRect& r = object->rectangle;
        // A rectangle with no width or no height covers nothing, so no block is asked for.
        if (r.left != r.right && r.top != r.bottom)
            ZsBackgroundSave(WindowOf(object), SavedBlockOf(object), r.left, r.top, r.right, r.bottom);
    } else if (ExtensionRunRecord* run = RunRecordOf(object); run && run->SaveBackground) {
        run->SaveBackground(object);
    }
}

// The rectangle must still be the one the object was last drawn in, so this has to run before
// UpdateObjectZone moves it. The object's flags choose between a saved block, the plug-in's own
// routine and a plain fill.
void RestoreObjectBackground(ObjectHeader* object) {
    ExtensionRunRecord* run = RunRecordOf(object);
    const bool own = object->flags & ObjectFlags::kOwnBackground;
    if (object->flags & ObjectFlags::kPlayerSavesBackground) {
        if (!own)
            ZsBackgroundRestore(WindowOf(object), SavedBlockOf(object));
        else if (run && run->RestoreBackground)
            run->RestoreBackground(object);
        return;
    }
    // A plug-in that keeps its own background, while the player saves none, is asked to restore it
    // only if its definition has the ink parameter bit. Either way the colour fill below is not
    // used for it.
    if (run && own) {
        const bool inkBit =
            object->objectInfo && (object->objectInfo->displayFlags & DisplayFlags::kInkParameter);
        if (inkBit && run->RestoreBackground) run->RestoreBackground(object);
        return;
    }
    const SpriteBlock* sb = SpriteBlockOf(object);
    if (sb && (sb->spriteFlags & SpriteFlags::kInkParameter)) {
        // Its old place filled with the ink parameter as a colour.
        const ObjectRect& r = object->rectangle;
        // The fill takes its last column and row as included, hence the minus 1: a rectangle from
        // 10 to 42 fills pixels 10 to 41. An empty or reversed rectangle is left alone.
        if (r.left < r.right && r.top < r.bottom)
            ZsWindowFillRect(WindowOf(object), r.left, r.top, r.right - 1, r.bottom - 1,
                             uint32_t(sb->inkParameter));
    }
}

// Releases what SaveObjectBackground made and uses the same test to choose between the block and
// the plug-in, so the kOwnBackground flag must not change between the two.
void KillObjectBackground(ObjectHeader* object) {
    if (!(object->flags & ObjectFlags::kOwnBackground)) {
        ZsBackgroundKill(SavedBlockOf(object));
    } else if (ExtensionRunRecord* run = RunRecordOf(object); run && run->KillBackground) {
        run->KillBackground(object);
    }
}

// ---- the display chain

intptr_t AddToDisplayChain(ObjectHeader* object) {
    // The chain is a singly linked list of object numbers held in the objects themselves, with its
    // head and tail in the frame. New objects go to the end, so drawing follows the order of
    // queueing.
    FrameRunState* s = object->frameRunState;
    // The link is also a state: kChainNone means the object is outside the chain. Any other value
    // means it is queued already or skipped as hidden, and queueing it twice would cut or loop the
    // chain.
    if (!s || object->displayChainLink != kChainNone) return 0;
    object->displayChainLink = kChainLast;
    // With 4 then 7 in the chain, adding 9 makes 7 link to 9 and the tail 9, while 9 carries the
    // end mark. An empty chain takes the object as its head as well.
    if (ObjectHeader* tail = ObjectByNumber(s, s->displayChainTail);
        tail && s->displayChainHead != kChainEmpty)
        tail->displayChainLink = object->number;
    else
        s->displayChainHead = object->number;
    s->displayChainTail = object->number;
    return 0;
}

// Joins the neighbours but leaves the object's own link as it was, so the caller has to reset it.
// The predecessor must be the object just before it in the chain, or null when the object is the
// head.
void UnlinkFromDisplayChain(ObjectHeader* object, ObjectHeader* predecessor) {
    FrameRunState* s = object->frameRunState;
    const int16_t next = object->displayChainLink;
    // A negative link is a mark, not an object number, so it must not be copied into the head as
    // if it named an object.
    const bool last = next < 0;
    if (predecessor)
        predecessor->displayChainLink = last ? kChainLast : next;
    else
        s->displayChainHead = last ? kChainEmpty : next;
    // Removing the last object moves the tail back. With 4 then 7, taking 7 out leaves 4 as both
    // head and tail; taking 4 out as well leaves the chain empty.
    if (s->displayChainTail == object->number)
        s->displayChainTail = predecessor ? predecessor->number : kChainEmpty;
}

void RemoveFromDisplayChain(ObjectHeader* object) {
    FrameRunState* s = object->frameRunState;
    if (!s) return;
    ObjectHeader* previous = nullptr;
    // The chain cannot hold more objects than the table, so this count ends the search even if the
    // links form a loop.
    int32_t guard = s->maxObjects;
    for (ObjectHeader* o = ObjectByNumber(s, s->displayChainHead); o && guard-- > 0;
         previous = o, o = ObjectByNumber(s, o->displayChainLink)) {
        if (o == object) {
            UnlinkFromDisplayChain(object, previous);
            return;
        }
        if (o->displayChainLink < 0) break;
    }
}

namespace {

// Walks the chain from its head; the step may unlink (and free) the object it is given, so the
// next number is read before. Bounded by the table: a damaged chain cannot loop.
template <class Step> void WalkChain(FrameRunState* s, Step step) {
    ObjectHeader* previous = nullptr;
    int16_t n = s->displayChainHead;
    for (int32_t guard = s->maxObjects; guard > 0; --guard) {
        ObjectHeader* o = ObjectByNumber(s, n);
        if (!o) break;
        const int16_t next = o->displayChainLink;
        // The predecessor moves on only past objects that stay. In a chain of 4, 7 and 9 where 7
        // is removed, 9 is still given 4 as its predecessor and not the freed 7.
        if (step(o, previous)) previous = o; // false: it left the chain
        if (next < 0) break;
        n = next;
    }
}

// An object without a sprite block counts as visible.
bool HiddenOrCulled(ObjectHeader* object) {
    const SpriteBlock* sb = SpriteBlockOf(object);
    return sb && (sb->spriteState & (SpriteState::kHidden | SpriteState::kCulled));
}

} // namespace

// First of the three chain passes: it erases the objects from their old places. It has to come
// before UpdateChainedObjects, which overwrites the rectangles and saved blocks used here.
void RestoreChainedObjects(FrameRunState* s) {
    WalkChain(s, [s](ObjectHeader* o, ObjectHeader* previous) {
        RestoreObjectBackground(o);
        // A creation number of 0 marks a destroyed object. Living ones keep their place in the
        // chain for the two passes that follow.
        if (o->creationId != 0) return true;
        // A destroyed object waited for its place to be erased.
        UnlinkFromDisplayChain(o, previous);
        o->displayChainLink = kChainNone;
        KillObjectBackground(o);
        FreeObjectRecord(s, o);
        return false;
    });
}

// Second pass: the new zones are computed and the backgrounds under them saved. The whole chain is
// saved before DisplayChainedObjects draws its first object, so no saved block picks up the new
// picture of another chained object.
void UpdateChainedObjects(FrameRunState* s) {
    WalkChain(s, [](ObjectHeader* o, ObjectHeader*) {
        if (!HiddenOrCulled(o)) {
            UpdateObjectZone(o);
            if (o->flags & ObjectFlags::kPlayerSavesBackground) SaveObjectBackground(o);
        }
        return true;
    });
}

// Third pass: it draws the objects and then empties the chain. Drawn objects become free to be
// queued again, while hidden or culled ones are marked as skipped so that AddToDisplayChain turns
// them away. The walk has read the next number already, so the links can be overwritten here.
void DisplayChainedObjects(FrameRunState* s) {
    WalkChain(s, [](ObjectHeader* o, ObjectHeader*) {
        if (HiddenOrCulled(o)) {
            o->displayChainLink = kChainSkipped;
        } else {
            CallDisplayRoutine(o);
            o->displayChainLink = kChainNone;
        }
        return true;
    });
    // The objects' links were reset one by one above, so emptying the chain takes no more than
    // clearing its two ends.
    s->displayChainHead = s->displayChainTail = kChainEmpty;
}

// ---- culling, flashing, hiding

intptr_t CullObject(ObjectHeader* object) {
    // Runs an object's turn in a fixed order: bring back a culled object, finish transitions,
    // flash, move, and last decide whether it is too far away to keep its sprite.
    FrameRunState* s = object->frameRunState;
    MotionPart* motion = MotionPartOf(object);
    SpriteBlock* sb = SpriteBlockOf(object);
    if (!s || !motion || !sb) return 0;
    // These edges are in frame coordinates, like the areas they are compared with, and not in the
    // window coordinates of the object's rectangle.
    const int32_t left = object->x - object->hotSpotX, right = left + object->width;
    const int32_t top = object->y - object->hotSpotY, bottom = top + object->height;
    auto overlaps = [&](const ObjectRect& a) {
        // The comparisons include the edges, so an object whose right side equals the area's left
        // still counts as overlapping.
        return right >= a.left && left <= a.right && bottom >= a.top && top <= a.bottom;
    };
    // A culled object gets no flashing and no movement: it waits where it is until the activity
    // area reaches it. Its display is then made from the start, including an appearing transition
    // if it has one.
    if (sb->spriteState & SpriteState::kCulled) {
        if (overlaps(s->activityArea)) {
            sb->spriteState &= ~SpriteState::kCulled;
            CreateObjectDisplay(object);
        }
        return 0;
    }
    // Asked only of an object in a transition: the others, nearly all, skip both look-ups.
    constexpr uint16_t kInTransition = ObjectStateFlags::kAppearing | ObjectStateFlags::kDisappearing;
    // EndObjectTransition answers 1 for as long as the object is appearing, so an appearing object
    // neither flashes nor moves. A disappearing one carries on with both until its transition has
    // ended.
    if ((object->stateFlags & kInTransition) && (EndObjectTransition(object) || CheckDisappearEnd(object)))
        return 0;
    if (sb->flashInterval) {
        // A clock set back (a loaded frame's) counts no time.
        sb->flashCountdown -= std::max(s->lastLoopDuration, 0);
        // With an interval of 100 and loops of 40, a countdown of 100 goes to 60, 20 and -20, and
        // the third loop flips the phase. The full interval is then set again; the 20 overrun is
        // not carried over.
        if (sb->flashCountdown < 0) {
            sb->flashCountdown = sb->flashInterval;
            // The phase bit flips even if ShowObject refuses because the layer is hidden, so the
            // rhythm goes on and a later turn can show the object.
            if (sb->spriteState & SpriteState::kShown) {
                sb->spriteState &= ~SpriteState::kShown;
                HideObject(object);
            } else {
                sb->spriteState |= SpriteState::kShown;
                ShowObject(object);
            }
        }
    }
    // The edges were taken before this call, so the tests below judge the place the object had
    // before it moved.
    if (motion->movementRoutine) motion->movementRoutine(object);
    // An object steered by a player, or flagged as never culled, keeps its display and is not
    // destroyed however far it goes.
    if (motion->controllingPlayer != 0 || (object->flags & ObjectFlags::kNeverCulled)) return 0;
    if (overlaps(s->activityArea)) return 0;
    // Outside the activity area but within the play area the object loses its display and stays
    // alive. Outside both it is destroyed, unless a flag forbids it.
    if (overlaps(s->playArea)) {
        sb->spriteState |= SpriteState::kCulled;
        if (motion->sprite) {
            // The sprite holds the current z-order, so it is read before the deletion; the sprite
            // made on return then takes the same depth.
            sb->zOrder = motion->sprite->zOrder;
            ZsSpriteDeleteNow(WindowOf(object), motion->sprite);
            motion->sprite = nullptr;
        } else {
            KillObjectBackground(object);
        }
    } else if (!(object->flags & ObjectFlags::kNeverDestroyedOutside)) {
        MarkObjectForDestroy(s, object->number);
    }
    return 0;
}

void HideObject(ObjectHeader* object) {
    MotionPart* motion = MotionPartOf(object);
    SpriteBlock* sb = SpriteBlockOf(object);
    if (!motion || !sb || (sb->spriteState & SpriteState::kHidden)) return;
    sb->spriteState |= SpriteState::kHidden;
    // Changed here as well, so that an object hidden during its appearing transition is still
    // hidden when EndObjectTransition restores these flags.
    sb->initialSpriteFlags |= uint16_t(SpriteFlags::kHidden);
    sb->spriteFlags |= SpriteFlags::kHidden;
    motion->changed = 1;
    // A chained object is queued once more, so that the restore pass can erase its last picture.
    // The display pass then finds it hidden and marks it as skipped.
    if (motion->sprite)
        ZsSpriteShow(WindowOf(object), motion->sprite, 0);
    else if (object->flags & ObjectFlags::kDisplayChain)
        AddToDisplayChain(object);
}

void ShowObject(ObjectHeader* object) {
    MotionPart* motion = MotionPartOf(object);
    SpriteBlock* sb = SpriteBlockOf(object);
    if (!motion || !sb || !(sb->spriteState & SpriteState::kHidden)) return;
    const uint32_t layerFlags = LayerFlagsOf(object->frameRunState, object->layer);
    // The layer has to be visible and not on its way to being hidden. Otherwise the object stays
    // hidden, with its flags unchanged.
    if ((layerFlags & (LayerFlag::kVisible | LayerFlag::kHiding)) != LayerFlag::kVisible) return;
    sb->initialSpriteFlags &= uint16_t(~SpriteFlags::kHidden);
    sb->spriteFlags &= ~SpriteFlags::kHidden;
    sb->spriteState &= ~SpriteState::kHidden;
    object->stateFlags &= ~ObjectStateFlags::kTextHidden;
    motion->changed = 1;
    if (motion->sprite) {
        ZsSpriteShow(WindowOf(object), motion->sprite, 1);
    } else if ((object->flags & ObjectFlags::kDisplayChain) && object->displayChainLink == kChainSkipped) {
        // The skipped mark has to go first, because AddToDisplayChain accepts only an object whose
        // link is kChainNone.
        object->displayChainLink = kChainNone;
        AddToDisplayChain(object);
    }
}

// ---- transitions

ZsSprite* StartObjectTransition(ObjectHeader* object, int which) {
    // Puts a transition's sprite in place of the object's own: which 0 is the appearing one, any
    // other value the disappearing one. A null answer means none was started, and
    // CreateObjectDisplay then makes the normal sprite.
    MotionPart* motion = MotionPartOf(object);
    SpriteBlock* sb = SpriteBlockOf(object);
    object->stateFlags &= ~(ObjectStateFlags::kAppearing | ObjectStateFlags::kDisappearing);
    if (!motion || !sb || !object->properties) return nullptr;
    const uint32_t size = PropertiesSizeOf(object->properties);
    // The properties hold an offset to the transition's record. An offset of 0 means there is
    // none, and one at or past the end of the properties is refused before the record is read.
    const uint32_t record =
        PropertyU32(object->properties, size, which == 0 ? kAppearTransitionAt : kDisappearTransitionAt);
    if (record == 0 || record >= size || !Transitions().create) return nullptr;
    const uint16_t bit = which == 0 ? ObjectStateFlags::kAppearing : ObjectStateFlags::kDisappearing;
    object->stateFlags |= bit;
    ObjectTransition* transition = Transitions().create(object, which, record);
    if (!transition) {
        object->stateFlags &= ~(ObjectStateFlags::kAppearing | ObjectStateFlags::kDisappearing);
        return nullptr;
    }
    ObjectTransition*& slot = which == 0 ? motion->appearingTransition : motion->disappearingTransition;
    // A transition left in the same slot by an earlier start is released before the new one
    // overwrites the only pointer to it.
    if (slot && Transitions().release) Transitions().release(slot);
    slot = transition;
    ZsWindow* window = WindowOf(object);
    ZsSprite* old = motion->sprite;
    if (old) {
        // The z-order is read while the old sprite is still there. The sprite itself is kept until
        // the new one exists, because it marks the place in the drawing order.
        sb->zOrder = old->zOrder;
        // The replaced sprite must not free the object when the library lets it go.
        old->flags |= kSpriteRecordReplaced;
        ZsSpriteDelete(window, old);
        motion->sprite = nullptr;
    }
    // Used when no new sprite could be made: the old one still has to go, and the state bits are
    // cleared so that CullObject does not wait for a transition that is not running.
    auto fail = [&] {
        DropReplacedSprite(window, old);
        object->stateFlags &= ~(ObjectStateFlags::kAppearing | ObjectStateFlags::kDisappearing);
        return nullptr;
    };
    // While a transition runs, the sprite takes no part in collisions, is not static and is drawn
    // by call back. The object's usual flags remain in initialSpriteFlags.
    sb->spriteFlags &= ~(SpriteFlags::kCollides | SpriteFlags::kStatic);
    sb->spriteFlags |= SpriteFlags::kOwnerDrawn | SpriteFlags::kOwnBackground;
    ComputeRectangle(object);
    const ObjectRect& r = object->rectangle;
    ZsSprite* sprite = ZsSpriteCreate(window, r.left, r.top, r.right, r.bottom, sb->layer, sb->zOrder,
                                      sb->inkParameter, sb->spriteFlags, object, SpriteCallback);
    if (!sprite) return fail();
    // This mark sends the sprite's events to the transition hooks in SpriteCallback instead of to
    // the object's own drawing.
    sprite->flags |= kSpriteRecordTransition;
    object->stateFlags |= ObjectStateFlags::kLibrarySprite;
    motion->sprite = sprite;
    ZsSpriteSetEffect(window, sprite, uint32_t(sb->inkEffect), sb->effectParameter);
    // The new sprite is placed beside the old one first and the old one dropped after; the other
    // way round there would be nothing left to place it by.
    if (old) ZsSpriteMoveBefore(window, sprite, old);
    DropReplacedSprite(window, old);
    object->updateRoutine = UpdateOwnerDrawnSprite;
    object->displayRoutine = RedrawOwnerDrawnSprite;
    // The plug-in is paused while the transition shows in its place; for an appearing object,
    // EndObjectTransition lets it continue.
    if (ExtensionRunRecord* run = RunRecordOf(object); run && run->PauseRunObject)
        run->PauseRunObject(object);
    sb->spriteState &= ~SpriteState::kCulled;
    return sprite;
}

// Answers 0 only when the object is not appearing or lacks its parts. While the transition is
// running, and on the turn it ends, the answer is 1, which makes CullObject leave the object alone
// for that turn.
int EndObjectTransition(ObjectHeader* object) {
    MotionPart* motion = MotionPartOf(object);
    SpriteBlock* sb = SpriteBlockOf(object);
    if (!motion || !sb || !(object->stateFlags & ObjectStateFlags::kAppearing)) return 0;
    if (!motion->appearingTransition || !Transitions().ended ||
        !Transitions().ended(motion->appearingTransition))
        return 1;
    object->stateFlags &= ~ObjectStateFlags::kAppearing;
    ZsWindow* window = WindowOf(object);
    ZsSprite* transitionSprite = motion->sprite;
    if (transitionSprite) {
        sb->zOrder = transitionSprite->zOrder;
        // Marked as replaced so that the end of this sprite is not taken for the end of the
        // object.
        transitionSprite->flags |= kSpriteRecordReplaced;
        ZsSpriteDelete(window, transitionSprite);
        motion->sprite = nullptr;
    }
    if (Transitions().release) Transitions().release(motion->appearingTransition);
    // Emptied before the transition's sprite is dropped below: that sprite's destroyed event looks
    // the transition up through this field, and a stale pointer would hand the released transition
    // to the draw hook.
    motion->appearingTransition = nullptr;
    // Undoes the flags set for the transition, such as owner drawing and the switched-off
    // collisions, before CreateObjectSprite reads them.
    sb->spriteFlags = sb->initialSpriteFlags;
    // The transition's sprite is still there at this point and gives the new one its place in the
    // drawing order. It is dropped right after.
    CreateObjectSprite(object, transitionSprite);
    DropReplacedSprite(window, transitionSprite);
    if (ExtensionRunRecord* run = RunRecordOf(object); run && run->ContinueRunObject)
        run->ContinueRunObject(object);
    return 1;
}

// A disappearing object does not get its normal sprite back: when the transition has ended it is
// marked for destruction. The answer is 1 only then, and 0 while the transition is still running.
int CheckDisappearEnd(ObjectHeader* object) {
    MotionPart* motion = MotionPartOf(object);
    if (!motion || !(object->stateFlags & ObjectStateFlags::kDisappearing)) return 0;
    if (!motion->disappearingTransition || !Transitions().ended ||
        !Transitions().ended(motion->disappearingTransition))
        return 0;
    MarkObjectForDestroy(object->frameRunState, object->number);
    return 1;
}

void ReleaseObjectTransitions(ObjectHeader* object) {
    MotionPart* motion = MotionPartOf(object);
    if (!motion) return;
    for (ObjectTransition** t : {&motion->appearingTransition, &motion->disappearingTransition}) {
        // The slot is emptied whether or not there is a release routine, so a second call finds
        // nothing to release.
        if (*t && Transitions().release) Transitions().release(*t);
        *t = nullptr;
    }
}

// ---- sprites taken off and made again

void DeleteObjectSprite(ObjectHeader* object, int fast) {
    // Reading the z-order here, before either kind of deletion, lets a sprite made later return to
    // the same depth.
    MotionPart* motion = MotionPartOf(object);
    SpriteBlock* sb = SpriteBlockOf(object);
    if (!motion || !sb || !motion->sprite) return;
    sb->zOrder = motion->sprite->zOrder;
    // A fast deletion sends the sprite away at once, so the pointer is cleared here. A deferred
    // one leaves that to SpriteCallback.
    if (fast) {
        ZsSpriteDeleteNow(WindowOf(object), motion->sprite);
        motion->sprite = nullptr;
    } else {
        // The sprite stays named until the library tells it gone (SpriteCallback), so that a
        // destruction at the frame's end can take it at once before the record goes.
        ZsSpriteDelete(WindowOf(object), motion->sprite);
    }
}

// Takes off whatever display the object has, to be followed by RecreateObjectSprite. The sprite,
// the saved background and the place in the chain are handled one after another, since an object
// may have any of them.
void RemoveObjectSpriteNow(ObjectHeader* object, int) {
    MotionPart* motion = MotionPartOf(object);
    SpriteBlock* sb = SpriteBlockOf(object);
    if (!motion || !sb) return;
    if (motion->sprite) {
        sb->zOrder = motion->sprite->zOrder;
        ZsSpriteDeleteNow(WindowOf(object), motion->sprite);
        motion->sprite = nullptr;
        // Remembers that there was a sprite to take off. RecreateObjectSprite makes one only for
        // objects with this mark, so a culled object does not come back by that route.
        sb->spriteState |= kSpriteStateTakenOff;
    }
    KillObjectBackground(object);
    if (object->flags & ObjectFlags::kDisplayChain) {
        // The removal follows and reads the links, so the object's own link is reset only after
        // it. A skipped link is kept, because the object is still hidden.
        RemoveFromDisplayChain(object);
        if (object->displayChainLink != kChainSkipped) object->displayChainLink = kChainNone;
    }
}

void RecreateObjectSprite(ObjectHeader* object, int) {
    SpriteBlock* sb = SpriteBlockOf(object);
    if (!sb) return;
    // The record starts again without a saved block, so that nothing saved before the removal is
    // restored over the newly drawn window.
    SavedBlockOf(object)->id = 0;
    if (sb->spriteState & kSpriteStateTakenOff) {
        sb->spriteState &= ~kSpriteStateTakenOff;
        CreateObjectDisplay(object);
    }
    // Runs whether or not a sprite was made. A chained object has no sprite to make again, and for
    // it this call is what puts it back in the display chain.
    if (object->displayRoutine) object->displayRoutine(object);
}
