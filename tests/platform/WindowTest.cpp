// Window classes, windows and their placement, painting and presenting, properties and atoms.
#include "Recorder.h"

#include "platform/Atoms.h"

#include <climits>
#include <tuple>

namespace {

constexpr uint32_t kFramed = kPlStyleOverlappedWindow; // caption, sizing frame: 4 + 19 on top

PlResult Refuser(PlWindow* w, unsigned m, PlWParam wp, PlLParam lp) {
    if (m == kPlMsgCreate) return -1;
    return PlDefWindowProc(w, m, wp, lp);
}

// Narrows the width through the pointer in lparam, before the default handling sees it, so the
// change takes effect in the placement under way: 500 becomes 123. It then hands on to
// RecordingProc, so tests can read its messages from the journal like those of TestRecorder.
PlResult Clamper(PlWindow* w, unsigned m, PlWParam wp, PlLParam lp) {
    if (m == kPlMsgWindowPosChanging) {
        auto* pos = reinterpret_cast<PlWindowPos*>(lp);
        if (pos->width > 123) pos->width = 123;
    }
    return RecordingProc(w, m, wp, lp);
}

TEST(Classes, RegisterOnceByNameAndRefuseBadOnes) {
    // Makes sure TestRecorder exists, whichever tests ran before, or the first bad case would not
    // be a duplicate.
    RecorderClass();
    struct Case {
        const char* what;
        const char* name;
        PlWindowProc proc;
        int extra;
    };
    const Case kBad[] = {
        {.what = "a name taken, in another case", .name = "TESTRECORDER", .proc = RecordingProc, .extra = 0},
        {.what = "no name", .name = "", .proc = RecordingProc, .extra = 0},
        {.what = "no procedure", .name = "TestNoProc", .proc = nullptr, .extra = 0},
        {.what = "negative extra bytes", .name = "TestExtra", .proc = RecordingProc, .extra = -1},
        {.what = "too many extra bytes", .name = "TestExtra", .proc = RecordingProc, .extra = 257},
    };
    for (const Case& c : kBad) {
        PlWindowClass wc;
        wc.name = c.name;
        wc.procedure = c.proc;
        wc.windowExtraBytes = c.extra;
        EXPECT_FALSE(PlRegisterClass(wc)) << c.what;
    }
    PlWindowClass refusing;
    refusing.name = "TestRefuser";
    refusing.procedure = Refuser;
    ASSERT_TRUE(PlRegisterClass(refusing));
    PlCreateWindowInfo info;
    info.className = "TestRefuser";
    EXPECT_EQ(PlCreateWindow(info), nullptr); // the procedure answered -1 to its creation
    info.className = "TestNoSuchClass";
    EXPECT_EQ(PlCreateWindow(info), nullptr);
    EXPECT_TRUE(PlUnregisterClass("testrefuser")); // no window of it was left behind

    PlWindow* w = MakeWindow(0, 0, 10, 10, kPlStylePopup);
    EXPECT_FALSE(PlUnregisterClass("TestRecorder")); // while a window of it exists
    PlDestroyWindow(w);
    EXPECT_FALSE(PlUnregisterClass("TestNeverRegistered"));
}

// The frame takes 4 pixels at the left, right and bottom and 23 at the top. A window of 300 by 200
// at (100, 50) therefore has a client area of 292 by 173 that starts at (104, 73), and the size
// and move messages carry those client values rather than the outer ones.
TEST(Windows, CreateSendsItsMessagesAndChildrenLiveInTheClientArea) {
    Journal().clear();
    PlWindow* top = MakeWindow(100, 50, 300, 200, kFramed);
    ASSERT_NE(top, nullptr);
    std::vector<unsigned> messages;
    for (const Received& r : Journal()) messages.push_back(r.message);
    EXPECT_EQ(messages, (std::vector<unsigned>{kPlMsgNcCreate, kPlMsgCreate, kPlMsgSize, kPlMsgMove}));
    EXPECT_EQ(Only(kPlMsgSize)[0].lparam, PlMakeLParam(292, 173));
    EXPECT_EQ(Only(kPlMsgMove)[0].lparam, PlMakeLParam(104, 73));
    PlRect r;
    ASSERT_TRUE(PlGetClientRect(top, &r));
    EXPECT_EQ(r, (PlRect{0, 0, 292, 173}));

    PlWindow* child = MakeWindow(10, 20, 50, 40, kPlStyleChild | kPlStyleVisible | kPlStyleBorder, top, 300);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(PlGetParent(child), top);
    EXPECT_EQ(PlGetTopLevel(child), top);
    EXPECT_EQ(PlGetWindowId(child), 300);
    // A child is placed from its parent's client origin: 104 + 10 and 73 + 20 give (114, 93). Its
    // border of one pixel puts its own client origin at (115, 94), which is (11, 21) as seen from
    // the parent's client area.
    ASSERT_TRUE(PlGetWindowRect(child, &r));
    EXPECT_EQ(r, (PlRect{114, 93, 164, 133}));
    PlPoint p{0, 0};
    PlClientToScreen(child, &p);
    EXPECT_EQ(p.x, 115);
    EXPECT_EQ(p.y, 94);
    p = {0, 0};
    PlMapWindowPoints(child, top, &p, 1);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 21);
    PlScreenToClient(top, &(p = {104, 73}));
    EXPECT_EQ(p.x, 0);
    EXPECT_FALSE(PlIsWindowVisible(child)); // its parent is hidden
    // The reverse of the calculation above: from the client size back to the outer rectangle, 300
    // by 200, with the client origin kept at (0, 0).
    PlRect adjusted{0, 0, 292, 173};
    PlAdjustWindowRect(&adjusted, kFramed, 0, false);
    EXPECT_EQ(adjusted, (PlRect{-4, -23, 296, 177}));

