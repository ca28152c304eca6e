#pragma once
// Palettes for drawing 256-colour pictures: a palette loaded for a display of more colours (each
// entry as a colour value), and the mapping of one palette onto another for a 256-colour
// display (each entry of the first as the index of the nearest entry of the second).
#include "zrvs2/ZsInstance.h"

#include <cstdint>

struct ZsPalette;

// The one stored form ZsPaletteLoad knows: 256 entries of red, green, blue and flags.
inline constexpr int kZsPaletteFormatEntries = 3;

// A palette of the given form made ready for drawing; null for another form, no entries or no
// memory. Freed with ZsPaletteFree (null is accepted).
ZsPalette* ZsPaletteLoad(int format, const ZsPaletteEntry* entries);
void ZsPaletteFree(ZsPalette* palette);
// The colour value (red in the low byte) of entry index; 0 outside 0 to 255 or without a palette.
uint32_t ZsPaletteColour(const ZsPalette* palette, int index);

// Fills table[256] with, for each entry of source, the index of the nearest colour among the
// entries of target (the lowest index among equals). Answers 0, or 1 when an argument is missing
// (the table is then left as it was).
int ZsPaletteCreate(uint8_t* table, const ZsPaletteEntry* source, const ZsPaletteEntry* target);
