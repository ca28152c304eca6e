#include "player/app/AppRelease.h"

#include "platform/Files.h"
#include "player/app/FrameLoader.h"
#include "player/app/GlobalObjectStore.h"
#include "player/display/ResourceBanks.h"
#include "player/movement/MovementPlugins.h"
#include "player/objects/FontCache.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerHooks.h"

#include <vector>

namespace {
// Data files of main applications: they stay open until the player ends.
std::vector<ZsInputFile> g_keptDataFiles;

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

void FreeAppList() {
    while (!g_player.apps.empty()) FreeApplication(g_player.apps.back());
    std::vector<AppRecord*>().swap(g_player.apps);
    for (ZsInputFile file : g_keptDataFiles) ZsFileClose(file);
    g_keptDataFiles.clear();
    FreeObjectFonts(); // the cache lives as long as the applications
}

void FreeApplication(AppRecord* app) {
    if (!app) return;
    AppRecord* previous = SetCurrentApp(app);

    // At shut-down the library's instance goes before the records still listed: their items
    // went with it, and nothing may reach it through them.
    if (app->bank != g_player.instance) app->bank = nullptr;
    // The screen goes back to the desktop's with the application that switched it.
    if (!app->parent) Shell().leaveFullScreen();
    Shell().freeAppMenu(app);
    StopApplicationSounds(app); // nothing plays on from a bank that goes
    // A frame still open goes first: its sprites show bank images.
    if (app->currentFrame) FreeFrame(app, app->currentFrame);
    // The banks hold every reference to their items, so they go whole before the definitions
    // that named them; a release that comes after is refused by the banks. Definitions go
    // before the plug-ins that serve them (they hear of it).
    ReleaseAllResources(app);
    FreeObjectDefinitions(app);
    UnloadExtensions(app);
    UnloadMovementPlugins(app); // after the definitions, whose plug-in objects it made
    FreeGlobalObjectStore(app);
    if (app->frameWindowMade) Shell().destroyFrameWindow(app);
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
    DeleteRecord(app);
}
