/*
 * Answers the runtime's calls for menus, fades, recording, position files and sound with fixed
 * results or no action, and passes object creation, pause broadcasts, display updates and bank
 * counting on to working routines while keeping a record of them. The record lives in process-wide
 * variables shared by every frame and application. For banks the order matters:
 * ProvisionalAllocResourceUses empties the asked flags, the counting calls set them, and
 * ProvisionalUpdateFrameResources or ProvisionalAddResources turns them into the loaded flags that
 * ProvisionalResourceLoaded reads.
 */
#include "player/runtime/Provisional.h"

#include "extension-interface/FrameRunState.h"
#include "player/objects/DisplayUpdate.h"
#include "player/objects/ResourceBanks.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/CreateObject.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/FrameRun.h"
#include "player/runtime/ObjectList.h"
#include "player/shell/FrameWindow.h"
#include "zrvs2/ZsWindow.h"

#include <array>

namespace {
std::vector<ProvisionalCreateRequest> g_createRequests;
// These totals run from process start and nothing here resets them, so a caller compares the
// values before and after a step.
int g_pauseBroadcasts = 0, g_continueBroadcasts = 0;
int g_displayCount = 0;
// Which bank items are loaded, by type.
std::array<std::vector<bool>, 4> g_loadedResources;

} // namespace

// ---- The shell.

int ProvisionalEnterFullScreen(int) {
    return 0;
}
ZsSurface* ProvisionalFullScreenSurface() {
    return nullptr;
}

void ProvisionalLoadAppMenu(AppRecord* app) {
    app->menu = nullptr;
}
void ProvisionalFreeAppMenu(AppRecord* app) {
    app->menu = nullptr;
}
void ProvisionalRemoveMenuCommand(AppRecord*, int) {}

bool ProvisionalJoystickPosition(int) {
    return false;
}
void ProvisionalCaptureMouse(FrameRunState*) {}
void ProvisionalReleaseMouseCapture(FrameRunState*) {}
void ProvisionalBuildWindowHookList(FrameRunState*) {}


// ---- Objects and display.

int32_t ProvisionalCreateFrameObject(FrameRunState* frameRunState, uint16_t frameItem, int16_t definition,
                                     int32_t x, int32_t y, int32_t direction, uint16_t flags, int32_t layer,
                                     int32_t slot) {
    // Noted before the call, so a creation that fails is in the list too, and the list grows until
    // ProvisionalClearCreateRequests.
    g_createRequests.push_back({frameItem, definition, flags});
    return CreateFrameObject(frameRunState, frameItem, definition, x, y, direction, flags, layer, slot);
}
// The reference is to the live list: a later creation may move its elements, so don't hold
// iterators across one.
const std::vector<ProvisionalCreateRequest>& ProvisionalCreateRequests() {
    return g_createRequests;
}
void ProvisionalClearCreateRequests() {
    g_createRequests.clear();
}
void ProvisionalObjectChanged(FrameRunState* frameRunState, int32_t number) {
    // The number may no longer name an object, and an object may have no update routine; either
    // way nothing runs.
    ObjectHeader* object = ObjectByNumber(frameRunState, number);
    if (object && object->updateRoutine) object->updateRoutine(object);
}

void ProvisionalBroadcastPause(FrameRunState* frameRunState, bool pause) {
    // The conditional yields the variable itself, not a copy, so the increment lands in the chosen
    // counter.
    ++(pause ? g_pauseBroadcasts : g_continueBroadcasts);
    BroadcastToObjects(frameRunState, nullptr, pause ? kBroadcastPause : kBroadcastContinue, nullptr, 0);
}
int ProvisionalPauseBroadcasts(bool pause) {
    return pause ? g_pauseBroadcasts : g_continueBroadcasts;
}

void ProvisionalUpdateDisplay(FrameRunState* frameRunState) {
    // Counts calls, not draws: a null run state still adds one.
    ++g_displayCount;
    if (frameRunState) UpdateDisplay(frameRunState);
}
int ProvisionalDisplayCount() {
    return g_displayCount;
}
void ProvisionalResetAllLayers(FrameRunState*) {}
void ProvisionalResetAllLayersAndSounds(FrameRunState*, bool) {}
void ProvisionalStopAllSamples() {}
void ProvisionalStopAllMusic() {}
void ProvisionalReadPlayerControls(FrameRunState*) {}
void ProvisionalCompleteDirectionTable(uint8_t*, uint32_t, uint32_t) {}
void ProvisionalStoreGlobalObjects(FrameRunState*) {}
void ProvisionalRestoreGlobalObjects(FrameRunState*) {}

// ---- Input recording, saved positions.

uint16_t ProvisionalStartRecording(FrameRunState*) {
    return 0;
}
void ProvisionalFinishRecording(FrameRunState*) {}
void ProvisionalRecordLoop(FrameRunState*) {}
void ProvisionalPlayLoop(FrameRunState*) {}
bool ProvisionalPositionWaiting(const AppRecord*) {
    return false;
}
int32_t ProvisionalAskPositionFile(FrameRunState*) {
    return -1;
}
int ProvisionalLoadPositionFile(FrameRunState*) {
    return 0;
}
void ProvisionalSavePosition(FrameRunState*) {}

