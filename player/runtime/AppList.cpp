#include "player/runtime/AppList.h"

#include "platform/Files.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/FrameLoader.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/objects/ResourceBanks.h"
#include "player/runtime/Provisional.h"
#include "player/runtime/TempFolders.h"
#include "player/shell/FrameWindow.h"
#include "player/sound/SoundPlayback.h"

#include <algorithm>
#include <new>

namespace {
// Data files of main applications: they stay open until the player ends.
std::vector<ZsInputFile> g_keptDataFiles;
const std::string kEmpty;

void DeleteEmbeddedFiles(AppRecord* app) {
    uint32_t cursor = 0;
    while (void* item = ZsListNext(&app->embeddedFiles, &cursor)) {
        auto* file = static_cast<EmbeddedFile*>(item);
        if (!file->tempCopy.empty()) PlDeleteFile(file->tempCopy);
        delete file;
    }
    ZsListFree(&app->embeddedFiles);
}
} // namespace

AppRecord* SetCurrentApp(AppRecord* app) {
    AppRecord* previous = g_player.currentApp;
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
    void* block = nullptr;
    if (!AllocZeroedWithRetry(sizeof(AppRecord), &block)) return nullptr;
    return new (block) AppRecord();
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
    auto it = std::find(apps.begin(), apps.end(), app);
    if (it != apps.end()) apps.erase(it);
    if (apps.empty()) std::vector<AppRecord*>().swap(apps);
}

void FreeAppList() {
    while (!g_player.apps.empty()) FreeApplication(g_player.apps.back());
    std::vector<AppRecord*>().swap(g_player.apps);
    for (ZsInputFile file : g_keptDataFiles) ZsFileClose(file);
    g_keptDataFiles.clear();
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
    if (app->tempFolder.empty()) CreateTempFolder(app->tempFolder); // stays empty on failure
    return app->tempFolder;
}

const std::string& GetAppFileName() {
    return g_player.currentApp ? g_player.currentApp->dataFilePath : kEmpty;
}

void FreeApplication(AppRecord* app) {
    if (!app) return;
    AppRecord* previous = SetCurrentApp(app);

    // At shut-down the library's instance goes before the records still listed: their items
    // went with it, and nothing may reach it through them.
    if (app->bank != g_player.instance) app->bank = nullptr;
    ProvisionalFreeAppMenu(app);
    StopApplicationSounds(app); // nothing plays on from a bank that goes
    ForgetRememberedSounds(app);
    // A frame still open goes first: its sprites show bank images.
    if (app->currentFrame) FreeFrame(app, app->currentFrame);
    // The banks hold every reference to their items, so they go whole before the definitions
    // that named them; a release that comes after is refused by the banks. Definitions go
    // before the plug-ins that serve them (they hear of it).
    ReleaseAllResources(app);
    FreeObjectDefinitions(app);
    UnloadExtensions(app);
    if (app->frameWindowMade) DestroyFrameWindow(app);
    ReleaseGlobalData(app, true);
    if (app->dataFile != kZsNoFile) {
        if (app->parent)
            ZsFileClose(app->dataFile);
        else
            g_keptDataFiles.push_back(app->dataFile);
        app->dataFile = kZsNoFile;
    }
    DeleteEmbeddedFiles(app);
    RemoveApp(app);
    if (!app->tempFolder.empty()) PlRemoveFolder(app->tempFolder);

    SetCurrentApp(nullptr);
    if (previous != app) SetCurrentApp(previous);
    app->~AppRecord();
    FreeAndClear(&app);
}
