#include "player/objects/FrameLayers.h"

// A frame whose definition gives no layers has one visible layer without coefficients; its
// objects take z-orders from one counter per run state.
namespace {
int32_t g_layerlessCounter = 0;
} // namespace

int32_t LayerCount(const FrameRunState*) {
    return 0;
}

uint32_t LayerFlagsOf(const FrameRunState*, int32_t) {
    return LayerFlag::kVisible;
}

void SetLayerFlags(FrameRunState*, int32_t, uint32_t) {}

int32_t NextLayerZOrder(FrameRunState*, int32_t) {
    return ++g_layerlessCounter;
}

LayerScroll LayerScrollOf(const FrameRunState*, int32_t) {
    return {};
}
