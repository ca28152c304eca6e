// Window messages of a played application reach its events through the window procedures:
// the main window's close box, menu commands, keys, buttons, the wheel and dropped files; a
// resized frame window steps the application when it keeps running in modal loops, never twice;
// windows of no application do nothing; the frame's window hooks, a plug-in's window procedure
// among them, see the messages first in their priority order, and what they answer decides what
// the window procedure does.
#include "extension-interface/FrameRunState.h"
#include "platform/Clock.h"
#include "platform/InputScript.h"
#include "platform/Messages.h"
#include "platform/ScrollBar.h"
#include "platform/Window.h"
#include "player/objects/RichTextObject.h"
#include "player/richtext/RichDocument.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ObjectTable.h"
#include "player/runtime/PlayerGlobals.h"
#include "tests/support/AppParts.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RichTextElements.h"
#include "tests/support/Scratch.h"
#include "tests/support/probe/ProbeApps.h"

#include <cstdlib>
#include <string>
#include <vector>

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

namespace {

// An environment variable set for a scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (!value.empty()) setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() { unsetenv(name_); }

private:
    const char* name_;
};

constexpr uint16_t kRich = 1, kProbe = 2;
constexpr uint16_t kMenuCommand = 1005;

// A frame with a rich-text object whose text is taller than it (so it has a vertical bar) and the
// probe's object; the menu command 1005 counts into G#0, the text's scroll is in G#1.
AppSpec HookedFrame() {
    std::string tall = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";
    for (int i = 1; i <= 30; ++i) tall += "Line " + std::to_string(i) + "\\par ";
    tall += "}";
    AppSpec spec;
    spec.extensionLists = {ExtensionListBody({{0, "probe"}}, 1)};
    PropertiesSpec probeData;
    probeData.editData = Bytes().u32(24).u32(0).u32(2).u32(0).u32(0).u32(0);
    spec.definitions = {
        {.number = kRich,
         .kind = kRichTextKind,
         .name = "Rich",
         .properties = RichTextBody({.flags = kDocVerticalBar, .width = 120, .height = 80, .text = tall})},
        {.number = kProbe, .kind = 32, .name = "Probe", .properties = PropertiesBody(probeData)},
    };
    FrameSpec frame;
    frame.items = {{1, kRich, 10, 10, 0, 0}, {2, kProbe, 0, 0, 0, 0}};
    EventProgramWriter writer;
    writer.group(Group()
                     .condition(SystemCondition(SystemConditions::kMenuChosen).param(Long(kMenuCommand)))
                     .action(AddToGlobal(0, "1")));
    writer.group(Group()
                     .condition(Always().everyLoop())
                     .action(SetGlobal(1, RichTextExpr(kRich, RichTextExpressions::kScrollY))));
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    spec.globalValues = {0, 0};
    return spec;
}

PlWindow* VerticalBarOf(FrameRunState* f) {
    for (int32_t n = 0; f && n < f->maxObjects; ++n)
        if (ObjectHeader* o = ObjectByNumber(f, n); o && o->creationId && o->kind == kRichTextKind)
            return RichTextOf(o)->bars.windows[kVerticalBar];
    return nullptr;
}

// What a played frame did with a menu command to the main window and a line-down scroll of the
// text's bar to the frame window.
struct Outcome {
    PlResult commandAnswer = -1, scrollAnswer = -1;
    int32_t commands = 0, scrolled = 0;
    std::vector<std::string> seen; // by the probe's window procedure
};

Outcome PlayHooked(const std::string& priority, int answer) {
    ScratchFolder scratch;
    ProbeJournal journal(scratch.nativeFile("journal.txt"));
    ScopedVariable hookPriority(probe::kHookPriorityVariable, priority);
    ScopedVariable hookAnswer(probe::kHookAnswerVariable, std::to_string(answer));
    Outcome out;
    PlayedApp played(HookedFrame());
    if (!played.started() || !played.playLoops(2)) {
        ADD_FAILURE() << "load error " << played.loadError();
        return out;
    }
    PlWindow* bar = VerticalBarOf(played.state());
    if (!bar) {
        ADD_FAILURE() << "the text has no bar";
        return out;
    }
    out.commandAnswer =
        PlSendMessage(static_cast<PlWindow*>(g_player.mainWindow), kPlMsgCommand, kMenuCommand, 0);
    // As the bar sends them: a line down, then the end of the scroll (which ends the modal phase
    // the first began).
    PlWindow* frame = static_cast<PlWindow*>(played.app()->frameWindow);
    out.scrollAnswer = PlSendMessage(frame, kPlMsgVScroll, kPlScrollLineOn, reinterpret_cast<PlLParam>(bar));
    PlSendMessage(frame, kPlMsgVScroll, kPlScrollEnd, reinterpret_cast<PlLParam>(bar));
    EXPECT_TRUE(played.playLoops(3)) << "the frame goes on";
    out.commands = played.globalInt(0);
    out.scrolled = played.globalInt(1);
    out.seen = journal.calls({"WindowProc"});
    played.finish();
    return out;
}

