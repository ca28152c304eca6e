// Bank items as the application file stores them, handed to the bank: an image header's
// fields (i16 width and height cut to 256, u16 format flags, i16 hot spot) and then its pixel
// data, or, when the first byte is odd, a 72-byte font item. What the bank accepts is then
// used: locked, masked, turned, measured.
#include "base/ByteStream.h"
#include "zrvs2/ZsBank.h"
#include "zrvs2/ZsFont.h"
#include "zrvs2/ZsImageBank.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    ZsInstance* bank = ZsInstanceCreate(nullptr, 0);
    if (data[0] & 1) {
        if (size >= 1 + zs_format::kFontItemSize) {
            const int font = ZsFontAdd(bank, 0, data + 1, 0, 0);
            ZsFontInfo info;
            ZsFontGetInfo(bank, font, &info);
            ZsFontRelease(bank, font);
        }
    } else {
        ByteReader in(data + 1, 8);
        int16_t width = in.i16(), height = in.i16();
        const uint16_t flags = in.u16();
        const int16_t hotX = in.i16();
        const int16_t hotY = int16_t(hotX >> 4);
        width = int16_t(width % 257), height = int16_t(height % 257);
        const int image =
            ZsImageAdd(bank, width, height, hotX, hotY, 0, 0, 0x00FF00, flags, data + 9, size - 9, nullptr);
        if (image) {
            ZsSurface view;
            if (ZsImageLock(bank, image, &view, 0)) ZsImageUnlock(bank, image, &view);
            ZsImageGetMask(bank, image, 1);
            ZsTransformInfo info;
            ZsImageGetTransformedInfo(bank, image, hotX, 1.5f, -0.5f, &info);
        }
    }
    ZsInstanceFree(bank);
    return 0;
}
