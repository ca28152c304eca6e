#pragma once
// The font bank of the instance: face descriptions counted by references (zrvs2/ZsBank.h). A
// face is found and drawn by the text operations (zrvs2/ZsText.h).
#include "zrvs2/ZsFormats.h"
#include "zrvs2/ZsInstance.h"

#include <cstdint>

struct ZsTextFont;

// A face description, laid out as the bank's font items store it (zs_format::kFace*).
struct ZsLogFont {
    int32_t height = 0; // below 0: character height in pixels; above 0: cell height; 0: default
    int32_t width = 0;  // average character width, 0 = as designed
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0; // 0 and 400 normal, 700 bold
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0; // 3: without smoothing
    uint8_t pitchAndFamily = 0;
    char faceName[zs_format::kFaceNameSize] = {}; // Windows-1252, zero-ended
};
static_assert(sizeof(ZsLogFont) == zs_format::kFaceSize);

// What ZsFontGetInfo answers: a head of three ints, the second the use count, then the face.
struct ZsFontInfo {
    int32_t number = 0;
    int32_t useCount = 0;
    int32_t reserved = 0;
    ZsLogFont face;
};
static_assert(sizeof(ZsFontInfo) == zs_format::kFontItemSize);

// Flags of ZsFontAdd: the record is a bare ZsLogFont; without it, the record is the 72 bytes of
// a bank font item (head and face, little-endian).
constexpr unsigned kZsFontBareFace = 0x100;

// Adds a font; answers its number, or 0 (a missing record, memory short, numbers exhausted).
// The face name is cut at its zero byte or at 31 characters. The last two values are not used
// (callers pass 0).
int ZsFontAdd(ZsInstance* bank, unsigned flags, const void* record, int, int);
// Both answer the references left (0: the font is gone, or there was none).
int ZsFontAddRef(ZsInstance* bank, int font);
int ZsFontRelease(ZsInstance* bank, int font);
// 1 and the info, or 0 for no such font.
int ZsFontGetInfo(ZsInstance* bank, int font, ZsFontInfo* info);
// The font ready for drawing, made on first use and kept with the item; null for no such font.
ZsTextFont* ZsFontGetHandle(ZsInstance* bank, int font);
int ZsFontCount(ZsInstance* bank);

// Reads a face description from its stored bytes (zs_format::kFace*).
ZsLogFont ZsLogFontFromBytes(const uint8_t* bytes);
void ZsLogFontToBytes(const ZsLogFont& face, uint8_t* bytes);
