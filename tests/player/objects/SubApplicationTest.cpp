// The sub-application object played end to end: parents written by the application writer with a
// sub-application definition, their children written beside them (or other frames of the parent's
// own file), stepped by the parent every loop or modally, driven by the object's actions and read
// back through its expressions and conditions, in saved positions, and drawn by the real player.
#include "player/objects/SubApplication.h"
#include "extension-interface/FrameRunState.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Internal.h"
#include "platform/Keys.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectTable.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/shell/MainWindow.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/InputElements.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/PositionApp.h"
#include "tests/support/RenderApp.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"
#include "tests/support/SubAppElements.h"
#include "tests/support/probe/ProbeApps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace zrtest;
namespace SA = SubAppActions;
namespace SC = SubAppConditions;
namespace SE = SubAppExpressions;

namespace {

const std::string kExpected = std::string(ZR_SOURCE_DIR) + "/tests/player/expected";
constexpr uint16_t kSub = 1;
constexpr uint32_t kShareValues = 0x01, kStretch = 0x10, kPopup = 0x20, kModal = 0x1000,
                   kInternalFrames = 0x4000;
constexpr uint32_t kNotMoved = 0x100000, kDocked = 0x200000, kDockTop = 0x400000, kDockRight = 0x800000;
constexpr uint16_t kSeveralDocuments = 0x4000; // of the parent's header flags B
constexpr int16_t kProbeKind = 32;

void SaveFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Group EveryLoop() {
    return Group().condition(std::move(Always().everyLoop()));
}
// Runs in the loop where the parent's loop count G#0 reaches n.
Group AtLoop(int n) {
    return Group().condition(std::move(CompareGlobal(0, kEqual, std::to_string(n)).everyLoop()));
}

ObjectHeader* SubObject(FrameRunState* f) {
    for (int32_t n = 0; f && n < f->maxObjects; ++n)
        if (ObjectHeader* o = ObjectByNumber(f, n); o && o->creationId && o->kind == kSubAppKind) return o;
    return nullptr;
}
AppRecord* ChildOf(const PlayedApp& played) {
    SubApplicationObject* s = SubApplicationOf(SubObject(played.state()));
    return s ? s->child : nullptr;
}
int32_t ChildInt(AppRecord* child, int32_t index) {
    return GetGlobalValue(child, index).integer;
}

// The object's place and size as the parent's events read them, into G#1 to G#4.
Group ReadObjectPlace() {
    const auto e = [](int16_t code) { return SubAppExpr(kSub, code); };
    return EveryLoop()
        .action(SetGlobal(1, e(CommonExpressions::kX)))
        .action(SetGlobal(2, e(CommonExpressions::kY)))
        .action(SetGlobal(3, e(CommonExpressions::kRight) + " - " + e(CommonExpressions::kLeft)))
        .action(SetGlobal(4, e(CommonExpressions::kBottom) + " - " + e(CommonExpressions::kTop)));
}

PlRect ClientOf(PlWindow* window) {
    PlRect r{};
    PlGetClientRect(window, &r);
    return r;
}

// Where a child window lies in its parent's client area.
PlPoint CornerInParent(PlWindow* window) {
    PlPoint corner{0, 0};
    PlMapWindowPoints(window, PlGetParent(window), &corner, 1);
    return corner;
}

// What the real player shows of a parent and its child (child.pkd beside it), played for 300 ms.
Picture32 PlayerScreen(const AppSpec& parent, const AppSpec& child) {
    ScratchFolder scratch;
    SaveFile(scratch.nativeFile("app.pkd"), WriteApp(parent).file());
    SaveFile(scratch.nativeFile("child.pkd"), WriteApp(child).file());
    const std::string shot = scratch.nativeFile("shot.png");
    ProgramRun run = RunProgram(std::string(ZR_BIN_DIR) + "/player", {"/F", scratch.nativeFile("app.pkd")},
                                scratch.native(), {"ZR_STOP_AFTER_MS=300", "ZR_SCREENSHOT=" + shot}, 60);
    Picture32 picture;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(ReadPng(shot, &picture));
    return picture;
}

// A parent whose sub-application runs the child written beside it as child.pkd.
struct Family {
    Family(const SubAppSpec& sub, const std::vector<Group>& groups, const AppSpec& child)
        : Family(SubAppParent(sub, groups), child) {}
    Family(const AppSpec& parentSpec, const AppSpec& child) : parent(parentSpec) {
        parent.session.write("child.pkd", WriteApp(child).file());
    }
    PlayedApp parent;
};

SubAppSpec FileChild(uint32_t flags = 0) {
    return SubAppSpec{.flags = flags, .fileName = "child.pkd"};
}

TEST(SubApplication, AChildApplicationStepsInsideItsParent) {
    Family f(FileChild(), {EveryLoop().action(SetGlobal(1, SubAppExpr(kSub, SE::kValue, "1")))},
             CountingApp({}));
    ASSERT_TRUE(f.parent.started());
    ASSERT_TRUE(f.parent.playLoops(10));
    AppRecord* child = ChildOf(f.parent);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent, f.parent.app());
    EXPECT_EQ(f.parent.globalInt(0), 10) << "the parent's own loops";
    EXPECT_EQ(ChildInt(child, 0), 10) << "one child loop in each parent loop";
    EXPECT_EQ(f.parent.globalInt(1), 10) << "read back in the parent's events, after that loop's step";
    EXPECT_EQ(ChildInt(child, 1), 100) << "the child's first frame opened once";
    EXPECT_EQ(g_player.currentApp, f.parent.app()) << "the parent is current again after each step";

