#pragma once
// 8-bit texts of rich documents are Windows-1252. RTF names the code page of its 8-bit bytes
// (\ansicpg, \pc, \pca, \mac) and carries other characters as Unicode numbers; both are turned
// into Windows-1252 through the C library's iconv.
#include <cstdint>

// Byte b of a code page is table[b] in Windows-1252, '?' where it has no equal there. Bytes below
// 128 stay. Code page 0 and unknown code pages leave every byte as it is.
struct CodePageTable {
    uint8_t map[256];
};
const CodePageTable& CodePageToCp1252(int codePage);
// The Windows-1252 byte of a Unicode character, 0 when it has none.
uint8_t UnicodeToCp1252(uint32_t character);
