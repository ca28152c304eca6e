/*
 * Reads an application's object definitions into a list with a number-to-index map, then loads and
 * frees their properties as frames come and go. Within a frame change the order is
 * MarkDefinitionsToFree, LoadFrameItems, CountFrameItemUses, LoadFrameDefinitions: the first two
 * passes over the definitions only set flag bits, and the last one acts on them. Extension kinds
 * pass through their plug-in's entry points on load, release and resource listing. Walks over
 * definitions share one cursor in the application, walks over items one in the frame, so two walks
 * of a kind cannot be nested. Resources are counted before they are remapped, since remapping sets
 * the flag that counting tests.
 */
#include "player/runtime/ObjectDefinition.h"

#include "base/ByteStream.h"
#include "extension-interface/ExtensionEditHeader.h"
#include "extension-interface/ExtensionEntry.h"
#include "platform/Text.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppChunks.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/Chunks.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectProperties.h"
#include "player/runtime/Paths.h"
#include "player/runtime/PlayerHooks.h"
#include "player/runtime/PlayerServicesHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kDefinitionHeaderSize = 16;
constexpr int32_t kFarthestItem = int32_t(1) << 29;
// A definition's list takes its header chunk and its end at least.
constexpr uint32_t kSmallestDefinition = 2 * kChunkHeaderSize + kDefinitionHeaderSize;
// Indexes are kept in 16 bits, with 0xFFFF for none.
constexpr uint32_t kMaxDefinitions = 0xFFFF;
// LoadFrameItems reads 18 of these bytes; taking each item as a sub-reader of the full size steps
// over the last two.
constexpr uint32_t kFrameItemSize = 20;
// Inclusive range of the file header's headerSumField in which a frame's stored sum is not
// compared.
constexpr uint32_t kHeaderSumExemptLow = 200, kHeaderSumExemptHigh = 244;

// Kinds 10 to 31 lie between the two ranges and are refused, as are negative ones. Later code can
// then tell the groups apart by a single lower bound.
bool IsDefinitionKind(int16_t kind) {
    return (kind >= kShapeBackdropKind && kind <= ObjectKind::kSubApplication) ||
           (kind >= ObjectKind::kFirstExtension && kind <= ObjectKind::kLast);
}

// The slot that serves an extension kind, when a plug-in is loaded in it.
ExtensionEntry* ExtensionOf(AppRecord* app, int16_t kind) {
    return IsExtensionDefinitionKind(kind) ? GetExtensionEntry(app, kind) : nullptr;
}

// Points into the properties block, or is null when the offset is 0. AdoptUpgradedEditData may
// replace the block, so callers ask again rather than keep the pointer.
uint8_t* EditData(ObjectDefinition* definition) {
    PropertiesView view(definition->properties, definition->propertiesSize);
    const uint32_t at = view.editData();
    return at ? definition->properties + at : nullptr;
}

// Offsets of the blocks that may lie after an extension's stored data.
struct MovedOffset {
    uint32_t field;
    // True for a 32-bit offset field, false for a 16-bit one.
    bool wide;
};
// An offset field missing here would still name the old place after the stored data has grown.
constexpr MovedOffset kBlockOffsets[] = {{PropertiesField::kMovementBlock, false},
                                         {PropertiesField::kAnimationBlock, false},
                                         {PropertiesField::kKindBlock, false},
                                         {PropertiesField::kAppearTransition, true},
                                         {PropertiesField::kVanishTransition, true}};

