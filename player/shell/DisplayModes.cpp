/*
 * Finds a display mode at least as wide, high and deep as wanted. DisplayModeSearchFor fills in
 * the wishes and the aspect limits, ChooseDisplayMode passes the record to the enumeration, and
 * the callback narrows its best fields in place, mode by mode.
 */
#include "player/shell/DisplayModes.h"

#include "platform/Window.h"
#include "zrvs2/ZsScreen.h"

#include <algorithm>

namespace {

constexpr double kLeastTolerance = 0.005;

bool AtLeastWanted(const ZsDisplayMode& m, const DisplayModeSearch& s) {
    return m.width >= s.wantedWidth && m.height >= s.wantedHeight && m.depth >= s.wantedDepth;
}

void TakeMode(const ZsDisplayMode& m, DisplayModeSearch* s) {
    s->bestWidth = m.width;
    s->bestHeight = m.height;
    s->bestDepth = m.depth;
}

} // namespace

int ChooseDisplayModeCallback(const ZsDisplayMode* mode, void* context) {
    auto* s = static_cast<DisplayModeSearch*>(context);
    if (!mode || !s) return 0;
    const ZsDisplayMode& m = *mode;
    if (s->aspectTest) {
        if (m.width <= 0) return 1;
        const double r = double(m.height) / double(m.width) - s->targetAspect;
        // On a 1920x1080 screen the target is 0.5625 and factor 2 gives a tolerance of 0.01125, so
        // 1280x1024 (0.8) is passed over. This holds for an exact match too.
        if (r < -s->tolerance || r > s->tolerance) return 1;
    }
    if (m.width == s->wantedWidth && m.height == s->wantedHeight && m.depth == s->wantedDepth) {
        TakeMode(m, s);
        return 0;
    }
    if (!AtLeastWanted(m, *s)) return 1;
    // A later mode replaces the best only when none of its three values is larger: with 1024x768
    // held, 1280x720 at that depth stays out.
    if (s->bestDepth == 0 ||
        (m.width <= s->bestWidth && m.height <= s->bestHeight && m.depth <= s->bestDepth))
        TakeMode(m, s);
    return 1;
}

DisplayModeSearch DisplayModeSearchFor(int width, int height, int depth, bool keepAspect, uint16_t factor) {
    DisplayModeSearch s;
    s.wantedWidth = width;
    s.wantedHeight = height;
    s.wantedDepth = depth;
    const int screenWidth = PlGetSystemMetric(kPlMetricScreenWidth);
    if (keepAspect && screenWidth > 0) {
        s.aspectTest = true;
        s.targetAspect = double(PlGetSystemMetric(kPlMetricScreenHeight)) / double(screenWidth);
        s.tolerance = std::max(double(factor) * s.targetAspect * 0.01, kLeastTolerance);
    }
    return s;
}

bool ChooseDisplayMode(DisplayModeSearch* search) {
    ZsScreenEnumModes(nullptr, ChooseDisplayModeCallback, search);
    return search->bestDepth != 0;
}
