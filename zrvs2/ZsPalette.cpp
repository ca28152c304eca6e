/*
 * Packs palette entries into colour values for lookup by index, and separately builds a table that
 * maps each entry of one palette to its nearest in another by squared RGB distance.
 */
#include "zrvs2/ZsPalette.h"

#include <new>

struct ZsPalette {
    uint32_t colours[kZsPaletteSize];
};

ZsPalette* ZsPaletteLoad(int format, const ZsPaletteEntry* entries) {
    if (format != kZsPaletteFormatEntries || !entries) return nullptr;
    ZsPalette* palette = new (std::nothrow) ZsPalette;
    if (!palette) return nullptr;
    for (int i = 0; i < kZsPaletteSize; ++i) {
        const ZsPaletteEntry& e = entries[i];
        // Red 0x12, green 0x34 and blue 0x56 become 0x00563412; the entry's flags are dropped.
        palette->colours[i] = uint32_t(e.red) | uint32_t(e.green) << 8 | uint32_t(e.blue) << 16;
    }
    return palette;
}

void ZsPaletteFree(ZsPalette* palette) {
    delete palette;
}

uint32_t ZsPaletteColour(const ZsPalette* palette, int index) {
    if (!palette || index < 0 || index >= kZsPaletteSize) return 0;
    return palette->colours[index];
}

int ZsPaletteCreate(uint8_t* table, const ZsPaletteEntry* source, const ZsPaletteEntry* target) {
    if (!table || !source || !target) return 1;
    for (int i = 0; i < kZsPaletteSize; ++i) {
        const ZsPaletteEntry& s = source[i];
        int best = 0;
        int bestDistance = -1;
        // A bestDistance of -1 means nothing has been compared yet. An exact match ends the
        // search, and the strict comparison below keeps the lowest index among equals.
        for (int j = 0; j < kZsPaletteSize && bestDistance != 0; ++j) {
            const int dr = s.red - target[j].red, dg = s.green - target[j].green, db = s.blue - target[j].blue;
            const int distance = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || distance < bestDistance) {
                best = j;
                bestDistance = distance;
            }
        }
        table[i] = uint8_t(best);
    }
    return 0;
}