const std::string kSeenCommand = "WindowProc message=0x111 wparam=1005";
const std::string kSeenScroll = "WindowProc message=0x115 wparam=1";
const std::string kSeenScrollEnd = "WindowProc message=0x115 wparam=8";

} // namespace

// The rich-text object's scroll hook has priority 100; a plug-in's window procedure joins the
// hooks with its own, and equal priorities keep the rich-text hook first. The rich-text hook eats
// its bar's scroll, so a later hook never sees it; a plug-in that asks for no messages gets none.
TEST(WindowProc, HooksSeeTheFramesMessagesInTheirPriorityOrder) {
    struct Case {
        const char* priority;
        std::vector<std::string> seen;
    };
    const Case kCases[] = {
        {"99", {kSeenCommand, kSeenScroll, kSeenScrollEnd}},
        {"100", {kSeenCommand}},
        {"101", {kSeenCommand}},
        {"", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string("priority ") + c.priority);
        const Outcome got = PlayHooked(c.priority, 0);
        EXPECT_EQ(got.seen, c.seen);
        EXPECT_EQ(got.commands, 1) << "a hook answering 0 leaves the command to the player";
        EXPECT_GT(got.scrolled, 0) << "and the scroll to the text";
    }
}

// A hook's answer: eaten (0x04) the procedure answers 0 and nothing else sees the message; a stop
// (0x08) ends the chain, the player still handles it; default only (0x10) the default procedure
// answers; the stored result (0x40) the frame's hook result, which the hook set.
TEST(WindowProc, WhatAHookAnswersDecidesWhatTheProcedureDoes) {
    struct Case {
        int answer;
        int32_t commands;
        PlResult commandAnswer;
    };
    const Case kCases[] = {
        {WindowHookResult::kEaten, 0, 0},
        {WindowHookResult::kStopsChain, 1, 0},
        {WindowHookResult::kDefaultOnly, 0, 0},
        {WindowHookResult::kStoredResult, 0, probe::kHookResult},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.answer);
        const Outcome got = PlayHooked("99", c.answer);
        EXPECT_EQ(got.seen, (std::vector<std::string>{kSeenCommand, kSeenScroll, kSeenScrollEnd}));
        EXPECT_EQ(got.commands, c.commands);
        EXPECT_EQ(got.commandAnswer, c.commandAnswer);
        EXPECT_EQ(got.scrolled, 0) << "the rich-text hook after it never saw the scroll";
        EXPECT_EQ(got.scrollAnswer, c.answer == WindowHookResult::kStoredResult ? probe::kHookResult : 0);
    }
}

