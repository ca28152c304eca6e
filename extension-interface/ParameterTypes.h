#pragma once
// The types of the parameters of conditions and actions, as programs store them, and the data
// each type holds. Plug-ins declare their parameters with these types; the event engine's
// loader, preparation and parameter readers treat each type by them.
#include <cstdint>

namespace ParameterType {
inline constexpr int16_t kObject = 1; // a reference, an object-info number and a kind
inline constexpr int16_t kLong = 2;   // 32-bit data
inline constexpr int16_t kShort = 3;  // 16-bit data (signed), as 4, 5, 12, 14, 17, 32 and 34
inline constexpr int16_t kShort4 = 4;
inline constexpr int16_t kShort5 = 5;
inline constexpr int16_t kSample6 = 6; // a sound reference
inline constexpr int16_t kMusic7 = 7;
inline constexpr int16_t kCreate = 9;     // an object to create, with its parent
inline constexpr int16_t kAnimation = 10; // a stored animation number
inline constexpr int16_t kShort12 = 12;
inline constexpr int16_t kTimer = 13; // an initial and a current 32-bit value
inline constexpr int16_t kShort14 = 14;
inline constexpr int16_t kShortExpression = 15; // stored as an expression
inline constexpr int16_t kPosition = 16;
inline constexpr int16_t kShort17 = 17;
inline constexpr int16_t kShoot = 18;
inline constexpr int16_t kProgram = 19;
inline constexpr int16_t kCreateFromItem = 21; // as kCreate, with a frame-item handle
inline constexpr int16_t kExpression = 22;     // a number
inline constexpr int16_t kComparison = 23;     // a comparison code and a number
inline constexpr int16_t kColour = 24;
inline constexpr int16_t kRunTimeWord = 25; // cleared when the frame's program is prepared
inline constexpr int16_t kFrameHandle = 26;
inline constexpr int16_t kExpression27 = 27; // tokens resolved, read by the routine; as 28 and 54
inline constexpr int16_t kExpression28 = 28;
inline constexpr int16_t kDirectionMask = 29;
inline constexpr int16_t kParagraph = 31;
inline constexpr int16_t kShort32 = 32;
inline constexpr int16_t kFileNameAt2 = 33; // a path from data + 2
inline constexpr int16_t kShort34 = 34;
inline constexpr int16_t kSample35 = 35;
inline constexpr int16_t kMusic36 = 36;
inline constexpr int16_t kFileName = 40;        // a path from data + 0
inline constexpr int16_t kCompareConstant = 42; // a 32-bit value and a comparison code
inline constexpr int16_t kFrameFlag = 43;       // 1 or 2, gathered into the frame's event flags
inline constexpr int16_t kStringExpression = 45;
inline constexpr int16_t kStringComparison = 46; // a comparison code and a string
inline constexpr int16_t kGlobalValueIndex = 52;
inline constexpr int16_t kAlterableValueIndex = 53;
inline constexpr int16_t kExpression54 = 54;
inline constexpr int16_t kDataAddress55 = 55; // read by its address, as 64
inline constexpr int16_t kGlobalStringIndex = 59;
inline constexpr int16_t kAlterableStringIndex = 62;
inline constexpr int16_t kFileName63 = 63; // a path from data + 0, as kFileName
inline constexpr int16_t kDataAddress64 = 64;
inline constexpr int16_t kLast = 127; // the highest type a program may use
} // namespace ParameterType

// Types whose data holds a u16 and then an expression's tokens.
inline constexpr uint64_t kExpressionTypesLow =
    1ull << ParameterType::kShortExpression | 1ull << ParameterType::kExpression |
    1ull << ParameterType::kComparison | 1ull << ParameterType::kExpression27 |
    1ull << ParameterType::kExpression28 | 1ull << ParameterType::kStringExpression |
    1ull << ParameterType::kStringComparison | 1ull << ParameterType::kGlobalValueIndex |
    1ull << ParameterType::kAlterableValueIndex | 1ull << ParameterType::kExpression54 |
    1ull << ParameterType::kGlobalStringIndex | 1ull << ParameterType::kAlterableStringIndex;
constexpr bool IsExpressionType(int type) {
    return unsigned(type) < 64 && (kExpressionTypesLow >> type & 1);
}

// Types whose data is one 16-bit value, read signed.
constexpr bool IsShortType(int type) {
    switch (type) {
        case ParameterType::kShort:
        case ParameterType::kShort4:
        case ParameterType::kShort5:
        case ParameterType::kAnimation:
        case ParameterType::kShort12:
        case ParameterType::kShort14:
        case ParameterType::kShort17:
        case ParameterType::kFrameHandle:
        case ParameterType::kShort32:
        case ParameterType::kShort34: return true;
        default: return false;
    }
}

// Types whose data is one 32-bit value.
constexpr bool IsLongType(int type) {
    return type == ParameterType::kLong || type == ParameterType::kColour;
}

// Types whose data the routines read by its address.
constexpr bool IsDataAddressType(int type) {
    return type == ParameterType::kFileName || type == ParameterType::kDataAddress55 ||
           type == ParameterType::kFileName63 || type == ParameterType::kDataAddress64;
}

// The bytes of data a parameter of a fixed-layout type must hold; 0 for the types whose data
// is an expression, a text or of no fixed size.
constexpr uint32_t ParameterTypeDataSize(int type) {
    if (IsShortType(type)) return 2;
    switch (type) {
        case ParameterType::kObject: return 6;
        case ParameterType::kLong:
        case ParameterType::kColour:
        case ParameterType::kRunTimeWord:
        case ParameterType::kDirectionMask: return 4;
        case ParameterType::kSample6:
        case ParameterType::kMusic7:
        case ParameterType::kSample35:
        case ParameterType::kMusic36:
        case ParameterType::kFrameFlag: return 2;
        case ParameterType::kCreate:
        case ParameterType::kPosition:
        case ParameterType::kShoot: return 20;
        case ParameterType::kCreateFromItem: return 24;
        case ParameterType::kCompareConstant: return 10;
        case ParameterType::kTimer: return 8;
        default: return 0;
    }
}