    // A child needs a parent; the newest window is in front.
    EXPECT_EQ(MakeWindow(0, 0, 5, 5, kPlStyleChild, nullptr), nullptr);
    PlWindow* second = MakeWindow(0, 0, 5, 5, kPlStylePopup);
    std::vector<PlWindow*> tops;
    for (PlWindow* w = PlGetTopWindow(nullptr); w; w = PlGetNextWindow(w)) tops.push_back(w);
    ASSERT_GE(tops.size(), 2u);
    EXPECT_EQ(tops[0], second);
    EXPECT_EQ(tops[1], top);
    EXPECT_EQ(PlGetClassName(top), "TestRecorder");
    EXPECT_EQ(PlGetTopWindow(top), child);
    EXPECT_EQ(PlGetNextWindow(child), nullptr);
    PlDestroyWindow(second);
    PlDestroyWindow(top);
}

// The parent hears of its destruction first and gets its last message after the children are gone.
// Each child is finished before the next begins, the newer one first. The posted message and the
// timer give the destruction something to clear away.
TEST(Windows, DestroyGoesDownAndEveryStaleHandleIsRefused) {
    PlWindow* parent = MakeWindow(0, 0, 100, 100, kPlStylePopup);
    PlWindow* first = MakeWindow(0, 0, 10, 10, kPlStyleChild, parent);
    PlWindow* second = MakeWindow(0, 0, 10, 10, kPlStyleChild, parent);
    PlPostMessage(first, kPlMsgUser, 0, 0);
    PlSetTimer(second, 1, 10);
    Journal().clear();
    EXPECT_TRUE(PlDestroyWindow(parent));
    std::vector<std::pair<PlWindow*, unsigned>> order;
    for (const Received& r : Journal()) order.emplace_back(r.window, r.message);
    EXPECT_EQ(order, (std::vector<std::pair<PlWindow*, unsigned>>{{parent, kPlMsgDestroy},
                                                                  {second, kPlMsgDestroy},
                                                                  {second, kPlMsgNcDestroy},
                                                                  {first, kPlMsgDestroy},
                                                                  {first, kPlMsgNcDestroy},
                                                                  {parent, kPlMsgNcDestroy}}));
    PlMsg m;
    EXPECT_FALSE(PlPeekMessage(&m, nullptr, 0, 0, kPlPeekRemove)); // its messages and timers went with it
    // Twice the timer's period, so a timer that had outlived its window would have fired by now.
    PlSleepMs(20);
    EXPECT_FALSE(PlPeekMessage(&m, nullptr, 0, 0, kPlPeekRemove));

    PlWindow* reused = MakeWindow(0, 0, 10, 10, kPlStylePopup); // may take a freed place
    // Two handles that were once valid and two made-up values. The latter have to be turned down
    // without being followed as addresses.
    PlWindow* const kStale[] = {parent, first, reinterpret_cast<PlWindow*>(0x12345),
                                reinterpret_cast<PlWindow*>(~uintptr_t(0))};
    // Each call answers with its own kind of failure: false, 0, null or an empty string. The
    // window in reused is checked after the loop, since a stale handle that reached it could have
    // destroyed it.
    for (PlWindow* w : kStale) {
        EXPECT_NE(w, reused);
        EXPECT_FALSE(PlIsWindow(w));
        EXPECT_FALSE(PlDestroyWindow(w));
        EXPECT_EQ(PlSendMessage(w, kPlMsgUser, 0, 0), 0);
        EXPECT_FALSE(PlPostMessage(w, kPlMsgUser, 0, 0));
        EXPECT_EQ(PlSetTimer(w, 1, 10), 0u);
        EXPECT_FALSE(PlSetWindowText(w, "x"));
        EXPECT_EQ(PlGetWindowText(w), "");
        EXPECT_FALSE(PlShowWindow(w, kPlShow));
        EXPECT_FALSE(PlSetProp(w, "a", 1));
        EXPECT_EQ(PlSetWindowExtra(w, 0, 1), 0);
        EXPECT_EQ(PlSetFocus(w), nullptr);
        EXPECT_EQ(MakeWindow(0, 0, 1, 1, kPlStyleChild, w), nullptr);
        uint32_t pixel = 0;
        EXPECT_FALSE(PlPresent(w, &pixel, 1, 1, 4));
    }
    EXPECT_TRUE(PlIsWindow(reused));
    PlDestroyWindow(reused);
}

