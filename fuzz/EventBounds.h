#pragma once
// What keeps a fuzz target's frame loops bounded in time: fast loops run as many passes as the
// program asks, up to endless ones that only an event stops, or one whose index an event keeps
// setting back. A program's loops are run only when every fast loop's count is a small
// constant, all of them together cannot nest to more passes than kMaxFastLoopPasses, and every
// index set jumps past them all.
#include "player/events/EventProgram.h"
#include "player/events/EventRecords.h"
#include "player/events/Expression.h"

#include <cstdint>
#include <cstring>

namespace zrfuzz {

inline constexpr int64_t kMaxFastLoopPasses = 256;
inline constexpr int16_t kRunFastLoop = 14, kSetFastLoopIndex = 16; // system actions

// The constant of an expression parameter made of one integer token, or -1.
inline int64_t ConstantCount(const EventParameter* parameter) {
    if (!IsExpressionType(parameter->type) || ParameterDataSize(parameter) < 2 + kTokenHeadSize + 4 + 4)
        return -1;
    const uint8_t* token = ExpressionTokens(parameter);
    if (TokenKind(token) != ObjectKind::kSystem || TokenNumber(token) != 0) return -1;
    const int16_t size = TokenSize(token);
    if (size < int16_t(kTokenHeadSize + 4) || 2 + uint32_t(size) + 4 > ParameterDataSize(parameter))
        return -1;
    int32_t value;
    std::memcpy(&value, TokenData(token), 4);
    if (TokenWord(token + size) != 0) return -1;
    return value;
}

// Whether the program's loops end in bounded time.
inline bool FastLoopsAreBounded(EventProgram& program) {
    int64_t passes = 1;
    for (EventGroup* group = FirstGroup(program); !IsProgramEnd(group); group = NextGroup(group)) {
        EventElement* element = FirstElement(group);
        for (int e = 0; e < group->conditionCount + group->actionCount; ++e, element = NextElement(element)) {
            if (e < group->conditionCount || element->kind != ObjectKind::kSystem) continue;
            if (element->number != kRunFastLoop && element->number != kSetFastLoopIndex) continue;
            if (ParameterCount(element) < 2) continue; // no count, no index: 0
            const int64_t count = ConstantCount(NextParameter(FirstParameter(element)));
            if (element->number == kSetFastLoopIndex) {
                // An index set back in every pass never lets its loop end; one past every
                // bounded count ends it.
                if (count < kMaxFastLoopPasses) return false;
                continue;
            }
            if (count < 0) return false;
            passes *= count + 1;
            if (passes > kMaxFastLoopPasses) return false;
        }
    }
    return true;
}

} // namespace zrfuzz
