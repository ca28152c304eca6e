// A several-document main window played by the real player: the top-level frame as the MDI
// client's view, sub-applications as its child frames, the window commands posted to the main
// window as the menu posts them, and only the active child frame running.
#include "extension-interface/FrameRunState.h"
#include "platform/Mdi.h"
#include "platform/Menu.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "player/runtime/EventCodes.h"
#include "player/objects/SubApplication.h"
#include "player/runtime/AppData.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ObjectTable.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/shell/AppMenu.h"
#include "player/shell/MainWindow.h"
#include "tests/support/MenuElements.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/SubAppElements.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zrtest;

namespace {

constexpr uint16_t kMdiFrame = 0x4000;   // header flag B
constexpr uint32_t kMdiChild = 0x100000; // a sub-application's flag under an MDI frame
constexpr uint32_t kRunsBehind = 0x2000000;
constexpr uint16_t kChildCommand = 5000; // a command of the application's own menu
constexpr uint16_t kCommandsSeen = 4;    // the child's global value that counts it

// A parent whose main window is an MDI frame, with two child frames running child.pkd; the
// second one's sub-application keeps running behind the active one when asked. The child counts
// its menu command.
struct MdiFamily {
    explicit MdiFamily(uint32_t secondFlags = 0, const std::function<void(AppSpec&)>& edit = {})
        : parent(Edited(Spec(secondFlags), edit)) {
        CountingAppSpec child;
        child.groups.push_back(Group()
                                   .condition(SystemCondition(SystemConditions::kMenuChosen).param(Long(kChildCommand)))
                                   .action(AddToGlobal(kCommandsSeen, "1")));
        parent.session.write("child.pkd", WriteApp(CountingApp(child)).file());
    }
    static AppSpec Spec(uint32_t secondFlags) {
        AppSpec spec = SubAppParent(SubAppSpec{.flags = kMdiChild, .fileName = "child.pkd"});
        spec.header.flagsB |= kMdiFrame;
        spec.definitions.push_back(DefinitionSpec{
            .number = 2,
            .kind = kSubAppKind,
            .name = "Sub2",
            .properties = SubAppBody(SubAppSpec{.flags = kMdiChild | secondFlags, .fileName = "child.pkd"})});
        spec.frames[0].items.push_back({2, 2, 60, 50, 0, 0});
        return spec;
    }
    static AppSpec Edited(AppSpec spec, const std::function<void(AppSpec&)>& edit) {
        if (edit) edit(spec);
        return spec;
    }
    // The children in the order their objects were made.
    std::vector<AppRecord*> Children() const {
        std::vector<AppRecord*> out;
        FrameRunState* f = parent.state();
        for (int32_t n = 0; f && n < f->maxObjects; ++n)
            if (ObjectHeader* o = ObjectByNumber(f, n); o && o->creationId && o->kind == kSubAppKind)
                if (SubApplicationObject* s = SubApplicationOf(o); s && s->child) out.push_back(s->child);
        return out;
    }
    PlayedApp parent;
};

PlWindow* WindowOf(const AppRecord* app) {
    return static_cast<PlWindow*>(app->frameWindow);
}
PlWindow* Active() {
    return reinterpret_cast<PlWindow*>(PlSendMessage(MdiClientHandle(), kPlMsgMdiGetActive, 0, 0));
}
int32_t Loops(AppRecord* child) {
    return GetGlobalValue(child, 0).integer;
}
// Where a child frame lies in the MDI client.
PlRect Place(PlWindow* w) {
    PlRect r{};
    PlGetWindowRect(w, &r);
    PlPoint origin{0, 0};
    PlClientToScreen(MdiClientHandle(), &origin);
    return {r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}
void Command(unsigned id) {
    PlSendMessage(static_cast<PlWindow*>(g_player.mainWindow), kPlMsgCommand, id, 0);
}

} // namespace

TEST(ShellMdi, ChildFramesLieInTheClientAndOnlyTheActiveOneRuns) {
    MdiFamily f;
    ASSERT_TRUE(f.parent.playLoops(4));
    PlWindow* client = MdiClientHandle();
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(PlIsMdiClient(client));
    PlRect mainClient{}, clientRect{};
    PlGetClientRect(static_cast<PlWindow*>(g_player.mainWindow), &mainClient);
    PlGetClientRect(client, &clientRect);
    EXPECT_EQ(clientRect, mainClient) << "no docked window: the client fills the main window";
    EXPECT_EQ(PlGetParent(WindowOf(f.parent.app())), client) << "the play area is the client's view";

    const std::vector<AppRecord*> children = f.Children();
    ASSERT_EQ(children.size(), 2u);
    PlWindow* first = WindowOf(children[0]);
    PlWindow* second = WindowOf(children[1]);
    for (PlWindow* w : {first, second}) {
        EXPECT_EQ(PlGetParent(w), client);
        EXPECT_TRUE(PlGetWindowExStyle(w) & kPlExStyleMdiChild);
        EXPECT_EQ(PlGetWindowStyle(w) & kPlStyleCaption, kPlStyleCaption);
    }
    EXPECT_EQ(Active(), second) << "the one made last";
    const int32_t firstLoops = Loops(children[0]), secondLoops = Loops(children[1]);
    ASSERT_TRUE(f.parent.playLoops(8));
    EXPECT_EQ(Loops(children[0]), firstLoops) << "behind the active one it is paused";
    EXPECT_EQ(Loops(children[1]), secondLoops + 4);

    Command(kCommandMdiNext);
    EXPECT_EQ(Active(), first);
    ASSERT_TRUE(f.parent.playLoops(12));
    EXPECT_EQ(Loops(children[0]), firstLoops + 4) << "resumed once active";
    EXPECT_EQ(Loops(children[1]), secondLoops + 4);
    Command(kCommandMdiPrevious);
    EXPECT_EQ(Active(), second);
    f.parent.finish();
}

// The window system places child frames; each sub-application object takes the place of its
// frame's client area within the client (its size follows the frame's later resizes).
TEST(ShellMdi, EachObjectTakesItsChildFramesPlace) {
    MdiFamily f;
    ASSERT_TRUE(f.parent.playLoops(2));
    FrameRunState* s = f.parent.state();
    int seen = 0;
    for (int32_t n = 0; s && n < s->maxObjects; ++n) {
        ObjectHeader* o = ObjectByNumber(s, n);
        SubApplicationObject* sub = o && o->creationId && o->kind == kSubAppKind ? SubApplicationOf(o) : nullptr;
        if (!sub || !sub->child) continue;
        ++seen;
        PlWindow* w = WindowOf(sub->child);
        PlPoint origin{0, 0};
        PlMapWindowPoints(w, MdiClientHandle(), &origin, 1);
        EXPECT_EQ(o->x, origin.x);
        EXPECT_EQ(o->y, origin.y);
    }
    EXPECT_EQ(seen, 2);
    f.parent.finish();
}

TEST(ShellMdi, TheWindowCommandsArrangeAndCloseTheChildFrames) {
    MdiFamily f;
    ASSERT_TRUE(f.parent.playLoops(2));
    const std::vector<AppRecord*> children = f.Children();
    ASSERT_EQ(children.size(), 2u);
    PlWindow* first = WindowOf(children[0]);
    PlWindow* second = WindowOf(children[1]);
    PlRect area{};
    PlGetClientRect(MdiClientHandle(), &area);
    const int w = area.Width(), h = area.Height();

    Command(kCommandMdiTileHorizontal);
    EXPECT_EQ(Place(second), (PlRect{0, 0, w, h / 2})) << "the active one first";
    EXPECT_EQ(Place(first), (PlRect{0, h / 2, w, h}));
    Command(kCommandMdiTileVertical);
    EXPECT_EQ(Place(second), (PlRect{0, 0, w / 2, h}));
    EXPECT_EQ(Place(first), (PlRect{w / 2, 0, w, h}));
    Command(kCommandMdiCascade);
    const PlRect back = Place(first), front = Place(second);
    EXPECT_EQ(back.left, 0);
    EXPECT_GT(front.left, back.left) << "the active one in front, further in";
    EXPECT_GT(front.top, back.top);
    EXPECT_EQ(PlGetTopWindow(MdiClientHandle()), second);

    // Closing the active child ends its sub-application; the other one becomes active and runs.
    Command(kCommandMdiCloseActive);
    ASSERT_TRUE(f.parent.playLoops(5));
    EXPECT_FALSE(PlIsWindow(second));
    ASSERT_EQ(f.Children().size(), 1u);
    EXPECT_EQ(Active(), first);
    const int32_t loops = Loops(children[0]);
    ASSERT_TRUE(f.parent.playLoops(7));
    EXPECT_EQ(Loops(children[0]), loops + 2);
    f.parent.finish();
}

TEST(ShellMdi, AChildThatKeepsRunningBehindIsNotPaused) {
    MdiFamily f(kRunsBehind);
    ASSERT_TRUE(f.parent.playLoops(2));
    const std::vector<AppRecord*> children = f.Children();
    ASSERT_EQ(children.size(), 2u);
    Command(kCommandMdiNext);
    ASSERT_EQ(Active(), WindowOf(children[0]));
    const int32_t loops = Loops(children[1]);
    ASSERT_TRUE(f.parent.playLoops(6));
    EXPECT_EQ(Loops(children[1]), loops + 4);
    f.parent.finish();
}

// A command of the menu goes to the active child frame's sub-application only; one that keeps
// running behind the active one hears it too.
TEST(ShellMdi, AMenuCommandGoesOnlyToTheActiveChildFrame) {
    struct Case {
        const char* what;
        uint32_t secondFlags;
        int32_t behindSees;
    };
    const Case kCases[] = {{"paused behind", 0, 0}, {"running behind", kRunsBehind, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        MdiFamily f(c.secondFlags);
        ASSERT_TRUE(f.parent.playLoops(2));
        const std::vector<AppRecord*> children = f.Children();
        ASSERT_EQ(children.size(), 2u);
        Command(kCommandMdiNext);
        ASSERT_EQ(Active(), WindowOf(children[0]));
        Command(kChildCommand);
        ASSERT_TRUE(f.parent.playLoops(5));
        EXPECT_EQ(GetGlobalValue(children[0], kCommandsSeen).integer, 1) << "the active one";
        EXPECT_EQ(GetGlobalValue(children[1], kCommandsSeen).integer, c.behindSees) << "the one behind";
        f.parent.finish();
    }
}

// The header names the menu bar's popup (1-based) that lists the child frames: after its own
// items, a separator and one item a child in the order they were made, the active one checked;
// choosing one activates it.
TEST(ShellMdi, TheNamedPopupListsTheChildFrames) {
    MdiFamily f(0, [](AppSpec& spec) {
        std::vector<MenuItemSpec> bar = PlayerMenu();
        bar.push_back(MenuPopup("&Window", {MenuCommand("&Cascade", kCommandMdiCascade),
                                            MenuCommand("&Tile", kCommandMdiTileHorizontal)}));
        spec.extraChunks.push_back({0x2226, MenuChunkBody(MenuTemplate(bar), AcceleratorTable({}))});
        spec.header.flagsA |= 0x0100; // the bar shows with the window
        spec.header.menuBar = 4;
    });
    ASSERT_TRUE(f.parent.playLoops(2));
    PlMenu* menu = static_cast<PlMenu*>(f.parent.app()->menu);
    ASSERT_EQ(PlGetMenu(static_cast<PlWindow*>(g_player.mainWindow)), menu);
    const std::vector<AppRecord*> children = f.Children();
    ASSERT_EQ(children.size(), 2u);
    PlMenu* list = PlGetSubMenu(menu, 3);
    ASSERT_EQ(PlGetMenuItemCount(list), 5) << "two commands, a separator, two child frames";
    EXPECT_TRUE(PlGetMenuState(list, 2, kPlMenuByPosition) & kPlMenuSeparator);
    EXPECT_EQ(PlGetMenuItemId(list, 3), int(kPlMdiFirstChildCommand));
    EXPECT_FALSE(PlGetMenuState(list, 3, kPlMenuByPosition) & kPlMenuChecked);
    EXPECT_TRUE(PlGetMenuState(list, 4, kPlMenuByPosition) & kPlMenuChecked) << "the active one, made last";
    EXPECT_EQ(PlGetMenuItemCount(PlGetSubMenu(menu, 0)), 3)
        << "the other popups list nothing (the password went)";
    Command(kPlMdiFirstChildCommand);
    EXPECT_EQ(Active(), WindowOf(children[0]));
    EXPECT_TRUE(PlGetMenuState(list, 3, kPlMenuByPosition) & kPlMenuChecked) << "the first one chosen";
    f.parent.finish();
}