TEST(Windows, PlacementSizesAndStates) {
    PlWindowClass wc;
    wc.name = "TestClamper";
    wc.procedure = Clamper;
    ASSERT_TRUE(PlRegisterClass(wc));
    PlCreateWindowInfo info;
    info.className = "TestClamper";
    info.style = kPlStylePopup;
    info.x = info.y = 0;
    info.width = info.height = 50;
    PlWindow* w = PlCreateWindow(info);
    ASSERT_NE(w, nullptr);
    Journal().clear();
    // Clamper cuts the 500 to 123 while the position and height stand, so the right edge is 5 +
    // 123 = 128 and the bottom 6 + 100 = 106.
    PlSetWindowPos(w, nullptr, 5, 6, 500, 100, kPlPosNoZOrder);
    PlRect r;
    PlGetWindowRect(w, &r);
    EXPECT_EQ(r, (PlRect{5, 6, 128, 106})); // the width its procedure allowed
    EXPECT_EQ(Only(kPlMsgSize).back().lparam, PlMakeLParam(123, 100));
    Journal().clear();
    PlSetWindowPos(w, nullptr, 9, 9, 0, 0, kPlPosNoSize | kPlPosNoZOrder);
    EXPECT_TRUE(Only(kPlMsgSize).empty()); // moved only
    EXPECT_EQ(Only(kPlMsgMove).size(), 1u);
    PlDestroyWindow(w);
    PlUnregisterClass("TestClamper");

    PlWindow* f = MakeWindow(100, 100, 300, 200, kFramed | kPlStyleVisible);
    Journal().clear();
    PlShowWindow(f, kPlShowMaximized);
    EXPECT_TRUE(PlIsZoomed(f));
    EXPECT_EQ(Only(kPlMsgGetMinMaxInfo).size(), 1u);
    PlGetWindowRect(f, &r);
    // The maximised frame overhangs the screen by 4 on each side: 1032 by 776 outside, less 8
    // across and 27 down, leaves the client area of 1024 by 749 in the size message.
    EXPECT_EQ(r, (PlRect{-4, -4, 1028, 772})); // the frame off the screen, the caption on it
    EXPECT_EQ(Only(kPlMsgSize).back().wparam, kPlSizeMaximized);
    EXPECT_EQ(Only(kPlMsgSize).back().lparam, PlMakeLParam(1024, 749));
    PlShowWindow(f, kPlShowMinimize);
    EXPECT_TRUE(PlIsIconic(f));
    PlGetClientRect(f, &r);
    EXPECT_TRUE(r.Empty());
    EXPECT_EQ(Only(kPlMsgSize).back().wparam, kPlSizeMinimized);
    PlShowWindow(f, kPlShowRestore); // back to maximised, as it was before
    EXPECT_TRUE(PlIsZoomed(f));
    // The second restore returns to the rectangle from before the window was maximised, which both
    // state changes left alone: (100, 100) plus 300 by 200.
    PlShowWindow(f, kPlShowRestore);
    EXPECT_FALSE(PlIsZoomed(f));
    PlGetWindowRect(f, &r);
    EXPECT_EQ(r, (PlRect{100, 100, 400, 300}));
    EXPECT_EQ(Only(kPlMsgSize).back().wparam, kPlSizeRestored);
    // The close command closes, the close message destroys.
    PlSendMessage(f, kPlMsgSysCommand, kPlSysCommandClose, 0);
    EXPECT_FALSE(PlIsWindow(f));
}

