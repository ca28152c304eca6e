/*
 * Builds a frame's definition from its chunks in the application's data file and later takes it
 * apart again. LoadFrame has the record created, its chunks read one by one through
 * HandleFrameChunk and the whole checked, then applies the palette and loads definitions and
 * resources. The new frame becomes the application's current one before its first chunk is read,
 * and SetCurrentFrame mirrors it in g_player while that application is current. Once the record
 * exists, an error undoes the load through FreeFrame, which is also the normal end of a frame.
 * Layers keep initial values beside the current ones, so a reset can return to what the file said.
 */
#include "player/app/FrameLoader.h"

#include "base/ByteStream.h"
#include "extension-interface/FrameRunState.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "player/app/AppDisplay.h"
#include "player/app/Fades.h"
#include "player/app/FrameRun.h"
#include "player/app/MenuImages.h"
#include "player/display/BackdropEntry.h"
#include "player/display/ResourceBanks.h"
#include "player/events/EventProgram.h"
#include "player/objects/FontCache.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppChunks.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/Chunks.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/FrameLimits.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/Paths.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerHooks.h"
#include "zrvs2/ZsPalette.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kLayerRecordSize = 20;
constexpr uint32_t kVirtualRectSize = 16;


// What the chunk readers share during one walk. The chunk header is replaced before each reader
// runs; the flags record which chunks have come, because other readers and the final check depend
// on it.
struct FrameReader {
    AppRecord* app;
    FrameDefinition* frame;
    ZsInputFile file;
    ChunkHeader chunk;
    bool sawHeader = false, sawLayers = false;
};

int ReadHeader(FrameReader& r) {
    uint8_t h[kFrameHeaderSize] = {};
    if (int rc = ReadChunkInto(r.file, r.chunk, h, sizeof h, nullptr)) return rc;
    FrameDefinition* f = r.frame;
    ByteReader in(h, sizeof h);
    f->header.width = in.i32();
    f->header.height = in.i32();
    f->header.background = in.u32();
    f->header.flags = in.u32();
    // Both sides must lie between 1 and kMaxFrameSide, checked before the size is used for the
    // display.
    if (f->header.width < 1 || f->header.height < 1 || f->header.width > kMaxFrameSide ||
        f->header.height > kMaxFrameSide)
        return kErrorFile;
    r.sawHeader = true;
    // The screen's size replaces the one from the file, which is kept in storedWidth and
    // storedHeight because ReadVirtualRect compares against it.
    if (f->header.flags & FrameFlags::kScreenSize) {
        f->storedWidth = f->header.width;
        f->storedHeight = f->header.height;
        f->header.width = std::max(1, PlGetSystemMetric(kPlMetricScreenWidth));
        f->header.height = std::max(1, PlGetSystemMetric(kPlMetricScreenHeight));
        f->virtualRect = {0, 0, f->header.width, f->header.height};
    }
    ComputeDisplaySize(r.app, f);
    return 0;
}

// Holds an edge from the file within kVirtualLimit on either side of zero; -1 comes through as it
// is.
int32_t ClampVirtual(int32_t value) {
    return value == -1 ? -1 : std::clamp(value, -kVirtualLimit, kVirtualLimit);
}

int ReadVirtualRect(FrameReader& r) {
    uint8_t v[kVirtualRectSize] = {};
    if (int rc = ReadChunkInto(r.file, r.chunk, v, sizeof v, nullptr)) return rc;
    FrameDefinition* f = r.frame;
    ObjectRect& rect = f->virtualRect;
    ByteReader in(v, sizeof v);
    rect.left = ClampVirtual(in.i32());
    rect.top = ClampVirtual(in.i32());
    rect.right = ClampVirtual(in.i32());
    rect.bottom = ClampVirtual(in.i32());
    f->hasVirtualRect = true;
    // A rectangle as large as the stored frame, or smaller than the screen, is set to the screen's
    // size, and a larger one stays. With a stored width of 640 on a screen 1920 wide, edges 0 and
    // 640 become 0 and 1920, while 0 and 3000 are kept.
    if ((f->header.flags & FrameFlags::kScreenSize) && r.sawHeader) {
        // The difference is taken in 64 bits, so two 32-bit edges far apart cannot overflow it.
        const int64_t width = int64_t(rect.right) - rect.left, height = int64_t(rect.bottom) - rect.top;
        if (width == f->storedWidth || width < f->header.width) rect.right = rect.left + f->header.width;
        if (height == f->storedHeight || height < f->header.height) rect.bottom = rect.top + f->header.height;
    }
    return 0;
}

