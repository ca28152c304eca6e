#pragma once
// Animated objects for tests: animation blocks written field by field (rates, repeat counts,
// loop-back frames, missing and broken records), the properties of an animated active around
// them, and numbered test images, image n being n + 1 pixels wide.
//
//   AnimationSet set;
//   set[0] = {{0, Direction{.minRate = 50, .maxRate = 50, .images = {1, 2, 3}}}};
//   Bytes properties = AnimatedActiveProperties(AnimationHeader(set));
#include "tests/support/AppParts.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace zrtest {

struct Direction {
    uint8_t minRate = 100, maxRate = 100;
    int16_t repeat = 0; // 0 plays forever
    int16_t loopBack = 0;
    std::vector<uint16_t> images;
    std::optional<int16_t> frameCount; // a count that differs from the images written
};
// One animation's directions by number (0 to 31); the others are missing.
using AnimationRecord = std::map<int, Direction>;
// Animations by number; the numbers between have entry 0.
using AnimationSet = std::map<int, AnimationRecord>;

// The block at properties +6. count: the header's count (default: the highest number + 1).
// rawEntries: entries written as they stand, in place of the records' offsets (by number).
Bytes AnimationHeader(const AnimationSet& animations, std::optional<uint16_t> count = std::nullopt,
                      const std::map<int, int16_t>& rawEntries = {});

// An active with a (static) movement, an animation and a sprite, its animation block appended.
// displayFlags: visible at start (8), and kAutomaticRotation (0x40) for images that turn.
Bytes AnimatedActiveProperties(const Bytes& animationHeader, uint16_t displayFlags = 8);

// Images 1 to count in the image bank, image n being n + 1 pixels wide and 2 high, its hot spot
// at (0, 0).
void AddNumberedImages(AppSpec& spec, int count);

} // namespace zrtest