    // The child's frame window is a region of the parent's at the object's place.
    PlWindow* window = static_cast<PlWindow*>(child->frameWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(PlGetParent(window), static_cast<PlWindow*>(f.parent.app()->frameWindow));
    PlPoint corner{0, 0};
    PlMapWindowPoints(window, PlGetParent(window), &corner, 1);
    EXPECT_EQ(corner.x, 20);
    EXPECT_EQ(corner.y, 30);
    EXPECT_TRUE(PlIsWindowVisible(window));
}

TEST(SubApplication, APopupChildHasAWindowOfItsOwnAtTheObjectsPlaceOnTheScreen) {
    Family f(FileChild(kPopup), {}, CountingApp({}));
    ASSERT_TRUE(f.parent.playLoops(3));
    AppRecord* child = ChildOf(f.parent);
    ASSERT_NE(child, nullptr);
    PlWindow* window = static_cast<PlWindow*>(child->frameWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(PlGetParent(window), nullptr) << "top-level";
    PlPoint place{20, 30};
    PlClientToScreen(static_cast<PlWindow*>(f.parent.app()->frameWindow), &place);
    PlRect r{};
    ASSERT_TRUE(PlGetWindowRect(window, &r));
    EXPECT_EQ(r.left, place.x);
    EXPECT_EQ(r.top, place.y);
    EXPECT_EQ(ChildInt(child, 0), 3);
}

// A docked child lies along its side of the main window and takes that much room from the play
// area: left and right ones its own width over the height between, top and bottom ones its own
// height over the whole width.
TEST(SubApplication, ADockedChildLiesAlongItsSideOfTheMainWindow) {
    constexpr uint32_t kDocked = 0x200000, kTop = 0x400000;
    for (const bool top : {false, true}) {
        SCOPED_TRACE(top ? "top" : "left");
        Family f(FileChild(kDocked | (top ? kTop : 0)), {}, CountingApp({}));
        ASSERT_TRUE(f.parent.playLoops(3));
        AppRecord* child = ChildOf(f.parent);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(ChildInt(child, 0), 3) << "the docked child steps";
        PlWindow* main = MainWindowHandle();
        PlWindow* window = static_cast<PlWindow*>(child->frameWindow);
        ASSERT_TRUE(main && window);
        PlRect client{}, r{};
        ASSERT_TRUE(PlGetClientRect(main, &client));
        ASSERT_TRUE(PlGetWindowRect(window, &r));
        PlPoint origin{0, 0};
        PlClientToScreen(main, &origin);
        EXPECT_EQ(r.left - origin.x, 0);
        EXPECT_EQ(r.top - origin.y, 0);
        const PlayAreaMargins& m = GetPlayAreaMargins();
        if (top) {
            EXPECT_EQ(r.Width(), client.Width());
            EXPECT_EQ(r.Height(), 90);
            EXPECT_EQ(m.top, 90);
            EXPECT_EQ(m.left, 0);
        } else {
            EXPECT_EQ(r.Width(), 120);
            EXPECT_EQ(r.Height(), client.Height());
            EXPECT_EQ(m.left, 120);
            EXPECT_EQ(m.top, 0);
        }
    }
}

// A stored size is held to the largest frame's side, as a saved position holds it: the object's
// place plus its size stays inside 32 bits, and so does the docked layout's room.
TEST(SubApplication, AStoredSizeIsHeldToTheLargestFrameSide) {
    constexpr uint32_t kOwnSize = 0x10000;
    for (const uint32_t flags : {kOwnSize, kDocked}) {
        SCOPED_TRACE(flags == kOwnSize ? "own size" : "docked");
        SubAppSpec sub = FileChild(flags);
        sub.width = INT32_MAX, sub.height = INT32_MIN;
        Family f(sub, {}, CountingApp({}));
        ASSERT_TRUE(f.parent.playLoops(3));
        AppRecord* child = ChildOf(f.parent);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(ChildInt(child, 0), 3) << "the child steps";
        // The window system may hold the window nearer still, and the object follows it.
        EXPECT_GT(child->subAppWidth, 0);
        EXPECT_LE(child->subAppWidth, 0x100000) << "the child's window";
        const ObjectHeader* o = SubObject(f.parent.state());
        ASSERT_NE(o, nullptr);
        EXPECT_GT(o->width, 0);
        EXPECT_LE(o->width, 0x100000);
        if (flags == kOwnSize) {
            EXPECT_EQ(o->height, 0);
            EXPECT_EQ(child->subAppHeight, 0);
        }
    }
}

TEST(SubApplication, AModalChildPausesItsParentUntilItEnds) {
    // The child counts into the parent's table (shared values), 30 loops, then ends.
    Family f(FileChild(kModal | kShareValues),
             {EveryLoop().condition(SubAppIs(kSub, SC::kEnded)).action(AddToGlobal(5, "1"))},
             CountingApp({.counter = 4, .endAt = 30}));
    const uint32_t start = PlTimeMs();
    ASSERT_TRUE(f.parent.playLoops(5));
    EXPECT_EQ(f.parent.globalInt(4), 30) << "the child ran its 30 loops";
    EXPECT_EQ(f.parent.globalInt(0), 5) << "the parent goes on once the child has ended";
    EXPECT_EQ(f.parent.globalInt(5), 5) << "the child held the object pass of the first loop";
    EXPECT_EQ(ChildOf(f.parent), nullptr);
    EXPECT_EQ(g_player.apps.size(), 1u) << "the child's record is released";
    EXPECT_EQ(g_player.modalSubApps, 0);
    EXPECT_EQ(f.parent.state()->pauseCount, 0) << "the parent is resumed";
    // The child's loops took their time at 50 a second, the parent's frame did not count it.
    EXPECT_GE(PlTimeMs() - start, 29u * 20);
    EXPECT_LT(f.parent.frameTime(), 15 * 20);
}

TEST(SubApplication, AModalChildEndsWhenThePlayerQuits) {
    // The child never ends by itself and holds its parent's first loop; the stop time's quit
    // message comes while it runs.
    ScratchFolder scratch;
    SaveFile(scratch.nativeFile("app.pkd"), WriteApp(SubAppParent(FileChild(kModal))).file());
    SaveFile(scratch.nativeFile("child.pkd"), WriteApp(CountingApp({})).file());
    ProgramRun run = RunProgram(std::string(ZR_BIN_DIR) + "/player", {"/F", scratch.nativeFile("app.pkd")},
                                scratch.native(), {"ZR_STOP_AFTER_MS=500"}, 60);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
}

TEST(SubApplication, GlobalValuesAndStringsArePassedInAndReadBack) {
    const std::vector<Group> groups = {
        AtLoop(1)
            .action(SubAppDoes(kSub, SA::kSetValue).param(Expr("4")).param(Expr("21")))
            .action(SubAppDoes(kSub, SA::kSetValue).param(Expr("6")).param(Expr("2.5")))
            .action(SubAppDoes(kSub, SA::kSetValue).param(Expr("0")).param(Expr("7")))
            .action(SubAppDoes(kSub, SA::kSetString).param(Expr("1")).param(StringExpr("\"hello\""))),
        EveryLoop()
            .action(SetGlobal(1, SubAppExpr(kSub, SE::kValue, "3")))
            .action(SetGlobal(2, SubAppExpr(kSub, SE::kValue, "6")))
            .action(SetGlobal(3, SubAppExpr(kSub, SE::kValue, "100000")))
            .action(SetGlobal(4, SubAppExpr(kSub, SE::kValue, "0")))
            .action(SetGlobalString(0, SubAppExpr(kSub, SE::kString, "2")))
            .action(SetGlobalString(1, SubAppExpr(kSub, SE::kString, "100000"))),
    };
    Family f(FileChild(), groups, CountingApp({}));
    ASSERT_TRUE(f.parent.playLoops(4));
    AppRecord* child = ChildOf(f.parent);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(ChildInt(child, 3), 21) << "value 4 of the child";
    EXPECT_EQ(f.parent.globalInt(1), 42) << "the child doubled it into its value 3";
    EXPECT_DOUBLE_EQ(f.parent.globalDouble(2), 2.5) << "a double stays one";
    EXPECT_EQ(f.parent.globalString(0), "hello!");
    EXPECT_EQ(f.parent.globalInt(3), 0) << "past the child's table";
    EXPECT_EQ(f.parent.globalInt(4), 0) << "index 0";
    EXPECT_EQ(f.parent.globalString(1), "");
    EXPECT_LT(child->values.size(), 1000u) << "a read past the table does not grow it";
    EXPECT_EQ(ChildInt(child, 0), 4) << "index 0 sets nothing";
}

TEST(SubApplication, AChildRunsOtherFramesOfTheParentsOwnFile) {
    // Frame 1 holds the sub-application; frames 2 and 3 are the counting frames it runs.
    AppSpec spec = CountingApp({.frames = 3});
    spec.definitions = {
        DefinitionSpec{.number = 1,
                       .kind = kSubAppKind,
                       .name = "Sub",
                       .properties = SubAppBody({.startFrame = 1, .flags = kInternalFrames})}};
    spec.frames[0] = SubAppParentFrame({EveryLoop()
                                            .action(SetGlobal(3, SubAppExpr(kSub, SE::kValue, "1")))
                                            .action(SetGlobal(4, SubAppExpr(kSub, SE::kFrame)))
                                            .action(SetGlobal(5, SubAppExpr(kSub, SE::kValue, "2")))});
    PlayedApp parent(spec);
    ASSERT_TRUE(parent.playLoops(10));
    AppRecord* child = ChildOf(parent);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->dataFilePath, parent.app()->dataFilePath);
    EXPECT_EQ(child->currentFrameNumber, 1);
    EXPECT_EQ(parent.globalInt(0), 10);
    EXPECT_EQ(parent.globalInt(3), 10) << "the child's count";
    EXPECT_EQ(parent.globalInt(4), 2) << "the child's frame, from 1";
    EXPECT_EQ(parent.globalInt(5), 200) << "only the second frame ran";
}

TEST(SubApplication, NavigationMovesTheChildFromFrameToFrame) {
    const std::vector<Group> groups = {
        AtLoop(2).action(SubAppDoes(kSub, SA::kJump).param(Expr("2"))),
        AtLoop(5).action(SubAppDoes(kSub, SA::kJump).param(Expr("0"))),
        AtLoop(7).action(SubAppDoes(kSub, SA::kNextFrame)),
        AtLoop(9).action(SubAppDoes(kSub, SA::kJump).param(Expr("4096"))), // out of range: nothing
        EveryLoop().action(SetGlobal(1, SubAppExpr(kSub, SE::kFrame))),
        EveryLoop().condition(SubAppIs(kSub, SC::kFrameChanged)).action(AddToGlobal(2, "1")),
    };
    Family f(FileChild(), groups, CountingApp({.frames = 3}));
    ASSERT_TRUE(f.parent.playLoops(4));
    EXPECT_EQ(f.parent.globalInt(1), 3);
    // A request is carried out at the child's next step, and the object sees its new frame in the
    // loop after that.
    ASSERT_TRUE(f.parent.playLoops(7));
    EXPECT_EQ(f.parent.globalInt(1), 1) << "jump 0 is the first frame";
    ASSERT_TRUE(f.parent.playLoops(12));
    EXPECT_EQ(f.parent.globalInt(1), 2);
    EXPECT_EQ(f.parent.globalInt(2), 4) << "the first frame and each change, each seen in one loop";
    EXPECT_EQ(ChildInt(ChildOf(f.parent), 1), 100 + 300 + 100 + 200) << "the frames that opened";
}

TEST(SubApplication, EndingHidingAndRestartingTheChild) {
    const std::vector<Group> groups = {
        AtLoop(2).action(SubAppDoes(kSub, SA::kHide)),
        EveryLoop().condition(SubAppIs(kSub, SC::kShown)).action(AddToGlobal(1, "1")),
        AtLoop(4).action(SubAppDoes(kSub, SA::kEnd)),
        EveryLoop().condition(SubAppIs(kSub, SC::kEnded)).action(AddToGlobal(2, "1")),
        AtLoop(8).action(SubAppDoes(kSub, SA::kRestart)),
    };
    Family f(FileChild(), groups, CountingApp({}));
    ASSERT_TRUE(f.parent.playLoops(3));
    AppRecord* child = ChildOf(f.parent);
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(PlIsWindowVisible(static_cast<PlWindow*>(child->frameWindow)));
    ASSERT_TRUE(f.parent.playLoops(7));
    EXPECT_EQ(ChildOf(f.parent), nullptr) << "the end request ended the child";
    ASSERT_TRUE(f.parent.playLoops(10));
    ASSERT_NE(ChildOf(f.parent), nullptr) << "restart makes a child again";
    PlWindow* again = static_cast<PlWindow*>(ChildOf(f.parent)->frameWindow);
    EXPECT_EQ(CornerInParent(again).x, 20) << "the new child's window goes to the object too";
    EXPECT_EQ(CornerInParent(again).y, 30);
    EXPECT_EQ(f.parent.globalInt(1), 3)
        << "shown in loop 1, hidden, and the new child shown in loops 9 and 10";
    EXPECT_EQ(f.parent.globalInt(2), 4) << "ended in loops 5 to 8";
    EXPECT_EQ(ChildInt(ChildOf(f.parent), 0), 2) << "a new child counts from its start";
}

TEST(SubApplication, ReplacingTheApplicationLoadsAnotherFileInItsPlace) {
    const std::vector<Group> groups = {
        AtLoop(3).action(SubAppDoes(kSub, SA::kReplace).param(StringExpr("\"other.pkd\""))),
        AtLoop(6).action(SubAppDoes(kSub, SA::kReplace).param(StringExpr("\"..\\other.pkd\""))),
    };
    Family f(FileChild(), groups, CountingApp({}));
    f.parent.session.write("other.pkd", WriteApp(CountingApp({.frames = 2, .counter = 3})).file());
    ASSERT_TRUE(f.parent.playLoops(5));
    AppRecord* child = ChildOf(f.parent);
    ASSERT_NE(child, nullptr);
    EXPECT_NE(child->dataFilePath.find("other.pkd"), std::string::npos) << child->dataFilePath;
    EXPECT_EQ(ChildInt(child, 3), 2) << "the new child's own count, from the loop after the change";
    EXPECT_EQ(g_player.apps.size(), 2u) << "the first child is gone";
    ASSERT_TRUE(f.parent.playLoops(7));
    EXPECT_EQ(ChildOf(f.parent), nullptr) << "a name that reaches no file it may open replaces it by nothing";
}

TEST(SubApplication, BadNamesFramesAndFilesMakeNoChild) {
    ScratchFolder elsewhere; // a sound child outside the parent's folder
    {
        std::ofstream out(elsewhere.nativeFile("child.pkd"), std::ios::binary);
        const std::vector<uint8_t> bytes = WriteApp(CountingApp({})).file();
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const std::string folder = elsewhere.native().substr(elsewhere.native().rfind('/') + 1);
    struct Case {
        const char* what;
        SubAppSpec sub;
        std::vector<uint8_t> file; // written as child.pkd beside the parent
    };
    const std::vector<uint8_t> broken = {'P', 'A', 'M', 'E', 1, 2, 3};
    const Case kCases[] = {
        {"a file that is not there", {.fileName = "missing.pkd"}, {}},
        {"a name climbing out of the folder", {.fileName = "..\\" + folder + "\\child.pkd"}, {}},
        {"a path outside the folder", {.fileName = elsewhere.player() + "\\child.pkd"}, {}},
        {"a child that does not load", {.fileName = "child.pkd"}, broken},
        {"a start frame the application lacks", {.startFrame = 5, .flags = kInternalFrames}, {}},
        {"the frame that is playing", {.startFrame = 0, .flags = kInternalFrames}, {}},
        {"no name and no internal frames", {}, {}},
        {"a name longer than its 260 bytes", {.fileName = std::string(300, 'c') + ".pkd"}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        PlayedApp parent(SubAppParent(
            c.sub, {EveryLoop().condition(SubAppIs(kSub, SC::kEnded)).action(AddToGlobal(1, "1")),
                    EveryLoop().action(SetGlobal(2, SubAppExpr(kSub, SE::kFrame)))}));
        if (!c.file.empty()) parent.session.write("child.pkd", c.file);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(parent.playLoops(3));
        testing::internal::GetCapturedStderr();
        EXPECT_NE(SubObject(parent.state()), nullptr) << "the object stays";
        EXPECT_EQ(ChildOf(parent), nullptr);
        EXPECT_EQ(g_player.apps.size(), 1u);
        EXPECT_EQ(parent.globalInt(1), 3) << "answers as an ended child";
        EXPECT_EQ(parent.globalInt(2), 1) << "the frame of a child there never was";
    }
}

TEST(SubApplication, TheStoredIconIsCheckedBeforeItIsUsed) {
    struct Case {
        const char* what;
        Bytes icon;
        std::optional<int32_t> offset;
        bool made;
    };
    const Case kCases[] = {
        {"a 2 x 2 icon", TinyIconBitmap(), {}, true},
        {"its mask cut short", TinyIconBitmap(4), {}, false},
        {"an offset past the properties", TinyIconBitmap(), 100000, false},
        {"a negative offset", TinyIconBitmap(), -8, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        SubAppSpec sub = FileChild();
        sub.icon = c.icon;
        sub.iconOffset = c.offset;
        Family f(sub, {}, CountingApp({}));
        ASSERT_TRUE(f.parent.playLoops(1));
        AppRecord* child = ChildOf(f.parent);
        ASSERT_NE(child, nullptr) << "the child runs with or without its icon";
        ASSERT_EQ(child->icon != nullptr, c.made);
        const PlResult shown =
            PlSendMessage(static_cast<PlWindow*>(child->frameWindow), kPlMsgGetIcon, kPlIconSmall, 0);
        EXPECT_EQ(shown, reinterpret_cast<PlResult>(static_cast<const PlIcon*>(child->icon.get())))
            << "the icon is its window's";
        if (c.made) {
            EXPECT_EQ(child->icon->width, 2);
            EXPECT_EQ(child->icon->pixels[0], 0xFF333333u) << "the top row is stored last";
            EXPECT_EQ(child->icon->pixels[3], 0x00222222u) << "the see-through pixel";
        }
    }
}

TEST(SubApplication, ASavedPositionRestoresTheChildsFrameAndData) {
    // One program for both runs (a position belongs to its application): the first finds no file
    // to load, moves its child on and saves; the second loads that.
    const std::vector<Group> groups = {
        PositionActionAt(kLoadPositionAction, 1, "family.zrp"),
        AtLoop(2).action(SubAppDoes(kSub, SA::kNextFrame)),
        PositionActionAt(kSavePositionAction, 6, "family.zrp"),
    };
    // The probe in the child tells each child's start.
    ScratchFolder scratch;
    ProbeJournal journal(scratch.nativeFile("journal.txt"));
    AppSpec child = CountingApp({.frames = 2});
    child.extensionLists = {ExtensionListBody({{0, "probe"}}, 1)};
    const auto starts = [&] { return journal.calls({"StartApp"}).size(); };
    Family a(FileChild(), groups, child);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(a.parent.playLoops(6));
    testing::internal::GetCapturedStderr();
    AppRecord* saved = ChildOf(a.parent);
    ASSERT_NE(saved, nullptr);
    const int32_t count = ChildInt(saved, 0);
    ASSERT_EQ(saved->currentFrameNumber, 1);

    const size_t startsBefore = starts();
    Family b(FileChild(), groups, child);
    std::ifstream in(a.parent.session.scratch.nativeFile("family.zrp"), std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(file.empty());
    b.parent.session.write("family.zrp", file);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(b.parent.playLoops(1));
    EXPECT_EQ(starts() - startsBefore, 2u)
        << "the child made with the object at the frame's start and the one "
           "restored, none made while the position rebuilt the frame";
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages, "");
    AppRecord* restored = ChildOf(b.parent);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->currentFrameNumber, 1);
    EXPECT_EQ(ChildInt(restored, 1), 300) << "both frames had opened in the saved run";
    EXPECT_GE(ChildInt(restored, 0), count) << "the child's count as saved";
    EXPECT_LE(ChildInt(restored, 0), count + 1) << "and at most the loop after the load";
    // The first run's family lives on in the same player beside it.
    const auto ofSecondRun = std::count_if(g_player.apps.begin(), g_player.apps.end(),
                                           [&](AppRecord* app) { return RootApp(app) == b.parent.app(); });
    EXPECT_EQ(ofSecondRun, 2) << "one child, the one the object made at its creation gone";
}

// The real player draws the parent's frame with the child's region at the object's place.
TEST(SubApplication, ThePlayerDrawsTheChildsRegionInsideTheParent) {
    const Picture32 picture =
        PlayerScreen(SubAppParent(FileChild(), {}, 40, 50), CountingApp({.width = 120, .height = 90}));
    EXPECT_EQ(CompareWithExpected(picture, kExpected, "subapp-child-region"), "");
}

// A child in a window of its parent's (the default) or docked along the main window reads the
// keys and its players' controls while the player's main window is active, as its parent does.
TEST(SubApplication, KeysAndControlsReachAChildInAWindowOfItsParent) {
    const auto held = [](Element condition, int global) {
        return Group().condition(std::move(condition.everyLoop())).action(AddToGlobal(uint16_t(global), "1"));
    };
    const Parameter up = Short(0x01, ParameterType::kShort);
    struct Case {
        const char* what;
        uint32_t flags;
        uint16_t parentFlagsB;
    };
    const Case kCases[] = {
        {"in a child window", 0, 0},
        {"docked", kDocked, 0},
        {"a child frame of a several-document window", kNotMoved, kSeveralDocuments},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.what);
        AppSpec child =
            CountingApp({.groups = {held(KeyHeld('A'), 3), held(PlayerCondition(0, -6).param(up), 4)}});
        child.header.controlTypes = {5, 0, 0, 0};
        child.header.controlKeys[0] = {kPlKeyUp, kPlKeyDown, kPlKeyLeft, kPlKeyRight, kPlKeySpace, 0, 0, 0};
        AppSpec parent = SubAppParent(FileChild(k.flags), {held(KeyHeld('A'), 3)});
        parent.header.flagsB = k.parentFlagsB;
        Family f(parent, child);
        ASSERT_TRUE(f.parent.playLoops(2));
        // Down before loop 3, up before loop 6: loops 3 to 5 see them.
        PlSimulateKey('A', true);
        PlSimulateKey(kPlKeyUp, true);
        ASSERT_TRUE(f.parent.playLoops(5));
        PlSimulateKey('A', false);
        PlSimulateKey(kPlKeyUp, false);
        ASSERT_TRUE(f.parent.playLoops(8));
        AppRecord* c = ChildOf(f.parent);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ((PlGetWindowExStyle(static_cast<PlWindow*>(c->frameWindow)) & kPlExStyleMdiChild) != 0,
                  k.parentFlagsB != 0);
        EXPECT_EQ(f.parent.globalInt(3), 3) << "the parent saw the key";
        EXPECT_EQ(ChildInt(c, 3), 3) << "the child's key condition";
        EXPECT_EQ(ChildInt(c, 4), 3) << "the child's player 1 pressing up";
    }
}

// A docked child's object stands where the layout puts the window, at its size: a right one at
// the right edge over the height below a top one. A hidden one takes no room but is still laid
// out. The plug-ins' general service lays the windows out again after the main window has changed
// size.
TEST(SubApplication, ADockedChildsObjectReportsItsPlaceAndSize) {
    ScratchFolder scratch;
    ProbeJournal journal(scratch.nativeFile("journal.txt"));
    constexpr uint16_t kTopSub = 2, kProbe = 3;
    const Group layout = AtLoop(6).action(
        Action(kProbeKind, ExtensionActionNumber(probe::Action::kLayoutDockedWindows), kProbe));
    const Group top = EveryLoop().action(SetGlobal(5, SubAppExpr(kTopSub, CommonExpressions::kRight) + " - " +
                                                          SubAppExpr(kTopSub, CommonExpressions::kLeft)));
    for (const bool topShown : {true, false}) {
        SCOPED_TRACE(topShown ? "the top one shown" : "the top one hidden");
        AppSpec spec = SubAppParent(FileChild(kDocked | kDockRight), {layout, ReadObjectPlace(), top});
        spec.extensionLists = {ExtensionListBody({{0, "probe"}}, 1)};
        PropertiesSpec probeData;
        probeData.editData = Bytes().u32(24).u32(0).u32(2).u32(0).u32(0).u32(0);
        SubAppSpec topSpec = FileChild(kDocked | kDockTop);
        topSpec.height = 50;
        topSpec.displayFlags = topShown ? 8 : 0;
        spec.definitions.push_back(
            {.number = kTopSub, .kind = kSubAppKind, .name = "Top", .properties = SubAppBody(topSpec)});
        spec.definitions.push_back(
            {.number = kProbe, .kind = kProbeKind, .name = "Probe", .properties = PropertiesBody(probeData)});
        spec.frames[0].items.push_back({2, kTopSub, 0, 0, 0, 0});
        spec.frames[0].items.push_back({3, kProbe, 0, 0, 0, 0});
        Family f(spec, CountingApp({}));
        ASSERT_TRUE(f.parent.playLoops(3));
        ASSERT_NE(ChildOf(f.parent), nullptr);
        PlRect client = ClientOf(MainWindowHandle());
        const int32_t topMargin = topShown ? 50 : 0;
        EXPECT_EQ(f.parent.globalInt(1), client.Width() - 120) << "x: its stored width from the right edge";
        EXPECT_EQ(f.parent.globalInt(2), topMargin) << "y: below the top one";
        EXPECT_EQ(f.parent.globalInt(3), 120);
        EXPECT_EQ(f.parent.globalInt(4), client.Height() - topMargin);
        EXPECT_EQ(f.parent.globalInt(5), client.Width()) << "the top one across the whole width";

        // The main window grows; its own resize places the play area only.
        PlRect outer{};
        ASSERT_TRUE(PlGetWindowRect(MainWindowHandle(), &outer));
        PlSetWindowPos(MainWindowHandle(), nullptr, 0, 0, outer.Width() + 100, outer.Height() + 40,
                       kPlPosNoMove | kPlPosNoZOrder);
        ASSERT_TRUE(f.parent.playLoops(5));
        EXPECT_EQ(f.parent.globalInt(1), client.Width() - 120) << "not laid out again yet";
        ASSERT_TRUE(f.parent.playLoops(6));
        client = ClientOf(MainWindowHandle());
        EXPECT_EQ(f.parent.globalInt(1), client.Width() - 120) << "laid out by the service";
        EXPECT_EQ(f.parent.globalInt(4), client.Height() - topMargin);
        EXPECT_EQ(f.parent.globalInt(5), client.Width());
        EXPECT_EQ(journal.calls({"Action"}).back(), "Action 10 object=2 answer=1");
    }
}

// An own-size child stretched by its object shows its whole display scaled to the object's size:
// a 60 x 40 child frame with a blue quarter, in a 120 x 80 object at (40, 50) of the parent.
TEST(SubApplication, AStretchedChildIsDrawnStretched) {
    SubAppSpec sub = FileChild(kStretch);
    sub.width = 120, sub.height = 80;
    AppSpec child = CountingApp({.width = 60, .height = 40, .backgrounds = {0x000000FF}});
    child.definitions = {{.number = 1,
                          .kind = 0,
                          .name = "Quarter",
                          .properties = ShapeBackdropBody(2, 1, 0x00FF0000, 30, 20)}};
    child.frames[0].items = {{1, 1, 0, 0, 0, 0}};
    const Picture32 picture = PlayerScreen(SubAppParent(sub, {}, 40, 50), child);
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 240);
    int wrong = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const bool inChild = x >= 40 && x < 160 && y >= 50 && y < 130;
            const bool inQuarter = x >= 40 && x < 100 && y >= 50 && y < 90;
            const uint32_t expected = inQuarter ? 0x000000FF : inChild ? 0x00FF0000 : 0x00C0C0C0;
            wrong += picture.pixels[size_t(y) * 320 + size_t(x)] != expected;
        }
    EXPECT_EQ(wrong, 0) << "pixels off the stretched picture; at (150, 120): " << std::hex
                        << ColourAt(picture, 150, 120) << ", at (90, 80): " << ColourAt(picture, 90, 80);
}