// A display change keeps the main window on the new screen (its size in the message, or the
// screen's metrics without one): one wider than the screen takes its width, one past its right or
// bottom edge moves back until it meets it, keeping its size; a maximised one stays as it is.
TEST(WindowProc, ADisplayChangeKeepsTheMainWindowOnTheScreen) {
    PlayedApp played(SpecWith(EventProgramWriter()));
    ASSERT_TRUE(played.playLoops(1));
    PlWindow* main = static_cast<PlWindow*>(g_player.mainWindow);
    struct Case {
        const char* what;
        PlRect before;
        PlLParam screen;
        PlRect after;
    };
    const PlLParam small = PlMakeLParam(800, 600);
    const Case kCases[] = {
        {"100 pixels past the right edge", {600, 100, 900, 300}, small, {500, 100, 800, 300}},
        {"past the bottom edge", {10, 500, 310, 700}, small, {10, 400, 310, 600}},
        {"wider than the screen", {100, 50, 1000, 250}, small, {0, 50, 800, 250}},
        {"within it", {10, 20, 310, 220}, small, {10, 20, 310, 220}},
        {"no size given: the screen's metrics (1024 x 768)", {900, 0, 1200, 200}, 0, {724, 0, 1024, 200}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const PlRect& b = c.before;
        PlSetWindowPos(main, nullptr, b.left, b.top, b.Width(), b.Height(), kPlPosNoZOrder);
        PlSendMessage(main, kPlMsgDisplayChange, 32, c.screen);
        PlRect r{};
        PlGetWindowRect(main, &r);
        EXPECT_EQ(r, c.after);
    }
    PlShowWindow(main, kPlShowMaximized);
    PlRect maximised{}, r{};
    PlGetWindowRect(main, &maximised);
    PlSendMessage(main, kPlMsgDisplayChange, 32, PlMakeLParam(320, 200));
    PlGetWindowRect(main, &r);
    EXPECT_EQ(r, maximised) << "maximised";
    played.finish();
}

// The main window is given no larger size than its tracking maximum: the screen, with twice the
// sizing frame unless the header has no window frame (flag A 0x0002), and the caption too unless
// flag A 0x0001 keeps the caption on the screen. Headless: a 1024 x 768 screen, frames of 4, a
// caption of 19.
TEST(WindowProc, TheMainWindowKeepsWithinItsTrackingMaximum) {
    struct Case {
        const char* what;
        uint16_t flagsA;
        int width, height;
    };
    const Case kCases[] = {
        {"frame and caption", 0, 1024 + 8, 768 + 8 + 19},
        {"the caption kept on the screen", 0x0001, 1024 + 8, 768 + 8},
        {"no window frame", 0x0002, 1024, 768},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        AppSpec spec = SpecWith(EventProgramWriter());
        spec.header.flagsA = c.flagsA;
        PlayedApp played(spec);
        ASSERT_TRUE(played.playLoops(1));
        PlWindow* main = static_cast<PlWindow*>(g_player.mainWindow);
        PlSetWindowPos(main, nullptr, 0, 0, 3000, 2000, kPlPosNoZOrder);
        PlRect r{};
        PlGetWindowRect(main, &r);
        EXPECT_EQ(r.Width(), c.width);
        EXPECT_EQ(r.Height(), c.height);
        PlSetWindowPos(main, nullptr, 0, 0, 500, 400, kPlPosNoZOrder);
        PlGetWindowRect(main, &r);
        EXPECT_EQ(r.Width(), 500) << "a smaller size is given as asked";
        played.finish();
    }
}

// A frame of another size in a main window already shown: the frame window is placed again, at
// the new frame's display size, centred in the main window's client area.
TEST(WindowProc, ANewFrameOfAnotherSizePlacesTheFrameWindowAgain) {
    EventProgramWriter writer;
    writer.group(Group()
                     .condition(std::move(CompareGlobal(0, kEqual, "2").everyLoop()))
                     .action(Action(ObjectKind::kStoryboard, StoryboardActions::kNextFrame)));
    writer.group(Group().condition(Always().everyLoop()).action(AddToGlobal(0, "1")));
    AppSpec spec = SpecWith(writer);
    spec.globalValues = {0};
    FrameSpec second = spec.frames[0];
    second.width = 200, second.height = 100;
    second.events = {};
    spec.frames.push_back(second);
    PlayedApp played(spec);
    ASSERT_TRUE(played.playLoops(2));
    ASSERT_EQ(played.app()->currentFrameNumber, 0);
    PlRect client{}, frame{};
    PlGetClientRect(FrameWindowOf(played), &frame);
    EXPECT_EQ(frame.Width(), 320);
    // The first frame goes in its third loop: its loop count never reaches 5.
    ASSERT_TRUE(played.playLoops(5));
    ASSERT_EQ(played.app()->currentFrameNumber, 1);
    PlGetClientRect(FrameWindowOf(played), &frame);
    PlGetClientRect(static_cast<PlWindow*>(g_player.mainWindow), &client);
    EXPECT_EQ(frame.Width(), 200);
    EXPECT_EQ(frame.Height(), 100);
    PlPoint corner{0, 0};
    PlMapWindowPoints(FrameWindowOf(played), static_cast<PlWindow*>(g_player.mainWindow), &corner, 1);
    EXPECT_EQ(corner.x, (client.Width() - 200) / 2);
    EXPECT_EQ(corner.y, (client.Height() - 100) / 2);
    played.finish();
}

// The frame window answers the palette messages itself (1) once the player has a palette.
TEST(WindowProc, TheFrameWindowTakesThePaletteMessagesWithAPlayerPalette) {
    for (const bool palette : {false, true}) {
        SCOPED_TRACE(palette ? "a palette" : "none");
        AppSpec spec = SpecWith(EventProgramWriter());
        if (palette) spec.frames[0].palette = Palette{};
        PlayedApp played(spec);
        ASSERT_TRUE(played.playLoops(1));
        for (unsigned message : {unsigned(kPlMsgQueryNewPalette), unsigned(kPlMsgPaletteChanged)})
            EXPECT_EQ(PlSendMessage(FrameWindowOf(played), message, 0, 0), palette ? 1 : 0) << message;
        played.finish();
    }
}
