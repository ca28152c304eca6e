/*
 * Builds the four constant tables that turn an object kind into the dispatcher for its triggered
 * conditions, loop conditions, actions and expression operands, and evaluates unary minus and
 * parentheses itself. A call goes from the kind's cell to a dispatcher, which finds the routine by
 * number and runs it. CallOperand is the way in for expression operands and is used again for the
 * operand behind a minus sign. The Resolve functions do the same lookup once, ahead of the call,
 * and hand back the dispatcher where a plug-in routine may stand behind the number.
 */
#include "player/events/RoutineTables.h"

#include "extension-interface/ExtensionEntry.h"
#include "player/events/Evaluation.h"
#include "player/events/EventServices.h"
#include "player/events/Expression.h"
#include "player/events/Selection.h"

int ReturnOne(FrameRunState*, EventCondition*, intptr_t) {
    return 1;
}
// Does not look at the condition, so a condition without a routine is false even when its NOT flag
// is set.
int ReturnZero(FrameRunState*, EventCondition*, intptr_t) {
    return 0;
}
void DoNothing(FrameRunState*, EventAction*) {}
// Writes a complete integer value, so that an operand without a routine does not pass on what was
// left in the slot before.
void ExpressionZero(FrameRunState* frameRunState) {
    *CurrentValue(frameRunState) = IntegerValue(0);
}

namespace {

// ---- Kind 0: operands among the operators ----

// Only the unary minus is an operand of kind 0. A run of minus signs negates once per sign; the
// operand they apply to is the first token after them.
void UnaryMinus(FrameRunState* f) {
    // Stays on the latest minus sign met, the place to return to when no operand follows.
    const uint8_t* last = f->tokenPointer;
    int negations = 0;
    while (TokenWord(f->tokenPointer) == TokenWords::kMinus) {
        ++negations;
        last = f->tokenPointer;
        StepPastToken(f);
    }
    if (TokenKind(f->tokenPointer) == ObjectKind::kOperator) {
        // No operand follows: 0, and the token after the signs is left for the operator step.
        *CurrentValue(f) = IntegerValue(0);
        // The evaluator steps past one token after an operand. Standing on the last sign, that
        // step lands on the operator instead of skipping it.
        f->tokenPointer = last;
        return;
    }
    CallOperand(f);
    // Signs cancel in pairs: two before a 5 leave 5, three give -5.
    if (!(negations & 1)) return;
    ValueRecord* value = CurrentValue(f);
    // Negated as unsigned, because the smallest 32-bit integer has no positive counterpart and
    // would overflow; it comes out unchanged. A value that is neither integer nor double is left
    // as it is.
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
    // Taken before the nested evaluation, so the result goes to this operand's own slot even if
    // the evaluation moves the current value.
    ValueRecord* slot = CurrentValue(f);
    StepPastToken(f);
    CopyValue(slot, EvaluateExpression(f));
}

// The expression dispatcher: the system kind's -1 is the opening parenthesis.
template <int Kind> void ExpressionAt(FrameRunState* f) {
    const uint8_t* token = f->tokenPointer;
    if (Kind == ObjectKind::kSystem && TokenNumber(token) == SystemExpressions::kParenthesis)
        return Parenthesis(f);
    // The extension dispatcher takes the kind from the token, as one instance serves all those
    // kinds; the others use their template argument. A number outside the kind's arrays ends in
    // ExpressionZero.
    ExpressionSlot::Run(
        FindRoutine<ExpressionSlot>(f, DispatchedKind<Kind>(TokenKind(token)), TokenNumber(token)), f);
}

// ---- The master tables ----

template <class R> struct MasterTable { R cells[ObjectKind::kCount]; };

// Fills one table at compile time. Kinds that match no branch, such as 1 or those between 9 and
// the first extension kind, keep the empty routine, so no cell is ever null.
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
        // Kinds start below zero, so the cell is offset: kind -7 is in cell 0, kind 0 in cell 7,
        // kind 2 in cell 9.
        table.cells[kind - ObjectKind::kFirst] = cell;
    }
    return table;
}

// A template argument must be a constant, so the switch turns the loop's kind into one of the
// instances. This is a macro because a function template cannot itself be passed as an argument.
// The default case is kind -7, the one negative kind left.
#define ZR_SYSTEM_CELLS(Dispatch)                                                                            \
    [](int kind) {                                                                                           \
        switch (kind) {                                                                                      \
            case -1: return &Dispatch<-1>;                                                                   \
            case -2: return &Dispatch<-2>;                                                                   \
            case -3: return &Dispatch<-3>;                                                                   \
            case -4: return &Dispatch<-4>;                                                                   \
            case -5: return &Dispatch<-5>;                                                                   \
            case -6: return &Dispatch<-6>;                                                                   \
            default: return &Dispatch<-7>;                                                                   \
        }                                                                                                    \
    }