// The object's frame-changed condition holds once for the child's first frame, in the loop
// after the step that opened it; the frame expression answers 0 until then.
TEST(SubApplication, TheChildsFirstFrameIsAFrameChange) {
    const std::vector<Group> groups = {
        EveryLoop()
            .condition(SubAppIs(kSub, SC::kFrameChanged))
            .action(AddToGlobal(1, "1"))
            .action(SetGlobal(2, "G#0")),
        AtLoop(1).action(SetGlobal(3, SubAppExpr(kSub, SE::kFrame))),
    };
    Family f(FileChild(), groups, CountingApp({}));
    ASSERT_TRUE(f.parent.playLoops(5));
    EXPECT_EQ(f.parent.globalInt(1), 1) << "one change";
    EXPECT_EQ(f.parent.globalInt(2), 2) << "seen in the loop after the first step";
    EXPECT_EQ(f.parent.globalInt(3), 0) << "no frame yet in the first loop";
}

// From a frame with flag 0x1000 on, a child that shared its parent's values and strings keeps its
// own, made afresh from its data file; before it, it counts in its parent's table.
TEST(SubApplication, AFrameThatStopsSharingGivesTheChildItsOwnData) {
    constexpr uint32_t kStopSharing = 0x1000;
    AppSpec child = CountingApp({.frames = 2, .counter = 4});
    child.frames[1].flags = kStopSharing;
    child.globalValues = {0, 0, 0, 0, 1000, 0};
    child.globalStrings = {"own", ""};
    const std::vector<Group> groups = {AtLoop(3).action(SubAppDoes(kSub, SA::kNextFrame))};
    Family f(FileChild(kShareValues), groups, child);
    ASSERT_TRUE(f.parent.playLoops(8));
    AppRecord* c = ChildOf(f.parent);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->currentFrameNumber, 1);
    const int32_t counted = f.parent.globalInt(4), own = ChildInt(c, 4);
    EXPECT_GE(counted, 3) << "the first frame counted in the parent's table";
    EXPECT_GT(own, 1000) << "the second in the child's own, from its 1000";
    ASSERT_TRUE(f.parent.playLoops(12));
    EXPECT_EQ(f.parent.globalInt(4), counted) << "no longer counted into";
    EXPECT_EQ(ChildInt(c, 4), own + 4);
    EXPECT_EQ(f.parent.globalInt(1), 100) << "the first frame's start, in the parent's table";
    EXPECT_EQ(ChildInt(c, 1), 200) << "the second's, in the child's";
    EXPECT_EQ(GetGlobalString(c, 1), std::string("own!")) << "its own strings";
}

