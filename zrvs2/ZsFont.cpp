/*
 * Keeps font faces in a bank's store, numbered and counted by references, and converts a face
 * between its struct and its stored 60 bytes. Adding copies the caller's record into a new item,
 * so later calls work from that copy. Calls that take a font number share one lookup, which gives
 * null when the bank has no store. The drawable font is made from the face when first asked for,
 * then kept in the item.
 */
#include "zrvs2/ZsFont.h"

#include "base/ByteStream.h"
#include "zrvs2/ZsBankStore.h"
#include "zrvs2/ZsText.h"

#include <cstring>
#include <new>

namespace {

using namespace zs_format;

// The face's fields lie one after another in their stored order.
static_assert(kFaceWidthAt == kFaceHeightAt + 4 && kFaceWeightAt == kFaceHeightAt + 16 &&
              kFaceItalicAt == kFaceWeightAt + 4 && kFacePitchAndFamilyAt == kFaceItalicAt + 7 &&
              kFaceNameAt == kFacePitchAndFamilyAt + 1 && kFaceNameAt + kFaceNameSize == kFaceSize);

// A face name always ends within its field, whatever the record held.
void EndName(ZsLogFont& face) {
    face.faceName[kFaceNameSize - 1] = 0;
}

ZsFontItem* FindFont(ZsInstance* bank, int font) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    return store ? store->fonts.Find(font) : nullptr;
}

} // namespace

// Reads the fields strictly in sequence, so the order of the calls is the stored layout: five
// 4-byte numbers fill bytes 0 to 19, eight single bytes fill 20 to 27, the name takes 28 to 59.
// Swapping two lines would still compile but misread faces. b must hold all 60 bytes.
ZsLogFont ZsLogFontFromBytes(const uint8_t* b) {
    ZsLogFont f;
    ByteReader in(b, kFaceSize);
    f.height = in.i32();
    f.width = in.i32();
    f.escapement = in.i32();
    f.orientation = in.i32();
    f.weight = in.i32();
    f.italic = in.u8();
    f.underline = in.u8();
    f.strikeOut = in.u8();
    f.charSet = in.u8();
    f.outPrecision = in.u8();
    f.clipPrecision = in.u8();
    f.quality = in.u8();
    f.pitchAndFamily = in.u8();
    in.bytes(f.faceName, kFaceNameSize);
    EndName(f);
    return f;
}

void ZsLogFontToBytes(const ZsLogFont& f, uint8_t* b) {
    using byte_order::StoreU32;
    StoreU32(b + kFaceHeightAt, uint32_t(f.height));
    StoreU32(b + kFaceWidthAt, uint32_t(f.width));
    StoreU32(b + kFaceEscapementAt, uint32_t(f.escapement));
    StoreU32(b + kFaceOrientationAt, uint32_t(f.orientation));
    StoreU32(b + kFaceWeightAt, uint32_t(f.weight));
    b[kFaceItalicAt] = f.italic;
    b[kFaceUnderlineAt] = f.underline;
    b[kFaceStrikeOutAt] = f.strikeOut;
    b[kFaceCharSetAt] = f.charSet;
    b[kFaceOutPrecisionAt] = f.outPrecision;
    b[kFaceClipPrecisionAt] = f.clipPrecision;
    b[kFaceQualityAt] = f.quality;
    b[kFacePitchAndFamilyAt] = f.pitchAndFamily;
    std::memcpy(b + kFaceNameAt, f.faceName, kFaceNameSize);
    // Ends the name even for a face that never passed through EndName, such as one a caller filled
    // in by hand.
    b[kFaceNameAt + kFaceNameSize - 1] = 0;
}

int ZsFontAdd(ZsInstance* bank, unsigned flags, const void* record, int, int) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    if (!store || !record) return 0;
    std::unique_ptr<ZsFontItem> item(new (std::nothrow) ZsFontItem);
    if (!item) return 0;
    // A bare face is copied as a struct in the machine's own byte order; a bank record is decoded
    // from its stored bytes, with the face starting after the 12-byte head.
    if (flags & kZsFontBareFace) {
        item->face = *static_cast<const ZsLogFont*>(record);
        EndName(item->face);
    } else {
        item->face = ZsLogFontFromBytes(static_cast<const uint8_t*>(record) + kFontHeadSize);
    }
    return store->fonts.Add(std::move(item));
}

int ZsFontAddRef(ZsInstance* bank, int font) {
    return AddItemReference(FindFont(bank, font));
}

int ZsFontRelease(ZsInstance* bank, int font) {
    // The removal asks for the store again without a null check: it is handed a found item, and
    // finding one already needed a store.
    return ReleaseItemReference(FindFont(bank, font),
                                [&](ZsFontItem&) { ZsBankStoreOf(bank)->fonts.Remove(font); });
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
    // A null result is not remembered as a failure, so the next call tries to make the font again.
    if (!item->handle) item->handle = ZsTextFontCreate(&item->face);
    return item->handle;
}

int ZsFontCount(ZsInstance* bank) {
    ZsBankStore* store = ZsBankStoreOf(bank);
    return store ? store->fonts.Count() : 0;
}
