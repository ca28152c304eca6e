#include "player/runtime/Provisional.h"

#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerGlobals.h"

#include "player/runtime/AppDisplay.h"
#include "player/runtime/AppStateMachine.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/FrameDefinition.h"

#include <deque>
#include <utility>

namespace {
// Something for the main window's handle to point at while no real window exists.
int g_mainWindowStandIn;
std::deque<std::pair<int16_t, int32_t>> g_postedRequests;
} // namespace

int ProvisionalCreateMainWindow() {
    g_player.mainWindow = &g_mainWindowStandIn;
    return 0;
}

void ProvisionalDestroyMainWindow() {
    g_player.mainWindow = nullptr;
    g_player.mainWindowOptionA = g_player.mainWindowOptionB = 0;
}

int ProvisionalCreateFrameWindow(AppRecord* app, void*, uint32_t, uint32_t) {
    app->frameWindowMade = true;
    app->frameWindow = app;
    return 0;
}

void ProvisionalDestroyFrameWindow(AppRecord* app) {
    app->frameWindowMade = false;
    app->frameWindow = nullptr;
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

int ProvisionalOpenFrame(AppRecord* app) {
    if (!app->currentFrame || app->currentFrameNumber != app->nextFrame) {
        if (app->nextFrame < 0 || size_t(app->nextFrame) >= app->frameOffsets.size() ||
            app->frameOffsets[size_t(app->nextFrame)] <= 0)
            return kErrorFile;
        ProvisionalFreeFrame(app);
        app->currentFrame = new FrameDefinition;
        app->currentFrame->number = app->nextFrame;
    }
    app->currentFrameNumber = app->nextFrame;
    app->currentFrame->endRequest = 0;
    app->currentFrame->endArgument = 0;
    if (g_player.currentApp == app) g_player.currentFrame = app->currentFrame;
    StartAppClock(app);
    app->state = kAppStateRunning;
    BroadcastStartFrame(app, app->currentFrameNumber);
    return 0;
}

void ProvisionalFreeFrame(AppRecord* app) {
    if (g_player.currentFrame == app->currentFrame) g_player.currentFrame = nullptr;
    delete app->currentFrame;
    app->currentFrame = nullptr;
}

int16_t ProvisionalRunFrameLoop(int32_t* argument) {
    *argument = 0;
    if (g_postedRequests.empty()) return kRequestNextFrame;
    auto [request, value] = g_postedRequests.front();
    g_postedRequests.pop_front();
    *argument = value;
    return request;
}

void ProvisionalPostLoopRequest(int16_t request, int32_t argument) {
    g_postedRequests.emplace_back(request, argument);
}
void ProvisionalClearLoopRequests() {
    g_postedRequests.clear();
}

int ProvisionalStartFadeOut(AppRecord*) {
    return 0;
}
int ProvisionalStepFade(AppRecord*) {
    return 0;
}
void ProvisionalKillModalTimer() {}

int ProvisionalRegisterWindowClasses() {
    return 0;
}
void ProvisionalInitFilterManagers() {}
void ProvisionalFreeFilterManagers() {}
