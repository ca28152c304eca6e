#pragma once
// The per-loop list decoded once, at preparation. Each plain group of the list (one without OR
// conditions) gets a step per condition and per action: the routine the dispatchers would
// reach for it, or a faster step that does exactly what that routine does in the cases it
// recognises (global values compared, set, added to and subtracted from with integer
// expressions) and calls the routine in any other case. Steps hold only what nothing changes
// once the program is prepared (kinds, numbers, parameter types, tokens); the groups' and
// elements' flags and all values are read as the groups run.
#include "extension-interface/FrameRunState.h"
#include "player/events/EventGlobals.h"
#include "player/events/EventRecords.h"
#include "player/events/Expression.h"
#include "player/events/RoutineTables.h"

#include <cstdint>
#include <vector>

// One instruction of an expression decoded for integers: operands are integer constants and
// global values, operators are applied in the order the evaluator applies them. The value on
// top of the evaluator's stack is kept in an accumulator, the ones below it on a small stack.
// An expression's first instruction loads its first operand and counts the ones after it.
struct PlannedOp {
    uint8_t code;     // PlannedOpCode
    uint8_t extra;    // the operator number of the kOperate codes; the count of a first instruction
    uint16_t global;  // the global of the global codes
    int32_t constant; // the constant of the constant codes
};

namespace PlannedOpCode {
inline constexpr uint8_t kConstant = 1;     // the accumulator takes the constant
inline constexpr uint8_t kGlobal = 2;       // the accumulator takes the global
inline constexpr uint8_t kPushConstant = 3; // the accumulator goes onto the stack and takes the constant
inline constexpr uint8_t kPushGlobal = 4;   // the same with the global
inline constexpr uint8_t kNegate = 5;       // the accumulator changes sign
// The applications: the value below the top meets the accumulator (kOnStack), or the
// accumulator meets a constant or a global; +, - and * have their own codes, the other
// operators are kOperate with their number.
inline constexpr uint8_t kOnStack = 6;
inline constexpr uint8_t kWithConstant = 10;
inline constexpr uint8_t kWithGlobal = 14;
inline constexpr uint8_t kAdd = 0, kSubtract = 1, kMultiply = 2, kOperate = 3; // added to the three above
} // namespace PlannedOpCode

// The deepest stack an expression is decoded for; deeper ones are left to the evaluator.
inline constexpr int kPlannedStackDepth = 16;
// Planned groups run while the evaluator's stack index is at most this, and their expressions
// hold few enough tokens that the evaluator's own bounds are never reached from there.
inline constexpr int32_t kPlannedStackBase = 128;
inline constexpr int32_t kPlannedTokens = kExpressionStackSize - 6 - kPlannedStackBase;

// The global values the frame's application owns, as the fast steps read and write them.
struct GlobalsAtHand {
    ValueRecord* values = nullptr;
    size_t count = 0;
};
inline GlobalsAtHand GlobalsOf(FrameRunState* frameRunState) {
    std::vector<ValueRecord>* values = OwnGlobalValues(frameRunState);
    if (!values) return {};
    return {values->data(), values->size()};
}
// The integer in a global below the count; false for a double.
inline bool IntegerGlobal(const GlobalsAtHand& globals, uint16_t index, int32_t* value) {
    if (globals.values[index].type != ValueType::kInteger) return false;
    *value = globals.values[index].integer;
    return true;
}

// The integer a decoded expression gives, its globals all below the count; false, having
// changed nothing, when one of them holds no integer.
inline bool RunPlannedExpression(const PlannedOp* op, const GlobalsAtHand& globals, int32_t* result) {
    using namespace PlannedOpCode;
    int32_t acc, right;
    if (op->code == kConstant)
        acc = op->constant;
    else if (!IntegerGlobal(globals, op->global, &acc))
        return false;
    int32_t stack[kPlannedStackDepth];
    int n = -1; // the top's index
    for (const PlannedOp* end = op + 1 + op->extra; ++op != end;) {
        switch (op->code) {
            case kPushConstant:
                stack[++n] = acc;
                acc = op->constant;
                continue;
            case kPushGlobal:
                stack[++n] = acc;
                if (!IntegerGlobal(globals, op->global, &acc)) return false;
                continue;
            case kNegate: acc = int32_t(0u - uint32_t(acc)); continue;
            case kOnStack + kAdd: acc = int32_t(uint32_t(stack[n--]) + uint32_t(acc)); continue;
            case kOnStack + kSubtract: acc = int32_t(uint32_t(stack[n--]) - uint32_t(acc)); continue;
            case kOnStack + kMultiply: acc = int32_t(uint32_t(stack[n--]) * uint32_t(acc)); continue;
            case kOnStack + kOperate: acc = IntegerOperation(op->extra, stack[n--], acc); continue;
            case kWithConstant + kAdd: acc = int32_t(uint32_t(acc) + uint32_t(op->constant)); continue;
            case kWithConstant + kSubtract: acc = int32_t(uint32_t(acc) - uint32_t(op->constant)); continue;
            case kWithConstant + kMultiply: acc = int32_t(uint32_t(acc) * uint32_t(op->constant)); continue;
            case kWithConstant + kOperate: acc = IntegerOperation(op->extra, acc, op->constant); continue;
            default: break; // the applications of a global
        }
        if (!IntegerGlobal(globals, op->global, &right)) return false;
        switch (op->code) {
            case kWithGlobal + kAdd: acc = int32_t(uint32_t(acc) + uint32_t(right)); break;
            case kWithGlobal + kSubtract: acc = int32_t(uint32_t(acc) - uint32_t(right)); break;
            case kWithGlobal + kMultiply: acc = int32_t(uint32_t(acc) * uint32_t(right)); break;
            default: acc = IntegerOperation(op->extra, acc, right); break;
        }
    }
    *result = acc;
    return true;
}