TEST(Windows, TextExtrasPropertiesAndAtoms) {
    PlWindow* w = MakeWindow(0, 0, 10, 10, kPlStylePopup);
    EXPECT_TRUE(PlSetWindowText(w, "caf\xE9 \x80"));
    EXPECT_EQ(PlGetWindowText(w), "caf\xE9 \x80");

    // RecorderClass reserved room for two of these, and the offsets count bytes, so the valid
    // slots start at 0 and kSlot.
    const int kSlot = int(sizeof(intptr_t));
    EXPECT_EQ(PlSetWindowExtra(w, 0, 11), 0);
    EXPECT_EQ(PlSetWindowExtra(w, kSlot, 22), 0);
    EXPECT_EQ(PlSetWindowExtra(w, kSlot, 23), 22);
    EXPECT_EQ(PlGetWindowExtra(w, 0), 11);
    // Before the start, one byte too far for a whole value to fit, just past the end, and an
    // offset to which adding the size would overflow an int. A refusal also reads as 0, so the
    // second slot is read again afterwards to show that 23 survived.
    for (int outside : {-1, kSlot + 1, 2 * kSlot, INT_MAX}) {
        EXPECT_EQ(PlSetWindowExtra(w, outside, 99), 0) << outside;
        EXPECT_EQ(PlGetWindowExtra(w, outside), 0) << outside;
    }
    EXPECT_EQ(PlGetWindowExtra(w, kSlot), 23);

    uint16_t atom = PlAddAtom("Krdp");
    ASSERT_GE(atom, 0xC000);
    // The same atom whatever the case, but its count is now two. Setting and removing the property
    // leave that count as it was, so the first PlDeleteAtom leaves one and the second frees the
    // name; a third has nothing to delete.
    EXPECT_EQ(PlAddAtom("KRDP"), atom);
    EXPECT_TRUE(PlSetProp(w, "krdp", 5));
    EXPECT_EQ(PlGetProp(w, "KrDp"), 5);
    EXPECT_EQ(PlGetPropByAtom(w, atom), 5);
    EXPECT_EQ(PlRemovePropByAtom(w, atom), 5);
    EXPECT_EQ(PlGetProp(w, "krdp"), 0);
    EXPECT_TRUE(PlDeleteAtom(atom));
    EXPECT_EQ(PlFindAtom("krdp"), atom); // counted: added twice
    EXPECT_EQ(PlGetAtomName(atom), "Krdp");
    EXPECT_TRUE(PlDeleteAtom(atom));
    EXPECT_EQ(PlFindAtom("krdp"), 0);
    EXPECT_FALSE(PlDeleteAtom(atom));
    EXPECT_EQ(PlGetPropByAtom(w, atom), 0);
    EXPECT_EQ(PlAddAtom(""), 0);
    EXPECT_EQ(PlAddAtom(std::string(256, 'a')), 0);
    PlDestroyWindow(w);
}

