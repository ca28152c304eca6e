#include "player/events/ObjectOverlaps.h"

#include "extension-interface/ObjectInfoEntry.h"
#include "extension-interface/QualifierEntry.h"
#include "extension-interface/ObjectLayout.h"
#include "player/display/BackgroundTests.h"
#include "player/events/EventCodes.h"
#include "player/events/Selection.h"

#include <algorithm>

void EmptySelectionOf(FrameRunState* f, uint16_t reference) {
    if (reference == kNoReference) return;
    if (reference & kQualifierReference)
        EmptyQualifierSelection(f, reference);
    else
        EmptySelection(f, reference);
}

int32_t TestObjectBackdrop(FrameRunState* f, ObjectHeader* o, int32_t x, int32_t y) {
    const ViewPoint at = ToView(f, {x, y});
    MotionPart* motion = MotionPartOf(o);
    int hit;
    // Choice: the animation block has no box-test flag of its own yet, so every object drawn as a
    // sprite is tested by its shape.
    if (motion && (o->stateFlags & (ObjectStateFlags::kLibrarySprite | ObjectStateFlags::kOwnerDrawnSprite))) {
        if (!motion->sprite) return 0;
        hit = TestBackgroundMask(f, motion->sprite, motion->image, at, motion->angle, motion->scaleX, motion->scaleY,
                                 0, 1);
    } else {
        const int64_t left = int64_t(at.x) - o->hotSpotX, top = int64_t(at.y) - o->hotSpotY;
        if (left < INT32_MIN || left > INT32_MAX || top < INT32_MIN || top > INT32_MAX) return 0;
        hit = TestBackgroundRect(f, {int32_t(left), int32_t(top), o->width, o->height}, o->layer, 1);
    }
    return hit ? int32_t(MakeEventCode(o->kind, CommonConditions::kOverlapsBackdrop)) : 0;
}
