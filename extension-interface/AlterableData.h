#pragma once
// The alterable values, strings and flags of an object whose flags have
// ObjectFlags::kAlterableData. The player fills them at creation and its actions change them;
// plug-in conditions read them.
#include "extension-interface/ValueRecord.h"

#include <cstdint>

inline constexpr int kAlterableValueCount = 26;
inline constexpr int kAlterableStringCount = 10;

struct AlterableData {
    ValueRecord* values; // kAlterableValueCount records; null when they could not be allocated
    uint8_t reserved1[100];
    uint32_t alterableFlags; // 32 flags
    uint8_t reserved2[26];
    char* strings[kAlterableStringCount]; // owned copies; null = empty
};
