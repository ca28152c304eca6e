/*
 * Picks the still picture of a newly made animated object by following offsets through its
 * properties, from block to animation to direction to image, then copies that image's size and hot
 * spot onto the object.
 */
#include "player/display/ObjectImage.h"

#include "extension-interface/ObjectLayout.h"
#include "player/runtime/ObjectList.h"
#include "zrvs2/ZsImageBank.h"

uint16_t FirstAnimationImage(const uint8_t* p, uint32_t size) {
    using namespace AnimationLayout;
    const uint32_t block = PropertyU16(p, size, kBlockAt);
    if (block == 0 || PropertyU16(p, size, block + kCountAt) == 0) return 0;
    const int32_t animation = int16_t(PropertyU16(p, size, block + kOffsetsAt));
    if (animation <= 0) return 0;
    const uint32_t at = block + uint32_t(animation);
    // Directions with no offset or no frames are passed over, so a later one may supply the image:
    // 0 at entry 0 and 66 at entry 1 lead to the record at + 66.
    for (int d = 0; d < kDirections; ++d) {
        const int32_t direction = int16_t(PropertyU16(p, size, at + 2 * uint32_t(d)));
        if (direction <= 0) continue;
        const uint32_t record = at + uint32_t(direction);
        if (int16_t(PropertyU16(p, size, record + kFrameCountAt)) <= 0) continue;
        return PropertyU16(p, size, record + kImagesAt);
    }
    return 0;
}

void SetInitialImage(ObjectHeader* object, ZsInstance* bank) {
    MotionPart* motion = MotionPartOf(object);
    if (!motion || !object->properties) return;
    motion->image = FirstAnimationImage(object->properties, PropertiesSizeOf(object->properties));
    if (const ZsImageHeader* h = ZsImageGetHeader(bank, motion->image)) {
        object->width = h->width, object->height = h->height;
        object->hotSpotX = h->hotX, object->hotSpotY = h->hotY;
    }
}
