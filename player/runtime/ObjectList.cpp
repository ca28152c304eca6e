/*
 * Carries a frame's objects from their link to a definition up to the release of their records.
 * Linking puts an object on its definition's chain, and SelectLoopRoutine then stores in the
 * object table the routine that runs it. Destruction has two stages: DestroyFrameObject lets go of
 * what the object holds and zeroes its creationId, and FreeObjectRecord gives back the record, at
 * once or after the display has finished with it. A zero creationId thus marks a table entry that
 * the walks here must pass over. Drawing, sprites and events are reached through hooks, and the
 * table, counters and destroy bitmap live in FrameRunState.
 */
#include "player/runtime/ObjectList.h"

#include "base/ByteStream.h"
#include "extension-interface/ObjectInfoEntry.h"
#include "extension-interface/ObjectLayout.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/KindRoutineTable.h"
#include "player/runtime/ObjectKinds.h"
#include "player/runtime/ObjectTable.h"
#include "player/runtime/PlayerHooks.h"
#include "player/runtime/SpareBlocks.h"
#include "zrvs2/ZsSprite.h"

#include <cstdlib>
#include <cstring>

namespace {

// The display binding and the event engine, above this layer.
const ObjectListHooks& Hooks() {
    return g_playerHooks.objectList;
}

// Joined with the object's own kind to form the event code: for kind 2 the code is 0xFFDF0002, as
// -33 is 0xFFDF in the high half.
constexpr int16_t kLastObjectDestroyedEvent = -33;
// The top bit tells a chain's end from an object number. In a first object's previous link the low
// 15 bits hold the definition's index, so 0x8003 means first on the chain of definition entry 3.
constexpr uint16_t kChainEnd = 0x8000;
// One of these flags is enough for RedisplayAllObjects to take an object.
constexpr uint32_t kRedisplayedFlags = ObjectFlags::kSprite | ObjectFlags::kControlWindowsCounted |
                                       ObjectFlags::kAnimation | ObjectFlags::kMovement;

bool IsExtensionObject(const ObjectHeader* object) {
    return object->kind >= kFirstExtensionKind;
}

// Takes the changed mark and reports it as bit 2 of the answer, so an answer of 1 becomes 3. The
// mark is cleared here, so one change is reported once. An object without a motion part keeps its
// answer as it is.
uint32_t WithChangedFlag(ObjectHeader* object, uint32_t answer) {
    if (MotionPart* motion = MotionPartOf(object); motion && motion->changed) {
        motion->changed = 0;
        answer |= 2;
    }
    return answer;
}

uint32_t Handle(ObjectHeader* object) {
    return object->handleRoutine ? uint32_t(object->handleRoutine(object)) : 0;
}

// The head is tested by number as well, so it counts as chained whatever its own link holds.
bool OnDisplayChain(const FrameRunState* s, const ObjectHeader* object) {
    return object->displayChainLink >= 0 || object->displayChainLink == kChainLast ||
           s->displayChainHead == object->number;
}

// Rounds up to whole 32-bit words: 32 objects need one word, 33 need two. A count of zero or less
// gives no words.
size_t BitmapWords(const FrameRunState* s) {
    return s->maxObjects > 0 ? (size_t(s->maxObjects) + 31) / 32 : 0;
}

// A line next to a block (the heap's size words): the address is formed as an integer, since it
// lies outside the block, and a prefetch never faults.
void PrefetchBeside(const void* block, ptrdiff_t offset) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(block) + uintptr_t(offset)));
}

} // namespace

// ---- destruction

