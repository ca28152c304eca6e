#pragma once
// Whether a point, a rectangle or an object's shape touches a background obstacle. The first
// layer is tested through the frame window's collision map, the layers above it through the
// obstacle backdrop sprites; a frame that keeps a whole-frame collision map (frame flag 0x0020)
// tests those layers, and a first layer that wraps, by walking their items and run-time
// backdrops. Every test takes visible-area coordinates (frame position minus the frame's scroll
// position); the types keep them apart from frame coordinates.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectLayout.h"
#include "player/runtime/FrameDefinition.h"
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

// The frame keeps a whole-frame collision map (frame flag 0x0020).
inline bool KeepsWholeFrameMap(const FrameRunState* frameRunState) {
    return frameRunState->frame && (frameRunState->frame->header.flags & FrameFlags::kWholeFrame);
}
// A whole-frame map cannot hold the copies of a first layer that wraps: the walk tests it.
inline bool WalksFirstLayer(const FrameRunState* frameRunState) {
    return KeepsWholeFrameMap(frameRunState) && !frameRunState->frame->layers.empty() &&
           (frameRunState->frame->layers[0].current.flags & (LayerFlags::kWrapX | LayerFlags::kWrapY));
}
// The motion of an object tested by its sprite's shape, or null for one tested by its box. Choice: the
// animation block has no box-test flag of its own yet, so every object drawn as a sprite is tested
// by its shape.
inline const MotionPart* ShapeTestedMotion(ObjectHeader* object) {
    const MotionPart* motion = MotionPartOf(object);
    return motion && (object->stateFlags &
                      (ObjectStateFlags::kLibrarySprite | ObjectStateFlags::kOwnerDrawnSprite))
               ? motion
               : nullptr;
}
// The sprite whose tests go to the map as a first-layer sprite's would (ZsSpriteTestFirstLayerBackground
// answers them), or null.
inline ZsSprite* MapTestedSprite(const FrameRunState* frameRunState, ObjectHeader* object) {
    const MotionPart* motion =
        frameRunState && object && frameRunState->frameWindowObject && !WalksFirstLayer(frameRunState)
            ? ShapeTestedMotion(object)
            : nullptr;
    return motion ? motion->sprite : nullptr;
}

// TestObjectBackgroundAny for every object; the usual one (a sprite of the first layer tested through the
// map) is answered in line by the sprite's test, this for all others and for what that test leaves.
int TestObjectBackgroundAnyOther(FrameRunState* frameRunState, ObjectHeader* object, int image, int angle,
                                 float scaleX, float scaleY, int32_t x, int32_t y,
                                 const ZsBackgroundAsk* asks, int count);

// The object's shape showing image (0: its sprite's) turned and scaled so, at (x, y) in frame
// coordinates, against the background, for several feet and planes at one place: non-zero when any of them
// meets. An object drawn as a sprite is tested by its sprite's shape (none without a sprite), any other by
// its box; foot > 0 tests only the bottom foot rows.
inline int TestObjectBackgroundAny(FrameRunState* frameRunState, ObjectHeader* object, int image, int angle,
                                   float scaleX, float scaleY, int32_t x, int32_t y,
                                   const ZsBackgroundAsk* asks, int count) {
    // Decided once here, before any further call: the sprite's own test through the map.
    if (ZsSprite* sprite = MapTestedSprite(frameRunState, object)) {
        const ViewPoint at = ToView(frameRunState, {x, y});
        const int hit = ZsSpriteTestFirstLayerBackground(frameRunState->frameWindowObject, sprite, at.x, at.y,
                                                         image, angle, scaleX, scaleY, asks, count);
        if (hit >= 0) return hit;
    }
    return TestObjectBackgroundAnyOther(frameRunState, object, image, angle, scaleX, scaleY, x, y, asks,
                                        count);
}
// The same for one foot and plane.
inline int TestObjectBackground(FrameRunState* frameRunState, ObjectHeader* object, int image, int angle,
                                float scaleX, float scaleY, int32_t x, int32_t y, int foot, int platform) {
    const ZsBackgroundAsk ask{foot, platform};
    return TestObjectBackgroundAny(frameRunState, object, image, angle, scaleX, scaleY, x, y, &ask, 1);
}

