/*
 * Routes the emptying of a selection by the form of the reference, and turns a backdrop hit into
 * an event code that carries the object's own kind.
 */
#include "player/events/ObjectOverlaps.h"

#include "extension-interface/ObjectInfoEntry.h"
#include "extension-interface/QualifierEntry.h"
#include "extension-interface/ObjectLayout.h"
#include "player/display/ObstacleTests.h"
#include "player/runtime/EventCodes.h"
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
    const MotionPart* m = MotionPartOf(o);
    // An object without a motion part is tested as image 0, angle 0 and scale 1 on both axes.
    const int hit = TestObjectBackground(f, o, m ? m->image : 0, m ? m->angle : 0, m ? m->scaleX : 1.0f,
                                         m ? m->scaleY : 1.0f, x, y, 0, 1);
    return hit ? int32_t(MakeEventCode(o->kind, CommonConditions::kOverlapsBackdrop)) : 0;
}