int ReadLayers(FrameReader& r) {
    // A second layer chunk fails the load instead of replacing the layers already read.
    if (r.sawLayers) return kErrorFile;
    r.sawLayers = true;
    ChunkBody body;
    if (int rc = ReadChunk(r.file, r.chunk, &body.data, nullptr, &body.size)) return rc;
    ByteReader in(body.data, body.size);
    // The count is tested against the bytes left before anything is allocated for it: 42 remaining
    // bytes allow 2 layers at most, so a huge count cannot ask for a huge array.
    const uint32_t count = in.u32();
    // Each layer takes its 20 bytes and a name of one byte at least.
    if (!in.ok() || count > in.remaining() / (kLayerRecordSize + 1)) return kErrorFile;
    if (!TryWithRetry([&] { r.frame->layers.assign(count, LayerRecord{}); })) return kErrorSilent;
    for (LayerRecord& layer : r.frame->layers) {
        // Names are of any length: each layer's record and its name must fit what is left.
        LayerValues v;
        v.flags = in.u32();
        v.coefficientX = in.f32();
        v.coefficientY = in.f32();
        v.itemCount = in.u32();
        v.firstItem = in.u32();
        if (!in.ok()) return kErrorFile;
        // A NaN or an infinity is refused here, before it can enter any calculation with the
        // layer.
        if (!std::isfinite(v.coefficientX) || !std::isfinite(v.coefficientY)) return kErrorFile;
        // Events may change the current values during play; FreeLayerSprites copies the initial
        // ones back.
        layer.current = layer.initial = v;
        std::string_view name = in.text();
        if (!in.ok()) return kErrorFile; // the name runs past the chunk
        if (!TryWithRetry([&] { layer.name.assign(name); })) return kErrorNoMemory;
    }
    return 0;
}

int ReadPalette(FrameReader& r) {
    ChunkBody body;
    if (int rc = ReadChunk(r.file, r.chunk, &body.data, nullptr, &body.size)) return rc;
    if (!TryWithRetry([&] { r.frame->palette.assign(kZsPaletteSize, ZsPaletteEntry{}); }))
        return kErrorNoMemory;
    if (!ParsePaletteBody(body.data, body.size, r.frame->palette.data())) return kErrorFile;
    // Source and target are the same array: the palette is prepared in place, and
    // ApplyFramePalette counts on that having been done.
    PreparePalette(r.frame->palette.data(), r.frame->palette.data());
    return 0;
}

// The event block is read whole and handed to the event engine, which checks it; the frame takes
// its object counts and players from the block's header.
int ReadEvents(FrameReader& r) {
    FrameDefinition* f = r.frame;
    if (f->events.loaded) return kErrorFile; // one program per frame
    ChunkBody body;
    if (int rc = ReadChunk(r.file, r.chunk, &body.data, nullptr, &body.size)) return rc;
    if (int rc = LoadEventBlockFromBytes(f->events, body.data, body.size)) return rc;
    RemapEventFileNames(f->events, 0, RemapAppPathRoutine);
    // Takes the low 16 bits of the flags as read so far, so the header chunk has to come before
    // the event chunk for them to count.
    f->events.frameFlags = uint16_t(f->header.flags);
    // The limits hold whatever the event block says, so the frame has room for at least
    // kMinFrameObjects objects.
    f->maxObjects = std::clamp(f->events.maxObjects, kMinFrameObjects, kMaxFrameObjects);
    f->objectInfoCount = f->events.objectInfoCount;
    // The limit is applied before the value is narrowed to a byte; a count of 300 cast directly
    // would turn into 44.
    f->playerCount = uint8_t(std::min<uint16_t>(f->events.playerCount, kMaxPlayers));
    return 0;
}

