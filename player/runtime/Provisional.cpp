#include "player/runtime/Provisional.h"

#include "extension-interface/FrameRunState.h"
#include "platform/Window.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/FrameRun.h"
#include "player/runtime/MessagePump.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/objects/BackdropEntry.h"
#include "player/objects/DisplayUpdate.h"
#include "player/objects/FrameDisplay.h"
#include "player/objects/ResourceBanks.h"
#include "player/runtime/AppList.h"
#include "player/runtime/CreateObject.h"
#include "player/runtime/ObjectList.h"
#include "player/shell/FrameWindow.h"
#include "player/shell/MainWindow.h"
#include "player/shell/WindowClasses.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsSurface.h"
#include "zrvs2/ZsWindow.h"

#include <array>
#include <new>
#include <unordered_map>

namespace {
std::string g_mainWindowTitle;
std::vector<ProvisionalCreateRequest> g_createRequests;
int g_pauseBroadcasts = 0, g_continueBroadcasts = 0;
int g_displayCount = 0;
// Which bank items are loaded, by type.
std::array<std::vector<bool>, 4> g_loadedResources;

} // namespace

// ---- The shell: the main window is the shell's (player/shell/MainWindow.h).

namespace {
PlWindow* MainWindow() {
    return static_cast<PlWindow*>(g_player.mainWindow);
}
} // namespace

// Start-up registers the window classes; an application loaded without it (by a tool or a test)
// has them registered here. A class that exists already stays as it is.
int ProvisionalCreateMainWindow() {
    g_mainWindowTitle.clear();
    RegisterWindowClasses();
    return CreateMainWindow();
}

void ProvisionalDestroyMainWindow() {
    DestroyMainWindow();
    g_player.mainWindowOptionA = g_player.mainWindowOptionB = 0;
    g_mainWindowTitle.clear();
}

bool ProvisionalMainWindowVisible() {
    return MainWindowVisible();
}

void ProvisionalShowMainWindow(bool maximised) {
    if (AppRecord* app = g_player.currentApp) SizeMainWindow(RootApp(app));
    ShowMainWindow(maximised);
}
void ProvisionalUpdateMainWindowStyle(AppRecord* app) {
    UpdateMainWindowStyle(app);
    SizeMainWindow(app);
}

void ProvisionalSetMainWindowTitle(const std::string& title) {
    g_mainWindowTitle = title;
    if (g_player.mainWindow) PlSetWindowText(MainWindow(), title);
}
const std::string& ProvisionalMainWindowTitle() {
    return g_mainWindowTitle;
}

uint32_t ProvisionalMainWindowOption(int command, uint32_t value) {
    switch (command) {
        case 2: g_player.mainWindowOptionA = value; return value;
        case 4: return g_player.mainWindowOptionA;
        case 9: return g_player.mainWindowOptionB;
        case 10: g_player.mainWindowOptionB = value; return value;
        default: return 0;
    }
}

int ProvisionalEnterFullScreen(int) {
    return 0;
}
ZsSurface* ProvisionalFullScreenSurface() {
    return nullptr;
}

void ProvisionalLoadAppMenu(AppRecord* app) {
    app->menu = nullptr;
}
void ProvisionalFreeAppMenu(AppRecord* app) {
    app->menu = nullptr;
}
void ProvisionalRemoveMenuCommand(AppRecord*, int) {}

bool ProvisionalJoystickPosition(int) {
    return false;
}
void ProvisionalFlushInputMessages() {
    FlushInputMessages();
}
void ProvisionalCaptureMouse(FrameRunState*) {}
void ProvisionalReleaseMouseCapture(FrameRunState*) {}
void ProvisionalBuildWindowHookList(FrameRunState*) {}

// ---- The frame window: the shell's (player/shell/FrameWindow.h). What the frame code set on it
// is also kept here, for who wants to know.

namespace {
std::unordered_map<const AppRecord*, ProvisionalFrameWindow>& Shadows() {
    static auto* shadows = new std::unordered_map<const AppRecord*, ProvisionalFrameWindow>;
    return *shadows;
}
} // namespace

int ProvisionalCreateFrameWindow(AppRecord* app, void* parent, uint32_t style, uint32_t extraStyle) {
    if (int rc = CreateFrameWindow(app, static_cast<PlWindow*>(parent), style, extraStyle)) return rc;
    Shadows()[app] = {};
    return 0;
}

