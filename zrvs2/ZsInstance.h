#pragma once
// The library instance: one per run, made at start-up. It is also the bank that images, fonts
// and sounds are added to, and it holds the display mode and the palette that the player gives
// it.
#include <cstdint>

struct ZsInstance;

// Creators answer a handle; a value of 32 or less means failure.
inline bool ZsHandleFailed(const void* handle) {
    return reinterpret_cast<uintptr_t>(handle) <= 32;
}

// programInstance is the caller's own module handle (kept, not used); flags must be 0.
ZsInstance* ZsInstanceCreate(void* programInstance, unsigned flags);
void ZsInstanceFree(ZsInstance* instance);

// The value given when an application starts (1, or 32 for applications that ask for it).
void ZsInstanceActivate(ZsInstance* instance, int value);
int ZsInstanceActivation(const ZsInstance* instance);

// A palette entry: red, green, blue and the entry's flags, in that byte order.
struct ZsPaletteEntry {
    uint8_t red, green, blue, flags;
};
constexpr int kZsPaletteSize = 256;

// Copies 256 entries; a null palette clears the instance's to black.
void ZsInstanceSetPalette(ZsInstance* instance, const ZsPaletteEntry* palette);
// The instance's 256 entries (never null for an instance).
const ZsPaletteEntry* ZsInstanceGetPalette(const ZsInstance* instance);

// Display-mode words: the low 4 bits are a mode code (3 = 256 colours, 4 = 24-bit, 6 = 15-bit,
// 7 = 16-bit, 8 = 32-bit), 0x20 asks for direct display, 0x40 for video memory.
enum : uint32_t {
    kZsModeCodeMask = 0x000F,
    kZsModeDirect = 0x0020,
    kZsModeVideoMemory = 0x0040,
};
// Asks for a display mode and answers the mode word granted. Every surface of this library has
// 32-bit pixels, so the answer is always code 8 without direct display or video memory; the
// other bits of the request are kept.
uint32_t ZsInstanceSetDisplayMode(ZsInstance* instance, uint32_t requested);
uint32_t ZsInstanceGetDisplayMode(const ZsInstance* instance);

// The 20 colours the system reserves in a 256-colour palette: entries 0 to 9, then 246 to 255.
// Answers 1 and fills out[20].
int ZsGetSystemColours(ZsPaletteEntry* out);