void FreeObjectRecord(FrameRunState* s, ObjectHeader* object) {
    // Everything that refers to the record is undone first, while its flags, links and motion part
    // can still be read, and the block itself goes last.
    if (!s || !object) return;
    if ((object->flags & ObjectFlags::kDisplayChain) && OnDisplayChain(s, object))
        Hooks().removeFromDisplayChain(object);
    // A sprite still waiting to be let go by the library goes at once, without a call back to
    // a record about to be freed.
    if (MotionPart* motion = MotionPartOf(object); motion && motion->sprite) {
        ZsSpriteDeleteNow(s->frameWindowObject, motion->sprite);
        motion->sprite = nullptr;
    }
    // The object count drops only when the table entry is found, and the entry is emptied so that
    // later walks see no object there.
    if (ObjectTableEntry* entry = ObjectEntryOf(s, object)) {
        *entry = {nullptr, nullptr};
        --s->objectCount;
    }
    FreeObjectBlock(s->app, size_t(object->size), &object);
}

// With fast set, as at a frame's end, the record is freed in this call. Otherwise an object that
// still has something on the display may keep its record and table entry until that is gone.
void DestroyFrameObject(FrameRunState* s, int32_t number, bool fast) {
    ObjectHeader* object = ObjectByNumber(s, number);
    if (!object) return;
    // A frame's end frees every object in number order: the lines of those a few numbers on are
    // on their way meanwhile, those holding the alterable data's value and string pointers among
    // them.
    if (fast) {
        // Each step follows a pointer that an earlier one fetched: the record is asked for 12
        // numbers ahead, its alterable data 4 ahead, and the values block found through that data
        // 2 ahead.
        PrefetchObjectsAhead(s, number);
        if (number + 4 < s->maxObjects)
            if (ObjectHeader* ahead = s->objectTable[number + 4].object) {
                if (AlterableData* data = AlterableDataOf(ahead)) {
                    __builtin_prefetch(data);
                    __builtin_prefetch(&data->strings[0]);
                    __builtin_prefetch(&data->strings[kAlterableStringCount - 1]);
                }
                // The movement block, marked as its movement is let go, and the heap's size words
                // on either side of the record, read when the record is kept for the next objects.
                if (MovementBlock* movement = MovementBlockOf(ahead))
                    __builtin_prefetch(&movement->interrupted);
                PrefetchBeside(ahead, -8);
                if (ahead->size > 0) PrefetchBeside(ahead, ptrdiff_t(ahead->size) + 8);
            }
        // The values block's size words, once the alterable data holding its pointer has come.
        if (number + 2 < s->maxObjects)
            if (ObjectHeader* ahead = s->objectTable[number + 2].object)
                if (AlterableData* data = AlterableDataOf(ahead); data && data->values) {
                    PrefetchBeside(data->values, -8);
                    PrefetchBeside(data->values, ptrdiff_t(kAlterableValueCount * sizeof(ValueRecord)) + 8);
                }
    }
    ObjectTableEntry& entry = s->objectTable[number];
    // This check keeps the steps below to one run per object. A repeated ordinary call must not
    // release the data or lower the counts again, while a fast call frees the record that the
    // first call left waiting.
    if (object->creationId == 0) {
        // Destruction has begun already: only the frame's end (or a failed creation) goes on.
        if (fast) FreeObjectRecord(s, object);
        return;
    }
    // The record may outlive this call, so its loop routine is taken away before the data that
    // routine could use is released.
    entry.loopRoutine = nullptr;
    FreeAlterableData(object);
    Hooks().releaseObjectTransitions(object);
    if (Hooks().freeMovement) Hooks().freeMovement(object);
    if ((object->flags & ObjectFlags::kControlWindows) &&
        (object->flags & ObjectFlags::kControlWindowsCounted))
        --s->controlWindowObjects;
    // The flag routines, which delete the sprite, run before the kind's own destroy routine, and
    // both run while the object is still on its definition's chain.
    RunFlagRoutines(object, kDestroyFlagRoutines, fast ? 1 : 0);
    if (!IsExtensionObject(object)) {
        const ObjectKindRoutines* kind = ObjectKindRoutinesOf(object->kind);
        if (kind && kind->destroy) kind->destroy(object, fast ? 1 : 0);
    } else {
        DestroyExtensionObject(s->app, object, fast);
    }
    UnlinkObjectFromInfo(s, object);

    bool freeNow = true;
    // Only sprite objects can have their record kept. The fast path keeps none, since no later
    // display update is awaited.
    if (object->flags & ObjectFlags::kSprite) {
        const SpriteBlock* sb = SpriteBlockOf(object);
        const MotionPart* motion = MotionPartOf(object);
        if (fast) {
            Hooks().killObjectBackground(object);
        } else if (object->flags & ObjectFlags::kDisplayChain) {
            // Its place is erased at the next display update, which then frees it.
            freeNow = false;
            // Both values mean that the object is not on the chain now. The link is set to the
            // plain "none" value before the object is added, and an object already on the chain
            // stays where it is.
            if (object->displayChainLink == kChainNone || object->displayChainLink == kChainSkipped) {
                object->displayChainLink = kChainNone;
                Hooks().addToDisplayChain(object);
            }
        } else if (sb && (sb->spriteFlags & SpriteFlags::kOwnerDrawn) &&
                   !(sb->spriteState & SpriteState::kCulled) && motion && motion->sprite) {
            freeNow = false; // freed when the library lets its sprite go
        }
    }
    // Zeroed before the record is freed or left waiting, so the walks skip the object and a second
    // ordinary destroy returns early.
    object->creationId = 0;
    if (freeNow) FreeObjectRecord(s, object);
}

