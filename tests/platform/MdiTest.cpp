// Several-document windows: an MDI client with its children, their activation, arrangement,
// window list and frames, headless.
#include "Recorder.h"

#include "platform/Input.h"
#include "platform/Keys.h"
#include "platform/Mdi.h"
#include "platform/Menu.h"

namespace {

constexpr uint32_t kChildFrame = kPlStyleChild | kPlStyleVisible | kPlStyleCaption | kPlStyleSysMenu;
constexpr int kCaption = 19, kBorder = 3; // headless: a caption comes with a dialog frame

// The pixels are stored row by row, w to a row. Nothing is checked, so x and y must lie inside the
// picture.
uint32_t At(const std::vector<uint32_t>& px, int w, int x, int y) {
    return px[size_t(y) * size_t(w) + size_t(x)];
}

// The window's outer rectangle in its parent's client coordinates, the same ones a child is
// created with, so that expected places do not depend on where the parent is on the screen. The
// window must have a parent.
PlRect Place(PlWindow* w) {
    PlRect r{};
    PlGetWindowRect(w, &r);
    PlPoint origin{0, 0};
    PlClientToScreen(PlGetParent(w), &origin);
    return {r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}

// The client answers with the active child, or null when there is none. The optional flag goes
// along as a pointer in lparam, and the client fills it in.
PlWindow* Active(PlWindow* client, bool* maximised = nullptr) {
    return reinterpret_cast<PlWindow*>(
        PlSendMessage(client, kPlMsgMdiGetActive, 0, reinterpret_cast<PlLParam>(maximised)));
}

// A top-level window of 400 x 300 client pixels holding an MDI client that fills it.
struct Workspace {
    Workspace() {
        // The class must exist before the client is created. Each workspace registers it again,
        // and this has to succeed when it is already registered, as in the test with two
        // workspaces.
        EXPECT_TRUE(PlRegisterMdiClientClass());
        top = MakeWindow(0, 0, 400, 300, kPlStylePopup | kPlStyleVisible | kPlStyleClipChildren);
        PlCreateWindowInfo info;
        info.className = kPlMdiClientClass;
        info.style = kPlStyleChild | kPlStyleVisible | kPlStyleClipChildren;
        info.x = 0, info.y = 0, info.width = 400, info.height = 300;
        info.parent = top;
        client = PlCreateWindow(info);
        EXPECT_TRUE(PlIsMdiClient(client));
    }
    // Destroying the top window takes the client and its children along, so the tests need not
    // destroy their children themselves.
    ~Workspace() { PlDestroyWindow(top); }
    // Creates a child of 120 x 90 including its frame. The extended style makes it one of the
    // client's documents; a window without it is treated as a view. The recording class puts its
    // activation messages in the journal.
    PlWindow* Child(const char* title, int x = 10, int y = 10, uint32_t style = kChildFrame) {
        PlCreateWindowInfo info;
        info.className = RecorderClass();
        info.title = title;
        info.style = style;
        info.exStyle = kPlExStyleMdiChild;
        info.x = x, info.y = y, info.width = 120, info.height = 90;
        info.parent = client;
        return PlCreateWindow(info);
    }
    PlWindow* top = nullptr;
    PlWindow* client = nullptr;
};

// The pairs (losing, gaining) of kPlMsgMdiActivate that `window` received.
std::vector<std::pair<PlWindow*, PlWindow*>> Activations(PlWindow* window) {
    std::vector<std::pair<PlWindow*, PlWindow*>> out;
    // Looks through everything recorded since the journal was last cleared, so a test clears it
    // before creating the children whose messages it compares.
    for (const Received& r : Only(kPlMsgMdiActivate))
        if (r.window == window)
            out.emplace_back(reinterpret_cast<PlWindow*>(r.wparam), reinterpret_cast<PlWindow*>(r.lparam));
    return out;
}

} // namespace

// Activation and front-to-back order move together here, so each expected active child follows
// from the order the step before left. Every later step depends on the earlier ones.
TEST(Mdi, ANewChildIsActiveAndActivationMovesByNextPreviousClickAndClose) {
    Workspace ws;
    Journal().clear();
    PlWindow* a = ws.Child("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Active(ws.client), a);
    EXPECT_EQ(PlGetFocus(), a);
    PlWindow* b = ws.Child("B", 40, 40);
    PlWindow* c = ws.Child("C", 70, 70);
    EXPECT_EQ(Active(ws.client), c);
    EXPECT_EQ(PlGetTopWindow(ws.client), c) << "the active child is in front";
    EXPECT_EQ(Activations(b), (std::vector<std::pair<PlWindow*, PlWindow*>>{{a, b}, {b, c}}))
        << "told when it gains and when it loses";

    // From front to back the children are c, b, a. Next sends the front one to the back, giving b,
    // a, c and then a, c, b; previous, asked for by an lparam of 1, brings the back one forward
    // and gives b, a, c.
    PlSendMessage(ws.client, kPlMsgMdiNext, 0, 0);
    EXPECT_EQ(Active(ws.client), b) << "next: the one behind";
    PlSendMessage(ws.client, kPlMsgMdiNext, 0, 0);
    EXPECT_EQ(Active(ws.client), a) << "the one before went to the back";
    PlSendMessage(ws.client, kPlMsgMdiNext, 0, 1);
    EXPECT_EQ(Active(ws.client), b) << "previous: the one at the back";
    PlSendMessage(ws.client, kPlMsgMdiActivate, reinterpret_cast<PlWParam>(c), 0);
    EXPECT_EQ(Active(ws.client), c);
    PlSendMessage(ws.client, kPlMsgMdiActivate, reinterpret_cast<PlWParam>(ws.top), 0);
    EXPECT_EQ(Active(ws.client), c) << "a window that is not a child of it is refused";

    // A click in a child's client area activates it: a lies at (10, 10) behind c.
    PlSimulateMouseMove(15, 40);
    // The point 15,40 is in a's client area, which starts at 13,32 inside the frame and caption,
    // and it is left of b at 40 and c at 70. The press acts only once the queue is drained.
    PlSimulateMouseButton(kPlKeyLButton, true);
    PlSimulateMouseButton(kPlKeyLButton, false);
    DrainQueue();
    EXPECT_EQ(Active(ws.client), a);

    PlShowWindow(a, kPlShowHide);
    EXPECT_NE(Active(ws.client), a) << "a hidden child hands activation on";
    EXPECT_NE(Active(ws.client), nullptr);
    // One child goes by the client's message and the next by PlDestroyWindow; both ways must hand
    // activation on. Only the hidden child is left after that, and it cannot be active until it is
    // shown.
    PlSendMessage(ws.client, kPlMsgMdiDestroy, reinterpret_cast<PlWParam>(Active(ws.client)), 0);
    PlWindow* last = Active(ws.client);
    ASSERT_NE(last, nullptr);
    PlDestroyWindow(last);
    EXPECT_EQ(Active(ws.client), nullptr) << "only the hidden one is left";
    PlShowWindow(a, kPlShowNormal);
    EXPECT_EQ(Active(ws.client), a) << "shown again with no other: active";
}

TEST(Mdi, CascadeTileAndIconsArrangeTheVisibleChildrenInTheClient) {
    Workspace ws;
    PlWindow* hidden = ws.Child("hidden", 5, 5, kChildFrame & ~kPlStyleVisible);
    PlWindow* a = ws.Child("A");
    PlWindow* b = ws.Child("B");
    PlWindow* c = ws.Child("C"); // active: first when tiled, in front when cascaded
    // The step is 19 + 4 = 23, so the three cascaded corners lie at 0, 23 and 46, both across and
    // down.
    const int step = kCaption + 4;

    // A cascaded child gets three quarters of the client, 300 x 225 of 400 x 300. They are placed
    // from back to front, so each caption stays visible above the next child.
    PlSendMessage(ws.client, kPlMsgMdiCascade, 0, 0);
    EXPECT_EQ(Place(a), (PlRect{0, 0, 300, 225})) << "the back one at the corner";
    EXPECT_EQ(Place(b), (PlRect{step, step, step + 300, step + 225}));
    EXPECT_EQ(Place(c), (PlRect{2 * step, 2 * step, 2 * step + 300, 2 * step + 225}));
    EXPECT_EQ(Place(hidden), (PlRect{5, 5, 125, 95})) << "hidden children stay";
    EXPECT_EQ(PlGetTopWindow(ws.client), c);

    PlSendMessage(ws.client, kPlMsgMdiTile, kPlMdiTileHorizontal, 0);
    EXPECT_EQ(Place(c), (PlRect{0, 0, 400, 100})) << "one above another, the active first";
    EXPECT_EQ(Place(b), (PlRect{0, 100, 400, 200}));
    EXPECT_EQ(Place(a), (PlRect{0, 200, 400, 300}));
    // Tiles are laid from front to back, the reverse of the cascade. 400 / 3 is 133, so the last
    // tile is 134 wide and no strip stays free at the right.
    PlSendMessage(ws.client, kPlMsgMdiTile, kPlMdiTileVertical, 0);
    EXPECT_EQ(Place(c), (PlRect{0, 0, 133, 300})) << "side by side";
    EXPECT_EQ(Place(b), (PlRect{133, 0, 266, 300}));
    EXPECT_EQ(Place(a), (PlRect{266, 0, 400, 300})) << "the last takes what the division leaves";

    // A minimised child goes to the bottom row and is left out of the arrangements.
    PlShowWindow(a, kPlShowMinimized);
    // 19 + 2 * 3 = 25, so the row of minimised children takes 275 to 300 and the tiles share the
    // 275 pixels above it: c ends and b starts at 137.
    const int iconHeight = kCaption + 2 * kBorder;
    EXPECT_EQ(Place(a), (PlRect{0, 300 - iconHeight, 160, 300}));
    PlSendMessage(ws.client, kPlMsgMdiTile, kPlMdiTileHorizontal, 0);
    EXPECT_EQ(Place(b), (PlRect{0, (300 - iconHeight) / 2, 400, 300 - iconHeight}));
    EXPECT_EQ(Place(a), (PlRect{0, 300 - iconHeight, 160, 300}));

    // A maximised child covers the client with its frame outside it, and follows its size.
    PlSendMessage(ws.client, kPlMsgMdiMaximize, reinterpret_cast<PlWParam>(c), 0);
    bool maximised = false;
    EXPECT_EQ(Active(ws.client, &maximised), c);
    EXPECT_TRUE(maximised);
    // The client rectangle, not the outer one, equals the whole MDI client: the frame and caption
    // lie beyond its edges.
    PlRect inner;
    PlGetClientRect(c, &inner);
    EXPECT_EQ(inner, (PlRect{0, 0, 400, 300}));
    // Only the MDI client is resized; the maximised child has to follow without a message from the
    // test.
    PlSetWindowPos(ws.client, nullptr, 0, 0, 300, 200, kPlPosNoZOrder);
    PlGetClientRect(c, &inner);
    EXPECT_EQ(inner, (PlRect{0, 0, 300, 200}));
    // The maximised state belongs to whichever child is active, so activating b maximises it and
    // restores c.
    PlSendMessage(ws.client, kPlMsgMdiActivate, reinterpret_cast<PlWParam>(b), 0);
    EXPECT_TRUE(PlIsZoomed(b)) << "maximised as the active one was";
    EXPECT_FALSE(PlIsZoomed(c));
}

// The tiles end above the rows of minimised children, both ways, however many rows there are;
// a minimised child moved out of its row goes back to it first.
TEST(Mdi, TilingLeavesTheRowsOfMinimisedChildrenFree) {
    Workspace ws;
    PlWindow* a = ws.Child("A");
    PlWindow* b = ws.Child("B");
    PlWindow* c = ws.Child("C");
    PlWindow* d = ws.Child("D");
    const int iconHeight = kCaption + 2 * kBorder, oneRow = 300 - iconHeight;
    PlShowWindow(a, kPlShowMinimized);
    // Moves the minimised child into the tiling area. The vertical tiling must return it to the
    // bottom row before it measures the free space, or the tiles would not end at 275.
    PlSetWindowPos(a, nullptr, 200, 20, 0, 0, kPlPosNoSize | kPlPosNoZOrder);
    // Front to back the tiles are d, c, b, since the child created last is in front; c has the
    // middle one, and the two outer ones fix its edges.
    PlSendMessage(ws.client, kPlMsgMdiTile, kPlMdiTileVertical, 0);
    EXPECT_EQ(Place(a), (PlRect{0, oneRow, 160, 300}));
    const int third = 400 / 3;
    EXPECT_EQ(Place(d), (PlRect{0, 0, third, oneRow}));
    EXPECT_EQ(Place(b), (PlRect{2 * third, 0, 400, oneRow}));
    PlSendMessage(ws.client, kPlMsgMdiTile, kPlMdiTileHorizontal, 0);
    EXPECT_EQ(Place(d), (PlRect{0, 0, 400, oneRow / 3}));
    // The edge is multiplied before it is divided: 2 * 275 / 3 is 183, while twice the rounded 91
    // would be 182. Edges worked out this way spread the remainder over the tiles.
    EXPECT_EQ(Place(b), (PlRect{0, 2 * oneRow / 3, 400, oneRow}));

    // Two icons fill a row of the 400-pixel client: the third starts a row above it.
    PlShowWindow(b, kPlShowMinimized);
    // Icons are 160 wide, so 400 pixels hold two. a and b fill the bottom row and c starts the
    // next at 250 to 275, which leaves d the 250 pixels above both rows.
    PlShowWindow(c, kPlShowMinimized);
    EXPECT_EQ(Place(c), (PlRect{0, 300 - 2 * iconHeight, 160, oneRow}));
    PlSendMessage(ws.client, kPlMsgMdiTile, kPlMdiTileHorizontal, 0);
    EXPECT_EQ(Place(d), (PlRect{0, 0, 400, 300 - 2 * iconHeight}));
}

TEST(Mdi, TheWindowMenuListsTheChildrenAndItsCommandsActivateThem) {
    Workspace ws;
    PlMenu* menu = PlCreateMenu();
    PlAppendMenu(menu, 0, 1026, "Cascade");
    // Setting a menu answers with the one used before, here none; the same message further down
    // gives back this menu.
    EXPECT_EQ(PlSendMessage(ws.client, kPlMsgMdiSetMenu, 0, reinterpret_cast<PlLParam>(menu)), 0);
    EXPECT_EQ(PlGetMenuItemCount(menu), 1) << "nothing to list yet";
    PlWindow* a = ws.Child("Alpha");
    PlWindow* b = ws.Child("Beta");
    ASSERT_EQ(PlGetMenuItemCount(menu), 4) << "its own item, a separator, two children";
    std::string text;
    // The children are listed in the order they were created, numbered from 1, with command
    // numbers counting up from kPlMdiFirstChildCommand. The check mark, not the position, shows
    // which is active.
    PlGetMenuString(menu, kPlMdiFirstChildCommand, 0, &text);
    EXPECT_EQ(text, "&1 Alpha");
    EXPECT_FALSE(PlGetMenuState(menu, kPlMdiFirstChildCommand, 0) & kPlMenuChecked);
    EXPECT_TRUE(PlGetMenuState(menu, kPlMdiFirstChildCommand + 1, 0) & kPlMenuChecked) << "Beta is active";

    EXPECT_TRUE(PlMdiCommand(ws.client, kPlMdiFirstChildCommand));
    EXPECT_EQ(Active(ws.client), a);
    EXPECT_TRUE(PlGetMenuState(menu, kPlMdiFirstChildCommand, 0) & kPlMenuChecked);
    // False tells the caller that the command was not handled: no child has that number, it is one
    // of the menu's own commands, or the window is no MDI client.
    EXPECT_FALSE(PlMdiCommand(ws.client, kPlMdiFirstChildCommand + 2)) << "no third child";
    EXPECT_FALSE(PlMdiCommand(ws.client, 1026));
    EXPECT_FALSE(PlMdiCommand(ws.top, kPlMdiFirstChildCommand)) << "not a client";

    PlDestroyWindow(b);
    EXPECT_EQ(PlGetMenuItemCount(menu), 3);
    // Detaching the menu removes the separator and Alpha and leaves Cascade. The menu itself still
    // belongs to the test, which destroys it afterwards.
    EXPECT_EQ(PlSendMessage(ws.client, kPlMsgMdiSetMenu, 0, 0), reinterpret_cast<PlResult>(menu));
    EXPECT_EQ(PlGetMenuItemCount(menu), 1) << "the list leaves the menu it no longer uses";
    PlDestroyMenu(menu);
}

TEST(Mdi, FramesAreDrawnAndAChildShowsOnlyWhereNoSiblingLiesInFront) {
    constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWorkspace = 0xFF808080;
    constexpr uint32_t kLit = 0xFF000080, kUnlit = 0xFF7F7F7F;
    Workspace ws;
    PlWindow* back = ws.Child("back", 10, 10);
    PlWindow* front = ws.Child("front", 60, 50);
    // Both pictures are larger than a child's client area of 114 x 65, so they fill it completely.
    // The 800 passed with them is the row length in bytes, 200 pixels of 4.
    const std::vector<uint32_t> red(200 * 200, kRed), blue(200 * 200, kBlue);
    PlPresent(front, blue.data(), 200, 200, 800);
    PlPresent(back, red.data(), 200, 200, 800); // later, behind: it must not cover the front one
    PlUpdateWindow(ws.client);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    // Reads the top-level window, where the children, their frames and the workspace colour come
    // together in one picture.
    ASSERT_TRUE(PlReadPresented(ws.top, &px, &w, &h));
    const int inset = kBorder;
    EXPECT_EQ(At(px, w, 10 + inset + 5, 10 + inset + kCaption + 5), kRed) << "the back child's client area";
    EXPECT_EQ(At(px, w, 60 + inset + 5, 50 + inset + kCaption + 5), kBlue) << "the front one over it";
    // This point, 68,77, and the one at 125,95 lie in the client areas of both children, so blue
    // there proves that the later red picture was kept out.
    EXPECT_EQ(At(px, w, 125, 95), kBlue) << "where they overlap";
    EXPECT_EQ(At(px, w, 60 + inset + 5, 50 + inset + 2), kLit) << "the active child's caption";
    EXPECT_EQ(At(px, w, 10 + inset + 5, 10 + inset + 2), kUnlit) << "the other's caption";
    // One point beyond both children and one before them, where the client's own background must
    // show.
    EXPECT_EQ(At(px, w, 300, 250), kWorkspace);
    EXPECT_EQ(At(px, w, 5, 5), kWorkspace);
}

TEST(Mdi, AViewChildFillsTheClientBehindTheChildren) {
    Workspace ws;
    PlWindow* child = ws.Child("A");
    // Created without the MDI child style, and after the child. Neither its 10 x 10 size nor its
    // later creation counts: the client stretches it over its whole area and keeps it at the back.
    PlWindow* view = MakeWindow(0, 0, 10, 10, kPlStyleChild | kPlStyleVisible, ws.client);
    EXPECT_EQ(Place(view), (PlRect{0, 0, 400, 300}));
    EXPECT_EQ(PlGetTopWindow(ws.client), child);
    EXPECT_EQ(PlGetNextWindow(child), view) << "behind";
    EXPECT_EQ(Active(ws.client), child) << "a view is never an active child";
    PlSetWindowPos(ws.client, nullptr, 0, 0, 250, 150, kPlPosNoZOrder);
    EXPECT_EQ(Place(view), (PlRect{0, 0, 250, 150})) << "it follows the client's size";
}

// Each client keeps its own state: two clients' children stay apart, a client that is destroyed
// is no client any more, and a window of another class is none whatever its extra bytes hold.
TEST(Mdi, EachClientKeepsItsOwnChildrenAndGoesWithItsWindow) {
    // Two clients live side by side, so anything kept in common rather than with each client's
    // window would show as a wrong active child below.
    Workspace one, two;
    PlWindow* a = one.Child("A");
    PlWindow* b = two.Child("B");
    EXPECT_EQ(Active(one.client), a);
    EXPECT_EQ(Active(two.client), b);
    PlDestroyWindow(a);
    EXPECT_EQ(Active(one.client), nullptr);
    EXPECT_EQ(Active(two.client), b) << "the other client's child stays active";
    // The handle is kept past the window's end on purpose: asking about it must give false. The
    // client's child b goes with it, and the workspace's destructor then has only the top window
    // left to destroy.
    PlWindow* gone = two.client;
    PlDestroyWindow(gone);
    EXPECT_FALSE(PlIsMdiClient(gone));
    PlWindow* other = MakeWindow(0, 0, 10, 10, kPlStyleChild | kPlStyleVisible, one.top);
    PlSetWindowExtra(other, 0, reinterpret_cast<intptr_t>(other));
    EXPECT_FALSE(PlIsMdiClient(other));
    EXPECT_FALSE(PlMdiCommand(other, kPlMdiFirstChildCommand));
}