TEST(Painting, UpdateRegionsMergeAndOnlyVisibleWindowsPaint) {
    PlWindow* w = MakeWindow(0, 0, 100, 100, kPlStylePopup | kPlStyleVisible);
    PlWindow* hidden = MakeWindow(0, 0, 100, 100, kPlStylePopup);
    DrainQueue();
    PlRect a{10, 10, 20, 20}, b{30, 5, 40, 15}, u;
    // The two areas merge into the smallest rectangle around both, (10, 5) to (40, 20), and the
    // erase flag of the second call holds for the whole although the first passed false.
    PlInvalidateRect(w, &a, false);
    PlInvalidateRect(w, &b, true);
    PlInvalidateRect(hidden, nullptr, true);
    ASSERT_TRUE(PlGetUpdateRect(w, &u));
    EXPECT_EQ(u, (PlRect{10, 5, 40, 20}));
    PlMsg m;
    // Taking the paint message does not clear the update area: PlBeginPaint still finds it below,
    // and once painting is done no further message comes.
    ASSERT_TRUE(PlPeekMessage(&m, nullptr, kPlMsgPaint, kPlMsgPaint, kPlPeekRemove));
    EXPECT_EQ(m.window, w);
    Journal().clear();
    PlPaint paint;
    ASSERT_TRUE(PlBeginPaint(w, &paint));
    EXPECT_EQ(paint.area, u);
    EXPECT_TRUE(paint.erase); // nothing erased it
    EXPECT_EQ(Only(kPlMsgEraseBackground).size(), 1u);
    PlEndPaint(w, &paint);
    EXPECT_FALSE(
        PlPeekMessage(&m, nullptr, kPlMsgPaint, kPlMsgPaint, kPlPeekRemove)); // painted; hidden waits

    PlInvalidateRect(w, nullptr, false);
    PlRect upper{0, 0, 100, 50};
    PlValidateRect(w, &upper);
    ASSERT_TRUE(PlGetUpdateRect(w, &u));
    EXPECT_EQ(u, (PlRect{0, 50, 100, 100}));
    PlShowWindow(hidden, kPlShowNA);
    // w still has an update area of its own, so the window filter is what makes this message the
    // one for the window just shown.
    ASSERT_TRUE(PlPeekMessage(&m, hidden, kPlMsgPaint, kPlMsgPaint, kPlPeekRemove));
    PlDestroyWindow(hidden);
    PlDestroyWindow(w);
}

// Reads one pixel from rows stored one after another; the caller keeps x and y inside the image.
uint32_t At(const std::vector<uint32_t>& pixels, int width, int x, int y) {
    return pixels[size_t(y * width + x)];
}

