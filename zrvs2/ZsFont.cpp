#include "zrvs2/ZsFont.h"

#include "zrvs2/ZsBankStore.h"
#include "zrvs2/ZsText.h"

#include <cstring>
#include <new>

namespace {

using namespace zs_format;

int32_t ReadI32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
void WriteI32(uint8_t* p, int32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

// A face name always ends within its field, whatever the record held.
void EndName(ZsLogFont& face) {
    face.faceName[kFaceNameSize - 1] = 0;
}

ZsFontItem* FindFont(ZsInstance* bank, int font) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    return store ? store->fonts.Find(font) : nullptr;
}

} // namespace

ZsLogFont ZsLogFontFromBytes(const uint8_t* b) {
    ZsLogFont f;
    f.height = ReadI32(b + kFaceHeightAt);
    f.width = ReadI32(b + kFaceWidthAt);
    f.escapement = ReadI32(b + kFaceEscapementAt);
    f.orientation = ReadI32(b + kFaceOrientationAt);
    f.weight = ReadI32(b + kFaceWeightAt);
    f.italic = b[kFaceItalicAt];
    f.underline = b[kFaceUnderlineAt];
    f.strikeOut = b[kFaceStrikeOutAt];
    f.charSet = b[kFaceCharSetAt];
    f.outPrecision = b[kFaceOutPrecisionAt];
    f.clipPrecision = b[kFaceClipPrecisionAt];
    f.quality = b[kFaceQualityAt];
    f.pitchAndFamily = b[kFacePitchAndFamilyAt];
    std::memcpy(f.faceName, b + kFaceNameAt, kFaceNameSize);
    EndName(f);
    return f;
}

void ZsLogFontToBytes(const ZsLogFont& f, uint8_t* b) {
    WriteI32(b + kFaceHeightAt, f.height);
    WriteI32(b + kFaceWidthAt, f.width);
    WriteI32(b + kFaceEscapementAt, f.escapement);
    WriteI32(b + kFaceOrientationAt, f.orientation);
    WriteI32(b + kFaceWeightAt, f.weight);
    b[kFaceItalicAt] = f.italic;
    b[kFaceUnderlineAt] = f.underline;
    b[kFaceStrikeOutAt] = f.strikeOut;
    b[kFaceCharSetAt] = f.charSet;
    b[kFaceOutPrecisionAt] = f.outPrecision;
    b[kFaceClipPrecisionAt] = f.clipPrecision;
    b[kFaceQualityAt] = f.quality;
    b[kFacePitchAndFamilyAt] = f.pitchAndFamily;
    std::memcpy(b + kFaceNameAt, f.faceName, kFaceNameSize);
    b[kFaceNameAt + kFaceNameSize - 1] = 0;
}

int ZsFontAdd(ZsInstance* bank, unsigned flags, const void* record, int, int) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    if (!store || !record) return 0;
    std::unique_ptr<ZsFontItem> item(new (std::nothrow) ZsFontItem);
    if (!item) return 0;
    if (flags & kZsFontBareFace) {
        item->face = *static_cast<const ZsLogFont*>(record);
        EndName(item->face);
    } else {
        item->face = ZsLogFontFromBytes(static_cast<const uint8_t*>(record) + kFontHeadSize);
    }
    return store->fonts.Add(std::move(item));
}

int ZsFontAddRef(ZsInstance* bank, int font) {
    ZsFontItem* item = FindFont(bank, font);
    return item ? ++item->references : 0;
}

int ZsFontRelease(ZsInstance* bank, int font) {
    ZsFontItem* item = FindFont(bank, font);
    if (!item) return 0;
    if (--item->references > 0) return item->references;
    ZsBankStoreOf(bank)->fonts.Remove(font);
    return 0;
}

int ZsFontGetInfo(ZsInstance* bank, int font, ZsFontInfo* info) {
    ZsFontItem* item = FindFont(bank, font);
    if (!item || !info) return 0;
    info->number = font;
    info->useCount = item->references;
    info->reserved = 0;
    info->face = item->face;
    return 1;
}

ZsTextFont* ZsFontGetHandle(ZsInstance* bank, int font) {
    ZsFontItem* item = FindFont(bank, font);
    if (!item) return nullptr;
    if (!item->handle) item->handle = ZsTextFontCreate(&item->face);
    return item->handle;
}

int ZsFontCount(ZsInstance* bank) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    return store ? store->fonts.Count() : 0;
}
