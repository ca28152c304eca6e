#pragma once
// Number-to-text and text-to-number conversions of the event engine, shared with the counter,
// score and lives objects. Formatting follows C99 printf (in the C locale): significant digits
// as "%.*g", fixed decimals as "%.*f".
#include "extension-interface/ValueRecord.h"

#include <cstdint>
#include <string>

// The buffer every formatting routine below writes into (the longest fixed-point double with
// the most decimals allowed, and its terminator, fit).
inline constexpr int kNumberTextSize = 352;
// Bounds of the digits and decimals that expressions may ask for.
inline constexpr int kMaxSignificantDigits = 32;
inline constexpr int kMaxDecimals = 20;

// Leading spaces, then "0x" hexadecimal, "0b" binary, or a decimal number (digits, '.', one
// exponent letter E, e, D or d, a sign only right after it), converted as the C library does. A
// whole number within +-2147483646 written without a fraction mark is an integer, anything else
// a double; text that starts with neither '-' nor a digit is integer 0.
ValueRecord StringToNumber(const char* text);

// decimals < 0: digits significant digits, no trailing point; else exactly decimals decimals.
void FormatNumber(char (&buffer)[kNumberTextSize], double x, int digits, int decimals);
// flags & 0x0F = n: 0 plain decimal; else n digits, zero-padded, only the last n kept.
void FormatInteger(char (&buffer)[kNumberTextSize], int32_t value, uint32_t flags);
// flags: the display word of counters (0x200 digits in bits 4-7, 0x400 decimals in bits 12-15,
// 0x800 leading zeros).
void FormatDouble(char (&buffer)[kNumberTextSize], double x, uint32_t flags);

// "0x" and the value's 32 bits in upper-case hexadecimal, as "0x%lX" prints them.
std::string HexText(int32_t value);
// "0b" and the bits from the highest set one down (32 digits for a negative value, "0b0" for 0).
std::string BinaryText(int32_t value);