// Only sets a bit, so marking an object twice does no harm, and the object stays whole until
// DestroyMarkedObjects runs. Number 70 sets bit 6 of word 2.
void MarkObjectForDestroy(FrameRunState* s, int32_t number) {
    if (!s || !s->destroyBitmap || number < 0 || number >= s->maxObjects) return;
    s->destroyBitmap[number / 32] |= 1u << (number % 32);
    s->destroyPending = 1;
}

void DestroyMarkedObjects(FrameRunState* s) {
    if (!s || !s->destroyPending || !s->destroyBitmap) return;
    // Lowered before the walk, so that a mark made by a routine called during it raises the flag
    // again and is not forgotten.
    s->destroyPending = 0;
    const size_t words = BitmapWords(s);
    for (size_t w = 0; w < words; ++w) {
        const uint32_t bits = s->destroyBitmap[w];
        if (bits == 0) continue;
        // The word is copied and cleared before its objects are handled. A mark made meanwhile in
        // a later word is met in this same walk, while one in this word or an earlier one waits
        // for the next call.
        s->destroyBitmap[w] = 0;
        for (uint32_t b = 0; b < 32; ++b) {
            if (!(bits & (1u << b))) continue;
            const int32_t number = int32_t(w * 32 + b);
            ObjectHeader* object = ObjectByNumber(s, number);
            // The event must come before the destruction, while the object still counts. If two
            // objects of one definition are marked, the first sees a count of 2 and raises
            // nothing, and the second sees 1 and raises the event. A zero creationId means
            // destruction began earlier, so no event is raised for it again.
            if (object && object->creationId != 0 && object->objectInfo &&
                object->objectInfo->objectCount == 1)
                g_playerHooks.eventEngine.triggerObjectEvent(
                    s, object, MakeEventCode(object->kind, kLastObjectDestroyedEvent));
            DestroyFrameObject(s, number, false);
        }
    }
}

// ---- definition chains

