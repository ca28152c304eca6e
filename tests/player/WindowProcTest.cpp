// Window messages of a played application reach its events through the window procedures:
// the main window's close box, menu commands, keys, buttons, the wheel and dropped files; a
// resized frame window steps the application when it keeps running in modal loops, never twice;
// windows of no application do nothing.
#include "extension-interface/FrameRunState.h"
#include "platform/Clock.h"
#include "platform/InputScript.h"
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

// Files dropped on the main window come through the input path to the drop event, as player
// paths; names no program could open are left out, and a drop of none raises nothing.
TEST(WindowProc, FilesDroppedOnTheWindowReachTheDropEvent) {
    EventProgramWriter writer;
    writer.group(Group()
                     .condition(SystemCondition(SystemConditions::kFilesDropped))
                     .action(AddToGlobal(0, "DroppedCount"))
                     .action(SetGlobalString(0, "DroppedName(0) + \"|\" + DroppedName(1)")));
    PlayedApp played(SpecWith(writer));
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    ASSERT_TRUE(played.playLoops(2));
    const std::string tooLong = "/" + std::string(5000, 'x');
    const std::string now = std::to_string(PlTimeMs64());
    PlInputScriptLoadText(now + " drop /tmp/zr/a.txt " + tooLong + " /tmp/c\x01/d /tmp/b.dat\n" + now +
                              " drop " + tooLong + "\n",
                          '\n', "drop test");
    ASSERT_TRUE(played.playLoops(played.loopsPlayed() + 3));
    PlInputScriptLoadText("", '\n', "");
    EXPECT_EQ(played.globalInt(0), 2) << "one event, for the two names that can be opened";
    EXPECT_EQ(played.globalString(0), "\\tmp\\zr\\a.txt|\\tmp\\b.dat");
    played.finish();
}

// The frame window's resize steps the application once when the header asks it to keep running
// in modal loops; a resize that the main window's own resize makes finds the step guard set.
TEST(WindowProc, AResizedFrameWindowStepsOnceUnderTheGuard) {
    for (const uint16_t flagsB : {uint16_t(0), uint16_t(0x8000)}) {
        AppSpec spec = SpecWith(EventProgramWriter());
        spec.header.flagsB = flagsB;
        PlayedApp played(spec);
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        ASSERT_TRUE(played.playLoops(2));
        PlWindow* frame = FrameWindowOf(played);
        const int32_t before = played.state()->loopCount;
        PlSetWindowPos(frame, nullptr, 0, 0, 300, 200, kPlPosNoMove | kPlPosNoZOrder);
        EXPECT_EQ(played.state()->loopCount, before + (flagsB ? 1 : 0)) << flagsB;
        PlRect client;
        PlGetClientRect(static_cast<PlWindow*>(g_player.mainWindow), &client);
        PlSendMessage(static_cast<PlWindow*>(g_player.mainWindow), kPlMsgSize, kPlSizeRestored,
                      PlMakeLParam(client.Width(), client.Height()));
        PlRect placed;
        PlGetClientRect(frame, &placed);
        EXPECT_EQ(placed.Width(), 320) << "the main window placed the frame again";
        EXPECT_EQ(played.state()->loopCount, before + (flagsB ? 1 : 0)) << "no step inside the main window's";
        EXPECT_FALSE(played.app()->stepGuard);
        played.finish();
    }
}