// What the main window answered while a modal child ran: a timer's routine runs inside the
// child's loop, where the player pumps messages.
struct ModalAnswers {
    int32_t modal = 0;
    PlResult activation = 0, command = -1;
    bool soundsSwitched = false, minimised = false, restored = false;
    uint32_t quit = 0; // a quit command to send, when not 0
};
ModalAnswers g_modal;

void AskTheMainWindow(PlWindow*, unsigned, uintptr_t id, uint32_t) {
    PlKillTimer(nullptr, id);
    PlWindow* main = MainWindowHandle();
    g_modal.modal = g_player.modalSubApps;
    if (g_modal.quit) {
        g_modal.command = PlSendMessage(main, kPlMsgCommand, g_modal.quit, 0);
        return;
    }
    g_modal.activation = PlSendMessage(main, kPlMsgMouseActivate, reinterpret_cast<PlWParam>(main), 0);
    const uint16_t sounds = g_player.soundFlags;
    g_modal.command = PlSendMessage(main, kPlMsgCommand, 1020, 0); // samples on and off
    g_modal.soundsSwitched = g_player.soundFlags != sounds;
    PlSendMessage(main, kPlMsgSysCommand, kPlSysCommandMinimize, 0);
    g_modal.minimised = PlIsIconic(main);
    PlShowWindow(main, kPlShowMinimize);
    PlSendMessage(main, kPlMsgSysCommand, kPlSysCommandRestore, 0);
    g_modal.restored = !PlIsIconic(main);
}

