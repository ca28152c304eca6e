#include "player/display/BackgroundTests.h"

#include "player/runtime/FrameDefinition.h"
#include "zrvs2/ZsCollisionMap.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>

// Choice: frames that keep a whole-frame collision map (frame flag 0x0020) are tested through the
// same map and sprites as the others; the walk over the layers' items is not built yet.

namespace {

ZsWindow* WindowOf(const FrameRunState* f) {
    return f->frameWindowObject;
}
int32_t LayerCount(const FrameRunState* f) {
    return f->frame ? int32_t(f->frame->layers.size()) : 0;
}
int SpriteMode(int platform) {
    return platform == 1 ? kZsFindObstaclesPlatforms : kZsFindObstacles;
}

} // namespace

ViewPoint ToView(const FrameRunState* f, FramePoint p) {
    // Wide, then clamped: a virtual frame's far edge minus a negative scroll stays in range.
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return {clamp(int64_t(p.x) - f->scrollX), clamp(int64_t(p.y) - f->scrollY)};
}

int TestBackgroundPoint(FrameRunState* f, ViewPoint p, int layer, int platform) {
    ZsWindow* w = WindowOf(f);
    if (!w) return 0;
    if (layer == kAllLayers || layer == 0) {
        if (ZsCollisionMapTestPoint(w, p.x, p.y, platform)) return 1;
        if (layer == 0) return 0;
    }
    if (LayerCount(f) <= 1) return 0;
    return ZsWindowSpriteAtPoint(w, nullptr, layer, p.x, p.y, SpriteMode(platform)) != nullptr;
}

int TestBackgroundRect(FrameRunState* f, ViewRect r, int layer, int platform) {
    ZsWindow* w = WindowOf(f);
    if (!w) return 0;
    if (layer == kAllLayers || layer == 0) {
        if (ZsCollisionMapTestRect(w, r.x, r.y, r.width, r.height, platform)) return 1;
        if (layer == 0) return 0;
    }
    if (LayerCount(f) <= 1) return 0;
    return ZsWindowTestRectBackground(w, nullptr, layer, r.x, r.y, r.width, r.height, SpriteMode(platform)) !=
           nullptr;
}

int TestBackgroundMask(FrameRunState* f, ZsSprite* sprite, int image, ViewPoint p, int angle, float scaleX,
                       float scaleY, int foot, int platform) {
    ZsWindow* w = WindowOf(f);
    if (!w || !sprite) return 0;
    if (ZsSpriteGetLayer(w, sprite) == 0)
        return ZsSpriteTestBackground(w, sprite, p.x, p.y, image, angle, scaleX, scaleY, foot, platform);
    if (LayerCount(f) <= 1) return 0;
    return ZsSpriteTestBackgroundMask(w, sprite, p.x, p.y, image, angle, scaleX, scaleY, foot,
                                      SpriteMode(platform));
}