// Only a file name: the recording is written where the player keeps its own files, never at a
// place the data file names.
std::string RecordingFileName(std::string name) {
    // Everything up to the last separator or drive colon goes: "C:\saves\run.rec" becomes
    // "run.rec". A name ending in a separator leaves an empty string, and so do the two folder
    // names "." and "..".
    size_t cut = name.find_last_of("\\/:");
    if (cut != std::string::npos) name.erase(0, cut + 1);
    if (name == "." || name == "..") name.clear();
    return name;
}

// Answers 0 to go on, or the error code that fails the load. Chunks with an id not listed here are
// passed over without an error.
int HandleFrameChunk(FrameReader& r) {
    FrameDefinition* f = r.frame;
    switch (r.chunk.id) {
        case kFrameChunkHeader: return ReadHeader(r);
        case kFrameChunkName: return ReadChunkText(r.file, r.chunk, &f->name);
        case kFrameChunkPassword: return 0; // read with the application
        case kFrameChunkPalette: return ReadPalette(r);
        case kFrameChunkItems: return LoadFrameItems(r.app, f, r.chunk);
        case kFrameChunkFadeIn: return ReadChunkBytes(r.file, r.chunk, &f->fadeIn);
        case kFrameChunkFadeOut: return ReadChunkBytes(r.file, r.chunk, &f->fadeOut);
        case kFrameChunkEvents: return ReadEvents(r);
        case kFrameChunkLayers: return ReadLayers(r);
        case kFrameChunkVirtualRect: return ReadVirtualRect(r);
        case kFrameChunkRecordingFile: {
            std::string name;
            if (int rc = ReadChunkText(r.file, r.chunk, &name)) return rc;
            return TryWithRetry([&] { f->recordingFile = RecordingFileName(name); }) ? 0 : kErrorNoMemory;
        }
        case kFrameChunkRandomSeed: {
            // These bytes read as -1, the same value LoadFrameChunks gives a frame that has no
            // seed chunk.
            uint8_t seed[2] = {0xFF, 0xFF};
            if (int rc = ReadChunkInto(r.file, r.chunk, seed, sizeof seed, nullptr)) return rc;
            f->randomSeed = ByteReader(seed, sizeof seed).i16();
            return 0;
        }
        case kFrameChunkMovementRate: {
            uint8_t rate[4] = {};
            if (int rc = ReadChunkInto(r.file, r.chunk, rate, sizeof rate, nullptr)) return rc;
            // A rate above kMaxFrameRate is lowered to it and does not fail the load.
            f->movementRateBase = std::min(ByteReader(rate, sizeof rate).u32(), kMaxFrameRate);
            return 0;
        }
        default: return 0;
    }
}

// What the chunks say must hold together: a header, layers over existing items, items on
// existing layers. A frame without layers gets one that holds every item.
int CheckFrame(FrameReader& r) {
    // Runs after the last chunk, since layers and items refer to each other and either may come
    // first in the file.
    FrameDefinition* f = r.frame;
    if (!r.sawHeader) return kErrorFile;
    const uint64_t items = f->items.size();
    if (f->layers.empty()) {
        // The single layer starts at item 0 and spans them all, so the checks below hold for it
        // too as far as its range goes.
        LayerValues v;
        v.flags = LayerFlags::kVisible;
        v.itemCount = uint32_t(items);
        if (!TryWithRetry([&] { f->layers.resize(1); })) return kErrorSilent;
        f->layers[0].current = f->layers[0].initial = v;
    }
    // The first test keeps the subtraction in the second from going below zero, and no sum is
    // formed that could wrap. With 10 items, a layer starting at 8 may hold 2 but not 3.
    for (const LayerRecord& layer : f->layers)
        if (layer.initial.firstItem > items || layer.initial.itemCount > items - layer.initial.firstItem)
            return kErrorFile;
    for (const FrameItem& item : f->items)
        if (item.layer >= f->layers.size()) return kErrorFile;
    // A screen-sized frame already got its rectangle in ReadHeader; any other frame without the
    // chunk gets its own size.
    if (!f->hasVirtualRect && !(f->header.flags & FrameFlags::kScreenSize))
        f->virtualRect = {0, 0, f->header.width, f->header.height};
    return 0;
}