// The window keeps the last surface given to it; it goes with the window.
void ProvisionalDestroyFrameWindow(AppRecord* app) {
    if (ZsWindow* window = FrameWindowObject(app))
        if (ZsSurface* surface = ZsWindowSetSurface(window, nullptr)) ZsSurfaceDelete(surface);
    DestroyFrameWindow(app);
    Shadows().erase(app);
}

ProvisionalFrameWindow* ProvisionalFrameWindowOf(const AppRecord* app) {
    auto found = Shadows().find(app);
    return found == Shadows().end() || !FrameWindowObject(app) ? nullptr : &found->second;
}

ZsSurface* ProvisionalFrameWindowSurface(const AppRecord* app) {
    return ZsWindowGetSurface(FrameWindowObject(app));
}

// The window takes the new surface; whoever set the old one deletes it.
void ProvisionalFrameWindowSetSurface(AppRecord* app, ZsSurface* surface) {
    ZsWindowSetSurface(FrameWindowObject(app), surface);
    if (ProvisionalFrameWindow* window = ProvisionalFrameWindowOf(app)) window->surface = surface;
}

void ProvisionalFrameWindowOption(AppRecord* app, int option, uint32_t value) {
    ZsWindowOption(FrameWindowObject(app), option, 0, intptr_t(value));
    ProvisionalFrameWindow* window = ProvisionalFrameWindowOf(app);
    if (window && option == 1) window->spriteCapacity = value;
}

void ProvisionalEnableFrameRefresh(AppRecord* app, bool enabled) {
    ZsWindowEnableRefresh(FrameWindowObject(app), enabled ? 1 : 0);
    if (ProvisionalFrameWindow* window = ProvisionalFrameWindowOf(app)) window->refreshEnabled = enabled;
}

bool ProvisionalFrameWindowVisible(const AppRecord* app) {
    PlWindow* window = FrameWindowHandle(app);
    return window && (PlGetWindowStyle(window) & kPlStyleVisible);
}

void ProvisionalShowFrameWindow(AppRecord* app) {
    if (PlWindow* window = FrameWindowHandle(app)) PlShowWindow(window, kPlShowNormal);
    if (ProvisionalFrameWindow* window = ProvisionalFrameWindowOf(app)) window->visible = true;
}
void ProvisionalPlaceFrameWindow(AppRecord* app) {
    PlaceFrameWindow(app);
}
void ProvisionalPlaceSubAppWindow(AppRecord* app, FrameDefinition*) {
    PlaceFrameWindow(app);
    ProvisionalShowFrameWindow(app);
}

void ProvisionalSetFrameWindowTitle(AppRecord* app, const std::string& title) {
    if (PlWindow* window = FrameWindowHandle(app)) PlSetWindowText(window, title);
    if (ProvisionalFrameWindow* window = ProvisionalFrameWindowOf(app)) window->title = title;
}

void ProvisionalSetScrollArea(AppRecord* app, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              uint32_t value) {
    ZsWindowSetScrollArea(FrameWindowObject(app), left, top, right, bottom, int(value));
    if (ProvisionalFrameWindow* window = ProvisionalFrameWindowOf(app)) {
        window->scrollAreaSet = true;
        window->scroll[0] = left;
        window->scroll[1] = top;
        window->scroll[2] = right;
        window->scroll[3] = bottom;
        window->scrollValue = value;
    }
}

void ProvisionalSetScrollMargins(AppRecord* app, int32_t x, int32_t y, uint32_t value) {
    ZsWindowSetScrollMargins(FrameWindowObject(app), x, y, int(value));
    if (ProvisionalFrameWindow* window = ProvisionalFrameWindowOf(app)) {
        window->scrollAreaSet = false;
        window->scroll[0] = x;
        window->scroll[1] = y;
        window->scroll[2] = window->scroll[3] = 0;
        window->scrollValue = value;
    }
}

void ProvisionalClearScrollArea(AppRecord* app) {
    ZsWindowClearScrollArea(FrameWindowObject(app));
    if (ProvisionalFrameWindow* window = ProvisionalFrameWindowOf(app)) {
        window->scrollAreaSet = false;
        for (int32_t& v : window->scroll) v = 0;
        window->scrollValue = 0;
    }
}

