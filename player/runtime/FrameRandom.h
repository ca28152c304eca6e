#pragma once
// The frame's 16-bit random generator: a frame started from the same seed replays the same
// way. The seed lives in the frame's run state and heads every input recording.
#include <cstdint>

// Advances the seed (seed x 31415 + 1, modulo 65536) and answers a number from 0 to n - 1;
// n of 0 or less answers 0. For n up to 65535 the answers are those of the 16-bit generator;
// larger n are honoured in full rather than cut to 16 bits.
int FrameRandom(uint16_t& seed, int n);
