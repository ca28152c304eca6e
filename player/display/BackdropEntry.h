#pragma once
// A backdrop added to a layer while the frame runs (pasted by actions): drawn with the layer by
// the frame display like the frame's own backdrops, after them.
#include <array>
#include <cstdint>

struct ZsSprite;

struct BackdropEntry {
    int32_t x = 0, y = 0; // top-left corner, frame coordinates
    uint16_t image = 0;   // bank handle
    uint16_t byMask = 0;  // collisions: 0 by its rectangle, else by the image's shape
    uint16_t layer = 0;
    uint16_t obstacle = 0;              // 0 none, 1 obstacle, 2 platform, 3 ladder, 4 no collision
    std::array<ZsSprite*, 4> sprites{}; // plain, x-wrapped, y-wrapped, both
    uint32_t inkEffect = 0;
    int32_t effectParameter = 0;
};
