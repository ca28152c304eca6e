#include "player/events/RoutineTables.h"

#include "extension-interface/ExtensionEntry.h"
#include "player/events/Evaluation.h"
#include "player/events/EventStandIns.h"
#include "player/events/Expression.h"
#include "player/events/Selection.h"

int ReturnOne(FrameRunState*, EventCondition*, intptr_t) {
    return 1;
}
int ReturnZero(FrameRunState*, EventCondition*, intptr_t) {
    return 0;
}
void DoNothing(FrameRunState*, EventAction*) {}
void ExpressionZero(FrameRunState* frameRunState) {
    *CurrentValue(frameRunState) = IntegerValue(0);
}

namespace {

// ---- Kind 0: operands among the operators ----

// Only the unary minus is an operand of kind 0. A run of minus signs negates once per sign; the
// operand they apply to is the first token after them.
void UnaryMinus(FrameRunState* f) {
    constexpr int32_t kMinus = MakeEventCode(0, Operator::kSubtract);
    const uint8_t* last = f->tokenPointer;
    int negations = 0;
    while (TokenWord(f->tokenPointer) == kMinus) {
        ++negations;
        last = f->tokenPointer;
        StepPastToken(f);
    }
    if (TokenKind(f->tokenPointer) == ObjectKind::kOperator) {
        // No operand follows: 0, and the token after the signs is left for the operator step.
        *CurrentValue(f) = IntegerValue(0);
        f->tokenPointer = last;
        return;
    }
    CallOperand(f);
    if (!(negations & 1)) return;
    ValueRecord* value = CurrentValue(f);
    if (value->type == ValueType::kInteger)
        value->integer = int32_t(0u - uint32_t(value->integer));
    else if (value->type == ValueType::kDouble)
        value->number = -value->number;
}

void OperatorKindExpression(FrameRunState* f) {
    if (TokenNumber(f->tokenPointer) == Operator::kSubtract)
        UnaryMinus(f);
    else
        ExpressionZero(f);
}

// The opening parenthesis: the sub-expression up to its closing token, which the evaluator then
// steps past.
void Parenthesis(FrameRunState* f) {
    ValueRecord* slot = CurrentValue(f);
    StepPastToken(f);
    CopyValue(slot, EvaluateExpression(f));
}

// ---- System kinds ----

template <const KindRoutines& K> int SystemTriggered(FrameRunState* f, EventCondition* c, intptr_t trigger) {
    unsigned i = unsigned(-1 - c->number);
    return i < K.counts.conditions ? K.triggered[i](f, c, trigger) : 0;
}
template <const KindRoutines& K> int SystemLoop(FrameRunState* f, EventCondition* c, intptr_t) {
    unsigned i = unsigned(-1 - c->number);
    return i < K.counts.conditions ? K.loop[i](f, c, 0) : 0;
}
template <const KindRoutines& K> void SystemAction(FrameRunState* f, EventAction* a) {
    unsigned i = unsigned(a->number);
    if (i < K.counts.actions) K.actions[i](f, a);
}
template <const KindRoutines& K> void SystemExpression(FrameRunState* f) {
    int number = TokenNumber(f->tokenPointer);
    if (&K == &kSystemKindRoutines && number == -1) return Parenthesis(f);
    if (unsigned(number) < K.counts.expressions)
        K.expressions[number](f);
    else
        ExpressionZero(f);
}

// ---- Object kinds ----

ObjectHeader* TriggerObject(intptr_t trigger) {
    return TriggeredObject(trigger);
}

const KindRoutines& Common() {
    return kCommonObjectRoutines;
}

template <int Kind> int BuiltInTriggered(FrameRunState* f, EventCondition* c, intptr_t trigger) {
    unsigned i = unsigned(-1 - c->number);
    if (i < unsigned(kCommonRange))
        return i < Common().counts.conditions ? Common().triggered[i](f, c, trigger) : 0;
    i -= kCommonRange;
    const BuiltInKindRoutines& own = *kBuiltInKindRoutines[Kind - 2];
    if (own.adapted) {
        const ExtensionRunInfo& info = *own.adapted;
        if (i < info.conditionCount && info.conditions && info.conditions[i])
            return CallTriggeredConditionRoutine(f, c, info.conditions[i], TriggerObject(trigger));
        return 0;
    }
    return i < own.direct.counts.conditions ? own.direct.triggered[i](f, c, trigger) : 0;
}

template <int Kind> int BuiltInLoop(FrameRunState* f, EventCondition* c, intptr_t) {
    unsigned i = unsigned(-1 - c->number);
    if (i < unsigned(kCommonRange)) return i < Common().counts.conditions ? Common().loop[i](f, c, 0) : 0;
    i -= kCommonRange;
    const BuiltInKindRoutines& own = *kBuiltInKindRoutines[Kind - 2];
    if (own.adapted) {
        const ExtensionRunInfo& info = *own.adapted;
        if (i < info.conditionCount && info.conditions && info.conditions[i])
            return CallLoopConditionRoutine(f, c, info.conditions[i]);
        return 0;
    }
    return i < own.direct.counts.conditions ? own.direct.loop[i](f, c, 0) : 0;
}

template <int Kind> void BuiltInAction(FrameRunState* f, EventAction* a) {
    unsigned i = unsigned(a->number);
    if (i < unsigned(kCommonRange)) {
        if (i < Common().counts.actions) Common().actions[i](f, a);
        return;
    }
    i -= kCommonRange;
    const BuiltInKindRoutines& own = *kBuiltInKindRoutines[Kind - 2];
    if (own.adapted) {
        const ExtensionRunInfo& info = *own.adapted;
        if (i < info.actionCount && info.actions && info.actions[i]) CallActionRoutine(f, a, info.actions[i]);
        return;
    }
    if (i < own.direct.counts.actions) own.direct.actions[i](f, a);
}

template <int Kind> void BuiltInExpression(FrameRunState* f) {
    unsigned i = unsigned(TokenNumber(f->tokenPointer));
    if (i < unsigned(kCommonRange)) {
        if (i < Common().counts.expressions)
            Common().expressions[i](f);
        else
            ExpressionZero(f);
        return;
    }
    i -= kCommonRange;
    const BuiltInKindRoutines& own = *kBuiltInKindRoutines[Kind - 2];
    if (own.adapted) {
        const ExtensionRunInfo& info = *own.adapted;
        if (i < info.expressionCount && info.expressions && info.expressions[i])
            CallExpressionRoutine(f, info.expressions[i]);
        else
            ExpressionZero(f);
        return;
    }
    if (i < own.direct.counts.expressions)
        own.direct.expressions[i](f);
    else
        ExpressionZero(f);
}

// Extension kinds: their own routines come from the run record of slot kind - 32, read at every
// call so that a plug-in loaded later needs nothing rebuilt.
int ExtensionTriggered(FrameRunState* f, EventCondition* c, intptr_t trigger) {
    unsigned i = unsigned(-1 - c->number);
    if (i < unsigned(kCommonRange))
        return i < Common().counts.conditions ? Common().triggered[i](f, c, trigger) : 0;
    i -= kCommonRange;
    const ExtensionRunInfo* info = ExtensionInfoOf(f, c->kind);
    if (!info || i >= info->conditionCount || !info->conditions || !info->conditions[i]) return 0;
    return CallTriggeredConditionRoutine(f, c, info->conditions[i], TriggerObject(trigger));
}

int ExtensionLoop(FrameRunState* f, EventCondition* c, intptr_t) {
    unsigned i = unsigned(-1 - c->number);
    if (i < unsigned(kCommonRange)) return i < Common().counts.conditions ? Common().loop[i](f, c, 0) : 0;
    i -= kCommonRange;
    const ExtensionRunInfo* info = ExtensionInfoOf(f, c->kind);
    if (!info || i >= info->conditionCount || !info->conditions || !info->conditions[i]) return 0;
    return CallLoopConditionRoutine(f, c, info->conditions[i]);
}

void ExtensionAction(FrameRunState* f, EventAction* a) {
    unsigned i = unsigned(a->number);
    if (i < unsigned(kCommonRange)) {
        if (i < Common().counts.actions) Common().actions[i](f, a);
        return;
    }
    i -= kCommonRange;
    const ExtensionRunInfo* info = ExtensionInfoOf(f, a->kind);
    if (info && i < info->actionCount && info->actions && info->actions[i])
        CallActionRoutine(f, a, info->actions[i]);
}

void ExtensionExpression(FrameRunState* f) {
    unsigned i = unsigned(TokenNumber(f->tokenPointer));
    if (i < unsigned(kCommonRange)) {
        if (i < Common().counts.expressions)
            Common().expressions[i](f);
        else
            ExpressionZero(f);
        return;
    }
    i -= kCommonRange;
    const ExtensionRunInfo* info = ExtensionInfoOf(f, TokenKind(f->tokenPointer));
    if (info && i < info->expressionCount && info->expressions && info->expressions[i])
        CallExpressionRoutine(f, info->expressions[i]);
    else
        ExpressionZero(f);
}

// ---- The master tables ----

template <class R> struct MasterTable { R cells[ObjectKind::kCount]; };

template <class R, class System, class BuiltIn>
constexpr MasterTable<R> MakeMaster(R empty, R operatorCell, R extension, System system, BuiltIn builtIn) {
    MasterTable<R> table{};
    for (int kind = ObjectKind::kFirst; kind <= ObjectKind::kLast; ++kind) {
        R cell = empty;
        if (kind < 0)
            cell = system(kind);
        else if (kind == 0)
            cell = operatorCell;
        else if (kind >= 2 && kind <= 9)
            cell = builtIn(kind);
        else if (kind >= ObjectKind::kFirstExtension)
            cell = extension;
        table.cells[kind - ObjectKind::kFirst] = cell;
    }
    return table;
}

#define ZR_SYSTEM_CELLS(Dispatch)                                                                            \
    [](int kind) {                                                                                           \
        switch (kind) {                                                                                      \
            case -1: return &Dispatch<kSystemKindRoutines>;                                                  \
            case -2: return &Dispatch<kSoundKindRoutines>;                                                   \
            case -3: return &Dispatch<kStoryboardKindRoutines>;                                              \
            case -4: return &Dispatch<kTimerKindRoutines>;                                                   \
            case -5: return &Dispatch<kCreateKindRoutines>;                                                  \
            case -6: return &Dispatch<kKeyboardKindRoutines>;                                                \
            default: return &Dispatch<kPlayerKindRoutines>;                                                  \
        }                                                                                                    \
    }
#define ZR_BUILT_IN_CELLS(Dispatch)                                                                          \
    [](int kind) {                                                                                           \
        switch (kind) {                                                                                      \
            case 2: return &Dispatch<2>;                                                                     \
            case 3: return &Dispatch<3>;                                                                     \
            case 4: return &Dispatch<4>;                                                                     \
            case 5: return &Dispatch<5>;                                                                     \
            case 6: return &Dispatch<6>;                                                                     \
            case 7: return &Dispatch<7>;                                                                     \
            case 8: return &Dispatch<8>;                                                                     \
            default: return &Dispatch<9>;                                                                    \
        }                                                                                                    \
    }

constexpr auto kTriggeredMaster =
    MakeMaster<EventConditionRoutine>(&ReturnZero, &ReturnZero, &ExtensionTriggered,
                                      ZR_SYSTEM_CELLS(SystemTriggered), ZR_BUILT_IN_CELLS(BuiltInTriggered));
constexpr auto kLoopMaster = MakeMaster<EventConditionRoutine>(
    &ReturnZero, &ReturnZero, &ExtensionLoop, ZR_SYSTEM_CELLS(SystemLoop), ZR_BUILT_IN_CELLS(BuiltInLoop));
constexpr auto kActionMaster =
    MakeMaster<EventActionRoutine>(&DoNothing, &DoNothing, &ExtensionAction, ZR_SYSTEM_CELLS(SystemAction),
                                   ZR_BUILT_IN_CELLS(BuiltInAction));
constexpr auto kExpressionMaster = MakeMaster<EventExpressionRoutine>(
    &ExpressionZero, &OperatorKindExpression, &ExtensionExpression, ZR_SYSTEM_CELLS(SystemExpression),
    ZR_BUILT_IN_CELLS(BuiltInExpression));
#undef ZR_SYSTEM_CELLS
#undef ZR_BUILT_IN_CELLS

} // namespace

