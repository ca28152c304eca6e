/*
 * Turns a definition, and the frame item that placed it if there is one, into a live object in the
 * frame's object table. A caller either looks up the source by number or hands in one it already
 * holds; both ways end in the same creation routine. That routine first refuses whatever can be
 * refused without touching the frame, then takes a slot, fills the header, and sets up movement,
 * animation, sprite and alterable data in that order before the kind's own create routine runs.
 * Once the slot is taken, a failure has to go through the shared undo step, because the frame's
 * counters and table already include the object. The display comes last, when the object's state
 * is complete.
 */
#include "player/display/CreateObject.h"

#include "extension-interface/ExtensionEntry.h"
#include "extension-interface/ObjectCreateInfo.h"
#include "extension-interface/ObjectLayout.h"
#include "player/display/FrameLayers.h"
#include "player/runtime/KindRoutineTable.h"
#include "player/display/ObjectImage.h"
#include "player/runtime/Alloc.h"
#include "player/display/ResourceBanks.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/display/ObjectDisplay.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/ObjectTable.h"
#include "player/runtime/PlayerHooks.h"
#include "player/runtime/SpareBlocks.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool IsExtensionDefinitionKind(int32_t kind) {
    return kind >= kFirstExtensionKind && kind <= kLastExtensionKind;
}

// The stored data of an extension's definition, when its offset lies inside the properties.
const uint8_t* EditDataOf(const ObjectSource& source) {
    // Offset 0 means the definition has no stored data, and an offset at or past the end of the
    // block is treated the same way, so callers get null instead of a pointer outside the
    // properties.
    const uint32_t at = PropertyU16(source.properties, source.propertiesSize, ObjectProperty::kEditData);
    if (!source.properties || at == 0 || at >= source.propertiesSize) return nullptr;
    return source.properties + at;
}

// The display routine of extension objects: their surface or their own drawing.
intptr_t DisplayExtensionRoutine(ObjectHeader* object) {
    CallDisplayRoutine(object);
    return 0;
}

// With 3 layers, 7 becomes 2 and -4 becomes 0. A frame without layers gives 0, which also keeps
// the clamp from getting an upper bound below its lower one.
int32_t ClampLayer(FrameRunState* s, int32_t layer) {
    const int32_t count = LayerCount(s);
    if (count <= 0) return 0;
    return std::clamp(layer, 0, count - 1);
}

} // namespace

uint32_t GetKindDataSize(FrameRunState* s, int32_t kind, const uint8_t* properties, uint32_t size) {
    if (IsExtensionDefinitionKind(kind)) {
        ObjectSource source;
        source.properties = properties, source.propertiesSize = size;
        const uint32_t flags = PropertyU32(properties, size, ObjectProperty::kObjectFlags);
        // Just the low 16 bits of the answer count, here and for built-in kinds: 0x10010 is taken
        // as 16 bytes, and 0x10000 as 0, which the creation refuses.
        return ExtensionObjectAllocationSize(s->app, kind, s, EditDataOf(source), flags) & 0xFFFF;
    }
    const ObjectKindRoutines* routines = ObjectKindRoutinesOf(kind);
    if (!routines || !routines->dataSize) return 0;
    return routines->dataSize(properties, size) & 0xFFFF;
}

int32_t CreateFrameObject(FrameRunState* s, uint16_t frameItem, int16_t definitionNumber, int32_t x,
                          int32_t y, int32_t direction, uint16_t flags, int32_t layer, int32_t slot) {
    ObjectSource source;
    if (!FindObjectSource(s, frameItem, definitionNumber, &source)) return -1;
    return CreateObjectFromSource(s, source, x, y, direction, flags, layer, slot);
}

