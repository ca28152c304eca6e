#pragma once
// The records of a loaded event program, read and changed in place in the frame's writable copy
// of its event block (little-endian, as stored). Every size in them is even, so each record
// starts on a 2-byte boundary and its 16-bit fields can be read directly; fields inside
// parameter and token data are read with the shared byte-order loads. The loader's validator guarantees the
// structure these helpers walk: groups, elements, parameters and tokens lie inside their parents
// and every expression ends with its end token.
#include "base/ByteStream.h"
#include "extension-interface/EventParameter.h"
#include "player/runtime/EventCodes.h"
#include "player/events/ExpressionTokens.h"
#include "player/runtime/ObjectKinds.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace GroupFlags {
inline constexpr uint16_t kOnceFired = 0x0001;
inline constexpr uint16_t kOnceWhileTrue = 0x0002;
inline constexpr uint16_t kRepeat = 0x0004;
inline constexpr uint16_t kEvery = 0x0008;
inline constexpr uint16_t kGroupObjectList = 0x0010;
inline constexpr uint16_t kStored0100 = 0x0100; // stored; never changed nor read, as 0x2000
inline constexpr uint16_t kOr = 0x0400;
inline constexpr uint16_t kStopOrBounce = 0x0800;
inline constexpr uint16_t kLogicalOr = 0x1000;
inline constexpr uint16_t kStored2000 = 0x2000;
inline constexpr uint16_t kInactive = 0x4000;
inline constexpr uint16_t kKeptAtFrameStart = kStored0100 | kStored2000;
} // namespace GroupFlags

namespace ConditionFlags {
inline constexpr uint8_t kFired = 0x02;
inline constexpr uint8_t kEveryLoop = 0x20;
inline constexpr uint8_t kRunTime40 = 0x40;
inline constexpr uint8_t kRunTime80 = 0x80;
} // namespace ConditionFlags

namespace ActionFlags {
inline constexpr uint8_t kMoreObjects = 0x01;
inline constexpr uint8_t kSkipThisPass = 0x08;
inline constexpr uint8_t kNoObject = 0x10;
inline constexpr uint8_t kSkip = 0x80;
} // namespace ActionFlags

inline constexpr uint8_t kElementNot = 0x01; // option flag: the condition's answer is inverted

// Groups follow one another; a size word of 0 ends the program.
struct EventGroup {
    int16_t size; // negative: the next group starts -size bytes further
    uint8_t conditionCount;
    uint8_t actionCount;
    uint16_t flags; // GroupFlags
    uint16_t runWord1;
    uint16_t runWord2;
    uint16_t everyNextTime[2]; // an every group's next time, low word first
};
static_assert(sizeof(EventGroup) == 14);

// The head that conditions and actions share. A condition's number is negative.
struct EventElement {
    int16_t size;
    int16_t kind;
    int16_t number;
    uint16_t storedNumber; // object-info number, or qualifier id | 0x8000
    uint16_t reference;    // object-info list index or qualifier reference, filled by preparation
    uint8_t flags;
    uint8_t options;
    int8_t parameterCount; // 0 or less: none
    uint8_t unused;
};
static_assert(sizeof(EventElement) == 14);

struct EventCondition : EventElement {
    uint16_t identifier; // tells a new occurrence of an event from one that goes on
};
static_assert(sizeof(EventCondition) == 16);

struct EventAction : EventElement {};
static_assert(sizeof(EventAction) == 14);

inline constexpr uint32_t kConditionHeadSize = sizeof(EventCondition);
inline constexpr uint32_t kActionHeadSize = sizeof(EventAction);
inline constexpr uint32_t kParameterHeadSize = sizeof(EventParameter);

// Inside expression parameters, from the parameter's data + 2.
struct ExpressionToken {
    int16_t kind;
    int16_t number;
    int16_t size;
};
static_assert(sizeof(ExpressionToken) == 6);
inline constexpr uint32_t kTokenHeadSize = sizeof(ExpressionToken);

// Fields of the loaded program, unaligned and little-endian; unchecked, as the validator has
// checked the records that hold them.
using byte_order::LoadU16;
using byte_order::LoadU32;
using byte_order::StoreU16;
using byte_order::StoreU32;
inline int16_t LoadI16(const uint8_t* p) {
    return int16_t(LoadU16(p));
}
inline int32_t LoadI32(const uint8_t* p) {
    return int32_t(LoadU32(p));
}
inline double LoadF64(const uint8_t* p) {
    return std::bit_cast<double>(byte_order::LoadU64(p));
}

