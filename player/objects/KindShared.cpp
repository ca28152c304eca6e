/*
 * Small helpers that read an action's parameters and an object's ink, and mark a changed object
 * for redisplay; a null parameter, or an object without the block in question, gives 0 or is
 * passed over.
 */
#include "player/objects/KindShared.h"

#include "extension-interface/ObjectLayout.h"
#include "extension-interface/ParameterTypes.h"
#include "extension-interface/SpriteBlock.h"
#include "player/display/FrameDisplay.h"
#include "player/display/ObjectDisplay.h"
#include "player/events/Expression.h"
#include "player/events/Selection.h"
#include "player/runtime/ObjectList.h"

EventParameter* ActionParameter(EventAction* action, int index) {
    return ParameterAt(action, index);
}

uint32_t ColourParameter(FrameRunState* f, EventParameter* p) {
    if (!p) return 0;
    // The signed result is reinterpreted, so an expression giving -1 becomes 0xFFFFFFFF.
    if (IsExpressionType(p->type)) return uint32_t(ReadIntParameter(f, p));
    return ParameterU32(p, 0);
}

uint32_t InkEffectOf(ObjectHeader* object) {
    const SpriteBlock* sb = SpriteBlockOf(object);
    return sb ? uint32_t(sb->inkEffect) : 0;
}

int32_t InkParameterOf(ObjectHeader* object) {
    const SpriteBlock* sb = SpriteBlockOf(object);
    return sb ? sb->effectParameter : 0;
}

void MarkObjectChanged(ObjectHeader* object) {
    // Objects without a motion part have no flag to set; RedrawObject still notifies the display
    // for them.
    if (MotionPart* m = MotionPartOf(object)) m->changed = 1;
}

void RedrawObject(ObjectHeader* object) {
    MarkObjectChanged(object);
    NotifyObjectChanged(object);
    // A sprite that keeps its place is drawn again only when asked.
    if (object->stateFlags & ObjectStateFlags::kOwnerDrawnSprite) RedrawOwnerDrawnSprite(object);
}
