#pragma once
// How many conditions, actions and expressions each kind's routine arrays hold. Stored
// programs refer to routines by these positions, so the counts are part of the stored format.
#include <cstdint>

struct KindRoutineCounts {
    uint16_t conditions;
    uint16_t actions;
    uint16_t expressions;
};

// The seven system kinds, kind k at -1 - k (system first, player last).
inline constexpr KindRoutineCounts kSystemKindCounts[7] = {
    {26, 27, 62}, // -1 system (expressions 0 to 61, and -1 the opening parenthesis)
    {9, 34, 12},  // -2 sound
    {10, 37, 19}, // -3 storyboard
    {5, 1, 5},    // -4 timer
    {23, 1, 1},   // -5 object creation
    {12, 2, 3},   // -6 keyboard and mouse
    {6, 11, 5},   // -7 player
};

// Object kinds: conditions -1 to -80 and actions and expressions 0 to 79 are the routines common
// to all objects; a kind's own routines start at -81 and 80.
inline constexpr int kCommonRange = 80;
inline constexpr int kCommonConditionCount = 40;  // -1 to -40
inline constexpr int kCommonActionCount = 68;     // 0 to 67
inline constexpr int kCommonExpressionCount = 32; // 1 to 31 (0 has no routine)

// Own routines of the built-in kinds 2 to 9, kind k at k - 2.
inline constexpr KindRoutineCounts kBuiltInOwnCounts[8] = {
    {1, 10, 4},  // 2 active
    {0, 9, 5},   // 3 text
    {3, 1, 0},   // 4 question
    {0, 0, 0},   // 5 score
    {0, 0, 0},   // 6 lives
    {1, 7, 5},   // 7 counter
    {0, 35, 32}, // 8 rich text
    {4, 13, 3},  // 9 sub-application
};

constexpr bool IsSystemKind(int kind) {
    return kind >= -7 && kind <= -1;
}
constexpr bool IsBuiltInObjectKind(int kind) {
    return kind >= 2 && kind <= 9;
}
constexpr bool IsExtensionKind(int kind) {
    return kind >= 32 && kind <= 127;
}
constexpr bool IsObjectKind(int kind) {
    return IsBuiltInObjectKind(kind) || IsExtensionKind(kind);
}
constexpr const KindRoutineCounts& SystemKindCounts(int kind) {
    return kSystemKindCounts[-1 - kind];
}
