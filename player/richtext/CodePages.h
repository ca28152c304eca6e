#pragma once
// 8-bit texts of rich documents are Windows-1252. Texts in another code page (RTF marked as in
// the OEM code page) are turned into Windows-1252 through the C library's iconv.
#include <cstdint>

// Byte b of a code page is table[b] in Windows-1252, '?' where it has no equal there. Bytes below
// 128 stay. Code page 0 and unknown code pages leave every byte as it is.
struct CodePageTable {
    uint8_t map[256];
};
const CodePageTable& CodePageToCp1252(int codePage);
// A letter or digit of Windows-1252, the accented letters included: what a word is made of for
// the whole-word find and the word-text expression.
constexpr bool IsCp1252WordCharacter(uint8_t c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    if (c == 0x83 || c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F)
        return true;
    return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}
// The small letter of a Windows-1252 letter, the accented ones included (other bytes stay): what
// case-insensitive comparisons of rich text go by.
constexpr uint8_t Cp1252Lower(uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return uint8_t(c + 0x20);
    if (c == 0x8A || c == 0x8C || c == 0x8E) return uint8_t(c + 0x10);
    if (c == 0x9F) return 0xFF;
    return c;
}
