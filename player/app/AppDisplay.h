#pragma once
// Display set-up of an application: the display mode, the surface prototype, the palette and
// the icon of a sub-application's window; and the application clock.
#include "zrvs2/ZsInstance.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct AppRecord;
struct AppIcon;

// The mode word to ask for: the command line's, else (full screen at start) the header's
// preferred code, with the direct-display bits the header asks for.
uint32_t ComputeRequestedDisplayMode(const AppRecord* app);
// Once per run: negotiates the mode with the library and keeps the granted word and code in
// the player's display-mode word. Answers 0.
int SetDisplayMode(AppRecord* app);
inline constexpr uint32_t kModeCode256 = 3;
// Whether the granted display mode is 256 colours (then palettes decide what shows).
bool Granted256Colours();
// Bits per pixel for a granted mode code: 4 -> 24, 6 -> 15, 7 -> 16, 8 -> 32, else 8.
int32_t DepthOfModeCode(uint32_t code);
// The application's surface prototype from the granted mode; false when none could be had.
bool BuildSurfacePrototype(AppRecord* app);

// 256 entries: the system's reserved colours at 0 to 9 and 246 to 255 (flags 0), the rest from
// the source with the no-collapse flag 4, pure black among them turned into red 8.
void PreparePalette(ZsPaletteEntry* destination, const ZsPaletteEntry* source);
// A palette chunk body (u16 version, u16 count, 256 entries); false when too short or when the
// count is not 256.
bool ParsePaletteBody(const uint8_t* body, size_t size, ZsPaletteEntry* out);

// An icon from a device-independent bitmap: a 40-byte (or larger) header, a colour table,
// the colour rows and a 1-bit mask, each bounds-checked against the block. 4 and 8 bits per
// pixel; null for anything else or anything that does not fit.
std::unique_ptr<AppIcon> CreateIconFromDib(const uint8_t* block, size_t size);

// The clock of the current frame starts now.
void StartAppClock(AppRecord* app);
// Frame ticks since the current application's clock start, at the root application's rate.
int64_t FrameClock();
