/*
 * Builds a 256-entry table from a code page to Windows-1252 on the first request and hands out the
 * stored one afterwards. Tables start as the identity, so a page that needs or finds no converter
 * leaves bytes unchanged.
 */
#include "player/richtext/CodePages.h"

#include <cstdio>
#include <iconv.h>
#include <map>

static void Identity(CodePageTable& t) {
    for (int b = 0; b < 256; ++b) t.map[b] = static_cast<uint8_t>(b);
}

static CodePageTable Build(int codePage) {
    CodePageTable t;
    Identity(t);
    if (codePage == 0 || codePage == 1252) return t;
    char name[24];
    std::snprintf(name, sizeof name, "CP%d", codePage);
    iconv_t cd = iconv_open("CP1252", name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return t;
    for (int b = 128; b < 256; ++b) {
        char in = static_cast<char>(b), out[8];
        char* ip = &in;
        char* op = out;
        size_t il = 1, ol = sizeof out;
        // Resets the converter, so a byte that failed or stayed incomplete cannot affect the next
        // one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t r = iconv(cd, &ip, &il, &op, &ol);
        t.map[b] = (r != static_cast<size_t>(-1) && il == 0 && op - out == 1) ? static_cast<uint8_t>(out[0]) : '?';
    }
    iconv_close(cd);
    return t;
}

const CodePageTable& CodePageToCp1252(int codePage) {
    // One table per code page met, kept for the program's life (a handful at most).
    static std::map<int, CodePageTable> tables;
    auto it = tables.find(codePage);
    // Map nodes never move, so references handed out earlier survive later insertions.
    if (it == tables.end()) it = tables.emplace(codePage, Build(codePage)).first;
    return it->second;
}