TEST(Presenting, PixelsLandInTheClientAreaClippedToTheWindow) {
    constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kBlack = 0xFF000000;
    PlWindow* top = MakeWindow(0, 0, 200, 100, kPlStylePopup | kPlStyleClipChildren);
    // Covers columns 20 to 69 and rows 10 to 39 of the parent, hence the probes at (69, 39) and
    // just outside it.
    PlWindow* child = MakeWindow(20, 10, 50, 30, kPlStyleChild | kPlStyleVisible, top);
    std::vector<uint32_t> red(200 * 100, kRed), blue(100 * 100, kBlue), green(200 * 100, kGreen);
    EXPECT_TRUE(PlPresent(child, blue.data(), 100, 100, 400, -5, -5)); // larger than the child
    // Made after the child's, so blue at (20, 10) shows that kPlStyleClipChildren kept the parent
    // from painting over it.
    EXPECT_TRUE(PlPresent(top, green.data(), 200, 100, 800));          // around the child
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    // Reading through the child returns the picture of the whole top-level window, 200 by 100, so
    // the probes use the parent's coordinates.
    ASSERT_TRUE(PlReadPresented(child, &px, &w, &h));
    ASSERT_EQ(w, 200);
    ASSERT_EQ(h, 100);
    EXPECT_EQ(At(px, w, 19, 9), kGreen);
    EXPECT_EQ(At(px, w, 20, 10), kBlue);
    EXPECT_EQ(At(px, w, 69, 39), kBlue);
    EXPECT_EQ(At(px, w, 70, 39), kGreen);
    EXPECT_EQ(At(px, w, 69, 40), kGreen);

    // A part of an image, by its pitch, at an offset; what it does not cover stays.
    EXPECT_TRUE(PlPresent(top, red.data() + 1, 4, 2, 800, 196, 98));
    ASSERT_TRUE(PlReadPresented(top, &px, &w, &h));
    EXPECT_EQ(At(px, w, 196, 98), kRed);
    EXPECT_EQ(At(px, w, 199, 99), kRed);
    EXPECT_EQ(At(px, w, 195, 98), kGreen);

    struct Bad {
        const char* what;
        const uint32_t* pixels;
        int width, height, pitch;
    };
    // Two pixels of four bytes need a pitch of at least 8, so 7 is one byte short.
    const Bad kBad[] = {
        {.what = "no pixels", .pixels = nullptr, .width = 2, .height = 2, .pitch = 8},
        {.what = "pitch shorter than a row", .pixels = red.data(), .width = 2, .height = 2, .pitch = 7},
        {.what = "negative width", .pixels = red.data(), .width = -1, .height = 2, .pitch = 8},
        {.what = "negative height", .pixels = red.data(), .width = 2, .height = -1, .pitch = 8},
    };
    for (const Bad& b : kBad) EXPECT_FALSE(PlPresent(top, b.pixels, b.width, b.height, b.pitch)) << b.what;
    // Far away it lands nowhere, without wrapping around.
    EXPECT_TRUE(PlPresent(top, red.data(), 200, 100, 800, INT_MAX, INT_MAX));
    EXPECT_TRUE(PlPresent(top, red.data(), 200, 100, 800, INT_MIN, INT_MIN));
    ASSERT_TRUE(PlReadPresented(top, &px, &w, &h));
    EXPECT_EQ(At(px, w, 0, 0), kGreen);

    // A new size keeps what was shown where it still fits, black elsewhere.
    PlSetWindowPos(top, nullptr, 0, 0, 220, 100, kPlPosNoMove | kPlPosNoZOrder);
    ASSERT_TRUE(PlReadPresented(top, &px, &w, &h));
    EXPECT_EQ(w, 220);
    EXPECT_EQ(At(px, w, 0, 0), kGreen);
    EXPECT_EQ(At(px, w, 210, 50), kBlack);
    // Squeezed to no width and back, nothing is kept and nothing is read past the pixels.
    PlSetWindowPos(top, nullptr, 0, 0, 0, 100, kPlPosNoMove | kPlPosNoZOrder);
    PlSetWindowPos(top, nullptr, 0, 0, 40, 100, kPlPosNoMove | kPlPosNoZOrder);
    ASSERT_TRUE(PlReadPresented(top, &px, &w, &h));
    EXPECT_EQ(w, 40);
    EXPECT_EQ(At(px, w, 0, 0), kBlack);
    PlDestroyWindow(top);
}

