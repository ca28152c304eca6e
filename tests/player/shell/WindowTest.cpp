// The main and frame windows: made from their descriptors, styled and sized after the
// application header, the frame window placed in the main window, docked windows laid out, and
// the queue flushed of input only.
#include "player/app/AppRelease.h"
#include "player/shell/FrameWindow.h"
#include "player/shell/MainWindow.h"

#include "platform/Input.h"
#include "platform/Keys.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/shell/WindowClasses.h"
#include "zrvs2/ZsWindow.h"

#include <gtest/gtest.h>

namespace {

// These tests drive the window code directly and read the result back from the platform layer:
// styles, parents, focus, and rectangles. They share the global player state and one application
// record, which the fixture sets up afresh for each test. A test first creates the main window,
// usually sizes it from the record's header, then creates frame windows in it. Changing the header
// moves nothing by itself; the sizing, styling or placing call that follows picks the change up.
constexpr uint32_t kFrameStyle = kPlStyleChild | kPlStyleClipChildren;

class Windows : public testing::Test {
protected:
    void SetUp() override {
        // Reset here and again in TearDown, so that no window or instance pointer of one test
        // reaches the next.
        g_player = PlayerGlobals{};
        ASSERT_EQ(RegisterWindowClasses(), 0);
        g_player.instance = ZsInstanceCreate(nullptr, 0);
        app = NewApp(nullptr);
        SetCurrentApp(app);
    }
    void TearDown() override {
        // Newest first, so docked windows and their records go before the application they name as
        // parent. Frame windows are destroyed for every record, also where the test made none or
        // has destroyed it already.
        for (auto i = apps.rbegin(); i != apps.rend(); ++i) {
            DestroyFrameWindow(*i);
            FreeApplication(*i);
        }
        // Closing the main window is also expected to give up the instance made in SetUp, which
        // the next check confirms.
        CloseMainWindow();
        EXPECT_EQ(g_player.instance, nullptr);
        UnregisterWindowClasses();
        g_player = PlayerGlobals{};
    }
    // Adds the record both to the player's list and to the fixture's own, which TearDown uses to
    // free it. The sub-application size stays 0 unless given, and the header starts at 320 by 240.
    AppRecord* NewApp(AppRecord* parent, uint32_t options = 0, int width = 0, int height = 0) {
        AppRecord* a = NewAppRecord();
        a->parent = parent;
        a->subAppOptions = options;
        a->subAppWidth = width, a->subAppHeight = height;
        a->header.windowWidth = 320, a->header.windowHeight = 240;
        // Must not be empty: CreateFrameWindow answers 2 for a record whose marker is all zero.
        a->frameWindowMarker = {100, 16, 0x222C, 0};
        AddApp(a);
        apps.push_back(a);
        return a;
    }
    static PlRect Outer(PlWindow* w) {
        PlRect r;
        PlGetWindowRect(w, &r);
        return r;
    }
    // The client area of a window in its parent's client coordinates. The client origin is mapped
    // to the parent and the client size added, so borders do not count.
    static PlRect InParent(PlWindow* w) {
        PlRect client;
        PlGetClientRect(w, &client);
        PlPoint p{0, 0};
        PlMapWindowPoints(w, PlGetParent(w), &p, 1);
        return {p.x, p.y, p.x + client.Width(), p.y + client.Height()};
    }

