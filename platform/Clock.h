#pragma once
// The millisecond clock.
//
// With a real window it is the system's monotonic clock. Headless it is virtual: it starts at
// 0 and moves only while the program waits (for a message, a timer, or PlSleepMs), by exactly
// the time waited, so a run of N frame loops is exact and an hour of virtual time passes in
// milliseconds. A program that polls the clock or the queue without ever waiting still sees time
// pass: every 10000 such polls move the virtual clock by 1 ms.
#include <cstdint>

// Milliseconds on a 32-bit counter that wraps around, as a system tick count does; compare
// times by the difference (b - a), never by a < b.
uint32_t PlTimeMs();
// The same clock without the wrap.
uint64_t PlTimeMs64();
bool PlClockIsVirtual();

// Sleeps without looking at messages (timers that fall due meanwhile are delivered once, late).
void PlSleepMs(uint32_t ms);

// The timer resolution the player asks for while an application runs. The clock here is always
// precise to the millisecond, so these only keep the value asked for (0 when none is in force).
void PlBeginTimerPeriod(unsigned ms);
void PlEndTimerPeriod(unsigned ms);
unsigned PlTimerPeriod();
