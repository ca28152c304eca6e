/*
 * Wraps creation, pause broadcast and display update so that each call is noted in file-wide state
 * and then passed on with its arguments unchanged. The state is shared by all frames, and only the
 * creation list can be emptied, so counters are read as differences.
 */
#include "player/app/TracedCalls.h"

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
std::vector<TracedCreateRequest> g_createRequests;
int g_pauseBroadcasts = 0, g_continueBroadcasts = 0;
int g_displayCount = 0;
} // namespace


// ---- Objects and display.

int32_t TracedCreateFrameObject(FrameRunState* frameRunState, uint16_t frameItem, int16_t definition,
                                 int32_t x, int32_t y, int32_t direction, uint16_t flags, int32_t layer,
                                 int32_t slot) {
    // Noted first, so a creation that fails is listed as well.
    g_createRequests.push_back({frameItem, definition, flags});
    return CreateFrameObject(frameRunState, frameItem, definition, x, y, direction, flags, layer, slot);
}
// The reference follows the live list; a later creation may move the elements.
const std::vector<TracedCreateRequest>& TracedCreateRequests() {
    return g_createRequests;
}
void TracedClearCreateRequests() {
    g_createRequests.clear();
}
void TracedObjectChanged(FrameRunState* frameRunState, int32_t number) {
    ObjectHeader* object = ObjectByNumber(frameRunState, number);
    if (object && object->updateRoutine) object->updateRoutine(object);
}

void TracedBroadcastPause(FrameRunState* frameRunState, bool pause) {
    // The conditional picks the counter variable itself, and the increment applies to that one.
    ++(pause ? g_pauseBroadcasts : g_continueBroadcasts);
    BroadcastToObjects(frameRunState, nullptr, pause ? kBroadcastPause : kBroadcastContinue, nullptr, 0);
}
int TracedPauseBroadcasts(bool pause) {
    return pause ? g_pauseBroadcasts : g_continueBroadcasts;
}

void TracedUpdateDisplay(FrameRunState* frameRunState) {
    // Raised before the null test, so calls without a frame state count too.
    ++g_displayCount;
    if (frameRunState) UpdateDisplay(frameRunState);
}
int TracedDisplayCount() {
    return g_displayCount;
}