// TestObjectBackground at (x, y), (x, y + 1) ... (x, y + count - 1), count 1 to 64, answered
// together where the object is a sprite of the first layer tested through the map: bit i of hits
// for (x, y + i), while the object, its shape and the backdrops stay as they are. False, with
// nothing answered, elsewhere.
inline bool TestObjectBackgroundRun(FrameRunState* frameRunState, ObjectHeader* object, int image, int angle,
                                    float scaleX, float scaleY, int32_t x, int32_t y, int count, int foot,
                                    int platform, uint64_t* hits) {
    *hits = 0;
    ZsSprite* sprite = MapTestedSprite(frameRunState, object);
    if (!sprite || count < 1) return false;
    // The places run down in view coordinates as in frame ones: none of them clamped.
    const ViewPoint at = ToView(frameRunState, {x, y});
    if (int64_t(y) + count - 1 > INT32_MAX || int64_t(at.y) != int64_t(y) - frameRunState->scrollY ||
        int64_t(at.y) + count - 1 > INT32_MAX)
        return false;
    return ZsSpriteTestFirstLayerBackgroundRun(frameRunState->frameWindowObject, sprite, at.x, at.y, image,
                                               angle, scaleX, scaleY, {foot, platform}, count, hits);
}

// TestObjectBackgroundAny with its last ask also answered as TestObjectBackgroundRun does for
// runCount places from (x, y), where the others do not meet and the run is answered (*ran true,
// bit 0 of hits that ask's answer at (x, y)): one look-up of the sprite and its shape for both.
inline int TestObjectBackgroundRunLast(FrameRunState* frameRunState, ObjectHeader* object, int image,
                                       int angle, float scaleX, float scaleY, int32_t x, int32_t y,
                                       const ZsBackgroundAsk* asks, int count, int runCount, uint64_t* hits,
                                       bool* ran) {
    *hits = 0, *ran = false;
    if (ZsSprite* sprite = MapTestedSprite(frameRunState, object)) {
        const ViewPoint at = ToView(frameRunState, {x, y});
        // As TestObjectBackgroundRun: the places run down in view coordinates as in frame ones.
        const bool runs = int64_t(y) + runCount - 1 <= INT32_MAX &&
                          int64_t(at.y) == int64_t(y) - frameRunState->scrollY &&
                          int64_t(at.y) + runCount - 1 <= INT32_MAX;
        ZsWindow* w = frameRunState->frameWindowObject;
        const int hit =
            runs ? ZsSpriteTestFirstLayerBackgroundRunLast(w, sprite, at.x, at.y, image, angle, scaleX,
                                                           scaleY, asks, count, runCount, hits, ran)
                 : ZsSpriteTestFirstLayerBackground(w, sprite, at.x, at.y, image, angle, scaleX, scaleY, asks,
                                                    count);
        if (hit >= 0) return hit;
    }
    return TestObjectBackgroundAnyOther(frameRunState, object, image, angle, scaleX, scaleY, x, y, asks,
                                        count);
}

// The walk over the layers' obstacles (frame items, then run-time backdrops, with the copies a
// wrapping layer shows): layer -1 is every layer from 1 on; the mask walk tests the sprite's layer.
int TestLayersPoint(FrameRunState* frameRunState, ViewPoint p, int layer, int platform);
int TestLayersRect(FrameRunState* frameRunState, ViewRect r, int layer, int platform);
int TestLayersMask(FrameRunState* frameRunState, ZsSprite* sprite, int image, ViewPoint p, int angle,
                   float scaleX, float scaleY, int foot, int platform);
