// Display modes for full screen and the placement of a scaled picture.
#include "platform/Display.h"

#include "platform/Internal.h"

#include <algorithm>

namespace {

constexpr int kMaxModeSize = 16384;

void BroadcastDisplayChange(const PlDisplayMode& mode) {
    pl::State& s = pl::S();
    const std::vector<PlWindow*> windows = s.topLevels;
    for (PlWindow* w : windows)
        PlSendMessage(w, kPlMsgDisplayChange, PlWParam(mode.depth), PlMakeLParam(mode.width, mode.height));
}

} // namespace

bool PlSetDisplayMode(PlWindow* window, int width, int height, int depth) {
    pl::WindowRecord* r = pl::Find(window);
    if (!r || !r->TopLevel() || width <= 0 || height <= 0 || width > kMaxModeSize || height > kMaxModeSize ||
        depth <= 0)
        return false;
    pl::State& s = pl::S();
    s.displayMode = {width, height, depth};
    s.displayModeWindow = window;
    if (r->native) pl::GetBackend().SetFullScreen(r->native, true);
    BroadcastDisplayChange(s.displayMode);
    return true;
}

bool PlRestoreDisplayMode(PlWindow* window) {
    pl::State& s = pl::S();
    if (s.displayMode.width <= 0) return false;
    s.displayMode = {};
    s.displayModeWindow = nullptr;
    if (pl::WindowRecord* r = pl::Find(window); r && r->native) pl::GetBackend().SetFullScreen(r->native, false);
    PlDisplayMode desktop{PlGetSystemMetric(kPlMetricScreenWidth), PlGetSystemMetric(kPlMetricScreenHeight), 32};
    BroadcastDisplayChange(desktop);
    return true;
}

bool PlCurrentDisplayMode(PlDisplayMode* mode) {
    const PlDisplayMode& m = pl::S().displayMode;
    if (m.width <= 0) return false;
    if (mode) *mode = m;
    return true;
}

PlRect PlFitScaled(int width, int height, int outputWidth, int outputHeight) {
    if (width <= 0 || height <= 0 || outputWidth <= 0 || outputHeight <= 0) return {};
    int w, h;
    if (const int factor = std::min(outputWidth / width, outputHeight / height); factor >= 1) {
        w = width * factor;
        h = height * factor;
    } else if (int64_t(outputWidth) * height <= int64_t(outputHeight) * width) {
        w = outputWidth;
        h = std::max(1, int(int64_t(height) * outputWidth / width));
    } else {
        h = outputHeight;
        w = std::max(1, int(int64_t(width) * outputHeight / height));
    }
    const int x = (outputWidth - w) / 2, y = (outputHeight - h) / 2;
    return {x, y, x + w, y + h};
}