const EventConditionRoutine* const kTriggeredConditionTable = kTriggeredMaster.cells;
const EventConditionRoutine* const kLoopConditionTable = kLoopMaster.cells;
const EventActionRoutine* const kActionTable = kActionMaster.cells;
const EventExpressionRoutine* const kExpressionTable = kExpressionMaster.cells;

void CallOperand(FrameRunState* frameRunState) {
    int kind = TokenKind(frameRunState->tokenPointer);
    if (!KindInTables(kind)) return ExpressionZero(frameRunState);
    kExpressionMaster.cells[KindCell(kind)](frameRunState);
}

const ExtensionRunInfo* ExtensionInfoOf(const FrameRunState* frameRunState, int kind) {
    int slot = kind - ObjectKind::kFirstExtension;
    if (slot < 0 || !frameRunState->extensionRunRecords || slot >= frameRunState->extensionSlotCount)
        return nullptr;
    return &frameRunState->extensionRunRecords[slot].info;
}

namespace {
const KindRoutines& SystemRoutinesOf(int kind) {
    static const KindRoutines* const kinds[7] = {
        &kSystemKindRoutines, &kSoundKindRoutines,    &kStoryboardKindRoutines, &kTimerKindRoutines,
        &kCreateKindRoutines, &kKeyboardKindRoutines, &kPlayerKindRoutines};
    return *kinds[-1 - kind];
}
} // namespace

