/*
 * Answers calls of the application runtime in two ways. Most routines do nothing or return a fixed
 * value, so the caller goes straight on. The others do a small real step or pass the call to the
 * display and object code, and some of these keep a note of it first. The notes live in file-wide
 * variables shared by all applications and frames, so a reader has to compare values before and
 * after, or clear the creation list first.
 */
#include "player/app/StandIns.h"

#include "extension-interface/FrameRunState.h"
#include "player/display/DisplayUpdate.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/display/CreateObject.h"
#include "player/runtime/FrameDefinition.h"
#include "player/app/FrameRun.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/PlayerHooks.h"
#include "platform/Window.h"
#include "zrvs2/ZsWindow.h"

namespace {
// Requests pile up until StandInClearCreateRequests; the three counters below are never set back.
std::vector<StandInCreateRequest> g_createRequests;
int g_pauseBroadcasts = 0, g_continueBroadcasts = 0;
int g_displayCount = 0;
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

void StandInCaptureMouse(FrameRunState*) {}
void StandInReleaseMouseCapture(FrameRunState*) {}
void StandInBuildWindowHookList(FrameRunState*) {}

// ---- Objects and display.

int32_t StandInCreateFrameObject(FrameRunState* frameRunState, uint16_t frameItem, int16_t definition,
                                 int32_t x, int32_t y, int32_t direction, uint16_t flags, int32_t layer,
                                 int32_t slot) {
    // Noted before the creation runs, so the request stays listed whatever CreateFrameObject
    // returns.
    g_createRequests.push_back({frameItem, definition, flags});
    return CreateFrameObject(frameRunState, frameItem, definition, x, y, direction, flags, layer, slot);
}
// Hands out the live list, not a copy: a later creation may move its elements, so references into
// it do not outlast the next request.
const std::vector<StandInCreateRequest>& StandInCreateRequests() {
    return g_createRequests;
}
void StandInClearCreateRequests() {
    g_createRequests.clear();
}
void StandInObjectChanged(FrameRunState* frameRunState, int32_t number) {
    // A number without an object, or an object without an update routine, is passed over.
    ObjectHeader* object = ObjectByNumber(frameRunState, number);
    if (object && object->updateRoutine) object->updateRoutine(object);
}

void StandInBroadcastPause(FrameRunState* frameRunState, bool pause) {
    // The conditional yields the counter itself, so the increment lands on the chosen one: pause
    // true raises g_pauseBroadcasts and leaves the other alone.
    ++(pause ? g_pauseBroadcasts : g_continueBroadcasts);
    BroadcastToObjects(frameRunState, nullptr, pause ? kBroadcastPause : kBroadcastContinue, nullptr, 0);
}
int StandInPauseBroadcasts(bool pause) {
    return pause ? g_pauseBroadcasts : g_continueBroadcasts;
}

void StandInUpdateDisplay(FrameRunState* frameRunState) {
    // Counts calls: one with a null frame state is counted too, though nothing is drawn.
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

// No transition runs: the fade-in ends at once, and what waited for it is made now.
int StandInStartFadeIn(AppRecord* app, ZsSurface*) {
    // Without a current frame that has a run state there are no deferred objects to make, and the
    // answer is the same 0.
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

// ---- Menu images and object fonts.

void StandInCountMenuImages(AppRecord*, ResourceUseArrays*, bool) {}
void StandInRemapMenuImages(AppRecord*, ResourceUseArrays*) {}

// ---- Start-up and shut-down.

void StandInInitFilterManagers() {}
void StandInFreeFilterManagers() {}
