/*
 * Reads the menu picture chunk kept in the application record as raw little-endian bytes, without
 * unpacking it. MenuImageCount sets the bound that the other two routines rely on, and the bank
 * routine rewrites image numbers in place, so later lookups see the new ones.
 */
#include "player/app/MenuImages.h"

#include "base/ByteStream.h"
#include "player/runtime/AppRecord.h"

#include <algorithm>

namespace {

constexpr size_t kCountSize = 4, kEntrySize = 4, kImageOffset = 2;
constexpr intptr_t kImageType = 0;

} // namespace

void EnumMenuImages(AppRecord* app, ResourceEnumRoutine routine, ResourceUseArrays* arrays) {
    if (!app || !routine) return;
    std::vector<uint8_t>& block = app->menuImages;
    for (size_t i = 0, n = MenuImageCount(app); i < n; ++i) {
        // Image i lies at 4 + 4 * i + 2, so entry 1 has its image at byte 10.
        uint8_t* at = block.data() + kCountSize + i * kEntrySize + kImageOffset;
        uint16_t image = byte_order::LoadU16(at);
        routine(&image, kImageType, reinterpret_cast<intptr_t>(arrays), 0);
        byte_order::StoreU16(at, image);
    }
}

size_t MenuImageCount(const AppRecord* app) {
    if (!app) return 0;
    ByteReader in(app->menuImages.data(), app->menuImages.size());
    uint32_t count = 0;
    if (!in.u32(count)) return 0;
    // A partial last entry is dropped: 9 bytes behind the count give 2 entries.
    return std::min<size_t>(count, in.remaining() / kEntrySize);
}

bool MenuImageAt(const AppRecord* app, size_t index, MenuImageEntry* entry) {
    if (index >= MenuImageCount(app)) return false;
    ByteReader in(app->menuImages.data(), app->menuImages.size());
    uint16_t command = 0, image = 0;
    if (!in.skip(kCountSize + index * kEntrySize) || !in.u16(command) || !in.u16(image)) return false;
    if (entry) *entry = {int16_t(command), image};
    return true;
}