bool LinkObjectToInfo(FrameRunState* s, ObjectHeader* object) {
    if (!s || !s->objectInfos) return false;
    // The search ends at the matching number, at an entry numbered -1, or at the table's count.
    // Without a match the object is left unchanged and the answer is false.
    int32_t index = -1;
    for (int32_t i = 0; i < s->objectInfoCount; ++i) {
        if (s->objectInfos[i].number == -1) break;
        if (s->objectInfos[i].number == object->definitionNumber) {
            index = i;
            break;
        }
    }
    if (index < 0) return false;
    ObjectInfoEntry& entry = s->objectInfos[index];
    ObjectHeader* first = ObjectByNumber(s, entry.firstObject);
    // On an empty chain the object is both ends: for definition index 3 its previous link becomes
    // 0x8003 and its next link 0x8000.
    if (!first) {
        object->previousOfDefinition = int16_t(kChainEnd | uint16_t(index));
        object->nextOfDefinition = int16_t(kChainEnd);
    } else {
        // New objects go in front and take over the link that holds the definition's index. If
        // object 5 was first at index 3 and object 9 is linked, 9 gets previous 0x8003 and next 5,
        // 5 gets previous 9, and firstObject becomes 9.
        object->previousOfDefinition = first->previousOfDefinition;
        first->previousOfDefinition = object->number;
        object->nextOfDefinition = first->number;
    }
    entry.firstObject = object->number;
    object->objectInfo = &entry;
    // triggeredTable is an offset in bytes, hence the step through a byte pointer.
    object->ownEventTable = s->eventTableBuffer
                                ? reinterpret_cast<uint32_t*>(
                                      reinterpret_cast<uint8_t*>(s->eventTableBuffer) + entry.triggeredTable)
                                : nullptr;
    object->infoFlags = entry.eventFlags;
    // Whichever side lacks a frame item, shown by -1, takes it from the other. When both have one,
    // neither is changed.
    if (object->frameItem == -1)
        object->frameItem = entry.frameItem;
    else if (entry.frameItem == -1)
        entry.frameItem = object->frameItem;
    ++entry.objectCount;
    return true;
}

// Must run once for each linked object, since every call lowers the definition's count. objectInfo
// is left set, so it does not tell whether the object is still linked.
void UnlinkObjectFromInfo(FrameRunState* s, ObjectHeader* object) {
    ObjectInfoEntry* entry = object->objectInfo;
    if (!s || !entry) return;
    --entry->objectCount;
    const int16_t previous = object->previousOfDefinition, next = object->nextOfDefinition;
    if (ObjectHeader* after = ObjectByNumber(s, next)) after->previousOfDefinition = previous;
    // A previous link with the top bit set means the object was first, so the definition's
    // firstObject moves on to the next one. For a lone object that stores 0x8000, the end mark.
    if (uint16_t(previous) & kChainEnd) {
        if (ObjectInfoEntry* owner = ObjectInfoAt(s, uint16_t(previous) & 0x7FFF)) owner->firstObject = next;
    } else if (ObjectHeader* before = ObjectByNumber(s, previous)) {
        before->nextOfDefinition = next;
    }
    object->previousOfDefinition = object->nextOfDefinition = int16_t(kChainEnd);
}

// ---- loop routines

intptr_t SelectLoopRoutine(ObjectHeader* object, intptr_t, intptr_t) {
    // The order of the tests is the order of precedence: an object with both the sprite and
    // movement flags gets RunSpriteObject. The choice is stored in the table, so a change of flags
    // or handler has no effect on it until this runs again.
    ObjectTableEntry* entry = object ? ObjectEntryOf(object->frameRunState, object) : nullptr;
    if (!entry) return 0;
    if (!object->handleRoutine)
        entry->loopRoutine = RunObjectWithoutHandler;
    else if (object->flags & ObjectFlags::kSprite)
        entry->loopRoutine = RunSpriteObject;
    else if (object->flags & ObjectFlags::kMovement)
        entry->loopRoutine = RunMovingObject;
    else if (object->flags & ObjectFlags::kAnimation)
        entry->loopRoutine = RunAnimatedObject;
    else
        entry->loopRoutine = RunPlainObject;
    return 0;
}

// With no handler to ask, the answer of the culling stands in for the handler's.
uint32_t RunObjectWithoutHandler(ObjectHeader* object) {
    return WithChangedFlag(object, uint32_t(Hooks().cullObject(object)));
}

// Culling comes first and its answer is dropped, as the handler's is the one returned.
uint32_t RunSpriteObject(ObjectHeader* object) {
    Hooks().cullObject(object);
    return WithChangedFlag(object, Handle(object));
}

