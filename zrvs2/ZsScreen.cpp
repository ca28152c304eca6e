/*
 * Builds the list of display modes offered to a callback and passes mode changes on to the
 * platform layer. The surface arguments go unused and no state is kept between calls.
 */
#include "zrvs2/ZsScreen.h"

#include "platform/Display.h"
#include "platform/Window.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

int ZsScreenEnumModes(ZsSurface*, ZsModeChoiceRoutine choose, void* context) {
    if (!choose) return 0;
    static const std::pair<int, int> kSizes[] = {{640, 480},   {800, 600},   {1024, 768},
                                                 {1280, 720},  {1280, 1024}, {1600, 1200},
                                                 {1920, 1080}, {2560, 1440}, {3840, 2160}};
    const int screenWidth = PlGetSystemMetric(kPlMetricScreenWidth);
    const int screenHeight = PlGetSystemMetric(kPlMetricScreenHeight);
    std::vector<std::pair<int, int>> sizes;
    for (const auto& size : kSizes)
        if (size.first <= screenWidth && size.second <= screenHeight) sizes.push_back(size);
    // The screen's own size joins the list only when the table lacks it. A 1366 by 768 screen gets
    // four table sizes plus its own, so 15 modes.
    if (screenWidth > 0 && screenHeight > 0 &&
        std::find(sizes.begin(), sizes.end(), std::make_pair(screenWidth, screenHeight)) == sizes.end())
        sizes.emplace_back(screenWidth, screenHeight);
    // Pairs compare by width, then height, so 1280 by 720 comes before 1280 by 1024.
    std::sort(sizes.begin(), sizes.end());
    int offered = 0;
    for (const auto& [width, height] : sizes)
        for (int depth : {16, 24, 32}) {
            const ZsDisplayMode mode{width, height, depth};
            // Counted before the call, so the mode that stops the enumeration is included.
            ++offered;
            if (!choose(&mode, context)) return offered;
        }
    return offered;
}

bool ZsScreenSetMode(ZsSurface*, PlWindow* window, int width, int height, int depth) {
    // Only the depths the surfaces can show.
    if (depth != 16 && depth != 24 && depth != 32) return false;
    return PlSetDisplayMode(window, width, height, depth);
}

bool ZsScreenRestore(ZsSurface*, PlWindow* window) {
    return PlRestoreDisplayMode(window);
}
