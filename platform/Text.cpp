/*
 * Converts text between Windows-1252 and UTF-8, folds ASCII case and matches wildcards. Both
 * conversions share one table, indexed forward by byte and searched backward by code point.
 * Comparison and matching use the same one-character fold, so they agree on case.
 */
#include "platform/Text.h"

#include "platform/Internal.h"

#include <cstdint>

namespace {

// Code points of 0x80..0x9F in Windows-1252; 0 marks the five unassigned bytes.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Three bytes are enough: callers pass a plain byte or a table entry, all below 0x10000. For
// example 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string PlCp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        uint32_t cp = c;
        // Outside 0x80..0x9F a byte is its own code point; an unassigned byte inside keeps its
        // value too.
        if (c >= 0x80 && c < 0xA0) cp = kHighControls[c - 0x80] ? kHighControls[c - 0x80] : c;
        AppendUtf8(out, cp);
    }
    return out;
}

std::string PlUtf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // Unsigned matters: a negative char would pass the ASCII test below.
        unsigned char c = text[i];
        uint32_t cp;
        size_t len;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        else { out += '?'; ++i; continue; }
        // A sequence cut off by the end of the text gives one '?' for all that is left.
        if (i + len > text.size()) { out += '?'; break; }
        bool valid = true;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = text[i + k];
            if ((cc & 0xC0) != 0x80) { valid = false; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Only the lead byte is skipped, so the byte that broke the sequence is read afresh: C3 41
        // gives "?A".
        if (!valid) { out += '?'; ++i; continue; }
        i += len;
        if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) { out += char(cp); continue; }
        char mapped = '?';
        for (int k = 0; k < 32; ++k)
            if (kHighControls[k] && kHighControls[k] == cp) mapped = char(0x80 + k);
        out += mapped;
    }
    return out;
}

bool PlEqualsNoCase(std::string_view a, std::string_view b) {
    // The fold keeps the length, so different sizes can't match; the loop relies on this to index
    // b.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (PlLowerAscii(a[i]) != PlLowerAscii(b[i])) return false;
    return true;
}

char PlLowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string PlLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = PlLowerAscii(c);
    return out;
}

std::string pl::LowerAscii(std::string_view text) {
    return PlLowerAscii(text);
}

bool PlMatchPattern(std::string_view pattern, std::string_view name) {
    // Iterative glob with one backtrack point: linear in practice, never recursive.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || PlLowerAscii(pattern[p]) == PlLowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star first takes nothing; its place is kept for a retry.
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the latest star takes one more character: "*ab" on "aab" fails at the
            // second 'a', then restarts from there and matches.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Only stars may be left over: "a*" fits "a", "a?" does not.
    return p == pattern.size();
}
