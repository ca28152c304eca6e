// Posting, sending, the order of retrieval, peeking, the quit message and dispatching.
#include "Recorder.h"

#include "platform/Input.h"
#include "platform/Keys.h"

namespace {

constexpr unsigned kAsk = kPlMsgUser + 1;

// Journals the message first and then answers kAsk with twice its wparam, so a doubled result
// shows that this procedure ran and that its return value reached the caller. Other messages get
// their default handling.
PlResult DoublingProc(PlWindow* w, unsigned m, PlWParam wp, PlLParam lp) {
    Journal().push_back({w, m, wp, lp, PlTimeMs()});
    if (m == kAsk) return PlResult(wp * 2);
    return PlDefWindowProc(w, m, wp, lp);
}

TEST(Messages, SentAtOncePostedInOrder) {
    PlWindowClass wc;
    wc.name = "TestDoubling";
    wc.procedure = DoublingProc;
    ASSERT_TRUE(PlRegisterClass(wc));
    PlCreateWindowInfo info;
    info.className = "testdoubling"; // class names compare without case
    PlWindow* w = PlCreateWindow(info);
    ASSERT_NE(w, nullptr);
    Journal().clear();

    EXPECT_EQ(PlSendMessage(w, kAsk, 21, 0), 42);
    ASSERT_EQ(Journal().size(), 1u);
    Journal().clear();
    for (PlWParam i = 1; i <= 3; ++i) EXPECT_TRUE(PlPostMessage(w, kAsk, i, 0));
    EXPECT_TRUE(PlPostMessage(nullptr, kAsk, 9, 0)); // to the thread itself
    EXPECT_TRUE(Journal().empty());
    std::vector<PlWParam> order;
    PlMsg m;
    // The thread's message has no window and is noted at once as 100 + 9 = 109, while the window's
    // three are appended from the journal after the loop. So 109 stands first whatever its place
    // in the queue was; what the list tests is the order 1, 2, 3.
    while (PlPeekMessage(&m, nullptr, 0, 0, kPlPeekRemove)) {
        if (m.window == nullptr) order.push_back(100 + m.wparam); // no procedure: not dispatched
        EXPECT_EQ(PlDispatchMessage(&m), m.window ? PlResult(m.wparam * 2) : 0);
    }
    EXPECT_EQ(Only(kAsk).size(), 3u);
    for (const Received& r : Journal()) order.push_back(r.wparam);
    EXPECT_EQ(order, (std::vector<PlWParam>{109, 1, 2, 3}));
    PlDestroyWindow(w);
    EXPECT_TRUE(PlUnregisterClass("TestDoubling"));
}

// The five sources are set up in the reverse of the order expected, so that retrieval by order of
// arrival would fail the test.
TEST(Messages, ComeInOrderPostedInputQuitPaintTimer) {
    PlWindow* w = MakeWindow(0, 0, 50, 50, kPlStylePopup | kPlStyleVisible);
    PlSetFocus(w);
    DrainQueue();
    PlSetTimer(w, 5, 10);
    // One full period, so the timer is already due when the first peek comes and its last place is
    // due to its rank.
    PlSleepMs(10);
    PlInvalidateRect(w, nullptr, false);
    PlPostQuitMessage(3);
    PlSimulateKey(kPlKeySpace, true);
    PlPostMessage(w, kAsk, 0, 0);
    std::vector<unsigned> order;
    PlMsg m;
    for (int i = 0; i < 5 && PlPeekMessage(&m, nullptr, 0, 0, kPlPeekRemove); ++i) {
        order.push_back(m.message);
        PlDispatchMessage(&m); // the paint is taken by painting, the timer by its next period
    }
    EXPECT_EQ(order, (std::vector<unsigned>{kAsk, kPlMsgKeyDown, kPlMsgQuit, kPlMsgPaint, kPlMsgTimer}));
    EXPECT_FALSE(PlPeekMessage(&m, nullptr, 0, 0, kPlPeekRemove));
    PlSimulateKey(kPlKeySpace, false);
    DrainQueue();
    PlDestroyWindow(w);
}

TEST(Messages, PeekWithoutRemovingAndWithFilters) {
    PlWindow* a = MakeWindow(0, 0, 10, 10, kPlStylePopup);
    PlWindow* b = MakeWindow(0, 0, 10, 10, kPlStylePopup);
    DrainQueue();
    PlPostMessage(a, kAsk, 1, 0);
    PlPostMessage(b, kPlMsgKeyDown, 2, 0);
    PlPostMessage(a, kPlMsgMouseMove, 3, 0);
    PlMsg m;
    ASSERT_TRUE(PlPeekMessage(&m, nullptr, 0, 0, kPlPeekNoRemove));
    EXPECT_EQ(m.wparam, 1u);
    ASSERT_TRUE(PlPeekMessage(&m, nullptr, 0, 0, kPlPeekNoRemove));
    EXPECT_EQ(m.wparam, 1u); // still there
    // The filters reach past a's older message: first b's by window, then the mouse move by
    // message range. The key range finds nothing afterwards because b's key message is already
    // gone, and a's first message is still waiting at the end.
    ASSERT_TRUE(PlPeekMessage(&m, b, 0, 0, kPlPeekRemove));
    EXPECT_EQ(m.wparam, 2u);
    ASSERT_TRUE(PlPeekMessage(&m, nullptr, kPlMsgMouseFirst, kPlMsgMouseLast, kPlPeekRemove));
    EXPECT_EQ(m.wparam, 3u);
    EXPECT_FALSE(PlPeekMessage(&m, nullptr, kPlMsgKeyFirst, kPlMsgKeyLast, kPlPeekRemove));
    ASSERT_TRUE(PlPeekMessage(&m, a, 0, 0, kPlPeekRemove));
    EXPECT_EQ(m.wparam, 1u);
    PlDestroyWindow(b);
    // Neither 1 for a message nor 0 for quit: a loop that tests just for nonzero would take -1 as
    // a message.
    EXPECT_EQ(PlGetMessage(&m, b, 0, 0), -1); // a filter window that is gone
    EXPECT_FALSE(PlPeekMessage(&m, b, 0, 0, kPlPeekRemove));
    PlDestroyWindow(a);
}

TEST(Messages, QuitEndsTheLoopWithItsCodeAfterWhatWasPosted) {
    PlWindow* w = MakeWindow(0, 0, 10, 10, kPlStylePopup);
    DrainQueue();
    PlPostQuitMessage(7);
    PlPostMessage(w, kAsk, 1, 0);
    PlMsg m;
    EXPECT_EQ(PlGetMessage(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.message, kAsk);
    EXPECT_EQ(PlGetMessage(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, kPlMsgQuit);
    EXPECT_EQ(m.wparam, 7u);
    EXPECT_FALSE(PlPeekMessage(&m, nullptr, 0, 0, kPlPeekRemove)); // taken once
    PlDestroyWindow(w);
}

TEST(Messages, AWaitForWhatCanNeverComeEndsWithQuitInsteadOfHanging) {
    DrainQueue();
    testing::internal::CaptureStderr();
    PlMsg m;
    // Both blocking calls are covered: the first takes its quit message itself, while the wait
    // just reports one, which the peek then removes so that it does not end a later test's loop.
    EXPECT_EQ(PlGetMessage(&m, nullptr, 0, 0), 0);
    EXPECT_TRUE(PlWaitMessage(kPlInfinite));
    EXPECT_TRUE(PlPeekMessage(&m, nullptr, 0, 0, kPlPeekRemove));
    EXPECT_EQ(m.message, kPlMsgQuit);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("nothing can send"), std::string::npos);
}

int g_timerCalls = 0;
void CountingTimer(PlWindow*, unsigned, uintptr_t, uint32_t) {
    ++g_timerCalls;
}
// Adds 100 so that a wrong call shows up as a different total from a second run of CountingTimer.
void NotATimer(PlWindow*, unsigned, uintptr_t, uint32_t) {
    g_timerCalls += 100;
}

TEST(Messages, OnlyALiveTimerRunsItsRoutine) {
    PlWindow* w = MakeWindow(0, 0, 10, 10, kPlStylePopup);
    DrainQueue();
    g_timerCalls = 0;
    PlSetTimer(w, 4, 10, CountingTimer);
    PlMsg m;
    ASSERT_EQ(PlGetMessage(&m, nullptr, 0, 0), 1);
    ASSERT_EQ(m.message, kPlMsgTimer);
    PlDispatchMessage(&m);
    EXPECT_EQ(g_timerCalls, 1);
    // A posted timer message naming a routine does not make it run.
    PlPostMessage(w, kPlMsgTimer, 4, reinterpret_cast<PlLParam>(&NotATimer));
    ASSERT_TRUE(PlPeekMessage(&m, nullptr, 0, 0, kPlPeekRemove));
    PlDispatchMessage(&m);
    PlKillTimer(w, 4);
    // m still names timer 4 in its wparam; with the routine that really was the timer's in lparam,
    // being killed is what keeps it from running.
    m.lparam = reinterpret_cast<PlLParam>(&CountingTimer);
    PlDispatchMessage(&m); // nor a killed timer's
    EXPECT_EQ(g_timerCalls, 1);
    PlDestroyWindow(w);
}

} // namespace
