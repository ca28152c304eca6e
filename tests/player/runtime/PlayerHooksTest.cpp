// The hooks the shell fills as the program starts reach the routines above the layers that call
// them: the frame's pause of a plug-in's modal phase, and the command line the events read.
#include "extension-interface/FrameRunState.h"
#include "player/events/EventServices.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerServicesHost.h"
#include "tests/support/PlayedApp.h"

#include <gtest/gtest.h>

using namespace zrtest;

TEST(PlayerHooks, APluginsModalPhasePausesThePlayingFrame) {
    AppSpec spec;
    spec.frames = {FrameSpec{}};
    PlayedApp played(spec);
    ASSERT_TRUE(played.started());
    ASSERT_TRUE(played.playLoops(1));
    ASSERT_NE(played.state(), nullptr);
    BeginModal();
    EXPECT_EQ(played.state()->pauseCount, 1) << "paused while the plug-in's window is modal";
    EndModal();
    EXPECT_EQ(played.state()->pauseCount, 0);
    played.finish();
}

TEST(PlayerHooks, TheEventsCommandLineEndsAtTheLastProgramSwitch) {
    const std::string kept = g_player.commandLine;
    g_player.commandLine = "\"player\" /SF \"first\" game.pkd -level3 /SF \"second\" -x";
    EXPECT_EQ(g_eventHost.commandLine(), "\"player\" /SF \"first\" game.pkd -level3 ");
    g_player.commandLine = "\"player\" game.pkd -x";
    EXPECT_EQ(g_eventHost.commandLine(), g_player.commandLine) << "without the switch, all of it";
    g_player.commandLine = kept;
}
