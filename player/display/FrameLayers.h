#pragma once
// What objects and the display read and change of the playing frame's layers.
#include "extension-interface/FrameRunState.h"
#include "player/runtime/FrameDefinition.h"

#include <cstdint>

namespace LayerFlag = LayerFlags; // the stored layer flags, as the frame holds them

int32_t LayerCount(const FrameRunState* frameRunState);
// The layer's flags (a frame without that layer: visible, nothing else).
uint32_t LayerFlagsOf(const FrameRunState* frameRunState, int32_t layer);
void SetLayerFlags(FrameRunState* frameRunState, int32_t layer, uint32_t flags);
// The layer's object counter after one more object was placed on it (for a layer the frame does
// not have, the frame's counter of such objects): the object's z-order.
int32_t NextLayerZOrder(FrameRunState* frameRunState, int32_t layer);

struct LayerScroll {
    uint32_t flags = LayerFlag::kVisible;
    float coefficientX = 1.0f, coefficientY = 1.0f;
    int32_t pendingOffsetX = 0, pendingOffsetY = 0;
};
LayerScroll LayerScrollOf(const FrameRunState* frameRunState, int32_t layer);

// A scroll position times a layer's coefficient, toward zero. Coefficients come from the file and
// the events as any finite float: the product is held within +/- 2^31 (a NaN counts as 0).
int64_t ScaledScroll(int32_t scroll, float coefficient);
