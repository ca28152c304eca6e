// Keyboard and mouse input: routing, key state, characters, double clicks and the capture.
#include "Recorder.h"

#include "platform/Input.h"
#include "platform/Keys.h"

namespace {

// Takes, translates and dispatches everything waiting; answers what the procedures got.
std::vector<Received> Pump() {
    // The journal is emptied first, so the result holds just what this call dispatched. It stays
    // filled afterwards, and a test may still look there for the receiving window; whatever an
    // earlier step recorded must be checked before the next Pump.
    Journal().clear();
    PlMsg m;
    // Translating before dispatching is what produces the character messages. They join the queue
    // and are taken by a later turn of this same loop, so each one follows its key press in the
    // result.
    while (PlPeekMessage(&m, nullptr, 0, 0, kPlPeekRemove)) {
        PlTranslateMessage(&m);
        PlDispatchMessage(&m);
    }
    std::vector<Received> input;
    // Keeps the keyboard and mouse ranges only; other messages the windows received remain in the
    // journal but would upset the exact comparisons.
    for (const Received& r : Journal())
        if ((r.message >= kPlMsgKeyFirst && r.message <= kPlMsgKeyLast) ||
            (r.message >= kPlMsgMouseFirst && r.message <= kPlMsgMouseLast))
            input.push_back(r);
    return input;
}

// A keyboard message without its window, so that whole sequences can be compared with ==.
struct Key {
    unsigned message;
    PlWParam wparam;
    uint32_t data;
    bool operator==(const Key&) const = default;
};

// The key data is narrowed to 32 unsigned bits to match the flag constants whatever the upper half
// of the wider lparam holds.
std::vector<Key> Keys(const std::vector<Received>& got) {
    std::vector<Key> out;
    for (const Received& r : got) out.push_back({r.message, r.wparam, uint32_t(r.lparam)});
    return out;
}

// What a release carries on top of the 1 found in all the expected key data: the key was down
// before, and it is now let go.
constexpr uint32_t kUp = kPlKeyDataWasDown | kPlKeyDataReleased;

TEST(Input, KeysReachTheFocusWindowWithTheirStateAndCharacters) {
    PlWindow* top = MakeWindow(0, 0, 100, 100, kPlStylePopup | kPlStyleVisible);
    PlWindow* child = MakeWindow(0, 0, 50, 50, kPlStyleChild | kPlStyleVisible, top);
    PlSetFocus(child);
    // Takes whatever creating the windows and moving the focus left waiting, before any key is
    // simulated.
    Pump();

    PlSimulateKey(kPlKeyLeftShift, true);
    PlSimulateKey('A', true);
    PlSimulateKey('A', true); // held: the keyboard repeats
    PlSimulateKey('A', false);
    // A key that is down has the top bit set, hence a negative state. The asynchronous state
    // changes with the simulated key itself, while PlGetKeyState follows the messages taken from
    // the queue.
    EXPECT_LT(PlGetAsyncKeyState(kPlKeyShift), 0);
    EXPECT_GE(PlGetKeyState(kPlKeyShift), 0); // not before its message is taken
    PlMsg m;
    // Takes the Shift press alone and does not dispatch it, so the list expected from Pump below
    // starts with A.
    ASSERT_TRUE(PlPeekMessage(&m, nullptr, 0, 0, kPlPeekRemove));
    EXPECT_LT(PlGetKeyState(kPlKeyShift), 0);
    EXPECT_LT(PlGetKeyState(kPlKeyLeftShift), 0);
    EXPECT_GE(PlGetKeyState(kPlKeyRightShift), 0);
    PlSimulateKey(kPlKeyLeftShift, false);
    // Shift is already released when Pump starts, yet both characters are capitals: translation
    // goes by the state as of the messages taken so far, and the release is last in the queue.
    // Left Shift arrives as the general Shift key.
    EXPECT_EQ(Keys(Pump()), (std::vector<Key>{
                                {kPlMsgKeyDown, 'A', 1},
                                {kPlMsgChar, 'A', 1},
                                {kPlMsgKeyDown, 'A', 1 | kPlKeyDataWasDown},
                                {kPlMsgChar, 'A', 1 | kPlKeyDataWasDown},
                                {kPlMsgKeyUp, 'A', 1 | kUp},
                                {kPlMsgKeyUp, kPlKeyShift, 1 | kUp},
                            }));
    EXPECT_EQ(Journal().front().window, child);

    // Alt makes system keys; Control makes control characters; Caps Lock toggles.
    struct Case {
        const char* what;
        std::vector<std::pair<int, bool>> keys;
        std::vector<Key> expected;
    };
    const uint32_t alt = kPlKeyDataAltDown;
    // The cases run in order on one keyboard state, so they cannot be reordered or run alone:
    // Control stays down until the third case, and Caps Lock stays on through the last two. Alt's
    // own release no longer has the Alt flag, Control and C give character 3 (0x43 - 0x40), and
    // Caps Lock changes letters but not the digit or the semicolon.
    const Case kCases[] = {
        {"Alt and X",
         {{kPlKeyLeftAlt, true}, {'X', true}, {'X', false}, {kPlKeyLeftAlt, false}},
         {{kPlMsgSysKeyDown, kPlKeyAlt, 1 | alt},
          {kPlMsgSysKeyDown, 'X', 1 | alt},
          {kPlMsgSysChar, 'x', 1 | alt},
          {kPlMsgSysKeyUp, 'X', 1 | alt | kUp},
          {kPlMsgSysKeyUp, kPlKeyAlt, 1 | kUp}}},
        {"Control and C",
         {{kPlKeyRightControl, true}, {'C', true}},
         {{kPlMsgKeyDown, kPlKeyControl, 1 | kPlKeyDataExtended},
          {kPlMsgKeyDown, 'C', 1},
          {kPlMsgChar, 3, 1}}},
        {"release Control",
         {{'C', false}, {kPlKeyRightControl, false}},
         {{kPlMsgKeyUp, 'C', 1 | kUp}, {kPlMsgKeyUp, kPlKeyControl, 1 | kPlKeyDataExtended | kUp}}},
        {"Caps Lock on, then q",
         {{kPlKeyCapsLock, true}, {kPlKeyCapsLock, false}, {'Q', true}},
         {{kPlMsgKeyDown, kPlKeyCapsLock, 1},
          {kPlMsgKeyUp, kPlKeyCapsLock, 1 | kUp},
          {kPlMsgKeyDown, 'Q', 1},
          {kPlMsgChar, 'Q', 1}}},
        {"shifted digit and punctuation under Caps Lock",
         {{'Q', false}, {kPlKeyRightShift, true}, {'1', true}, {kPlKeySemicolon, true}},
         {{kPlMsgKeyUp, 'Q', 1 | kUp},
          {kPlMsgKeyDown, kPlKeyShift, 1},
          {kPlMsgKeyDown, '1', 1},
          {kPlMsgChar, '!', 1},
          {kPlMsgKeyDown, kPlKeySemicolon, 1},
          {kPlMsgChar, ':', 1}}},
    };
    for (const Case& c : kCases) {
        for (auto [vk, down] : c.keys) PlSimulateKey(vk, down);
        EXPECT_EQ(Keys(Pump()), c.expected) << c.what;
    }
    // The lowest bit is the toggle, which stays set after the key itself is released.
    EXPECT_EQ(PlGetKeyState(kPlKeyCapsLock) & 1, 1);
    // Releases what the last case left down and then switches Caps Lock off again; a state of
    // exactly 0 means neither down nor toggled.
    for (int vk : {int('1'), int(kPlKeySemicolon), int(kPlKeyRightShift)}) PlSimulateKey(vk, false);
    PlSimulateKey(kPlKeyCapsLock, true);
    PlSimulateKey(kPlKeyCapsLock, false);
    Pump();
    EXPECT_EQ(PlGetKeyState(kPlKeyCapsLock), 0);
    PlDestroyWindow(top);
}

// Refuses activation and the click with it, and hands all other messages to RecordingProc so that
// they still reach the journal. The question itself is not recorded.
PlResult Eater(PlWindow* w, unsigned m, PlWParam wp, PlLParam lp) {
    if (m == kPlMsgMouseActivate) return kPlMouseNoActivateAndEat;
    return RecordingProc(w, m, wp, lp);
}

struct Mouse {
    PlWindow* window;
    unsigned message;
    int x, y;
    bool operator==(const Mouse&) const = default;
};

// The coordinates must be read as signed words, since a captured window also gets positions left
// of it or above it, such as -45.
std::vector<Mouse> Mice(const std::vector<Received>& got) {
    std::vector<Mouse> out;
    for (const Received& r : got)
        out.push_back({.window = r.window,
                       .message = r.message,
                       .x = PlSignedLowWord(r.lparam),
                       .y = PlSignedHighWord(r.lparam)});
    return out;
}

// The child's corner lies at 150,150 on the screen, so 160,160 is 10,10 in it, and with the
// capture 105,105 is -45,-45. The moves to 110 through 113 all go to top and leave only the last,
// 13,10; the earlier move to the child is kept because it is for another window.
TEST(Input, TheMouseReachesTheWindowUnderItOrTheCapture) {
    PlWindow* top = MakeWindow(100, 100, 200, 200, kPlStylePopup | kPlStyleVisible);
    PlWindow* child = MakeWindow(50, 50, 40, 40, kPlStyleChild | kPlStyleVisible, top);
    Pump();
    PlSimulateMouseMove(160, 160);
    PlSimulateMouseMove(110, 110);
    for (int x = 111; x <= 113; ++x) PlSimulateMouseMove(x, 110); // moves in a row make one
    PlSetCapture(child);
    PlSimulateMouseMove(105, 105);
    PlReleaseCapture();
    // Checked before Pump, which would clear the record of it.
    EXPECT_EQ(Only(kPlMsgCaptureChanged).size(), 1u);
    PlSimulateMouseMove(50, 50); // outside every window
    EXPECT_EQ(Mice(Pump()), (std::vector<Mouse>{{child, kPlMsgMouseMove, 10, 10},
                                                {top, kPlMsgMouseMove, 13, 10},
                                                {child, kPlMsgMouseMove, -45, -45}}));

    PlSimulateMouseMove(160, 160);
    auto click = [] {
        PlSimulateMouseButton(kPlKeyLButton, true);
        PlSimulateMouseButton(kPlKeyLButton, false);
    };
    click();
    // The double-click time must lie between the two pauses, 300 and 600 ms. A double click
    // replaces the second press only; its release is an ordinary one.
    PlSleepMs(300);
    click(); // soon and close by: a double click
    PlSleepMs(600);
    click(); // too late
    std::vector<unsigned> buttons;
    for (const Received& r : Pump())
        if (r.message != kPlMsgMouseMove) buttons.push_back(r.message);
    EXPECT_EQ(buttons, (std::vector<unsigned>{kPlMsgLButtonDown, kPlMsgLButtonUp, kPlMsgLButtonDoubleClick,
                                              kPlMsgLButtonUp, kPlMsgLButtonDown, kPlMsgLButtonUp}));
    PlSimulateMouseButton(kPlKeyRButton, true);
    Pump();
    EXPECT_LT(PlGetKeyState(kPlKeyRButton), 0);
    PlSimulateMouseButton(kPlKeyRButton, false);
    Pump();

    PlEnableWindow(child, false);
    click();
    EXPECT_TRUE(Pump().empty()); // a disabled window takes no clicks, nor does its parent for it
    PlEnableWindow(child, true);

    // The wheel goes to the focus window, and unlike the other mouse messages it carries screen
    // coordinates. The turn is the signed high word of wparam: -120 is stored as 65416.
    PlSetFocus(child);
    PlSimulateMouseWheel(-120);
    std::vector<Received> wheel = Pump();
    ASSERT_EQ(wheel.size(), 1u);
    EXPECT_EQ(wheel[0].window, child);
    EXPECT_EQ(int16_t(PlHighWord(wheel[0].wparam)), -120);
    EXPECT_EQ(wheel[0].lparam, PlMakeLParam(160, 160)); // on the screen

    // A click into a window that is not active asks it first; this one eats the click.
    PlWindowClass wc;
    wc.name = "TestEater";
    wc.procedure = Eater;
    ASSERT_TRUE(PlRegisterClass(wc));
    PlCreateWindowInfo info;
    info.className = "TestEater";
    info.style = kPlStylePopup | kPlStyleVisible;
    info.x = 400;
    info.y = 100;
    info.width = info.height = 50;
    PlWindow* eater = PlCreateWindow(info);
    // Focus in the child makes top the active window, which the eater must not be when it is
    // clicked or it would not be asked.
    PlSetFocus(child);
    ASSERT_EQ(PlGetActiveWindow(), top);
    PlSimulateMouseMove(410, 110);
    click();
    std::vector<Received> got = Pump();
    ASSERT_EQ(got.size(), 2u); // the move and the release
    EXPECT_EQ(got[0].message, kPlMsgMouseMove);
    EXPECT_EQ(got[1].message, kPlMsgLButtonUp);
    EXPECT_EQ(PlGetActiveWindow(), top);
    // The window goes before its class, so no window of the class is left when it is unregistered.
    PlDestroyWindow(eater);
    PlUnregisterClass("TestEater");
    PlDestroyWindow(top);
}

} // namespace
