#include "player/app/FrameRun.h"
#include "player/app/InputRecorder.h"

#include "extension-interface/ExtensionEntry.h"
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectCreateInfo.h"
#include "extension-interface/ObjectHeader.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "player/app/AppDisplay.h"
#include "player/app/AppStateMachine.h"
#include "player/app/FrameLoader.h"
#include "player/app/FrameLoop.h"
#include "player/app/GlobalObjectStore.h"
#include "player/display/CreateObject.h"
#include "player/display/DisplayUpdate.h"
#include "player/display/FrameDisplay.h"
#include "player/events/Evaluation.h"
#include "player/events/EventServices.h"
#include "player/events/Expression.h"
#include "player/events/Prepare.h"
#include "player/events/SystemKind.h"
#include "player/movement/Animation.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/MessagePump.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/ObjectProperties.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerHooks.h"
#include "player/runtime/PlayerServicesHost.h"
#include "player/sound/SoundPlayback.h"
#include "zrvs2/ZsFile.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMinScratchBuffer = 0x3000;
constexpr size_t kScratchAlignment = 8;
constexpr uint32_t kRedrawAtStart = 0x102, kRedrawAtRestart = 10;

// The blocks are plain memory (the C runtime's), freed with free.
template <class T> bool AllocZeroed(size_t count, T** out) {
    *out = nullptr;
    if (count > SIZE_MAX / sizeof(T)) return false;
    return AllocZeroedWithRetry((count ? count : 1) * sizeof(T), out);
}

void FreeTables(FrameRunState* s) {
    std::free(s->objectTable);
    std::free(s->objectInfos);
    std::free(s->destroyBitmap);
    // The two buffers are one block that starts with the lower of them.
    std::free(std::min(s->scratchCurrent, s->scratchSpare));
    std::free(s->systemKindBuffer);
    std::free(s->eventExtraBuffer);
    s->objectTable = nullptr;
    s->objectInfos = nullptr;
    s->destroyBitmap = nullptr;
    s->scratchCurrent = s->scratchSpare = s->scratchPosition = s->scratchEnd = nullptr;
    s->systemKindBuffer = s->eventExtraBuffer = nullptr;
    // Texts made by the events raised as the frame ends (end of frame, end of application) are
    // not freed by a loop any more.
    FreeTempStrings(s);
    FreeExpressionStack(s);
}

int32_t VirtualLimit(int32_t value) {
    return value == -1 ? kVirtualLimitNone : value;
}

int CountFrameObjectDefinitions(AppRecord* app) {
    int n = 0;
    for (ObjectDefinition* d = FirstFrameDefinition(app); d; d = NextFrameDefinition(app)) ++n;
    return n;
}

// The run information of a plug-in that serves several sub-kinds, for the item's.
void RefreshSubNamedExtension(FrameRunState* s, int16_t kind) {
    if (IsExtensionDefinitionKind(kind)) RefreshExtensionRunInfo(s->app, kind);
}

// Creates the object of one frame item as the frame starts.
void CreateItemObject(FrameRunState* s, const FrameItem& item, const ObjectDefinition* d, uint16_t flags) {
    PropertiesView view(d->properties, d->propertiesSize);
    if (!(view.objectFlags() & PropertiesFlags::kNoObjectAtStart))
        CreateFrameObject(s, item.handle, int16_t(item.definition), int32_t(0x80000000), int32_t(0x80000000),
                          -1, flags, -1, -1);
    RefreshSubNamedExtension(s, d->kind);
}

// A request that came while the loop waited for its next time raises the end-of-frame event:
// these, a restart of the application not among them (the loop step has a rule of its own,
// FrameLoop.cpp).
bool RequestAfterWaitRaisesEndOfFrame(int16_t request) {
    switch (request) {
        case kRequestNextFrame:
        case kRequestPreviousFrame:
        case kRequestJumpToFrame:
        case kRequestTerminate:
        case kRequestQuit: return true;
        default: return false;
    }
}

// A frame without an event program has nothing to prepare. 0 or 8.
int PrepareFrameEvents(FrameRunState* s) {
    if (!s->frame->events.loaded) return 0;
    return PrepareEvents(s, s->frame->events) == 0 ? 0 : kErrorNoMemory;
}

void ReleaseFrameEvents(FrameRunState* s) {
    ReleasePreparedEvents(s, s->frame->events);
}

