/*
 * Gives frame items and run-time backdrops one common form, the ItemView, and works out where a
 * layer puts them. ViewOfItem and ViewOfBackdrop fill the view from a definition, an object or a
 * backdrop entry; CopiesOf combines it with LayerViewPosition into up to four placed copies;
 * ItemMask finds the mask for its collisions. Nothing is kept between calls.
 */
#include "player/display/FrameItemView.h"

#include "extension-interface/ExtensionEntry.h"
#include "extension-interface/ObjectLayout.h"
#include "player/display/BackdropEntry.h"
#include "player/display/DisplayUpdate.h"
#include "player/display/FrameLayers.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/ObjectDefinition.h"
#include "player/runtime/ObjectList.h"
#include "zrvs2/ZsImageBank.h"

#include <algorithm>

// At least 1, so that Modulo does not divide by zero for a frame without a size.
int32_t FrameWidth(const FrameDefinition* f) {
    return std::max(f->header.width, 1);
}
int32_t FrameHeight(const FrameDefinition* f) {
    return std::max(f->header.height, 1);
}

// The remainder of a negative value is negative in C++, so the size is added back: -10 with size
// 640 becomes 630.
int32_t Modulo(int64_t value, int32_t size) {
    const int64_t m = value % size;
    return int32_t(m < 0 ? m + size : m);
}

int32_t Saturated(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The offset is added after scaling, so the coefficient does not affect it. A wrapping axis gives
// 0 to size - 1: scroll 700 plus offset 10 in a frame 640 wide is 70.
void LayerViewPosition(const FrameDefinition* f, const LayerRecord& layer, int32_t* x, int32_t* y) {
    const uint32_t flags = layer.current.flags;
    int64_t vx = (flags & LayerFlags::kCoefficientX) ? ScaledScroll(f->scrollX, layer.current.coefficientX)
                                                     : f->scrollX;
    int64_t vy = (flags & LayerFlags::kCoefficientY) ? ScaledScroll(f->scrollY, layer.current.coefficientY)
                                                     : f->scrollY;
    vx += layer.offsetX;
    vy += layer.offsetY;
    *x = (flags & LayerFlags::kWrapX) ? Modulo(vx, FrameWidth(f)) : Saturated(vx);
    *y = (flags & LayerFlags::kWrapY) ? Modulo(vy, FrameHeight(f)) : Saturated(vy);
}

ItemCopies CopiesOf(const FrameDefinition* f, const LayerRecord& layer, const ItemView& v) {
    int32_t lx, ly;
    LayerViewPosition(f, layer, &lx, &ly);
    const uint32_t flags = layer.current.flags;
    const int64_t fw = FrameWidth(f), fh = FrameHeight(f);
    // Item positions are any 32-bit values of the file: copies are placed in 64 bits.
    const int64_t px = int64_t(v.x) - lx, py = int64_t(v.y) - ly;
    // In a frame 640 wide, an item 80 wide at px = 600 ends at 680 and needs a copy at -40; one at
    // px = -80 gets its copy at 560.
    const bool needX = (flags & LayerFlags::kWrapX) && (px < 0 || px + v.width > fw);
    const bool needY = (flags & LayerFlags::kWrapY) && (py < 0 || py + v.height > fh);
    const int64_t wx = px < 0 ? px + fw : px - fw, wy = py < 0 ? py + fh : py - fh;
    return {{true, needX, needY, needX && needY}, {px, wx, px, wx}, {py, py, wy, wy}};
}

// False means there is nothing to show, and ProcessFrameItems then deletes the item's sprites.
bool ViewOfItem(FrameRunState* s, const FrameItem& item, ItemView* v) {
    ObjectDefinition* d = GetDefinition(s->app, item.definition);
    if (!d || !d->properties) return false;
    const uint8_t* p = d->properties;
    const uint32_t size = d->propertiesSize;
    v->definition = d;
    v->ink = d->inkEffect;
    v->parameter = int32_t(d->effectParameter);
    if (d->kind == 0 || d->kind == 1) {
        v->kind = d->kind == 0 ? kShapeItem : kImageItem;
        v->x = item.x, v->y = item.y;
        // The cap of 1,048,576 keeps a size from overflowing when it is added to a near position,
        // and from turning negative in the conversion to int32_t.
        v->width = int32_t(std::min<uint32_t>(PropertyU32(p, size, kBackdropWidthAt), 0x100000));
        v->height = int32_t(std::min<uint32_t>(PropertyU32(p, size, kBackdropHeightAt), 0x100000));
        v->obstacle = PropertyU16(p, size, kBackdropObstacleAt);
        v->byRect = PropertyU16(p, size, kBackdropByRectAt) != 0;
        if (d->kind == 1) {
            v->image = PropertyU16(p, size, kBackdropImageAt);
        } else if (size >= kBackdropShapeAt + kShapeRecordSize) {
            v->shape = p + kBackdropShapeAt;
            v->shapeSize = kShapeRecordSize;
            // A shape has no image to take a mask from: its collisions go by its rectangle.
            v->byRect = true;
        }
        return true;
    }
    // Other kinds count as backdrops only if they are drawn with the frame and their object exists
    // now. Position and size then come from the object, not from the item.
    if (!(PropertyU32(p, size, ObjectProperty::kObjectFlags) & ObjectFlags::kDrawnWithFrame)) return false;
    v->object = FindObjectByFrameItem(s, item.handle);
    if (!v->object) return false;
    v->kind = kObjectItem;
    // An object's position is that of its hot spot, so the top left corner lies that far to the
    // left and above.
    v->x = v->object->x - v->object->hotSpotX;
    v->y = v->object->y - v->object->hotSpotY;
    v->width = v->object->width, v->height = v->object->height;
    const uint16_t display = PropertyU16(p, size, ObjectProperty::kDisplayFlags);
    v->obstacle = (display & DisplayFlags::kObstacleBits) >> 4;
    v->byRect = display & kObjectByRectBit;
    return true;
}

ItemView ViewOfBackdrop(FrameRunState* s, const BackdropEntry& entry) {
    ItemView v;
    v.kind = kImageItem;
    v.x = entry.x, v.y = entry.y;
    v.image = entry.image;
    if (const ZsImageHeader* h = ZsImageGetHeader(s->bank, entry.image)) {
        v.width = h->width, v.height = h->height;
    } else {
        // Without an image header the backdrop still counts as one pixel, not as empty.
        v.width = v.height = 1;
    }
    v.byRect = entry.byMask == 0;
    v.obstacle = entry.obstacle;
    v.ink = entry.inkEffect;
    v.parameter = entry.effectParameter;
    return v;
}

const ZsMask* ItemMask(FrameRunState* s, const ItemView& v, int platform) {
    // Null sends WriteCollisions to the rectangle. The platform argument matters for images only;
    // an extension object's routine is called with 0.
    if (v.byRect) return nullptr;
    if (v.kind == kImageItem) return ZsImageGetMask(s->bank, v.image, platform);
    if (v.kind == kObjectItem && v.object && v.object->kind >= kFirstExtensionKind)
        if (ExtensionRunRecord* run = GetExtensionRunRecord(s->app, v.object->kind);
            run && run->GetRunObjectCollisionMask)
            return reinterpret_cast<const ZsMask*>(run->GetRunObjectCollisionMask(v.object, 0));
    return nullptr;
}
