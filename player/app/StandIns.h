#pragma once
// What the application runtime needs from parts of the player that are not built yet, each in
// the least form that lets applications load and frames run. Each says what it stands for;
// headless, every one of them behaves as its real counterpart does with no display. A few calls
// into built parts pass through here as well, only to count or keep what they did for the tests
// (creations, pause broadcasts, display updates). Those the layers below call are theirs
// (player/display/DisplayStandIns.h); they are seen here too.
#include "player/display/DisplayStandIns.h"
#include "player/runtime/ObjectDefinition.h"

#include <cstdint>
#include <vector>

struct AppRecord;
struct FrameRunState;
struct ZsSurface;


// ---- Objects and display (run-time object list, display update, layers, sounds).

// What a creation asked for, kept for who wants to know.
struct StandInCreateRequest {
    uint16_t frameItem;
    int16_t definition;
    uint16_t flags;
};
// CreateFrameObject, with the request kept.
int32_t StandInCreateFrameObject(FrameRunState* frameRunState, uint16_t frameItem, int16_t definition,
                                 int32_t x, int32_t y, int32_t direction, uint16_t flags, int32_t layer,
                                 int32_t slot);
const std::vector<StandInCreateRequest>& StandInCreateRequests();
void StandInClearCreateRequests();
// Stands for telling the display an object changed: its update routine runs.
void StandInObjectChanged(FrameRunState* frameRunState, int32_t number);
// PauseRunObject (pause) or ContinueRunObject sent to every extension object; the broadcasts
// are counted.
void StandInBroadcastPause(FrameRunState* frameRunState, bool pause);
int StandInPauseBroadcasts(bool pause);
// UpdateDisplay, the draws counted.
void StandInUpdateDisplay(FrameRunState* frameRunState);
int StandInDisplayCount();

// ---- Plug-ins.

// ---- Start-up and shut-down steps of other parts of the player.

// Stand for the picture and sound filter managers and their release.
void StandInInitFilterManagers();
void StandInFreeFilterManagers();