// Takes an extension's upgraded stored data (newSize bytes, checked by the host) into the
// properties. Larger data moves whatever followed the old data (and the offsets that name it)
// along, so that no block is lost.
int AdoptUpgradedEditData(ObjectDefinition* definition, const uint8_t* upgraded, uint32_t newSize) {
    // This view stays on the old block throughout, while the new one is filled and patched.
    PropertiesView view(definition->properties, definition->propertiesSize);
    const uint32_t at = view.editData();
    const uint32_t oldSize = view.editDataSize(); // checked against the block at load
    // Data that fits goes over the old in place. The block keeps its length and no offset changes;
    // bytes past newSize keep their old content.
    if (newSize <= oldSize) {
        std::memcpy(definition->properties + at, upgraded, newSize);
        return 0;
    }
    // With 1000 bytes of properties, old data of 100 bytes at 200 and 160 new bytes, grown is
    // 1060, tail is 300 and shift is 60: a block at 300 moves to 360, one at 150 stays.
    const uint64_t grown = uint64_t(definition->propertiesSize) + (newSize - oldSize);
    const uint64_t tail = at + uint64_t(oldSize);
    // The sum is taken in 64 bits, and the bound leaves room for the one extra byte allocated
    // below.
    if (grown > UINT32_MAX - 1) return kErrorNoMemory;
    uint8_t* block = nullptr;
    if (!AllocZeroedWithRetry(size_t(grown) + 1, &block)) return kErrorNoMemory;
    std::memcpy(block, definition->properties, at);
    std::memcpy(block + at, upgraded, newSize);
    std::memcpy(block + at + newSize, definition->properties + tail,
                size_t(definition->propertiesSize - tail));
    const uint32_t shift = newSize - oldSize;
    for (const MovedOffset& o : kBlockOffsets) {
        // Values are read from the old block and written to the new one. Zero means there is no
        // such block, and a value below tail names something ahead of the moved part.
        uint64_t value = o.wide ? view.u32(o.field) : view.u16(o.field);
        if (value < tail || value == 0) continue;
        value += shift;
        if (!o.wide && value > 0xFFFF) {
            // Only the new block goes here. The definition still owns its old properties, which
            // LoadObjectProperties releases on the error.
            FreeAndClear(&block);
            return kErrorFile; // the block would no longer be reachable by its 16-bit offset
        }
        if (o.wide)
            byte_order::StoreU32(block + o.field, uint32_t(value));
        else
            byte_order::StoreU16(block + o.field, uint16_t(value));
    }
    byte_order::StoreU32(block + PropertiesField::kTotalSize, uint32_t(grown));
    // The old block is given up only once nothing can fail any more; the view must not be used
    // after this.
    FreeAndClear(&definition->properties);
    definition->properties = block;
    definition->propertiesSize = uint32_t(grown);
    return 0;
}

// Runs on properties that have passed ValidateProperties. The plug-in first upgrades its stored
// data, the result is taken in and validated again, and only then is the plug-in told of the
// object.
int LoadExtensionData(AppRecord* app, ObjectDefinition* definition) {
    // A kind whose slot the list left without a plug-in (an empty name) keeps its definition but
    // never makes an object, and the frame opens without them; a kind past the list's slots is
    // a damaged file.
    ExtensionEntry* entry = ExtensionOf(app, definition->kind);
    if (!entry)
        return uint32_t(definition->kind - kFirstExtensionKind) < ExtensionSlotsOf(app).count ? 0 : kErrorFile;
    void* upgraded = nullptr;
    uint32_t size = 0;
    if (int rc = UpgradeExtensionEditData(app, definition->kind, EditData(definition), &upgraded, &size))
        return rc;
    // Without an upgraded block the stored data stays as it was read.
    if (upgraded) {
        int rc = AdoptUpgradedEditData(definition, static_cast<const uint8_t*>(upgraded), size);
        std::free(upgraded); // the plug-in's block (its malloc) is the player's now
        // Looked at only after the free, so that the plug-in's block is released on failure too.
        if (rc) return rc;
        if (int v = ValidateProperties(definition->kind, definition->properties, definition->propertiesSize))
            return v;
    }
    // Nothing after this call can fail the load, so each LoadObject is later matched by the
    // UnloadObject in FreeDefinitionProperties. The data pointer is fetched anew because the block
    // may have been replaced.
    if (entry->LoadObject) entry->LoadObject(PlayerServicesFor(app), definition, EditData(definition), 1);
    return 0;
}