// While a modal child runs, the main window takes no activation, no command (the two quit
// commands neither) and no system command but a restore.
TEST(SubApplication, AModalChildLocksTheMainWindowOut) {
    {
        g_modal = {};
        Family f(FileChild(kModal), {}, CountingApp({.endAt = 30}));
        ASSERT_TRUE(f.parent.started());
        const uintptr_t timer = PlSetTimer(nullptr, 9001, 100, AskTheMainWindow);
        const bool played = f.parent.playLoops(3);
        PlKillTimer(nullptr, timer); // should it never have come
        ASSERT_TRUE(played);
        EXPECT_EQ(g_modal.modal, 1) << "asked while the child ran";
        EXPECT_EQ(g_modal.activation, kPlMouseNoActivateAndEat);
        EXPECT_EQ(g_modal.command, 0);
        EXPECT_FALSE(g_modal.soundsSwitched) << "the command did nothing";
        EXPECT_FALSE(g_modal.minimised);
        EXPECT_TRUE(g_modal.restored);
        EXPECT_EQ(g_player.modalSubApps, 0);
    }
    for (const uint32_t quit : {1008u, 1009u}) {
        SCOPED_TRACE(quit);
        g_modal = {.quit = quit};
        // The child ends by itself, long after the command.
        Family f(FileChild(kModal), {}, CountingApp({.endAt = 100}));
        ASSERT_TRUE(f.parent.started());
        const uintptr_t timer = PlSetTimer(nullptr, 9001, 100, AskTheMainWindow);
        EXPECT_TRUE(f.parent.playLoops(3)) << "the player did not quit";
        PlKillTimer(nullptr, timer);
        EXPECT_EQ(g_modal.modal, 1);
        EXPECT_EQ(g_modal.command, 0);
        EXPECT_EQ(ChildOf(f.parent), nullptr) << "the child ended by itself";
    }
}