void ProvisionalDeleteAllSprites(AppRecord* app) {
    ZsWindowDeleteAllSprites(FrameWindowObject(app));
}
void ProvisionalResetSprites(AppRecord* app) {
    ZsWindowResetSprites(FrameWindowObject(app), 1);
}
// The sprite may be gone already (every sprite deleted before): the window checks it is its own.
void ProvisionalDeleteSpriteNow(ZsSprite* sprite) {
    ZsSpriteDeleteNow(FrameWindowObject(GetCurrentApp()), sprite);
}
void ProvisionalDeleteBackdropSprites(FrameDefinition* frame, int32_t layer) {
    if (!frame || layer < 0 || size_t(layer) >= frame->layers.size()) return;
    ZsWindow* window = FrameWindowObject(GetCurrentApp());
    for (void* entry : frame->layers[size_t(layer)].backdrops)
        if (entry)
            for (ZsSprite*& sprite : static_cast<BackdropEntry*>(entry)->sprites) {
                ZsSpriteDeleteNow(window, sprite);
                sprite = nullptr;
            }
}
void ProvisionalRemoveAllSprites(FrameRunState* frameRunState) {
    RemoveAllSprites(frameRunState);
}
void ProvisionalRecreateAllSprites(FrameRunState* frameRunState) {
    RecreateAllSprites(frameRunState);
}

std::vector<uint8_t> ProvisionalPaletteLoad(const ZsPaletteEntry*) {
    return {};
}
std::vector<uint8_t> ProvisionalPaletteMapping(AppRecord*, const ZsPaletteEntry*) {
    return {};
}

// ---- Objects and display.

int32_t ProvisionalCreateFrameObject(FrameRunState* frameRunState, uint16_t frameItem, int16_t definition,
                                     int32_t x, int32_t y, int32_t direction, uint16_t flags, int32_t layer,
                                     int32_t slot) {
    g_createRequests.push_back({frameItem, definition, flags});
    return CreateFrameObject(frameRunState, frameItem, definition, x, y, direction, flags, layer, slot);
}
const std::vector<ProvisionalCreateRequest>& ProvisionalCreateRequests() {
    return g_createRequests;
}
void ProvisionalClearCreateRequests() {
    g_createRequests.clear();
}
void ProvisionalDestroyFrameObject(FrameRunState* frameRunState, int32_t number, bool fast) {
    DestroyFrameObject(frameRunState, number, fast);
}
void ProvisionalRedisplayChangedObjects(FrameRunState* frameRunState) {
    RedisplayChangedObjects(frameRunState);
}
void ProvisionalDestroyMarkedObjects(FrameRunState* frameRunState) {
    DestroyMarkedObjects(frameRunState);
}
void ProvisionalObjectChanged(FrameRunState* frameRunState, int32_t number) {
    ObjectHeader* object = ObjectByNumber(frameRunState, number);
    if (object && object->updateRoutine) object->updateRoutine(object);
}

void ProvisionalBroadcastPause(FrameRunState* frameRunState, bool pause) {
    ++(pause ? g_pauseBroadcasts : g_continueBroadcasts);
    BroadcastToObjects(frameRunState, nullptr, pause ? kBroadcastPause : kBroadcastContinue, nullptr, 0);
}
int ProvisionalPauseBroadcasts(bool pause) {
    return pause ? g_pauseBroadcasts : g_continueBroadcasts;
}

void ProvisionalUpdateDisplay(FrameRunState* frameRunState) {
    ++g_displayCount;
    if (frameRunState) UpdateDisplay(frameRunState);
}
int ProvisionalDisplayCount() {
    return g_displayCount;
}
void ProvisionalRedrawFrame(FrameRunState* frameRunState, uint32_t options) {
    if (frameRunState) RedrawFrame(frameRunState, options);
}
void ProvisionalClearDeferredDraws(FrameRunState* frameRunState) {
    if (frameRunState) ClearDeferredDrawQueue(frameRunState);
}
void ProvisionalResetAllLayers(FrameRunState*) {}
void ProvisionalResetAllLayersAndSounds(FrameRunState*, bool) {}
void ProvisionalStopAllSamples() {}
void ProvisionalStopAllMusic() {}
void ProvisionalReadPlayerControls(FrameRunState*) {}
void ProvisionalCompleteDirectionTable(uint8_t*, uint32_t, uint32_t) {}
void ProvisionalStoreGlobalObjects(FrameRunState*) {}
void ProvisionalRestoreGlobalObjects(FrameRunState*) {}