// Headless, a present may be copied only once somebody reads the pixels: what is read is still
// what each present showed when it was made, in the order they came.
TEST(Presenting, PresentsPutOffShowWhatWasPresented) {
    constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;
    constexpr size_t kBytes = 200 * 100 * 4;
    PlWindow* top = MakeWindow(0, 0, 200, 100, kPlStylePopup);
    std::vector<uint32_t> a(200 * 100, kBlue), b(200 * 100, kGreen), red(4 * 2, kRed);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    // PlPresentKept may leave the copy for later and read from the caller's buffer then, so the
    // buffer has to stay alive and unchanged meanwhile. PlPresentReads tells whether a put-off
    // present still needs any of the given bytes.
    ASSERT_TRUE(PlPresentKept(top, a.data(), 200, 100, 800));
    EXPECT_TRUE(PlPresentReads(a.data(), kBytes));
    ASSERT_TRUE(PlPresentKept(top, b.data(), 200, 100, 800));
    EXPECT_FALSE(PlPresentReads(a.data(), kBytes)) << "covered whole by the next: never copied";
    // Allowed because nothing reads a any more. Assigning the same size keeps the vector's
    // storage, so pointers taken from a stay good throughout the test.
    a.assign(a.size(), kRed);
    // A present copied at once over part of one put off lands over it.
    ASSERT_TRUE(PlPresent(top, red.data(), 4, 2, 16, 10, 10));
    EXPECT_TRUE(PlPresentReads(b.data(), kBytes)) << "what it leaves of that one is still put off";
    ASSERT_TRUE(PlReadPresented(top, &px, &w, &h));
    EXPECT_EQ(At(px, w, 10, 10), kRed);
    EXPECT_EQ(At(px, w, 14, 10), kGreen);

    // Settled before the caller writes its pixels again, read, or the window resized: the copy
    // is made then, from the pixels as they were presented.
    ASSERT_TRUE(PlPresentKept(top, a.data(), 200, 100, 800, 0, 50));
    // Four bytes somewhere in the buffer are enough to settle the present that reads them. The red
    // held by a is copied now, to row 50 and below, and the blue written next does not reach the
    // window.
    PlSettlePresented(a.data() + 100, 4);
    a.assign(a.size(), kBlue);
    ASSERT_TRUE(PlReadPresented(top, &px, &w, &h));
    EXPECT_EQ(At(px, w, 0, 49), kGreen);
    EXPECT_EQ(At(px, w, 0, 50), kRed);
    ASSERT_TRUE(PlPresentKept(top, a.data(), 200, 100, 800));
    ASSERT_TRUE(PlReadPresented(top, &px, &w, &h));
    a.assign(a.size(), kGreen);
    ASSERT_TRUE(PlReadPresented(top, &px, &w, &h));
    EXPECT_EQ(At(px, w, 0, 0), kBlue);
    // Made before a smaller window drops what it no longer covers, never past its pixels.
    ASSERT_TRUE(PlPresentKept(top, b.data(), 200, 100, 800));
    // b is copied before the picture shrinks, so its green reaches the last remaining pixel, (39,
    // 19).
    PlSetWindowPos(top, nullptr, 0, 0, 40, 20, kPlPosNoMove | kPlPosNoZOrder);
    ASSERT_TRUE(PlReadPresented(top, &px, &w, &h));
    ASSERT_EQ(px.size(), size_t(40 * 20));
    EXPECT_EQ(At(px, w, 39, 19), kGreen);
    // A window that goes forgets what it put off: its pixels may go with it.
    ASSERT_TRUE(PlPresentKept(top, b.data(), 200, 100, 800));
    PlDestroyWindow(top);
    EXPECT_FALSE(PlPresentReads(b.data(), kBytes));

    // A present over part of one put off leaves the rest of that one put off; settling it makes
    // just that rest (not what came later), and what is read is each present where it landed last.
    top = MakeWindow(0, 0, 200, 100, kPlStylePopup);
    a.assign(a.size(), kBlue), b.assign(b.size(), kGreen);
    ASSERT_TRUE(PlPresentKept(top, a.data(), 200, 100, 800));
    // Lands on columns 50 to 149 and rows 25 to 74, and leaves a needed for the frame around it.
    ASSERT_TRUE(PlPresentKept(top, b.data(), 100, 50, 800, 50, 25));
    EXPECT_TRUE(PlPresentReads(a.data(), kBytes));
    PlSettlePresented(a.data(), kBytes);
    EXPECT_FALSE(PlPresentReads(a.data(), kBytes));
    EXPECT_TRUE(PlPresentReads(b.data(), kBytes)) << "a later one stays put off";
    a.assign(a.size(), kRed);
    ASSERT_TRUE(PlReadPresented(top, &px, &w, &h));
    // Probes the four strips around the patch and its inside; (149, 74) is its last pixel and
    // (150, 74) the first one past its right edge. Red at one of the blue points would mean that a
    // was read after it had been settled.
    for (auto [x, y, colour] : {std::tuple{10, 10, kBlue},
                                {60, 30, kGreen},
                                {149, 74, kGreen},
                                {150, 74, kBlue},
                                {100, 90, kBlue},
                                {199, 99, kBlue},
                                {20, 50, kBlue}})
        EXPECT_EQ(At(px, w, x, y), colour) << x << "," << y;
    PlDestroyWindow(top);
    a.assign(a.size(), kGreen);

    // A child's picture put off, then its parent's around it: the child's part stays.
    top = MakeWindow(0, 0, 200, 100, kPlStylePopup | kPlStyleClipChildren);
    PlWindow* child = MakeWindow(20, 10, 50, 30, kPlStyleChild | kPlStyleVisible, top);
    b.assign(b.size(), kRed);
    ASSERT_TRUE(PlPresentKept(child, a.data(), 50, 30, 800));
    // The parent's present comes later and is the larger, but is clipped around the child, so (20,
    // 10) stays green.
    ASSERT_TRUE(PlPresentKept(top, b.data(), 200, 100, 800));
    ASSERT_TRUE(PlReadPresented(top, &px, &w, &h));
    EXPECT_EQ(At(px, w, 20, 10), kGreen);
    EXPECT_EQ(At(px, w, 19, 10), kRed);
    PlDestroyWindow(top);
}

} // namespace