// On success the new frame is in *out and is the application's current one. On failure *out is
// null and the frame that was current before is current again.
int LoadFrameChunks(AppRecord* app, int32_t number, FrameDefinition** out) {
    *out = nullptr;
    // The number must have an entry in both tables, and an offset of 0 or less counts as no frame.
    if (number < 0 || size_t(number) >= app->frameOffsets.size() ||
        size_t(number) >= app->frameSizes.size() || app->frameOffsets[size_t(number)] <= 0)
        return kErrorFile; // no directory entry for the frame
    void* block = nullptr;
    if (!AllocZeroedWithRetry(sizeof(FrameDefinition), &block)) return kErrorNoMemory;
    // The record is constructed in memory allocated separately, so it must not be deleted in the
    // usual way: FreeFrame calls the destructor and then frees the block.
    FrameDefinition* frame = new (block) FrameDefinition();
    frame->number = number;
    // Made current before any chunk is read; the previous frame is remembered for the error path.
    FrameDefinition* previous = SetCurrentFrame(app, frame);
    frame->randomSeed = -1;
    ResetFrameFields(frame);

    FrameReader r{app, frame, app->dataFile, {}};
    // The frame before this one has been freed: its share of the budget is there again.
    ZsFileSetUnpackBudget(r.file, app->unpackBudgetAfterLoad);
    const int64_t start = app->frameOffsets[size_t(number)];
    const int64_t end = start + app->frameSizes[size_t(number)];
    int rc = ZsFileSeek(r.file, start);
    if (rc == 0)
        rc = WalkSubChunks(r.file, end, [&](const ChunkHeader& sub, int64_t, bool*) {
            r.chunk = sub;
            return HandleFrameChunk(r);
        });
    if (rc == 0) rc = CheckFrame(r);
    // Counted only once CheckFrame has passed, so no item with a wrong layer gets this far.
    if (rc == 0) CountFrameItemUses(app, frame);
    if (rc != 0) {
        FreeFrame(app, frame);
        // FreeFrame found this frame current and therefore leaves none, so the earlier one has to
        // be put back here.
        SetCurrentFrame(app, previous);
        return rc;
    }
    *out = frame;
    return 0;
}

// Codes of 0 or below stay silent even when error messages are on; the caller still receives them.
void ShowLoadError(int rc) {
    if (rc > 0 && g_player.errorMessages) Shell().showErrorById(nullptr, rc, kPlBoxIconInformation);
}

// The frame palette was prepared when read: entries 0 to 9 and 246 to 255 are the system's with
// flags 0, the others flag 4.
void ApplyFramePalette(AppRecord* app, FrameDefinition* frame) {
    // A main application's palette becomes the player's own. A sub-application's is used only in
    // 256-colour mode: loaded as it is when the display did not grant 256 colours, otherwise
    // turned into a table of colour numbers. Nothing here fails the load; a frame whose table
    // cannot be made goes on without one.
    if (frame->palette.empty()) return;
    if (!app->parent) {
        if (!TryWithRetry([&] { g_player.palette = frame->palette; })) return; // the old one stays
        ZsInstanceSetPalette(g_player.instance, g_player.palette.data());
        return;
    }
    if ((app->header.displayMode & kZsModeCodeMask) != kModeCode256) return;
    if (!Granted256Colours()) {
        frame->paletteLoaded = ZsPaletteLoad(kZsPaletteFormatEntries, frame->palette.data());
        return;
    }
    // The table is made against the palette of the main application's current frame, or against
    // none when that frame is missing or has no palette.
    const FrameDefinition* rootFrame = RootApp(app)->currentFrame;
    const ZsPaletteEntry* target =
        rootFrame && !rootFrame->palette.empty() ? rootFrame->palette.data() : nullptr;
    if (!TryWithRetry([&] { frame->paletteTable.assign(kZsPaletteSize, 0); })) return;
    if (ZsPaletteCreate(frame->paletteTable.data(), frame->palette.data(), target) != 0)
        std::vector<uint8_t>().swap(frame->paletteTable);
}

} // namespace

