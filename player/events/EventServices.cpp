/*
 * Small services for the event routines: a random draw, a lookup among the frame's items, path
 * splitting, cursor visibility and a table of default host routines. AppPathPart chooses which
 * path to split and leaves the cutting to PathPart, which works on text alone. The random seed and
 * the cursor count stay in the run state that callers pass in, so these functions hold no state of
 * their own.
 */
#include "player/events/EventServices.h"

#include "platform/Files.h"
#include "platform/Input.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/FrameRandom.h"
#include "player/runtime/PlayerControls.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerServicesHost.h"


#include <cstdlib>
#include <cstring>

int32_t EventRandom(FrameRunState* frameRunState, int32_t n) {
    return FrameRandom(frameRunState->randomSeed, n);
}

int32_t FirstFrameItemOf(FrameRunState* frameRunState, uint16_t objectInfoNumber) {
    const FrameDefinition* frame = frameRunState->frame;
    if (!frame) return -1;
    for (const FrameItem& item : frame->items)
        if (item.definition == objectInfoNumber) return item.handle;
    return -1;
}

// ---- Host facilities ----

std::string PathPart(std::string_view path, int part) {
    std::string_view drive;
    // The drive comes off first, so "C:game.exe", which has no slash, still gives the name "game"
    // and not "C:game".
    if (path.size() >= 2 && path[1] == ':') {
        drive = path.substr(0, 2);
        path.remove_prefix(2);
    }
    // Either slash separates, and the directory keeps its last one: "C:\v1.2\a.b.exe" splits into
    // "C:", "\v1.2\" and "a.b". The dot is searched in the name only, so one in a folder cuts
    // nothing.
    const size_t slash = path.find_last_of("\\/");
    const std::string_view directory = slash == std::string_view::npos ? "" : path.substr(0, slash + 1);
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (size_t dot = name.find_last_of('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    switch (part) {
        case 1: return std::string(drive);
        case 2: return std::string(directory);
        case 3: return std::string(drive) + std::string(directory);
        case 4: return std::string(name);
        default: return {};
    }
}

std::string EmbeddedFilePath(const char* name) {
    // The length is capped at kPathBufferSize, so a name that fills its buffer without a
    // terminator is not read beyond it.
    const EmbeddedFile* file =
        name ? FindEmbeddedFile(std::string_view(name, strnlen(name, kPathBufferSize))) : nullptr;
    return file ? file->tempCopy : std::string();
}

EventHost DefaultEventHost() {
    EventHost host;
    host.menuState = [](FrameRunState*, uint32_t) { return -1; };
    host.enableMenuItem = [](FrameRunState*, uint32_t, bool) {};
    host.checkMenuItem = [](FrameRunState*, uint32_t, bool) {};
    host.menuBarShown = [](FrameRunState*) { return false; };
    host.showMenuBar = [](FrameRunState*, bool) {};
    host.postMenuCommand = [](FrameRunState*, uint32_t) {};
    host.requestFullScreen = [](FrameRunState*) {};
    host.requestWindowed = [](FrameRunState*) {};
    host.startProgram = [](const std::vector<std::string>&) { return int64_t(-1); };
    host.pauseFrame = [](FrameRunState*) {};
    host.resumeFrame = [](FrameRunState*) {};
    host.commandLine = [] { return std::string(); };
    host.keyDown = [](FrameRunState* f, int key) { return GetPlayerKeyState(f, key) < 0; };
    host.mouseButtonReached = [](FrameRunState*, uint16_t) {};
    host.playInputRecording = [](FrameRunState*, const char*) {};
    return host;
}

std::string AppPathPart(FrameRunState* frameRunState, int part) {
    // Answered before any application is looked up, so it works without one. An empty folder stays
    // empty instead of turning into a lone backslash.
    if (part == 5) {
        std::string folder = g_player.pluginFolder;
        if (!folder.empty() && folder.back() != '\\') folder += '\\';
        return folder;
    }
    const AppRecord* app = frameRunState && frameRunState->app ? frameRunState->app : g_player.currentApp;
    return app ? PathPart(app->dataFilePath, part) : std::string();
}

void ForceCursorVisible(FrameRunState* s) {
    // Calls repeat until the count reaches 0: from -3 it passes -2 and -1. A count already at 0 or
    // more still rises by one.
    int count = PlShowCursor(true);
    while (count < 0) count = PlShowCursor(true);
    s->cursorShowCount = int16_t(count);
}

void ForceCursorHidden(FrameRunState* s) {
    // The mirror case stops at the first negative count: from 2 it passes 1 and 0 and ends at -1.
    int count = PlShowCursor(false);
    while (count >= 0) count = PlShowCursor(false);
    s->cursorShowCount = int16_t(count);
}
