/*
 * Empty bodies that let callers link while objects and images stay as they are.
 */
#include "player/objects/ActiveEditStandIns.h"

void UpdateAnimationNow(ObjectHeader*) {}
void PasteObjectIntoBackground(ObjectHeader*, int32_t, int) {}
void ReplaceColorInObjectImages(ObjectHeader*, uint32_t, uint32_t) {}
void LoadImageIntoAnimation(ObjectHeader*, const AnimationImageLoad&) {}