// A pop-up child's object takes its window's place when the window is moved, and its size when it
// is sized; files dropped on the pop-up reach the child's events.
TEST(SubApplication, APopupsObjectFollowsItsWindowWhichTakesDroppedFiles) {
    AppSpec child = CountingApp({.groups = {Group()
                                                .condition(SystemCondition(SystemConditions::kFilesDropped))
                                                .action(AddToGlobal(5, "DroppedCount"))}});
    Family f(FileChild(kPopup), {ReadObjectPlace()}, child);
    ASSERT_TRUE(f.parent.playLoops(2));
    AppRecord* c = ChildOf(f.parent);
    ASSERT_NE(c, nullptr);
    PlWindow* popup = static_cast<PlWindow*>(c->frameWindow);
    PlSetWindowPos(popup, nullptr, 300, 200, 150, 110, kPlPosNoZOrder | kPlPosNoActivate);
    ASSERT_TRUE(f.parent.playLoops(4));
    PlRect r{};
    ASSERT_TRUE(PlGetWindowRect(popup, &r));
    EXPECT_EQ(r.left, 300) << "the window stays where it was moved";
    EXPECT_EQ(r.top, 200);
    EXPECT_EQ(f.parent.globalInt(1), 300) << "its object is on the screen there";
    EXPECT_EQ(f.parent.globalInt(2), 200);
    EXPECT_EQ(f.parent.globalInt(3), 150);
    EXPECT_EQ(f.parent.globalInt(4), 110);

    pl::InputDropFiles(popup, {"/tmp/zr/a.txt", "/tmp/zr/b.txt"});
    ASSERT_TRUE(f.parent.playLoops(6));
    EXPECT_EQ(ChildInt(c, 5), 2) << "the drop reached the child";
}