// Teardown of the frame's objects, layers and events, before a restart and at the frame's end.
void TearDownRunState(AppRecord* app, FrameDefinition* frame, bool keep) {
    FrameRunState* s = frame->runState;
    if (s) {
        DestroyAllObjects(s);
        ResetAllLayersAndSounds(s, keep);
        ReleaseFrameEvents(s);
        Shell().releaseMouseCapture(s);
    }
    FreeFrameRunState(app, frame);
}

// Frames that begin back to back run their first loop at once only so many times a second of the
// clock; past that, the first loop waits for the next frame time, and so for the messages and the
// stop time: a program that restarts its frame (or the application) in every loop still answers.
// Ten is more than any chain of frames that jump on at once, which a player does not see.
constexpr int32_t kQuickFrameStartsPerSecond = 10;

void PaceFrameStart(AppRecord* app, FrameRunState* s) {
    if (app->parent) return; // a sub-application's loops follow its parent's
    const uint32_t now = PlTimeMs();
    if (now - app->frameStartsSecond >= 1000) {
        app->frameStartsSecond = now;
        app->frameStartsInSecond = 0;
    }
    if (++app->frameStartsInSecond > kQuickFrameStartsPerSecond) s->lastFrameTick = int32_t(FrameClock());
}

// Rebuilds the current frame in place: the definition and its surfaces stay, the objects, the
// events and the run state are made anew.
int RestartFrame(AppRecord* app, FrameDefinition* frame) {
    StopAllSamples();
    StopAllMusic();
    TearDownRunState(app, frame, false);
    frame->scrollX = frame->scrollY = frame->layerScrollX = frame->layerScrollY = 0;
    if (AllocFrameRunState(app, frame)) return -1;
    FrameRunState* s = frame->runState;
    ResetFrameSprites(s);
    ResetAllLayers(s);
    BuildObjectInfoList(s);
    InitFrameRunState(s);
    CreateInitialObjects(s, false);
    RedrawFrame(s, kRedrawAtRestart);
    RestoreGlobalObjects(s);
    if (PrepareFrameEvents(s)) return -1;
    BroadcastStartFrame(app, app->currentFrameNumber);
    InitFrameRunState(s);
    PaceFrameStart(app, s);
    Shell().captureMouse(s);
    s->requestArgument = 0;
    return 0;
}

} // namespace

int RebuildFrameWithoutObjects(AppRecord* app, FrameDefinition* frame) {
    StopAllSamples();
    StopAllMusic();
    TearDownRunState(app, frame, false);
    if (AllocFrameRunState(app, frame)) return -1;
    FrameRunState* s = frame->runState;
    ResetFrameSprites(s);
    ResetAllLayers(s);
    BuildObjectInfoList(s);
    if (PrepareFrameEvents(s)) return -1;
    InitFrameRunState(s);
    s->requestArgument = 0;
    return 0;
}

size_t ScratchBufferSize(int32_t maxObjects) {
    const size_t n = size_t(std::max(maxObjects, 0));
    return std::max(((n * 50 >> 10) + 1) * 1024, kMinScratchBuffer);
}

void* AllocScratch(FrameRunState* s, size_t bytes) {
    if (!s || !s->scratchEnd || !s->scratchPosition) return nullptr;
    const size_t room = size_t(s->scratchEnd - s->scratchPosition);
    const size_t rounded = (bytes + kScratchAlignment - 1) & ~(kScratchAlignment - 1);
    if (rounded < bytes || rounded > room) return nullptr;
    void* at = s->scratchPosition;
    s->scratchPosition += rounded;
    return at;
}

void SwapScratchBuffers(FrameRunState* s) {
    std::swap(s->scratchCurrent, s->scratchSpare);
    s->scratchPosition = s->scratchCurrent;
    s->scratchEnd = s->scratchCurrent + size_t(s->scratchSizeKb) * 1024;
}