// The movement runs before the handler, and the changed mark is read after both, so a change made
// by either is reported in the same pass.
uint32_t RunMovingObject(ObjectHeader* object) {
    if (MotionPart* motion = MotionPartOf(object); motion && motion->movementRoutine)
        motion->movementRoutine(object);
    return WithChangedFlag(object, Handle(object));
}

uint32_t RunAnimatedObject(ObjectHeader* object) {
    if (MotionPart* motion = MotionPartOf(object); motion && motion->animationRoutine)
        motion->animationRoutine(object);
    return WithChangedFlag(object, Handle(object));
}

// Neither reports nor clears a changed mark, unlike the other loop routines.
uint32_t RunPlainObject(ObjectHeader* object) {
    return Handle(object);
}

// ---- redisplay

intptr_t NotifyObjectChanged(ObjectHeader* object) {
    if (!object) return 0;
    if (object->updateRoutine) object->updateRoutine(object);
    // Set after the update routine has run, so the mark stands even if that routine cleared it.
    if (MotionPart* motion = MotionPartOf(object)) motion->changed = 1;
    return 0;
}

// The distances are staggered because each address is read from the line fetched before it. For
// object 20 the record is asked for at n = 8, its motion part at n = 12, and its sprite block and
// sprite at n = 16.
void PrefetchObjectsAhead(FrameRunState* s, int32_t n) {
    if (n + 12 < s->maxObjects) __builtin_prefetch(s->objectTable[n + 12].object);
    if (n + 8 < s->maxObjects)
        if (ObjectHeader* ahead = s->objectTable[n + 8].object)
            if (MotionPart* part = MotionPartOf(ahead)) __builtin_prefetch(part);
    // The sprite block and the library's sprite record lie on other lines than the motion part.
    if (n + 4 < s->maxObjects)
        if (ObjectHeader* ahead = s->objectTable[n + 4].object)
            if (MotionPart* part = MotionPartOf(ahead)) {
                if (part->spriteBlockOffset > 0)
                    __builtin_prefetch(reinterpret_cast<const char*>(ahead) + part->spriteBlockOffset);
                if (part->sprite) {
                    __builtin_prefetch(part->sprite);
                    __builtin_prefetch(reinterpret_cast<const char*>(part->sprite) + 64);
                }
            }
}

void RedisplayChangedObjects(FrameRunState* s, ObjectRoutine leftToDisplay) {
    if (!s || !s->objectTable) return;
    for (int32_t n = 0; n < s->maxObjects; ++n) {
        PrefetchObjectsAhead(s, n);
        ObjectHeader* object = s->objectTable[n].object;
        MotionPart* motion = object && object->creationId ? MotionPartOf(object) : nullptr;
        if (!motion || !motion->changed) continue;
        // The update is skipped only when the update and display routines are both the given one
        // and the object is not drawn with the frame. A null leftToDisplay skips no updates.
        const bool later = leftToDisplay && object->updateRoutine == leftToDisplay &&
                           object->displayRoutine == leftToDisplay &&
                           !(object->flags & ObjectFlags::kDrawnWithFrame);
        if (object->updateRoutine && !later) object->updateRoutine(object);
        // Cleared for skipped updates too, and after the update call, so a mark raised by the
        // update itself does not bring the object back on the next pass.
        motion->changed = 0;
    }
}

void RedisplayAllObjects(FrameRunState* s) {
    if (!s || !s->objectTable) return;
    for (int32_t n = 0; n < s->maxObjects; ++n) {
        // The changed mark is neither asked for nor cleared here, so a marked object is still met
        // by RedisplayChangedObjects.
        ObjectHeader* object = s->objectTable[n].object;
        if (!object || !object->creationId || !(object->flags & kRedisplayedFlags) ||
            (object->stateFlags & ObjectStateFlags::kLibrarySprite))
            continue;
        if (object->updateRoutine) object->updateRoutine(object);
    }
}

// ---- broadcasts and flag routines

