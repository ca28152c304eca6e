/*
 * Keeps the loaded applications and the current one in g_player, and answers the lookups that
 * depend on them. The list holds bare pointers, so adding or removing an entry neither creates nor
 * destroys a record. SetCurrentApp also copies the application's frame, run state and frame window
 * into g_player, and a caller can hand its result back to restore the previous application.
 */
#include "player/runtime/AppList.h"

#include "platform/Files.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/TempFolders.h"

#include <algorithm>
#include <new>

namespace {
// Outlives the calls, so the functions below can return a reference to it when there is no current
// application.
const std::string kEmpty;
} // namespace

AppRecord* SetCurrentApp(AppRecord* app) {
    AppRecord* previous = g_player.currentApp;
    // Because of this early return, a frame change within the same application is not copied to
    // g_player here.
    if (app == previous) return previous;
    g_player.currentApp = app;
    g_player.currentFrame = app ? app->currentFrame : nullptr;
    g_player.currentRunState = app && app->currentFrame ? app->currentFrame->runState : nullptr;
    g_player.frameWindow = app ? app->frameWindow : nullptr;
    return previous;
}

AppRecord* GetCurrentApp() {
    return g_player.currentApp;
}

AppRecord* NewAppRecord() {
    return NewWithRetry<AppRecord>();
}

bool AddApp(AppRecord* app) {
    auto& apps = g_player.apps;
    try {
        if (apps.size() == apps.capacity()) apps.reserve(apps.capacity() + 10); // ten more at a time
        apps.push_back(app);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void RemoveApp(AppRecord* app) {
    auto& apps = g_player.apps;
    // Removing an application that is not listed does nothing.
    auto it = std::find(apps.begin(), apps.end(), app);
    if (it != apps.end()) apps.erase(it);
    if (apps.empty()) std::vector<AppRecord*>().swap(apps);
}

AppRecord* RootApp(AppRecord* app) {
    while (app && app->parent) app = app->parent;
    return app;
}

AppRecord* FindAppByWindow(const void* window) {
    if (!window) return nullptr;
    if (window == g_player.mainWindow) return RootApp(g_player.currentApp);
    for (AppRecord* app : g_player.apps)
        if (app->frameWindow == window) return app;
    return nullptr;
}

void* GetAppMenu() {
    AppRecord* app = g_player.currentApp;
    if (!app) return nullptr;
    return app->menu ? app->menu : RootApp(app)->menu;
}

const std::string& GetTempFolder() {
    AppRecord* app = g_player.currentApp;
    if (!app) return kEmpty;
    // A failed attempt leaves the path empty, so the next call tries again.
    if (app->tempFolder.empty()) CreateTempFolder(app->tempFolder); // stays empty on failure
    return app->tempFolder;
}

const std::string& GetAppFileName() {
    return g_player.currentApp ? g_player.currentApp->dataFilePath : kEmpty;
}
