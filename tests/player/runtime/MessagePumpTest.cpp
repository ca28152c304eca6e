/*
 * Checks that the wait for a frame ends at its due time on the headless clock, and that the pump
 * stops at the message its mask names or at an empty queue. The timing test sets up a current
 * application first, because the wait is given only a frame number and takes rate and start time
 * from that application.
 */
#include "player/runtime/MessagePump.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Platform.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "tests/support/PlayerSession.h"

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

TEST(MessagePump, WaitsForEachFrameTime) {
    if (!PlClockIsVirtual()) GTEST_SKIP() << "needs the headless clock";
    PlayerSession session;
    AppRecord* app = NewAppRecord();
    AddApp(app);
    SetCurrentApp(app);
    app->header.frameRate = 50;
    app->clockStart = PlTimeMs();
    WaitForFrameTime(0, nullptr);
    EXPECT_EQ(PlTimeMs() - app->clockStart, 20u);
    WaitForFrameTime(1, nullptr);
    EXPECT_EQ(PlTimeMs() - app->clockStart, 40u);
    WaitForFrameTime(0, nullptr); // already late: no wait
    EXPECT_EQ(PlTimeMs() - app->clockStart, 40u);

    // A message that makes the loop ask for something ends the wait early.
    int16_t request = 0;
    PlPostMessage(nullptr, kPlMsgUser + 1, 0, 0);
    request = 1;
    uint32_t before = PlTimeMs();
    // At 50 frames a second, frame 10 is due at 11 * 20 = 220 ms. The clock stands at 40, so an
    // unbroken wait would take 180 ms.
    WaitForFrameTime(10, &request);
    EXPECT_LT(PlTimeMs() - before, 20u);

    // A sub-application that does not wait for frames returns at once.
    app->parent = app;
    before = PlTimeMs();
    WaitForFrameTime(100, nullptr);
    EXPECT_EQ(PlTimeMs(), before);
    app->parent = nullptr;
}

TEST(MessagePump, StopsOnTheMaskedMessageAndDropsQuit) {
    PlayerSession session;
    // Quit goes in ahead of the other two, so reaching the command shows that the pump went on
    // past it.
    PlPostQuitMessage(0);
    PlPostMessage(nullptr, kPlMsgLButtonDown, 0, 0);
    PlPostMessage(nullptr, kPlMsgCommand, 5, 0);
    PlMsg msg;
    PumpMessages(&msg, kPumpStopOnCommand);
    EXPECT_EQ(msg.message, unsigned(kPlMsgCommand));
    EXPECT_EQ(msg.wparam, PlWParam(5));
    PlPostMessage(nullptr, kPlMsgCommand, 6, 0);
    PumpMessages(&msg, 0);
    EXPECT_EQ(msg.message, 0u); // the queue ran empty
}

} // namespace
