// The sub-application object played end to end: parents written by the application writer with a
// sub-application definition, their children written beside them (or other frames of the parent's
// own file), stepped by the parent every loop or modally, driven by the object's actions and read
// back through its expressions and conditions, in saved positions, and drawn by the real player.
#include "player/objects/SubApplication.h"
#include "extension-interface/FrameRunState.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/ObjectTable.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/shell/MainWindow.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/PositionApp.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"
#include "tests/support/SubAppElements.h"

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
// Bits of the flags word in the sub-application's properties. They combine with |, as in the modal
// test, and a child with none of them runs its own file in a region inside the parent's window.
constexpr uint32_t kShareValues = 0x01, kPopup = 0x20, kModal = 0x1000, kInternalFrames = 0x4000;

// Writes the bytes unchanged, binary mode keeping line-end bytes as they are. The stream closes on
// return, so the file is complete before a player process is started on it.
void SaveFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Group EveryLoop() {
    return Group().condition(std::move(Always().everyLoop()));
}
// Runs in the loop where the parent's loop count G#0 reaches n.
Group AtLoop(int n) {
    // The test is for equality, so the group runs in loop n alone as the count moves on by one. A
    // test must play at least n loops for it to run, and one loop more to see what a request to
    // the child did.
    return Group().condition(std::move(CompareGlobal(0, kEqual, std::to_string(n)).everyLoop()));
}

// Walks the object table by number and returns the first live sub-application, skipping empty
// slots and those without a creation id. A null frame state ends the walk at once and gives null.
ObjectHeader* SubObject(FrameRunState* f) {
    for (int32_t n = 0; f && n < f->maxObjects; ++n)
        if (ObjectHeader* o = ObjectByNumber(f, n); o && o->creationId && o->kind == kSubAppKind) return o;
    return nullptr;
}
// The result is null once the child has ended or when none was made. Ask for it again after
// playing more loops: ending, restarting or replacing the child releases the record an earlier
// call returned.
AppRecord* ChildOf(const PlayedApp& played) {
    SubApplicationObject* s = SubApplicationOf(SubObject(played.state()));
    return s ? s->child : nullptr;
}
// The index counts from 0 here, while the parent's actions and expressions count the child's
// values from 1. So ChildInt(child, 3) reads what the events call value 4.
int32_t ChildInt(AppRecord* child, int32_t index) {
    return GetGlobalValue(child, index).integer;
}

// A parent whose sub-application runs the child written beside it as child.pkd.
struct Family {
    // The parent comes first because its session provides the folder the child is written to. The
    // child has to be there before the first loop is played, so no test may play loops ahead of
    // this write.
    Family(const SubAppSpec& sub, const std::vector<Group>& groups, const AppSpec& child)
        : parent(SubAppParent(sub, groups)) {
        parent.session.write("child.pkd", WriteApp(child).file());
    }
    PlayedApp parent;
};

SubAppSpec FileChild(uint32_t flags = 0) {
    return SubAppSpec{.flags = flags, .fileName = "child.pkd"};
}