void RunFlagRoutines(ObjectHeader* object, const FlagRoutineEntry* table, int mode) {
    // Every entry sharing a flag with the object runs, in table order, up to the end mask. A null
    // table runs nothing.
    for (; table && table->mask != kFlagRoutinesEnd; ++table)
        if (table->mask & object->flags) table->routine(object, mode);
}

// The sprite's routines are the display binding's.
const FlagRoutineEntry kDestroyFlagRoutines[] = {
    {ObjectFlags::kSprite, [](ObjectHeader* object, int fast) { Hooks().deleteObjectSprite(object, fast); }},
    {kFlagRoutinesEnd, nullptr}};
const FlagRoutineEntry kRemoveSpriteFlagRoutines[] = {
    {ObjectFlags::kSprite,
     [](ObjectHeader* object, int mode) { Hooks().removeObjectSpriteNow(object, mode); }},
    {kFlagRoutinesEnd, nullptr}};
const FlagRoutineEntry kRecreateSpriteFlagRoutines[] = {
    {ObjectFlags::kSprite,
     [](ObjectHeader* object, int mode) { Hooks().recreateObjectSprite(object, mode); }},
    {kFlagRoutinesEnd, nullptr}};

// The flag routines run first, then the kind's routine or the extension's pause or continue entry.
// The object is used again after its flag routines, so those must not free its record.
void BroadcastToObjects(FrameRunState* s, KindColumnRoutine (*kindRoutine)(int32_t kind), int extensionEntry,
                        const FlagRoutineEntry* flagRoutines, int mode) {
    if (!s || !s->objectTable) return;
    for (int32_t n = 0; n < s->maxObjects; ++n) {
        ObjectHeader* object = s->objectTable[n].object;
        if (!object || !object->creationId) continue;
        RunFlagRoutines(object, flagRoutines, mode);
        if (!IsExtensionObject(object)) {
            if (kindRoutine)
                if (KindColumnRoutine routine = kindRoutine(object->kind)) routine(object);
        } else if (extensionEntry == kBroadcastPause) {
            PauseExtensionObject(s->app, object);
        } else if (extensionEntry == kBroadcastContinue) {
            ContinueExtensionObject(s->app, object);
        }
    }
}

// No kind routine is given, so built-in objects get the flag routines alone.
void RemoveAllSprites(FrameRunState* s) {
    BroadcastToObjects(s, nullptr, 0, kRemoveSpriteFlagRoutines, 0);
}

void RecreateAllSprites(FrameRunState* s) {
    BroadcastToObjects(s, nullptr, 0, kRecreateSpriteFlagRoutines, 0);
}

// ---- redraw requests

void RequestRedraw(FrameRunState* s, bool second) {
    if (!s) return;
    s->redrawFlags |= RedrawFlags::kFullRedraw;
    if (second) s->redrawFlags |= RedrawFlags::kSecondRedraw;
}

intptr_t RedrawFrameDisplay(ObjectHeader* object) {
    FrameRunState* s = object->frameRunState;
    bool second = false;
    if (IsExtensionObject(object) && object->properties) {
        ExtensionRunRecord* run = GetExtensionRunRecord(s ? s->app : nullptr, object->kind);
        // Keeps only the obstacle bits of the display flags, which decide below whether the second
        // redraw is needed.
        const uint16_t obstacle = PropertyU16(object->properties, PropertiesSizeOf(object->properties),
                                              ObjectProperty::kDisplayFlags) &
                                  DisplayFlags::kObstacleBits;
        const bool exactlyOne = obstacle == 0x10 || obstacle == 0x20;
        // The second redraw is asked for only if the extension supplies a collision mask. On layer
        // 0 any obstacle setting but the full set of bits will do, while other layers need exactly
        // 0x10 or 0x20. With no obstacle bits set, an object on layer 0 asks for it and one on
        // layer 1 does not.
        second = run && run->GetRunObjectCollisionMask &&
                 ((object->layer == 0 && obstacle != DisplayFlags::kObstacleBits) ||
                  (object->layer != 0 && exactlyOne));
    }
    RequestRedraw(s, second);
    return 0;
}