// Files dropped where a child in a child window of its parent lies reach the child's events;
// dropped beside it, the parent's.
TEST(SubApplication, FilesDroppedOnAChildInAChildWindowReachTheChild) {
    const Group counted = Group()
                              .condition(SystemCondition(SystemConditions::kFilesDropped))
                              .action(AddToGlobal(5, "DroppedCount"));
    Family f(FileChild(), {counted}, CountingApp({.groups = {counted}}));
    ASSERT_TRUE(f.parent.playLoops(2));
    AppRecord* c = ChildOf(f.parent);
    ASSERT_NE(c, nullptr);
    PlWindow* child = static_cast<PlWindow*>(c->frameWindow);
    PlPoint inside{5, 5}, beside{-5, -5};
    ASSERT_TRUE(PlClientToScreen(child, &inside));
    ASSERT_TRUE(PlClientToScreen(child, &beside));
    pl::InputMouseMove(inside.x, inside.y);
    pl::InputDropFiles(MainWindowHandle(), {"/tmp/zr/a.txt", "/tmp/zr/b.txt"});
    ASSERT_TRUE(f.parent.playLoops(4));
    EXPECT_EQ(ChildInt(c, 5), 2) << "the drop on the child's window";
    EXPECT_EQ(f.parent.globalInt(5), 0);
    pl::InputMouseMove(beside.x, beside.y);
    pl::InputDropFiles(MainWindowHandle(), {"/tmp/zr/c.txt"});
    ASSERT_TRUE(f.parent.playLoops(6));
    EXPECT_EQ(f.parent.globalInt(5), 1) << "the drop beside it, on the parent's frame";
    EXPECT_EQ(ChildInt(c, 5), 2);
}

