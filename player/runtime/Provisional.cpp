#include "player/runtime/Provisional.h"

#include "extension-interface/FrameRunState.h"
#include "platform/Window.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/FrameRun.h"
#include "player/runtime/MessagePump.h"
#include "player/runtime/PlayerGlobals.h"
#include "zrvs2/ZsSurface.h"

#include <array>
#include <new>

namespace {
// The main window until the shell makes it: a plain top-level window that shows the frame's
// surface and whose close box ends the application.
constexpr const char* kMainClass = "ZrMainWindowStandIn";
bool g_mainWindowVisible = false;
std::string g_mainWindowTitle;
std::vector<ProvisionalCreateRequest> g_createRequests;
int g_pauseBroadcasts = 0, g_continueBroadcasts = 0;
int g_displayCount = 0;
// Which bank items are loaded, by type.
std::array<std::vector<bool>, 4> g_loadedResources;

std::vector<uint32_t>* UsesOf(intptr_t arrays, intptr_t type) {
    if (!arrays || type < 0 || type >= 4) return nullptr;
    return &reinterpret_cast<ResourceUseArrays*>(arrays)->uses[size_t(type)];
}
} // namespace

// ---- The shell.

namespace {
PlResult MainWindowStandInProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    switch (message) {
        case kPlMsgClose: RequestRootFrameQuit(); return 0;
        case kPlMsgEraseBackground: return 1;
        case kPlMsgPaint: {
            PlPaint paint;
            PlBeginPaint(window, &paint);
            PlEndPaint(window, &paint);
            return 0;
        }
        default: return PlDefWindowProc(window, message, wparam, lparam);
    }
}

PlWindow* MainWindow() {
    return static_cast<PlWindow*>(g_player.mainWindow);
}
} // namespace

int ProvisionalCreateMainWindow() {
    static bool registered = false;
    if (!registered) {
        PlWindowClass windowClass;
        windowClass.name = kMainClass;
        windowClass.procedure = MainWindowStandInProc;
        registered = PlRegisterClass(windowClass);
    }
    PlCreateWindowInfo info;
    info.className = kMainClass;
    info.style = kPlStyleOverlappedWindow;
    PlWindow* window = PlCreateWindow(info);
    if (!window) return 2; // "Window initialization error."
    g_player.mainWindow = window;
    g_mainWindowVisible = false;
    return 0;
}

void ProvisionalDestroyMainWindow() {
    if (g_player.mainWindow) PlDestroyWindow(MainWindow());
    g_player.mainWindow = nullptr;
    g_player.mainWindowOptionA = g_player.mainWindowOptionB = 0;
    g_mainWindowVisible = false;
    g_mainWindowTitle.clear();
}

bool ProvisionalMainWindowVisible() {
    return g_player.mainWindow && g_mainWindowVisible;
}

// The main window's client area takes the frame's display size.
void ProvisionalShowMainWindow(bool maximised) {
    PlWindow* window = MainWindow();
    if (!window) return;
    const AppRecord* app = g_player.currentApp;
    const FrameDefinition* frame = app ? app->currentFrame : nullptr;
    if (frame) {
        PlRect rect{0, 0, frame->displayWidth, frame->displayHeight};
        PlAdjustWindowRect(&rect, PlGetWindowStyle(window), PlGetWindowExStyle(window), false);
        PlSetWindowPos(window, nullptr, 0, 0, rect.Width(), rect.Height(), kPlPosNoMove | kPlPosNoZOrder);
    }
    PlShowWindow(window, maximised ? kPlShowMaximized : kPlShowNormal);
    g_mainWindowVisible = true;
}
void ProvisionalUpdateMainWindowStyle(AppRecord*) {}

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
void ProvisionalFlushInputMessages() {}
void ProvisionalCaptureMouse(FrameRunState*) {}
void ProvisionalReleaseMouseCapture(FrameRunState*) {}
void ProvisionalBuildWindowHookList(FrameRunState*) {}

// ---- The frame window.

int ProvisionalCreateFrameWindow(AppRecord* app, void*, uint32_t, uint32_t) {
    auto* window = new (std::nothrow) ProvisionalFrameWindow;
    if (!window) return 2; // "Window initialization error."
    app->frameWindowMade = true;
    app->frameWindow = window;
    return 0;
}

void ProvisionalDestroyFrameWindow(AppRecord* app) {
    ProvisionalFrameWindow* window = ProvisionalFrameWindowOf(app);
    if (window && window->surface) ZsSurfaceDelete(window->surface);
    delete window;
    app->frameWindowMade = false;
    app->frameWindow = nullptr;
}

ProvisionalFrameWindow* ProvisionalFrameWindowOf(const AppRecord* app) {
    return app && app->frameWindowMade ? static_cast<ProvisionalFrameWindow*>(app->frameWindow) : nullptr;
}

ZsSurface* ProvisionalFrameWindowSurface(const AppRecord* app) {
    ProvisionalFrameWindow* window = ProvisionalFrameWindowOf(app);
    return window ? window->surface : nullptr;
}

// The window takes the new surface; whoever set the old one deletes it.
void ProvisionalFrameWindowSetSurface(AppRecord* app, ZsSurface* surface) {
    if (ProvisionalFrameWindow* window = ProvisionalFrameWindowOf(app)) window->surface = surface;
}

void ProvisionalFrameWindowOption(AppRecord* app, int option, uint32_t value) {
    ProvisionalFrameWindow* window = ProvisionalFrameWindowOf(app);
    if (window && option == 1) window->spriteCapacity = value;
}

void ProvisionalEnableFrameRefresh(AppRecord* app, bool enabled) {
    if (ProvisionalFrameWindow* window = ProvisionalFrameWindowOf(app)) window->refreshEnabled = enabled;
}