// Offers each plug-in movement of the definition to the player's hook; without a hook they are
// passed over. The movement's index goes along with its data.
void CreatePluginMovements(AppRecord* app, ObjectDefinition* definition) {
    PropertiesView view(definition->properties, definition->propertiesSize);
    for (uint32_t i = 0, n = view.movementCount(); i < n; ++i) {
        PropertiesView::Movement m = view.movement(i);
        if (m.type != kMovementTypePlugin) continue;
        // The hook gets the part of the record that follows its first kPluginMovementData bytes,
        // with the length cut by the same amount.
        if (auto create = g_playerHooks.movementPlugins.create)
            create(app, definition, i, m.name, m.identifier, definition->properties + m.record + kPluginMovementData,
                   m.recordSize - kPluginMovementData);
    }
}

// One definition's sub-chunks, up to its end chunk, all inside the list.
int ReadDefinition(ZsInputFile file, int64_t end, ObjectDefinition* definition) {
    // These two enforce the order and the count: the header comes before the name and the
    // properties, and neither it nor the properties may appear twice.
    bool sawHeader = false, sawProperties = false;
    int rc = WalkSubChunks(file, end, [&](const ChunkHeader& sub, int64_t body, bool*) {
        switch (sub.id) {
            case kChunkDefinitionHeader: {
                if (sawHeader) return int(kErrorFile); // one definition per list
                sawHeader = true;
                uint8_t h[kDefinitionHeaderSize] = {};
                if (int rc = ReadChunkInto(file, sub, h, sizeof h, nullptr)) return rc;
                // Four 16-bit fields and two 32-bit ones take up the 16 bytes exactly.
                ByteReader in(h, sizeof h);
                definition->number = in.u16();
                definition->kind = in.i16();
                definition->headerWord = in.u16();
                definition->headerWord2 = in.u16();
                definition->inkEffect = in.u32();
                definition->effectParameter = in.u32();
                return IsDefinitionKind(definition->kind) ? 0 : int(kErrorFile);
            }
            case kChunkDefinitionName:
                if (!sawHeader) return int(kErrorFile);
                return ReadChunkText(file, sub, &definition->name);
            case kChunkDefinitionProperties:
                if (!sawHeader || sawProperties) return int(kErrorFile);
                sawProperties = true;
                // The body lies just behind its chunk header. Stepping back gives the header's
                // position, where LoadObjectProperties seeks to read the chunk afresh.
                definition->propertiesChunk = body - int64_t(kChunkHeaderSize);
                return 0;
            // Sub-chunks of other kinds are passed over without an error.
            default: return 0;
        }
    });
    if (rc) return rc;
    // The name may be absent; the header and the properties may not.
    return sawHeader && sawProperties ? 0 : kErrorFile;
}

// Fills the list first and the number map second. On an error the definitions read so far are left
// in the application, and LoadObjectDefinitions frees them.
int ReadDefinitionList(AppRecord* app, int64_t body, uint32_t size) {
    const ZsInputFile file = app->dataFile;
    const int64_t end = body + size;
    // Room for the count itself; it also keeps size - 4 below from wrapping around.
    if (size < 4) return kErrorFile;
    uint8_t word[4];
    if (int rc = ZsFileSeek(file, body)) return rc;
    if (int rc = ZsFileRead(file, word, 4)) return rc;
    const uint32_t count = ByteReader(word, sizeof word).u32();
    // The count is held against the bytes present before memory is reserved for it. At most 65535
    // definitions also means a highest index of 65534, so no index equals kNoDefinition.
    if (count > kMaxDefinitions || count > (size - 4) / kSmallestDefinition) return kErrorFile;
    if (!TryWithRetry([&] { app->definitions.reserve(count); })) return kErrorNoMemory;
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<ObjectDefinition> definition;
        // Kept so that a retry after a failed allocation can go back to the definition's first
        // byte.
        const int64_t start = ZsFileTell(file);
        bool again = false;
        int rc = 0;
        // Run a second time, the definition is read afresh from its first sub-chunk.
        if (!TryWithRetry([&] {
                // A fresh object on each run drops whatever a broken-off run had filled in.
                definition = std::make_unique<ObjectDefinition>();
                rc = again ? ZsFileSeek(file, start) : 0;
                again = true;
                if (rc == 0) rc = ReadDefinition(file, end, definition.get());
            }))
            return kErrorNoMemory;
        if (rc) return rc;
        // One more than the highest number seen. It needs 32 bits, as number 65535 gives 65536.
        app->definitionBound = std::max(app->definitionBound, uint32_t(definition->number) + 1);
        app->definitions.push_back(definition.release()); // room was reserved
    }
    if (!TryWithRetry([&] { app->definitionMap.assign(app->definitionBound, kNoDefinition); }))
        return kErrorNoMemory;
    for (size_t i = 0; i < app->definitions.size(); ++i) {
        // The map leads from number to list index. Definitions numbered 4 and 0, in that order,
        // give a bound of 5 and a map of 1, none, none, none, 0.
        uint16_t& slot = app->definitionMap[app->definitions[i]->number];
        if (slot != kNoDefinition) return kErrorFile; // two definitions under one number
        slot = uint16_t(i);
    }
    return 0;
}