int AllocFrameRunState(AppRecord* app, FrameDefinition* frame) {
    FrameRunState* s = nullptr;
    if (!AllocZeroedWithRetry(sizeof(FrameRunState), &s)) return -1;
    frame->runState = s;
    if (g_player.currentApp == app && app->currentFrame == frame) g_player.currentRunState = s;
    s->app = app;
    s->frame = frame;
    const ExtensionSlots slots = ExtensionSlotsOf(app);
    s->extensionRunRecords = slots.runRecords;
    s->extensionSlotCount = int32_t(slots.count);

    s->maxObjects = std::clamp(frame->maxObjects, kMinFrameObjects, kMaxFrameObjects);
    s->objectInfoCount = std::max(frame->objectInfoCount, 1);
    const size_t half = ScratchBufferSize(s->maxObjects);
    s->scratchSizeKb = int32_t(half / 1024);
    uint8_t* scratch = nullptr;
    const bool ok = AllocZeroed(size_t(s->maxObjects), &s->objectTable) &&
                    AllocZeroed(size_t(s->objectInfoCount), &s->objectInfos) &&
                    AllocZeroed((size_t(s->maxObjects) + 31) / 32, &s->destroyBitmap) &&
                    AllocZeroed(2 * half, &scratch);
    // Nothing takes scratch room before the first loop: the end is set by its swap, and that
    // first loop works in the second buffer.
    s->scratchCurrent = scratch;
    s->scratchSpare = scratch ? scratch + half : nullptr;
    s->scratchPosition = scratch;
    s->scratchEnd = nullptr;
    if (!ok || !AllocExpressionStack(s)) {
        FreeFrameRunState(app, frame);
        return -1;
    }

    s->bank = app->bank;
    s->frameWindowObject = Shell().frameWindowObject(app);
    s->frameWindow = Shell().frameWindowHandle(app);
    // The player's one main window, a sub-application's too: its keys and controls answer while
    // that window is active.
    s->mainWindowObject = Shell().mainWindowObject();
    s->mainWindow = static_cast<PlWindow*>(g_player.mainWindow);
    s->topLevelWindow = s->mainWindow ? PlGetTopLevel(s->mainWindow) : nullptr;
    s->playerServices = PlayerServicesFor(app);
    s->playerCount = frame->playerCount;
    s->scrollX = frame->initialScrollX;
    s->scrollY = frame->initialScrollY;
    s->virtualRight = VirtualLimit(frame->virtualRect.right);
    s->virtualBottom = VirtualLimit(frame->virtualRect.bottom);

    s->objectCount = 0;
    s->loopRequest = 0;
    s->noRequest = 0;
    s->loopFlags = uint16_t((frame->keptLoopFlags & FrameLoopFlags::kKeptAcrossReallocation) |
                            FrameLoopFlags::kScrollInsideVirtualArea | FrameLoopFlags::kScaleMouse);
    s->displayChainHead = s->displayChainTail = kNoObject;
    s->mouseCentreX = s->mouseCentreY = 100;
    s->grantedDisplayMode = int32_t(g_player.displayModeWord >> 16 & 0xFFFF);
    s->playerPalette = g_player.palette.empty() ? nullptr : g_player.palette.data();
    Shell().buildWindowHookList(s);
    s->recorderMode = 0;
    s->saveRequest = 0;
    s->minusThree = -3;
    s->lastLoadLoop = -1;
    s->randomSeed = frame->randomSeed == -1 ? uint16_t(PlTimeMs()) : uint16_t(frame->randomSeed);
    PlShowCursor(false);
    s->cursorShowCount = int16_t(PlShowCursor(true));
    frame->hasRunState = true;
    NoteFrameRunState(app, s);
    return 0;
}

void FreeFrameRunState(AppRecord* app, FrameDefinition* frame) {
    FrameRunState* s = frame->runState;
    if (!s) return;
    FinishFrameRecorder(s);
    FreeFastLoops(s);
    std::free(s->pendingPositionFile);
    std::free(s->droppedFiles); // the names of the last drop
    // A frame released while it plays (its application freed) still lets its objects go.
    if (s->objectTable) DestroyAllObjects(s);
    ClearDeferredDrawQueue(s);
    FreeTables(s);
    frame->keptLoopFlags = s->loopFlags & FrameLoopFlags::kKeptAcrossReallocation;
    frame->hasRunState = false;
    frame->runState = nullptr;
    if (g_player.currentRunState == s) g_player.currentRunState = nullptr;
    if (FrameRunStateOf(app) == s) NoteFrameRunState(app, nullptr);
    FreeAndClear(&s);
}

void FreeFrameRunStateAndEvents(AppRecord* app, FrameDefinition* frame) {
    if (frame->runState) ReleaseFrameEvents(frame->runState);
    FreeFrameRunState(app, frame);
    FreeEventProgram(frame->events);
}

