#pragma once
// A typed value: global and alterable values, the expression stack and the comparison slots of
// the frame run state. The player fills them; plug-ins read the alterable values of objects.
#include <cstdint>

namespace ValueType {
inline constexpr int32_t kInteger = 0;
inline constexpr int32_t kString = 1; // a zero-terminated string, owned by whoever made the value
inline constexpr int32_t kDouble = 2;
} // namespace ValueType

struct ValueRecord {
    int32_t type; // ValueType
    union {
        int32_t integer;
        const char* string; // null stands for the empty string
        double number;
    };
};
