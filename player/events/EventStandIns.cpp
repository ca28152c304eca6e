/*
 * Minimal versions of what the event engine asks of the rest of the player. Random draws and the
 * item lookup work on the frame's data, while position parameters always answer false. The default
 * host keeps its clipboard text in memory and counts pauses in the run state; its menu, program
 * and path entries give fixed answers or do nothing.
 */
#include "player/events/EventStandIns.h"

#include "player/runtime/FrameDefinition.h"
#include "player/runtime/FrameRandom.h"

#include <cstdlib>
#include <cstring>

int32_t EventRandom(FrameRunState* frameRunState, int32_t n) {
    return FrameRandom(frameRunState->randomSeed, n);
}

bool ReadEventPosition(FrameRunState*, const EventParameter*, int32_t* x, int32_t* y) {
    *x = 0;
    *y = 0;
    return false;
}

// An empty mask returns before the draw, so it leaves the random sequence alone. With mask 0x15
// (directions 0, 2 and 4) and a pick of 1, direction 0 lowers the pick to 0 and direction 2 is
// returned.
int32_t EventDirectionFromMask(FrameRunState* frameRunState, uint32_t mask) {
    int count = __builtin_popcount(mask);
    if (count == 0) return 0;
    int pick = EventRandom(frameRunState, count);
    // The && lets pick drop on allowed directions only.
    for (int direction = 0; direction < 32; ++direction)
        if (mask >> direction & 1 && pick-- == 0) return direction;
    return 0;
}

int32_t FirstFrameItemOf(FrameRunState* frameRunState, uint16_t objectInfoNumber) {
    const FrameDefinition* frame = frameRunState->frame;
    if (!frame) return -1;
    for (const FrameItem& item : frame->items)
        if (item.definition == objectInfoNumber) return item.handle;
    return -1;
}

// ---- Host facilities ----

namespace {

// Returned by reference, so the clipboard routines below all share one string, built on first use.
std::string& OwnClipboard() {
    static std::string text;
    return text;
}

} // namespace

EventHost DefaultEventHost() {
    // The members start uninitialized, so a routine added to EventHost needs an assignment here
    // too.
    EventHost host;
    host.menuState = [](FrameRunState*, uint32_t) { return -1; };
    host.enableMenuItem = [](FrameRunState*, uint32_t, bool) {};
    host.checkMenuItem = [](FrameRunState*, uint32_t, bool) {};
    host.menuBarShown = [](FrameRunState*) { return false; };
    host.showMenuBar = [](FrameRunState*, bool) {};
    host.postMenuCommand = [](FrameRunState*, uint32_t) {};
    host.clipboardHasText = [] { return !OwnClipboard().empty(); };
    host.clipboardText = [] { return OwnClipboard(); };
    host.setClipboardText = [](const std::string& text) {
        OwnClipboard() = text;
        return true;
    };
    host.startProgram = [](const std::vector<std::string>&) { return int64_t(-1); };
    host.programRunning = [](int64_t) { return false; };
    host.pumpMessagesAndWait = [](FrameRunState*, int) {};
    host.showMainWindow = [](FrameRunState*, bool) {};
    host.pauseFrame = [](FrameRunState* frameRunState) { ++frameRunState->pauseCount; };
    // Pauses nest: two pauses need two resumes, and a surplus resume leaves the count at 0.
    host.resumeFrame = [](FrameRunState* frameRunState) {
        if (frameRunState->pauseCount > 0) --frameRunState->pauseCount;
    };
    host.appPathPart = [](FrameRunState*, int) { return std::string(); };
    host.commandLine = [] { return std::string(); };
    host.embeddedFilePath = [](FrameRunState*, const char*) { return std::string(); };
    host.acquireEmbeddedFile = [](FrameRunState*, const char*) {};
    host.releaseEmbeddedFile = [](FrameRunState*, const char*) {};
    return host;
}

EventHost g_eventHost = DefaultEventHost();
