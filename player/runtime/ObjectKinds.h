#pragma once
// The kind numbers that objects, their definitions and the events' elements share, and the
// event codes made of a kind and a number.
#include <cstdint>

// Object kinds: the seven system kinds, backdrops, built-in objects and extensions.
namespace ObjectKind {
inline constexpr int16_t kPlayer = -7;
inline constexpr int16_t kKeyboard = -6;
inline constexpr int16_t kCreate = -5;
inline constexpr int16_t kTimer = -4;
inline constexpr int16_t kStoryboard = -3;
inline constexpr int16_t kSound = -2;
inline constexpr int16_t kSystem = -1;
inline constexpr int16_t kOperator = 0; // expression tokens only; also a backdrop kind in elements
inline constexpr int16_t kBackdrop = 1;
inline constexpr int16_t kActive = 2;
inline constexpr int16_t kText = 3;
inline constexpr int16_t kQuestion = 4;
inline constexpr int16_t kScore = 5;
inline constexpr int16_t kLives = 6;
inline constexpr int16_t kCounter = 7;
inline constexpr int16_t kRichText = 8;
inline constexpr int16_t kSubApplication = 9;
inline constexpr int16_t kFirstExtension = 32;
inline constexpr int16_t kLast = 127;
inline constexpr int16_t kFirst = -7;
inline constexpr int kCount = kLast - kFirst + 1; // 135 cells in each routine master table
} // namespace ObjectKind

// An element's kind in the low half and its number in the high half.
using EventCode = int32_t;
constexpr EventCode MakeEventCode(int16_t kind, int16_t number) {
    return int32_t(uint32_t(uint16_t(kind)) | uint32_t(uint16_t(number)) << 16);
}
constexpr int16_t EventCodeKind(EventCode code) {
    return int16_t(uint32_t(code) & 0xFFFF);
}
constexpr int16_t EventCodeNumber(EventCode code) {
    return int16_t(uint32_t(code) >> 16);
}
// The number half alone, which names a condition inside its kind's triggered table.
constexpr EventCode EventCodeNumberHalf(EventCode code) {
    return int32_t(uint32_t(code) & 0xFFFF0000u);
}