int32_t CreateObjectFromSource(FrameRunState* s, const ObjectSource& source, int32_t x, int32_t y,
                               int32_t direction, uint16_t flags, int32_t layer, int32_t slot) {
    if (!s || !s->objectTable || !source.properties) return -1;
    const int32_t kind = source.kind;
    ExtensionRunRecord* run = IsExtensionDefinitionKind(kind) ? GetExtensionRunRecord(s->app, kind) : nullptr;
    // These kind checks come before any allocation, so the later uses of the run record and the
    // kind's routines need no null test.
    if (IsExtensionDefinitionKind(kind) && (!run || !run->CreateRunObject)) return -1;
    if (!IsExtensionDefinitionKind(kind) && !ObjectKindRoutinesOf(kind)) return -1;
    // The index decides: a source marked as having no item is treated as made by an action even if
    // its pointer is set.
    FrameItem* item = source.frameItemIndex != kNoFrameItemIndex ? source.frameItem : nullptr;
    const uint8_t* properties = source.properties;
    const uint32_t propertiesSize = source.propertiesSize;
    if (!(PropertyU16(properties, propertiesSize, ObjectProperty::kDisplayFlags) &
          DisplayFlags::kVisibleAtStart))
        flags |= ObjectCreateFlags::kHidden;
    if (s->objectCount >= s->maxObjects) return -1;

    // The record must hold the blocks the flags ask for, whatever its kind answers.
    const uint32_t objectFlags = PropertyU32(properties, propertiesSize, ObjectProperty::kObjectFlags);
    const uint32_t size = GetKindDataSize(s, kind, properties, propertiesSize);
    // kindData is where the kind's own data starts, after the blocks the flags ask for. If that is
    // 96, an answer of 80 is refused, since setting up the blocks would write past the record.
    if (size == 0 || size < PlaceObjectBlocks(objectFlags, 0).kindData) return -1;
    if (slot == -1) slot = FirstFreeObjectNumber(s);
    // A requested slot that is occupied is refused, not replaced. The same test catches a failed
    // search for a free one.
    if (slot < 0 || slot >= s->maxObjects || s->objectTable[slot].object) return -1;
    ObjectHeader* object = nullptr;
    if (!AllocObjectBlock(s->app, size, &object)) return -1;
    object->size = int32_t(size);

    // From here on the frame knows the object, so a failure must leave through undo and not by a
    // plain return.
    ++s->objectCount;
    s->objectTable[slot] = {object, nullptr};
    object->definitionValue =
        int32_t(PropertyU32(properties, propertiesSize, ObjectProperty::kDefinitionValue));
    object->flags = objectFlags;
    // An object made by a loop routine in a later slot is run in the same pass.
    const bool countedInPass = s->passPosition && s->passPosition < &s->objectTable[slot];
    // With the pass at slot 5, an object put in slot 8 is counted and one put in slot 3 is not.
    // The answer is kept so that undo lowers the count only if it was raised.
    if (countedInPass) ++s->createdDuringPass;
    object->number = int16_t(slot);
    // The counter skips 0 when it wraps, because a creationId of 0 marks an object that was never
    // fully made; walks over the table pass such objects by.
    if (++s->creationCounter == 0) s->creationCounter = 1;
    object->creationId = s->creationCounter;
    object->definitionNumber = source.definitionNumber;
    object->frameItem = item ? int16_t(source.frameItemIndex) : int16_t(-1);
    object->kind = int16_t(kind);
    object->frameRunState = s;
    object->nextSelected = kEndOfSelection;
    object->displayChainLink = kChainNone;
    object->self = object;
    auto undo = [&] {
        if (countedInPass) --s->createdDuringPass;
        DestroyFrameObject(s, slot, true);
        return -1;
    };
    if (!LinkObjectToInfo(s, object)) {
        object->objectInfo = nullptr;
        object->creationId = 0; // never fully made: freed without its routines
        return undo();
    }

    ObjectRoutine display;
    if (IsExtensionDefinitionKind(kind)) {
        object->handleRoutine = run->HandleRunObject;
        display = DisplayExtensionRoutine;
    } else {
        const ObjectKindRoutines* routines = ObjectKindRoutinesOf(kind);
        object->handleRoutine = routines->handle;
        display = routines->display;
    }
    // This replaces the display routine of built-in and extension kinds alike. The scroll code
    // leaves out the routines of objects with this flag.
    if (objectFlags & ObjectFlags::kDrawnWithFrame) display = RedrawFrameDisplay;
    object->updateRoutine = object->displayRoutine = display;
    SelectLoopRoutine(object, 0, 0);

    object->properties = properties;
    // Only the special value asks for the item's place: with an item at 120, kPositionFromItem
    // gives 120 while a passed 0 stays 0. Without an item the special value becomes 0.
    object->x = x == kPositionFromItem ? (item ? source.itemX : 0) : x;
    object->y = y == kPositionFromItem ? (item ? source.itemY : 0) : y;
    layer = item ? ClampLayer(s, layer == -1 ? source.itemLayer : layer) : 0;
    object->layer = layer;
    ObjectCreateInfo createInfo{};
    createInfo.frameItem = item;
    createInfo.flags = flags;
    // The resolved position and the clamped layer go in, so the routines given this record never
    // see kPositionFromItem or a layer of -1.
    createInfo.x = object->x, createInfo.y = object->y;
    createInfo.direction = direction;
    createInfo.layer = layer;
    createInfo.zOrder = NextLayerZOrder(s, layer);

    const ObjectLayout layout = PlaceObjectBlocks(objectFlags, 0);
    // These defaults must be written before the movement and animation start, or they would wipe
    // the routines those set.
    if (MotionPart* motion = MotionPartOf(object)) {
        motion->animationBlockOffset = int32_t(layout.animationBlock);
        motion->spriteBlockOffset = int32_t(layout.spriteBlock);
        motion->movementRoutine = nullptr;  // a movement sets its own
        motion->animationRoutine = nullptr; // the animations set it below
        motion->scaleX = motion->scaleY = 1.0f;
        motion->movementType = -1;
    }
    object->alterableDataOffset = int32_t(layout.alterableData);
    if ((objectFlags & ObjectFlags::kMovement) && g_playerHooks.objectList.initMovement)
        g_playerHooks.objectList.initMovement(object, &createInfo);
    // Without a hook for saved animations, the ordinary start is used even when the flag is set.
    const auto startAnimation = (flags & kCreateWithSavedAnimation) && g_playerHooks.objectCreation.startSavedAnimation
                                    ? g_playerHooks.objectCreation.startSavedAnimation
                                    : g_playerHooks.objectCreation.startAnimation;
    if (MotionPartOf(object) && startAnimation)
        startAnimation(object);
    else if (objectFlags & ObjectFlags::kAnimation)
        SetInitialImage(object, s->bank);
    if (objectFlags & ObjectFlags::kSprite) InitSpriteBlock(object, &createInfo);
    InitAlterableData(object, properties, propertiesSize);

    bool created = true;
    if (IsExtensionDefinitionKind(kind)) {
        created = CreateExtensionObject(s->app, object, EditDataOf(source), &createInfo);
    } else if (const ObjectKindRoutines* routines = ObjectKindRoutinesOf(kind); routines->create) {
        // A built-in create routine answers 0 for success, judged by the low 16 bits, the reverse
        // of the extension call's true. A kind without one counts as created.
        created = (routines->create(object, properties, &createInfo) & 0xFFFF) == 0;
    }
    if (!created) {
        // The destruction lowers the count of objects owning control windows, which only a
        // finished creation raises: this object never counted.
        if ((objectFlags & ObjectFlags::kControlWindows) &&
            (objectFlags & ObjectFlags::kControlWindowsCounted))
            ++s->controlWindowObjects;
        return undo();
    }
    if (MotionPart* motion = MotionPartOf(object)) {
        // Where the object stood before its first move; the collision pass starts from it.
        const int32_t left = object->x - object->hotSpotX, top = object->y - object->hotSpotY;
        // At x 100 with hot spot 10 and width 32, the rectangle runs from 90 to 122. It is taken
        // after the create routine so that a size or hot spot set there is included.
        motion->previousRect = {left, top, left + object->width, top + object->height};
    }
    if (objectFlags & ObjectFlags::kControlWindows) ++s->controlWindowObjects;
    // An object without the sprite flag gets no display here.
    if ((objectFlags & ObjectFlags::kSprite) && !(flags & kCreateWithoutDisplay)) {
        if (flags & kCreateWithoutAppearing)
            CreateObjectSprite(object, nullptr);
        else
            CreateObjectDisplay(object);
    }
    return slot;
}