// The copies in g_player change only when this application is the current one, so a frame switched
// in another application does not disturb them. The previous frame is returned so that callers can
// put it back.
FrameDefinition* SetCurrentFrame(AppRecord* app, FrameDefinition* frame) {
    FrameDefinition* previous = app->currentFrame;
    app->currentFrame = frame;
    if (g_player.currentApp == app) {
        g_player.currentFrame = frame;
        g_player.currentRunState = frame ? frame->runState : nullptr;
    }
    return previous;
}

void ClearCurrentFrame(AppRecord* app) {
    SetCurrentFrame(app, nullptr);
}

// Brings the fields an event block fills back to their values before loading. The player's current
// run state is cleared as well, whichever frame it belonged to.
void ResetFrameFields(FrameDefinition* frame) {
    FreeEventProgram(frame->events);
    frame->playerCount = 0;
    frame->maxObjects = kMinFrameObjects;
    frame->objectInfoCount = 0;
    frame->frameEventFlags = 0;
    g_player.currentRunState = nullptr;
}

// Answers null on failure, after showing a positive code and storing the code in error when the
// caller passed one. A failure while reading chunks leaves the earlier frame current; a later one
// leaves no current frame.
FrameDefinition* LoadFrame(AppRecord* app, int32_t number, int* error) {
    if (error) *error = 0;
    MarkDefinitionsToFree(app);
    FrameDefinition* frame = nullptr;
    int rc = LoadFrameChunks(app, number, &frame);
    if (rc == 0) {
        // Added after the chunks are read, so ReadHeader has not replaced this frame's size with
        // the screen's on account of the flag.
        if (number == 0 && !app->parent && (app->header.flagsB & kAppFlagBMdi))
            frame->header.flags |= FrameFlags::kScreenSize | FrameFlags::kNoSurface;
        ApplyFramePalette(app, frame);
        rc = LoadFrameDefinitions(app);
        if (rc == 0) rc = PrepareFrameResources(app, frame);
        if (rc != 0) {
            FreeFrame(app, frame);
            frame = nullptr;
        }
    }
    if (rc != 0) {
        ShowLoadError(rc);
        if (error) *error = rc;
        return nullptr;
    }
    return frame;
}

// Works in three steps whose order matters: count the uses of each resource, let the banks load
// and drop by those counts, then replace the file's handles with the banks' numbers. Replacing
// earlier would leave the counts without the handles they are made from.
int PrepareFrameResources(AppRecord* app, FrameDefinition* frame) {
    FreeObjectFonts();
    ResourceUseArrays arrays;
    if (!PrepareResourceUseCounts(app, &arrays.uses)) return kErrorNoMemory;
    const intptr_t uses = reinterpret_cast<intptr_t>(&arrays.uses);
    // The menu pictures belong to the application and outlast the frame, so they are remapped once
    // only; a second pass would treat bank numbers as file handles.
    const bool menuRemapped = app->stateWord & kAppStateMenuImagesRemapped;
    // Once remapped, the pictures hold the bank's own numbers.
    EnumMenuImages(app, menuRemapped ? CountResourceHandleUse : CountResourceUse, &arrays);
    CountDefinitionResources(app, frame, CountResourceUse, CountResourceHandleUse, &arrays);
    EnumEventSounds(frame->events, CountResourceUse, uses, 0);
    UpdateFrameResources(app, &arrays.uses);
    if (!menuRemapped) {
        EnumMenuImages(app, RemapResourceHandle, &arrays);
        app->stateWord |= kAppStateMenuImagesRemapped;
    }
    RemapDefinitionResources(app, frame, RemapResourceHandle, &arrays);
    EnumEventSounds(frame->events, RemapResourceHandle, uses, 0);
    return 0;
}