// ---- Plug-ins.

void ProvisionalCreatePluginMovement(AppRecord*, ObjectDefinition*, uint32_t, const char*, uint32_t,
                                     const uint8_t*, uint32_t) {}
void ProvisionalFreePluginMovements(AppRecord*, ObjectDefinition*) {}
// No transition runs: the fade-in ends at once, and what waited for it is made now.
int ProvisionalStartFadeIn(AppRecord* app, ZsSurface*) {
    // Without a current frame or its run state there is nothing to create in, and the fade still
    // answers 0.
    if (app->currentFrame && app->currentFrame->runState) CreateDeferredObjects(app->currentFrame->runState);
    return 0;
}
int ProvisionalStartFadeOut(AppRecord*) {
    return 0;
}
int ProvisionalStepFade(AppRecord*) {
    return 0;
}
void ProvisionalKillModalTimer() {}

// ---- Resource banks.

// The banks' own arrays are the uses of each type; the loaded flags are kept for who asks.
namespace {
// Callers pass the address of a ResourceUseArrays as an integer, while the bank routines take the
// address of its uses member; zero stays zero.
intptr_t CountsOf(intptr_t arrays) {
    return arrays ? reinterpret_cast<intptr_t>(&reinterpret_cast<ResourceUseArrays*>(arrays)->uses) : 0;
}
// The words counted since the arrays were made, whether or not the banks hold such items.
std::array<std::vector<bool>, 4> g_askedResources;
// The type is checked while still signed, before it becomes an index. The list grows to fit the
// item: item 5 on an empty list makes six flags and sets the last.
void NoteAsked(const uint16_t* item, intptr_t type) {
    if (!item || type < 0 || type >= 4 || *item == 0xFFFF) return;
    std::vector<bool>& asked = g_askedResources[size_t(type)];
    if (asked.size() <= *item) asked.resize(size_t(*item) + 1, false);
    asked[*item] = true;
}
// With keep false the loaded flags become the asked ones; with keep true the asked ones are added.
// If item 2 was loaded and item 5 is asked, false leaves only 5, true leaves 2 and 5.
void NoteUsed(bool keep) {
    for (size_t t = 0; t < 4; ++t) {
        if (!keep) g_loadedResources[t].clear();
        // Grown first because the loop below writes at every asked index.
        if (g_loadedResources[t].size() < g_askedResources[t].size())
            g_loadedResources[t].resize(g_askedResources[t].size(), false);
        for (size_t i = 0; i < g_askedResources[t].size(); ++i)
            if (g_askedResources[t][i]) g_loadedResources[t][i] = true;
    }
}
} // namespace

bool ProvisionalAllocResourceUses(ResourceUseArrays* arrays) {
    // Emptied at the start of each count, or items asked in the previous one would be marked
    // loaded again.
    for (std::vector<bool>& asked : g_askedResources) asked.clear();
    return PrepareResourceUseCounts(GetCurrentApp(), &arrays->uses);
}

intptr_t ProvisionalCountResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t b) {
    // The number is read before the bank routine gets the pointer, so the note holds it as the
    // caller passed it.
    NoteAsked(item, type);
    return CountResourceUse(item, type, CountsOf(arrays), b);
}

intptr_t ProvisionalCountKeptResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t b) {
    NoteAsked(item, type);
    return CountResourceHandleUse(item, type, CountsOf(arrays), b);
}

intptr_t ProvisionalRemapResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t b) {
    // Renumbering is not a use, so nothing is noted here.
    return RemapResourceHandle(item, type, CountsOf(arrays), b);
}

void ProvisionalUpdateFrameResources(AppRecord* app, ResourceUseArrays* arrays) {
    // The flags follow what was asked, not the outcome of the bank update that comes next.
    NoteUsed(false);
    UpdateFrameResources(app, &arrays->uses);
}

void ProvisionalAddResources(AppRecord* app, ResourceUseArrays* arrays) {
    NoteUsed(true);
    AddResources(app, &arrays->uses);
}

bool ProvisionalResourceLoaded(int type, uint32_t item) {
    if (type < 0 || type >= 4) return false;
    const std::vector<bool>& loaded = g_loadedResources[size_t(type)];
    // Items past the end were never noted: with six flags, item 6 answers false without being
    // read.
    return item < loaded.size() && loaded[item];
}

// Menu images add no uses here, so this call marks none of them as asked.
void ProvisionalCountMenuImages(AppRecord*, ResourceUseArrays*, bool) {}
void ProvisionalRemapMenuImages(AppRecord*, ResourceUseArrays*) {}
void ProvisionalFreeObjectFonts(AppRecord*) {}

// ---- Start-up and shut-down.

void ProvisionalInitFilterManagers() {}
// The init step makes nothing, so there is nothing to release.
void ProvisionalFreeFilterManagers() {}
