/*
 * Tests an object's box against the frame's borders and gathers the other objects it overlaps. The
 * border tests turn four comparisons into bits and look them up in one table, which drops
 * contradictory results. Overlaps come from two sources written into one bounded list: the sprite
 * library for objects drawn as sprites, and a box scan over the frame's object table for the
 * others and, where the object's flags ask for it, for sprites too. The scan marks the object in
 * its state flags while it runs and then puts the old flags back.
 */
#include "player/movement/OverlapScan.h"

#include "extension-interface/ObjectInfoEntry.h"
#include "extension-interface/ObjectLayout.h"
#include "player/runtime/FrameDefinition.h"
#include "zrvs2/ZsSprite.h"

#include <array>

namespace {

// Both left and right, or both top and bottom: no side at all.
constexpr int kBorderCodes[16] = {0, 1, 2, 0, 4, 5, 6, 0, 8, 9, 10, 0, 0, 0, 0, 0};

int32_t FrameWidth(const FrameRunState* f) {
    return f->frame ? f->frame->header.width : 0;
}
int32_t FrameHeight(const FrameRunState* f) {
    return f->frame ? f->frame->header.height : 0;
}

bool DrawnAsSprite(const ObjectHeader* o) {
    return o->stateFlags & (ObjectStateFlags::kLibrarySprite | ObjectStateFlags::kOwnerDrawnSprite);
}

// Edges touching count. Wide: positions of virtual frames reach far beyond 16 bits.
bool TouchesBox(const ObjectHeader* other, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    const int64_t l = int64_t(other->x) - other->hotSpotX, t = int64_t(other->y) - other->hotSpotY;
    return l <= right && l + other->width >= left && t <= bottom && t + other->height >= top;
}

struct OverlapWriter {
    OverlapEntry* list;
    int32_t capacity, count = 0;
    void add(uint32_t type, int32_t object) {
        // Entries beyond the capacity are dropped silently, so the end entry keeps its place.
        if (count < capacity) list[count++] = {type, object};
    }
};

// Every object the test accepts whose box touches the object's box at (x, y).
template <class Accept>
void ScanBoxes(FrameRunState* f, ObjectHeader* o, int32_t x, int32_t y, OverlapWriter& out, Accept&& accept) {
    const int64_t left = int64_t(x) - o->hotSpotX, top = int64_t(y) - o->hotSpotY;
    const int64_t right = left + o->width, bottom = top + o->height;
    const uint16_t saved = o->stateFlags;
    // The accept tests refuse marked objects, which keeps the object out of its own list although
    // it stands in the table.
    o->stateFlags |= kScanningForOverlaps;
    for (int32_t n = 0; n < f->maxObjects; ++n) {
        ObjectHeader* other = f->objectTable[n].object;
        if (!other || !accept(other)) continue;
        if (TouchesBox(other, left, top, right, bottom)) out.add(1, other->number);
    }
    o->stateFlags = saved;
}

} // namespace

int OutsideBorderCode(const FrameRunState* f, int32_t left, int32_t top, int32_t width, int32_t height) {
    const int64_t right = int64_t(left) + width, bottom = int64_t(top) + height;
    int bits = 0;
    // A box that touches the border from outside is already out: in a frame 640 wide, left 640
    // gives bit 2, and left -32 with width 32 ends at 0 and gives bit 1.
    if (left >= FrameWidth(f)) bits |= 2;
    if (top >= FrameHeight(f)) bits |= 8;
    if (right <= 0) bits |= 1;
    if (bottom <= 0) bits |= 4;
    return kBorderCodes[bits];
}

int BorderDirectionCode(const FrameRunState* f, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int bits = 0;
    if (left < 0) bits |= 1;
    if (top < 0) bits |= 4;
    // Right 640 in a frame 640 wide crosses nothing, 641 gives 2; with left -1 as well the bits
    // are 3 and the table answers 0.
    if (right > FrameWidth(f)) bits |= 2;
    if (bottom > FrameHeight(f)) bits |= 8;
    return kBorderCodes[bits];
}

bool MayOverlapObjects(FrameRunState* f, ObjectHeader* o) {
    if (!f->objectTable) return false;
    if (!DrawnAsSprite(o)) return true;
    const MotionPart* motion = MotionPartOf(o);
    return (o->infoFlags & ObjectInfoEventFlags::kNonSpriteOverlaps) ||
           (motion && motion->sprite && ZsSpriteCollides(f->frameWindowObject, motion->sprite));
}

int32_t CollectOverlappingObjects(FrameRunState* f, ObjectHeader* o, int32_t image, int32_t angle,
                                  float scaleX, float scaleY, int32_t x, int32_t y, OverlapEntry* list,
                                  int32_t capacity) {
    OverlapWriter out{list, capacity > 0 ? capacity - 1 : 0}; // room for the end entry
    // Nothing is written on this return, not even the end entry.
    if (!f->objectTable || capacity <= 0) return 0;
    if (DrawnAsSprite(o)) {
        MotionPart* motion = MotionPartOf(o);
        if (motion && motion->sprite) {
            std::array<ZsSprite*, 256> found;
            const int n =
                ZsSpriteCollisionList(f->frameWindowObject, motion->sprite, found.data(), int(found.size()),
                                      image, x - f->scrollX, y - f->scrollY, angle, scaleX, scaleY);
            // Both limits are tested, so a count larger than the array cannot lead past its end.
            for (int i = 0; i < n && i < int(found.size()); ++i)
                if (auto* other = static_cast<ObjectHeader*>(ZsSpriteGetUserData(found[size_t(i)])))
                    out.add(0, other->number);
        }
        if (o->infoFlags & ObjectInfoEventFlags::kNonSpriteOverlaps)
            ScanBoxes(f, o, x, y, out, [](ObjectHeader* other) {
                // Objects drawn as sprites are left to the library's list above; taking them here
                // too could enter one twice.
                return !(other->stateFlags & (ObjectStateFlags::kLibrarySprite |
                                              ObjectStateFlags::kOwnerDrawnSprite | kScanningForOverlaps));
            });
    } else if (!(o->stateFlags & kScanningForOverlaps)) {
        // An object not drawn as a sprite meets sprites and others alike by box, provided they
        // take overlap tests.
        ScanBoxes(f, o, x, y, out, [](ObjectHeader* other) {
            return !(other->stateFlags & kScanningForOverlaps) &&
                   (other->infoFlags & ObjectInfoEventFlags::kOverlapTests);
        });
    }
    list[out.count] = {0, 0};
    return out.count;
}
