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
    return std::max(1u, 1000 / (2 * frameRate));
}

int32_t GetFrameRate(const FrameRunState* s) {
    int64_t sum = 0;
    for (int32_t d : s->loopDurations) sum += std::max(d, 0);
    // Loops that all took no time at all (back to back) run as fast as the frame rate lets them.
    if (sum <= 0) return s->app ? int32_t(RootApp(s->app)->header.frameRate) : 0;
    return int32_t(10000 / sum);
}