// The resource routines of the banks see the use arrays as their first word.
struct EnumContext {
    ResourceEnumRoutine routine;
    intptr_t a, b;
    // Start of the properties block that the visited offsets are counted from.
    uint8_t* block;
};

void VisitResource(uint32_t offset, int type, void* context) {
    auto* c = static_cast<EnumContext*>(context);
    // The stored number may lie at any offset: it goes through an aligned copy. The block has
    // been validated, so the offset is inside it.
    uint16_t item = byte_order::LoadU16(c->block + offset);
    c->routine(&item, type, c->a, c->b);
    // Written back so that a remapping routine can replace the number; a routine that leaves it
    // alone changes nothing.
    byte_order::StoreU16(c->block + offset, item);
}

// The always-counted bit overrides both ways of putting resources off: a header word of 0x41 is
// counted, 0x01 is not. A null frame is taken as one without the on-demand flag.
bool CountsAtFrameStart(const FrameDefinition* frame, const ObjectDefinition* d) {
    const bool onDemand = (frame && (frame->header.flags & FrameFlags::kResourcesOnDemand)) ||
                          (d->headerWord & DefinitionHeaderWord::kResourcesOnCreate);
    return (d->headerWord & DefinitionHeaderWord::kAlwaysCounted) || !onDemand;
}

// Finds the next marked definition of an object kind from index on, and leaves the cursor on it
// for NextFrameDefinition.
ObjectDefinition* FrameDefinitionFrom(AppRecord* app, size_t index) {
    for (size_t i = index; i < app->definitions.size(); ++i) {
        ObjectDefinition* d = app->definitions[i];
        if (IsObjectDefinitionKind(d->kind) && (d->flags & DefinitionFlags::kUsedByFrame)) {
            app->definitionCursor = uint32_t(i);
            return d;
        }
    }
    // Past the end the cursor rests at the list's size, so further calls for the next one keep
    // answering null.
    app->definitionCursor = uint32_t(app->definitions.size());
    return nullptr;
}

// Same walk over a frame's items. It goes by the kind copied into each item at load, so no marks
// are needed.
FrameItem* FrameObjectItemFrom(FrameDefinition* frame, size_t index) {
    for (size_t i = index; i < frame->items.size(); ++i) {
        if (IsObjectDefinitionKind(frame->items[i].kind)) {
            frame->itemCursor = uint32_t(i);
            return &frame->items[i];
        }
    }
    frame->itemCursor = uint32_t(frame->items.size());
    return nullptr;
}

} // namespace

int LoadObjectDefinitions(AppRecord* app, int64_t body, uint32_t size) {
    // The properties are found again later by their file positions: one list, read in place.
    if (app->definitionListRead) return kErrorFile;
    // Set before the read and not cleared by FreeObjectDefinitions, so a list that failed cannot
    // be followed by a second one.
    app->definitionListRead = true;
    int rc = ReadDefinitionList(app, body, size);
    if (rc) FreeObjectDefinitions(app);
    return rc;
}