TEST(SubApplication, AChildApplicationStepsInsideItsParent) {
    // Value 1 in the expression is slot 0 of the child's table, its loop count. The parent copies
    // it into its own G#1, which keeps it apart from the parent's count in G#0.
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
    // Each opening of a counting frame adds 100 times the frame's number, from 1, to slot 1. A
    // second opening of frame 1 would make this 200, so the sum tells which frames opened.
    EXPECT_EQ(ChildInt(child, 1), 100) << "the child's first frame opened once";
    EXPECT_EQ(g_player.currentApp, f.parent.app()) << "the parent is current again after each step";

    // The child's frame window is a region of the parent's at the object's place.
    PlWindow* window = static_cast<PlWindow*>(child->frameWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(PlGetParent(window), static_cast<PlWindow*>(f.parent.app()->frameWindow));
    PlPoint corner{0, 0};
    // Maps the child's own top left corner into the parent window's coordinates, so the result is
    // the object's place whatever the parent window's position on the screen.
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
    // The conversion is done in place: the object's 20, 30 in the parent's client area becomes a
    // screen position, which is what the rectangle of a top-level window is given in.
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
    // The left side is played first and gives a left margin of 120. The top pass then expects a
    // left margin of 0, so it also shows that the margin of the previous family is not carried
    // over.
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
        // Window rectangles are in screen coordinates, so the client area's origin is converted
        // too and subtracted below. The checks then hold wherever the main window lies.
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

// With shared values the child writes straight into the parent's table, so its counter is moved to
// slot 4, clear of the parent's count in G#0 and the ended count in G#5. Without that both
// applications would count in the same slot.
TEST(SubApplication, AModalChildPausesItsParentUntilItEnds) {
    // The child counts into the parent's table (shared values), 30 loops, then ends.
    Family f(FileChild(kModal | kShareValues),
             {EveryLoop().condition(SubAppIs(kSub, SC::kEnded)).action(AddToGlobal(5, "1"))},
             CountingApp({.counter = 4, .endAt = 30}));
    // Taken before the first loop, since the child runs entirely inside it. Its 30 loops have 29
    // gaps of 20 ms between them, so at least 580 ms must pass.
    const uint32_t start = PlTimeMs();
    ASSERT_TRUE(f.parent.playLoops(5));
    EXPECT_EQ(f.parent.globalInt(4), 30) << "the child ran its 30 loops";
    EXPECT_EQ(f.parent.globalInt(0), 5) << "the parent goes on once the child has ended";
    // The ended condition holds in all 5 loops, the first included: the child ran to its end in
    // that loop's object pass, before the parent's events were tested. Had the parent gone on
    // beside it, the first loop would be missing from the count.
    EXPECT_EQ(f.parent.globalInt(5), 5) << "the child held the object pass of the first loop";
    EXPECT_EQ(ChildOf(f.parent), nullptr);
    EXPECT_EQ(g_player.apps.size(), 1u) << "the child's record is released";
    EXPECT_EQ(g_player.modalSubApps, 0);
    EXPECT_EQ(f.parent.state()->pauseCount, 0) << "the parent is resumed";
    // The child's loops took their time at 50 a second, the parent's frame did not count it.
    EXPECT_GE(PlTimeMs() - start, 29u * 20);
    // Five parent loops take about 100 ms. The limit of 300 ms leaves room for a slow machine yet
    // lies well below the child's 580 ms, so counting the child's time would fail here.
    EXPECT_LT(f.parent.frameTime(), 15 * 20);
}

TEST(SubApplication, AModalChildEndsWhenThePlayerQuits) {
    // The child never ends by itself and holds its parent's first loop; the stop time's quit
    // message comes while it runs.
    ScratchFolder scratch;
    // There is no played parent in this process to provide a folder, so both files are written by
    // hand side by side, where the parent finds its child by name.
    SaveFile(scratch.nativeFile("app.pkd"), WriteApp(SubAppParent(FileChild(kModal))).file());
    SaveFile(scratch.nativeFile("child.pkd"), WriteApp(CountingApp({})).file());
    ProgramRun run = RunProgram(std::string(ZR_BIN_DIR) + "/player", {"/F", scratch.nativeFile("app.pkd")},
                                scratch.native(), {"ZR_STOP_AFTER_MS=500"}, 60);
    // If the modal loop kept the quit message from ending the parent as well, the process would
    // run on until the limit given to RunProgram and be reported as timed out.
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
}

TEST(SubApplication, GlobalValuesAndStringsArePassedInAndReadBack) {
    // Values are set once, in the events of loop 1, after the child's step of that loop. The child
    // works on them in its step of loop 2, and the reads, repeated every loop, pick up the results
    // from then on.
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
    // The child's value 3 is twice its value 4: 21 was passed in, so 42 comes back. This shows
    // that the child's own events saw the value, not merely that it was stored.
    EXPECT_EQ(f.parent.globalInt(1), 42) << "the child doubled it into its value 3";
    EXPECT_DOUBLE_EQ(f.parent.globalDouble(2), 2.5) << "a double stays one";
    // The child builds its string 2 from string 1 by adding an exclamation mark, so the text has
    // gone in, through the child's events and out again.
    EXPECT_EQ(f.parent.globalString(0), "hello!");
    EXPECT_EQ(f.parent.globalInt(3), 0) << "past the child's table";
    EXPECT_EQ(f.parent.globalInt(4), 0) << "index 0";
    EXPECT_EQ(f.parent.globalString(1), "");
    EXPECT_LT(child->values.size(), 1000u) << "a read past the table does not grow it";
    // Index 0 was given 7 in loop 1. Had it reached the first slot, the child would have counted
    // on from there to 10 by loop 4.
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
    // The first of the three counting frames is replaced by the one that holds the object. The
    // start frame of 1 counts from 0 and so names the second frame, which the frame expression
    // reports as 2.
    spec.frames[0] = SubAppParentFrame({EveryLoop()
                                            .action(SetGlobal(3, SubAppExpr(kSub, SE::kValue, "1")))
                                            .action(SetGlobal(4, SubAppExpr(kSub, SE::kFrame)))
                                            .action(SetGlobal(5, SubAppExpr(kSub, SE::kValue, "2")))});
    PlayedApp parent(spec);
    ASSERT_TRUE(parent.playLoops(10));
    AppRecord* child = ChildOf(parent);
    ASSERT_NE(child, nullptr);
    // Both records play the same file, but the flags do not share values, so the child's count and
    // the parent's are kept in separate tables although they are equal here.
    EXPECT_EQ(child->dataFilePath, parent.app()->dataFilePath);
    EXPECT_EQ(child->currentFrameNumber, 1);
    EXPECT_EQ(parent.globalInt(0), 10);
    EXPECT_EQ(parent.globalInt(3), 10) << "the child's count";
    EXPECT_EQ(parent.globalInt(4), 2) << "the child's frame, from 1";
    // Opening frame 2 adds 200. Had the child opened frame 1 as well the sum would be 300, and
    // with frame 3 it would be 500.
    EXPECT_EQ(parent.globalInt(5), 200) << "only the second frame ran";
}

TEST(SubApplication, NavigationMovesTheChildFromFrameToFrame) {
    // Jumps count frames from 0 and the frame expression counts from 1, so jump 2 is read back as
    // 3. The jump asked for in loop 2 is carried out in the child's step of loop 3 and seen in
    // loop 4; those of loops 5 and 7 are seen in loops 7 and 9 in the same way.
    const std::vector<Group> groups = {
        AtLoop(2).action(SubAppDoes(kSub, SA::kJump).param(Expr("2"))),
        AtLoop(5).action(SubAppDoes(kSub, SA::kJump).param(Expr("0"))),
        AtLoop(7).action(SubAppDoes(kSub, SA::kNextFrame)),
        AtLoop(9).action(SubAppDoes(kSub, SA::kJump).param(Expr("4096"))), // out of range: nothing
        EveryLoop().action(SetGlobal(1, SubAppExpr(kSub, SE::kFrame))),
        EveryLoop().condition(SubAppIs(kSub, SC::kFrameChanged)).action(AddToGlobal(2, "1")),
    };
    Family f(FileChild(), groups, CountingApp({.frames = 3}));
    // The argument is the total number of loops since the start, not a number to add: 4, then 7,
    // then 12 plays 4, 3 and 5 loops.
    ASSERT_TRUE(f.parent.playLoops(4));
    EXPECT_EQ(f.parent.globalInt(1), 3);
    // A request is carried out at the child's next step, and the object sees its new frame in the
    // loop after that.
    ASSERT_TRUE(f.parent.playLoops(7));
    EXPECT_EQ(f.parent.globalInt(1), 1) << "jump 0 is the first frame";
    ASSERT_TRUE(f.parent.playLoops(12));
    EXPECT_EQ(f.parent.globalInt(1), 2);
    // The three changes are to frames 3, 1 and 2. The jump to 4096 in loop 9 must not raise a
    // fourth, which is why play goes on to loop 12.
    EXPECT_EQ(f.parent.globalInt(2), 3) << "each change seen in one loop";
    EXPECT_EQ(ChildInt(ChildOf(f.parent), 1), 100 + 300 + 100 + 200) << "the frames that opened";
}

TEST(SubApplication, EndingHidingAndRestartingTheChild) {
    // The order of the groups decides the counts. Hiding comes before the shown test, so loop 2 is
    // no longer counted as shown; restarting comes after the ended test, so loop 8 still counts as
    // ended.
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
    // Hiding affects the window alone: the child's record is still there and is ended only by the
    // later request.
    EXPECT_FALSE(PlIsWindowVisible(static_cast<PlWindow*>(child->frameWindow)));
    ASSERT_TRUE(f.parent.playLoops(7));
    EXPECT_EQ(ChildOf(f.parent), nullptr) << "the end request ended the child";
    ASSERT_TRUE(f.parent.playLoops(10));
    ASSERT_NE(ChildOf(f.parent), nullptr) << "restart makes a child again";
    EXPECT_EQ(f.parent.globalInt(1), 3)
        << "shown in loop 1, hidden, and the new child shown in loops 9 and 10";
    EXPECT_EQ(f.parent.globalInt(2), 4) << "ended in loops 5 to 8";
    // The restart asked for in loop 8 gives a child that steps in loops 9 and 10. It starts with a
    // fresh table, and its window is shown although the earlier one had been hidden.
    EXPECT_EQ(ChildInt(ChildOf(f.parent), 0), 2) << "a new child counts from its start";
}

TEST(SubApplication, ReplacingTheApplicationLoadsAnotherFileInItsPlace) {
    const std::vector<Group> groups = {
        AtLoop(3).action(SubAppDoes(kSub, SA::kReplace).param(StringExpr("\"other.pkd\""))),
        AtLoop(6).action(SubAppDoes(kSub, SA::kReplace).param(StringExpr("\"..\\other.pkd\""))),
    };
    Family f(FileChild(), groups, CountingApp({}));
    // Written before any loop is played, so it is there when loop 3 names it. It counts in slot 3
    // instead of slot 0, which tells its count from that of the first child.
    f.parent.session.write("other.pkd", WriteApp(CountingApp({.frames = 2, .counter = 3})).file());
    ASSERT_TRUE(f.parent.playLoops(5));
    AppRecord* child = ChildOf(f.parent);
    ASSERT_NE(child, nullptr);
    EXPECT_NE(child->dataFilePath.find("other.pkd"), std::string::npos) << child->dataFilePath;
    // The request is made in the events of loop 3, so the new child steps in loops 4 and 5 and has
    // counted 2.
    EXPECT_EQ(ChildInt(child, 3), 2) << "the new child's own count, from the loop after the change";
    EXPECT_EQ(g_player.apps.size(), 2u) << "the first child is gone";
    ASSERT_TRUE(f.parent.playLoops(7));
    // The second name climbs one folder up. The running child is given up all the same: a
    // replacement that fails does not leave the old one playing.
    EXPECT_EQ(ChildOf(f.parent), nullptr) << "a name that reaches no file it may open replaces it by nothing";
}

TEST(SubApplication, BadNamesFramesAndFilesMakeNoChild) {
    ScratchFolder elsewhere; // a sound child outside the parent's folder
    {
        // The inner block closes the stream, and so completes the file, before a case names it.
        // The file has to be a sound child, or a refusal could come from its contents and not from
        // its path.
        std::ofstream out(elsewhere.nativeFile("child.pkd"), std::ios::binary);
        const std::vector<uint8_t> bytes = WriteApp(CountingApp({})).file();
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The last part of the folder's path, used to spell a way up and down again. The climbing name
    // leads to the sound child only while the two scratch folders lie side by side.
    const std::string folder = elsewhere.native().substr(elsewhere.native().rfind('/') + 1);
    struct Case {
        const char* what;
        SubAppSpec sub;
        std::vector<uint8_t> file; // written as child.pkd beside the parent
    };
    const std::vector<uint8_t> broken = {'P', 'A', 'M', 'E', 1, 2, 3};
    // An empty byte list means that no child.pkd is written beside the parent. In the longest
    // name, 300 letters and the extension make 304 characters, more than the 260 bytes of its
    // field.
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
            c.sub, {EveryLoop().condition(SubAppIs(kSub, SC::kEnded)).action(AddToGlobal(1, "1"))}));
        if (!c.file.empty()) parent.session.write("child.pkd", c.file);
        // The messages are captured only to keep them out of the test's output, and their text is
        // not checked. Each capture must be ended before the next case begins one, as only one can
        // be active at a time.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(parent.playLoops(3));
        testing::internal::GetCapturedStderr();
        EXPECT_NE(SubObject(parent.state()), nullptr) << "the object stays";
        EXPECT_EQ(ChildOf(parent), nullptr);
        EXPECT_EQ(g_player.apps.size(), 1u);
        // The ended condition holds in each of the 3 loops, from the first on, so a parent whose
        // events wait for the child's end is not held up when no child could be made.
        EXPECT_EQ(parent.globalInt(1), 3) << "answers as an ended child";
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
        // An empty offset keeps the writer's own, which leads to the icon. A value given here is
        // stored in its place, so the last two cases have a sound icon and a wrong way to it.
        sub.iconOffset = c.offset;
        Family f(sub, {}, CountingApp({}));
        ASSERT_TRUE(f.parent.playLoops(1));
        AppRecord* child = ChildOf(f.parent);
        ASSERT_NE(child, nullptr) << "the child runs with or without its icon";
        ASSERT_EQ(child->icon != nullptr, c.made);
        if (c.made) {
            // A 2 x 2 picture has its pixels row by row from the top: 0 is top left and 3 is
            // bottom right. The high byte is the opacity, FF for solid and 00 for see-through.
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
    Family a(FileChild(), groups, CountingApp({.frames = 2}));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(a.parent.playLoops(6));
    // The load in loop 1 finds no file in this run, so any message about it is taken here and
    // dropped. The second run checks its messages instead.
    testing::internal::GetCapturedStderr();
    AppRecord* saved = ChildOf(a.parent);
    ASSERT_NE(saved, nullptr);
    const int32_t count = ChildInt(saved, 0);
    ASSERT_EQ(saved->currentFrameNumber, 1);

    Family b(FileChild(), groups, CountingApp({.frames = 2}));
    std::ifstream in(a.parent.session.scratch.nativeFile("family.zrp"), std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(file.empty());
    // Each played application has a folder of its own, so the saved position is copied into the
    // second one's. It has to be there before loop 1, where the load action asks for it.
    b.parent.session.write("family.zrp", file);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(b.parent.playLoops(1));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages, "");
    AppRecord* restored = ChildOf(b.parent);
    ASSERT_NE(restored, nullptr);
    // One loop alone would leave a fresh child on frame 0, as its move comes in loop 2. Being on
    // frame 1 already can only come from the position.
    EXPECT_EQ(restored->currentFrameNumber, 1);
    // The 300 is 100 for frame 1 and 200 for frame 2, as saved. Counting the opening of frame 2
    // again while restoring would make it 500.
    EXPECT_EQ(ChildInt(restored, 1), 300) << "both frames had opened in the saved run";
    EXPECT_GE(ChildInt(restored, 0), count) << "the child's count as saved";
    EXPECT_LE(ChildInt(restored, 0), count + 1) << "and at most the loop after the load";
    // The first run's family lives on in the same player beside it.
    const auto ofSecondRun = std::count_if(g_player.apps.begin(), g_player.apps.end(),
                                           [&](AppRecord* app) { return RootApp(app) == b.parent.app(); });
    // The two are the second parent and its restored child. The records are counted by their root
    // application because the first family is still in the same list; a child left over from the
    // object's creation would make three.
    EXPECT_EQ(ofSecondRun, 2) << "one child, the one the object made at its creation gone";
}

// The real player draws the parent's frame with the child's region at the object's place.
TEST(SubApplication, ThePlayerDrawsTheChildsRegionInsideTheParent) {
    ScratchFolder scratch;
    const auto save = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(scratch.nativeFile(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    save("app.pkd", WriteApp(SubAppParent(FileChild(), {}, 40, 50)).file());
    save("child.pkd", WriteApp(CountingApp({.width = 120, .height = 90})).file());
    const std::string shot = scratch.nativeFile("shot.png");
    ProgramRun run = RunProgram(std::string(ZR_BIN_DIR) + "/player", {"/F", scratch.nativeFile("app.pkd")},
                                scratch.native(), {"ZR_STOP_AFTER_MS=300", "ZR_SCREENSHOT=" + shot}, 60);
    // A failed run stops the test here, since there may then be no screenshot to read.
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    Picture32 picture;
    ASSERT_TRUE(ReadPng(shot, &picture));
    // The comparison answers with a text, and an empty one means that the picture matches the
    // stored one of this name in the expected folder.
    EXPECT_EQ(CompareWithExpected(picture, kExpected, "subapp-child-region"), "");
}

} // namespace
