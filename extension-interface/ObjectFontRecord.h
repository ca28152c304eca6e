#pragma once
// An object's font as the common font actions and expressions read and change it; an extension
// answers it through GetRunObjectFont and takes a new one through SetRunObjectFont.
#include <cstdint>

inline constexpr int kFontFaceNameSize = 32;

struct ObjectFontRecord {
    int32_t height; // negative: a character height in pixels
    int32_t width;
    int32_t escapement;
    int32_t orientation;
    int32_t weight;
    uint8_t italic;
    uint8_t underline;
    uint8_t strikeOut;
    uint8_t characterSet;
    uint8_t outputPrecision;
    uint8_t clipPrecision;
    uint8_t quality;
    uint8_t pitchAndFamily;
    char faceName[kFontFaceNameSize];
};