    AppRecord* app = nullptr;
    std::vector<AppRecord*> apps;
};

TEST_F(Windows, MainWindowIsSizedToTheApplicationWithinTheScreen) {
    ASSERT_EQ(CreateMainWindow(), 0);
    PlWindow* main = MainWindowHandle();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(g_player.mainWindow, main);
    EXPECT_EQ(PlGetClassName(main), kMainWindowClass);
    EXPECT_FALSE(MainWindowVisible()); // the first frame shows it
    const int screenWidth = PlGetSystemMetric(kPlMetricScreenWidth);
    const int screenHeight = PlGetSystemMetric(kPlMetricScreenHeight);

    SizeMainWindow(app);
    PlRect client;
    PlGetClientRect(main, &client);
    EXPECT_EQ(client.Width(), 320);
    EXPECT_EQ(client.Height(), 240);
    const PlRect outer = Outer(main);
    // Centring goes by the outer size, borders and caption included, not by the 320 by 240 client
    // area.
    EXPECT_EQ(outer.left, (screenWidth - outer.Width()) / 2);
    EXPECT_EQ(outer.top, (screenHeight - outer.Height()) / 2);

    // Larger than the screen both ways: the outer rectangle is then expected to be the screen
    // itself, starting at 0, 0.
    app->header.windowWidth = int16_t(screenWidth + 500);
    app->header.windowHeight = int16_t(screenHeight + 10);
    SizeMainWindow(app);
    EXPECT_EQ(Outer(main), (PlRect{0, 0, screenWidth, screenHeight}));
}

TEST_F(Windows, MainWindowStyleFollowsTheHeader) {
    ASSERT_EQ(CreateMainWindow(), 0);
    struct Case {
        uint16_t flagsA, flagsB;
        uint32_t bits;
    };
    // Each flag of the second word takes one bit out of 0x00CF0000: 0x10 takes 0x00020000, 0x20
    // takes 0x00010000, 0x40 takes 0x00040000. All three together leave 0x00C80000. The 0x0002 of
    // the first word clears the whole group, whatever the second says.
    const Case kCases[] = {
        {0, 0, 0x00CF0000},      {0x0002, 0, 0}, // no window frame
        {0, 0x0010, 0x00CD0000},                 // no minimise box
        {0, 0x0020, 0x00CE0000},                 // no maximise box
        {0, 0x0040, 0x00CB0000},                 // not resizable
        {0, 0x0070, 0x00C80000},                 // caption and system menu alone
        {0x0002, 0x0070, 0},
    };
    // One window goes through all cases in turn, so an update must also put bits back: the third
    // case follows one that left none.
    for (const Case& c : kCases) {
        app->header.flagsA = c.flagsA, app->header.flagsB = c.flagsB;
        UpdateMainWindowStyle(app);
        const uint32_t style = PlGetWindowStyle(MainWindowHandle());
        EXPECT_EQ(style & 0x00CF0000, c.bits) << std::hex << c.flagsA << " " << c.flagsB;
        EXPECT_EQ(style & kPlStyleClipChildren, uint32_t(kPlStyleClipChildren)); // other bits untouched
    }
}

TEST_F(Windows, FrameWindowNeedsAFrameDirectory) {
    ASSERT_EQ(CreateMainWindow(), 0);
    // Without a marker creation fails with 2 and leaves neither a window object nor the made flag
    // behind.
    app->frameWindowMarker = {};
    EXPECT_EQ(CreateFrameWindow(app, MainWindowHandle(), kFrameStyle, kPlExStyleNoParentNotify), 2);
    EXPECT_EQ(FrameWindowObject(app), nullptr);
    EXPECT_FALSE(app->frameWindowMade);
}

TEST_F(Windows, FrameWindowIsAChildOfTheMainWindowWithTheFocus) {
    ASSERT_EQ(CreateMainWindow(), 0);
    // Set before creation, since the window's option bit 0x08 is checked below as the trace of
    // this flag.
    app->header.flagsB = kAppFlagBVerticalSync;
    ASSERT_EQ(CreateFrameWindow(app, MainWindowHandle(), kFrameStyle, kPlExStyleNoParentNotify), 0);
    PlWindow* frame = FrameWindowHandle(app);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(g_player.frameWindow, frame);
    EXPECT_EQ(PlGetParent(frame), MainWindowHandle());
    EXPECT_EQ(PlGetWindowId(frame), kFrameWindowChildId);
    EXPECT_EQ(PlGetClassName(frame), kFrameWindowClass);
    EXPECT_EQ(PlGetFocus(), frame);
    EXPECT_EQ(ZsWindowOption(FrameWindowObject(app), kZsOptionReadB) & 0x08, 0x08);
    DestroyFrameWindow(app);
    EXPECT_FALSE(PlIsWindow(frame));
    EXPECT_EQ(app->frameWindow, nullptr);
}

TEST_F(Windows, FrameWindowIsPlacedInTheMainWindow) {
    ASSERT_EQ(CreateMainWindow(), 0);
    app->header.windowWidth = 400, app->header.windowHeight = 300;
    SizeMainWindow(app);
    // The main window keeps its 400 by 300 client area; only the header shrinks. Centred, the
    // frame starts at (400 - 200) / 2 = 100 and (300 - 100) / 2 = 100.
    app->header.windowWidth = 200, app->header.windowHeight = 100;
    ASSERT_EQ(CreateFrameWindow(app, MainWindowHandle(), kFrameStyle, 0), 0);
    PlWindow* frame = FrameWindowHandle(app);

    PlaceFrameWindow(app); // centred in the main window's client area
    EXPECT_EQ(InParent(frame), (PlRect{100, 100, 300, 200}));

    app->header.flagsB = kAppFlagBPlacement; // not centred: the place is kept
    // Only the width changes: the corner stays at 100, 100, so the right edge is 100 + 50 = 150
    // and the bottom remains 200.
    app->header.windowWidth = 50;
    PlaceFrameWindow(app);
    EXPECT_EQ(InParent(frame), (PlRect{100, 100, 150, 200}));

    app->header.flagsB = 0;
    app->header.flagsA = kAppFlagAStretch; // the play area takes the whole client area
    PlaceFrameWindow(app);
    // The size becomes the client's 400 by 300 while the corner stays where it was: 100 + 400 =
    // 500 and 100 + 300 = 400.
    EXPECT_EQ(InParent(frame), (PlRect{100, 100, 500, 400}));
}

TEST_F(Windows, DockedWindowsTakeTheRoomOfTheWidestVisibleOne) {
    ASSERT_EQ(CreateMainWindow(), 0);
    app->header.windowWidth = 600, app->header.windowHeight = 400;
    SizeMainWindow(app);
    ASSERT_EQ(CreateFrameWindow(app, MainWindowHandle(), kFrameStyle, 0), 0);
    // The side is held in the two bits of 0xC00000, apart from the docked bit, so left is simply
    // neither of them set.
    constexpr uint32_t kDocked = 0x200000, kLeft = 0, kTop = 0x400000, kBottom = 0xC00000;
    AppRecord* left1 = NewApp(app, kDocked | kLeft, 100, 0);
    AppRecord* left2 = NewApp(app, kDocked | kLeft, 150, 0);
    // The widest on the left, but never shown: the left margin must come out as 150, not 250.
    AppRecord* hidden = NewApp(app, kDocked | kLeft, 250, 0);
    AppRecord* top = NewApp(app, kDocked | kTop, 0, 30);
    AppRecord* bottom = NewApp(app, kDocked | kBottom, 0, 20);
    for (AppRecord* a : {left1, left2, hidden, top, bottom})
        ASSERT_EQ(CreateFrameWindow(a, FrameWindowHandle(app), kFrameStyle | kPlStyleVisible, 0), 0);
    for (AppRecord* a : {left1, left2, top, bottom}) PlShowWindow(FrameWindowHandle(a), kPlShowNormal);
    // Docked windows sit in the main window, made hidden until shown.
    EXPECT_EQ(PlGetParent(FrameWindowHandle(hidden)), MainWindowHandle());
    EXPECT_FALSE(PlGetWindowStyle(FrameWindowHandle(hidden)) & kPlStyleVisible);

    LayoutDockedWindows();
    const PlayAreaMargins& m = GetPlayAreaMargins();
    EXPECT_EQ(m.left, 150);
    EXPECT_EQ(m.top, 30);
    EXPECT_EQ(m.bottom, 20);
    EXPECT_EQ(m.right, 0);
    // Top and bottom windows span the full 600; the left ones fit between them, from 30 down to
    // 400 - 20 = 380.
    EXPECT_EQ(InParent(FrameWindowHandle(left2)), (PlRect{0, 30, 150, 380}));
    EXPECT_EQ(InParent(FrameWindowHandle(top)), (PlRect{0, 0, 600, 30}));
    EXPECT_EQ(InParent(FrameWindowHandle(bottom)), (PlRect{0, 380, 600, 400}));
}

TEST_F(Windows, FlushDropsInputButKeepsCommands) {
    ASSERT_EQ(CreateMainWindow(), 0);
    ASSERT_EQ(CreateFrameWindow(app, MainWindowHandle(), kFrameStyle, 0), 0);
    ShowMainWindow(false);
    PlSetFocus(FrameWindowHandle(app));
    // Posted ahead of the keys, so the flush has to take input from behind a message that it must
    // leave in the queue.
    PlPostMessage(MainWindowHandle(), kPlMsgCommand, 1010, 0);
    PlSimulateKey(kPlKeySpace, true);
    PlSimulateKey(kPlKeySpace, false);
    FlushInputMessages();
    EXPECT_FALSE(PlInputPending());
    PlMsg msg;
    ASSERT_TRUE(PlPeekMessage(&msg, nullptr, kPlMsgCommand, kPlMsgCommand, kPlPeekRemove));
    EXPECT_EQ(msg.wparam, 1010u);
}

} // namespace
