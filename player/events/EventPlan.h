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

// One instruction of an expression decoded for integers. Its operands are integer constants
// and global values; the operators are applied in the order the evaluator applies them.
struct PlannedOp {
    uint8_t code;      // PlannedOpCode
    uint8_t operation; // the operator number of the apply codes
    uint16_t global;   // the global of the global codes
    int32_t constant;  // the constant of the constant codes; the stack bound of kStackBound
};

namespace PlannedOpCode {
inline constexpr uint8_t kStackBound = 0;    // the evaluator's stack index must not exceed constant
inline constexpr uint8_t kConstant = 1;      // push constant
inline constexpr uint8_t kGlobal = 2;        // push global
inline constexpr uint8_t kNegate = 3;        // the top changes sign
inline constexpr uint8_t kApply = 4;         // the two top values make one
inline constexpr uint8_t kApplyConstant = 5; // the top meets constant
inline constexpr uint8_t kApplyGlobal = 6;   // the top meets global
inline constexpr uint8_t kEnd = 7;           // the top is the result
} // namespace PlannedOpCode

// The deepest stack an expression is decoded for; deeper ones are left to the evaluator.
inline constexpr int kPlannedStackDepth = 16;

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
// The integer in a global at hand; false for any other global.
inline bool IntegerGlobal(const GlobalsAtHand& globals, uint16_t index, int32_t* value) {
    if (index >= globals.count || globals.values[index].type != ValueType::kInteger) return false;
    *value = globals.values[index].integer;
    return true;
}

// The integer a decoded expression gives; false, having changed nothing, where the evaluator
// must run instead: an operand that is no integer at hand, or an evaluator stack so deep that
// its own bounds would cut the expression short.
inline bool RunPlannedExpression(const FrameRunState* frameRunState, const PlannedOp* op,
                                 const GlobalsAtHand& globals, int32_t* result) {
    int32_t stack[kPlannedStackDepth];
    int n = -1; // the top's index
    for (;; ++op) {
        int32_t value;
        switch (op->code) {
            case PlannedOpCode::kStackBound:
                if (uint32_t(frameRunState->stackIndex) > uint32_t(op->constant)) return false;
                break;
            case PlannedOpCode::kConstant: stack[++n] = op->constant; break;
            case PlannedOpCode::kGlobal:
                if (!IntegerGlobal(globals, op->global, &value)) return false;
                stack[++n] = value;
                break;
            case PlannedOpCode::kNegate: stack[n] = int32_t(0u - uint32_t(stack[n])); break;
            case PlannedOpCode::kApply:
                --n;
                stack[n] = IntegerOperation(op->operation, stack[n], stack[n + 1]);
                break;
            case PlannedOpCode::kApplyConstant:
                stack[n] = IntegerOperation(op->operation, stack[n], op->constant);
                break;
            case PlannedOpCode::kApplyGlobal:
                if (!IntegerGlobal(globals, op->global, &value)) return false;
                stack[n] = IntegerOperation(op->operation, stack[n], value);
                break;
            default: *result = stack[n]; return true;
        }
    }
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
    uint32_t first;     // the decoded expressions, offsets in the plan's code
    uint32_t second;
};

// The steps of one planned group: its conditions, then its actions.
struct PlannedGroup {
    uint32_t firstStep;
    uint8_t conditions;
    uint8_t actions;
};

struct EventPlan {
    static constexpr uint32_t kUnplanned = 0xFFFFFFFF;
    std::vector<uint32_t> pairGroups; // per pair of the list: its PlannedGroup, or kUnplanned
    std::vector<PlannedGroup> groups;
    std::vector<PlanStep> steps;
    std::vector<PlannedOp> code;
};

// The plan of a prepared program's per-loop list; null when the list is empty or memory short
// (the list then runs the general way).
EventPlan* BuildEventPlan(const uint32_t* perLoopList, uint8_t* groupsBase);
void FreeEventPlan(EventPlan* plan);

// A planned condition's answer, as its loop routine would give it.
inline int RunPlannedCondition(FrameRunState* frameRunState, const PlanStep& step, const PlannedOp* code) {
    FrameRunState* f = frameRunState;
    auto* condition = static_cast<EventCondition*>(step.element);
    switch (step.kind) {
        case PlanStepKind::kCompareGlobal: {
            GlobalsAtHand globals = GlobalsOf(f);
            int32_t value, compared;
            if (IntegerGlobal(globals, step.global, &value) &&
                RunPlannedExpression(f, code + step.first, globals, &compared))
                return CompareInts(value, compared, step.comparison);
            break;
        }
        case PlanStepKind::kCompareValues: {
            GlobalsAtHand globals = GlobalsOf(f);
            int32_t value, compared;
            if (RunPlannedExpression(f, code + step.first, globals, &value) &&
                RunPlannedExpression(f, code + step.second, globals, &compared))
                return CompareInts(value, compared, step.comparison);
            break;
        }
        default: break;
    }
    return step.condition(f, condition, 0);
}

// Runs a planned action as its routine would.
inline void RunPlannedAction(FrameRunState* frameRunState, const PlanStep& step, const PlannedOp* code) {
    FrameRunState* f = frameRunState;
    if (step.kind != PlanStepKind::kCall) {
        GlobalsAtHand globals = GlobalsOf(f);
        int32_t value, global;
        if (step.global < globals.count && RunPlannedExpression(f, code + step.first, globals, &value)) {
            ValueRecord* record = &globals.values[step.global];
            if (step.kind == PlanStepKind::kSetGlobal) return SetIntegerValue(record, value);
            if (IntegerGlobal(globals, step.global, &global)) {
                int16_t operation =
                    step.kind == PlanStepKind::kAddToGlobal ? Operator::kAdd : Operator::kSubtract;
                return SetIntegerValue(record, IntegerOperation(operation, global, value));
            }
        }
    }
    step.action(f, static_cast<EventAction*>(step.element));
}