// ---- alterable data

int InitAlterableData(ObjectHeader* object, const uint8_t* properties, uint32_t size) {
    // Having no alterable data counts as success. The answer is 0 only when the values block could
    // not be allocated.
    AlterableData* data = AlterableDataOf(object);
    if (!data) return 1;
    FrameRunState* s = object->frameRunState;
    const bool made =
        AllocObjectBlock(s ? s->app : nullptr, kAlterableValueCount * sizeof(ValueRecord), &data->values);
    data->alterableFlags = 0;
    if (!made) return 0;
    // An offset of 0 means that the properties hold no such section.
    if (const uint32_t at = PropertyU16(properties, size, ObjectProperty::kAlterableValues); at != 0) {
        const uint32_t count = PropertyU16(properties, size, at);
        for (uint32_t i = 0; i < count && i < uint32_t(kAlterableValueCount); ++i) {
            // A 2-byte count comes before the 4-byte values: with the section at 100, value 3 lies
            // at 114.
            const uint32_t field = at + 2 + 4 * i;
            // The first test keeps the unsigned subtraction from wrapping round. A value cut by
            // the block's end stops the reading, and those already read are kept.
            if (field > size || size - field < 4) break;
            data->values[i].type = ValueType::kInteger;
            data->values[i].integer = int32_t(PropertyU32(properties, size, field));
        }
    }
    if (uint32_t at = PropertyU16(properties, size, ObjectProperty::kAlterableStrings); at != 0) {
        const uint32_t count = PropertyU16(properties, size, at);
        at += 2;
        // The texts follow one another, each with its closing zero. With the section at 200 the
        // first text starts at 202, and if it is "abc" the next starts at 206. Testing at against
        // size keeps the length given to memchr above zero.
        for (uint32_t i = 0; i < count && i < uint32_t(kAlterableStringCount) && at < size; ++i) {
            const char* text = reinterpret_cast<const char*>(properties + at);
            const void* end = std::memchr(text, 0, size - at);
            if (!end) break; // a string cut by the block's end is not taken
            const size_t length = size_t(static_cast<const char*>(end) - text);
            // An empty text sets nothing but still uses up its number, so the texts after it keep
            // their places.
            if (length > 0) SetAlterableString(object, int32_t(i), text);
            at += uint32_t(length) + 1;
        }
    }
    return 1;
}

void FreeAlterableData(ObjectHeader* object) {
    AlterableData* data = AlterableDataOf(object);
    if (!data) return;
    FrameRunState* s = object->frameRunState;
    // The size must match the one InitAlterableData allocated with.
    FreeObjectBlock(s ? s->app : nullptr, kAlterableValueCount * sizeof(ValueRecord), &data->values);
    // Most objects' texts are all empty: only those set cost a call.
    for (char*& text : data->strings)
        if (text) FreeAndClear(&text);
}

// Never answers null: a missing object, a number out of range and an unset text all give an empty
// string. A set text still belongs to the object, so the pointer is good only until that text is
// replaced or the alterable data is freed.
const char* GetAlterableString(ObjectHeader* object, int32_t n) {
    AlterableData* data = object ? AlterableDataOf(object) : nullptr;
    if (!data || n < 0 || n >= kAlterableStringCount || !data->strings[n]) return "";
    return data->strings[n];
}

void SetAlterableString(ObjectHeader* object, int32_t n, const char* text) {
    AlterableData* data = object ? AlterableDataOf(object) : nullptr;
    if (!data || n < 0 || n >= kAlterableStringCount) return;
    // The given text may be the very string held in this slot, as GetAlterableString hands it out,
    // so freeing first would leave nothing to copy. A null or empty text is stored as null, which
    // FreeAlterableData can skip.
    char* copy = text && *text ? CopyTextWithRetry(text) : nullptr; // copied before the old one goes
    FreeAndClear(&data->strings[n]);
    data->strings[n] = copy;
}
