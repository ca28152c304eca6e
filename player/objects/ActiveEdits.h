#pragma once
// The active kind's image edits: its object pasted into the background or added as a backdrop
// (player/display/BackdropEdits.h), a colour replaced in every image of its definition, and a
// picture file loaded into one frame of one of its animations. Images made here are the
// application's run-time images; the definition is read again from the file at the next frame
// that uses it, so that its stored numbers never outlive them.
#include "extension-interface/ObjectHeader.h"
#include "player/display/BackdropEdits.h"

#include <cstdint>

void ReplaceColorInObjectImages(ObjectHeader* object, uint32_t oldColour, uint32_t newColour);
struct AnimationImageLoad {
    const char* fileName;
    int32_t animation, direction, frame;
    int32_t hotX, hotY, actionX, actionY;
    uint32_t transparent;
};
// 1 when the frame shows the picture now, else 0 and nothing changed.
int LoadImageIntoAnimation(ObjectHeader* object, const AnimationImageLoad& load);