// A child that exists is saved, even one whose first frame has not opened yet (its object made
// by an event in the loop of the save): the load makes it again at that frame.
TEST(SubApplication, AChildNotYetInItsFirstFrameIsSavedToo) {
    const std::vector<Group> groups = {
        PositionActionAt(kLoadPositionAction, 1, "family.zrp"),
        AtLoop(3).action(CreateObject(kSub, 20, 30)),
        PositionActionAt(kSavePositionAction, 3, "family.zrp"),
    };
    AppSpec spec = SubAppParent(FileChild(), groups);
    spec.frames[0].items[0].createdByEvents = 1;
    Family a(spec, CountingApp({}));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(a.parent.playLoops(3));
    testing::internal::GetCapturedStderr();
    AppRecord* saved = ChildOf(a.parent);
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->currentFrame, nullptr) << "not stepped before the save";

    Family b(spec, CountingApp({}));
    std::ifstream in(a.parent.session.scratch.nativeFile("family.zrp"), std::ios::binary);
    b.parent.session.write("family.zrp", std::vector<uint8_t>{std::istreambuf_iterator<char>(in), {}});
    testing::internal::CaptureStderr();
    ASSERT_TRUE(b.parent.playLoops(1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    AppRecord* restored = ChildOf(b.parent);
    ASSERT_NE(restored, nullptr) << "the saved child is back";
    EXPECT_EQ(restored->currentFrameNumber, 0) << "its first frame, opened by the load";
}

} // namespace
