#pragma once
// Calls of the application runtime into other parts of the player that pass through here only to
// count or keep what they did, for the tests (creations, pause broadcasts, display updates). Each
// does exactly what the real call does. Those the layers below make are theirs
// (player/display/TracedResources.h); they are seen here too.
#include "player/display/TracedResources.h"
#include "player/runtime/ObjectDefinition.h"

#include <cstdint>
#include <vector>

struct AppRecord;
struct FrameRunState;
struct ZsSurface;

// ---- Objects and display.

// What a creation asked for, kept for who wants to know.
struct TracedCreateRequest {
    uint16_t frameItem;
    int16_t definition;
    uint16_t flags;
};
// CreateFrameObject, with the request kept.
int32_t TracedCreateFrameObject(FrameRunState* frameRunState, uint16_t frameItem, int16_t definition,
                                int32_t x, int32_t y, int32_t direction, uint16_t flags, int32_t layer,
                                int32_t slot);
const std::vector<TracedCreateRequest>& TracedCreateRequests();
void TracedClearCreateRequests();
// Tells the display an object changed: its update routine runs.
void TracedObjectChanged(FrameRunState* frameRunState, int32_t number);
// PauseRunObject (pause) or ContinueRunObject sent to every extension object; the broadcasts
// are counted.
void TracedBroadcastPause(FrameRunState* frameRunState, bool pause);
int TracedPauseBroadcasts(bool pause);
// UpdateDisplay, the draws counted.
void TracedUpdateDisplay(FrameRunState* frameRunState);
int TracedDisplayCount();