// Properties go through FreeDefinitionProperties before the delete, so that plug-ins and movement
// hooks hear of it. That requires the extension entries to be still in place.
void FreeObjectDefinitions(AppRecord* app) {
    for (ObjectDefinition* d : app->definitions) {
        FreeDefinitionProperties(app, d);
        delete d;
    }
    // Swapping with an empty vector gives the storage back, which clear alone would not.
    std::vector<ObjectDefinition*>().swap(app->definitions);
    std::vector<uint16_t>().swap(app->definitionMap);
    app->definitionBound = 0;
    app->definitionCursor = 0;
}

ObjectDefinition* GetDefinition(const AppRecord* app, uint32_t number) {
    // The bound already rises while the list is read, but the map is filled only afterwards, so
    // both are tested.
    if (!app || number >= app->definitionBound || number >= app->definitionMap.size()) return nullptr;
    const uint16_t index = app->definitionMap[number];
    return index == kNoDefinition ? nullptr : app->definitions[index];
}

ObjectDefinition* GetDefinitionAndSetCursor(AppRecord* app, uint32_t number) {
    ObjectDefinition* d = GetDefinition(app, number);
    // A number without a definition leaves the cursor where it was. Otherwise NextFrameDefinition
    // goes on from this definition.
    if (d) app->definitionCursor = app->definitionMap[number];
    return d;
}

ObjectDefinition* FirstFrameDefinition(AppRecord* app) {
    // Old marks are wiped first, so those of an earlier frame do not linger. With no current frame
    // nothing is marked and the answer is null.
    for (ObjectDefinition* d : app->definitions) d->flags &= ~DefinitionFlags::kUsedByFrame;
    if (FrameDefinition* frame = app->currentFrame)
        for (const FrameItem& item : frame->items)
            if (ObjectDefinition* d = GetDefinition(app, item.definition))
                d->flags |= DefinitionFlags::kUsedByFrame;
    return FrameDefinitionFrom(app, 0);
}

// Relies on the marks made by FirstFrameDefinition and does not renew them when the current frame
// changes.
ObjectDefinition* NextFrameDefinition(AppRecord* app) {
    return FrameDefinitionFrom(app, size_t(app->definitionCursor) + 1);
}

FrameItem* FirstFrameObjectItem(FrameDefinition* frame) {
    return FrameObjectItemFrom(frame, 0);
}

FrameItem* NextFrameObjectItem(FrameDefinition* frame) {
    return FrameObjectItemFrom(frame, size_t(frame->itemCursor) + 1);
}

// The pointer goes into the frame's item vector and holds until the items are next loaded.
FrameItem* GetFrameItem(FrameDefinition* frame, uint32_t handle) {
    if (!frame || handle >= frame->handleBound || handle >= frame->handleToItem.size()) return nullptr;
    const uint16_t index = frame->handleToItem[handle];
    return index == kNoFrameItem ? nullptr : &frame->items[index];
}

uint16_t GetFrameItemHandle(const FrameItem* item) {
    return item ? item->handle : kNoFrameItem;
}

