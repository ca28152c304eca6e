/*
 * Builds the player's global state when a session is made with no other alive, and tears it down
 * when that session ends. Sessions made in between share the state and undo only their own loads
 * and their error box setting. Loading goes through a file in the scratch folder, because the
 * loader takes a path.
 */
#include "tests/support/PlayerSession.h"

#include "player/app/AppRelease.h"
#include "player/runtime/AppList.h"
#include "player/app/AppLoader.h"
#include "player/shell/MainWindow.h"
#include "player/shell/WindowClasses.h"
#include "player/transitions/TransitionPlugins.h"
#include "tests/support/AppWriter.h"

#include <algorithm>

namespace zrtest {

namespace {
int g_sessions = 0; // alive at once
} // namespace

PlayerSession::PlayerSession(bool errorMessages) {
    // The count is compared before it rises, so a session is outermost only when none was alive.
    outermost_ = g_sessions++ == 0;
    if (outermost_) {
        g_player = PlayerGlobals{};
        g_player.instance = ZsInstanceCreate(nullptr, 0);
    }
    errorMessagesBefore_ = g_player.errorMessages;
    g_player.errorMessages = errorMessages;
}

PlayerSession::~PlayerSession() {
    --g_sessions;
    // An application already gone from the player's list is skipped, so it is not freed twice.
    if (!outermost_) {
        // Another session plays on: only this one's applications go, each with its windows.
        for (auto app = loaded_.rbegin(); app != loaded_.rend(); ++app)
            if (std::find(g_player.apps.begin(), g_player.apps.end(), *app) != g_player.apps.end())
                FreeApplication(*app);
        g_player.errorMessages = errorMessagesBefore_;
        return;
    }
    FreeAppList();
    FreeTransitionPlugins();
    DestroyMainWindow();
    UnregisterWindowClasses(); // once no window of theirs is left
    // Freed before the reset below, which clears the pointer to it.
    ZsInstanceFree(g_player.instance);
    g_player = PlayerGlobals{};
}

std::string PlayerSession::write(const std::string& name, std::span<const uint8_t> bytes) {
    SaveBytes(scratch.nativeFile(name), bytes);
    return scratch.playerFile(name);
}

AppRecord* PlayerSession::loadMain(std::span<const uint8_t> bytes, int* error) {
    std::string path = write("app.pkd", bytes);
    AppRecord* app = LoadApplication(path.c_str(), 0, nullptr, nullptr, kMainFrameWindowStyle,
                                     kMainFrameWindowExtra, error);
    if (app) loaded_.push_back(app);
    return app;
}

} // namespace zrtest
