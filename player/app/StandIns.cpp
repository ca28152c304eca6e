#include "player/app/StandIns.h"

#include "extension-interface/FrameRunState.h"
#include "player/display/DisplayUpdate.h"
#include "player/display/ResourceBanks.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/display/CreateObject.h"
#include "player/runtime/FrameDefinition.h"
#include "player/app/FrameRun.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/PlayerHooks.h"
#include "platform/Window.h"
#include "zrvs2/ZsWindow.h"

#include <array>

namespace {
std::vector<StandInCreateRequest> g_createRequests;
int g_pauseBroadcasts = 0, g_continueBroadcasts = 0;
int g_displayCount = 0;
// Which bank items are loaded, by type.
std::array<std::vector<bool>, 4> g_loadedResources;

} // namespace

// ---- The shell.

int StandInEnterFullScreen(int) {
    return 0;
}
ZsSurface* StandInFullScreenSurface() {
    return nullptr;
}

void StandInLoadAppMenu(AppRecord* app) {
    app->menu = nullptr;
}
void StandInFreeAppMenu(AppRecord* app) {
    app->menu = nullptr;
}
void StandInRemoveMenuCommand(AppRecord*, int) {}

bool StandInJoystickPosition(int) {
    return false;
}
void StandInCaptureMouse(FrameRunState*) {}
void StandInReleaseMouseCapture(FrameRunState*) {}
void StandInBuildWindowHookList(FrameRunState*) {}

// ---- Objects and display.

int32_t StandInCreateFrameObject(FrameRunState* frameRunState, uint16_t frameItem, int16_t definition,
                                 int32_t x, int32_t y, int32_t direction, uint16_t flags, int32_t layer,
                                 int32_t slot) {
    g_createRequests.push_back({frameItem, definition, flags});
    return CreateFrameObject(frameRunState, frameItem, definition, x, y, direction, flags, layer, slot);
}
const std::vector<StandInCreateRequest>& StandInCreateRequests() {
    return g_createRequests;
}
void StandInClearCreateRequests() {
    g_createRequests.clear();
}
void StandInObjectChanged(FrameRunState* frameRunState, int32_t number) {
    ObjectHeader* object = ObjectByNumber(frameRunState, number);
    if (object && object->updateRoutine) object->updateRoutine(object);
}

void StandInBroadcastPause(FrameRunState* frameRunState, bool pause) {
    ++(pause ? g_pauseBroadcasts : g_continueBroadcasts);
    BroadcastToObjects(frameRunState, nullptr, pause ? kBroadcastPause : kBroadcastContinue, nullptr, 0);
}
int StandInPauseBroadcasts(bool pause) {
    return pause ? g_pauseBroadcasts : g_continueBroadcasts;
}

void StandInUpdateDisplay(FrameRunState* frameRunState) {
    ++g_displayCount;
    if (frameRunState) UpdateDisplay(frameRunState);
}
int StandInDisplayCount() {
    return g_displayCount;
}
void StandInResetAllLayers(FrameRunState*) {}
void StandInResetAllLayersAndSounds(FrameRunState*, bool) {}
void StandInStopAllSamples() {}
void StandInStopAllMusic() {}
void StandInReadPlayerControls(FrameRunState*) {}
void StandInCompleteDirectionTable(uint8_t*, uint32_t, uint32_t) {}
void StandInStoreGlobalObjects(FrameRunState*) {}
void StandInRestoreGlobalObjects(FrameRunState*) {}

// ---- Input recording, saved positions.

uint16_t StandInStartRecording(FrameRunState*) {
    return 0;
}
void StandInFinishRecording(FrameRunState*) {}
void StandInRecordLoop(FrameRunState*) {}
void StandInPlayLoop(FrameRunState*) {}
bool StandInPositionWaiting(const AppRecord*) {
    return false;
}
int32_t StandInAskPositionFile(FrameRunState*) {
    return -1;
}
int StandInLoadPositionFile(FrameRunState*) {
    return 0;
}
void StandInSavePosition(FrameRunState*) {}

// ---- Plug-ins.

void StandInCreatePluginMovement(AppRecord*, ObjectDefinition*, uint32_t, const char*, uint32_t,
                                 const uint8_t*, uint32_t) {}
void StandInFreePluginMovements(AppRecord*, ObjectDefinition*) {}
// No transition runs: the fade-in ends at once, and what waited for it is made now.
int StandInStartFadeIn(AppRecord* app, ZsSurface*) {
    if (app->currentFrame && app->currentFrame->runState) CreateDeferredObjects(app->currentFrame->runState);
    return 0;
}
int StandInStartFadeOut(AppRecord*) {
    return 0;
}
int StandInStepFade(AppRecord*) {
    return 0;
}
void StandInKillModalTimer() {}

// ---- Resource banks.

// The banks' own arrays are the uses of each type; the loaded flags are kept for who asks.
namespace {
intptr_t CountsOf(intptr_t arrays) {
    return arrays ? reinterpret_cast<intptr_t>(&reinterpret_cast<ResourceUseArrays*>(arrays)->uses) : 0;
}
// The words counted since the arrays were made, whether or not the banks hold such items.
std::array<std::vector<bool>, 4> g_askedResources;
void NoteAsked(const uint16_t* item, intptr_t type) {
    if (!item || type < 0 || type >= 4 || *item == 0xFFFF) return;
    std::vector<bool>& asked = g_askedResources[size_t(type)];
    if (asked.size() <= *item) asked.resize(size_t(*item) + 1, false);
    asked[*item] = true;
}
void NoteUsed(bool keep) {
    for (size_t t = 0; t < 4; ++t) {
        if (!keep) g_loadedResources[t].clear();
        if (g_loadedResources[t].size() < g_askedResources[t].size())
            g_loadedResources[t].resize(g_askedResources[t].size(), false);
        for (size_t i = 0; i < g_askedResources[t].size(); ++i)
            if (g_askedResources[t][i]) g_loadedResources[t][i] = true;
    }
}
} // namespace

bool StandInAllocResourceUses(ResourceUseArrays* arrays) {
    for (std::vector<bool>& asked : g_askedResources) asked.clear();
    return PrepareResourceUseCounts(GetCurrentApp(), &arrays->uses);
}

intptr_t StandInCountResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t b) {
    NoteAsked(item, type);
    return CountResourceUse(item, type, CountsOf(arrays), b);
}

intptr_t StandInCountKeptResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t b) {
    NoteAsked(item, type);
    return CountResourceHandleUse(item, type, CountsOf(arrays), b);
}

intptr_t StandInRemapResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t b) {
    return RemapResourceHandle(item, type, CountsOf(arrays), b);
}

void StandInUpdateFrameResources(AppRecord* app, ResourceUseArrays* arrays) {
    NoteUsed(false);
    UpdateFrameResources(app, &arrays->uses);
}

void StandInAddResources(AppRecord* app, ResourceUseArrays* arrays) {
    NoteUsed(true);
    AddResources(app, &arrays->uses);
}

bool StandInResourceLoaded(int type, uint32_t item) {
    if (type < 0 || type >= 4) return false;
    const std::vector<bool>& loaded = g_loadedResources[size_t(type)];
    return item < loaded.size() && loaded[item];
}

void StandInCountMenuImages(AppRecord*, ResourceUseArrays*, bool) {}
void StandInRemapMenuImages(AppRecord*, ResourceUseArrays*) {}
void StandInFreeObjectFonts(AppRecord*) {}

// ---- Start-up and shut-down.

void StandInInitFilterManagers() {}
void StandInFreeFilterManagers() {}