int ResetFrameSprites(FrameRunState* s) {
    if (!s->keepSprites) {
        ZsWindowResetSprites(Shell().frameWindowObject(s->app), 1);
        std::memset(s->objectTable, 0, sizeof(ObjectTableEntry) * size_t(s->maxObjects));
    }
    return 0;
}

int BuildObjectInfoList(FrameRunState* s) {
    AppRecord* app = s->app;
    FrameDefinition* frame = s->frame;
    const bool catchUp =
        g_player.catchUp >= 0 ? g_player.catchUp != 0 : (app->header.flagsA & kAppFlagACatchUp) != 0;
    s->loopFlags =
        uint16_t((s->loopFlags & ~FrameLoopFlags::kCatchUp) | (catchUp ? FrameLoopFlags::kCatchUp : 0));
    s->loopFlags |= FrameLoopFlags::kLoadResourcesOnDemand | FrameLoopFlags::kCreatingInitialObjects;
    ResetEventGroupsForFrameStart(frame->events);

    std::memset(s->objectInfos, 0xFF, sizeof(ObjectInfoEntry) * size_t(s->objectInfoCount));
    int32_t index = 0;
    for (ObjectDefinition* d = FirstFrameDefinition(app); d && index < s->objectInfoCount;
         d = NextFrameDefinition(app), ++index) {
        ObjectInfoEntry& e = s->objectInfos[index];
        PropertiesView p(d->properties, d->propertiesSize);
        e.number = int16_t(d->number);
        e.kind = d->kind;
        e.headerWord = d->headerWord;
        e.inkEffect = d->inkEffect;
        e.effectParameter = d->effectParameter;
        e.definitionFlags = p.objectFlags();
        e.displayFlags = p.displayFlags();
        e.inkParameter = p.u32(PropertiesField::kInkParameter);
        for (int q = 0; q < kObjectInfoQualifierCount; ++q)
            e.qualifiers[q] = p.u16(PropertiesField::kQualifiers + 2 * uint32_t(q));
        std::memset(e.name, 0, sizeof e.name);
        std::memcpy(e.name, d->name.data(), std::min(d->name.size(), sizeof e.name - 1));
        e.firstObject = kNoObject;
        e.firstSelected = kEndOfSelection;
        e.objectCount = 0;
        e.frameItem = -1;
        if (d->kind == ObjectKind::kText || d->kind == ObjectKind::kQuestion) {
            for (const FrameItem& item : frame->items)
                if (item.definition == d->number) {
                    e.frameItem = int16_t(item.handle);
                    break;
                }
        }
        for (uint32_t m = 0, n = p.movementCount(); m < n; ++m) {
            PropertiesView::Movement movement = p.movement(m);
            if (movement.type == kMovementTypeMouse && movement.player >= 1 && movement.player <= kMaxPlayers)
                s->mousePlayers |= uint8_t(1u << (movement.player - 1));
        }
        if (p.animationBlock())
            CompleteDirectionTable(d->properties, d->propertiesSize, p.animationBlock());
    }
    for (LayerRecord& layer : frame->layers) layer.current.flags |= LayerFlags::kNeedsRedraw;
    return 0;
}

int CreateInitialObjects(FrameRunState* s, bool hasFadeIn) {
    AppRecord* app = s->app;
    FrameDefinition* frame = s->frame;
    for (FrameItem* item = FirstFrameObjectItem(frame); item; item = NextFrameObjectItem(frame)) {
        if (item->createdByEvents) continue;
        const ObjectDefinition* d = GetDefinition(app, item->definition);
        if (!d || !d->properties) continue;
        PropertiesView p(d->properties, d->propertiesSize);
        uint16_t flags = d->kind == ObjectKind::kText ? ObjectCreateFlags::kTextFromFrameStart : 0;
        if (!(p.displayFlags() & PropertiesDisplayFlags::kVisibleAtStart)) {
            if (d->kind == ObjectKind::kQuestion) continue;
            flags |= ObjectCreateFlags::kHidden;
        }
        if (hasFadeIn && IsExtensionDefinitionKind(d->kind) &&
            !(p.objectFlags() & PropertiesFlags::kCreatedBeforeFadeIn))
            continue;
        CreateItemObject(s, *item, d, flags);
    }
    s->loopFlags &= uint16_t(~FrameLoopFlags::kCreatingInitialObjects);
    return 0;
}

