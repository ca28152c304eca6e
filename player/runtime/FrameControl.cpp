/*
 * Small calculations for a frame's number, its pace and the active area around its view, reading
 * the current application or the run state passed in and writing only the activity area.
 */
#include "player/runtime/FrameControl.h"

#include "extension-interface/FrameRunState.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/PlayerGlobals.h"

#include <algorithm>

int32_t FrameHandleToNumber(int32_t handle) {
    AppRecord* app = g_player.currentApp;
    if (!app || handle < 0 || size_t(handle) >= app->frameHandles.size()) return -1;
    uint16_t number = app->frameHandles[size_t(handle)];
    return number == 0xFFFF ? -1 : number;
}

uint32_t TimerPeriodForRate(uint32_t frameRate) {
    if (frameRate <= 10) return 50;
    // A rate of 60 gives 1000 / 120 = 8 ms; above 500 the division gives 0, which is raised to 1.
    return std::max(1u, 1000 / (2 * frameRate));
}

int32_t GetFrameRate(const FrameRunState* s) {
    int64_t sum = 0;
    for (int32_t d : s->loopDurations) sum += std::max(d, 0);
    // Loops that all took no time at all (back to back) run as fast as the frame rate lets them.
    if (sum <= 0) return s->app ? int32_t(RootApp(s->app)->header.frameRate) : 0;
    // Ten durations in milliseconds: a sum of 200 gives 10000 / 200 = 50 loops per second.
    return int32_t(10000 / sum);
}

void SetActivityArea(FrameRunState* s, int32_t x, int32_t y) {
    constexpr int32_t kMarginX = 64, kMarginY = 16;
    const int32_t left = x - kMarginX, top = y - kMarginY;
    const int32_t right = x + kMarginX + s->viewRight, bottom = y + kMarginY + s->viewBottom;
    // With x = 40 the left side would be -24, so the play area's left is used.
    s->activityArea.left = left < 0 ? s->playArea.left : left;
    s->activityArea.top = top < 0 ? s->playArea.top : top;
    s->activityArea.right = right > s->virtualRight ? s->playArea.right : right;
    s->activityArea.bottom = bottom > s->virtualBottom ? s->playArea.bottom : bottom;
}
