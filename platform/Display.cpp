// Display modes for full screen and the placement of a scaled picture.
#include "platform/Display.h"

#include "platform/Internal.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps the one display mode in the shared state, where a width of 0 means the desktop's own
// screen, and tells the top-level windows when it changes. Setting and restoring both update that
// state first, then the backend, then send the messages, so a handler that asks for the mode gets
// the new answer. The two scaling functions use no shared state: one computes where a picture
// lands, the other writes enlarged pixels starting at the target pointer it is given.
constexpr int kMaxModeSize = 16384;

void BroadcastDisplayChange(const PlDisplayMode& mode) {
    pl::State& s = pl::S();
    // A copy, because a handler may open or close windows, and changing s.topLevels during the
    // loop would invalidate its iterators.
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
    // When the window is already gone only the backend call is skipped; the mode is cleared and
    // the change is still announced.
    if (pl::WindowRecord* r = pl::Find(window); r && r->native) pl::GetBackend().SetFullScreen(r->native, false);
    // Read after the mode is cleared, since the metrics answer the mode's size while one is set.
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
    // Whole division rounds down: 640x480 on 1920x1080 gives min(3, 2) = 2, so 1280x960 placed at
    // (320, 60).
    if (const int factor = std::min(outputWidth / width, outputHeight / height); factor >= 1) {
        w = width * factor;
        h = height * factor;
    } else if (int64_t(outputWidth) * height <= int64_t(outputHeight) * width) {
        // Width is the tighter side. The test cross-multiplies in 64 bits to compare the two
        // ratios without rounding or overflow.
        w = outputWidth;
        // Keeps a very flat picture visible: 5000x1 on 1000x1000 would otherwise get height 0.
        h = std::max(1, int(int64_t(height) * outputWidth / width));
    } else {
        h = outputHeight;
        // For 800x600 on 640x400 the height limits: w = 800 * 400 / 600 = 533, leaving 53 pixels
        // on the left and 54 on the right.
        w = std::max(1, int(int64_t(width) * outputHeight / height));
    }
    const int x = (outputWidth - w) / 2, y = (outputHeight - h) / 2;
    return {x, y, x + w, y + h};
}

bool PlScaleWhole(const uint32_t* source, int width, int height, int sourcePitch, int factor, uint32_t* target,
                  int targetPitch) {
    // Only pitches can be checked here; the caller must provide height * factor target rows that
    // do not overlap the source.
    if (!source || !target || width <= 0 || height <= 0 || factor < 1 || sourcePitch < width ||
        int64_t(targetPitch) < int64_t(width) * factor)
        return false;
    if (factor == 2) {
        // The usual full-screen factor: each pixel doubled as one 64-bit word, written to both
        // rows of its block at once, so no row is read back.
        for (int y = 0; y < height; ++y) {
            const uint32_t* in = source + size_t(y) * size_t(sourcePitch);
            uint32_t* top = target + size_t(y) * 2 * size_t(targetPitch);
            uint32_t* bottom = top + size_t(targetPitch);
            for (int x = 0; x < width; ++x) {
                // Multiplying by 2^32 + 1 repeats the pixel in both halves, 0x11223344 becoming
                // 0x1122334411223344, so byte order does not matter.
                const uint64_t pair = uint64_t(in[x]) * 0x100000001ull;
                // memcpy because a row of 32-bit pixels need not start on an 8-byte boundary.
                std::memcpy(top + 2 * size_t(x), &pair, 8);
                std::memcpy(bottom + 2 * size_t(x), &pair, 8);
            }
        }
        return true;
    }
    const size_t rowBytes = size_t(width) * size_t(factor) * 4;
    for (int y = 0; y < height; ++y) {
        const uint32_t* in = source + size_t(y) * size_t(sourcePitch);
        uint32_t* first = target + size_t(y) * size_t(factor) * size_t(targetPitch);
        uint32_t* out = first;
        for (int x = 0; x < width; ++x)
            for (int i = 0; i < factor; ++i) *out++ = in[x];
        // Starts at 1 since row 0 is already written; rowBytes leaves any padding up to the pitch
        // untouched.
        for (int i = 1; i < factor; ++i) std::memcpy(first + size_t(i) * size_t(targetPitch), first, rowBytes);
    }
    return true;
}