int CreateDeferredObjects(FrameRunState* s) {
    AppRecord* app = s->app;
    FrameDefinition* frame = s->frame;
    s->loopFlags &= uint16_t(~FrameLoopFlags::kWaitingForFadeIn);
    RedrawFrame(s, kRedrawAtStart);
    RecreateAllSprites(s);
    const bool restored = s->objectsRestored;
    s->objectsRestored = 0;
    for (FrameItem* item = restored ? nullptr : FirstFrameObjectItem(frame); item;
         item = NextFrameObjectItem(frame)) {
        const ObjectDefinition* d = GetDefinition(app, item->definition);
        if (!d || !d->properties || !IsExtensionDefinitionKind(d->kind) || item->createdByEvents) continue;
        PropertiesView p(d->properties, d->propertiesSize);
        if ((p.objectFlags() & PropertiesFlags::kCreatedBeforeFadeIn) ||
            !(p.displayFlags() & PropertiesDisplayFlags::kVisibleAtStart))
            continue;
        CreateItemObject(s, *item, d, 0);
    }
    PrepareFrameEvents(s);
    s->frameStartTime = int32_t(PlTimeMs() - uint32_t(frame->millisecondsBeforeFadeIn));
    s->lastFrameTick = int32_t(uint32_t(FrameClock()) - uint32_t(frame->ticksBeforeFadeIn));
    return 0;
}

void DestroyAllObjects(FrameRunState* s) {
    for (int32_t n = 0; n < s->maxObjects && s->objectCount > 0; ++n)
        if (s->objectTable[n].object) DestroyFrameObject(s, n, true);
    s->displayChainHead = kNoObject;
}

int BeginFrame(AppRecord* app, FrameDefinition* frame, bool hasFadeIn) {
    frame->objectInfoCount = std::max(frame->objectInfoCount, 1 + CountFrameObjectDefinitions(app));
    // A saved position chosen in another frame for this one makes the frame: its objects are the
    // saved ones alone, the frame's initial objects are never made. The loader checks the file
    // against a frame rebuilt without objects; one that is refused, or fails half-way, leaves the
    // frame to begin as it would have.
    if (g_playerHooks.positions.waiting(app)) {
        if (RebuildFrameWithoutObjects(app, frame) == 0 && frame->runState &&
            g_playerHooks.positions.loadWaiting(frame->runState) == LoadOutcome::kLoaded &&
            frame->runState) {
            if (hasFadeIn) {
                frame->runState->loopFlags |= FrameLoopFlags::kWaitingForFadeIn;
                frame->runState->objectsRestored = 1;
            }
            PaceFrameStart(app, frame->runState);
            return 0;
        }
        g_playerHooks.positions.forgetWaiting(app);
        TearDownRunState(app, frame, false);
    }
    if (int rc = AllocFrameRunState(app, frame)) return rc;
    FrameRunState* s = frame->runState;
    if (hasFadeIn) s->loopFlags |= FrameLoopFlags::kWaitingForFadeIn;
    ResetFrameSprites(s);
    ResetAllLayers(s);
    BuildObjectInfoList(s);
    InitFrameRunState(s);
    CreateInitialObjects(s, hasFadeIn);
    RedrawFrame(s, kRedrawAtStart);
    RestoreGlobalObjects(s);
    if (int rc = PrepareFrameEvents(s)) return rc;
    Shell().captureMouse(s);
    s->requestArgument = 0;
    // The clocks and counters start after the set-up.
    InitFrameRunState(s);
    PaceFrameStart(app, s);
    return 0;
}

namespace {

// While a loop waits, a step from a window message (timer 11 of a modal loop) may run loops of
// its own: it may rebuild the run state or end the frame. Its end stands; a frame left without
// run state ends.
int16_t StepTakenMeanwhile(const FrameDefinition* frame) {
    return frame->endRequest != 0 ? frame->endRequest : int16_t(kRequestQuit);
}

} // namespace