// Needs the definition list in place, as each item takes its kind from its definition. Items of an
// earlier load are replaced.
int LoadFrameItems(AppRecord* app, FrameDefinition* frame, const ChunkHeader& chunk) {
    uint8_t* body = nullptr;
    uint32_t size = 0;
    if (int rc = ReadChunk(app->dataFile, chunk, &body, nullptr, &size)) return rc;
    std::unique_ptr<uint8_t, void (*)(uint8_t*)> keep(body, [](uint8_t* p) { FreeAndClear(&p); });
    // A count, the items, then the copy of the application's header sum.
    ByteReader in(body, size);
    // With 3 items the chunk holds 4 bytes of count and filler, 60 bytes of items, and the sum at
    // offset 64, so 68 bytes are needed.
    uint32_t count = in.u16();
    in.skip(2);
    ByteReader items = in.sub(size_t(count) * kFrameItemSize);
    const uint32_t storedSum = in.u32();
    // One test covers all the reads above, so a count larger than the chunk can hold ends here
    // before anything is allocated for it.
    if (!in.ok()) return kErrorFile;
    const uint32_t field = app->fileHeader.headerSumField;
    const bool exempt = field >= kHeaderSumExemptLow && field <= kHeaderSumExemptHigh;
    // A sum that differs is no error: the frame loads with no items. The comparison is made for a
    // field of 199 or 245, but not for 200 to 244.
    if (!exempt && storedSum != app->headerSum) count = 0;
    if (!TryWithRetry([&] { frame->items.assign(count, FrameItem{}); })) return kErrorNoMemory;
    frame->handleBound = 0;
    for (uint32_t i = 0; i < count; ++i) {
        ByteReader b = items.sub(kFrameItemSize);
        FrameItem& item = frame->items[i];
        item.handle = b.u16();
        item.definition = b.u16();
        // A place farther than 2^29 from the frame is as far as any: held there, the display and
        // the objects keep their arithmetic in 32 bits.
        item.x = std::clamp(b.i32(), -kFarthestItem, kFarthestItem);
        item.y = std::clamp(b.i32(), -kFarthestItem, kFarthestItem);
        item.createdByEvents = b.u16();
        item.word14 = b.u16();
        item.layer = b.u16();
        const ObjectDefinition* d = GetDefinition(app, item.definition);
        if (!d) return kErrorFile; // an item must name a definition of the application
        // Copied so that walks by kind need no lookup.
        item.kind = d->kind;
        frame->handleBound = std::max(frame->handleBound, uint32_t(item.handle) + 1);
    }
    // One entry beyond the bound, so the map is not empty even for a frame without items. A
    // highest handle of 12 gives a bound of 13 and 14 entries.
    if (!TryWithRetry([&] { frame->handleToItem.assign(size_t(frame->handleBound) + 1, kNoFrameItem); }))
        return kErrorNoMemory;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t& slot = frame->handleToItem[frame->items[i].handle];
        if (slot != kNoFrameItem) return kErrorFile; // two items under one handle
        slot = uint16_t(i);
    }
    frame->itemCursor = 0;
    return 0;
}

// Marks every loaded definition as a candidate for release; CountFrameItemUses then takes the mark
// off those the new frame places. The use counts restart here, otherwise they would add up from
// frame to frame.
void MarkDefinitionsToFree(AppRecord* app) {
    for (ObjectDefinition* d : app->definitions) {
        if (d->flags & DefinitionFlags::kLoaded) d->flags |= DefinitionFlags::kToFree;
        d->frameItemCount = 0;
    }
}

// Settles each placed definition's flags. A loaded one goes from 0x01 to 0x09 by
// MarkDefinitionsToFree and back to 0x01 here, so it is kept; an unloaded one goes from 0 to 0x04;
// one marked for reload goes from 0x21 through 0x29 to 0x2C, to be freed and read again.
void CountFrameItemUses(AppRecord* app, FrameDefinition* frame) {
    using namespace DefinitionFlags;
    for (const FrameItem& item : frame->items) {
        ObjectDefinition* d = GetDefinition(app, item.definition);
        if (!d) continue;
        if (d->flags & kReload) {
            // The properties are still held although kLoaded is cleared: FreeDefinitionProperties
            // goes by the pointer, not by this flag. Further items of the same definition give the
            // same bits.
            d->flags = (d->flags & ~(kLoaded | kCounted)) | kToLoad | kToFree;
        } else {
            d->flags &= ~kToFree;
            if (!(d->flags & kLoaded)) d->flags |= kToLoad;
        }
        ++d->frameItemCount;
        // A single item not left to events is enough to set this.
        if (IsObjectDefinitionKind(d->kind) && item.createdByEvents == 0) d->flags |= kCreatedAtStart;
    }
}

int LoadFrameDefinitions(AppRecord* app) {
    // Everything to be released goes before anything is read, so the old frame's properties do not
    // take memory beside the new ones.
    for (ObjectDefinition* d : app->definitions)
        if (d->flags & DefinitionFlags::kToFree) FreeDefinitionProperties(app, d);
    // The first failure ends the pass; definitions not reached keep kToLoad.
    for (ObjectDefinition* d : app->definitions)
        if (d->flags & DefinitionFlags::kToLoad)
            if (int rc = LoadObjectProperties(app, d)) return rc;
    for (ObjectDefinition* d : app->definitions) d->spare = 0;
    return 0;
}

