#pragma once
// Whether a point, a rectangle or an object's shape touches a background obstacle. The first
// layer is tested through the frame window's collision map, the layers above it through the
// obstacle backdrop sprites; a frame that keeps a whole-frame collision map (frame flag 0x0020)
// tests those layers, and a first layer that wraps, by walking their items and run-time
// backdrops. Every test takes visible-area coordinates (frame position minus the frame's scroll
// position); the types keep them apart from frame coordinates.
#include "extension-interface/FrameRunState.h"
#include "zrvs2/ZsSprite.h"

#include <algorithm>
#include <cstdint>

struct ObjectHeader;

struct ViewPoint {
    int32_t x, y;
};
struct ViewRect {
    int32_t x, y, width, height;
};
struct FramePoint {
    int32_t x, y;
};
inline ViewPoint ToView(const FrameRunState* frameRunState, FramePoint p) {
    // Wide, then clamped: a virtual frame's far edge minus a negative scroll stays in range.
    auto held = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return {held(int64_t(p.x) - frameRunState->scrollX), held(int64_t(p.y) - frameRunState->scrollY)};
}

inline constexpr int kAllLayers = -1;

// Each answers non-zero on a hit; platform 1: platforms count as obstacles.
int TestBackgroundPoint(FrameRunState* frameRunState, ViewPoint p, int layer, int platform);
int TestBackgroundRect(FrameRunState* frameRunState, ViewRect r, int layer, int platform);
// The sprite's shape showing image (0: its own) at p; foot > 0 tests only its bottom foot rows.
int TestBackgroundMask(FrameRunState* frameRunState, ZsSprite* sprite, int image, ViewPoint p, int angle,
                       float scaleX, float scaleY, int foot, int platform);

// The object's shape showing image (0: its sprite's) turned and scaled so, at (x, y) in frame
// coordinates: an object drawn as a sprite by its sprite's shape (none without a sprite), any other
// by its box; foot > 0 tests only the bottom foot rows.
int TestObjectBackground(FrameRunState* frameRunState, ObjectHeader* object, int image, int angle,
                         float scaleX, float scaleY, int32_t x, int32_t y, int foot, int platform);
// The same for several feet and planes at one place: non-zero when any of them meets.
int TestObjectBackgroundAny(FrameRunState* frameRunState, ObjectHeader* object, int image, int angle,
                            float scaleX, float scaleY, int32_t x, int32_t y, const ZsBackgroundAsk* asks,
                            int count);

// TestObjectBackground at (x, y), (x, y + 1) ... (x, y + count - 1), count 1 to 64, answered
// together where the object is a sprite of the first layer tested through the map: bit i of hits
// for (x, y + i), while the object, its shape and the backdrops stay as they are. False, with
// nothing answered, elsewhere.
bool TestObjectBackgroundRun(FrameRunState* frameRunState, ObjectHeader* object, int image, int angle, float scaleX,
                             float scaleY, int32_t x, int32_t y, int count, int foot, int platform, uint64_t* hits);

// The walk over the layers' obstacles (frame items, then run-time backdrops, with the copies a
// wrapping layer shows): layer -1 is every layer from 1 on; the mask walk tests the sprite's layer.
int TestLayersPoint(FrameRunState* frameRunState, ViewPoint p, int layer, int platform);
int TestLayersRect(FrameRunState* frameRunState, ViewRect r, int layer, int platform);
int TestLayersMask(FrameRunState* frameRunState, ZsSprite* sprite, int image, ViewPoint p, int angle,
                   float scaleX, float scaleY, int foot, int platform);
