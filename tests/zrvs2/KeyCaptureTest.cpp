// Key capture: the next key pressed in any window of the thread reaches the capturing window as
// one message with its virtual key.
#include "platform/Messages.h"
#include "platform/Window.h"
#include "zrvs2/ZsKeyCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Both windows share this through Procedure; the test clears it just once, so later expectations
// still hold the earlier answers.
std::vector<PlWParam> g_captured;

PlResult Procedure(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam) {
    if (message == kZsMsgKeyCaptured) g_captured.push_back(wparam);
    return PlDefWindowProc(window, message, wparam, lparam);
}

PlWindow* MakeWindow() {
    // The static initialiser registers the class on the first call only; its result is dropped, so
    // the caller checks the window itself.
    static const bool registered = PlRegisterClass({"KeyCaptureTest", Procedure, 0, 0, 0}) || true;
    (void)registered;
    PlCreateWindowInfo info;
    info.className = "KeyCaptureTest";
    info.style = kPlStylePopup;
    info.width = info.height = 10;
    return PlCreateWindow(info);
}

// Posts the key, then dispatches until the queue is empty, so messages posted during dispatch are
// also handled before g_captured is checked.
void Press(PlWindow* window, PlWParam key) {
    PlPostMessage(window, kPlMsgKeyDown, key, 0);
    PlMsg msg;
    while (PlPeekMessage(&msg, nullptr, 0, 0, kPlPeekRemove)) PlDispatchMessage(&msg);
}

TEST(KeyCapture, TheNextKeyOfAnyWindowIsAnsweredOnceToTheCapturingWindow) {
    PlWindow* dialog = MakeWindow();
    PlWindow* other = MakeWindow();
    ASSERT_TRUE(dialog && other);
    g_captured.clear();

    Press(other, 0x41);
    EXPECT_TRUE(g_captured.empty()) << "no capture runs";

    ASSERT_TRUE(ZsKeyCaptureStart(dialog));
    Press(other, 0x42);
    // 0x42 used up the answer, so 0x43 adds nothing, yet the capture counts as running until
    // ZsKeyCaptureEnd.
    Press(dialog, 0x43);
    EXPECT_EQ(g_captured, std::vector<PlWParam>{0x42}) << "one answer per capture";
    EXPECT_TRUE(ZsKeyCaptureEnd());
    EXPECT_FALSE(ZsKeyCaptureEnd()) << "nothing runs any more";

    Press(other, 0x44);
    EXPECT_EQ(g_captured.size(), 1u);

    ASSERT_TRUE(ZsKeyCaptureStart(dialog));
    // Only posted here: Press queues 0x45 behind it and drains both, so 0x12 takes the single
    // answer.
    PlPostMessage(other, kPlMsgSysKeyDown, 0x12, 0);
    Press(other, 0x45);
    EXPECT_EQ(g_captured, (std::vector<PlWParam>{0x42, 0x12})) << "a new capture answers again";
    EXPECT_TRUE(ZsKeyCaptureEnd());

    EXPECT_FALSE(ZsKeyCaptureStart(nullptr));
    PlDestroyWindow(other);
    PlDestroyWindow(dialog);
}

} // namespace