namespace PlanStepKind {
inline constexpr uint8_t kCall = 0;               // the routine
inline constexpr uint8_t kCompareGlobal = 1;      // system condition -8
inline constexpr uint8_t kCompareValues = 2;      // system condition -3
inline constexpr uint8_t kSetGlobal = 3;          // system action 3
inline constexpr uint8_t kSubtractFromGlobal = 4; // system action 4
inline constexpr uint8_t kAddToGlobal = 5;        // system action 5
} // namespace PlanStepKind

struct PlanStep {
    EventElement* element;
    union {
        EventConditionRoutine condition; // a condition's loop routine
        EventActionRoutine action;
    };
    uint8_t kind;       // PlanStepKind
    uint8_t comparison; // comparison code of the compare steps
    uint16_t global;    // global index of the global steps
    uint32_t globals;   // one more than the highest global the step reads or writes
    uint32_t first;     // the decoded expressions, offsets in the plan's code
    uint32_t second;
};

// The steps of one pair of the list: its group's conditions, then its actions; no conditions
// for a pair left to the general evaluation (every group has a condition).
struct PlannedGroup {
    uint32_t firstStep;
    uint8_t conditions;
    uint8_t actions;
    bool globalActionsOnly; // every action a global value step
};

struct EventPlan {
    std::vector<PlannedGroup> pairs; // one per pair of the list
    std::vector<PlanStep> steps;
    std::vector<PlannedOp> code;
};

// The plan of a prepared program's per-loop list; null when the list is empty or memory short
// (the list then runs the general way).
EventPlan* BuildEventPlan(const uint32_t* perLoopList, uint8_t* groupsBase);
void FreeEventPlan(EventPlan* plan);

// What the steps of one walk of the list share: the plan and the globals at hand. Fast steps
// change only values in the table; after a routine, or any evaluation other than the plan's,
// the table may have grown or moved, and it is looked up again.
struct PlanContext {
    FrameRunState* f;
    const EventPlan* plan;
    GlobalsAtHand globals{};
    bool stale = true;
    void Refresh() {
        globals = GlobalsOf(f);
        stale = false;
    }
};

// A planned condition's answer, as its loop routine would give it.
inline int RunPlannedCondition(PlanContext& context, const PlanStep& step) {
    const PlannedOp* code = context.plan->code.data();
    const GlobalsAtHand& globals = context.globals;
    int32_t value, compared;
    if (step.kind != PlanStepKind::kCall && step.globals <= globals.count &&
        (step.kind == PlanStepKind::kCompareGlobal
             ? IntegerGlobal(globals, step.global, &value)
             : RunPlannedExpression(code + step.first, globals, &value)) &&
        RunPlannedExpression(code + step.second, globals, &compared))
        return CompareInts(value, compared, step.comparison);
    int held = step.condition(context.f, static_cast<EventCondition*>(step.element), 0);
    context.Refresh();
    return held;
}

// Runs a planned action as its routine would.
inline void RunPlannedAction(PlanContext& context, const PlanStep& step) {
    const GlobalsAtHand& globals = context.globals;
    int32_t value, global;
    if (step.kind != PlanStepKind::kCall && step.globals <= globals.count &&
        RunPlannedExpression(context.plan->code.data() + step.first, globals, &value)) {
        ValueRecord* record = &globals.values[step.global];
        if (step.kind == PlanStepKind::kSetGlobal) return SetIntegerValue(record, value);
        if (IntegerGlobal(globals, step.global, &global))
            return SetIntegerValue(record, step.kind == PlanStepKind::kAddToGlobal
                                               ? int32_t(uint32_t(global) + uint32_t(value))
                                               : int32_t(uint32_t(global) - uint32_t(value)));
    }
    step.action(context.f, static_cast<EventAction*>(step.element));
    context.Refresh();
}