EventConditionRoutine ResolveLoopCondition(int kind, int number) {
    unsigned i = unsigned(-1 - number);
    if (IsSystemKind(kind)) {
        const KindRoutines& routines = SystemRoutinesOf(kind);
        return i < routines.counts.conditions ? routines.loop[i] : &ReturnZero;
    }
    if (!KindInTables(kind)) return &ReturnZero;
    if (IsBuiltInObjectKind(kind)) {
        if (i < unsigned(kCommonRange))
            return i < Common().counts.conditions ? Common().loop[i] : &ReturnZero;
        const BuiltInKindRoutines& own = *kBuiltInKindRoutines[kind - 2];
        i -= kCommonRange;
        if (!own.adapted) return i < own.direct.counts.conditions ? own.direct.loop[i] : &ReturnZero;
    }
    return kLoopConditionTable[KindCell(kind)];
}

EventActionRoutine ResolveAction(int kind, int number) {
    unsigned i = unsigned(number);
    if (IsSystemKind(kind)) {
        const KindRoutines& routines = SystemRoutinesOf(kind);
        return i < routines.counts.actions ? routines.actions[i] : &DoNothing;
    }
    if (!KindInTables(kind)) return &DoNothing;
    if (IsBuiltInObjectKind(kind)) {
        if (i < unsigned(kCommonRange)) return i < Common().counts.actions ? Common().actions[i] : &DoNothing;
        const BuiltInKindRoutines& own = *kBuiltInKindRoutines[kind - 2];
        i -= kCommonRange;
        if (!own.adapted) return i < own.direct.counts.actions ? own.direct.actions[i] : &DoNothing;
    }
    return kActionTable[KindCell(kind)];
}