// Walking a loaded program.
inline uint8_t* GroupBytes(EventGroup* group) {
    return reinterpret_cast<uint8_t*>(group);
}
inline EventGroup* NextGroup(EventGroup* group) {
    return reinterpret_cast<EventGroup*>(GroupBytes(group) - group->size);
}
inline bool IsProgramEnd(const EventGroup* group) {
    return group->size == 0;
}
inline EventElement* FirstElement(EventGroup* group) {
    return reinterpret_cast<EventElement*>(GroupBytes(group) + sizeof(EventGroup));
}
inline EventElement* NextElement(EventElement* element) {
    return reinterpret_cast<EventElement*>(reinterpret_cast<uint8_t*>(element) + element->size);
}
inline EventCode ElementCode(const EventElement* element) {
    return MakeEventCode(element->kind, element->number);
}
inline bool IsCondition(const EventElement* element) {
    return element->number < 0;
}
inline int ParameterCount(const EventElement* element) {
    return element->parameterCount > 0 ? element->parameterCount : 0;
}
// An OR separator, which splits a group into the alternatives of an OR.
inline bool IsOrCondition(const EventElement* element) {
    return element->kind == ObjectKind::kSystem && (element->number == SystemConditions::kOrFiltered ||
                                                    element->number == SystemConditions::kOrLogical);
}
inline EventParameter* FirstParameter(EventElement* element) {
    return reinterpret_cast<EventParameter*>(reinterpret_cast<uint8_t*>(element) +
                                             (IsCondition(element) ? kConditionHeadSize : kActionHeadSize));
}
inline EventParameter* NextParameter(EventParameter* parameter) {
    return reinterpret_cast<EventParameter*>(reinterpret_cast<uint8_t*>(parameter) + parameter->size);
}
// The element's parameter at index, or null past its count.
inline EventParameter* ParameterAt(EventElement* element, int index) {
    if (index < 0 || index >= ParameterCount(element)) return nullptr;
    EventParameter* p = FirstParameter(element);
    while (index-- > 0) p = NextParameter(p);
    return p;
}
// The same, an empty parameter (no data, no expression) past the count: for routines that read
// every parameter through the size-checked readers below.
inline EventParameter* ParameterOrEmpty(EventElement* element, int index) {
    static EventParameter empty = {int16_t(sizeof(EventParameter)), 0};
    EventParameter* p = ParameterAt(element, index);
    return p ? p : &empty;
}
inline uint8_t* ParameterData(EventParameter* parameter) {
    return reinterpret_cast<uint8_t*>(parameter) + kParameterHeadSize;
}
inline uint32_t ParameterDataSize(const EventParameter* parameter) {
    return parameter->size > int16_t(kParameterHeadSize) ? uint32_t(parameter->size) - kParameterHeadSize : 0;
}
// The 16-bit or 32-bit word at an offset of a parameter's data; 0 when the data is shorter.
inline uint16_t ParameterU16(const EventParameter* parameter, uint32_t offset) {
    if (offset + 2 > ParameterDataSize(parameter)) return 0;
    return LoadU16(reinterpret_cast<const uint8_t*>(parameter) + kParameterHeadSize + offset);
}
inline uint32_t ParameterU32(const EventParameter* parameter, uint32_t offset) {
    if (offset + 4 > ParameterDataSize(parameter)) return 0;
    return LoadU32(reinterpret_cast<const uint8_t*>(parameter) + kParameterHeadSize + offset);
}
// The first token of an expression parameter (its data + 2).
inline const uint8_t* ExpressionTokens(const EventParameter* parameter) {
    return reinterpret_cast<const uint8_t*>(parameter) + kParameterHeadSize + 2;
}

// A token's first word (kind and number) and its parts.
inline int32_t TokenWord(const uint8_t* token) {
    return LoadI32(token);
}
inline int16_t TokenKind(const uint8_t* token) {
    return LoadI16(token);
}
inline int16_t TokenNumber(const uint8_t* token) {
    return LoadI16(token + 2);
}
inline int16_t TokenSize(const uint8_t* token) {
    return LoadI16(token + 4);
}
inline const uint8_t* TokenData(const uint8_t* token) {
    return token + kTokenHeadSize;
}
