// The release of an application and of the player in their order: what goes first leaves
// nothing behind that what goes later could reach.
#include "player/objects/ResourceBanks.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/shell/PlayerMain.h"
#include "tests/support/PlayerSession.h"
#include "tests/support/RenderApp.h"
#include "zrvs2/ZsSound.h"

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

// The library's instance goes with the main window, before the applications still listed are
// released: their sounds and bank items went with it, and their release reaches nothing freed
// (the sanitizers watch).
TEST(ReleaseOrder, ShutDownWithAnApplicationStillListed) {
    PlayerSession session;
    AppSpec spec;
    AddBankChunks(spec, kBankImages, {ImageItem(Picture("ab\ncd\n"))});
    AddBankChunks(spec, kBankSounds, {SoundItem("Bleep", {1, 2, 3, 4, 5, 6, 7, 8})});
    AppRecord* app = session.loadMain(WriteApp(spec).file());
    ASSERT_NE(app, nullptr);
    ASSERT_NE(GetResourceHandle(app, kResourceImage, 0), 0);
    const uint16_t sound = GetResourceHandle(app, kResourceSound, 0);
    ASSERT_NE(sound, 0);
    ASSERT_GE(ZsSoundPlay(app->bank, sound, 0), 0);
    ShutdownPlayer();
    EXPECT_TRUE(g_player.apps.empty());
    EXPECT_EQ(g_player.instance, nullptr);
}

} // namespace
