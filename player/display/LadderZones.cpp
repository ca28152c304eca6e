/*
 * Keeps a list of ladder rectangles for each layer and answers which one holds a point. Rectangles
 * are put in order on the way in, and the tests take right and bottom as outside. A found zone is
 * a pointer into its layer's vector, so it is good only until that list changes.
 */
#include "player/display/LadderZones.h"

#include "extension-interface/FrameRunState.h"
#include "player/display/ObstacleTests.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/FrameDefinition.h"

#include <algorithm>

namespace {

std::vector<ObjectRect>* ZonesOf(FrameDefinition* frame, int32_t layer) {
    if (!frame || layer < 0 || size_t(layer) >= frame->layers.size()) return nullptr;
    return &frame->layers[size_t(layer)].ladderZones;
}

// The corners may come in either order: (50, 10, 20, 40) becomes left 20, top 10, right 50, bottom
// 40.
ObjectRect Normalised(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Whether two rectangles share a pixel; an empty rectangle shares none.
bool Intersect(const ObjectRect& a, const ObjectRect& b) {
    // Spans 0 to 10 and 10 to 20 give 10 < 10, which is false, so zones that meet at an edge do
    // not intersect.
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

bool Holds(const ObjectRect& zone, int32_t x, int32_t y) {
    return zone.left <= x && x < zone.right && zone.top <= y && y < zone.bottom;
}

} // namespace

void AddLadderZone(FrameDefinition* frame, int32_t layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    std::vector<ObjectRect>* zones = ZonesOf(frame, layer);
    if (!zones) return;
    // Growing is the one step that can run out of memory, so it is done apart from the append and
    // a failure leaves the vector untouched.
    if (zones->size() == zones->capacity() &&
        !TryWithRetry([&] { zones->reserve(zones->capacity() + kLadderZoneGrowth); }))
        return;
    zones->push_back(Normalised(x1, y1, x2, y2)); // room was made: no allocation here
}

void RemoveLadderZones(FrameDefinition* frame, int32_t layer, int32_t x1, int32_t y1, int32_t x2,
                       int32_t y2) {
    std::vector<ObjectRect>* zones = ZonesOf(frame, layer);
    if (!zones) return;
    const ObjectRect area = Normalised(x1, y1, x2, y2);
    std::erase_if(*zones, [&](const ObjectRect& zone) { return Intersect(zone, area); });
}

const ObjectRect* FindLadderZoneAt(const FrameDefinition* frame, int32_t layer, int32_t x, int32_t y) {
    if (!frame) return nullptr;
    size_t first = 0, last = frame->layers.size();
    if (layer != kAllLadderLayers) {
        if (layer < 0 || size_t(layer) >= last) return nullptr;
        first = size_t(layer), last = first + 1;
    }
    for (size_t l = first; l < last; ++l)
        for (const ObjectRect& zone : frame->layers[l].ladderZones)
            if (Holds(zone, x, y)) return &zone;
    return nullptr;
}

const ObjectRect* FindLadderZoneAtFramePoint(const FrameRunState* s, int32_t layer, int32_t x, int32_t y) {
    if (!s) return nullptr;
    const ViewPoint p = ToView(s, {x, y});
    return FindLadderZoneAt(s->frame, layer, p.x, p.y);
}

void FreeLadderZones(FrameDefinition* frame, int32_t layer) {
    // Swapping with an empty temporary frees the capacity, which clear() would keep.
    if (std::vector<ObjectRect>* zones = ZonesOf(frame, layer)) std::vector<ObjectRect>().swap(*zones);
}