// ---- Input recording, saved positions.

uint16_t ProvisionalStartRecording(FrameRunState*) {
    return 0;
}
void ProvisionalFinishRecording(FrameRunState*) {}
void ProvisionalRecordLoop(FrameRunState*) {}
void ProvisionalPlayLoop(FrameRunState*) {}
bool ProvisionalPositionWaiting(const AppRecord*) {
    return false;
}
int32_t ProvisionalAskPositionFile(FrameRunState*) {
    return -1;
}
int ProvisionalLoadPositionFile(FrameRunState*) {
    return 0;
}
void ProvisionalSavePosition(FrameRunState*) {}

// ---- Plug-ins.

void ProvisionalCreatePluginMovement(AppRecord*, ObjectDefinition*, uint32_t, const char*, uint32_t,
                                     const uint8_t*, uint32_t) {}
void ProvisionalFreePluginMovements(AppRecord*, ObjectDefinition*) {}
// No transition runs: the fade-in ends at once, and what waited for it is made now.
int ProvisionalStartFadeIn(AppRecord* app, ZsSurface*) {
    if (app->currentFrame && app->currentFrame->runState) CreateDeferredObjects(app->currentFrame->runState);
    return 0;
}
int ProvisionalStartFadeOut(AppRecord*) {
    return 0;
}
int ProvisionalStepFade(AppRecord*) {
    return 0;
}
void ProvisionalKillModalTimer() {}

// ---- Resource banks.

// The banks' own arrays are the uses of each type; the loaded flags are kept for who asks.
namespace {
intptr_t CountsOf(intptr_t arrays) {
    return arrays ? reinterpret_cast<intptr_t>(&reinterpret_cast<ResourceUseArrays*>(arrays)->uses) : 0;
}
// The words counted since the arrays were made, whether or not the banks hold such items.
std::array<std::vector<bool>, 4> g_askedResources;
void NoteAsked(const uint16_t* item, intptr_t type) {
    if (!item || type < 0 || type >= 4 || *item == 0xFFFF) return;
    std::vector<bool>& asked = g_askedResources[size_t(type)];
    if (asked.size() <= *item) asked.resize(size_t(*item) + 1, false);
    asked[*item] = true;
}
void NoteUsed(bool keep) {
    for (size_t t = 0; t < 4; ++t) {
        if (!keep) g_loadedResources[t].clear();
        if (g_loadedResources[t].size() < g_askedResources[t].size())
            g_loadedResources[t].resize(g_askedResources[t].size(), false);
        for (size_t i = 0; i < g_askedResources[t].size(); ++i)
            if (g_askedResources[t][i]) g_loadedResources[t][i] = true;
    }
}
} // namespace

bool ProvisionalAllocResourceUses(ResourceUseArrays* arrays) {
    for (std::vector<bool>& asked : g_askedResources) asked.clear();
    return PrepareResourceUseCounts(GetCurrentApp(), &arrays->uses);
}

intptr_t ProvisionalCountResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t b) {
    NoteAsked(item, type);
    return CountResourceUse(item, type, CountsOf(arrays), b);
}

intptr_t ProvisionalCountKeptResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t b) {
    NoteAsked(item, type);
    return CountResourceHandleUse(item, type, CountsOf(arrays), b);
}

intptr_t ProvisionalRemapResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t b) {
    return RemapResourceHandle(item, type, CountsOf(arrays), b);
}

void ProvisionalUpdateFrameResources(AppRecord* app, ResourceUseArrays* arrays) {
    NoteUsed(false);
    UpdateFrameResources(app, &arrays->uses);
}

void ProvisionalAddResources(AppRecord* app, ResourceUseArrays* arrays) {
    NoteUsed(true);
    AddResources(app, &arrays->uses);
}

bool ProvisionalResourceLoaded(int type, uint32_t item) {
    if (type < 0 || type >= 4) return false;
    const std::vector<bool>& loaded = g_loadedResources[size_t(type)];
    return item < loaded.size() && loaded[item];
}

void ProvisionalCountMenuImages(AppRecord*, ResourceUseArrays*, bool) {}
void ProvisionalRemapMenuImages(AppRecord*, ResourceUseArrays*) {}
void ProvisionalFreeObjectFonts(AppRecord*) {}

// ---- Start-up and shut-down.

void ProvisionalInitFilterManagers() {}
void ProvisionalFreeFilterManagers() {}
