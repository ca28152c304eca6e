// Window messages of a played application reach its events through the window procedures:
// the main window's close box, menu commands, keys, buttons and the wheel; windows of no
// application do nothing.
#include "extension-interface/FrameRunState.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerGlobals.h"
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/PlayedApp.h"

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

AppSpec SpecWith(const EventProgramWriter& writer) {
    AppSpec spec;
    FrameSpec frame;
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    return spec;
}

PlWindow* FrameWindowOf(const PlayedApp& played) {
    return static_cast<PlWindow*>(played.app()->frameWindow);
}

} // namespace

TEST(WindowProc, TheCloseBoxEndsTheApplication) {
    EventProgramWriter writer;
    writer.group(Group().condition(Always().everyLoop()).action(AddToGlobal(0, "1")));
    PlayedApp played(SpecWith(writer));
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    ASSERT_TRUE(played.playLoops(2));
    ASSERT_TRUE(
        PlPostMessage(static_cast<PlWindow*>(g_player.mainWindow), kPlMsgSysCommand, kPlSysCommandClose, 0));
    EXPECT_FALSE(played.playLoops(50)) << "the close box did not end the application";
    EXPECT_TRUE(played.ended());
    EXPECT_LT(played.globalInt(0), 50);
}

TEST(WindowProc, ACloseEventCancelsTheCloseAndMenuCommandsReachTheEvents) {
    EventProgramWriter writer;
    writer.group(
        Group().condition(SystemCondition(SystemConditions::kCloseRequested)).action(AddToGlobal(0, "1")));
    writer.group(Group()
                     .condition(SystemCondition(SystemConditions::kMenuChosen).param(Long(1005)))
                     .action(AddToGlobal(1, "1")));
    PlayedApp played(SpecWith(writer));
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    ASSERT_TRUE(played.playLoops(2));
    PlWindow* main = static_cast<PlWindow*>(g_player.mainWindow);
    PlPostMessage(main, kPlMsgSysCommand, kPlSysCommandClose, 0);
    PlPostMessage(main, kPlMsgCommand, 1005, 0);
    ASSERT_TRUE(played.playLoops(6)) << "the close event did not keep the application";
    EXPECT_EQ(played.globalInt(0), 1);
    EXPECT_EQ(played.globalInt(1), 1);
    played.finish();
}

TEST(WindowProc, KeysButtonsAndTheWheelReachTheFrame) {
    PlayedApp played(SpecWith(EventProgramWriter()));
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    ASSERT_TRUE(played.playLoops(2));
    PlWindow* frame = FrameWindowOf(played);
    ASSERT_NE(frame, nullptr);
    FrameRunState* s = played.state();
    s->idleCounter = 9;
    PlSendMessage(frame, kPlMsgKeyDown, 'A', 0);
    EXPECT_EQ(s->idleCounter, 0);
    PlSendMessage(frame, kPlMsgRButtonDoubleClick, 0, 0);
    EXPECT_EQ(s->mouseButton, 0x102);
    PlSendMessage(frame, kPlMsgMouseWheel, PlWParam(uint32_t(-120) << 16), 0);
    EXPECT_EQ(s->wheelDelta, -120);
    EXPECT_EQ(s->lastWheelLoop, s->loopCount);
    // A paused frame takes no buttons.
    s->pauseCount = 1;
    PlSendMessage(frame, kPlMsgLButtonDown, 0, 0);
    EXPECT_EQ(s->mouseButton, 0x102);
    s->pauseCount = 0;
    played.finish();
}

TEST(WindowProc, WindowsOfNoApplicationDoNothingHarmful) {
    PlayedApp played(SpecWith(EventProgramWriter()));
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    ASSERT_TRUE(played.playLoops(2));
    AppRecord* current = g_player.currentApp;
    // A frame-class window that no application owns.
    PlCreateWindowInfo info;
    info.className = "Zr2EditClassTh";
    info.style = kPlStylePopup;
    info.width = info.height = 10;
    PlWindow* stray = PlCreateWindow(info);
    ASSERT_NE(stray, nullptr);
    PlSendMessage(stray, kPlMsgSysCommand, kPlSysCommandClose, 0);
    PlSendMessage(stray, kPlMsgLButtonDown, 0, 0);
    EXPECT_EQ(g_player.currentApp, current);
    PlDestroyWindow(stray);
    // A stale handle is refused by the window system.
    EXPECT_EQ(PlSendMessage(stray, kPlMsgKeyDown, 'A', 0), 0);
    EXPECT_TRUE(played.playLoops(4));
    played.finish();
}