// On false the source is left untouched. On true its properties still point into the definition's
// block, which must outlive objects made from it, since they keep that pointer.
bool FindObjectSource(FrameRunState* s, uint16_t frameItem, int16_t definitionNumber, ObjectSource* source) {
    if (!s || !s->app || definitionNumber < 0) return false;
    ObjectDefinition* definition = GetDefinition(s->app, uint16_t(definitionNumber));
    if (!definition || !definition->properties) return false;
    // Objects of definitions that load their resources on demand have them from their first object on.
    if (s->loopFlags & FrameLoopFlags::kLoadResourcesOnDemand) LoadObjectResources(s->app, definition);
    source->definitionNumber = definitionNumber;
    source->kind = definition->kind;
    source->properties = definition->properties;
    source->propertiesSize = definition->propertiesSize;
    source->frameItemIndex = frameItem;
    source->frameItem =
        frameItem != kNoFrameItemIndex && s->frame ? GetFrameItem(s->frame, frameItem) : nullptr;
    if (source->frameItem) {
        source->itemX = source->frameItem->x;
        source->itemY = source->frameItem->y;
        source->itemLayer = source->frameItem->layer;
    } else {
        // An item number that finds nothing is not a failure: the object is then made as if by an
        // action, on layer 0 and at 0, 0 unless the caller gives a position.
        source->frameItemIndex = kNoFrameItemIndex;
    }
    return true;
}
