#include "tests/support/PlayerSession.h"

#include "player/app/AppRelease.h"
#include "player/runtime/AppList.h"
#include "player/app/AppLoader.h"
#include "player/shell/MainWindow.h"
#include "player/transitions/TransitionPlugins.h"
#include "tests/support/AppWriter.h"

namespace zrtest {

PlayerSession::PlayerSession(bool errorMessages) {
    g_player = PlayerGlobals{};
    g_player.instance = ZsInstanceCreate(nullptr, 0);
    g_player.errorMessages = errorMessages;
}

PlayerSession::~PlayerSession() {
    FreeAppList();
    FreeTransitionPlugins();
    DestroyMainWindow();
    ZsInstanceFree(g_player.instance);
    g_player = PlayerGlobals{};
}

std::string PlayerSession::write(const std::string& name, std::span<const uint8_t> bytes) {
    SaveBytes(scratch.nativeFile(name), bytes);
    return scratch.playerFile(name);
}

AppRecord* PlayerSession::loadMain(std::span<const uint8_t> bytes, int* error) {
    std::string path = write("app.pkd", bytes);
    return LoadApplication(path.c_str(), 0, nullptr, nullptr, kMainFrameWindowStyle, kMainFrameWindowExtra,
                           error);
}

} // namespace zrtest
