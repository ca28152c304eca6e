#pragma once
// What a plug-in tells the player about its object kind: its condition, action and expression
// routines and the version of its stored object data. The plug-in fills it in its
// GetRunObjectInfos; the player keeps it in the slot's ExtensionRunRecord.
#include "extension-interface/ExtensionBasics.h"

#include <cstdint>

// A condition or an action: (object, first value, second value). The values are the first two
// evaluated parameters when the routine has one or two, else 0 and 0; an object parameter comes
// as its object while actions run, as its EventParameter while conditions are tested. A
// condition's non-zero answer is true; an action's answer is ignored.
using ConditionRoutine = intptr_t (*)(ObjectHeader* object, intptr_t first, intptr_t second);
using ActionRoutine = intptr_t (*)(ObjectHeader* object, intptr_t first, intptr_t second);
// An expression: (object, a value the routine passes through to the parameter services). The
// answer is float bits when the routine set ObjectStateFlags::kFloatResult, a string (const
// char*) with kStringResult, else an integer.
using ExpressionRoutine = intptr_t (*)(ObjectHeader* object, intptr_t passThrough);

namespace ExtensionRunInfoFlags {
inline constexpr uint32_t kWantsFrameMessages = 0x80; // its WindowProc joins the frame's window hooks
} // namespace ExtensionRunInfoFlags

struct ExtensionRunInfo {
    // Routine i serves code i; the player never calls past the count it was given, and a null
    // entry is a condition that is false, an action that does nothing, an expression worth 0.
    const ConditionRoutine* conditions;
    const ActionRoutine* actions;
    const ExpressionRoutine* expressions;
    uint16_t conditionCount;
    uint16_t actionCount;
    uint16_t expressionCount;
    uint16_t editDataSize; // size of the plug-in's stored object data
    uint32_t flags;        // ExtensionRunInfoFlags
    uint8_t hookPriority;  // place of its WindowProc among the frame's window hooks
    uint8_t reserved;
    uint16_t editPreferences;
    uint32_t identifier;      // FourCharCode; saved positions store it before the object's state
    uint16_t editDataVersion; // version of the stored data it expects, compared signed
};

// Whether a definition's stored data (the version of its ExtensionEditHeader) is older than the
// version the plug-in expects, and so goes through its UpdateEditStructure. Both compare signed:
// a stored version with bit 31 set is older than any expected version of 0 or more.
constexpr bool EditDataNeedsUpgrade(uint32_t storedVersion, uint16_t expectedVersion) {
    return int32_t(storedVersion) < int16_t(expectedVersion);
}