int LoadObjectProperties(AppRecord* app, ObjectDefinition* definition) {
    // Properties still held are released with their plug-in calls, or the read below would lose
    // the pointer to them.
    if (definition->properties) FreeDefinitionProperties(app, definition);
    const ZsInputFile file = app->dataFile;
    ChunkHeader chunk;
    if (int rc = ZsFileSeek(file, definition->propertiesChunk)) return rc;
    if (int rc = ReadChunkHeader(file, &chunk)) return rc;
    if (int rc = ReadChunk(file, chunk, &definition->properties, nullptr, &definition->propertiesSize))
        return rc;
    // Comes before any plug-in or view uses offsets from the block.
    int rc = ValidateProperties(definition->kind, definition->properties, definition->propertiesSize);
    if (rc == 0 && IsExtensionDefinitionKind(definition->kind)) rc = LoadExtensionData(app, definition);
    // Freed directly rather than through FreeDefinitionProperties: on these paths LoadObject has
    // not been called, so UnloadObject must not be either.
    if (rc) {
        FreeAndClear(&definition->properties);
        definition->propertiesSize = 0;
        return rc;
    }
    // From here on the definition counts as loaded, so its release runs the matching calls.
    definition->flags = (definition->flags &
                         ~(DefinitionFlags::kCounted | DefinitionFlags::kToLoad | DefinitionFlags::kReload)) |
                        DefinitionFlags::kLoaded;
    if (IsObjectDefinitionKind(definition->kind)) CreatePluginMovements(app, definition);
    PropertiesView view(definition->properties, definition->propertiesSize);
    if (IsExtensionDefinitionKind(definition->kind)) {
        ExtensionEntry* entry = ExtensionOf(app, definition->kind);
        // The entry is null for a slot without a plug-in, whose definition still counts as loaded.
        if (entry && entry->UpdateFileNames)
            entry->UpdateFileNames(PlayerServicesFor(app), 0, EditData(definition), RemapAppPathRoutine);
    } else if (definition->kind == ObjectKind::kSubApplication && view.kindBlock()) {
        // Remapped into a string of its own: the stored field has no room to grow.
        definition->subAppFileName = reinterpret_cast<const char*>(definition->properties + view.kindBlock() +
                                                                   PropertiesField::kSubAppFileName);
        RemapAppPath(definition->subAppFileName);
    }
    return 0;
}

// Everything but the flags hangs on the properties pointer, so a second call makes no second round
// of release calls.
void FreeDefinitionProperties(AppRecord* app, ObjectDefinition* definition) {
    if (definition->properties) {
        // The plug-in and the movement hook are called while the block still exists, since both
        // may need what lies in it.
        if (ExtensionEntry* entry = ExtensionOf(app, definition->kind); entry && entry->UnloadObject)
            entry->UnloadObject(PlayerServicesFor(app), EditData(definition), 1);
        if (auto freeAll = g_playerHooks.movementPlugins.freeAll; freeAll && IsObjectDefinitionKind(definition->kind))
            freeAll(app, definition);
        FreeAndClear(&definition->properties);
        definition->propertiesSize = 0;
        definition->subAppFileName.clear();
    }
    // The kToLoad bit is left standing, so that a definition being reloaded is read again in the
    // second pass of LoadFrameDefinitions.
    definition->flags &= ~(DefinitionFlags::kLoaded | DefinitionFlags::kCounted | DefinitionFlags::kToFree);
}

void EnumDefinitionResources(AppRecord* app, ObjectDefinition* definition, ResourceEnumRoutine routine,
                             intptr_t a, intptr_t b) {
    // A definition that is not loaded has nothing to list.
    if (!definition->properties || !routine) return;
    EnumContext context{routine, a, b, definition->properties};
    ForEachPropertiesResource(definition->kind,
                              PropertiesView(definition->properties, definition->propertiesSize),
                              VisitResource, &context);
    // Numbers kept in an extension's own data are known only to its plug-in, which runs the same
    // routine over them.
    if (ExtensionEntry* entry = ExtensionOf(app, definition->kind); entry && entry->EnumElts)
        entry->EnumElts(PlayerServicesFor(app), EditData(definition), routine, 0, a, b);
}

