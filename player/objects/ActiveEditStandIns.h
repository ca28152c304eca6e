#pragma once
// What the active kind's routines call of parts not in the player yet: the animation brought up
// to date at once, and the image edits of the background and of an object's images. Stand-ins:
// each does nothing until animations and image edits exist.
#include "extension-interface/ObjectHeader.h"

#include <cstdint>

void UpdateAnimationNow(ObjectHeader* object);
// Obstacle type 0 none, 1 obstacle, 2 platform, 3 ladder; backdrop 0 pastes, 1 adds a backdrop.
void PasteObjectIntoBackground(ObjectHeader* object, int32_t obstacleType, int backdrop);
void ReplaceColorInObjectImages(ObjectHeader* object, uint32_t oldColour, uint32_t newColour);
struct AnimationImageLoad {
    const char* fileName;
    int32_t animation, direction, frame;
    int32_t hotX, hotY, actionX, actionY;
    uint32_t transparent;
};
void LoadImageIntoAnimation(ObjectHeader* object, const AnimationImageLoad& load);
