/*
 * Reads and changes the layers of the frame being played. The per-layer routines find their record
 * through one bounds-checked look-up, so a null run state, a missing frame or an index outside the
 * layers gives a default answer instead of a read past the vector.
 */
#include "player/display/FrameLayers.h"

#include "player/runtime/FrameDefinition.h"

#include <algorithm>
#include <cmath>

namespace {

const LayerRecord* LayerAt(const FrameRunState* s, int32_t layer) {
    if (!s || !s->frame || layer < 0 || size_t(layer) >= s->frame->layers.size()) return nullptr;
    return &s->frame->layers[size_t(layer)];
}

} // namespace

int32_t LayerCount(const FrameRunState* s) {
    return s && s->frame ? int32_t(s->frame->layers.size()) : 0;
}

uint32_t LayerFlagsOf(const FrameRunState* s, int32_t layer) {
    const LayerRecord* l = LayerAt(s, layer);
    return l ? l->current.flags : LayerFlag::kVisible;
}

void SetLayerFlags(FrameRunState* s, int32_t layer, uint32_t flags) {
    if (LayerRecord* l = const_cast<LayerRecord*>(LayerAt(s, layer))) l->current.flags = flags;
}

int32_t NextLayerZOrder(FrameRunState* s, int32_t layer) {
    if (LayerRecord* l = const_cast<LayerRecord*>(LayerAt(s, layer))) return ++l->zOrder;
    return s ? ++s->layerlessZOrder : 0;
}

LayerScroll LayerScrollOf(const FrameRunState* s, int32_t layer) {
    const LayerRecord* l = LayerAt(s, layer);
    if (!l) return {};
    return {l->current.flags, l->current.coefficientX, l->current.coefficientY, l->pendingOffsetX,
            l->pendingOffsetY};
}

int64_t ScaledScroll(int32_t scroll, float coefficient) {
    constexpr float kLimit = 2147483648.0f; // 2^31, exact in a float
    const float scaled = float(scroll) * coefficient;
    if (std::isnan(scaled)) return 0;
    return int64_t(std::clamp(scaled, -kLimit, kLimit));
}
