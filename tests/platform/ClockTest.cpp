// The virtual clock and window timers of the headless backend.
#include "Recorder.h"

#include "platform/Platform.h"

#include <algorithm>
#include <tuple>

namespace {

struct Tick {
    uint32_t at; // ms after the timers were set
    uintptr_t id;
    bool operator==(const Tick&) const = default;
};

// Runs the message loop until `untilMs` of virtual time have passed and answers the timer
// messages as they came.
std::vector<Tick> RunTimers(const std::vector<std::pair<uintptr_t, uint32_t>>& timers, uint32_t untilMs) {
    PlWindow* w = MakeWindow(0, 0, 10, 10, kPlStylePopup);
    uint32_t start = PlTimeMs();
    for (auto [id, period] : timers) EXPECT_EQ(PlSetTimer(w, id, period), id);
    Journal().clear();
    PlMsg m;
    while (PlGetMessage(&m, nullptr, 0, 0) > 0) {
        if (m.message == kPlMsgTimer && uint32_t(m.time - start) > untilMs) break;
        PlDispatchMessage(&m);
    }
    std::vector<Tick> ticks;
    for (const Received& r : Only(kPlMsgTimer)) ticks.push_back({uint32_t(r.time - start), r.wparam});
    PlDestroyWindow(w);
    return ticks;
}

TEST(Timers, InterleaveInDueOrderAndRepeatExactly) {
    const std::vector<std::pair<uintptr_t, uint32_t>> timers = {{1, 30}, {2, 50}, {3, 70}};
    // Every due time up to 420 ms, earliest first, timers set earlier first at equal times.
    std::vector<std::tuple<uint32_t, size_t, uintptr_t>> due;
    for (size_t i = 0; i < timers.size(); ++i)
        for (uint32_t t = timers[i].second; t <= 420; t += timers[i].second)
            due.emplace_back(t, i, timers[i].first);
    std::sort(due.begin(), due.end());
    std::vector<Tick> expected;
    for (auto [t, order, id] : due) expected.push_back({t, id});

    std::vector<Tick> first = RunTimers(timers, 420);
    EXPECT_EQ(first, expected);
    EXPECT_EQ(RunTimers(timers, 420), first); // the same virtual time, the same messages
}

TEST(Timers, AnHourOfVirtualTimeRunsThroughEveryTick) {
    PlWindow* w = MakeWindow(0, 0, 10, 10, kPlStylePopup);
    uint64_t start = PlTimeMs64();
    PlSetTimer(w, 1, 10);
    PlSetTimer(w, 2, 1000);
    size_t fast = 0, slow = 0;
    PlMsg m;
    while (PlGetMessage(&m, nullptr, 0, 0) > 0) {
        if (m.message != kPlMsgTimer) continue;
        if (PlTimeMs64() - start > 3'600'000) break;
        (m.wparam == 1 ? fast : slow)++;
    }
    EXPECT_EQ(fast, 360'000u);
    EXPECT_EQ(slow, 3'600u);
    EXPECT_EQ(PlTimeMs64() - start, 3'600'010u); // stopped at the first tick after the hour
    PlDestroyWindow(w);
}

TEST(Timers, ReplaceKillAndShortestPeriod) {
    PlWindow* w = MakeWindow(0, 0, 10, 10, kPlStylePopup);
    uint32_t start = PlTimeMs();
    PlSetTimer(w, 7, 100);
    PlSetTimer(w, 7, 0); // the same id: replaced, and 0 ms is 10 ms
    PlSetTimer(w, 8, 25);
    EXPECT_TRUE(PlKillTimer(w, 8));
    EXPECT_FALSE(PlKillTimer(w, 8));
    PlMsg m;
    ASSERT_EQ(PlGetMessage(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.message, kPlMsgTimer);
    EXPECT_EQ(m.wparam, 7u);
    EXPECT_EQ(uint32_t(PlTimeMs() - start), 10u);
    // A thread timer gets an id of its own and comes without a window.
    uintptr_t id = PlSetTimer(nullptr, 7, 15);
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(PlKillTimer(w, 7));
    ASSERT_EQ(PlGetMessage(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.window, nullptr);
    EXPECT_EQ(m.wparam, id);
    EXPECT_TRUE(PlKillTimer(nullptr, id));
    PlDestroyWindow(w);
    EXPECT_EQ(PlSetTimer(w, 1, 10), 0u); // a destroyed window keeps no timer
    EXPECT_FALSE(PlKillTimer(w, 7));
}

TEST(Timers, AnOverdueTimerComesOnceAndThenKeepsItsPeriod) {
    PlWindow* w = MakeWindow(0, 0, 10, 10, kPlStylePopup);
    uint32_t start = PlTimeMs();
    PlSetTimer(w, 1, 10);
    PlSleepMs(55); // asleep: five periods pass without a look at the queue
    PlMsg m;
    ASSERT_TRUE(PlPeekMessage(&m, nullptr, 0, 0, kPlPeekRemove));
    EXPECT_EQ(m.message, kPlMsgTimer);
    EXPECT_FALSE(PlPeekMessage(&m, nullptr, 0, 0, kPlPeekRemove));
    EXPECT_TRUE(PlWaitMessage(kPlInfinite));
    EXPECT_EQ(uint32_t(PlTimeMs() - start), 65u);
    PlDestroyWindow(w);
}

TEST(Clock, MovesOnlyWhileTheProgramWaits) {
    ASSERT_TRUE(PlIsHeadless());
    ASSERT_TRUE(PlClockIsVirtual());
    uint32_t t0 = PlTimeMs();
    EXPECT_EQ(PlTimeMs(), t0);
    EXPECT_FALSE(PlWaitMessage(250)); // nothing comes: the whole time passes
    EXPECT_EQ(uint32_t(PlTimeMs() - t0), 250u);
    PlSleepMs(40);
    EXPECT_EQ(uint32_t(PlTimeMs() - t0), 290u);
    EXPECT_FALSE(PlWaitMessage(0));
    EXPECT_EQ(uint32_t(PlTimeMs() - t0), 290u);

    // A loop that only polls still sees time pass, slowly.
    uint32_t t1 = PlTimeMs();
    PlMsg m;
    for (int i = 0; i < 20000; ++i) PlPeekMessage(&m, nullptr, 0, 0, kPlPeekRemove);
    EXPECT_GE(uint32_t(PlTimeMs() - t1), 1u);
    EXPECT_LE(uint32_t(PlTimeMs() - t1), 3u);

    // The 32-bit count wraps around; differences stay right and the 64-bit clock goes on.
    uint64_t wide = PlTimeMs64();
    uint32_t before = PlTimeMs();
    PlSleepMs(0xFFFFFFF0u);
    PlSleepMs(0x20);
    EXPECT_EQ(uint32_t(PlTimeMs() - before), 0x10u);
    EXPECT_EQ(PlTimeMs64() - wide, 0x100000010ull);
}

TEST(Clock, TimerPeriodsAreKeptInPairs) {
    EXPECT_EQ(PlTimerPeriod(), 0u);
    PlBeginTimerPeriod(8);
    PlBeginTimerPeriod(50);
    EXPECT_EQ(PlTimerPeriod(), 50u);
    PlEndTimerPeriod(50);
    EXPECT_EQ(PlTimerPeriod(), 8u);
    PlEndTimerPeriod(8);
    EXPECT_EQ(PlTimerPeriod(), 0u);
}

} // namespace
