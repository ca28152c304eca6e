/*
 * Converts between numbers and text for event values. Reading picks one of three notations by
 * prefix and settles whether the result is an integer or a double, which depends on how the number
 * is written as well as on its value. Writing is driven by a flag word: the double formatter turns
 * the flags into digit and decimal counts, lets the plain number formatter do the printing, then
 * pads or trims its output. The functions share no state, so they can be called in any order.
 */
#include "player/events/NumberText.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The -1 for any other character, the terminator included, is what stops the hexadecimal scan.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int Clamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

} // namespace

ValueRecord StringToNumber(const char* text) {
    ValueRecord result;
    result.type = ValueType::kInteger;
    result.number = 0;
    result.integer = 0;
    if (!text) return result;
    while (*text == ' ') ++text;
    // Text such as "+5" or ".5" leaves here as integer 0.
    if (*text != '-' && !IsDigit(*text)) return result;
    // The prefix counts only without a sign: "-0x10" takes the decimal path, stops at the x and
    // gives 0.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint32_t value = 0;
        // Unsigned shifting drops the high bits of overlong input, so the last eight digits count;
        // "0xFFFFFFFF" becomes -1.
        for (const char* p = text + 2; HexDigit(*p) >= 0; ++p) value = value << 4 | uint32_t(HexDigit(*p));
        result.integer = int32_t(value);
        return result;
    }
    if (text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
        uint32_t value = 0;
        for (const char* p = text + 2; *p == '0' || *p == '1'; ++p) value = value << 1 | uint32_t(*p - '0');
        result.integer = int32_t(value);
        return result;
    }
    // The decimal scan; D and d are exponent letters too, as E and e.
    char scanned[kNumberTextSize];
    size_t length = 0;
    bool fraction = false, exponent = false;
    const char* p = text;
    if (*p == '-') scanned[length++] = *p++;
    // Stopping one short keeps a slot for an exponent's sign, which is written in the same pass as
    // its letter.
    for (; length < sizeof scanned - 1; ++p) {
        char c = *p;
        if (IsDigit(c)) {
            scanned[length++] = c;
        } else if (c == '.') {
            // Further points are copied too, but the conversion ends at the second: "1.2.3" gives
            // 1.2.
            fraction = true;
            scanned[length++] = c;
        } else if (!exponent && (c == 'E' || c == 'e' || c == 'D' || c == 'd')) {
            // An exponent also marks the number as a double, so "1e3" is the double 1000 while
            // "1000" is an integer.
            exponent = fraction = true;
            // Stored as 'e' because from_chars does not know D as an exponent letter.
            scanned[length++] = 'e';
            if (p[1] == '+' || p[1] == '-') scanned[length++] = *++p;
        } else {
            break;
        }
    }
    double value = 0.0;
    std::from_chars(scanned, scanned + length, value, std::chars_format::general);
    // The range is tested before the cast, since converting an out-of-range double to int32_t is
    // undefined. 2147483647 lies just outside it and stays a double.
    if (!fraction && value >= -2147483646.0 && value <= 2147483646.0 && value == double(int32_t(value))) {
        result.integer = int32_t(value);
        return result;
    }
    result.type = ValueType::kDouble;
    result.number = value;
    return result;
}

void FormatNumber(char (&buffer)[kNumberTextSize], double x, int digits, int decimals) {
    if (decimals < 0) {
        std::snprintf(buffer, sizeof buffer, "%.*g", Clamp(digits, 1, kMaxSignificantDigits), x);
        size_t length = std::strlen(buffer);
        if (length > 0 && buffer[length - 1] == '.') buffer[length - 1] = 0;
        return;
    }
    std::snprintf(buffer, sizeof buffer, "%.*f", Clamp(decimals, 0, kMaxDecimals), x);
}