// Must run before RemapDefinitionResources, which sets kCounted and would send every definition
// down the first branch. Definitions whose resources wait for an object are in neither.
void CountDefinitionResources(AppRecord* app, FrameDefinition* frame, ResourceEnumRoutine uncounted,
                              ResourceEnumRoutine counted, ResourceUseArrays* arrays) {
    for (ObjectDefinition* d : app->definitions) {
        if (!(d->flags & DefinitionFlags::kLoaded)) continue;
        if (d->flags & DefinitionFlags::kCounted)
            EnumDefinitionResources(app, d, counted, reinterpret_cast<intptr_t>(arrays), 0);
        else if (CountsAtFrameStart(frame, d))
            EnumDefinitionResources(app, d, uncounted, reinterpret_cast<intptr_t>(arrays), 0);
    }
}

void RemapDefinitionResources(AppRecord* app, FrameDefinition* frame, ResourceEnumRoutine remap,
                              ResourceUseArrays* arrays) {
    for (ObjectDefinition* d : app->definitions) {
        // The same choice as the uncounted branch of CountDefinitionResources, so that exactly
        // what was counted there is remapped. A counted definition already holds mapped numbers,
        // and a second pass would map those again.
        if (!(d->flags & DefinitionFlags::kLoaded) || (d->flags & DefinitionFlags::kCounted) ||
            !CountsAtFrameStart(frame, d))
            continue;
        EnumDefinitionResources(app, d, remap, reinterpret_cast<intptr_t>(arrays), 0);
        d->flags = (d->flags & ~DefinitionFlags::kCreatedAtStart) | DefinitionFlags::kCounted;
    }
}

int ParseEffectName(const AppRecord*, const char* name, int32_t* effect, int32_t* parameter) {
    *effect = 0;
    *parameter = 0;
    // No name is a valid choice and leaves effect 0, unlike an unknown name, which also leaves 0
    // but answers 0.
    if (!name || !*name) return 1;
    static const struct {
        const char* name;
        int32_t effect;
    } kEffects[] = {{"Add", 9},   {"Invert", 2}, {"Sub", 11}, {"Mono", 10},
                    {"Blend", 1}, {"XOR", 3},    {"OR", 5},   {"AND", 4}};
    for (const auto& e : kEffects) {
        // Case is ignored, so "xor" gives effect 3 just as "XOR" does.
        if (PlEqualsNoCase(name, e.name)) {
            *effect = e.effect;
            return 1;
        }
    }
    return 0;
}

// Combines the obstacle bits of the items into a mask from 0 to 3: one item giving 1 and another
// giving 2 make 3.
uint32_t ScrollAreaMask(const AppRecord* app, const FrameDefinition* frame) {
    uint32_t mask = 0;
    for (const FrameItem& item : frame->items) {
        // The walk ends at the first item of another layer, so it counts on the items of layer 0
        // leading the list.
        if (item.layer != 0) break;
        const ObjectDefinition* d = GetDefinition(app, item.definition);
        if (!d || !d->properties) continue;
        PropertiesView view(d->properties, d->propertiesSize);
        if (IsObjectDefinitionKind(d->kind)) {
            // The shift binds before the mask: the two-bit obstacle field is brought down to bits
            // 0 and 1, then added.
            if (view.objectFlags() & PropertiesFlags::kDrawnWithFrame)
                mask |= view.displayFlags() >> PropertiesDisplayFlags::kObstacleShift & 3;
        } else {
            // For the backdrop kinds the word at this position is taken as the obstacle type, not
            // as an offset. Values other than 1 and 2 add nothing.
            const uint16_t obstacle = view.u16(PropertiesField::kMovementBlock);
            if (obstacle == 1 || obstacle == 2) mask |= obstacle;
        }
    }
    return mask;
}