// A negative layer means all of them; an index past the end does nothing. Sprites are deleted
// through the current application's window, so the frame must belong to that application. Names
// are kept unless freeNames is set, as a reset frame still needs them.
void FreeLayerSprites(FrameDefinition* frame, int32_t layer, bool freeNames) {
    const size_t count = frame->layers.size();
    size_t first = 0, last = count;
    if (layer >= 0) {
        if (size_t(layer) >= count) return;
        first = size_t(layer);
        last = first + 1;
    }
    ZsWindow* window = Shell().frameWindowObject(GetCurrentApp());
    // Starts at layer 1 at the lowest: the sprites of layer 0 are not deleted here, though its
    // values and lists are reset in the second loop.
    for (size_t i = std::max<size_t>(first, 1); i < last; ++i) {
        // The current range may have been moved by the events: only items that exist.
        const LayerValues& v = frame->layers[i].current;
        // Both ends are held to the items there are: with 10 items, a range starting at 8 with a
        // count of 5 covers items 8 and 9.
        const size_t begin = std::min<size_t>(v.firstItem, frame->items.size());
        const size_t end = begin + std::min<size_t>(v.itemCount, frame->items.size() - begin);
        for (size_t item = begin; item < end; ++item)
            for (ZsSprite*& sprite : frame->items[item].sprites) {
                if (sprite) ZsSpriteDeleteNow(window, sprite);
                sprite = nullptr;
            }
        // The sprites may be gone already (every sprite deleted before): the window checks each
        // is its own.
        for (void* entry : frame->layers[i].backdrops)
            if (entry)
                for (ZsSprite*& sprite : static_cast<BackdropEntry*>(entry)->sprites) {
                    ZsSpriteDeleteNow(window, sprite);
                    sprite = nullptr;
                }
    }
    // Comes after the sprite loop, which still needs the current ranges and the backdrop entries
    // that are reset and deleted here.
    for (size_t i = first; i < last; ++i) {
        LayerRecord& l = frame->layers[i];
        l.current = l.initial;
        l.offsetX = l.offsetY = l.pendingOffsetX = l.pendingOffsetY = 0;
        if (freeNames) std::string().swap(l.name);
        for (void* entry : l.backdrops) DeleteRecord(static_cast<BackdropEntry*>(entry));
        std::vector<void*>().swap(l.backdrops);
        std::vector<ObjectRect>().swap(l.ladderZones);
    }
}

void ResetAllLayers(FrameRunState* s) {
    if (s && s->frame) FreeLayerSprites(s->frame, -1, false);
}

void ResetAllLayersAndSounds(FrameRunState* s, bool keepSounds) {
    ResetAllLayers(s);
    // Sounds play on when the caller asks for it or when the application's own flag says so; the
    // layers have been reset by then in either case.
    if (!s || !s->app || keepSounds || (s->app->header.flagsB & kAppFlagBKeepSounds)) return;
    StopApplicationSounds(s->app);
}

// The frame is made current while it is taken apart, even if another one was, and that other one
// is put back at the end. Afterwards the caller's own pointer to the frame is no longer valid.
void FreeFrame(AppRecord* app, FrameDefinition* frame) {
    if (!frame) return;
    FrameDefinition* previous = SetCurrentFrame(app, frame);
    // The run state and events go first, while the layers, items and window they work on still
    // exist.
    FreeFrameRunStateAndEvents(app, frame);
    ReleaseFrameTransition(frame);
    std::vector<uint8_t>().swap(frame->fadeIn);
    std::vector<uint8_t>().swap(frame->fadeOut);
    ZsWindowDeleteAllSprites(Shell().frameWindowObject(app));
    FreeLayerSprites(frame, -1, true);
    // Whichever form the mapping took is freed, whatever the display is by now.
    ZsPaletteFree(frame->paletteLoaded);
    frame->paletteLoaded = nullptr;
    ClearCurrentFrame(app);
    // If the frame being freed was the current one, the application is left with none, so no
    // pointer to the freed record remains there.
    if (previous != frame) SetCurrentFrame(app, previous);
    frame->~FrameDefinition();
    FreeAndClear(&frame);
}