void FormatInteger(char (&buffer)[kNumberTextSize], int32_t value, uint32_t flags) {
    int n = int(flags & 0x0F);
    if (n == 0) {
        // The counters' hot path: what "%d" writes, without the formatting machinery.
        *std::to_chars(buffer, buffer + sizeof buffer - 1, value).ptr = 0;
        return;
    }
    // The magnitude in 64 bits, so that the most negative value has one.
    int64_t magnitude = value < 0 ? -int64_t(value) : int64_t(value);
    char digits[24];
    // Pads to at least n digits; longer numbers are cut from the left below. With n = 3, 7 gives
    // "007" and -1234 gives "-234", the sign standing outside the count.
    std::snprintf(digits, sizeof digits, "%0*lld", n, static_cast<long long>(magnitude));
    size_t length = std::strlen(digits);
    const char* last = digits + (length > size_t(n) ? length - size_t(n) : 0);
    std::snprintf(buffer, sizeof buffer, "%s%s", value < 0 ? "-" : "", last);
}

void FormatDouble(char (&buffer)[kNumberTextSize], double x, uint32_t flags) {
    if (!(flags & 0x200)) {
        std::snprintf(buffer, sizeof buffer, "%g", x);
        return;
    }
    // The field stores the count less one, so 0 to 15 mean 1 to 16 digits.
    int digits = int((flags >> 4) & 0x0F) + 1;
    int decimals;
    bool trim = false;
    if (flags & 0x400) {
        decimals = int((flags >> 12) & 0x0F);
    } else if (x > -1.0 && x < 1.0) {
        // Below one in magnitude the digit count becomes a number of decimals, and the zeros this
        // adds are trimmed at the end: 0.5 with three digits goes from "0.500" to "0.5".
        decimals = digits;
        trim = true;
    } else {
        decimals = -1;
    }
    if (!(flags & 0x800)) {
        FormatNumber(buffer, x, digits, decimals);
    } else {
        bool negative = x < 0.0;
        // The sign is taken off first so that the zeros land between it and the digits.
        if (negative) x = -x;
        char number[kNumberTextSize];
        FormatNumber(number, x, digits, decimals);
        char padded[2 * kNumberTextSize];
        // Puts as many zeros as there are digits before the number, enough for any shortfall. With
        // four digits, -3.5 becomes "00003.5", the last five characters "003.5" are kept, and the
        // result is "-003.5".
        std::snprintf(padded, sizeof padded, "%0*d%s", digits, 0, number);
        // Behind the sign only the last digits (and the point) are kept.
        size_t keep = size_t(digits) + (std::strchr(number, '.') ? 1 : 0);
        size_t length = std::strlen(padded);
        const char* tail = padded + (length > keep ? length - keep : 0);
        size_t tailLength = std::strlen(tail);
        // Leaves room for the sign and the terminator.
        if (tailLength > sizeof buffer - 2) tailLength = sizeof buffer - 2;
        size_t at = 0;
        if (negative) buffer[at++] = '-';
        std::memcpy(buffer + at, tail, tailLength);
        buffer[at + tailLength] = 0;
    }
    if (trim && std::strchr(buffer, '.')) {
        size_t length = std::strlen(buffer);
        while (length > 1 && buffer[length - 1] == '0') buffer[--length] = 0;
        // A point left with nothing behind it goes too ("0.000" reads "0", not "0.").
        if (length > 1 && buffer[length - 1] == '.') buffer[--length] = 0;
    }
}

std::string HexText(int32_t value) {
    char text[24];
    // The unsigned cast shows negative values as their bit pattern: -1 gives "0xFFFFFFFF".
    std::snprintf(text, sizeof text, "0x%X", uint32_t(value));
    return text;
}

std::string BinaryText(int32_t value) {
    uint32_t bits = uint32_t(value);
    std::string text = "0b";
    int high = 31;
    while (high > 0 && !(bits >> high & 1)) --high;
    // For 5 the highest set bit is 2, giving "0b101"; the search stops at bit 0, so 0 still gets
    // one digit.
    for (int bit = high; bit >= 0; --bit) text += char('0' + (bits >> bit & 1));
    return text;
}