bool ProvisionalFrameWindowVisible(const AppRecord* app) {
    ProvisionalFrameWindow* window = ProvisionalFrameWindowOf(app);
    return window && window->visible;
}

void ProvisionalShowFrameWindow(AppRecord* app) {
    if (ProvisionalFrameWindow* window = ProvisionalFrameWindowOf(app)) window->visible = true;
}
void ProvisionalPlaceFrameWindow(AppRecord*) {}
void ProvisionalPlaceSubAppWindow(AppRecord* app, FrameDefinition*) {
    ProvisionalShowFrameWindow(app);
}

void ProvisionalSetFrameWindowTitle(AppRecord* app, const std::string& title) {
    if (ProvisionalFrameWindow* window = ProvisionalFrameWindowOf(app)) window->title = title;
}

void ProvisionalSetScrollArea(AppRecord* app, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              uint32_t value) {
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
    if (ProvisionalFrameWindow* window = ProvisionalFrameWindowOf(app)) {
        window->scrollAreaSet = false;
        window->scroll[0] = x;
        window->scroll[1] = y;
        window->scroll[2] = window->scroll[3] = 0;
        window->scrollValue = value;
    }
}

void ProvisionalClearScrollArea(AppRecord* app) {
    if (ProvisionalFrameWindow* window = ProvisionalFrameWindowOf(app)) {
        window->scrollAreaSet = false;
        for (int32_t& v : window->scroll) v = 0;
        window->scrollValue = 0;
    }
}

void ProvisionalDeleteAllSprites(AppRecord*) {}
void ProvisionalResetSprites(AppRecord*) {}
void ProvisionalDeleteSpriteNow(ZsSprite*) {}
void ProvisionalDeleteBackdropSprites(FrameDefinition*, int32_t) {}
void ProvisionalRemoveAllSprites(FrameRunState*) {}
void ProvisionalRecreateAllSprites(FrameRunState*) {}

std::vector<uint8_t> ProvisionalPaletteLoad(const ZsPaletteEntry*) {
    return {};
}
std::vector<uint8_t> ProvisionalPaletteMapping(AppRecord*, const ZsPaletteEntry*) {
    return {};
}

// ---- Objects and display.

int32_t ProvisionalCreateFrameObject(FrameRunState*, uint16_t frameItem, int16_t definition, int32_t, int32_t,
                                     int32_t, uint16_t flags, int32_t, int32_t) {
    g_createRequests.push_back({frameItem, definition, flags});
    return -1;
}
const std::vector<ProvisionalCreateRequest>& ProvisionalCreateRequests() {
    return g_createRequests;
}
void ProvisionalClearCreateRequests() {
    g_createRequests.clear();
}
void ProvisionalDestroyFrameObject(FrameRunState*, int32_t, bool) {}
void ProvisionalRedisplayChangedObjects(FrameRunState*) {}
void ProvisionalDestroyMarkedObjects(FrameRunState*) {}
void ProvisionalObjectChanged(FrameRunState*, int32_t) {}

void ProvisionalBroadcastPause(FrameRunState*, bool pause) {
    ++(pause ? g_pauseBroadcasts : g_continueBroadcasts);
}
int ProvisionalPauseBroadcasts(bool pause) {
    return pause ? g_pauseBroadcasts : g_continueBroadcasts;
}

// The frame's surface is shown in the main window as it stands.
void ProvisionalUpdateDisplay(FrameRunState* frameRunState) {
    ++g_displayCount;
    const AppRecord* app = frameRunState ? frameRunState->app : nullptr;
    const ZsSurface* surface = app && !app->parent ? ProvisionalFrameWindowSurface(app) : nullptr;
    if (surface && surface->pixels && g_player.mainWindow)
        PlPresent(MainWindow(), surface->pixels, surface->width, surface->height,
                  int(surface->stride * ptrdiff_t(sizeof(ZsPixel))));
}
int ProvisionalDisplayCount() {
    return g_displayCount;
}
void ProvisionalRedrawFrame(FrameRunState*, uint32_t) {}
void ProvisionalClearDeferredDraws(FrameRunState*) {}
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

bool ProvisionalAllocResourceUses(ResourceUseArrays* arrays) {
    try {
        for (std::vector<uint32_t>& uses : arrays->uses) uses.assign(kProvisionalBankItems + 1, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

intptr_t ProvisionalCountResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t) {
    std::vector<uint32_t>* uses = UsesOf(arrays, type);
    if (uses && *item < uses->size()) ++(*uses)[*item];
    return 0;
}

intptr_t ProvisionalCountKeptResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t b) {
    return ProvisionalCountResource(item, type, arrays, b);
}

intptr_t ProvisionalRemapResource(uint16_t*, intptr_t, intptr_t, intptr_t) {
    return 0;
}

void ProvisionalUpdateFrameResources(AppRecord*, const ResourceUseArrays* arrays) {
    for (size_t t = 0; t < 4; ++t) {
        g_loadedResources[t].assign(arrays->uses[t].size(), false);
        for (size_t i = 0; i < arrays->uses[t].size(); ++i) g_loadedResources[t][i] = arrays->uses[t][i] != 0;
    }
}

void ProvisionalAddResources(AppRecord*, const ResourceUseArrays* arrays) {
    for (size_t t = 0; t < 4; ++t) {
        if (g_loadedResources[t].size() < arrays->uses[t].size())
            g_loadedResources[t].resize(arrays->uses[t].size(), false);
        for (size_t i = 0; i < arrays->uses[t].size(); ++i)
            if (arrays->uses[t][i]) g_loadedResources[t][i] = true;
    }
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
