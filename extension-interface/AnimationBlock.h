#pragma once
// The animation state of an object whose flags have ObjectFlags::kAnimation. The player's
// animations fill and read it; plug-ins leave it alone.
#include <cstdint>

struct AnimationBlock {
    int32_t forcedAnimation;               // value + 1, 0 = none
    int32_t forcedDirection;               // value + 1
    int32_t forcedRate;                    // value + 1 (1..101)
    int32_t hold;                          // no frame advance and no image change while set
    int32_t currentAnimation;              // -1 = none yet
    const uint8_t* currentAnimationRecord; // inside the definition's animation data
    int32_t currentDirection;
    int32_t lastOwnDirection;
    const uint8_t* currentDirectionRecord;
    int32_t lastSpeed; // -1 forces a new rate
    int32_t minimumRate;
    int32_t maximumRate;
    int32_t rateRange;
    int32_t frameCounter; // 0..100
    int32_t currentRate;
    int32_t loopsLeft;
    int32_t loopBackFrame;
    int32_t frameIndex;
    int32_t frameCount;  // 0 once the animation is over
    int32_t forcedFrame; // value + 1
};
