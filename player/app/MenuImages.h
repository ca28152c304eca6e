#pragma once
// The pictures of the application's menu (chunk 0x2239): u32 count, then per picture an i16
// command (-2 the check mark) and a u16 image number of the image bank. The image numbers are
// counted as used bank items when a frame loads, and turned into the bank's own numbers the
// first time.
#include "player/runtime/ObjectDefinition.h"

#include <cstddef>
#include <cstdint>

struct AppRecord;

struct MenuImageEntry {
    int16_t command = 0;
    uint16_t image = 0;
};
constexpr int16_t kMenuImageCheckMark = -2;

// The entries the kept chunk holds (never past its end, whatever its count says).
size_t MenuImageCount(const AppRecord* app);
bool MenuImageAt(const AppRecord* app, size_t index, MenuImageEntry* entry);

// Every image number through a bank routine (as type 0, images): a counting one, or the
// remapping one, whose number is written back.
void EnumMenuImages(AppRecord* app, ResourceEnumRoutine routine, ResourceUseArrays* arrays);
