/*
 * Turns position result codes into messages, confines a file name to the application's folder,
 * counts object definitions and shows warnings; the functions do not call one another.
 */
#include "player/saves/PositionShared.h"

#include "platform/MessageBox.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/Paths.h"
#include "player/runtime/PlayerHooks.h"
#include "player/saves/PositionFile.h"

#include <iterator>

const char* PositionErrorMessage(int code) {
    static const char* const kMessages[] = {
        "",
        "An error has occured while reading the file.",
        "This file is not a ZRV application position file.",
        "This file was not saved by this application.",
        "This file was saved with an incompatible version of ZRV runtime.",
        "This file was saved by a incompatible version of the application.",
        "The current frame is not the same as the saved one.",
    };
    // Zero, negative and too large codes get the general reading error; the empty entry 0 only
    // keeps codes equal to indexes.
    return code > 0 && size_t(code) < std::size(kMessages) ? kMessages[code] : kMessages[1];
}

bool ConfinedPositionPath(const AppRecord* app, const std::string& name, std::string* path) {
    path->clear();
    if (name.empty() || name.size() >= kPathBufferSize) return false;
    if (name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos) return false;
    size_t start = 0;
    // Only a whole part equal to ".." is refused: "a\..\b" fails at its second part, "a..b"
    // passes. After a trailing slash, start equals the size and compare sees an empty part.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    std::string folder = app ? FolderOf(app->dataFilePath) : std::string();
    AppendBackslash(folder);
    *path = folder + name;
    return true;
}

uint32_t CountPositionDefinitions(AppRecord* app) {
    uint32_t n = 0;
    // The next call gets the app, not d, so the walk's place is kept outside this loop.
    for (ObjectDefinition* d = FirstFrameDefinition(app); d; d = NextFrameDefinition(app))
        if (d->kind >= 2) ++n;
    return n;
}

void ShowPositionMessage(FrameRunState* s, const char* text) {
    AppRecord* app = s ? s->app : nullptr;
    // Without a state, an application or the window hook, the box has no owner.
    PlWindow* owner = app && Shell().frameWindowHandle ? Shell().frameWindowHandle(app) : nullptr;
    PlMessageBox(owner, text, app ? app->name : std::string(), kPlBoxIconWarning);
}