// The same for the built-in object kinds; MakeMaster asks for 2 to 9, so the default case is kind
// 9.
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

constexpr auto kTriggeredMaster = MakeMaster<EventConditionRoutine>(
    &ReturnZero, &ReturnZero, &TriggeredConditionAt<kAnyExtensionKind>, ZR_SYSTEM_CELLS(TriggeredConditionAt),
    ZR_BUILT_IN_CELLS(TriggeredConditionAt));
constexpr auto kLoopMaster =
    MakeMaster<EventConditionRoutine>(&ReturnZero, &ReturnZero, &LoopConditionAt<kAnyExtensionKind>,
                                      ZR_SYSTEM_CELLS(LoopConditionAt), ZR_BUILT_IN_CELLS(LoopConditionAt));
constexpr auto kActionMaster =
    MakeMaster<EventActionRoutine>(&DoNothing, &DoNothing, &ActionAt<kAnyExtensionKind>,
                                   ZR_SYSTEM_CELLS(ActionAt), ZR_BUILT_IN_CELLS(ActionAt));
// The one table whose kind 0 cell does work: a minus sign can open an operand, while conditions
// and actions of kind 0 get the empty routine.
constexpr auto kExpressionMaster = MakeMaster<EventExpressionRoutine>(
    &ExpressionZero, &OperatorKindExpression, &ExpressionAt<kAnyExtensionKind>, ZR_SYSTEM_CELLS(ExpressionAt),
    ZR_BUILT_IN_CELLS(ExpressionAt));
#undef ZR_SYSTEM_CELLS
#undef ZR_BUILT_IN_CELLS

} // namespace

const EventConditionRoutine* const kTriggeredConditionTable = kTriggeredMaster.cells;
const EventConditionRoutine* const kLoopConditionTable = kLoopMaster.cells;
const EventActionRoutine* const kActionTable = kActionMaster.cells;
const EventExpressionRoutine* const kExpressionTable = kExpressionMaster.cells;

void CallOperand(FrameRunState* frameRunState) {
    int kind = TokenKind(frameRunState->tokenPointer);
    // Must come before the table access: a kind below the first or above the last would index
    // outside the cells.
    if (!KindInTables(kind)) return ExpressionZero(frameRunState);
    kExpressionMaster.cells[KindCell(kind)](frameRunState);
}

const ExtensionRunInfo* ExtensionInfoOf(const FrameRunState* frameRunState, int kind) {
    int slot = kind - ObjectKind::kFirstExtension;
    // Kinds below the first extension kind give a negative slot and so null. The records may also
    // be absent or fewer than the kinds a program names. The pointer returned points into the
    // records, which the frame state keeps.
    if (slot < 0 || !frameRunState->extensionRunRecords || slot >= frameRunState->extensionSlotCount)
        return nullptr;
    return &frameRunState->extensionRunRecords[slot].info;
}

namespace {
// Where the tables fix the routine, the routine; a plug-in kind's own routines are looked up at
// every call, so there its dispatcher.
template <class Slot>
typename Slot::Routine Resolve(int kind, int number, const typename Slot::Routine* table) {
    if (!KindInTables(kind)) return Slot::kEmpty;
    // Up to the common range, even rich text and sub-applications use the shared object routines,
    // which are fixed. Beyond it their routines have the plug-in form and need an adapter, so the
    // bare pointer could not be called. With a common range of 80, condition -80 has index 79 and
    // is resolved, -81 has index 80 and goes through the dispatcher.
    const bool lookedUpAtCall =
        IsExtensionKind(kind) || (IsBuiltInObjectKind(kind) && BuiltInKindRoutinesOf(kind).adapted &&
                                  Slot::Index(number) >= unsigned(kCommonRange));
    // A null frame state is enough here because FindRoutine reads it for extension kinds alone,
    // and those took the other branch. For the same reason the found routine is not null.
    return lookedUpAtCall ? table[KindCell(kind)] : FindRoutine<Slot>(nullptr, kind, number).routine;
}
} // namespace

EventConditionRoutine ResolveLoopCondition(int kind, int number) {
    return Resolve<LoopSlot>(kind, number, kLoopConditionTable);
}

EventActionRoutine ResolveAction(int kind, int number) {
    return Resolve<ActionSlot>(kind, number, kActionTable);
}
