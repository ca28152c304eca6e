#include "player/runtime/Provisional.h"

#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerGlobals.h"

#include <chrono>

namespace {
// Something for the main window's handle to point at while no real window exists.
int g_mainWindowStandIn;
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

uint32_t ProvisionalMilliseconds() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool ProvisionalJoystickPosition(int) {
    return false;
}