int16_t RunFrameLoop(AppRecord* app) {
    FrameDefinition* frame = app->currentFrame;
    FrameRunState* s = frame ? frame->runState : nullptr;
    if (!s) return kRequestQuit;
    if (g_player.quitPosted && s->loopRequest == 0 && !app->parent) {
        s->loopRequest = kRequestQuit;
        s->requestArgument = 1;
    }
    app->stateWord |= kAppStateLoopRunning;
    int16_t result = RunLoopStep(s);
    app->stateWord &= uint16_t(~kAppStateLoopRunning);
    // A quit that came outranks what the program asked for since (a restart or another frame in
    // every loop): the window's close and the stop time always end the player.
    if (g_player.quitPosted && !app->parent && result != 0 && result != kRequestQuit &&
        result != kRequestTerminate) {
        result = s->loopRequest = kRequestQuit;
        s->requestArgument = 1;
    }

    if (!app->parent) {
        // A paused frame waits for messages a frame period at a time instead of spinning; catch-up
        // loops still to run go back to back.
        const int64_t tick = s->pauseCount > 0 ? FrameClock() : s->lastFrameTick;
        if (result == 0) {
            if (s->loopsToRun <= 0 || s->pauseCount > 0) WaitForFrameTime(tick, &s->loopRequest);
            if (frame->endRequest != 0 || !(s = frame->runState)) return StepTakenMeanwhile(frame);
            result = s->loopRequest;
            if (!app->stopped && RequestAfterWaitRaisesEndOfFrame(result))
                TriggerSystemEvent(s, kEventEndOfFrame);
        } else {
            const int16_t keptRequest = s->loopRequest;
            const int32_t keptArgument = s->requestArgument;
            WaitForFrameTime(tick, &s->loopRequest);
            if (frame->endRequest != 0 || !(s = frame->runState)) return StepTakenMeanwhile(frame);
            if (s->loopRequest == kRequestTerminate || s->loopRequest == kRequestQuit) {
                result = s->loopRequest;
            } else if (g_player.quitPosted && !app->stopped) {
                result = s->loopRequest = kRequestQuit; // came during the wait, over the frame's own request
                s->requestArgument = 1;
            } else {
                s->loopRequest = keptRequest;
                s->requestArgument = keptArgument;
            }
        }
    }
    FreeTempStrings(s);

    if (s->loopFlags & FrameLoopFlags::kWaitingForFadeIn) {
        RemoveAllSprites(s);
        frame->millisecondsBeforeFadeIn = int32_t(PlTimeMs() - uint32_t(s->frameStartTime));
        frame->ticksBeforeFadeIn = FrameClock();
        ResetAllLayersAndSounds(s, true);
        ReleaseFrameEvents(s);
    }
    if (s->saveRequest == kRequestSavePosition) {
        s->saveRequest = 0;
        g_playerHooks.positions.save(s, kZsNoFile);
    }
    if (result == 0 || app->stopped) return result;

    switch (result) {
        case kRequestPause:
            s->loopRequest = 0;
            PauseFrame(s);
            return 0;
        case kRequestLoadOtherPosition: {
            const int32_t number = g_playerHooks.positions.ask(s);
            if (number < 0) { // nothing chosen or nothing readable: the frame goes on
                s->loopRequest = 0;
                return 0;
            }
            if (number != app->currentFrameNumber) {
                s->loopRequest = kRequestJumpToFrame;
                s->requestArgument = number | kJumpByNumber;
                return kRequestJumpToFrame;
            }
            [[fallthrough]];
        }
        case kRequestLoadPosition: {
            s->loopRequest = 0;
            // A cancelled or refused file leaves the frame as it was; only a rebuild that failed
            // half-way restarts it.
            if (g_playerHooks.positions.load(s, kZsNoFile) != LoadOutcome::kFailed) return 0;
            return RestartFrame(app, frame) ? int16_t(kRequestQuit) : int16_t(0);
        }
        case kRequestRestartFrame: return RestartFrame(app, frame) ? int16_t(kRequestQuit) : int16_t(0);
        case kRequestTerminate:
        case kRequestQuit: TriggerSystemEvent(s, kEventEndOfApplication); return result;
        default: return result;
    }
}

int32_t FinishFrame(AppRecord* app, int16_t endCode, bool keep) {
    FrameDefinition* frame = app->currentFrame;
    if (!frame) return PackFrameEndCode(endCode, 0);
    const int32_t argument = frame->runState ? frame->runState->requestArgument : frame->endArgument;
    if (frame->runState) StoreGlobalObjects(frame->runState);
    TearDownRunState(app, frame, keep);
    return PackFrameEndCode(endCode, argument);
}
