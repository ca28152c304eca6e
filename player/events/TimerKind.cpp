// Conditions, action and expressions of the timer kind, in code order; a routine's place in its
// array is the code stored programs use. The timer is the frame's time in milliseconds.
#include "extension-interface/FrameRunState.h"
#include "platform/Clock.h"
#include "player/events/Evaluation.h"
#include "player/events/Expression.h"
#include "player/events/RoutineTables.h"

#include <iterator>

namespace {

uint32_t Timer(const FrameRunState* f) {
    return uint32_t(f->frameMilliseconds);
}

// A time in milliseconds: an expression, or the 32-bit time the parameter stores.
uint32_t TimeOf(FrameRunState* f, EventElement* element) {
    if (ParameterCount(element) < 1) return 0;
    const auto form = ExpressionWhenType(ParameterType::kExpression, StoredNumber::kWord32);
    return uint32_t(ReadNumberOrExpression(f, FirstParameter(element), form, 0));
}

int TimerAbove(FrameRunState* f, EventCondition* c, intptr_t) {
    return TimeOf(f, c) < Timer(f);
}
int TimerAtOrBelow(FrameRunState* f, EventCondition* c, intptr_t) {
    return TimeOf(f, c) >= Timer(f);
}

// Fires once, in the first evaluation at or after its time; setting the timer back arms it again.
int TimerReached(FrameRunState* f, EventCondition* c, intptr_t) {
    if (c->flags & ConditionFlags::kFired) return 0;
    if (Timer(f) < TimeOf(f, c)) return 0;
    c->flags |= ConditionFlags::kFired;
    return 1;
}

// The parameter keeps the period and the time that remains; each evaluation takes the last
// loop's duration from it.
int Every(FrameRunState* f, EventCondition* c, intptr_t) {
    if (ParameterCount(c) < 1) return 0;
    EventParameter* parameter = FirstParameter(c);
    if (ParameterDataSize(parameter) < 8) return 0;
    uint8_t* data = ParameterData(parameter);
    const int32_t remaining = int32_t(uint32_t(LoadI32(data + 4)) - uint32_t(f->lastLoopDuration));
    if (remaining > 0) {
        StoreU32(data + 4, uint32_t(remaining));
        return 0;
    }
    StoreU32(data + 4, uint32_t(remaining) + LoadU32(data));
    return 1;
}

int UserIdle(FrameRunState* f, EventCondition* c, intptr_t) {
    return TimeOf(f, c) < uint32_t(f->idleCounter);
}

// Every timer-reached condition counts as fired; those whose time lies after the new timer are
// armed again.
void SetTimer(FrameRunState* f, EventAction* a) {
    const uint32_t v = TimeOf(f, a);
    f->frameMilliseconds = int32_t(v);
    f->frameStartTime = int32_t(PlTimeMs() - v);
    if (!f->timerList || !f->groupsBase) return;
    for (const uint32_t* pair = f->timerList; pair[0] != kEndOfEventList; pair += 2) {
        auto* condition = reinterpret_cast<EventCondition*>(f->groupsBase + pair[1]);
        condition->flags |= ConditionFlags::kFired;
        if (TimeOf(f, condition) > v) condition->flags &= ~ConditionFlags::kFired;
    }
}

void Milliseconds(FrameRunState* f) {
    *CurrentValue(f) = IntegerValue(int32_t(Timer(f)));
}
void Hundredths(FrameRunState* f) {
    *CurrentValue(f) = IntegerValue(int32_t(Timer(f) / 10 % 100));
}
void Seconds(FrameRunState* f) {
    *CurrentValue(f) = IntegerValue(int32_t(Timer(f) / 1000 % 60));
}
void Hours(FrameRunState* f) {
    *CurrentValue(f) = IntegerValue(int32_t(Timer(f) / 3600000));
}
void Minutes(FrameRunState* f) {
    *CurrentValue(f) = IntegerValue(int32_t(Timer(f) / 60000 % 60));
}

constexpr CodeRow<ConditionRow> kConditionRows[] = {
    {TimerConditions::kTimerAbove, {TimerAbove, TimerAbove}},
    {TimerConditions::kTimerAtOrBelow, {TimerAtOrBelow, TimerAtOrBelow}},
    // Timer reached is evaluated from the frame's timer list only.
    {TimerConditions::kTimerReached, {TimerReached, ReturnZero}},
    {TimerConditions::kEvery, {Every, Every}},
    {TimerConditions::kUserIdle, {UserIdle, UserIdle}},
};
constexpr auto kConditions = CellsFromRows<kSystemKindCounts[3].conditions>(kConditionRows, Descending(-1));
constexpr CodeRow<EventActionRoutine> kActionRows[] = {
    {TimerActions::kSetTimer, SetTimer},
};
constexpr auto kActions = CellsFromRows<kSystemKindCounts[3].actions>(kActionRows, Ascending(0));
constexpr CodeRow<EventExpressionRoutine> kExpressionRows[] = {
    {TimerExpressions::kMilliseconds, Milliseconds},
    {TimerExpressions::kHundredths, Hundredths},
    {TimerExpressions::kSeconds, Seconds},
    {TimerExpressions::kHours, Hours},
    {TimerExpressions::kMinutes, Minutes},
};
constexpr auto kExpressions = CellsFromRows<kSystemKindCounts[3].expressions>(kExpressionRows, Ascending(0));


} // namespace

const KindRoutines kTimerKindRoutines = {kConditions.data(), kActions.data(), kExpressions.data(),
                                         kSystemKindCounts[3]};
