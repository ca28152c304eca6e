#pragma once
// The frame's items and run-time backdrops as the display draws them and the background tests
// test them: where each stands in the frame, its size, obstacle type and how it collides.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "player/runtime/FrameDefinition.h"

#include <cstdint>

struct BackdropEntry;
struct ObjectDefinition;
struct ZsMask;

// Backdrop properties (kinds 0 and 1).
inline constexpr uint32_t kBackdropObstacleAt = 4; // u16
inline constexpr uint32_t kBackdropByRectAt = 6;   // u16: non-zero by rectangle, 0 by the image's mask
inline constexpr uint32_t kBackdropWidthAt = 8;    // u32
inline constexpr uint32_t kBackdropHeightAt = 12;  // u32
inline constexpr uint32_t kBackdropShapeAt = 16;   // the shape record (kind 0)
inline constexpr uint32_t kBackdropImageAt = 16;   // u16 (kind 1)
inline constexpr uint32_t kShapeRecordSize = 22;
inline constexpr uint16_t kObjectByRectBit = 0x04; // in an object's display-flags word

enum ItemObstacle : uint16_t { kNoObstacle = 0, kObstacle = 1, kPlatform = 2, kLadder = 3, kNoCollision = 4 };
enum ItemKind { kShapeItem, kImageItem, kObjectItem };

// What drawing or testing an item needs, read once from its definition (or its object).
struct ItemView {
    ItemKind kind = kShapeItem;
    int32_t x = 0, y = 0, width = 0, height = 0; // frame coordinates
    uint16_t obstacle = kNoObstacle;
    bool byRect = true;
    uint16_t image = 0;
    const uint8_t* shape = nullptr;
    uint32_t shapeSize = 0;
    ObjectHeader* object = nullptr;
    ObjectDefinition* definition = nullptr;
    uint32_t ink = 0;
    int32_t parameter = 0;
};

// False for an item the display leaves alone: an object item whose definition is not drawn with
// the frame or whose object does not exist, or an item without a loaded definition.
bool ViewOfItem(FrameRunState* frameRunState, const FrameItem& item, ItemView* view);
// A run-time backdrop; an image without a header is 1 x 1.
ItemView ViewOfBackdrop(FrameRunState* frameRunState, const BackdropEntry& entry);
// The shape of an item that collides by its image: the image's mask (platform 1: the mask a
// platform offers) or the extension object's; null for an item that collides by its rectangle
// or whose mask cannot be had.
const ZsMask* ItemMask(FrameRunState* frameRunState, const ItemView& view, int platform);

// Sides of at least 1, so that a frame of size 0 from the file divides nothing by zero.
int32_t FrameWidth(const FrameDefinition* frame);
int32_t FrameHeight(const FrameDefinition* frame);
// Non-negative: the place of value on a circle of size.
int32_t Modulo(int64_t value, int32_t size);
int32_t Saturated(int64_t value);
// Where the layer's view starts in the frame: the scroll (times the coefficient in use) plus the
// layer's offset, taken round the frame on a wrapping axis.
void LayerViewPosition(const FrameDefinition* frame, const LayerRecord& layer, int32_t* x, int32_t* y);

// Where an item shows on its layer's view (64-bit, relative to the view) and the copies that the
// layer's wrapping adds, shifted toward the inside: plain, x-wrapped, y-wrapped, both.
struct ItemCopies {
    bool needed[4];
    int64_t x[4], y[4];
};
ItemCopies CopiesOf(const FrameDefinition* frame, const LayerRecord& layer, const ItemView& view);
