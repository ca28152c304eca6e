/*
 * Steps the seed on each call, even when n gives 0.
 */
#include "player/runtime/FrameRandom.h"

int FrameRandom(uint16_t& seed, int n) {
    seed = uint16_t(seed * 31415u + 1u);
    if (n <= 0) return 0;
    return int((uint64_t(uint32_t(n)) * seed) >> 16);
}
